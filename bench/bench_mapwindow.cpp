// Opening the map window, beside a floor measured in the same run:
//   open         a new map window at 410 × 650 (settings file, elevation folder, controls, user
//                objects, the autosave of the previous close checked and taken in), shown, until
//                every tile of its view is painted from the disk cache
//   floor        a bare map control at the same place, size and zoom, shown, until the same tiles
//                are painted from the same disk cache
// Ours and the floor alternate inside one benchmark, so a busy machine slows both alike. The disk
// cache is filled once from a tile server on 127.0.0.1 by both paths; a run that asks the server
// for a tile afterwards is reported as an error.
// Run: ./bench_mapwindow   (the summary with the ratio is printed at the end)
#include "BenchSupport.h"
#include "AppPaths.h"
#include "IniFile.h"
#include "MapTestTiles.h"
#include "Numbers.h"
#include "ServiceUrls.h"
#include "TestHttpServer.h"
#include "map.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>

namespace {

const TGeoPoint kCentre{55.7558, 37.6176};
constexpr int kZoom = 13;
const QSize kSize(410, 650);

bool filled(const TMapControl &c)
{
    for (const TVisibleTile &t : c.Viewport()->GetVisibleTiles())
        if (!c.Viewport()->HasBitmap(t.Tile))
            return false;
    return true;
}

// Shows the widget and runs the event loop until every tile of the map's view is there, then
// paints the whole widget once more as the screen would. False after 10 s.
bool showUntilPainted(QWidget &w, const TMapControl &c, QSize size = kSize)
{
    w.resize(size);
    w.show();
    QElapsedTimer guard;
    guard.start();
    while (!filled(c)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (guard.elapsed() > 10000)
            return false;
    }
    QCoreApplication::processEvents();   // the paint the last tile asked for
    QImage shot(w.size(), QImage::Format_ARGB32_Premultiplied);
    w.render(&shot);
    benchmark::DoNotOptimize(shot.constBits());
    return true;
}

std::unique_ptr<TestHttpServer> gServer;

void warmDiskCache()
{
    gServer = std::make_unique<TestHttpServer>();
    gServer->route(QStringLiteral("/"), MapTestTiles::tileAnswer);
    ServiceUrls::setBase(ServiceUrls::TileOsm, gServer->baseUrl());
    ServiceUrls::setBase(ServiceUrls::ElevationOpenElevation, QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
    IniFile ini;
    ini.writeFloat(QStringLiteral("Map"), QStringLiteral("LastCenterLat"), kCentre.Lat);
    ini.writeFloat(QStringLiteral("Map"), QStringLiteral("LastCenterLon"), kCentre.Lon);
    ini.writeInteger(QStringLiteral("Map"), QStringLiteral("LastZoom"), kZoom);
    ini.saveAs(AppPaths::documentsFile(QStringLiteral("map_settings.ini")));

    // Both paths once against the server, every tile they ask for landing on disk (the window
    // also asks for the tiles of its first size and of the map's default view).
    const auto quiet = [] {
        int seen = -1;
        while (seen != gServer->requestCount()) {
            seen = gServer->requestCount();
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 500)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    };
    // the window's first size (400 × 600), a new control's (640 × 480) and the map's default
    // zoom on the way included
    const TGeoPoint defaultCentre = TMapControl().Center();
    for (const QSize &size : {QSize(640, 480), QSize(400, 600), kSize})
        for (int zoom : {10, kZoom})
            for (const TGeoPoint &centre : {kCentre, defaultCentre}) {
                TMapControl c;
                c.SetZoom(zoom);
                c.SetCenter(centre);
                showUntilPainted(c, c, size);
                quiet();
            }
    {
        Tmaps map;
        showUntilPainted(map, *map.FMapControl);
        quiet();
    }
}

void BM_Pair_OpenMapWindow_410x650(benchmark::State &state)
{
    const int requests = gServer->requestCount();
    double ours = 0, floor = 0, construct = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto *map = new Tmaps();
        construct += t.nsecsElapsed();
        if (!showUntilPainted(*map, *map->FMapControl))
            state.SkipWithError("the map window did not fill");
        ours += t.nsecsElapsed();
        state.PauseTiming();
        delete map;   // writes its files, as a close does
        QCoreApplication::processEvents();
        state.ResumeTiming();

        t.restart();
        auto *control = new TMapControl();
        control->SetCenter(kCentre);
        control->SetZoom(kZoom);
        if (!showUntilPainted(*control, *control))
            state.SkipWithError("the map control did not fill");
        floor += t.nsecsElapsed();
        state.PauseTiming();
        delete control;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (gServer->requestCount() != requests) {
        const QString msg = QStringLiteral("tiles came from the network: %1").arg(gServer->paths().mid(requests).join(QLatin1Char(' ')));
        state.SkipWithError(msg.toStdString().c_str());
    }
    state.counters["ours_ms"] = ours / state.iterations() / 1e6;
    state.counters["floor_ms"] = floor / state.iterations() / 1e6;
    state.counters["construct_ms"] = construct / state.iterations() / 1e6;   // of ours, the window made
}

} // namespace

BENCHMARK(BM_Pair_OpenMapWindow_410x650)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

int main(int argc, char **argv)
{
    // the documents and temporary folders of a scratch home: nothing of the user's is touched
    QTemporaryDir scratch;
    qputenv("HOME", scratch.path().toLocal8Bit());
    qputenv("TMPDIR", scratch.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (scratch.path() + QStringLiteral("/.config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Numbers::setProcessFormat();
    warmDiskCache();
    const char *title = "ratios (ours against the floor of the same run; times in ms)";
    BenchSupport::RunWithRatios(argc, argv, title, [](const BenchSupport::TRatioReporter &r) {
        BenchSupport::TRatioReporter::Ratio("open the map window 410x650 from disk (in turn)",
                                            r.Counter("BM_Pair_OpenMapWindow_410x650", "ours_ms"),
                                            r.Counter("BM_Pair_OpenMapWindow_410x650", "floor_ms"), "ms", "<= 1.5");
    });
    gServer.reset();
    return 0;
}
