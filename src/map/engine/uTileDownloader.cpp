/*
 * Builds the table of built-in tile sources, turns a source's URL template into a tile's address,
 * and runs background tile downloads. Request answers from a local store or the tile cache when it
 * can; otherwise it queues the tile in TTileRequestQueue. Each TDownloadWorker thread pops the
 * best request, downloads and decodes it, caches the bytes and posts the result. The downloader
 * runs the posted result on its creating thread, where Done frees the tile's key. The queue's view
 * stamp drops requests for tiles that left the view, and its generation makes answers from before
 * a Clear leave the queue untouched.
 */
#include "uTileDownloader.h"
#include "ServiceUrls.h"
#include "ThreadHandoff.h"
#include "uTilePicture.h"
#include <QElapsedTimer>
#include <chrono>

// ---------------------------------------------------------------------------------------------
// Sources

namespace {

// Builds one source from literal parts; Store stays empty, so a built-in source always goes
// through the cache and the network.
TMapSource row(const char *name, TMapSourceType type, ServiceUrls::Service host, const char *path, const char *format,
               int minZoom, int maxZoom, const char *attribution, const char *cacheDir)
{
    TMapSource s;
    s.Name = QString::fromUtf8(name);
    s.SourceType = type;
    // The host part is read from ServiceUrls each time a row is built, so the address reflects the
    // setting at that moment.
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
    // Rows are keyed by their SourceType; QMap::insert replaces an existing key, so a type listed
    // twice would keep only its last row.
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

} // namespace

const QMap<TMapSourceType, TMapSource> &MapSourceTable()
{
    // A function-local static is built once, on the first call, and C++ makes that first build
    // thread-safe; later changes to ServiceUrls do not reach the table.
    static const QMap<TMapSourceType, TMapSource> table = buildTable();
    return table;
}

QString BuildTileURL(const TMapSource &ASource, const TTileCoord &ATile)
{
    QString url = ASource.URLTemplate;
    // Each placeholder is replaced everywhere it occurs. "{-y}" does not contain "{y}", so
    // replacing "{y}" first leaves it intact.
    url.replace(QStringLiteral("{z}"), QString::number(ATile.Z));
    url.replace(QStringLiteral("{x}"), QString::number(ATile.X));
    url.replace(QStringLiteral("{y}"), QString::number(ATile.Y));
    // Counts the row from the south instead of the north. At z=3 there are 8 rows, so y=2 gives
    // 8-1-2=5. A 64-bit shift keeps 1<<Z from overflowing at high zooms.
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
    // The format is always "png", whatever the template's file extension says.
    s.TileFormat = QStringLiteral("png");
    // The name becomes one directory level of the cache: anything that could step into another
    // folder or is not allowed in a Windows file name is replaced.
    QString safe;
    safe.reserve(AName.size());
    for (const QChar c : AName) {
        // Characters below 0x20 and Windows-reserved characters all become "_": "a/b:c" gives
        // "a_b_c".
        const bool bad = c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')
                         || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"')
                         || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('|');
        safe.append(bad ? QLatin1Char('_') : c);
    }
    // trailing dots and spaces are dropped by Windows and would make two names share a folder
    while (safe.endsWith(QLatin1Char('.')) || safe.endsWith(QLatin1Char(' ')))
        safe.chop(1);
    // For example, the name "My Map." becomes the directory "custom_My Map" after the trailing dot
    // is chopped.
    s.CacheDir = QStringLiteral("custom_") + safe;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Queue

bool TTileRequestQueue::renew(const QString &AKey, int32_t APriority)
{
    // A tile that a worker is downloading counts as pending, but its request is already taken and
    // cannot be changed.
    if (FRunning.contains(AKey))
        return true;   // on its way: the answer serves this view too
    auto it = FWaiting.find(AKey);
    if (it == FWaiting.end())
        return false;
    // Restamping the request with the newest view keeps Pop from dropping it as stale.
    it->Request.View = FView;
    it->Request.Priority = APriority;
    return true;
}

bool TTileRequestQueue::Renew(const TTileRequest &AItem)
{
    const QString key = AItem.Tile.ToKey();
    std::lock_guard guard(FLock);
    // After Shutdown, Renew reports nothing as pending, so Request falls through to the cache and
    // Push.
    return !FShutdown && renew(key, AItem.Priority);
}

TTileRequestQueue::PushResult TTileRequestQueue::Push(const TTileRequest &AItem)
{
    const QString key = AItem.Tile.ToKey();
    std::lock_guard guard(FLock);
    if (FShutdown)
        return puShutdown;
    // A pending tile is never queued twice: the one request already waiting or running is reused.
    if (renew(key, AItem.Priority))
        return puPending;
    // The victim is the request with the smallest view stamp, with the smallest Seq among equals.
    // With views 4 (seq 9) and 3 (seq 12), the view-3 request goes.
    if (FWaiting.size() >= FCapacity) {
        auto oldest = FWaiting.begin();
        for (auto w = FWaiting.begin(); w != FWaiting.end(); ++w)
            if (w->Request.View < oldest->Request.View
                || (w->Request.View == oldest->Request.View && w->Seq < oldest->Seq))
                oldest = w;
        // This check matters only when the queue holds nothing, which happens when the capacity is
        // zero or less.
        if (oldest != FWaiting.end()) {
            FWaiting.erase(oldest);
            ++FDropped;
        }
    }
    TWaiting w;
    w.Request = AItem;
    w.Request.View = FView;
    // The generation stamp lets Done tell whether a Clear happened while this request was running.
    w.Request.Generation = FGeneration;
    w.Seq = ++FSeq;
    FWaiting.insert(key, std::move(w));
    // Only one worker is woken, because one new request can only feed one.
    FNotEmpty.notify_one();
    return puQueued;
}

TTileRequestQueue::PopResult TTileRequestQueue::Pop(TTileRequest &AItem, int ATimeoutMs)
{
    // The deadline is fixed once, so the loop's repeated waits below never stretch the total wait
    // past ATimeoutMs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    std::unique_lock guard(FLock);
    for (;;) {
        // wait_until with a predicate returns false only when the deadline passes and the
        // predicate is still false. It handles spurious wake-ups itself.
        if (!FNotEmpty.wait_until(guard, deadline, [this] { return FShutdown || !FWaiting.isEmpty(); }))
            return prTimeout;
        if (FShutdown)
            return prShutdown;
        // Requests no view since the newest asked for: their tiles left the view (a view asks for
        // every tile it shows that has no picture yet). Dropped before a worker sends them.
        for (auto w = FWaiting.begin(); w != FWaiting.end();) {
            // Only requests of the current view survive. Push and Renew restamp every tile the
            // newest view asks for, so what is left here belongs to tiles that view did not ask
            // for.
            if (w->Request.View != FView) {
                w = FWaiting.erase(w);
                ++FDropped;
            } else {
                ++w;
            }
        }
        // If every waiting request was stale, the loop waits again until the same deadline.
        if (FWaiting.isEmpty())
            continue;
        auto best = FWaiting.begin();
        for (auto w = FWaiting.begin(); w != FWaiting.end(); ++w)
            if (w->Request.Priority != best->Request.Priority ? w->Request.Priority < best->Request.Priority
                                                              : w->Seq < best->Seq)
                best = w;
        AItem = std::move(best->Request);
        // The key moves to FRunning under the same lock, so a Push or Renew arriving now sees the
        // tile as pending.
        FRunning.insert(best.key());
        FWaiting.erase(best);
        return prOk;
    }
}

void TTileRequestQueue::Done(const TTileRequest &AItem)
{
    std::lock_guard guard(FLock);
    // A request of an older generation no longer owns the key: Clear forgot it, and the same
    // tile may have been queued again since.
    if (AItem.Generation == FGeneration)
        FRunning.remove(AItem.Tile.ToKey());
}

quint64 TTileRequestQueue::NewView()
{
    std::lock_guard guard(FLock);
    // Returns the new stamp. Requests pushed before this call keep older stamps until they are
    // renewed.
    return ++FView;
}

void TTileRequestQueue::Clear()
{
    std::lock_guard guard(FLock);
    // Running downloads are not stopped. They still finish and report, but their Done no longer
    // matches the generation and removes nothing.
    ++FGeneration;
    FWaiting.clear();
    FRunning.clear();
}

void TTileRequestQueue::Shutdown()
{
    std::lock_guard guard(FLock);
    // notify_all wakes every worker blocked in Pop; each then returns prShutdown at once.
    FShutdown = true;
    FNotEmpty.notify_all();
}

int TTileRequestQueue::Count() const
{
    std::lock_guard guard(FLock);
    return int(FWaiting.size());
}

int TTileRequestQueue::PendingCount() const
{
    std::lock_guard guard(FLock);
    // A tile is never in both sets at once, so the sum counts each pending tile once.
    return int(FWaiting.size() + FRunning.size());
}

int TTileRequestQueue::DroppedCount() const
{
    std::lock_guard guard(FLock);
    return FDropped;
}

int32_t TTileRequestQueue::Generation() const
{
    std::lock_guard guard(FLock);
    return FGeneration;
}

quint64 TTileRequestQueue::View() const
{
    std::lock_guard guard(FLock);
    return FView;
}

// ---------------------------------------------------------------------------------------------
// Worker

TDownloadWorker::TDownloadWorker(TTileRequestQueue *AQueue, TTileCacheManager *ACache, ReadyHandler AOnReady,
                                 ErrorHandler AOnError, HttpClient::Timeouts ATimeouts)
    : FQueue(AQueue), FCache(ACache), FOnReady(std::move(AOnReady)), FOnError(std::move(AOnError)),
      FTimeouts(ATimeouts)
{
}

void TDownloadWorker::Terminate()
{
    // The flag is atomic because the loop and the HTTP client read it on the worker thread while
    // another thread sets it.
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
    // The client watches the same flag, so Terminate can end a get already in progress.
    http.setCancelFlag(&FTerminated);

    while (!FTerminated) {
        TTileRequest req;
        // The timeout makes the loop recheck FTerminated at least every kPopTimeoutMs, even when
        // no requests arrive.
        const auto popped = FQueue->Pop(req, TTileDownloader::kPopTimeoutMs);
        if (FTerminated)
            break;
        if (popped != TTileRequestQueue::prOk)
            continue;

        const HttpResponse r = http.get(QUrl(BuildTileURL(req.Source, req.Tile)));
        // A cancelled or terminated download is reported to nobody; the loop just ends.
        if (r.cancelled || FTerminated)
            break;
        // The pause is counted from the end of the answer: checking and storing the tile happen
        // within it, so the server still sees at least 50 ms between an answer and the next request.
        QElapsedTimer sinceAnswer;
        sinceAnswer.start();
        if (!r.answered()) {
            FOnError(req, r.error);
        } else if (r.status == 200 && !r.body.isEmpty()) {
            // The one decode of the tile: it proves the bytes are a whole picture before they are
            // cached, and the picture goes to the requester with them.
            const QImage picture = DecodeTilePicture(r.body);
            if (!picture.isNull()) {
                // The bytes are cached before the result is handed on, so the cache already holds
                // the tile when the requester hears of it.
                if (FCache)
                    FCache->Put(req.Tile, req.Source.CacheDir, r.body);
                FOnReady(req, r.body, picture);
            } else {
                FOnError(req, QStringLiteral("HTTP 200: сервер прислал не изображение (%1 байт)").arg(r.body.size()));
            }
        } else {
            // This branch covers any non-200 status and also a 200 with an empty body.
            FOnError(req, QStringLiteral("HTTP %1: %2").arg(r.status).arg(r.statusText));
        }
        // If checking and storing took 12 ms, the worker sleeps the remaining 38 ms of the 50 ms
        // pause.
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
    // Workers start at once and hold pointers to FQueue and this object, so both must outlive
    // them; the destructor joins them first.
    for (int i = 0; i < AWorkerCount; ++i) {
        auto w = std::make_unique<TDownloadWorker>(
            &FQueue, FCache,
            [this](const TTileRequest &r, const QByteArray &d, const QImage &p) { DoTileReady(r, d, p); },
            [this](const TTileRequest &r, const QString &e) { DoTileError(r, e); }, ATimeouts);
        w->start();
        FWorkers.push_back(std::move(w));
    }
}

TTileDownloader::~TTileDownloader()
{
    // Order matters: the flags stop the loops and cancel running gets, Shutdown wakes workers
    // blocked in Pop, and wait joins each thread before the workers are destroyed.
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
    // A store answers synchronously, and a miss there is final.
    if (ASource.Store)
        return ASource.Store->Tile(ATile, AData);
    TTileRequest req;
    req.Tile = ATile;
    req.Source = ASource;
    req.Priority = APriority;
    // A tile on its way is only renewed for this view, without a cache look-up: a view asks for
    // every tile it lacks on each paint, and a miss in the disk layer costs a file-system call.
    if (FCacheMode != cmCacheOnly && FQueue.Renew(req))
        return false;
    if (FCacheMode != cmInternetOnly && FCache && FCache->TryGet(ATile, ASource.CacheDir, AData))
        return true;
    // In cache-only mode a cache miss returns false with nothing queued, so the tile stays blank.
    if (FCacheMode == cmCacheOnly)
        return false;
    // The push result is ignored: a full queue makes room by dropping its oldest request, and
    // after Shutdown nothing is queued.
    FQueue.Push(req);
    return false;
}

void TTileDownloader::ClearQueue()
{
    FQueue.Clear();
}

void TTileDownloader::DoTileReady(const TTileRequest &AReq, const QByteArray &AData, const QImage &APicture)
{
    // The lambda captures copies of the request, bytes and picture, so the worker's own values may
    // go away before the creating thread runs it.
    postTo(FResults, [this, AReq, AData, APicture] { HandleTileReady(AReq, AData, APicture); });
}

void TTileDownloader::DoTileError(const TTileRequest &AReq, const QString &AMessage)
{
    postTo(FResults, [this, AReq, AMessage] { HandleTileError(AReq, AMessage); });
}

void TTileDownloader::HandleTileReady(const TTileRequest &AReq, const QByteArray &AData, const QImage &APicture)
{
    // Done runs before the handler, so a Request for the same tile made from inside the handler is
    // no longer seen as pending and finds the tile in the cache.
    FQueue.Done(AReq);
    if (OnTileReady)
        OnTileReady(AReq.Tile, AData, APicture, AReq.Source.CacheDir);
}

void TTileDownloader::HandleTileError(const TTileRequest &AReq, const QString &AMessage)
{
    // Freeing the key means the next Request for a failed tile queues it again rather than
    // treating it as pending.
    FQueue.Done(AReq);
    if (OnTileError)
        OnTileError(AReq.Tile, AMessage);
}
