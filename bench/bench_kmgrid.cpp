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
#include "MapBenchSupport.h"
#include "MapTestTiles.h"
#include "uKmGrid.h"
#include "uMapViewport.h"
#include "uTileCache.h"
#include "uTileDownloader.h"

#include <QGuiApplication>
#include <QPainter>
#include <ctime>
#include <memory>

using MapBench::interleaved;
using MapBench::mapLikeTile;

namespace {

const TGeoPoint kCentre{55.7558, 37.6173};
constexpr int kZooms[] = {14, 12, 11, 9};   // 1, 2, 5 and 10 km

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
