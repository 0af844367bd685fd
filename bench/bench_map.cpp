// Map viewport figures, each beside a floor measured in the same run:
//   full paint   TMapViewport::Render of a 1920 × 1080 view, every tile decoded
//                vs bare QPainter::drawImage of the same pictures at the same places
//   pan step     UpdatePan + Render at 1920 × 1080, every tile decoded, vs the same floor
//   cold fill    a 410 × 650 view filled from an empty cache by the downloader against a loopback
//                tile server (after a source reload), vs fetching the same tiles with 4 plain
//                client threads and decoding them, with and without the workers' 50 ms pause
//   disk fill    the same view filled from the disk cache (fresh memory layer), vs reading the
//                same files, decoding and drawing them, keeping every picture of the view until
//                the view is drawn, as a viewport must (the older floor freed each picture before
//                decoding the next, which no cache can do; it is still printed)
//   crossing pan UpdatePan + Render at 1920 × 1080 along a band of tiles wider than the picture
//                cache holds, so tiles enter and leave the view and are decoded again on the way
//                back: the refresh (look-ups and decoding) per decoded tile vs a bare decode of
//                the same bytes, and the paint per step vs drawImage at the same places
//   network pan  a 1920 × 1080 view dragged 281 tiles east, one tile per step, as fast as the UI
//                thread goes, against a loopback server: the UI thread's time per step (the
//                step, its paint and the arrivals handled before the next step), the tiles
//                fetched against the tiles shown at the end, and the time the last view takes to
//                fill
//   big object   a user triangle 28° across (40–68° N, 30–58° E) over a 410 × 650 map at zooms
//                10–19, the view's centre inside it (its fill covers the view) and beside it
//                (nothing of it on screen): the map's paint with the user layer vs the same map's
//                paint without it, in turn; and, for the record, the triangle handed to QPainter
//                whole, as before it was cut to the view, at a few zooms
// Run: ./bench_map   (the summary with the ratios is printed at the end)
#include "BenchSupport.h"
#include "MapBenchSupport.h"
#include "MapTestTiles.h"
#include "ServiceUrls.h"
#include "TestHttpServer.h"
#include "uMapViewport.h"
#include "uUserObjects.h"
#include "uTileCache.h"
#include "uTileDownloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QThread>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <thread>

using MapBench::interleaved;
using MapBench::mapLikeTile;
using MapBench::threadCpuNs;

namespace {

const TGeoPoint kCentre = TGeoPoint::Create(55.7558, 37.6173);

constexpr int kZoom = 13;

// A 1920 × 1080 view over a memory tile cache the benchmark fills (cache-only: nothing goes to
// the network).
struct MemoryViewRig {
    TTileCacheManager cache;
    std::unique_ptr<TTileDownloader> downloader;
    std::unique_ptr<TMapViewport> viewport;
    QImage target{1920, 1080, QImage::Format_ARGB32_Premultiplied};

    MemoryViewRig()
    {
        cache.AddLayer(std::make_shared<TMemoryTileCache>(4096, 1024));
        downloader = std::make_unique<TTileDownloader>(&cache, 1);
        downloader->SetCacheMode(cmCacheOnly);
        viewport = std::make_unique<TMapViewport>(downloader.get());
        viewport->SetCenter(kCentre);
        viewport->SetZoom(kZoom);
        viewport->Resize(1920, 1080);
    }
    ~MemoryViewRig() { viewport.reset(); }
    void put(const TTileCoord &t, const QByteArray &bytes) { cache.Put(t, viewport->GetMapSource().CacheDir, bytes); }
    void paint()
    {
        QPainter p(&target);
        viewport->Render(p);
    }
};

struct PaintRig : MemoryViewRig {
    // the floor's copy: the same pictures at the same places
    QVector<QPair<QPoint, QImage>> floorTiles;

    PaintRig()
    {
        const TTileCoord c = GeoToTile(kCentre, kZoom);
        for (int y = c.Y - 8; y <= c.Y + 8; ++y)
            for (int x = c.X - 10; x <= c.X + 10; ++x)
                put(TTileCoord::Create(x, y, kZoom), mapLikeTile(TTileCoord::Create(x, y, kZoom)));
        viewport->RefreshTiles();
        paint();
        for (const TVisibleTile &t : viewport->GetVisibleTiles()) {
            QByteArray bytes;
            cache.TryGet(t.Tile, viewport->GetMapSource().CacheDir, bytes);
            QImage pic = QImage::fromData(bytes);
            pic.convertTo(pic.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
            floorTiles.append({QPoint(int(std::floor(t.DestRect.x() + 0.5)), int(std::floor(t.DestRect.y() + 0.5))), pic});
        }
    }
    void floor(QPoint shift = QPoint())
    {
        QPainter p(&target);
        for (const auto &t : std::as_const(floorTiles))
            p.drawImage(t.first + shift, t.second);
    }
};

PaintRig &paintRig()
{
    static PaintRig rig;
    return rig;
}

void BM_PaintFull_1920x1080(benchmark::State &state)
{
    PaintRig &rig = paintRig();
    const qint64 decodes = rig.viewport->DecodeCount();
    for (auto _ : state)
        rig.paint();
    if (rig.viewport->DecodeCount() != decodes)
        state.SkipWithError("a paint decoded tiles again");
    state.counters["tiles"] = rig.floorTiles.size();
}

void BM_Floor_DrawImage_1920x1080(benchmark::State &state)
{
    PaintRig &rig = paintRig();
    for (auto _ : state)
        rig.floor();
    state.counters["tiles"] = rig.floorTiles.size();
}

// A pan by (dx, dy) whole pixels moves every tile by exactly that much: the floor of a pan step
// draws the same pictures at the same shifted places.
QPoint panShift(int i)
{
    return QPoint((i % 61) - 30, (i % 37) - 18);
}

void BM_Floor_DrawImagePanned_1920x1080(benchmark::State &state)
{
    PaintRig &rig = paintRig();
    int i = 0;
    for (auto _ : state)
        rig.floor(panShift(++i));
}

void BM_PanStep_1920x1080(benchmark::State &state)
{
    PaintRig &rig = paintRig();
    auto step = [&rig](int i) {
        // back and forth within 60 pixels around the start
        rig.viewport->UpdatePan(QPointF(960, 540) + panShift(i));
        rig.paint();
    };
    rig.viewport->StartPan(QPointF(960, 540));
    for (int i = 0; i < 61 * 37; ++i)   // every position once: tiles that come into view are decoded here
        step(i);
    const qint64 decodes = rig.viewport->DecodeCount();
    int i = 0;
    for (auto _ : state)
        step(++i);
    rig.viewport->EndPan();
    if (rig.viewport->DecodeCount() != decodes)
        state.SkipWithError("a pan step decoded tiles again");
}

// ---------------------------------------------------------------- filling a 410 × 650 view

struct TileServer {
    TestHttpServer http;
    QHash<QString, QByteArray> tiles;
    TileServer()
    {
        const TTileCoord c = GeoToTile(kCentre, kZoom);
        for (int y = c.Y - 5; y <= c.Y + 5; ++y)
            for (int x = c.X - 5; x <= c.X + 5; ++x)
                tiles.insert(QStringLiteral("/%1/%2/%3.png").arg(kZoom).arg(x).arg(y), mapLikeTile(TTileCoord::Create(x, y, kZoom)));
        const auto *table = &tiles;
        http.route(QStringLiteral("/"), [table](const TestHttpServer::Request &r) {
            TestHttpServer::Response resp;
            const auto it = table->constFind(r.path);
            if (it == table->constEnd()) {
                resp.status = 404;
                resp.reason = "Not Found";
            } else {
                resp.contentType = "image/png";
                resp.body = *it;
            }
            return resp;
        });
        ServiceUrls::setBase(ServiceUrls::TileOsm, http.baseUrl());
    }
};

// Made on first use; main stops it while the application object still exists.
std::unique_ptr<TileServer> gServer;
TileServer &server()
{
    if (!gServer)
        gServer = std::make_unique<TileServer>();
    return *gServer;
}

struct FillRig {
    TTileCacheManager cache;
    std::unique_ptr<TTileDownloader> downloader;
    std::unique_ptr<TMapViewport> viewport;
    QImage target{410, 650, QImage::Format_ARGB32_Premultiplied};
    double reloadNs = 0, paintNs = 0;   // thread CPU spent in the reload (cache look-ups, decoding) and in paints

    // The viewport is put in place with nothing to load (cache-only mode, disk layer not yet
    // there); fill() then reloads the source as the map window does.
    explicit FillRig(const QString &diskDir)
    {
        cache.AddLayer(std::make_shared<TMemoryTileCache>(256, 64));
        downloader = std::make_unique<TTileDownloader>(&cache, 4);
        downloader->SetCacheMode(cmCacheOnly);
        viewport = std::make_unique<TMapViewport>(downloader.get());
        viewport->SetCenter(kCentre);
        viewport->Resize(410, 650);
        viewport->SetZoom(kZoom);
        cache.AddLayer(std::make_shared<TDiskTileCache>(diskDir));
        downloader->SetCacheMode(cmCacheThenInternet);
    }
    ~FillRig() { viewport.reset(); }
    bool filled()
    {
        for (const TVisibleTile &t : viewport->GetVisibleTiles())
            if (!viewport->HasBitmap(t.Tile))
                return false;
        return true;
    }
    // The window appears: resize, paint, and keep painting as tiles arrive until all are drawn.
    int fill()
    {
        int paints = 0;
        bool dirty = true;
        viewport->OnInvalidate = [&dirty] { dirty = true; };
        const double t0 = threadCpuNs();
        viewport->SetMapSource(viewport->GetMapSource());
        reloadNs += threadCpuNs() - t0;
        QElapsedTimer guard;
        guard.start();
        for (;;) {
            if (dirty) {
                dirty = false;
                const double t1 = threadCpuNs();
                QPainter p(&target);
                viewport->Render(p);
                p.end();
                paintNs += threadCpuNs() - t1;
                ++paints;
            }
            if (filled())
                break;
            if (guard.elapsed() > 20000)
                return -1;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        viewport->OnInvalidate = nullptr;
        return paints;
    }
    QVector<TTileCoord> tiles()
    {
        QVector<TTileCoord> out;
        for (const TVisibleTile &t : viewport->GetVisibleTiles())
            out.append(t.Tile);
        return out;
    }
};

void BM_FillCold_410x650(benchmark::State &state)
{
    server();
    int paints = 0, tiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        auto rig = std::make_unique<FillRig>(dir->path());
        state.ResumeTiming();
        paints = rig->fill();
        state.PauseTiming();
        if (paints < 0)
            state.SkipWithError("the view did not fill");
        tiles = rig->tiles().size();
        rig.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["tiles"] = tiles;
    state.counters["paints"] = paints;
}

QStringList fillUrls()
{
    QStringList urls;
    QTemporaryDir dir;
    FillRig rig(dir.path());
    rig.downloader->SetCacheMode(cmCacheOnly);
    for (const TTileCoord &t : rig.tiles())
        urls << BuildTileURL(rig.viewport->GetMapSource(), t);
    return urls;
}

// 4 threads with a plain client each; pauseMs after every request, as the workers pause.
void fetchAndDecode(const QStringList &urls, int pauseMs)
{
    QVector<QByteArray> bodies(urls.size());
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            HttpClient client;
            for (int i = w; i < urls.size(); i += 4) {
                bodies[i] = client.get(QUrl(urls[i])).body;
                if (pauseMs)
                    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
        });
    for (auto &t : workers)
        t.join();
    for (const QByteArray &b : std::as_const(bodies))
        benchmark::DoNotOptimize(QImage::fromData(b).convertToFormat(QImage::Format_RGB32));
}

void BM_Floor_FetchPaced50_410x650(benchmark::State &state)
{
    server();
    const QStringList urls = fillUrls();
    for (auto _ : state)
        fetchAndDecode(urls, TTileDownloader::kPauseMs);
    state.counters["tiles"] = urls.size();
}

void BM_Floor_FetchAndDecode_410x650(benchmark::State &state)
{
    server();
    const QStringList urls = fillUrls();
    for (auto _ : state)
        fetchAndDecode(urls, 0);
    state.counters["tiles"] = urls.size();
}

QTemporaryDir &warmDisk()
{
    static QTemporaryDir dir;
    static bool done = false;
    if (!done) {
        server();
        FillRig rig(dir.path());
        rig.fill();
        done = true;
    }
    return dir;
}

void BM_FillDisk_410x650(benchmark::State &state)
{
    QTemporaryDir &dir = warmDisk();
    const int before = server().http.requestCount();
    int paints = 0;
    double reload = 0, paint = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<FillRig>(dir.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));   // the workers have set up
        state.ResumeTiming();
        paints = rig->fill();
        state.PauseTiming();
        if (paints < 0)
            state.SkipWithError("the view did not fill");
        reload += rig->reloadNs;
        state.counters["decodes"] = rig->viewport->DecodeCount();
        paint += rig->paintNs;
        rig.reset();
        state.ResumeTiming();
    }
    if (server().http.requestCount() != before)
        state.SkipWithError("the disk fill went to the network");
    state.counters["paints"] = paints;
    state.counters["reload_ms"] = reload / state.iterations() / 1e6;
    state.counters["paint_ms"] = paint / state.iterations() / 1e6;
}

// Reads, decodes and draws the tile files of the view. With keep, every picture is kept until
// the view is drawn, as a viewport must (the fair floor); without, each picture is freed before
// the next is decoded, so the same memory serves them all, which no cache can do.
void readDecodeDraw(benchmark::State &state, bool keep)
{
    QTemporaryDir &dir = warmDisk();
    QVector<QPair<QString, QPoint>> files;
    {
        FillRig rig(dir.path());
        TDiskTileCache disk(dir.path());
        for (const TVisibleTile &t : rig.viewport->GetVisibleTiles())
            files.append({disk.KeyToPath(TTileCacheManager::MakeKey(t.Tile, rig.viewport->GetMapSource().CacheDir)),
                          t.DestRect.topLeft().toPoint()});
    }
    QImage target(410, 650, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        std::vector<QImage> kept;
        QPainter p(&target);
        for (const auto &f : std::as_const(files)) {
            QFile file(f.first);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QImage img = QImage::fromData(file.readAll()).convertToFormat(QImage::Format_RGB32);
            if (img.isNull())
                state.SkipWithError("a tile file could not be read");
            p.drawImage(f.second, img);
            if (keep)
                kept.push_back(std::move(img));
        }
    }
    state.counters["tiles"] = files.size();
}

void BM_Floor_ReadDecodeDraw_410x650(benchmark::State &state)
{
    readDecodeDraw(state, false);
}

void BM_Floor_ReadDecodeDrawKept_410x650(benchmark::State &state)
{
    readDecodeDraw(state, true);
}

// ---------------------------------------------------------------- a pan that crosses tiles

constexpr int kBandColumns = 44;   // east of the start; about 15 screens' width of tiles ...
constexpr int kBandRows = 5;       // ... and this many rows above and below the centre row

struct CrossRig : MemoryViewRig {
    QHash<quint64, QByteArray> bytes;   // the floor's copy of every tile's bytes
    QVector<QImage> floorPictures;      // drawn by the floor at the view's places

    CrossRig()
    {
        const TTileCoord c = GeoToTile(kCentre, kZoom);
        for (int y = c.Y - kBandRows; y <= c.Y + kBandRows; ++y)
            for (int x = c.X - 6; x <= c.X + kBandColumns + 6; ++x) {
                const TTileCoord t = TTileCoord::Create(x, y, kZoom);
                const QByteArray b = mapLikeTile(t);
                put(t, b);
                bytes.insert(TMapViewport::BitmapKey(t), b);
                if (floorPictures.size() < 96)
                    floorPictures.append(QImage::fromData(b).convertToFormat(QImage::Format_RGB32));
            }
        viewport->RefreshTiles();
        paint();
        viewport->StartPan(QPointF(960, 540));
    }
    // Step i of a walk east along the band and back, 40 px a step, with a little drift north and
    // south so that rows change too.
    static QPointF at(int i)
    {
        const int span = kBandColumns * 256 / 40;   // steps one way
        const int k = i % (2 * span);
        const int x = k < span ? k : 2 * span - k;
        return QPointF(960 - x * 40.0, 540 + 90 * std::sin(i / 23.0));
    }
};

void BM_Pair_PanCross_1920x1080(benchmark::State &state)
{
    CrossRig rig;
    double refreshNs = 0, paintNs = 0, floorDecodeNs = 0, floorPaintNs = 0;
    qint64 decodes = 0, floorDecodes = 0;
    QSet<quint64> shown;
    for (const TVisibleTile &t : rig.viewport->GetVisibleTiles())
        shown.insert(TMapViewport::BitmapKey(t.Tile));
    QImage floorTarget(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        ++i;
        const qint64 before = rig.viewport->DecodeCount();
        double t0 = threadCpuNs();
        rig.viewport->UpdatePan(CrossRig::at(i));   // the view moves: new tiles are looked up and decoded
        double t1 = threadCpuNs();
        rig.paint();
        double t2 = threadCpuNs();
        const qint64 decoded = rig.viewport->DecodeCount() - before;
        refreshNs += t1 - t0;
        paintNs += t2 - t1;
        decodes += decoded;

        // The floor of the same step: decode as many of the tiles that came into view as the
        // viewport decoded, then draw a picture at every place of the view.
        state.PauseTiming();
        const QVector<TVisibleTile> visible = rig.viewport->GetVisibleTiles();
        QVector<QByteArray> entering;
        QSet<quint64> now;
        for (const TVisibleTile &t : visible) {
            const quint64 key = TMapViewport::BitmapKey(t.Tile);
            now.insert(key);
            if (!shown.contains(key) && entering.size() < decoded)
                entering.append(rig.bytes.value(key));
        }
        shown = now;
        state.ResumeTiming();
        double f0 = threadCpuNs();
        for (const QByteArray &b : std::as_const(entering))
            benchmark::DoNotOptimize(QImage::fromData(b).convertToFormat(QImage::Format_RGB32).constBits());
        double f1 = threadCpuNs();
        {
            QPainter p(&floorTarget);
            int k = 0;
            for (const TVisibleTile &t : visible)
                p.drawImage(QPoint(int(std::floor(t.DestRect.x() + 0.5)), int(std::floor(t.DestRect.y() + 0.5))),
                            rig.floorPictures[k++ % rig.floorPictures.size()]);
        }
        double f2 = threadCpuNs();
        floorDecodeNs += f1 - f0;
        floorPaintNs += f2 - f1;
        floorDecodes += entering.size();
    }
    rig.viewport->EndPan();
    const double n = double(state.iterations());
    state.counters["decodes_per_step"] = decodes / n;
    state.counters["refresh_us"] = refreshNs / n / 1e3;
    state.counters["paint_us"] = paintNs / n / 1e3;
    state.counters["floor_paint_us"] = floorPaintNs / n / 1e3;
    state.counters["refresh_per_decode_us"] = decodes ? refreshNs / decodes / 1e3 : 0;
    state.counters["floor_decode_us"] = floorDecodes ? floorDecodeNs / floorDecodes / 1e3 : 0;
}

// ---------------------------------------------------------------- a long pan against the network

constexpr int kNetPanTiles = 281;

// Serves any tile: one of a few map-like pictures, chosen by the path.
struct AnyTileServer {
    TestHttpServer http;
    QVector<QByteArray> pictures;
    AnyTileServer()
    {
        for (int i = 0; i < 16; ++i)
            pictures.append(mapLikeTile(TTileCoord::Create(1000 + i, 2000 + 3 * i, kZoom)));
        const auto *table = &pictures;
        http.route(QStringLiteral("/any/"), [table](const TestHttpServer::Request &r) {
            TestHttpServer::Response resp;
            resp.contentType = "image/png";
            resp.body = table->at(int(qHash(r.path) % quint32(table->size())));
            return resp;
        });
    }
};

void BM_PanNet_281Tiles_1920x1080(benchmark::State &state)
{
    AnyTileServer server;
    const TMapSource source = MakeCustomSource(QStringLiteral("pan"), server.http.url(QStringLiteral("/any/{z}/{x}/{y}.png")), 0, 19);
    double maxStepMs = 0, sumStepMs = 0, maxStepCpuMs = 0, panMs = 0, fillMs = 0;
    int over16 = 0, steps = 0, fetched = 0, shown = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        TTileCacheManager cache;
        cache.AddLayer(std::make_shared<TMemoryTileCache>(256, 64));
        cache.AddLayer(std::make_shared<TDiskTileCache>(dir.path()));
        TTileDownloader downloader(&cache, 4);
        TMapViewport viewport(&downloader);
        bool dirty = true;
        viewport.OnInvalidate = [&dirty] { dirty = true; };
        viewport.SetMapSource(source);   // first: nothing goes to the built-in source's address
        viewport.SetCenter(kCentre);
        viewport.Resize(1920, 1080);
        viewport.SetZoom(kZoom);
        QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        auto paint = [&] {
            QPainter p(&target);
            viewport.Render(p);
        };
        auto filled = [&] {
            for (const TVisibleTile &t : viewport.GetVisibleTiles())
                if (!viewport.HasBitmap(t.Tile))
                    return false;
            return true;
        };
        // the start: the first view filled and quiet
        QElapsedTimer guard;
        guard.start();
        while (!filled() && guard.elapsed() < 30000) {
            if (dirty) {
                dirty = false;
                paint();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QThread::msleep(200);
        QCoreApplication::processEvents();
        server.http.resetLog();

        // the drag: one tile east per step, each step painted, arrivals handled in between
        QElapsedTimer pan;
        pan.start();
        viewport.StartPan(QPointF(960, 540));
        for (int s = 1; s <= kNetPanTiles; ++s) {
            QElapsedTimer step;
            step.start();
            const double c0 = threadCpuNs();
            viewport.UpdatePan(QPointF(960 - 256.0 * s, 540));
            paint();
            dirty = false;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const double ms = step.nsecsElapsed() / 1e6;
            maxStepCpuMs = std::max(maxStepCpuMs, (threadCpuNs() - c0) / 1e6);
            maxStepMs = std::max(maxStepMs, ms);
            sumStepMs += ms;
            over16 += ms > 16 ? 1 : 0;
            ++steps;
        }
        viewport.EndPan();
        panMs = pan.nsecsElapsed() / 1e6;

        // then the last view fills as the tiles arrive
        QElapsedTimer fill;
        fill.start();
        while (!filled() && fill.elapsed() < 120000) {
            if (dirty) {
                dirty = false;
                paint();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        fillMs = fill.nsecsElapsed() / 1e6;
        if (!filled())
            state.SkipWithError("the last view did not fill");
        shown = viewport.GetVisibleTiles().size();
        fetched = server.http.requestCount();
        viewport.OnInvalidate = nullptr;
    }
    state.counters["steps"] = steps;
    state.counters["max_step_ms"] = maxStepMs;
    state.counters["max_step_cpu_ms"] = maxStepCpuMs;
    state.counters["mean_step_ms"] = steps ? sumStepMs / steps : 0;
    state.counters["steps_over_16ms"] = over16;
    state.counters["pan_ms"] = panMs;
    state.counters["fill_after_ms"] = fillMs;
    state.counters["fetched"] = fetched;
    state.counters["shown"] = shown;
    state.counters["fetched_per_shown"] = shown ? double(fetched) / shown : 0;
}

// Ours and the floor, step by step in turn, each timed on this thread's CPU clock: a busy
// machine slows both alike, so the ratio of the sums holds where separate runs drift apart.

void BM_Pair_Paint_1920x1080(benchmark::State &state)
{
    PaintRig &rig = paintRig();
    interleaved(state, [&](int) { rig.paint(); }, [&](int) { rig.floor(); });
}

void BM_Pair_PanStep_1920x1080(benchmark::State &state)
{
    PaintRig &rig = paintRig();
    rig.viewport->StartPan(QPointF(960, 540));
    for (int i = 0; i < 61 * 37; ++i) {   // every position once, so that what comes into view is decoded
        rig.viewport->UpdatePan(QPointF(960, 540) + panShift(i));
        rig.paint();
    }
    const qint64 decodes = rig.viewport->DecodeCount();
    interleaved(
        state,
        [&](int i) {
            rig.viewport->UpdatePan(QPointF(960, 540) + panShift(i));
            rig.paint();
        },
        [&](int i) { rig.floor(panShift(i)); });
    rig.viewport->EndPan();
    if (rig.viewport->DecodeCount() != decodes)
        state.SkipWithError("a pan step decoded tiles again");
}

// ---- a big user object

const QList<TGeoPoint> kTriangle{TGeoPoint{40, 30}, TGeoPoint{68, 44}, TGeoPoint{40, 58}};
const TGeoPoint kInsideTriangle{50, 44};
const TGeoPoint kBesideTriangle{50, 29.5};

struct TriangleRig {
    TTileCacheManager cache;
    std::unique_ptr<TTileDownloader> downloader;
    std::unique_ptr<TMapViewport> viewport;
    QImage target{410, 650, QImage::Format_ARGB32_Premultiplied};
    TUserObjectManager objects;
    QList<QByteArray> tiles;   // a few map-like pictures, reused across the grid

    TriangleRig()
    {
        cache.AddLayer(std::make_shared<TMemoryTileCache>(4096, 1024));
        downloader = std::make_unique<TTileDownloader>(&cache, 1);
        downloader->SetCacheMode(cmCacheOnly);
        viewport = std::make_unique<TMapViewport>(downloader.get());
        viewport->Resize(target.width(), target.height());
        for (int i = 0; i < 8; ++i)
            tiles << mapLikeTile(TTileCoord::Create(i, 3 * i, kZoom));
        auto tri = std::make_unique<TUserPolygon>();
        tri->SetPoints(kTriangle);
        tri->SetColor(0xFF2060C0u);
        objects.Add(std::move(tri));
    }
    ~TriangleRig() { viewport.reset(); }
    // The view at that place and zoom, every tile in the cache and decoded.
    void show(const TGeoPoint &AWhere, int AZoom)
    {
        viewport->SetZoom(AZoom);
        viewport->SetCenter(AWhere);
        const TTileCoord c = GeoToTile(AWhere, AZoom);
        for (int y = c.Y - 3; y <= c.Y + 3; ++y)
            for (int x = c.X - 3; x <= c.X + 3; ++x)
                cache.Put(TTileCoord::Create(x, y, AZoom), viewport->GetMapSource().CacheDir, tiles[(x + 3 * y) & 7]);
        viewport->RefreshTiles();
        paintMap();
    }
    void paintMap()
    {
        QPainter p(&target);
        viewport->Render(p);
    }
    void paintWithObjects()
    {
        QPainter p(&target);
        viewport->Render(p);
        const TViewportProjection projection(*viewport);
        objects.Render(&p, &projection);
    }
    // The least any painter does for the same picture when the view lies inside the triangle: the
    // map, then its fill colour over the whole view.
    void paintMapAndFill()
    {
        QPainter p(&target);
        viewport->Render(p);
        p.fillRect(target.rect(), QColor::fromRgba(0x4C2060C0u));
    }
    // The triangle as it was painted before it was cut to the view: its whole path to QPainter.
    void paintWholeTriangle()
    {
        QPainter p(&target);
        viewport->Render(p);
        p.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath path(viewport->GeoToScreen(kTriangle[0]));
        for (int i = 1; i < kTriangle.size(); ++i)
            path.lineTo(viewport->GeoToScreen(kTriangle[i]));
        path.closeSubpath();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgba(0xFF2060C0u), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
        p.fillPath(path, QColor::fromRgba(0x4C2060C0u));
    }
};

TriangleRig &triangleRig()
{
    static TriangleRig rig;
    return rig;
}

// Arguments: zoom, 1 when the view's centre lies inside the triangle.
void BM_Pair_Triangle_410x650(benchmark::State &state)
{
    TriangleRig &rig = triangleRig();
    rig.show(state.range(1) ? kInsideTriangle : kBesideTriangle, int(state.range(0)));
    const qint64 decodes = rig.viewport->DecodeCount();
    interleaved(state, [&](int) { rig.paintWithObjects(); }, [&](int) { rig.paintMap(); });
    if (rig.viewport->DecodeCount() != decodes)
        state.SkipWithError("a paint decoded tiles again");
}

// The view inside the triangle against the map with one translucent rectangle over it.
void BM_Pair_TriangleVsFill_410x650(benchmark::State &state)
{
    TriangleRig &rig = triangleRig();
    rig.show(kInsideTriangle, int(state.range(0)));
    interleaved(state, [&](int) { rig.paintWithObjects(); }, [&](int) { rig.paintMapAndFill(); });
}

void BM_Old_WholeTriangle_410x650(benchmark::State &state)
{
    TriangleRig &rig = triangleRig();
    rig.show(state.range(1) ? kInsideTriangle : kBesideTriangle, int(state.range(0)));
    for (auto _ : state)
        rig.paintWholeTriangle();
}

} // namespace

BENCHMARK(BM_Pair_Triangle_410x650)
    ->ArgsProduct({benchmark::CreateDenseRange(10, 19, 1), {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);
BENCHMARK(BM_Pair_TriangleVsFill_410x650)->DenseRange(10, 19, 1)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_Old_WholeTriangle_410x650)
    ->ArgsProduct({{10, 14, 18}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Pair_Paint_1920x1080)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Pair_PanStep_1920x1080)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Floor_DrawImage_1920x1080)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PaintFull_1920x1080)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Floor_DrawImagePanned_1920x1080)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PanStep_1920x1080)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Floor_FetchAndDecode_410x650)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_Floor_FetchPaced50_410x650)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_FillCold_410x650)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_Floor_ReadDecodeDraw_410x650)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Floor_ReadDecodeDrawKept_410x650)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_FillDisk_410x650)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Pair_PanCross_1920x1080)->Unit(benchmark::kMillisecond)->Iterations(1500);
BENCHMARK(BM_PanNet_281Tiles_1920x1080)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const char *title = "ratios (ours against the floor of the same run; times in ms)";
    BenchSupport::RunWithRatios(argc, argv, title, [](const BenchSupport::TRatioReporter &r) {
        using R = BenchSupport::TRatioReporter;
        // in turn: ours and the floor alternate inside one benchmark, so a busy machine slows both alike
        R::Ratio("full paint 1920x1080 (in turn, thread CPU)", r.Counter("BM_Pair_Paint_1920x1080", "ours_us"),
                 r.Counter("BM_Pair_Paint_1920x1080", "floor_us"), "us", "<= 1.3");
        R::Ratio("pan step 1920x1080 (in turn, thread CPU)", r.Counter("BM_Pair_PanStep_1920x1080", "ours_us"),
                 r.Counter("BM_Pair_PanStep_1920x1080", "floor_us"), "us", "<= 1.5");
        // separate runs (CPU time): noisier on a busy machine
        R::Ratio("full paint 1920x1080 vs bare drawImage", r.CpuMs("BM_PaintFull_1920x1080"),
                 r.CpuMs("BM_Floor_DrawImage_1920x1080"), "ms", "<= 1.3");
        R::Ratio("pan step 1920x1080 vs drawImage there", r.CpuMs("BM_PanStep_1920x1080"),
                 r.CpuMs("BM_Floor_DrawImagePanned_1920x1080"), "ms", "<= 1.5");
        R::Ratio("cold fill 410x650 vs 4 threads + decode", r.RealMs("BM_FillCold_410x650"),
                 r.RealMs("BM_Floor_FetchAndDecode_410x650"), "ms");
        R::Ratio("cold fill 410x650 vs same, 50 ms pause", r.RealMs("BM_FillCold_410x650"),
                 r.RealMs("BM_Floor_FetchPaced50_410x650"), "ms");
        R::Ratio("disk fill 410x650 vs read+decode+draw", r.RealMs("BM_FillDisk_410x650"),
                 r.RealMs("BM_Floor_ReadDecodeDraw_410x650"), "ms");
        R::Ratio("disk fill 410x650 vs same, pictures kept", r.RealMs("BM_FillDisk_410x650"),
                 r.RealMs("BM_Floor_ReadDecodeDrawKept_410x650"), "ms", "<= 1.3");
        // a pan that crosses tiles: what comes into view is decoded, timed apart from the paint
        R::Ratio("crossing pan: refresh per decoded tile", r.Counter("BM_Pair_PanCross", "refresh_per_decode_us"),
                 r.Counter("BM_Pair_PanCross", "floor_decode_us"), "us");
        R::Ratio("crossing pan: paint per step", r.Counter("BM_Pair_PanCross", "paint_us"),
                 r.Counter("BM_Pair_PanCross", "floor_paint_us"), "us", "<= 1.5");
        // a big user object: the map with it vs the map without it, in turn (thread CPU)
        for (int inside = 1; inside >= 0; --inside)
            for (int z = 10; z <= 19; ++z) {
                const std::string name = "BM_Pair_Triangle_410x650/" + std::to_string(z) + "/" + std::to_string(inside);
                const std::string what = std::string("triangle 28 deg, ") + (inside ? "covering" : "beside") + " the view, zoom " + std::to_string(z);
                R::Ratio(what.c_str(), r.Counter(name, "ours_us"), r.Counter(name, "floor_us"), "us", "<= 2");
            }
        for (int z = 10; z <= 19; ++z) {
            const std::string name = "BM_Pair_TriangleVsFill_410x650/" + std::to_string(z);
            const std::string what = "  same, vs map + one fill of the view, zoom " + std::to_string(z);
            R::Ratio(what.c_str(), r.Counter(name, "ours_us"), r.Counter(name, "floor_us"), "us", "<= 1.2");
        }
        for (int inside = 1; inside >= 0; --inside)
            for (int z : {10, 14, 18}) {
                const std::string what = std::string("  before: whole path, ") + (inside ? "covering" : "beside") + ", zoom " + std::to_string(z);
                R::Ratio(what.c_str(), r.RealMs("BM_Old_WholeTriangle_410x650/" + std::to_string(z) + "/" + std::to_string(inside)),
                         r.Counter("BM_Pair_Triangle_410x650/" + std::to_string(z) + "/" + std::to_string(inside), "floor_us") / 1e3, "ms");
            }
        const double steps = r.Counter("BM_PanNet", "steps");
        if (steps > 0) {
            std::printf("network pan, %d tiles east at 1920x1080: %.0f steps, UI time per step mean %.2f ms, longest %.1f ms"
                        " (thread CPU %.1f ms), %.0f steps over 16 ms (aim 0)\n",
                        kNetPanTiles, steps, r.Counter("BM_PanNet", "mean_step_ms"), r.Counter("BM_PanNet", "max_step_ms"),
                        r.Counter("BM_PanNet", "max_step_cpu_ms"), r.Counter("BM_PanNet", "steps_over_16ms"));
            std::printf("network pan: drag %.0f ms, then %.0f ms to fill the last view; %.0f tiles fetched for %.0f shown,"
                        " ratio %.2f (aim <= 1.5)\n",
                        r.Counter("BM_PanNet", "pan_ms"), r.Counter("BM_PanNet", "fill_after_ms"),
                        r.Counter("BM_PanNet", "fetched"), r.Counter("BM_PanNet", "shown"),
                        r.Counter("BM_PanNet", "fetched_per_shown"));
        }
    });
    gServer.reset();
    return 0;
}
