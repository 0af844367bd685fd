// Points-database figures, each beside a floor measured in the same run:
//   add point   TPointsManager::AddPoint into a database of 10 000 points, which rewrites the whole
//               "points.json" (about 1.6 MB) before it returns, vs one atomicWrite of the same bytes
//               (the least any change that keeps the file current can cost)
// Both are wall-clock times: the atomic write flushes the file to the disk, and that wait is part
// of what a change costs the user. CPU times are printed too.
// Run: ./bench_points   (the summary with the ratios is printed at the end)
#include "AtomicFile.h"
#include "BenchSupport.h"
#include "uPointsManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPoints = 10000;

struct TPointsFixture {
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;   // the file as AddPoint leaves it, for the floor

    TPointsFixture()
    {
        path = dir.filePath(QStringLiteral("points.json"));
        // a database as the range gives it: every kind, Cyrillic names, coordinates to the centimetre
        QByteArray text = "[";
        static const char *const kinds[] = {"КНП", "ОП", "Ориентир", "Цель"};
        quint32 seed = 2024;
        for (int i = 0; i < kPoints; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double x = 6000000 + (seed % 4000000) / 100.0;
            const double y = 7400000 + (seed / 7 % 4000000) / 100.0;
            text += (i ? ",\n" : "\n") + QByteArray("{\"id\": ") + QByteArray::number(i + 1)
                    + ", \"type\": " + QByteArray::number(i % 4) + ", \"name\": \"" + kinds[i % 4] + " "
                    + QByteArray::number(i) + "\", \"x\": " + QByteArray::number(x, 'g', 17)
                    + ", \"y\": " + QByteArray::number(y, 'g', 17) + ", \"height\": " + QByteArray::number(seed % 300) + "}";
        }
        text += "\n]";
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write the benchmark file");
        f.close();
        TPointsManager &db = TPointsManager::GetInstance();
        db.SetFileName(path);
        if (db.GetAllPoints().size() != kPoints)
            qFatal("the benchmark file was not read");
        // one change puts the file in the manager's own form: those are the bytes of the floor
        db.DeletePoint(db.AddPoint(newPoint()));
        db.AddPoint(newPoint());
        QFile written(path);
        if (!written.open(QIODevice::ReadOnly))
            qFatal("cannot read the benchmark file");
        bytes = written.readAll();
        db.DeletePoint(db.GetAllPoints().last().ID);
    }

    static TPointRecord newPoint()
    {
        TPointRecord p;
        p.PointType = ptTarget;
        p.Name = QStringLiteral("Цель от КНП-1 (полярная)");
        p.X = 6012345.67;
        p.Y = 7412345.89;
        p.Height = 152.5;
        return p;
    }
};

TPointsFixture &fixture()
{
    static TPointsFixture f;
    return f;
}

void BM_AddPoint_10kPoints(benchmark::State &state)
{
    TPointsFixture &f = fixture();
    TPointsManager &db = TPointsManager::GetInstance();
    for (auto _ : state) {
        const std::int32_t id = db.AddPoint(TPointsFixture::newPoint());
        state.PauseTiming();
        db.DeletePoint(id);   // back to 10 000 for the next round, outside the time
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(f.bytes.size());
}

void BM_Floor_AtomicWrite_10kPoints(benchmark::State &state)
{
    TPointsFixture &f = fixture();
    const QString path = f.dir.filePath(QStringLiteral("floor.json"));
    for (auto _ : state) {
        if (!atomicWrite(path, f.bytes)) {
            state.SkipWithError("the file was not written");
            break;
        }
    }
    state.counters["bytes"] = double(f.bytes.size());
}

} // namespace

BENCHMARK(BM_AddPoint_10kPoints)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Floor_AtomicWrite_10kPoints)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *title = "ratios (ours against the floor of the same run; times in ms)";
    BenchSupport::RunWithRatios(argc, argv, title, [](const BenchSupport::TRatioReporter &r) {
        using R = BenchSupport::TRatioReporter;
        R::Ratio("add point, 10 000 points, wall", r.RealMs("BM_AddPoint_10kPoints"),
                 r.RealMs("BM_Floor_AtomicWrite_10kPoints"), "ms", "<= 1.3");
        R::Ratio("add point, 10 000 points, CPU", r.CpuMs("BM_AddPoint_10kPoints"),
                 r.CpuMs("BM_Floor_AtomicWrite_10kPoints"), "ms");
    });
    return 0;
}
