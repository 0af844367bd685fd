/*
 * Reads MBTiles files (SQLite databases of map tiles) as a tile source and writes the map's tiles
 * of an area into a new MBTiles file. Open checks the file in stages (existence, SQLite header and
 * length, the two tables and their columns, the first tile's types and picture) and reads the
 * format, zoom range, bounds, name and attribution before any tile is asked for. Tile then looks
 * tiles up through one read-only connection and prepared query per calling thread, created by
 * readerFor and kept until the source is destroyed. ExportMBTiles fills a database in a temporary
 * folder inside one transaction and only then puts its bytes in place of the target file. Rows are
 * flipped by tmsRow on both ways, and every failure is thrown as EMapEngineError with a message
 * for the user.
 */
#include "uMBTiles.h"
#include "AtomicFile.h"
#include "FileErrors.h"
#include "uTilePicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <cmath>

namespace {

// Counter behind the SQLite connection names: each source and each export takes its own number, so
// their connections never share a name; atomic because sources and exports may be made on
// different threads.
std::atomic<quint64> gSerial{0};

QString shown(const QString &AFileName)
{
    return QDir::toNativeSeparators(AFileName);
}

[[noreturn]] void fail(const QString &AMessage)
{
    throw EMapEngineError(AMessage);
}

QString notMBTiles(const QString &AFileName, const QString &AWhy)
{
    return QStringLiteral("Файл «%1» не является файлом MBTiles: %2").arg(shown(AFileName), AWhy);
}

QString damaged(const QString &AFileName)
{
    return QStringLiteral("Файл «%1» повреждён или не является файлом MBTiles: его нельзя прочитать как базу данных SQLite.")
        .arg(shown(AFileName));
}

// Checked before any connection is made, so a missing Qt SQLite plugin gives this message rather
// than an open failure.
void requireDriver()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        fail(QStringLiteral("Не найден драйвер баз данных SQLite, без которого файлы MBTiles не открываются. "
                            "Переустановите программу."));
}

// The picture format of tile bytes by their first bytes: "png", "jpg", "webp" or empty.
QString formatOf(const QByteArray &AData)
{
    // A WebP file is told apart only by bytes 8–11, hence the 12-byte minimum; anything else,
    // including empty data, gives an empty format.
    if (AData.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (AData.startsWith("\xff\xd8\xff"))
        return QStringLiteral("jpg");
    if (AData.size() >= 12 && AData.startsWith("RIFF") && AData.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    return {};
}

// Flips a row between the map's top-down numbering and the bottom-up one MBTiles stores; the flip
// is its own inverse, so it serves reads and writes alike. At zoom 2 (rows 0–3), row 0 becomes 3
// and 3 becomes 0; the qint64 shift keeps zoom 30 from overflowing.
int tmsRow(int AZoom, int AY)
{
    return int((qint64(1) << AZoom) - 1 - AY);
}

// Removes a connection once no handle of it is left.
struct TConnectionGuard
{
    QString Name;
    // Declared before the database handle and its closer, so it is destroyed after them: the
    // connection is closed and the last handle dropped before removeDatabase runs.
    ~TConnectionGuard()
    {
        if (!Name.isEmpty())
            QSqlDatabase::removeDatabase(Name);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading

struct TMBTilesSource::TReader
{
    QString Connection;
    // Bound afresh for each tile and finished after each look-up, so one prepared statement serves
    // every call from its thread.
    std::unique_ptr<QSqlQuery> Query;   // the prepared look-up of one tile
};

TMBTilesSource::TMBTilesSource(const QString &AFileName) : FFileName(AFileName), FSerial(++gSerial) {}

TMBTilesSource::~TMBTilesSource()
{
    // Each query is destroyed before its connection is removed, so no query still holds the
    // connection at removal.
    std::lock_guard<std::mutex> lock(FLock);
    for (const auto &reader : std::as_const(FReaders)) {
        reader->Query.reset();
        QSqlDatabase::removeDatabase(reader->Connection);
    }
    FReaders.clear();
}

std::shared_ptr<TMBTilesSource> TMBTilesSource::Open(const QString &AFileName)
{
    std::shared_ptr<TMBTilesSource> source(new TMBTilesSource(AFileName));
    // Any failure in load throws out of Open, so a source is only ever returned checked and filled
    // in; being owned by a shared_ptr from here is what lets MakeMapSource call shared_from_this.
    source->load();
    return source;
}

QString TMBTilesSource::openConnection(const QString &AFileName, const QString &AConnection)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), AConnection);
    db.setDatabaseName(AFileName);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    // On failure the connection is removed again here and an error text returned; an empty text
    // means the connection is open and registered under AConnection.
    if (!db.open()) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(AConnection);
        return QStringLiteral("Не удалось открыть файл MBTiles «%1».").arg(shown(AFileName));
    }
    return {};
}

void TMBTilesSource::load()
{
    const QFileInfo info(FFileName);
    if (!info.exists())
        fail(QStringLiteral("Файл «%1» не найден.").arg(shown(FFileName)));
    if (!info.isFile())
        fail(notMBTiles(FFileName, QStringLiteral("это папка, а не файл.")));
    {
        // SQLite opens any file and fails only at the first query: the header tells at once.
        QFile file(FFileName);
        // The file is read directly before SQLite is involved, so a missing, unreadable or
        // non-SQLite file gets its own message.
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("Не удалось открыть файл «%1»: %2")
                     .arg(shown(FFileName), FileErrors::reason(file, FFileName, false)));
        const QByteArray header = file.read(100);
        if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
            fail(notMBTiles(FFileName, QStringLiteral("это не база данных SQLite.")));
        // The header's page size and page count (valid while the two change counters agree): a file
        // shorter than they make it was cut, and its missing pages would fail only later.
        const auto be = [&header](int AAt, int ABytes) {
            quint32 v = 0;
            for (int i = 0; i < ABytes; ++i)
                v = (v << 8) | quint8(header[AAt + i]);
            return v;
        };
        // A stored page size of 1 stands for 65536, which does not fit in two bytes. With
        // 4096-byte pages and a count of 10 the file must hold at least 40960 bytes; a 30000-byte
        // file is reported as cut.
        const quint32 pageSize = be(16, 2) == 1 ? 65536u : be(16, 2);
        if (be(24, 4) == be(92, 4) && be(28, 4) > 0 && qint64(pageSize) * be(28, 4) > file.size())
            fail(QStringLiteral("Файл MBTiles «%1» повреждён: он обрезан (короче, чем записано в нём самом).")
                     .arg(shown(FFileName)));
    }
    requireDriver();

    // A name of its own for this check, apart from the per-thread reader connections; the guard
    // drops it when load returns or throws.
    const QString name = QStringLiteral("kv_mbtiles_check_%1").arg(FSerial);
    TConnectionGuard guard{name};
    const QString openError = openConnection(FFileName, name);
    if (!openError.isEmpty()) {
        // openConnection has already removed the connection on failure, so the guard must not
        // remove it again.
        guard.Name.clear();
        fail(openError);
    }
    QSqlDatabase db = QSqlDatabase::database(name, false);
    struct TCloser { QSqlDatabase &Db; ~TCloser() { Db.close(); Db = QSqlDatabase(); } } closer{db};

    QStringList found;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral(
                "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name IN ('metadata', 'tiles')")))
            fail(damaged(FFileName));
        // Both tables and views count, so a file whose tiles table is a view also passes.
        while (q.next())
            found << q.value(0).toString();
    }
    if (!found.contains(QStringLiteral("tiles")))
        fail(notMBTiles(FFileName, QStringLiteral("в нём нет таблицы тайлов (tiles).")));
    if (!found.contains(QStringLiteral("metadata")))
        fail(notMBTiles(FFileName, QStringLiteral("в нём нет таблицы описания (metadata).")));

    const auto columns = [&](const QString &ATable) {
        QStringList names;
        QSqlQuery q(db);
        // Column names are lowercased, so columns spelt in any case pass the checks below.
        if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(ATable)))   // one of our two fixed names
            fail(damaged(FFileName));
        while (q.next())
            names << q.value(1).toString().toLower();
        return names;
    };
    const QStringList metaColumns = columns(QStringLiteral("metadata"));
    if (!metaColumns.contains(QStringLiteral("name")) || !metaColumns.contains(QStringLiteral("value")))
        fail(notMBTiles(FFileName, QStringLiteral("в таблице metadata нет столбцов name и value.")));
    const QStringList tileColumns = columns(QStringLiteral("tiles"));
    for (const char *column : {"zoom_level", "tile_column", "tile_row", "tile_data"})
        if (!tileColumns.contains(QString::fromLatin1(column)))
            fail(notMBTiles(FFileName, QStringLiteral("в таблице tiles нет столбцов zoom_level, tile_column, tile_row "
                                                      "и tile_data.")));

    QHash<QString, QString> meta;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT name, value FROM metadata")))
            fail(damaged(FFileName));
        // Keys are trimmed and lowercased and values trimmed; a key given twice keeps its last
        // row.
        while (q.next())
            meta.insert(q.value(0).toString().trimmed().toLower(), q.value(1).toString().trimmed());
    }

    QByteArray first;
    {
        QSqlQuery q(db);
        // Only the first row is checked for types, so a file whose later rows differ passes here;
        // a bad tile is then just not found or not decoded.
        if (!q.exec(QStringLiteral("SELECT typeof(zoom_level), typeof(tile_column), typeof(tile_row), "
                                   "typeof(tile_data), tile_data FROM tiles LIMIT 1")))
            fail(damaged(FFileName));
        if (!q.next())
            fail(QStringLiteral("В файле MBTiles «%1» нет ни одного тайла.").arg(shown(FFileName)));
        const QString integer = QStringLiteral("integer");
        if (q.value(0).toString() != integer || q.value(1).toString() != integer || q.value(2).toString() != integer
            || q.value(3).toString() != QStringLiteral("blob"))
            fail(QStringLiteral("Файл MBTiles «%1» повреждён: в таблице tiles номера тайлов не целые числа "
                                "или тайлы не двоичные данные.")
                     .arg(shown(FFileName)));
        first = q.value(4).toByteArray();
    }

    // Format: the metadata's word, else what the first tile is.
    QString format = meta.value(QStringLiteral("format")).toLower();
    // A missing format entry falls back on the first tile's bytes; "jpeg" is folded into "jpg" so
    // later checks and TileFormat see one spelling.
    if (format.isEmpty())
        format = formatOf(first);
    if (format == QStringLiteral("jpeg"))
        format = QStringLiteral("jpg");
    if (format == QStringLiteral("webp"))
        fail(QStringLiteral("Тайлы файла «%1» в формате WebP: карта показывает только тайлы PNG и JPEG.")
                 .arg(shown(FFileName)));
    if (format == QStringLiteral("pbf"))
        fail(QStringLiteral("В файле «%1» векторные тайлы (pbf): карта показывает только растровые тайлы PNG и JPEG.")
                 .arg(shown(FFileName)));
    if (format != QStringLiteral("png") && format != QStringLiteral("jpg"))
        fail(QStringLiteral("Тайлы файла «%1» в формате «%2»: карта показывает только тайлы PNG и JPEG.")
                 .arg(shown(FFileName), format.left(24)));
    // Even with an accepted format word, the first tile must really decode as a picture.
    if (DecodeTilePicture(first).isNull())
        fail(QStringLiteral("Файл MBTiles «%1» повреждён: его тайлы не читаются как изображения PNG или JPEG.")
                 .arg(shown(FFileName)));
    FFormat = format;

    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT COUNT(*), MIN(zoom_level), MAX(zoom_level) FROM tiles")) || !q.next())
            fail(damaged(FFileName));
        // The count is clamped to INT32_MAX so a huge table cannot overflow the int.
        FTileCount = int(std::min<qint64>(q.value(0).toLongLong(), INT32_MAX));
        FMinZoom = q.value(1).toInt();
        FMaxZoom = q.value(2).toInt();
        // Zoom 30 is also the limit Tile's bit shifts rely on.
        if (FMinZoom < 0 || FMaxZoom > 30 || FMinZoom > FMaxZoom)
            fail(QStringLiteral("Файл MBTiles «%1» повреждён: в нём тайлы несуществующих масштабов.").arg(shown(FFileName)));
    }

    // Bounds "west,south,east,north"; without them, the extent of the tiles of the finest zoom.
    bool haveBounds = false;
    const QStringList parts = meta.value(QStringLiteral("bounds")).split(QLatin1Char(','));
    if (parts.size() == 4) {
        bool ok[4];
        const double w = parts[0].trimmed().toDouble(&ok[0]), s = parts[1].trimmed().toDouble(&ok[1]),
                     e = parts[2].trimmed().toDouble(&ok[2]), n = parts[3].trimmed().toDouble(&ok[3]);
        // Only four numbers with west < east and south < north inside the world are taken;
        // latitudes are then clamped to the Mercator limit, since the map cannot show beyond it.
        if (ok[0] && ok[1] && ok[2] && ok[3] && w >= -180 && e <= 180 && w < e && s >= -90 && n <= 90 && s < n) {
            FBounds = TGeoBounds::Create(std::min(n, kMercatorMaxLat), std::max(s, -kMercatorMaxLat), e, w);
            haveBounds = FBounds.IsValid();
        }
    }
    if (!haveBounds) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT MIN(tile_column), MAX(tile_column), MIN(tile_row), MAX(tile_row) "
                                 "FROM tiles WHERE zoom_level = ?"));
        q.addBindValue(FMaxZoom);
        if (!q.exec() || !q.next())
            fail(damaged(FFileName));
        const int z = FMaxZoom;
        // Rows are flipped, so the largest stored tile_row gives the northernmost map row. At zoom
        // 1 with stored rows 0–1 the north edge is map row tmsRow(1, 1) = 0 and the south edge row
        // tmsRow(1, 0) + 1 = 2, the bottom of the world.
        const TGeoPoint nw = TileToGeo(TTileCoord::Create(q.value(0).toInt(), tmsRow(z, q.value(3).toInt()), z));
        // The +1 on column and row takes the far corner of the last tile, so the bounds cover that
        // tile whole.
        const TGeoPoint se = TileToGeo(TTileCoord::Create(q.value(1).toInt() + 1, tmsRow(z, q.value(2).toInt()) + 1, z));
        FBounds = TGeoBounds::Create(nw.Lat, se.Lat, se.Lon, nw.Lon);
        if (!FBounds.IsValid())
            FBounds = TGeoBounds::Create(kMercatorMaxLat, -kMercatorMaxLat, 180, -180);
    }

    FName = meta.value(QStringLiteral("name"));
    if (FName.isEmpty())
        FName = info.completeBaseName();
    // Attribution may be HTML; it is reduced to plain text with whitespace collapsed.
    FAttribution = QTextDocumentFragment::fromHtml(meta.value(QStringLiteral("attribution"))).toPlainText().simplified();
}

TMBTilesSource::TReader *TMBTilesSource::readerFor(QThread *AThread)
{
    // The lock covers look-up and creation alike, so two first calls from different threads cannot
    // race on FReaders.
    std::lock_guard<std::mutex> lock(FLock);
    const auto it = FReaders.constFind(AThread);
    if (it != FReaders.constEnd())
        return it->get();
    auto reader = std::make_shared<TReader>();
    // Qt connections may only be used on the thread that made them, so the name carries the
    // thread's address as well as the source's serial.
    reader->Connection = QStringLiteral("kv_mbtiles_%1_%2").arg(FSerial).arg(quintptr(AThread), 0, 16);
    // A failed reader is not stored, so the next call from that thread tries again.
    if (!openConnection(FFileName, reader->Connection).isEmpty())
        return nullptr;
    reader->Query = std::make_unique<QSqlQuery>(QSqlDatabase::database(reader->Connection, false));
    reader->Query->setForwardOnly(true);
    if (!reader->Query->prepare(
            QStringLiteral("SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND tile_row = ?"))) {
        reader->Query.reset();
        QSqlDatabase::removeDatabase(reader->Connection);
        return nullptr;
    }
    FReaders.insert(AThread, reader);
    return reader.get();
}

bool TMBTilesSource::Tile(const TTileCoord &ATile, QByteArray &AData)
{
    AData = QByteArray();
    // The zoom is checked first, so the shifts below only run for zooms between FMinZoom and
    // FMaxZoom, at most 30. Tiles outside the file or the world return false without touching the
    // database.
    if (ATile.Z < FMinZoom || ATile.Z > FMaxZoom || ATile.X < 0 || ATile.Y < 0 || ATile.X >= (qint64(1) << ATile.Z)
        || ATile.Y >= (qint64(1) << ATile.Z))
        return false;
    TReader *reader = readerFor(QThread::currentThread());
    if (!reader)
        return false;
    QSqlQuery &q = *reader->Query;
    q.bindValue(0, ATile.Z);
    q.bindValue(1, ATile.X);
    q.bindValue(2, tmsRow(ATile.Z, ATile.Y));
    bool found = false;
    if (q.exec() && q.next()) {
        AData = q.value(0).toByteArray();
        // A row with an empty blob counts as no tile.
        found = !AData.isEmpty();
    }
    // Releases the statement's result so the next call on this thread can bind and run it again.
    q.finish();
    return found;
}

TMapSource TMBTilesSource::MakeMapSource()
{
    TMapSource s;
    s.Name = FName;
    s.SourceType = mstCustom;
    s.MinZoom = FMinZoom;
    s.MaxZoom = FMaxZoom;
    s.Attribution = FAttribution.isEmpty() ? QStringLiteral("MBTiles: ") + FName : FAttribution;
    s.TileFormat = FFormat;
    // Never a directory of the tile cache: nothing of this source is cached.
    s.CacheDir = QStringLiteral("mbtiles:%1").arg(FSerial);
    s.Store = shared_from_this();
    return s;
}

// ---------------------------------------------------------------------------------------------
// Writing

EMBTilesCancelled::EMBTilesCancelled() : EMapEngineError(QStringLiteral("Экспорт в MBTiles отменён.")) {}

TTileRange TileRangeOf(const TGeoBounds &ABounds, int AZoom)
{
    TTileRange r;
    r.Zoom = AZoom;
    if (!ABounds.IsValid() || AZoom < 0 || AZoom > 30)
        return r;
    const TTileCoord nw = GeoToTile(TGeoPoint::Create(ABounds.North, ABounds.West), AZoom);
    const TTileCoord se = GeoToTile(TGeoPoint::Create(ABounds.South, ABounds.East), AZoom);
    r.MinX = nw.X;
    r.MinY = nw.Y;
    r.MaxX = se.X;
    r.MaxY = se.Y;
    // A box whose east or south edge lies exactly on a tile border does not take the next tile.
    const TTilePos sePos = GeoToTilePos(TGeoPoint::Create(ABounds.South, ABounds.East), AZoom);
    // (within rounding: a border given as a tile's corner in degrees comes back a hair off it)
    constexpr double kEdge = 1e-9;
    // Only trimmed while the range still has more than one column or row, so a box inside a single
    // tile always keeps that tile. For example, if sePos.X is 5.0000000001 and MaxX is 5, MaxX
    // becomes 4.
    if (r.MaxX > r.MinX && sePos.X - r.MaxX < kEdge)
        --r.MaxX;
    if (r.MaxY > r.MinY && sePos.Y - r.MaxY < kEdge)
        --r.MaxY;
    return r;
}

qint64 CountTiles(const TGeoBounds &ABounds, int AZoomMin, int AZoomMax)
{
    qint64 total = 0;
    // Zooms are clamped to 0–30; any range whose count comes out negative adds nothing.
    for (int z = std::max(0, AZoomMin); z <= std::min(AZoomMax, 30); ++z)
        total += std::max<qint64>(0, TileRangeOf(ABounds, z).Count());
    return total;
}

TMBTilesExportResult ExportMBTiles(TTileCacheManager *ACache, const TMapSource &ASource, const TGeoBounds &ABounds,
                                   int AZoomMin, int AZoomMax, const QString &AFileName,
                                   const TExportProgress &AProgress)
{
    if (!ABounds.IsValid())
        fail(QStringLiteral("Район для экспорта в MBTiles не задан."));
    // Export is limited to zooms 0–22, narrower than the 30 the reader accepts.
    if (AZoomMin < 0 || AZoomMax > 22 || AZoomMin > AZoomMax)
        fail(QStringLiteral("Масштабы для экспорта в MBTiles заданы неверно: нужны масштабы от 0 до 22, "
                            "первый не больше последнего."));
    const qint64 total = CountTiles(ABounds, AZoomMin, AZoomMax);
    // The tile total is checked before any file is made, so an oversized area fails at once.
    if (total > kMBTilesExportMaxTiles)
        fail(QStringLiteral("В районе %1 тайлов, больше %2: уменьшите район или диапазон масштабов.")
                 .arg(total)
                 .arg(kMBTilesExportMaxTiles));
    if (!ACache && !ASource.Store)
        fail(QStringLiteral("Кэш тайлов недоступен."));
    requireDriver();

    // The temporary folder and the database in it are deleted when work goes out of scope, on
    // success and on every throw alike.
    QTemporaryDir work(QDir(QDir::tempPath()).filePath(QStringLiteral("kelvora-mbtiles-XXXXXX")));
    if (!work.isValid())
        fail(QStringLiteral("Не удалось создать временную папку для файла MBTiles: %1").arg(work.errorString()));
    const QString temp = work.filePath(QStringLiteral("export.mbtiles"));

    TMBTilesExportResult result;
    QHash<QString, int> formats;
    {
        const QString name = QStringLiteral("kv_mbtiles_export_%1").arg(++gSerial);
        TConnectionGuard guard{name};
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        struct TCloser { QSqlDatabase &Db; ~TCloser() { Db.close(); Db = QSqlDatabase(); } } closer{db};
        db.setDatabaseName(temp);
        const QString writeError = QStringLiteral("Не удалось записать временный файл MBTiles «%1».").arg(shown(temp));
        if (!db.open())
            fail(writeError);
        {
            QSqlQuery q(db);
            // The unique index keeps one row per tile address; the loops below never give the same
            // one twice.
            for (const char *sql : {"CREATE TABLE metadata (name text, value text)",
                                    "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, "
                                    "tile_data blob)",
                                    "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row)"})
                if (!q.exec(QString::fromLatin1(sql)))
                    fail(writeError);
        }
        // All inserts happen in one transaction: faster, and any failure or cancel rolls the file
        // back to empty tables.
        if (!db.transaction())
            fail(writeError);

        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO tiles (zoom_level, tile_column, tile_row, tile_data) "
                                           "VALUES (?, ?, ?, ?)")))
            fail(writeError);
        qint64 done = 0;
        // Started crosswise so the first written tile sets both. With zooms 10–14 asked and tiles
        // found only at 12 and 13, the result reports 12–13.
        result.MinZoom = AZoomMax;
        result.MaxZoom = AZoomMin;
        for (int z = AZoomMin; z <= AZoomMax; ++z) {
            const TTileRange range = TileRangeOf(ABounds, z);
            for (int y = range.MinY; y <= range.MaxY; ++y)
                for (int x = range.MinX; x <= range.MaxX; ++x) {
                    const TTileCoord tile = TTileCoord::Create(x, y, z);
                    QByteArray data;
                    // A source with its own store, such as an opened MBTiles file, is read from
                    // it; otherwise the tile cache is searched under the source's cache folder.
                    const bool have = ASource.Store ? ASource.Store->Tile(tile, data)
                                                    : ACache->TryGet(tile, ASource.CacheDir, data);
                    const QString format = have ? formatOf(data) : QString();
                    // only whole pictures: a tile cut short by an older version stays out
                    if ((format == QStringLiteral("png") || format == QStringLiteral("jpg"))
                        && !DecodeTilePicture(data).isNull()) {
                        insert.bindValue(0, z);
                        insert.bindValue(1, x);
                        insert.bindValue(2, tmsRow(z, y));
                        insert.bindValue(3, data);
                        if (!insert.exec()) {
                            db.rollback();
                            fail(writeError);
                        }
                        ++result.Written;
                        ++formats[format];
                        result.MinZoom = std::min(result.MinZoom, z);
                        result.MaxZoom = std::max(result.MaxZoom, z);
                    } else {
                        ++result.Missing;
                    }
                    ++done;
                    // Progress is reported after each tile, written or missing, so done reaches
                    // total at the end; a callback returning false cancels.
                    if (AProgress && !AProgress(done, total)) {
                        // The statement is finished before rollback so it no longer holds the
                        // transaction open.
                        insert.finish();
                        db.rollback();
                        throw EMBTilesCancelled();
                    }
                }
        }
        insert.finish();
        // An export with no tiles at all fails and rolls back instead of leaving an empty file.
        if (result.Written == 0) {
            db.rollback();
            fail(QStringLiteral("В кэше нет тайлов этого района на масштабах %1–%2: сначала просмотрите район "
                                "на карте или скачайте его.")
                     .arg(AZoomMin)
                     .arg(AZoomMax));
        }

        // The tiles' own format: the one most of them have (a cache normally holds one).
        const QString format = formats.value(QStringLiteral("jpg")) > formats.value(QStringLiteral("png"))
                                   ? QStringLiteral("jpg")
                                   : QStringLiteral("png");
        // Latitudes are clamped as on reading, so bounds and center describe only what the tiles
        // can show.
        const double north = std::min(ABounds.North, kMercatorMaxLat);
        const double south = std::max(ABounds.South, -kMercatorMaxLat);
        const auto num = [](double v) { return QString::number(v, 'f', 6); };
        const TGeoPoint centre = TGeoPoint::Create((north + south) / 2, (ABounds.East + ABounds.West) / 2);
        QList<QPair<QString, QString>> meta = {
            {QStringLiteral("name"), ASource.Name.isEmpty() ? QStringLiteral("Kelvora") : ASource.Name},
            {QStringLiteral("format"), format},
            {QStringLiteral("bounds"), QStringList{num(ABounds.West), num(south), num(ABounds.East), num(north)}.join(',')},
            {QStringLiteral("center"), QStringList{num(centre.Lon), num(centre.Lat), QString::number(result.MaxZoom)}.join(',')},
            {QStringLiteral("minzoom"), QString::number(result.MinZoom)},
            {QStringLiteral("maxzoom"), QString::number(result.MaxZoom)},
            {QStringLiteral("type"), QStringLiteral("baselayer")},
            {QStringLiteral("version"), QStringLiteral("1")},
            {QStringLiteral("description"), QStringLiteral("Район карты, сохранённый из кэша тайлов Kelvora")},
        };
        if (!ASource.Attribution.isEmpty())
            meta.append({QStringLiteral("attribution"), ASource.Attribution});
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("INSERT INTO metadata (name, value) VALUES (?, ?)")))
            fail(writeError);
        for (const auto &[key, value] : meta) {
            q.bindValue(0, key);
            q.bindValue(1, value);
            if (!q.exec()) {
                db.rollback();
                fail(writeError);
            }
        }
        q.finish();
        // Only after commit is the temporary file complete; the block then ends, closing the
        // connection before the file is read below.
        if (!db.commit())
            fail(writeError);
    }

    // The finished file replaces the target in one step.
    QFile built(temp);
    if (!built.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Не удалось прочитать временный файл MBTiles «%1»: %2")
                 .arg(shown(temp), FileErrors::reason(built, temp, false)));
    // The whole file is held in memory and written to the target in one step, so the target is
    // either the old file or the complete new one.
    const QByteArray bytes = built.readAll();
    built.close();
    QString error;
    if (!atomicWrite(AFileName, bytes, &error))
        fail(error);
    return result;
}
