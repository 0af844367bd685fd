/*
 * Tests the MBTiles export and import against an in-memory tile cache filled with solid-colour
 * tiles covering FArea at zooms 10 to 12. Exported files are checked in three ways: by reading the
 * SQLite file directly through RawDb, by the GDAL command-line tools when they are installed, and
 * by TMBTilesSource. A file written by GDAL is also imported and drawn through TMapViewport. Other
 * cases cover cancelling, partial caches, concurrent reads, the download path for a file-backed
 * source, and a table of damaged files that must each raise EMapEngineError with a Russian
 * message. Every test writes under its own file name in the one temporary directory FDir, so tests
 * never read each other's files.
 */
#include "TestSupport.h"
#include "MapTestTiles.h"
#include "uMBTiles.h"
#include "uMapViewport.h"
#include "uTileCache.h"
#include "uTileDownloader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <cmath>

namespace {

constexpr double kWorld = 40075016.685578488;   // width of the Web-Mercator square in metres
// Half the Web-Mercator width, so a tile column x at zoom z starts at -kHalf + x·kWorld/2^z metres
// and a web row y starts at kHalf - y·kWorld/2^z.
constexpr double kHalf = kWorld / 2;

// A flat tile whose colour tells its zoom, column and row apart from its neighbours.
QColor tileColour(const TTileCoord &t)
{
    // Each channel is a sum of coordinates modulo 200 plus 30, which keeps it in 30..229. Tile
    // (1,1,1) gives (78, 90, 72). Moving one column changes red by 37 and moving one row changes
    // green by 53, so neighbours always differ.
    return QColor((t.X * 37 + t.Z * 11) % 200 + 30, (t.Y * 53 + t.Z * 7) % 200 + 30, (t.X * 13 + t.Y * 29) % 200 + 30);
}

QByteArray tileBytes(const TTileCoord &t, const char *format = "PNG")
{
    // Tests compare stored bytes against a fresh call for the same coordinate, so they rely on
    // equal coordinates giving equal bytes. The format argument picks the encoding, as "JPG" does
    // in exportPartialArea.
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(tileColour(t));
    return MapTestTiles::encode(img, format);
}

// Runs a GDAL tool; its standard output, or a test failure with its error output.
QByteArray runTool(const QString &program, const QStringList &args, bool *ok)
{
    QProcess p;
    p.start(program, args);
    *ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!*ok)
        qWarning().noquote() << program << args.join(' ') << p.readAllStandardError();
    return p.readAllStandardOutput();
}

// Direct look into a file, bypassing the code under test.
struct RawDb {
    QString name;
    explicit RawDb(const QString &path, bool readOnly = true)
    {
        // The counter is shared by all instances, so each connection gets its own name (raw_1,
        // raw_2, ...) and several RawDb objects can be open at the same time.
        static int n = 0;
        name = QStringLiteral("raw_%1").arg(++n);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Read-only is the default so that inspecting an export cannot change it; writeFile passes
        // false to create a file. The result of open() is not checked, so a file that fails to
        // open shows up as exec() returning false and scalar() returning an invalid value.
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
    }
    ~RawDb()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    bool exec(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(name, false));
        return q.exec(sql);
    }
    // Binds args in order to the ? placeholders and returns the first column of the first row. A
    // failed query or an empty result gives an invalid QVariant, which reads as 0 through toInt()
    // and as an empty string through toString().
    QVariant scalar(const QString &sql, const QVariantList &args = {})
    {
        QSqlQuery q(QSqlDatabase::database(name, false));
        q.prepare(sql);
        for (const QVariant &a : args)
            q.addBindValue(a);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }
};

// A small MBTiles file written without the code under test.
void writeFile(const QString &path, const QStringList &statements, const QList<QVariantList> &tiles = {})
{
    // Removing the old file first means the statements always run on a new, empty database.
    QFile::remove(path);
    RawDb db(path, false);
    for (const QString &s : statements)
        QVERIFY2(db.exec(s), qPrintable(s));
    for (const QVariantList &row : tiles) {
        QSqlQuery q(QSqlDatabase::database(db.name, false));
        // Values bind by position and keep their QVariant type. A QString is stored as text and a
        // QByteArray as a blob, which is what the texttiles and textzoom cases depend on.
        q.prepare(QStringLiteral("INSERT INTO tiles VALUES (?, ?, ?, ?)"));
        for (const QVariant &v : row)
            q.addBindValue(v);
        QVERIFY(q.exec());
    }
}

bool isRussianSentence(const QString &text)
{
    // Russian words, and none of the driver's or SQLite's own English texts
    static const QRegularExpression cyr(QStringLiteral("[А-Яа-яЁё]{3,}"));
    static const QRegularExpression english(QStringLiteral("error|unable|malformed|not a database|no such|driver"),
                                            QRegularExpression::CaseInsensitiveOption);
    // A message passes only if it has a run of at least three Cyrillic letters and none of the
    // listed English words. A raw driver text behind a Russian prefix therefore still fails.
    return cyr.match(text).hasMatch() && !english.match(text).hasMatch();
}

} // namespace

class TestMBTiles : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    // An area near Moscow at three zoom levels, every tile of it in the cache.
    const TGeoBounds FArea = TGeoBounds::Create(55.80, 55.70, 37.70, 37.50);
    // Zooms 10 to 12 inclusive. gdalReadsExport expects FZMax - FZMin = 2 overview levels.
    const int FZMin = 10, FZMax = 12;

    // Every tile of FArea at each zoom goes into one memory layer under the key sourceDir, so an
    // export of the source with that CacheDir finds all of them. The tiles carry exactly the bytes
    // tileBytes produces.
    std::unique_ptr<TTileCacheManager> filledCache(const QString &sourceDir)
    {
        auto cache = std::make_unique<TTileCacheManager>();
        cache->AddLayer(std::make_shared<TMemoryTileCache>(10000, 512));
        for (int z = FZMin; z <= FZMax; ++z) {
            const TTileRange r = TileRangeOf(FArea, z);
            for (int y = r.MinY; y <= r.MaxY; ++y)
                for (int x = r.MinX; x <= r.MaxX; ++x)
                    cache->Put(TTileCoord::Create(x, y, z), sourceDir, tileBytes(TTileCoord::Create(x, y, z)));
        }
        return cache;
    }

    TMapSource source() const
    {
        TMapSource s = MapSourceTable().value(mstOSMStandard);
        return s;
    }

    // Builds a new filled cache on every call and exports FArea over FZMin..FZMax into FDir. The
    // result is copied out only when a pointer is given, and any exception from ExportMBTiles goes
    // straight to the caller.
    QString exportArea(const QString &fileName, TMBTilesExportResult *result = nullptr)
    {
        const TMapSource src = source();
        auto cache = filledCache(src.CacheDir);
        const QString path = FDir.filePath(fileName);
        const TMBTilesExportResult r = ExportMBTiles(cache.get(), src, FArea, FZMin, FZMax, path);
        if (result)
            *result = r;
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // QSQLITE is needed both by RawDb and by the files the tests write themselves.
        QVERIFY(QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")));
    }

    // The tiles of the area at each zoom: columns and rows that cover the box, ends included.
    void tileRange()
    {
        // The range is checked against the tiles holding the box's north-west and south-east
        // corners.
        const TTileRange r = TileRangeOf(FArea, 12);
        const TTileCoord nw = GeoToTile(TGeoPoint::Create(55.80, 37.50), 12);
        const TTileCoord se = GeoToTile(TGeoPoint::Create(55.70, 37.70), 12);
        QCOMPARE(r.MinX, nw.X);
        QCOMPARE(r.MinY, nw.Y);
        QCOMPARE(r.MaxX, se.X);
        QCOMPARE(r.MaxY, se.Y);
        // a box ending exactly on a tile border does not take the tile beyond it
        const TGeoPoint a = TileToGeo(TTileCoord::Create(100, 200, 9));
        const TGeoPoint b = TileToGeo(TTileCoord::Create(102, 203, 9));
        // The arguments go north, south, east, west, as the bounds metadata checked in
        // exportWritesTmsRowsAndMetadata shows. The expected ranges fit only if TileToGeo gives a
        // tile's north-west corner. The box therefore ends on the west edge of column 102 and the
        // north edge of row 203, which leaves columns 100–101 and rows 200–202.
        const TTileRange e = TileRangeOf(TGeoBounds::Create(a.Lat, b.Lat, b.Lon, a.Lon), 9);
        QCOMPARE(e.MinX, 100);
        QCOMPARE(e.MaxX, 101);
        QCOMPARE(e.MinY, 200);
        QCOMPARE(e.MaxY, 202);
        // With one zoom, CountTiles must equal the range's own count, which ties the two helpers
        // together.
        QCOMPARE(CountTiles(FArea, 12, 12), r.Count());
    }

    // What the export writes, read back directly: the metadata, and every tile under its
    // TMS row (row 0 at the south), with its bytes unchanged.
    void exportWritesTmsRowsAndMetadata()
    {
        TMBTilesExportResult result;
        const QString path = exportArea(QStringLiteral("area.mbtiles"), &result);
        // The cache holds every tile of the area, so the written count equals the total over all
        // three zooms and none are missing.
        QCOMPARE(result.Written, int(CountTiles(FArea, FZMin, FZMax)));
        QCOMPARE(result.Missing, 0);
        QCOMPARE(result.MinZoom, FZMin);
        QCOMPARE(result.MaxZoom, FZMax);

        RawDb db(path);
        QCOMPARE(db.scalar(QStringLiteral("SELECT value FROM metadata WHERE name = 'name'")).toString(), source().Name);
        QCOMPARE(db.scalar(QStringLiteral("SELECT value FROM metadata WHERE name = 'format'")).toString(), QStringLiteral("png"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT value FROM metadata WHERE name = 'minzoom'")).toInt(), FZMin);
        QCOMPARE(db.scalar(QStringLiteral("SELECT value FROM metadata WHERE name = 'maxzoom'")).toInt(), FZMax);
        // Bounds are stored as west,south,east,north with six decimals.
        QCOMPARE(db.scalar(QStringLiteral("SELECT value FROM metadata WHERE name = 'bounds'")).toString(),
                 QStringLiteral("37.500000,55.700000,37.700000,55.800000"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tiles")).toInt(), result.Written);

        for (int z = FZMin; z <= FZMax; ++z) {
            const TTileRange r = TileRangeOf(FArea, z);
            for (int y = r.MinY; y <= r.MaxY; ++y)
                for (int x = r.MinX; x <= r.MaxX; ++x) {
                    // TMS counts rows from the south. At zoom z a web row y becomes 2^z - 1 - y,
                    // so web row 1280 at zoom 12 becomes TMS row 4095 - 1280 = 2815.
                    const int tms = (1 << z) - 1 - y;
                    QCOMPARE(db.scalar(QStringLiteral("SELECT tile_data FROM tiles WHERE zoom_level = ? AND "
                                                      "tile_column = ? AND tile_row = ?"),
                                       {z, x, tms})
                                 .toByteArray(),
                             tileBytes(TTileCoord::Create(x, y, z)));
                }
        }
        // At zoom 12 the area lies north of the equator: TMS rows are above the middle, web rows below.
        QVERIFY(db.scalar(QStringLiteral("SELECT MIN(tile_row) FROM tiles WHERE zoom_level = 12")).toInt() > 2048);
    }

    // GDAL reads our export as an MBTiles raster: the finest zoom's tiles give its extent and size,
    // every coarser zoom is an overview, and the metadata is ours.
    void gdalReadsExport()
    {
        const QString gdalinfo = QStandardPaths::findExecutable(QStringLiteral("gdalinfo"));
        // The test is skipped rather than failed when GDAL is not installed.
        if (gdalinfo.isEmpty())
            QSKIP("gdalinfo (gdal-bin) is not installed");
        const QString path = exportArea(QStringLiteral("gdal.mbtiles"));
        bool ok = false;
        const QJsonObject info = QJsonDocument::fromJson(runTool(gdalinfo, {QStringLiteral("-json"), path}, &ok)).object();
        QVERIFY(ok);
        QCOMPARE(info.value(QStringLiteral("driverShortName")).toString(), QStringLiteral("MBTiles"));

        // Corners in Web-Mercator metres: the bounds we wrote, to within a pixel of the finest zoom;
        // the size is the extent in pixels of that zoom.
        const auto mercX = [](double lon) { return lon / 360.0 * kWorld; };
        // The forward Web-Mercator formula for metres north of the equator, so the expected
        // corners are computed independently of the code under test.
        const auto mercY = [](double lat) {
            return std::log(std::tan(M_PI / 4 + lat * M_PI / 360)) / (2 * M_PI) * kWorld;
        };
        // One pixel at zoom 12 is kWorld / 4096 / 256 ≈ 38.2 m, which is the tolerance for each
        // corner.
        const double pixel = kWorld / (1 << FZMax) / 256;
        const QJsonObject corners = info.value(QStringLiteral("cornerCoordinates")).toObject();
        const QJsonArray ul = corners.value(QStringLiteral("upperLeft")).toArray();
        const QJsonArray lr = corners.value(QStringLiteral("lowerRight")).toArray();
        KV_COMPARE_NEAR(ul.at(0).toDouble(), mercX(FArea.West), pixel);
        KV_COMPARE_NEAR(ul.at(1).toDouble(), mercY(FArea.North), pixel);
        KV_COMPARE_NEAR(lr.at(0).toDouble(), mercX(FArea.East), pixel);
        KV_COMPARE_NEAR(lr.at(1).toDouble(), mercY(FArea.South), pixel);
        const QJsonArray size = info.value(QStringLiteral("size")).toArray();
        // Example: 0.2° of longitude is about 22264 m, which is roughly 582 pixels at 38.2 m each.
        KV_COMPARE_NEAR(size.at(0).toInt(), (mercX(FArea.East) - mercX(FArea.West)) / pixel, 1.0);
        KV_COMPARE_NEAR(size.at(1).toInt(), (mercY(FArea.North) - mercY(FArea.South)) / pixel, 1.0);

        // The coarser zoom levels are the overviews.
        const QJsonArray bands = info.value(QStringLiteral("bands")).toArray();
        QVERIFY(!bands.isEmpty());
        // Zooms 10 and 11 under a full-resolution raster at zoom 12 give two overviews.
        QCOMPARE(bands.at(0).toObject().value(QStringLiteral("overviews")).toArray().size(), FZMax - FZMin);

        // Geographic corners (GDAL's own conversion back) are the box asked for.
        const QJsonObject wgs = info.value(QStringLiteral("wgs84Extent")).toObject();
        // This block runs only when gdalinfo reports a geographic extent. The ring's extreme
        // points give the box, and 1e-3 degrees allows for GDAL's conversion back from metres.
        if (!wgs.isEmpty()) {
            const QJsonArray ring = wgs.value(QStringLiteral("coordinates")).toArray().at(0).toArray();
            double minLon = 1e9, maxLon = -1e9, minLat = 1e9, maxLat = -1e9;
            for (const QJsonValue &v : ring) {
                const QJsonArray p = v.toArray();
                minLon = std::min(minLon, p.at(0).toDouble());
                maxLon = std::max(maxLon, p.at(0).toDouble());
                minLat = std::min(minLat, p.at(1).toDouble());
                maxLat = std::max(maxLat, p.at(1).toDouble());
            }
            KV_COMPARE_NEAR(minLon, FArea.West, 1e-3);
            KV_COMPARE_NEAR(maxLon, FArea.East, 1e-3);
            KV_COMPARE_NEAR(minLat, FArea.South, 1e-3);
            KV_COMPARE_NEAR(maxLat, FArea.North, 1e-3);
        }

        // The metadata object is grouped by domain. The default domain holds the MBTiles
        // name/value pairs, and all values are strings, hence the QString::number comparisons.
        const QJsonObject meta = info.value(QStringLiteral("metadata")).toObject().value(QString()).toObject();
        QCOMPARE(meta.value(QStringLiteral("name")).toString(), source().Name);
        QCOMPARE(meta.value(QStringLiteral("format")).toString(), QStringLiteral("png"));
        QCOMPARE(meta.value(QStringLiteral("minzoom")).toString(), QString::number(FZMin));
        QCOMPARE(meta.value(QStringLiteral("maxzoom")).toString(), QString::number(FZMax));
    }

    // Our export read back by our import: the same tiles at the same places, nothing outside.
    void importReadsExport()
    {
        const QString path = exportArea(QStringLiteral("roundtrip.mbtiles"));
        // Opening is expected to succeed; an exception here would fail the test.
        const auto file = TMBTilesSource::Open(path);
        QCOMPARE(file->Name(), source().Name);
        QCOMPARE(file->Format(), QStringLiteral("png"));
        QCOMPARE(file->MinZoom(), FZMin);
        QCOMPARE(file->MaxZoom(), FZMax);
        QCOMPARE(file->TileCount(), int(CountTiles(FArea, FZMin, FZMax)));
        KV_COMPARE_NEAR(file->Bounds().West, 37.5, 1e-9);
        KV_COMPARE_NEAR(file->Bounds().North, 55.8, 1e-9);
        // Zoom 11 is checked tile by tile; the other zooms are covered by the count and the
        // threaded test.
        const TTileRange r = TileRangeOf(FArea, 11);
        for (int y = r.MinY; y <= r.MaxY; ++y)
            for (int x = r.MinX; x <= r.MaxX; ++x) {
                QByteArray data;
                QVERIFY(file->Tile(TTileCoord::Create(x, y, 11), data));
                QCOMPARE(data, tileBytes(TTileCoord::Create(x, y, 11)));
            }
        QByteArray data;
        // One column east of the area is not in the file. Tile returns false and leaves data
        // empty.
        QVERIFY(!file->Tile(TTileCoord::Create(r.MaxX + 1, r.MinY, 11), data));
        QVERIFY(data.isEmpty());
        // A negative column is also answered with false rather than an exception.
        QVERIFY(!file->Tile(TTileCoord::Create(r.MinX, r.MinY, 13), data));   // beyond its zoom levels
        QVERIFY(!file->Tile(TTileCoord::Create(-1, 0, 11), data));
    }

    // A file written by GDAL from a georeferenced picture: our import finds its tiles, they decode,
    // and the map draws each quarter of the picture where the picture's georeference puts it.
    void importReadsGdalFile()
    {
        const QString translate = QStandardPaths::findExecutable(QStringLiteral("gdal_translate"));
        if (translate.isEmpty())
            QSKIP("gdal_translate (gdal-bin) is not installed");
        // Four quarters of 256 px, red, green / blue, yellow, over tiles 618–619 × 320–321 of zoom 10.
        const int z = 10, x0 = 618, y0 = 320;
        QImage picture(512, 512, QImage::Format_RGB32);
        // Quarter i has column i % 2 and row i / 2: red is top-left, green top-right, blue
        // bottom-left and yellow bottom-right.
        const QRgb quarter[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
        for (int i = 0; i < 4; ++i) {
            // Each painter ends at the end of its loop pass, so all painting is finished before
            // the picture is saved.
            QPainter p(&picture);
            p.fillRect(QRect((i % 2) * 256, (i / 2) * 256, 256, 256), QColor(quarter[i]));
        }
        const QString png = FDir.filePath(QStringLiteral("quarters.png"));
        QVERIFY(picture.save(png));
        // A zoom-10 tile is about 39136 m wide. Column 618 starts near 4148391 m east and row 320
        // starts near 7514065 m north. The 512-px picture spans exactly 2×2 tiles, so each 256-px
        // quarter covers one tile.
        const double tile = kWorld / (1 << z);
        const QString ulx = QString::number(-kHalf + x0 * tile, 'f', 6), uly = QString::number(kHalf - y0 * tile, 'f', 6),
                      lrx = QString::number(-kHalf + (x0 + 2) * tile, 'f', 6),
                      lry = QString::number(kHalf - (y0 + 2) * tile, 'f', 6);
        const QString tif = FDir.filePath(QStringLiteral("quarters.tif"));
        const QString mbtiles = FDir.filePath(QStringLiteral("gdal_written.mbtiles"));
        bool ok = false;
        // The first call georeferences the PNG as a GeoTIFF in EPSG:3857 with these corners. The
        // second converts that GeoTIFF to MBTiles.
        runTool(translate, {"-q", "-of", "GTiff", "-a_srs", "EPSG:3857", "-a_ullr", ulx, uly, lrx, lry, png, tif}, &ok);
        QVERIFY(ok);
        runTool(translate, {"-q", "-of", "MBTILES", tif, mbtiles}, &ok);
        QVERIFY(ok);

        const auto file = TMBTilesSource::Open(mbtiles);
        QCOMPARE(file->Format(), QStringLiteral("png"));
        // Since one picture pixel equals one pixel of a zoom-10 tile, GDAL's finest level is
        // expected to be exactly 10.
        QCOMPARE(file->MaxZoom(), z);
        for (int i = 0; i < 4; ++i) {
            QByteArray data;
            QVERIFY(file->Tile(TTileCoord::Create(x0 + i % 2, y0 + i / 2, z), data));
            const QImage img = DecodeTilePicture(data);
            QVERIFY(!img.isNull());
            // Each quarter is sampled at its tile's centre. OR-ing in 0xff000000 forces alpha to
            // opaque, so only RGB is compared.
            QCOMPARE(img.pixel(128, 128) | 0xff000000u, quarter[i]);
        }

        // Drawn by the map through a source that reads the file, with the network never asked.
        TTileCacheManager cache;
        cache.AddLayer(std::make_shared<TMemoryTileCache>(256, 64));
        TTileDownloader downloader(&cache, 1);
        TMapViewport viewport(&downloader);
        viewport.Resize(800, 800);
        viewport.SetZoom(z);
        const TGeoPoint centre = TileToGeo(TTileCoord::Create(x0 + 1, y0 + 1, z));   // where the quarters meet
        viewport.SetCenter(centre);
        viewport.SetMapSource(file->MakeMapSource());
        QImage screen(800, 800, QImage::Format_ARGB32_Premultiplied);
        // Each pass starts from a fresh magenta fill, a colour none of the quarters uses, so after
        // the loop the screen holds only what the second pass painted.
        for (int pass = 0; pass < 2; ++pass) {
            screen.fill(Qt::magenta);
            QPainter p(&screen);
            viewport.Render(p);
        }
        // Empty queued and pending counts show that drawing the file-backed source never involved
        // the downloader's queue.
        QCOMPARE(downloader.QueuedCount(), 0);
        QCOMPARE(downloader.PendingCount(), 0);
        for (int i = 0; i < 4; ++i) {
            // The +0.5 offsets hit the middle of each quarter's tile, away from the borders.
            const TGeoPoint mid = TilePosToGeo(x0 + i % 2 + 0.5, y0 + i / 2 + 0.5, z);
            const QPoint at = viewport.GeoToScreen(mid).toPoint();
            QCOMPARE(screen.pixel(at) | 0xff000000u, quarter[i]);
        }
        // Beyond the file: the placeholder of a missing tile.
        const QPoint outside = viewport.GeoToScreen(TilePosToGeo(x0 - 0.25, y0 + 0.5, z)).toPoint();
        // The probe point a quarter tile west of the picture has to be on screen for the colour
        // check to mean anything. 800 px at zoom 10 spans more than three tiles around the centre.
        QVERIFY(QRect(0, 0, 800, 800).contains(outside));
        QCOMPARE(QColor(screen.pixel(outside)), QColor(0xF5, 0xF5, 0xF5));
    }

    // A source with a file is answered from the file alone, in every cache mode: nothing is
    // queued for download and nothing lands in the tile cache.
    void storeSourceNeverQueues_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("cache then internet") << int(cmCacheThenInternet);
        QTest::newRow("cache only") << int(cmCacheOnly);
        QTest::newRow("internet only") << int(cmInternetOnly);
    }
    void storeSourceNeverQueues()
    {
        // The mode travels through the data table as an int and is cast back to TCacheMode.
        QFETCH(int, mode);
        const auto file = TMBTilesSource::Open(exportArea(QStringLiteral("queue.mbtiles")));
        TTileCacheManager cache;
        auto memory = std::make_shared<TMemoryTileCache>(256, 64);
        cache.AddLayer(memory);
        TTileDownloader downloader(&cache, 1);
        downloader.SetCacheMode(TCacheMode(mode));
        const TMapSource src = file->MakeMapSource();
        const TTileRange r = TileRangeOf(FArea, 12);
        QByteArray data;
        // The answer comes back from this call directly, with the exported tile's bytes, in every
        // mode.
        QVERIFY(downloader.Request(TTileCoord::Create(r.MinX, r.MinY, 12), src, 0, data));
        QCOMPARE(data, tileBytes(TTileCoord::Create(r.MinX, r.MinY, 12)));
        // A column three past the area is absent from the file: the call returns false with empty
        // data instead of queueing a download.
        QVERIFY(!downloader.Request(TTileCoord::Create(r.MaxX + 3, r.MinY, 12), src, 0, data));
        QVERIFY(data.isEmpty());
        QCOMPARE(downloader.QueuedCount(), 0);
        QCOMPARE(downloader.PendingCount(), 0);
        // No item in the memory layer shows that tiles read from the file are not copied into the
        // cache.
        QCOMPARE(memory->ItemCount(), 0);
    }

    // Several threads read at once, each through its own connection, and get the right bytes.
    void readsFromSeveralThreads()
    {
        const auto file = TMBTilesSource::Open(exportArea(QStringLiteral("threads.mbtiles")));
        // wrong counts failed or mismatched reads. read counts all attempts and must be positive,
        // so that loops which never ran cannot pass.
        std::atomic<int> wrong{0}, read{0};
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(QThread::create([&, t] {
                for (int round = 0; round < 5; ++round)
                    for (int z = FZMin; z <= FZMax; ++z) {
                        const TTileRange r = TileRangeOf(FArea, z);
                        for (int y = r.MinY; y <= r.MaxY; ++y)
                            for (int x = r.MinX + t % 2; x <= r.MaxX; ++x) {
                                QByteArray data;
                                const TTileCoord c = TTileCoord::Create(x, y, z);
                                if (!file->Tile(c, data) || data != tileBytes(c))
                                    ++wrong;
                                ++read;
                            }
                    }
            }));
        for (auto &t : threads)
            t->start();
        for (auto &t : threads)
            QVERIFY(t->wait(120000));
        QCOMPARE(wrong.load(), 0);
        QVERIFY(read.load() > 0);
    }

    // Cancelled, failed or empty exports leave the file that was there as it was.
    void exportCancelKeepsOldFile()
    {
        const TMapSource src = source();
        auto cache = filledCache(src.CacheDir);
        const QString path = FDir.filePath(QStringLiteral("kept.mbtiles"));
        // Known contents are placed at the target path before the export so they can be compared
        // afterwards.
        QVERIFY(TestSupport::writeRaw(path, "previous contents"));
        int calls = 0;
        bool cancelled = false;
        try {
            // The callback returns true on the first four calls and false on the fifth. The
            // expected count of five means done is below 5 on the first four calls and reaches 5
            // on the fifth, which makes the export throw EMBTilesCancelled.
            ExportMBTiles(cache.get(), src, FArea, FZMin, FZMax, path, [&](qint64 done, qint64 total) {
                ++calls;
                return done < 5;
            });
        } catch (const EMBTilesCancelled &e) {
            cancelled = true;
            QVERIFY(isRussianSentence(e.Message()));
        }
        QVERIFY(cancelled);
        QCOMPARE(calls, 5);
        // The earlier file must survive byte for byte.
        QCOMPARE(TestSupport::readAll(path), QByteArray("previous contents"));

        // Nothing of the area in the cache (another source's directory): an error, no file.
        TMapSource other = src;
        // This CacheDir holds no tiles of the area, so the export finds nothing to write. It must
        // throw and must not create the file.
        other.CacheDir = QStringLiteral("nothing_here");
        const QString absent = FDir.filePath(QStringLiteral("absent.mbtiles"));
        try {
            ExportMBTiles(cache.get(), other, FArea, FZMin, FZMax, absent);
            QFAIL("an export without tiles succeeded");
        } catch (const EMapEngineError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("нет тайлов")), qPrintable(e.Message()));
        }
        QVERIFY(!QFile::exists(absent));

        // A zoom range far beyond the area's size is refused before anything is read.
        try {
            // Zooms 0 to 22 are far too many for this area. The export must refuse up front, and
            // the target still must not exist.
            ExportMBTiles(cache.get(), src, FArea, 0, 22, absent);
            QFAIL("a huge export was started");
        } catch (const EMapEngineError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("уменьшите")), qPrintable(e.Message()));
        }
        QVERIFY(!QFile::exists(absent));
    }

    // Only part of the area cached: what is there is written, the rest counted as missing, and
    // minzoom/maxzoom name the zoom levels that really have tiles.
    void exportPartialArea()
    {
        const TMapSource src = source();
        TTileCacheManager cache;
        cache.AddLayer(std::make_shared<TMemoryTileCache>(1000, 64));
        const TTileRange r = TileRangeOf(FArea, 11);
        // Only one tile, the north-west one at zoom 11, is cached, and it is encoded as JPEG.
        cache.Put(TTileCoord::Create(r.MinX, r.MinY, 11), src.CacheDir, tileBytes(TTileCoord::Create(r.MinX, r.MinY, 11), "JPG"));
        const QString path = FDir.filePath(QStringLiteral("partial.mbtiles"));
        const TMBTilesExportResult res = ExportMBTiles(&cache, src, FArea, FZMin, FZMax, path);
        QCOMPARE(res.Written, 1);
        QCOMPARE(res.Missing, int(CountTiles(FArea, FZMin, FZMax)) - 1);
        RawDb db(path);
        // minzoom and maxzoom both become 11, the only zoom that has a tile, rather than the
        // requested range.
        QCOMPARE(db.scalar(QStringLiteral("SELECT value FROM metadata WHERE name = 'minzoom'")).toInt(), 11);
        QCOMPARE(db.scalar(QStringLiteral("SELECT value FROM metadata WHERE name = 'maxzoom'")).toInt(), 11);
        // The format metadata matches the single JPEG tile that was written.
        QCOMPARE(db.scalar(QStringLiteral("SELECT value FROM metadata WHERE name = 'format'")).toString(), QStringLiteral("jpg"));
        // The row is stored in TMS form: 2047 - r.MinY.
        QCOMPARE(db.scalar(QStringLiteral("SELECT tile_row FROM tiles")).toInt(), (1 << 11) - 1 - r.MinY);
    }

    // Files the map cannot use give a Russian message naming what is wrong, never a crash.
    void damagedFiles_data()
    {
        // kind chooses how the file is built. expected is a fragment the error message must
        // contain.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        // No branch below handles "missing", so nothing is written and the path does not exist.
        QTest::newRow("missing") << "missing" << "не найден";
        QTest::newRow("directory") << "directory" << "папка";
        QTest::newRow("empty") << "empty" << "не база данных SQLite";
        QTest::newRow("random bytes") << "random" << "не база данных SQLite";
        QTest::newRow("truncated") << "truncated" << "обрезан";
        QTest::newRow("sqlite without tables") << "notables" << "нет таблицы тайлов";
        QTest::newRow("no metadata") << "nometadata" << "нет таблицы описания";
        QTest::newRow("wrong columns") << "columns" << "нет столбцов";
        QTest::newRow("text tile data") << "texttiles" << "не двоичные данные";
        QTest::newRow("text zoom") << "textzoom" << "не целые числа";
        QTest::newRow("no tiles") << "notiles" << "нет ни одного тайла";
        QTest::newRow("webp") << "webp" << "WebP";
        QTest::newRow("vector tiles") << "pbf" << "векторные";
        QTest::newRow("not a picture") << "garbage" << "не читаются как изображения";
        QTest::newRow("header of another database, pages garbage") << "pagegarbage" << "повреждён";
    }
    void damagedFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        const QString path = FDir.filePath(QStringLiteral("bad_%1.mbtiles").arg(kind));
        const QString meta = QStringLiteral("CREATE TABLE metadata (name text, value text)");
        const QString tiles = QStringLiteral("CREATE TABLE tiles (zoom_level integer, tile_column integer, "
                                             "tile_row integer, tile_data blob)");
        const QByteArray png = tileBytes(TTileCoord::Create(1, 1, 1));
        // A fixed seed makes the random bytes the same on every run.
        QRandomGenerator rng(7);
        if (kind == QStringLiteral("directory")) {
            // A directory is created under the same name that Open is given.
            QVERIFY(QDir(FDir.path()).mkpath(QStringLiteral("bad_directory.mbtiles")));
        } else if (kind == QStringLiteral("empty")) {
            QVERIFY(TestSupport::writeRaw(path, QByteArray()));
        } else if (kind == QStringLiteral("random")) {
            QByteArray bytes(8192, 0);
            for (char &c : bytes)
                c = char(rng.bounded(256));
            QVERIFY(TestSupport::writeRaw(path, bytes));
        } else if (kind == QStringLiteral("truncated")) {
            const QByteArray whole = TestSupport::readAll(exportArea(QStringLiteral("whole.mbtiles")));
            // The export must be larger than 8192 bytes, so that keeping its first half still
            // leaves a sizeable cut-off database.
            QVERIFY(whole.size() > 8192);
            QVERIFY(TestSupport::writeRaw(path, whole.left(whole.size() / 2)));
        } else if (kind == QStringLiteral("notables")) {
            writeFile(path, {QStringLiteral("CREATE TABLE points (x real, y real)")});
        } else if (kind == QStringLiteral("nometadata")) {
            // There is a tiles table with one row but no metadata table.
            writeFile(path, {tiles}, {{1, 1, 0, png}});
        } else if (kind == QStringLiteral("columns")) {
            // The tiles table exists but its columns have other names.
            writeFile(path, {meta, QStringLiteral("CREATE TABLE tiles (z integer, x integer, y integer, data blob)")});
        } else if (kind == QStringLiteral("texttiles")) {
            // The tile data is stored as text, not as a blob.
            writeFile(path, {meta, tiles}, {{1, 1, 0, QStringLiteral("not a tile")}});
        } else if (kind == QStringLiteral("textzoom")) {
            // The zoom level is stored as text, not as an integer.
            writeFile(path, {meta, tiles}, {{QStringLiteral("one"), 1, 0, png}});
        } else if (kind == QStringLiteral("notiles")) {
            // The metadata names a format, but the tiles table has no rows.
            writeFile(path, {meta, tiles, QStringLiteral("INSERT INTO metadata VALUES ('format', 'png')")});
        } else if (kind == QStringLiteral("webp")) {
            // The tile holds a valid PNG, so the refusal must come from the declared format alone,
            // as in the pbf case.
            writeFile(path, {meta, tiles, QStringLiteral("INSERT INTO metadata VALUES ('format', 'webp')")}, {{1, 1, 0, png}});
        } else if (kind == QStringLiteral("pbf")) {
            writeFile(path, {meta, tiles, QStringLiteral("INSERT INTO metadata VALUES ('format', 'pbf')")}, {{1, 1, 0, png}});
        } else if (kind == QStringLiteral("garbage")) {
            // The tile's bytes begin like a PNG but contain no image.
            writeFile(path, {meta, tiles, QStringLiteral("INSERT INTO metadata VALUES ('format', 'png')")},
                      {{1, 1, 0, QByteArray("\x89PNG\r\n\x1a\n broken", 16)}});
        } else if (kind == QStringLiteral("pagegarbage")) {
            // a real header and length, but every page after the first overwritten
            QByteArray whole = TestSupport::readAll(exportArea(QStringLiteral("whole2.mbtiles")));
            // Starting at offset 100 keeps SQLite's 100-byte file header, so the file still looks
            // like an SQLite database while everything after the header is random.
            for (int i = 100; i < whole.size(); ++i)
                whole[i] = char(rng.bounded(256));
            QVERIFY(TestSupport::writeRaw(path, whole));
        }
        try {
            // Open or the read that follows it may throw; both steps are covered. Some damage may
            // only be detected when a tile is read.
            const auto file = TMBTilesSource::Open(path);
            // A damaged file that slips through must still not crash when read.
            QByteArray data;
            file->Tile(TTileCoord::Create(1, 1, 1), data);
            QFAIL("a damaged file was opened");
        } catch (const EMapEngineError &e) {
            // The message must contain the expected fragment and must also read as a Russian
            // sentence.
            QVERIFY2(e.Message().contains(expected), qPrintable(e.Message()));
            QVERIFY2(isRussianSentence(e.Message()), qPrintable(e.Message()));
        }
    }
};

KV_TEST_MAIN(TestMBTiles)
#include "tst_mbtiles.moc"
