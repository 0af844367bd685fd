#include "uTileDownloader.h"
#include "ServiceUrls.h"
#include "ThreadHandoff.h"
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>

// ---------------------------------------------------------------------------------------------
// Sources

namespace {

TMapSource row(const char *name, TMapSourceType type, ServiceUrls::Service host, const char *path, const char *format,
               int minZoom, int maxZoom, const char *attribution, const char *cacheDir)
{
    TMapSource s;
    s.Name = QString::fromUtf8(name);
    s.SourceType = type;
    s.URLTemplate = ServiceUrls::base(host) + QString::fromLatin1(path);
    s.MinZoom = minZoom;
    s.MaxZoom = maxZoom;
    s.Attribution = QString::fromUtf8(attribution);
    s.TileFormat = QString::fromLatin1(format);
    s.CacheDir = QString::fromLatin1(cacheDir);
    return s;
}

QMap<TMapSourceType, TMapSource> buildTable()
{
    using namespace ServiceUrls;
    const TMapSource rows[] = {
        row("OpenStreetMap", mstOSMStandard, TileOsm, "/{z}/{x}/{y}.png", "png", 0, 19,
            "(c) OpenStreetMap contributors", "osm_standard"),
        row("OpenCycleMap", mstOSMCycle, TileThunderforest, "/cycle/{z}/{x}/{y}.png", "png", 0, 18,
            "(c) Thunderforest, OpenStreetMap", "opencyclemap"),
        row("Esri Satellite", mstSatellite, TileEsri, "/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}",
            "jpg", 0, 19, "(c) Esri, Maxar, Earthstar Geographics", "esri_satellite"),
        row("OpenTopoMap", mstTopoOSM, TileOpenTopoMap, "/{z}/{x}/{y}.png", "png", 0, 17,
            "(c) OpenTopoMap (CC-BY-SA)", "opentopomap"),
        row("Stamen Toner", mstStamenToner, TileStamen, "/toner/{z}/{x}/{y}.png", "png", 0, 20,
            "Map tiles by Stamen Design, CC BY 3.0", "stamen_toner"),
        row("Stamen Terrain", mstStamenTerrain, TileStamen, "/terrain/{z}/{x}/{y}.png", "png", 0, 18,
            "Map tiles by Stamen Design, CC BY 3.0", "stamen_terrain"),
        row("Stamen Watercolor", mstStamenWatercolor, TileStamen, "/watercolor/{z}/{x}/{y}.jpg", "jpg", 0, 18,
            "Map tiles by Stamen Design, CC BY 3.0", "stamen_watercolor"),
        row("CartoDB Voyager", mstCartoDBVoyager, TileCarto, "/rastertiles/voyager/{z}/{x}/{y}.png", "png", 0, 20,
            "(c) CartoDB, OpenStreetMap", "cartodb_voyager"),
        row("CartoDB Positron", mstCartoDBPositron, TileCarto, "/light_all/{z}/{x}/{y}.png", "png", 0, 20,
            "(c) CartoDB, OpenStreetMap", "cartodb_positron"),
        row("CartoDB Dark Matter", mstCartoDBDarkMatter, TileCarto, "/dark_all/{z}/{x}/{y}.png", "png", 0, 20,
            "(c) CartoDB, OpenStreetMap", "cartodb_dark"),
        row("Humanitarian OSM", mstHumanitarian, TileOsmFrance, "/hot/{z}/{x}/{y}.png", "png", 0, 20,
            "(c) Humanitarian OpenStreetMap Team", "humanitarian"),
        row("CyclOSM", mstCyclOSM, TileCyclOsm, "/cyclosm/{z}/{x}/{y}.png", "png", 0, 19,
            "(c) CyclOSM contributors", "cyclosm"),
        row("OpenRailwayMap", mstOpenRailwayMap, TileOpenRailwayMap, "/standard/{z}/{x}/{y}.png", "png", 0, 18,
            "(c) OpenRailwayMap, OpenStreetMap", "openrailwaymap"),
        row("Esri World Topo", mstEsriWorldTopo, TileEsri, "/ArcGIS/rest/services/World_Topo_Map/MapServer/tile/{z}/{y}/{x}",
            "jpg", 0, 19, "(c) Esri, HERE, Garmin, OpenStreetMap", "esri_world_topo"),
        row("Esri World Street", mstEsriWorldStreet, TileEsri,
            "/ArcGIS/rest/services/World_Street_Map/MapServer/tile/{z}/{y}/{x}", "jpg", 0, 19,
            "(c) Esri, HERE, Garmin, OpenStreetMap", "esri_world_street"),
        row("OpenMapSurfer Road", mstOpenMapSurferRoad, TileOpenMapSurfer,
            "/openmapsurfer/tiles/roads/webmercator/{z}/{x}/{y}.png", "png", 0, 19,
            "(c) OpenMapSurfer, Heidelberg University", "mapsurfer_road"),
        row("OpenMapSurfer Grayscale", mstOpenMapSurferGrayscale, TileOpenMapSurfer,
            "/openmapsurfer/tiles/roadsg/webmercator/{z}/{x}/{y}.png", "png", 0, 19,
            "(c) OpenMapSurfer, Heidelberg University", "mapsurfer_grayscale"),
    };
    QMap<TMapSourceType, TMapSource> table;
    for (const TMapSource &s : rows)
        table.insert(s.SourceType, s);
    return table;
}

// Whether the bytes are a whole picture in a format the map can draw.
bool decodesAsImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QImage img = reader.read();
    return !img.isNull();
}

} // namespace

const QMap<TMapSourceType, TMapSource> &MapSourceTable()
{
    static const QMap<TMapSourceType, TMapSource> table = buildTable();
    return table;
}

QString BuildTileURL(const TMapSource &ASource, const TTileCoord &ATile)
{
    QString url = ASource.URLTemplate;
    url.replace(QStringLiteral("{z}"), QString::number(ATile.Z));
    url.replace(QStringLiteral("{x}"), QString::number(ATile.X));
    url.replace(QStringLiteral("{y}"), QString::number(ATile.Y));
    const qint64 flipped = (qint64(1) << ATile.Z) - 1 - ATile.Y;
    url.replace(QStringLiteral("{-y}"), QString::number(flipped));
    return url;
}

TMapSource MakeCustomSource(const QString &AName, const QString &AURLTemplate, int32_t AMinZoom, int32_t AMaxZoom)
{
    TMapSource s;
    s.Name = AName;
    s.SourceType = mstCustom;
    s.URLTemplate = AURLTemplate;
    s.MinZoom = AMinZoom;
    s.MaxZoom = AMaxZoom;
    s.TileFormat = QStringLiteral("png");
    // The name becomes one directory level of the cache: anything that could step into another
    // folder or is not allowed in a Windows file name is replaced.
    QString safe;
    safe.reserve(AName.size());
    for (const QChar c : AName) {
        const bool bad = c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')
                         || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"')
                         || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('|');
        safe.append(bad ? QLatin1Char('_') : c);
    }
    // trailing dots and spaces are dropped by Windows and would make two names share a folder
    while (safe.endsWith(QLatin1Char('.')) || safe.endsWith(QLatin1Char(' ')))
        safe.chop(1);
    s.CacheDir = QStringLiteral("custom_") + safe;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Queue

bool TTileRequestQueue::Push(const TTileRequest &AItem)
{
    std::unique_lock guard(FLock);
    FNotFull.wait(guard, [this] { return FShutdown || int(FItems.size()) < FCapacity; });
    if (FShutdown)
        return false;
    FItems.push_back(AItem);
    FNotEmpty.notify_one();
    return true;
}

TTileRequestQueue::PopResult TTileRequestQueue::Pop(TTileRequest &AItem, int ATimeoutMs)
{
    std::unique_lock guard(FLock);
    FNotEmpty.wait_for(guard, std::chrono::milliseconds(ATimeoutMs), [this] { return FShutdown || !FItems.empty(); });
    if (FShutdown)
        return prShutdown;
    if (FItems.empty())
        return prTimeout;
    AItem = std::move(FItems.front());
    FItems.pop_front();
    FNotFull.notify_one();
    return prOk;
}

void TTileRequestQueue::Shutdown()
{
    std::lock_guard guard(FLock);
    FShutdown = true;
    FNotEmpty.notify_all();
    FNotFull.notify_all();
}

int TTileRequestQueue::Count() const
{
    std::lock_guard guard(FLock);
    return int(FItems.size());
}

// ---------------------------------------------------------------------------------------------
// Worker

TDownloadWorker::TDownloadWorker(TTileRequestQueue *AQueue, TTileCacheManager *ACache,
                                 const std::atomic<int32_t> *AGeneration, ReadyHandler AOnReady,
                                 ErrorHandler AOnError, HttpClient::Timeouts ATimeouts)
    : FQueue(AQueue), FCache(ACache), FGeneration(AGeneration), FOnReady(std::move(AOnReady)),
      FOnError(std::move(AOnError)), FTimeouts(ATimeouts)
{
}

void TDownloadWorker::Terminate()
{
    FTerminated = true;
}

void TDownloadWorker::run()
{
    loop();
    KV_HANDOFF_SEND(this);   // everything this thread did is seen by whoever waited for it
}

void TDownloadWorker::loop()
{
    // the client belongs to this thread: it is created and destroyed here
    HttpClient http;
    http.setTimeouts(FTimeouts);
    http.setUserAgent(HttpClient::defaultUserAgent().toUtf8());
    http.setCancelFlag(&FTerminated);

    while (!FTerminated) {
        TTileRequest req;
        const auto popped = FQueue->Pop(req, TTileDownloader::kPopTimeoutMs);
        if (FTerminated)
            break;
        if (popped != TTileRequestQueue::prOk)
            continue;
        if (req.Generation != FGeneration->load())
            continue;   // queued before the last ClearQueue: dropped without a word

        const HttpResponse r = http.get(QUrl(BuildTileURL(req.Source, req.Tile)));
        if (r.cancelled || FTerminated)
            break;
        // The pause is counted from the end of the answer: checking and storing the tile happen
        // within it, so the server still sees at least 50 ms between an answer and the next request.
        QElapsedTimer sinceAnswer;
        sinceAnswer.start();
        if (!r.answered()) {
            FOnError(req, r.error);
        } else if (r.status == 200 && !r.body.isEmpty()) {
            if (decodesAsImage(r.body)) {
                if (FCache)
                    FCache->Put(req.Tile, req.Source.CacheDir, r.body);
                FOnReady(req, r.body);
            } else {
                FOnError(req, QStringLiteral("HTTP 200: сервер прислал не изображение (%1 байт)").arg(r.body.size()));
            }
        } else {
            FOnError(req, QStringLiteral("HTTP %1: %2").arg(r.status).arg(r.statusText));
        }
        const qint64 rest = TTileDownloader::kPauseMs - sinceAnswer.elapsed();
        if (rest > 0)
            QThread::msleep(rest);
    }
}

// ---------------------------------------------------------------------------------------------
// Downloader

TTileDownloader::TTileDownloader(TTileCacheManager *ACache, int AWorkerCount, HttpClient::Timeouts ATimeouts)
    : FCache(ACache), FWorkerCount(AWorkerCount)
{
    for (int i = 0; i < AWorkerCount; ++i) {
        auto w = std::make_unique<TDownloadWorker>(
            &FQueue, FCache, &FGeneration,
            [this](const TTileRequest &r, const QByteArray &d) { DoTileReady(r, d); },
            [this](const TTileRequest &r, const QString &e) { DoTileError(r, e); }, ATimeouts);
        w->start();
        FWorkers.push_back(std::move(w));
    }
}

TTileDownloader::~TTileDownloader()
{
    for (auto &w : FWorkers)
        w->Terminate();
    FQueue.Shutdown();
    for (auto &w : FWorkers) {
        w->wait();
        KV_HANDOFF_RECEIVE(w.get());
    }
    FWorkers.clear();
    // Results posted and not yet delivered are dropped with FResults.
}

bool TTileDownloader::Request(const TTileCoord &ATile, const TMapSource &ASource, int32_t APriority, QByteArray &AData)
{
    AData = QByteArray();
    if (FCacheMode != cmInternetOnly && FCache && FCache->TryGet(ATile, ASource.CacheDir, AData))
        return true;
    if (FCacheMode == cmCacheOnly)
        return false;

    TTileRequest req;
    {
        std::lock_guard guard(FPendLock);
        const QString key = ATile.ToKey();
        if (FPending.contains(key))
            return false;
        FPending.insert(key, true);
        req.Generation = FGeneration.load();
    }
    req.Tile = ATile;
    req.Source = ASource;
    req.Priority = APriority;
    FQueue.Push(req);
    return false;
}

void TTileDownloader::ClearQueue()
{
    std::lock_guard guard(FPendLock);
    FGeneration.fetch_add(1);
    FPending.clear();
}

int TTileDownloader::PendingCount() const
{
    std::lock_guard guard(FPendLock);
    return int(FPending.size());
}

void TTileDownloader::DoTileReady(const TTileRequest &AReq, const QByteArray &AData)
{
    postTo(FResults, [this, AReq, AData] { HandleTileReady(AReq, AData); });
}

void TTileDownloader::DoTileError(const TTileRequest &AReq, const QString &AMessage)
{
    postTo(FResults, [this, AReq, AMessage] { HandleTileError(AReq, AMessage); });
}

void TTileDownloader::ReleasePending(const TTileRequest &AReq)
{
    std::lock_guard guard(FPendLock);
    // A request of an older generation no longer owns the key: ClearQueue forgot it, and the
    // same tile may have been queued again since.
    if (AReq.Generation == FGeneration.load())
        FPending.remove(AReq.Tile.ToKey());
}

void TTileDownloader::HandleTileReady(const TTileRequest &AReq, const QByteArray &AData)
{
    ReleasePending(AReq);
    if (OnTileReady)
        OnTileReady(AReq.Tile, AData, AReq.Source.CacheDir);
}

void TTileDownloader::HandleTileError(const TTileRequest &AReq, const QString &AMessage)
{
    ReleasePending(AReq);
    if (OnTileError)
        OnTileError(AReq.Tile, AMessage);
}
