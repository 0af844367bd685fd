/*
 * Plans and runs the download of a map area into the disk cache. The static helpers turn a
 * geographic rectangle and zoom range into tile blocks, count and size them, and check the
 * source's bulk-download policy. A job made from those blocks keeps its own downloader over the
 * cache's disk layers. Feed walks the blocks tile by tile with NextTile, skips tiles already on
 * disk and keeps at most kWindow requests outstanding. TileAnswered counts each answer and posts
 * the next Feed, and Finish ends the job once with an outcome. Feed, Finish and the follow-up
 * calls all go through postTo on the job's own target, so they run from the event loop and never
 * inside the downloader's callbacks or Start.
 */
#include "uAreaDownload.h"
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

// Kept at 24 so the 2^24 tiles per side still fit the int32_t column and row numbers.
constexpr int kMaxZoom = 24;
// Tiles looked up on disk per turn of the event loop when they are all there already (a resumed
// job), so that the window stays responsive.
constexpr int kSkipPerTurn = 256;

// Columns of the tiles from longitude AWest to AEast (AWest < AEast) at zoom AZ: a tile only
// touched at its edge is not included.
void columns(double AWest, double AEast, int AZ, int32_t &AX1, int32_t &AX2)
{
    // Example at zoom 1 (n = 2): west −90 gives w = 0.5 and east 90 gives e = 1.5, so the columns
    // are 0..1. An east edge of exactly 0 gives e = 1.0 and ceil(1) − 1 = 0, so column 1 is not
    // used.
    const double n = std::ldexp(1.0, AZ);
    const double w = (AWest + 180.0) / 360.0 * n;
    const double e = (AEast + 180.0) / 360.0 * n;
    const int32_t last = int32_t(n) - 1;
    AX1 = std::clamp(int32_t(std::floor(w)), 0, last);
    // X2 is clamped to at least X1, so the block always has one column or more.
    AX2 = std::clamp(int32_t(std::ceil(e)) - 1, AX1, last);
}

} // namespace

QString TAreaDownload::CountText(qint64 AValue)
{
    QString digits = QString::number(AValue);
    // Inserts from the right, three digits at a time. 1234567 gains spaces before index 4 and then
    // index 1, giving "1 234 567". For −1234 the loop stops before the digit after the minus sign,
    // giving "−1 234".
    for (int i = digits.size() - 3; i > (AValue < 0 ? 1 : 0); i -= 3)
        digits.insert(i, QChar(0x00A0));   // never broken across lines
    return digits;
}

QString TAreaDownload::SizeText(qint64 ABytes)
{
    const double mb = double(ABytes) / (1024.0 * 1024.0);
    // Rounded up to whole kilobytes and never below 1: 0 bytes gives "1 КБ" and 1500 bytes gives
    // "2 КБ".
    if (mb < 1.0)
        return QStringLiteral("%1\u00A0КБ").arg(std::max<qint64>(1, (ABytes + 1023) / 1024));
    // One decimal with a comma for the decimal point, for example "3,4 МБ". From 10 MB up the size
    // is rounded to whole megabytes and grouped like a count.
    if (mb < 10.0)
        return QStringLiteral("%1\u00A0МБ").arg(QString::number(mb, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')));
    return QStringLiteral("%1\u00A0МБ").arg(CountText(qint64(std::llround(mb))));
}

bool TAreaDownload::IsValidArea(const TGeoBounds &ABounds)
{
    const auto finite = [](double v) { return std::isfinite(v); };
    // NaN and infinities fail every later comparison in ways that are easy to misread, so they are
    // rejected first.
    if (!finite(ABounds.North) || !finite(ABounds.South) || !finite(ABounds.West) || !finite(ABounds.East))
        return false;
    // The rectangle has to overlap the band of Mercator latitudes. It is clamped to that band
    // later, not rejected for running past it. West == East is refused, so the whole circle has to
    // be −180..180.
    return ABounds.North > ABounds.South && ABounds.North <= 90.0 && ABounds.South >= -90.0
           && ABounds.West >= -180.0 && ABounds.West <= 180.0 && ABounds.East >= -180.0 && ABounds.East <= 180.0
           && ABounds.West != ABounds.East && ABounds.South < kMercatorMaxLat && ABounds.North > -kMercatorMaxLat;
}

TGeoBounds TAreaDownload::ViewArea(const TGeoPoint &ANorthWest, const TGeoPoint &ASouthEast)
{
    TGeoBounds b;
    b.North = std::clamp(ANorthWest.Lat, -kMercatorMaxLat, kMercatorMaxLat);
    b.South = std::clamp(ASouthEast.Lat, -kMercatorMaxLat, kMercatorMaxLat);
    // The negated form also sends a NaN longitude difference to the whole circle.
    if (!(ASouthEast.Lon - ANorthWest.Lon < 360.0)) {
        b.West = -180.0;
        b.East = 180.0;
        return b;
    }
    b.West = NormalizeLon(ANorthWest.Lon);
    b.East = NormalizeLon(ASouthEast.Lon);
    // After wrapping, a west edge at 180 or an east edge at −180 would make a one-point strip at
    // the seam, so each is moved to the other side of the seam.
    if (b.West == 180.0)
        b.West = -180.0;
    if (b.East == -180.0)
        b.East = 180.0;
    return b;
}

QVector<TTileRange> TAreaDownload::TileRanges(const TGeoBounds &ABounds, int AZoomFrom, int AZoomTo)
{
    QVector<TTileRange> out;
    if (!IsValidArea(ABounds))
        return out;
    int z1 = std::clamp(AZoomFrom, 0, kMaxZoom);
    int z2 = std::clamp(AZoomTo, 0, kMaxZoom);
    if (z1 > z2)
        std::swap(z1, z2);
    const double north = std::min(ABounds.North, kMercatorMaxLat);
    const double south = std::max(ABounds.South, -kMercatorMaxLat);
    const bool across180 = ABounds.West > ABounds.East;
    for (int z = z1; z <= z2; ++z) {
        const double n = std::ldexp(1.0, z);
        const int32_t last = int32_t(n) - 1;
        TTileRange r;
        r.Z = z;
        // Rows come from the latitudes alone; longitude 0 is only a placeholder. The north edge
        // rounds down and the south edge rounds up minus one, which mirrors columns().
        r.Y1 = std::clamp(int32_t(std::floor(GeoToTilePos({north, 0.0}, z).Y)), 0, last);
        r.Y2 = std::clamp(int32_t(std::ceil(GeoToTilePos({south, 0.0}, z).Y)) - 1, r.Y1, last);
        if (!across180) {
            columns(ABounds.West, ABounds.East, z, r.X1, r.X2);
            out.append(r);
            continue;
        }
        // West of the meridian up to 180°, and from −180° east; at small zooms the two meet and
        // are one block of every column.
        TTileRange west = r, east = r;
        columns(ABounds.West, 180.0, z, west.X1, west.X2);
        columns(-180.0, ABounds.East, z, east.X1, east.X2);
        // The two halves touch or overlap at low zooms. With West 170 and East −170 at zoom 1, the
        // west half is 1..1 and the east half is 0..0, so one block 0..1 is used. At zoom 3 the
        // halves are 7..7 and 0..0 and stay separate.
        if (east.X2 + 1 >= west.X1) {
            r.X1 = 0;
            r.X2 = last;
            out.append(r);
        } else {
            out.append(west);
            out.append(east);
        }
    }
    return out;
}

qint64 TAreaDownload::TileCount(const QVector<TTileRange> &ARanges)
{
    qint64 n = 0;
    for (const TTileRange &r : ARanges)
        n += r.Count();
    return n;
}

qint64 TAreaDownload::AverageTileBytes(TTileCacheManager *ACache, const TMapSource &ASource, bool *AFromCache,
                                       int ASample)
{
    qint64 total = 0;
    int files = 0;
    // Only disk layers are sampled. The file count is shared across layers, so ASample bounds the
    // total and not the count per layer.
    if (ACache && !ASource.CacheDir.isEmpty()) {
        for (const ITileCacheLayerPtr &layer : ACache->Layers()) {
            const auto *disk = dynamic_cast<const TDiskTileCache *>(layer.get());
            if (!disk)
                continue;
            QDirIterator it(QDir(disk->CacheDir()).filePath(ASource.CacheDir), {QStringLiteral("*.tile")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (files < ASample && it.hasNext()) {
                it.next();
                const qint64 size = it.fileInfo().size();
                // Empty files are skipped so they do not pull the mean towards zero.
                if (size > 0) {
                    total += size;
                    ++files;
                }
            }
        }
    }
    if (AFromCache)
        *AFromCache = files > 0;
    if (files > 0)
        return total / files;
    // A source with no sampled tiles gets the typical size for its format: JPEG when TileFormat is
    // "jpg" in any case, PNG otherwise.
    return ASource.TileFormat.compare(QStringLiteral("jpg"), Qt::CaseInsensitive) == 0 ? kTypicalJpgBytes
                                                                                       : kTypicalPngBytes;
}

bool TAreaDownload::BulkDownloadForbidden(const TMapSource &ASource, QString *AReason)
{
    QString reason;
    switch (ASource.SourceType) {
    case mstOSMStandard:
        reason = QStringLiteral("правила сервера плиток OpenStreetMap запрещают массовое скачивание плиток");
        break;
    case mstHumanitarian:
    case mstCyclOSM:
        reason = QStringLiteral("серверы OpenStreetMap France работают на пожертвования и по своим правилам "
                                "не допускают массового скачивания");
        break;
    case mstTopoOSM:
        reason = QStringLiteral("OpenTopoMap — некоммерческий сервер с ограниченной мощностью, его правила "
                                "не допускают массового скачивания");
        break;
    case mstOpenRailwayMap:
        reason = QStringLiteral("правила OpenRailwayMap запрещают массовое скачивание плиток");
        break;
    // Any other source is allowed, and *AReason is left untouched.
    default:
        return false;
    }
    if (AReason)
        *AReason = reason;
    return true;
}

QString TAreaDownload::PolicyRefusal(const TMapSource &ASource, qint64 ACount)
{
    QString reason;
    // The limit itself is allowed. With 20000 tiles there is no refusal, but 20001 tiles of a
    // forbidden source are refused. An allowed source is never refused at any count.
    if (ACount <= kPolicyTileLimit || !BulkDownloadForbidden(ASource, &reason))
        return QString();
    return QStringLiteral("Источник «%1» не разрешает массовую загрузку: %2.\n\nВыбрано плиток: %3, "
                          "допускается не более %4. Уменьшите район или диапазон масштабов либо выберите "
                          "другой источник карты.")
        .arg(ASource.Name, reason, TAreaDownload::CountText(ACount), TAreaDownload::CountText(kPolicyTileLimit));
}

TAreaDownload::TAreaDownload(TTileCacheManager *ACache, const TMapSource &ASource, const QVector<TTileRange> &ARanges,
                             int AWorkers, HttpClient::Timeouts ATimeouts)
    : FSource(ASource), FRanges(ARanges), FWorkers(std::max(1, AWorkers)), FTimeouts(ATimeouts)
{
    // Only the disk layers go into FDiskCache. Memory layers are left out, so every stored tile
    // ends up in a file that OnDisk can find.
    if (ACache) {
        for (const ITileCacheLayerPtr &layer : ACache->Layers()) {
            if (auto disk = std::dynamic_pointer_cast<TDiskTileCache>(layer)) {
                FDisks.push_back(disk);
                FDiskCache.AddLayer(disk);
            }
        }
    }
    // Empty blocks are dropped here because NextTile assumes each remaining block has at least one
    // tile.
    FRanges.erase(std::remove_if(FRanges.begin(), FRanges.end(), [](const TTileRange &r) { return r.Count() == 0; }),
                  FRanges.end());
    FProgress.Total = TileCount(FRanges);
    if (!FRanges.isEmpty()) {
        FX = FRanges[0].X1;
        FY = FRanges[0].Y1;
    }
}

TAreaDownload::~TAreaDownload()
{
    // Set before the downloader is reset, so a TileAnswered or Feed that still runs returns at
    // once.
    FCancel = true;
    FSelf.Drop();
    // joins the workers; what they posted and was not delivered goes with it
    FDownloader.reset();
}

QString TAreaDownload::Start()
{
    // A second call does nothing and reports no error.
    if (FStarted)
        return QString();
    const QString refusal = PolicyRefusal(FSource, FProgress.Total);
    if (!refusal.isEmpty())
        return refusal;
    if (FDisks.empty())
        return QStringLiteral("Кэш плиток карты не хранится на диске: скачанный район негде сохранить.");
    FStarted = true;
    FDownloader = std::make_unique<TTileDownloader>(&FDiskCache, FWorkers, FTimeouts);
    FDownloader->SetCacheMode(cmCacheThenInternet);
    // The tile's bytes are not needed here: the downloader works on FDiskCache, and the job only
    // counts the answer.
    FDownloader->OnTileReady = [this](const TTileCoord &, const QByteArray &, const QImage &, const QString &) {
        TileAnswered(true, QString());
    };
    FDownloader->OnTileError = [this](const TTileCoord &, const QString &AError) { TileAnswered(false, AError); };
    Feed();
    return QString();
}

void TAreaDownload::Cancel()
{
    // Does nothing once an outcome is set, so a late Cancel cannot turn a completed or stopped job
    // into a cancelled one.
    if (FOutcome != aoRunning)
        return;
    FCancel = true;
    // the downloader is freed from the event loop, never from inside one of its own calls
    postTo(FSelf, [this] { Finish(aoCancelled); });
}

bool TAreaDownload::OnDisk(const TTileCoord &ATile) const
{
    // A tile counts as present when its key maps to an existing file in any of the disk layers.
    const QString key = TTileCacheManager::MakeKey(ATile, FSource.CacheDir);
    for (const auto &disk : FDisks)
        if (QFileInfo::exists(disk->KeyToPath(key)))
            return true;
    return false;
}

bool TAreaDownload::NextTile(TTileCoord &ATile)
{
    if (FRange >= FRanges.size())
        return false;
    const TTileRange &r = FRanges[FRange];
    ATile = TTileCoord::Create(FX, FY, r.Z);
    // Walks each block row by row, advancing the column first. For a block of columns 3..4 and row
    // 7 it gives (3,7) and (4,7), then moves to the next block. After the last block FRange equals
    // the block count and every later call returns false.
    if (++FX > r.X2) {
        FX = r.X1;
        if (++FY > r.Y2 && ++FRange < FRanges.size()) {
            FX = FRanges[FRange].X1;
            FY = FRanges[FRange].Y1;
        }
    }
    return true;
}

void TAreaDownload::Feed()
{
    // Cleared first, so any answer arriving from now on can post a new Feed.
    FFeedPosted = false;
    if (FCancel || FOutcome != aoRunning || !FDownloader)
        return;
    int looked = 0;
    bool skipped = false;
    // Each turn is bounded by the request window and by kSkipPerTurn lookups. A block that is
    // already on disk then takes many short turns instead of one long one.
    while (FOutstanding < kWindow && looked < kSkipPerTurn) {
        TTileCoord tile;
        if (!NextTile(tile))
            break;
        ++looked;
        if (OnDisk(tile)) {
            ++FProgress.Skipped;
            skipped = true;
            continue;
        }
        QByteArray data;
        // A false return means the tile was queued, and its answer will arrive through OnTileReady
        // or OnTileError.
        if (FDownloader->Request(tile, FSource, 0, data)) {
            ++FProgress.Skipped;   // stored meanwhile
            skipped = true;
            continue;
        }
        ++FOutstanding;
    }
    if (skipped && OnProgress)
        OnProgress(FProgress);
    // Done only when no tile is left and no answer is awaited. While answers are outstanding, each
    // TileAnswered schedules the next Feed.
    if (FOutstanding == 0 && FRange >= FRanges.size()) {
        postTo(FSelf, [this] { Finish(aoCompleted); });   // always from the event loop, never inside Start
        return;
    }
    // When the turn ended on the lookup limit rather than a full window, nothing else would call
    // Feed again, so it posts itself.
    if (looked == kSkipPerTurn && FOutstanding < kWindow && !FFeedPosted) {
        FFeedPosted = true;
        postTo(FSelf, [this] { Feed(); });
    }
}

void TAreaDownload::TileAnswered(bool AOk, const QString &AError)
{
    if (FCancel || FOutcome != aoRunning)
        return;
    // Each answer frees one slot in the window that Feed fills.
    --FOutstanding;
    if (AOk) {
        ++FProgress.Downloaded;
        FFailuresInRow = 0;
    } else {
        ++FProgress.Failed;
        FLastError = AError;
        // Only an unbroken run of failures stops the job, because any success resets the count.
        // Progress is reported before stopping so the last failure is shown.
        if (++FFailuresInRow >= kMaxFailuresInRow) {
            if (OnProgress)
                OnProgress(FProgress);
            FCancel = true;
            postTo(FSelf, [this] { Finish(aoStopped); });
            return;
        }
    }
    if (OnProgress)
        OnProgress(FProgress);
    // Many answers in one turn post only a single Feed.
    if (!FFeedPosted) {
        FFeedPosted = true;
        // from the event loop: this runs inside the downloader's own handler
        postTo(FSelf, [this] { Feed(); });
    }
}

void TAreaDownload::Finish(TAreaOutcome AOutcome)
{
    // Only the first outcome counts. Later posts of Finish, for example a completion queued before
    // a Cancel, are ignored.
    if (FOutcome != aoRunning)
        return;
    FOutcome = AOutcome;
    FCancel = true;
    FDownloader.reset();   // stops and joins the workers; a download under way is abandoned
    FOutstanding = 0;
    if (OnFinished) {
        const auto call = OnFinished;   // the handler may free this job
        // The copy keeps the handler alive while it runs. Nothing of the job is touched after the
        // call.
        call(AOutcome, FProgress);
    }
}
