// Elevation lookups over loaded SRTM tiles, beside the floor of the same work done bare.
//   lookups   TDEMReader::GetElevation over four 3-arc-second tiles (2 × 2 degrees), at 65 536
//             points, scattered or along a line   vs the same number of bilinear blends read straight from four
//             plain 1201 × 1201 int16 arrays, the array picked by the whole degrees (no tile
//             search, no bounds or void checks; the same memory to walk)
// The summary prints lookups per second and our rate over the floor's.
// Run: ./bench_dem   (on a busy machine: --benchmark_repetitions=12
//      --benchmark_enable_random_interleaving=true, so both sides see the same load)
#include "BenchSupport.h"
#include "uDEMReader.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <string>
#include <random>
#include <vector>

namespace {

constexpr int kN = 1201;
constexpr int kPoints = 65536;

int16_t height(int col, int row, int tile)
{
    return int16_t((col * 7 + row * 13 + tile * 101) % 3000 - 500);
}

QByteArray hgtBytes(int tile)
{
    QByteArray out(qsizetype(kN) * kN * 2, Qt::Uninitialized);
    char *p = out.data();
    for (int row = 0; row < kN; ++row)
        for (int col = 0; col < kN; ++col) {
            const auto v = static_cast<uint16_t>(height(col, row, tile));
            *p++ = char(v >> 8);
            *p++ = char(v & 0xFF);
        }
    return out;
}

// The same points for both sides, inside the four tiles N53..N54, E027..E028: scattered at
// random (every lookup a trip to memory), or one after another along a line across all four
// tiles, as a profile samples them (the samples mostly in cache).
const std::vector<TGeoPoint> &points(bool AAlongLine)
{
    static const std::vector<TGeoPoint> scattered = [] {
        std::mt19937 rnd(5);
        std::uniform_real_distribution<double> lat(53.0, 55.0), lon(27.0, 29.0);
        std::vector<TGeoPoint> v(kPoints);
        for (auto &p : v)
            p = TGeoPoint{lat(rnd), lon(rnd)};
        return v;
    }();
    static const std::vector<TGeoPoint> line = [] {
        std::vector<TGeoPoint> v(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            const double t = (i + 0.5) / kPoints;
            v[size_t(i)] = TGeoPoint{53.01 + 1.98 * t, 27.01 + 1.98 * (1 - t)};
        }
        return v;
    }();
    return AAlongLine ? line : scattered;
}

void BM_GetElevation(benchmark::State &state)
{
    QTemporaryDir dir;
    int tile = 0;
    for (const char *name : {"N53E027.hgt", "N53E028.hgt", "N54E027.hgt", "N54E028.hgt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        if (!f.open(QIODevice::WriteOnly) || f.write(hgtBytes(tile++)) != qint64(kN) * kN * 2) {
            state.SkipWithError("cannot write the height files");
            return;
        }
    }
    TDEMReader reader(dir.path());
    if (reader.LoadDirectory(dir.path()) != 4) {
        state.SkipWithError("the height files did not load");
        return;
    }
    const auto &pts = points(state.range(0) != 0);
    for (auto _ : state)
        for (const TGeoPoint &p : pts)
            benchmark::DoNotOptimize(reader.GetElevation(p));
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// The floor: the grid of the point's whole degrees, four reads and the blend.
void BM_Floor_RawBilinear(benchmark::State &state)
{
    std::vector<std::vector<int16_t>> grids(4, std::vector<int16_t>(size_t(kN) * kN));
    for (int tile = 0; tile < 4; ++tile)
        for (int row = 0; row < kN; ++row)
            for (int col = 0; col < kN; ++col)
                grids[size_t(tile)][size_t(row) * kN + col] = height(col, row, tile);
    const auto &pts = points(state.range(0) != 0);
    const double cell = 1.0 / (kN - 1);
    for (auto _ : state)
        for (const TGeoPoint &p : pts) {
            const double lat0 = std::floor(p.Lat), lon0 = std::floor(p.Lon);
            const std::vector<int16_t> &grid = grids[size_t(2 * (int(lat0) - 53) + (int(lon0) - 27))];
            const double x = (p.Lon - lon0) / cell;
            const double y = (lat0 + 1 - p.Lat) / cell;
            const int col = std::min(int(x), kN - 2);
            const int row = std::min(int(y), kN - 2);
            const double fx = x - col, fy = y - row;
            const int16_t *r0 = &grid[size_t(row) * kN + col];
            const int16_t *r1 = r0 + kN;
            benchmark::DoNotOptimize((r0[0] * (1 - fx) + r0[1] * fx) * (1 - fy) + (r1[0] * (1 - fx) + r1[1] * fx) * fy);
        }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

BENCHMARK(BM_GetElevation)->ArgName("line")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_RawBilinear)->ArgName("line")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchSupport::RunWithRatios(argc, argv, "ratios (ours against the floor of the same run)",
                                [](const BenchSupport::TRatioReporter &r) {
        using R = BenchSupport::TRatioReporter;
        // rates: higher is better, so the ratio is our share of the floor's speed
        for (const char *arg : {"line:0", "line:1"}) {
            const std::string ours = std::string("BM_GetElevation/") + arg;
            const std::string floor = std::string("BM_Floor_RawBilinear/") + arg;
            const bool line = arg[5] == '1';
            R::Ratio(line ? "lookups along a line vs raw reads" : "scattered lookups vs raw reads",
                     r.Counter(ours, "items_per_second") / 1e6, r.Counter(floor, "items_per_second") / 1e6, "M/s",
                     line ? ">= 0.5" : ">= 0.33");
            R::Ratio(line ? "  time per lookup along a line" : "  time per scattered lookup",
                     r.CpuMs(ours) * 1e6 / kPoints, r.CpuMs(floor) * 1e6 / kPoints, "ns");
        }
    });
    return 0;
}
