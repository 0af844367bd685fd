// The full-data file of the assessment window, beside a floor measured in the same run:
//   save full data   Results::SaveFullData of 10 000 points, 1 000 result rows of 20 keys and
//                    three selection lists (building the ordered value, pretty text, one atomic
//                    write) vs atomicWrite of the very same bytes, prepared beforehand
//   load full data   Results::LoadFullData of that file (read, decode, ordered parse, every
//                    member checked) vs JsonFile::read of it (read, decode, parse, no checks)
// Run: ./bench_results   (the summary with the ratios is printed at the end)
#include "AtomicFile.h"
#include "BenchSupport.h"
#include "JsonFile.h"
#include "uResults.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPoints = 10000;
constexpr int kResults = 1000;

struct TDataFixture {
    QTemporaryDir dir;
    QString path;
    TPointList points;
    TResultRows rows;
    TSelectedIDs selected;
    QByteArray bytes;

    TDataFixture()
    {
        path = dir.filePath(QStringLiteral("Orvek_full_data.json"));
        for (int i = 1; i <= kPoints; ++i) {
            const double y = 5400000.0 + (i * 7919 % 200000) + 0.37;
            points.append({i, TPointType(i % 4), QStringLiteral("Точка %1").arg(i), 6000000.0 + i * 13.25, y,
                           100.0 + i % 250, 5});
        }
        // the keys and text forms of a burst recorded with a firing position
        const char *keys[] = {"Название разрыва", "Время", "КНП", "ОП", "Цель", "X разрыва", "Y разрыва",
                              "Высота разрыва", "Д КНП->разрыв", "У КНП->разрыв", "Д КНП->цель", "У КНП->цель",
                              "Д ОП->цель", "У ОП->цель", "Д ОП->разрыв", "У ОП->разрыв (от ОН)",
                              "Отклонение Д", "Отклонение У", "Оценка Д", "Оценка У"};
        for (int r = 0; r < kResults; ++r) {
            TResultRow row;
            for (int k = 0; k < 20; ++k)
                row.append({QString::fromUtf8(keys[k]),
                            k == 0 ? QStringLiteral("Разрыв от КНП-%1").arg(r % 7)
                                   : QString::number(6005000.0 + r * 1.5 + k, 'f', 2)});
            rows.append(row);
        }
        for (int i = 1; i <= 30; ++i) {
            selected.KNP.append(i * 4);
            selected.OP.append(i * 4 + 1);
            selected.Target.append(i * 4 + 3);
        }
        bytes = Results::FullDataBytes(points, rows, selected);
    }
};

TDataFixture &fixture()
{
    static TDataFixture f;
    return f;
}

void BM_SaveFullData_10kPoints_1kResults(benchmark::State &state)
{
    TDataFixture &f = fixture();
    for (auto _ : state) {
        if (!Results::SaveFullData(f.path, f.points, f.rows, f.selected)) {
            state.SkipWithError("the file was not written");
            break;
        }
    }
    state.counters["bytes"] = double(f.bytes.size());
}

void BM_Floor_AtomicWriteSameBytes(benchmark::State &state)
{
    TDataFixture &f = fixture();
    for (auto _ : state) {
        if (!atomicWrite(f.path, f.bytes)) {
            state.SkipWithError("the file was not written");
            break;
        }
    }
}

void BM_LoadFullData_10kPoints_1kResults(benchmark::State &state)
{
    TDataFixture &f = fixture();
    atomicWrite(f.path, f.bytes);
    for (auto _ : state) {
        TFullData data;
        QString error;
        if (!Results::LoadFullData(f.path, data, error) || data.Points.size() != kPoints) {
            state.SkipWithError("the file was not read");
            break;
        }
        benchmark::DoNotOptimize(data);
    }
}

void BM_Floor_JsonFileRead(benchmark::State &state)
{
    TDataFixture &f = fixture();
    atomicWrite(f.path, f.bytes);
    for (auto _ : state) {
        OJson doc;
        if (!JsonFile::read(f.path, doc)) {
            state.SkipWithError("the file was not read");
            break;
        }
        benchmark::DoNotOptimize(doc);
    }
}

} // namespace

BENCHMARK(BM_SaveFullData_10kPoints_1kResults)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Floor_AtomicWriteSameBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_LoadFullData_10kPoints_1kResults)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Floor_JsonFileRead)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *title = "ratios (ours against the floor of the same run; wall times in ms)";
    BenchSupport::RunWithRatios(argc, argv, title, [](const BenchSupport::TRatioReporter &r) {
        using R = BenchSupport::TRatioReporter;
        R::Ratio("save full data, 10 000 points, 1 000 results", r.RealMs("BM_SaveFullData"),
                 r.RealMs("BM_Floor_AtomicWriteSameBytes"), "ms");
        R::Ratio("load full data, the same file", r.RealMs("BM_LoadFullData"), r.RealMs("BM_Floor_JsonFileRead"), "ms");
    });
    return 0;
}
