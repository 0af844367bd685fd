// Sun and moon positions per second, beside the floor of a plain low-precision series.
//   sun    Astronomy::SunHorizontal (true longitude with the equation of the centre, α, δ,
//          sidereal angle, altitude and azimuth)   vs the Astronomical Almanac's short solar
//          formula and the same horizontal step written out as one function
//   moon   Astronomy::MoonHorizontal (59 longitude and 30 latitude terms of the lunar series)
//          vs the Almanac's short lunar formula (six longitude, four latitude terms) as one
//          function
// The summary prints positions per second and our time per position over the floor's.
// Run: ./bench_astro   (on a busy machine: --benchmark_repetitions=12
//      --benchmark_enable_random_interleaving=true, so both sides see the same load)
#include "BenchSupport.h"
#include "uAstronomy.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kBatch = 4096;
constexpr double kRad = std::numbers::pi / 180.0;

struct TMoment {
    double JD, Lat, Lon;
};

const std::vector<TMoment> &moments()
{
    static const std::vector<TMoment> m = [] {
        std::vector<TMoment> out;
        for (int i = 0; i < kBatch; ++i)
            out.push_back({2451545.0 + i * 3.7137, -60.0 + (i * 37) % 120, -180.0 + (i * 53) % 360});
        return out;
    }();
    return m;
}

// Altitude and azimuth of α, δ (degrees) at a place, written out inline.
inline void horizontalFloor(double JD, double lat, double lon, double ra, double dec, double &alt, double &az)
{
    const double theta = std::fmod(280.46061837 + 360.98564736629 * (JD - 2451545.0) + lon, 360.0);
    const double H = (theta - ra) * kRad;
    const double phi = lat * kRad, d = dec * kRad;
    alt = std::asin(std::sin(phi) * std::sin(d) + std::cos(phi) * std::cos(d) * std::cos(H));
    az = std::atan2(std::sin(H), std::cos(H) * std::sin(phi) - std::tan(d) * std::cos(phi)) + std::numbers::pi;
}

void sunFloor(double JD, double lat, double lon, double &alt, double &az)
{
    const double n = JD - 2451545.0;
    const double L = 280.460 + 0.9856474 * n;
    const double g = (357.528 + 0.9856003 * n) * kRad;
    const double lambda = (L + 1.915 * std::sin(g) + 0.020 * std::sin(2 * g)) * kRad;
    const double eps = (23.439 - 0.0000004 * n) * kRad;
    const double ra = std::atan2(std::cos(eps) * std::sin(lambda), std::cos(lambda)) / kRad;
    const double dec = std::asin(std::sin(eps) * std::sin(lambda)) / kRad;
    horizontalFloor(JD, lat, lon, ra, dec, alt, az);
}

void moonFloor(double JD, double lat, double lon, double &alt, double &az)
{
    const double T = (JD - 2451545.0) / 36525.0;
    auto s = [](double x) { return std::sin(x * kRad); };
    const double lambda = (218.32 + 481267.881 * T + 6.29 * s(135.0 + 477198.87 * T) - 1.27 * s(259.3 - 413335.36 * T)
                           + 0.66 * s(235.7 + 890534.22 * T) + 0.21 * s(269.9 + 954397.74 * T)
                           - 0.19 * s(357.5 + 35999.05 * T) - 0.11 * s(186.5 + 966404.03 * T))
                          * kRad;
    const double beta = (5.13 * s(93.3 + 483202.02 * T) + 0.28 * s(228.2 + 960400.89 * T)
                         - 0.28 * s(318.3 + 6003.15 * T) - 0.17 * s(217.6 - 407332.21 * T))
                        * kRad;
    const double eps = (23.439291 - 0.013004 * T) * kRad;
    const double ra = std::atan2(std::sin(lambda) * std::cos(eps) - std::tan(beta) * std::sin(eps), std::cos(lambda)) / kRad;
    const double dec = std::asin(std::sin(beta) * std::cos(eps) + std::cos(beta) * std::sin(eps) * std::sin(lambda)) / kRad;
    horizontalFloor(JD, lat, lon, ra, dec, alt, az);
}

void BM_Sun(benchmark::State &state)
{
    const auto &m = moments();
    for (auto _ : state)
        for (const TMoment &t : m) {
            const Astronomy::THorizontal h = Astronomy::SunHorizontal(t.JD, t.Lat, t.Lon);
            benchmark::DoNotOptimize(h);
        }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Floor_Sun(benchmark::State &state)
{
    const auto &m = moments();
    for (auto _ : state)
        for (const TMoment &t : m) {
            double alt, az;
            sunFloor(t.JD, t.Lat, t.Lon, alt, az);
            benchmark::DoNotOptimize(alt);
            benchmark::DoNotOptimize(az);
        }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Moon(benchmark::State &state)
{
    const auto &m = moments();
    for (auto _ : state)
        for (const TMoment &t : m) {
            const Astronomy::THorizontal h = Astronomy::MoonHorizontal(t.JD, t.Lat, t.Lon);
            benchmark::DoNotOptimize(h);
        }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Floor_Moon(benchmark::State &state)
{
    const auto &m = moments();
    for (auto _ : state)
        for (const TMoment &t : m) {
            double alt, az;
            moonFloor(t.JD, t.Lat, t.Lon, alt, az);
            benchmark::DoNotOptimize(alt);
            benchmark::DoNotOptimize(az);
        }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_Sun);
BENCHMARK(BM_Floor_Sun);
BENCHMARK(BM_Moon);
BENCHMARK(BM_Floor_Moon);

} // namespace

int main(int argc, char **argv)
{
    BenchSupport::RunWithRatios(argc, argv, "sun and moon positions (ours against a plain series)",
                                       [](const BenchSupport::TRatioReporter &r) {
        auto rate = [&](const char *name) { return r.Counter(name, "items_per_second") / 1e6; };
        std::printf("sun  positions per second: ours %.2f M, floor %.2f M\n", rate("BM_Sun"), rate("BM_Floor_Sun"));
        std::printf("moon positions per second: ours %.2f M, floor %.2f M\n", rate("BM_Moon"), rate("BM_Floor_Moon"));
        r.Ratio("sun position (time per batch)", r.CpuMs("BM_Sun"), r.CpuMs("BM_Floor_Sun"), "ms", "<= 2");
        r.Ratio("moon position (time per batch)", r.CpuMs("BM_Moon"), r.CpuMs("BM_Floor_Moon"), "ms", "informative: 89 terms vs 10");
    });    return 0;
}
