// The object manager window exporting and importing 10 000 objects (7 000 points, 3 000 lines of 8
// points) as GeoJSON, each run beside its floor, in turn, in the same process:
//   export  TGeoFormats::ExportObjects on copies made beforehand (the bare format call: no copies,
//           no thread, no progress posted, no window)
//   import  TGeoFormats::ImportObjects of the same file (the bare call: nothing added to a layer,
//           no list refreshed)
// Besides the times, the longest stall of the UI thread while the window works: a timer ticks
// every millisecond and the largest gap between two ticks (from the press to the end) is kept.
// Run: ./bench_objectmanager   (the summary with the ratios is printed at the end)
#include "BenchSupport.h"
#include "Dialogs.h"
#include "Numbers.h"
#include "uFormObjectManager.h"
#include "uGeoFormats.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int kObjects = 10000;

void fillLayer(TUserObjectManager &ALayer)
{
    quint32 seed = 7;
    auto rnd = [&seed] { seed = seed * 1664525u + 1013904223u; return double(seed % 1000000) / 1e6; };
    for (int i = 0; i < kObjects; ++i) {
        std::unique_ptr<TUserObject> o;
        if (i % 10 < 3) {
            auto l = std::make_unique<TUserLine>();
            QList<TGeoPoint> pts;
            for (int k = 0; k < 8; ++k)
                pts.append(TGeoPoint{50 + 10 * rnd(), 30 + 10 * rnd()});
            l->SetPoints(pts);
            o = std::move(l);
        } else {
            auto p = std::make_unique<TUserPoint>();
            p->SetPoint(TGeoPoint{50 + 10 * rnd(), 30 + 10 * rnd()});
            o = std::move(p);
        }
        o->SetName(QStringLiteral("Объект %1").arg(i));
        o->SetDescription(QStringLiteral("Описание %1").arg(i));
        ALayer.Add(std::move(o));
    }
}

// Runs one job of the window to its end; returns the wall time and the longest tick gap.
struct TRun { double ms = 0; double stallMs = 0; bool ok = false; };

TRun runJob(TFormObjectManager &AForm, const std::function<bool()> &AStart)
{
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 lastTick = 0, worst = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - lastTick);
        lastTick = now;
    });
    AForm.OnJobDone = [&loop] { loop.quit(); };
    ticker.start();
    clock.start();
    TRun r;
    if (!AStart())
        return r;
    if (AForm.Busy())
        loop.exec();
    const qint64 end = clock.nsecsElapsed();
    worst = std::max(worst, end - lastTick);
    ticker.stop();
    AForm.OnJobDone = nullptr;
    r.ms = end / 1e6;
    r.stallMs = worst / 1e6;
    r.ok = true;
    return r;
}

struct TRig {
    QTemporaryDir dir;
    TUserObjectManager layer;
    TFormObjectManager form;
    Dialogs::DialogScript script;   // the end messages are recorded, not shown
    TRig()
    {
        fillLayer(layer);
        form.resize(410, 650);
        form.SetObjectManager(&layer);
        layer.OnAdded = [this](TUserObject *o) { form.LayerAdded(o); };
        layer.OnRemoving = [this](TUserObject *o) { form.LayerRemoving(o); };
        layer.OnClearing = [this] { form.LayerClearing(); };
        form.show();
    }
    ~TRig()
    {
        layer.OnAdded = nullptr;
        layer.OnRemoving = nullptr;
        layer.OnClearing = nullptr;
    }
};

void BM_Pair_Export_GeoJSON(benchmark::State &state)
{
    TRig rig;
    const QString ours = rig.dir.filePath(QStringLiteral("ours.geojson"));
    const QString floorFile = rig.dir.filePath(QStringLiteral("floor.geojson"));
    const TUserObjectList copies = ObjectFormats::CopyObjects(rig.layer);
    double oursMs = 0, floorMs = 0, stall = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        TGeoFormats::ExportObjects(floorFile, copies);
        floorMs += t.nsecsElapsed() / 1e6;
        const TRun r = runJob(rig.form, [&] { return rig.form.StartExport(ours, rig.form.ListedObjects()); });
        if (!r.ok || rig.script.lastText() != QStringLiteral("Экспорт завершён (.geojson)")) {
            state.SkipWithError("the window's export failed");
            return;
        }
        oursMs += r.ms;
        stall = std::max(stall, r.stallMs);
    }
    state.counters["ours_ms"] = oursMs / state.iterations();
    state.counters["floor_ms"] = floorMs / state.iterations();
    state.counters["stall_ms"] = stall;
}

void BM_Pair_Import_GeoJSON(benchmark::State &state)
{
    TRig rig;
    const QString file = rig.dir.filePath(QStringLiteral("in.geojson"));
    TGeoFormats::ExportObjects(file, ObjectFormats::CopyObjects(rig.layer));
    double oursMs = 0, floorMs = 0, stall = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            TUserObjectList bare = TGeoFormats::ImportObjects(file);
            benchmark::DoNotOptimize(bare.data());
            floorMs += t.nsecsElapsed() / 1e6;
        }
        const TRun r = runJob(rig.form, [&] { return rig.form.StartImport(file, true); });
        if (!r.ok || rig.script.lastText() != QStringLiteral("Импорт завершён!") || rig.layer.Count() != kObjects) {
            state.SkipWithError("the window's import failed");
            return;
        }
        oursMs += r.ms;
        stall = std::max(stall, r.stallMs);
    }
    state.counters["ours_ms"] = oursMs / state.iterations();
    state.counters["floor_ms"] = floorMs / state.iterations();
    state.counters["stall_ms"] = stall;
}

} // namespace

BENCHMARK(BM_Pair_Export_GeoJSON)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Pair_Import_GeoJSON)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char **argv)
{
    QTemporaryDir scratch;
    qputenv("HOME", scratch.path().toLocal8Bit());
    qputenv("TMPDIR", scratch.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (scratch.path() + QStringLiteral("/.config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Numbers::setProcessFormat();
    const char *title = "ratios (ours against the floor of the same run; times in ms)";
    BenchSupport::RunWithRatios(argc, argv, title, [](const BenchSupport::TRatioReporter &r) {
        using R = BenchSupport::TRatioReporter;
        R::Ratio("export 10 000 objects, GeoJSON, window", r.Counter("BM_Pair_Export", "ours_ms"),
                 r.Counter("BM_Pair_Export", "floor_ms"), "ms", "<= 1.5");
        R::Ratio("import 10 000 objects, GeoJSON, window", r.Counter("BM_Pair_Import", "ours_ms"),
                 r.Counter("BM_Pair_Import", "floor_ms"), "ms", "<= 1.5");
        std::printf("longest UI-thread stall: export %.1f ms, import %.1f ms\n", r.Counter("BM_Pair_Export", "stall_ms"),
                    r.Counter("BM_Pair_Import", "stall_ms"));
    });
    return 0;
}
