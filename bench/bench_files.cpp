// Data-file figures, each beside a floor measured in the same run:
//   json load   JsonFile::read of a 2 MB file holding one object of 50 000 members (read, decode,
//               ordered parse keeping the file's member order) vs reading the same bytes and
//               nlohmann's unordered json::parse of them (a std::map per object: n log n)
//   The old way, ordered_json::parse of the same bytes, finds each member name by a linear search
//   of its object; it runs once, for the record, on the same file.
// Run: ./bench_files   (the summary with the ratios is printed at the end)
#include "BenchSupport.h"
#include "JsonFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kMembers = 50000;

struct TJsonFixture {
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;

    TJsonFixture()
    {
        // member names in no particular order (a sorted file would flatter any tree), values
        // alternately text with Cyrillic and numbers, about 40 bytes a member
        bytes = "{\n";
        quint32 seed = 12345;
        for (int i = 0; i < kMembers; ++i) {
            seed = seed * 1664525u + 1013904223u;
            bytes += "    \"m" + QByteArray::number(seed % 1000000007u, 36) + "_" + QByteArray::number(i) + "\": ";
            if (i % 2)
                bytes += QByteArray::number(double(seed % 100000) / 7.0, 'f', 6);
            else
                bytes += QStringLiteral("\"Ориентир %1\"").arg(i).toUtf8();
            bytes += i + 1 < kMembers ? ",\n" : "\n";
        }
        bytes += "}\n";
        path = dir.filePath(QStringLiteral("members.json"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the benchmark file");
    }
};

TJsonFixture &fixture()
{
    static TJsonFixture f;
    return f;
}

void BM_JsonFileRead_50kMembers(benchmark::State &state)
{
    TJsonFixture &f = fixture();
    for (auto _ : state) {
        OJson doc;
        QString error;
        if (!JsonFile::read(f.path, doc, &error) || doc.size() != std::size_t(kMembers)) {
            state.SkipWithError("the file was not read");
            break;
        }
        benchmark::DoNotOptimize(doc);
    }
    state.counters["bytes"] = double(f.bytes.size());
}

void BM_Floor_NlohmannUnordered_50kMembers(benchmark::State &state)
{
    TJsonFixture &f = fixture();
    for (auto _ : state) {
        QFile file(f.path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the file was not read");
            break;
        }
        const QByteArray bytes = file.readAll();
        nlohmann::json doc = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
        if (doc.size() != std::size_t(kMembers)) {
            state.SkipWithError("the file was not read");
            break;
        }
        benchmark::DoNotOptimize(doc);
    }
}

void BM_Old_OrderedJsonParse_50kMembers(benchmark::State &state)
{
    TJsonFixture &f = fixture();
    for (auto _ : state) {
        OJson doc = OJson::parse(f.bytes.constData(), f.bytes.constData() + f.bytes.size());
        benchmark::DoNotOptimize(doc);
    }
}

} // namespace

BENCHMARK(BM_JsonFileRead_50kMembers)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Floor_NlohmannUnordered_50kMembers)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Old_OrderedJsonParse_50kMembers)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *title = "ratios (ours against the floor of the same run; times in ms)";
    BenchSupport::RunWithRatios(argc, argv, title, [](const BenchSupport::TRatioReporter &r) {
        using R = BenchSupport::TRatioReporter;
        R::Ratio("json load, 2 MB, 50 000 members in one object", r.CpuMs("BM_JsonFileRead_50kMembers"),
                 r.CpuMs("BM_Floor_NlohmannUnordered_50kMembers"), "ms", "<= 2");
        R::Ratio("the old ordered_json::parse, same bytes", r.CpuMs("BM_Old_OrderedJsonParse_50kMembers"),
                 r.CpuMs("BM_Floor_NlohmannUnordered_50kMembers"), "ms");
    });
    return 0;
}
