// Opening the map window, beside a floor measured in the same run:
//   open         a new map window at 410 × 650 (settings file, elevation folder, controls, user
//                objects, the autosave of the previous close checked and taken in), shown, until
//                every tile of its view is painted from the disk cache
//   floor        a bare map control at the same place, size and zoom, shown, until the same tiles
//                are painted from the same disk cache
//   overlay      after a change of a points database of 10 000 points, the map window's database
//                overlay drawn again (the old "DB: " points removed, one per point made and added)
//   floor        the same 10 000 points converted to WGS84 and made into map points in a plain
//                vector, the least any redraw of the overlay has to do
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
#include "uCoordTransform.h"
#include "uPointsManager.h"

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

// A season's database: 10 000 points over zones 4 … 7.
void fillDatabase()
{
    TPointsManager &db = TPointsManager::GetInstance();
    db.SetFileName(AppPaths::documentsFile(QStringLiteral("points.json")));
    db.ClearPoints();
    TPointList points;
    for (int i = 0; i < 10000; ++i) {
        TPointRecord p;
        p.ID = i + 1;
        p.PointType = TPointType(i % 4);
        p.Name = QStringLiteral("Точка %1").arg(i + 1);
        p.X = 5400000 + (i % 100) * 1000.0;
        p.Y = (4 + i % 4) * 1000000.0 + 500000 + (i / 100) * 500.0;
        points.append(p);
    }
    for (const TPointRecord &p : points)   // one write per point: done once, outside the timing
        db.RestorePoint(p);
}

void BM_Pair_DatabaseOverlay_10000(benchmark::State &state)
{
    fillDatabase();
    Tmaps map;
    map.ShowDatabasePoints();
    double ours = 0, floor = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        map.ShowDatabasePoints();
        ours += t.nsecsElapsed();

        t.restart();
        std::vector<std::unique_ptr<TUserPoint>> made;
        made.reserve(10000);
        for (const TPointRecord &p : TPointsManager::GetInstance().GetAllPoints()) {
            const TGeoCoord g = SK42PlaneToWGS84(p.X, p.Y, p.Zone);
            auto point = std::make_unique<TUserPoint>();
            point->SetName(QStringLiteral("DB: ") + p.Name);
            point->SetPoint(TGeoPoint{g.Lat, g.Lon});
            made.push_back(std::move(point));
        }
        benchmark::DoNotOptimize(made.data());
        floor += t.nsecsElapsed();
    }
    state.counters["ours_ms"] = ours / state.iterations() / 1e6;
    state.counters["floor_ms"] = floor / state.iterations() / 1e6;
}

} // namespace

BENCHMARK(BM_Pair_DatabaseOverlay_10000)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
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
        BenchSupport::TRatioReporter::Ratio("database overlay of 10 000 points redrawn",
                                            r.Counter("BM_Pair_DatabaseOverlay_10000", "ours_ms"),
                                            r.Counter("BM_Pair_DatabaseOverlay_10000", "floor_ms"), "ms", "<= 1.5, ours <= 50 ms");
    });
    gServer.reset();
    return 0;
}
