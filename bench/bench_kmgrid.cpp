// The SK-42 kilometre grid's cost on a 1920 × 1080 map paint, at the zooms of its 1, 2, 5 and
// 10 km steps over Moscow, each against the same paint without the grid (the floor), in turn in
// one loop and timed on the thread's CPU clock so that a busy machine slows both alike:
//   paint        the same view painted again (the tiles' pictures with the grid, the nodes and
//                the label pictures kept: only the labels are drawn again)
//   pan step     the view moved by a few pixels before each paint, both sides (the pictures and
//                nodes kept, the lines and labels placed on screen again)
//   new view     the grid's nodes and tile pictures forgotten before each paint: what the first
//                paint after a zoom change costs (SK42PlaneToWGS84 for every node and point
//                between, the lines of every tile on screen drawn)
// Run: ./bench_kmgrid   (the summary with the ratios is printed at the end)
#include "BenchSupport.h"
#include "MapTestTiles.h"
#include "uKmGrid.h"
#include "uMapViewport.h"
#include "uTileCache.h"
#include "uTileDownloader.h"

#include <QGuiApplication>
#include <QPainter>
#include <ctime>
#include <memory>

namespace {

const TGeoPoint kCentre{55.7558, 37.6173};
constexpr int kZooms[] = {14, 12, 11, 9};   // 1, 2, 5 and 10 km

double threadCpuNs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e9 + ts.tv_nsec;
}

// Tiles with a ground colour, roads and blocks, so that drawing them costs what real tiles cost.
QByteArray mapLikeTile(const TTileCoord &t)
{
    QImage img = MapTestTiles::image(t);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    quint32 seed = quint32(t.X * 73856093) ^ quint32(t.Y * 19349663);
    auto rnd = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(n));
    };
    for (int i = 0; i < 14; ++i) {
        p.setPen(QPen(QColor(250, 250, 250), 3 + rnd(6)));
        p.drawLine(rnd(256), rnd(256), rnd(256), rnd(256));
    }
    for (int i = 0; i < 30; ++i)
        p.fillRect(rnd(240), rnd(240), 6 + rnd(20), 6 + rnd(20), QColor(200 + rnd(40), 190 + rnd(40), 180 + rnd(40)));
    p.end();
    return MapTestTiles::encode(img);
}

struct GridRig {
    TTileCacheManager cache;
    std::unique_ptr<TTileDownloader> downloader;
    std::unique_ptr<TMapViewport> viewport;
    TKmGridOverlay grid;
    QImage target{1920, 1080, QImage::Format_ARGB32_Premultiplied};

    explicit GridRig(int AZoom)
    {
        cache.AddLayer(std::make_shared<TMemoryTileCache>(4096, 1024));
        downloader = std::make_unique<TTileDownloader>(&cache, 1);
        downloader->SetCacheMode(cmCacheOnly);
        viewport = std::make_unique<TMapViewport>(downloader.get());
        viewport->SetZoom(AZoom);
        viewport->SetCenter(kCentre);
        viewport->Resize(1920, 1080);
        grid.SetLabelMargins(QMarginsF(0, 40, 0, 18));
        const TTileCoord c = GeoToTile(kCentre, AZoom);
        for (int y = c.Y - 8; y <= c.Y + 8; ++y)
            for (int x = c.X - 10; x <= c.X + 10; ++x)
                cache.Put(TTileCoord::Create(x, y, AZoom), viewport->GetMapSource().CacheDir,
                          mapLikeTile(TTileCoord::Create(x, y, AZoom)));
        viewport->RefreshTiles();
        paintWithout();
        paintWith();
    }
    ~GridRig() { viewport.reset(); }
    void paintWithout()
    {
        QPainter p(&target);
        viewport->Render(p);
    }
    // what the map control does with the grid on
    void paintWith()
    {
        QPainter p(&target);
        const TViewportProjection projection(*viewport);
        if (grid.Prepare(projection)) {
            viewport->RenderGround(p, [this](const TTileCoord &ATile, const QImage &APicture) {
                return grid.TilePicture(ATile, APicture);
            });
            grid.RenderLabels(p);
            viewport->RenderDecorations(p);
        } else {
            viewport->Render(p);
        }
    }
};

GridRig &rig(int AZoom)
{
    static std::map<int, std::unique_ptr<GridRig>> rigs;
    auto &r = rigs[AZoom];
    if (!r)
        r = std::make_unique<GridRig>(AZoom);
    return *r;
}

template <class Ours, class Floor>
void interleaved(benchmark::State &state, Ours ours, Floor floor)
{
    double oursNs = 0, floorNs = 0;
    int i = 0;
    for (auto _ : state) {
        ++i;
        const double t0 = threadCpuNs();
        ours(i);
        const double t1 = threadCpuNs();
        floor(i);
        const double t2 = threadCpuNs();
        oursNs += t1 - t0;
        floorNs += t2 - t1;
    }
    state.counters["ours_us"] = oursNs / state.iterations() / 1e3;
    state.counters["floor_us"] = floorNs / state.iterations() / 1e3;
    state.counters["ratio"] = oursNs / floorNs;
}

void BM_Pair_Paint(benchmark::State &state)
{
    GridRig &r = rig(int(state.range(0)));
    interleaved(state, [&](int) { r.paintWith(); }, [&](int) { r.paintWithout(); });
    state.counters["step_km"] = r.grid.StepKm();
    state.counters["lines"] = r.grid.Lines().size();
    state.counters["labels"] = r.grid.Labels().size();
}

QPointF panShift(int i) { return QPointF((i % 21) - 10, (i % 13) - 6); }

void BM_Pair_PanStep(benchmark::State &state)
{
    GridRig &r = rig(int(state.range(0)));
    const QPointF mid(960, 540);
    r.viewport->StartPan(mid);
    for (int i = 0; i < 21 * 13; ++i) {   // every position once: its tiles decoded, its nodes at hand
        r.viewport->UpdatePan(mid + panShift(i));
        r.paintWith();
    }
    const int computations = r.grid.NodeComputations();
    interleaved(
        state,
        [&](int i) {
            r.viewport->UpdatePan(mid + panShift(i));
            r.paintWith();
        },
        [&](int i) {
            r.viewport->UpdatePan(mid + panShift(i + 7));
            r.paintWithout();
        });
    r.viewport->EndPan();
    r.viewport->SetCenter(kCentre);
    state.counters["node_computations"] = r.grid.NodeComputations() - computations;
}

void BM_Pair_NewView(benchmark::State &state)
{
    GridRig &r = rig(int(state.range(0)));
    interleaved(
        state,
        [&](int) {
            r.grid.Invalidate();
            r.paintWith();
        },
        [&](int) { r.paintWithout(); });
}

} // namespace

BENCHMARK(BM_Pair_Paint)->Arg(14)->Arg(12)->Arg(11)->Arg(9)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Pair_PanStep)->Arg(14)->Arg(12)->Arg(11)->Arg(9)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Pair_NewView)->Arg(14)->Arg(12)->Arg(11)->Arg(9)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const char *title = "ratios (paint with the kilometre grid against the same paint without it; thread CPU)";
    BenchSupport::RunWithRatios(argc, argv, title, [](const BenchSupport::TRatioReporter &r) {
        using R = BenchSupport::TRatioReporter;
        for (const char *kind : {"Paint", "PanStep", "NewView"})
            for (int z : kZooms) {
                const std::string name = std::string("BM_Pair_") + kind + "/" + std::to_string(z);
                const int step = z >= 14 ? 1 : z >= 12 ? 2 : z >= 11 ? 5 : 10;
                const std::string what = std::string(kind) + " 1920x1080, " + std::to_string(step) + " km (zoom "
                                         + std::to_string(z) + ")";
                R::Ratio(what.c_str(), r.Counter(name, "ours_us"), r.Counter(name, "floor_us"), "us",
                         std::string(kind) == "NewView" ? nullptr : "<= 1.2");
            }
    });
    return 0;
}
