// WGS84 ↔ SK-42 Gauss-Krüger throughput, a million points each way, beside PROJ doing the
// equivalent in the same run. The floor is PROJ doing the same work as ours: the abridged
// Molodensky shift by the same three translations with no change of ellipsoid (ours leaves it
// out too), then the exact transverse Mercator on the zone's float-rounded meridian. A second,
// stricter floor runs the rigorous shift through geocentric coordinates (geographic → cartesian
// → translation → Krassovsky geographic → transverse Mercator), which costs PROJ more.
// The summary prints points/s and our rate over each floor's.
//   forward   WGS84ToSK42Plane             vs proj_trans(PJ_FWD) of either pipeline
//   inverse   SK42PlaneToWGS84             vs proj_trans(PJ_INV) of either pipeline
//   footpoint the quick footpoint search   vs the plain bisection it reproduces
// Run: ./bench_geodesy
#include "BenchSupport.h"
#include "uCoordTransform.h"
#include "uGisCalc.h"
#include "uZoneConvert42.h"
#include <proj.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPoints = 1000000;

struct Geo { double lat, lon; };
struct Plane { double X, Y; };

// Points of zone 5 (24° … 30° E, kept 0.2° inside so the datum shift never moves one across a
// zone edge), 35° … 75° N.
const std::vector<Geo> &geoPoints()
{
    static const std::vector<Geo> pts = [] {
        std::vector<Geo> v(kPoints);
        std::mt19937_64 rng(2026);
        std::uniform_real_distribution<double> lat(35, 75), lon(24.2, 29.8);
        for (Geo &g : v)
            g = {lat(rng), lon(rng)};
        return v;
    }();
    return pts;
}

const std::vector<Plane> &planePoints()
{
    static const std::vector<Plane> pts = [] {
        std::vector<Plane> v;
        v.reserve(kPoints);
        for (const Geo &g : geoPoints()) {
            const TPlaneCoord p = WGS84ToSK42Plane(g.lat, g.lon);
            v.push_back({p.X, p.Y});
        }
        return v;
    }();
    return pts;
}

// The central meridian and false easting of zone 5 as ours uses them.
std::string zone5Tmerc()
{
    char def[256];
    std::snprintf(def, sizeof def, "+step +proj=tmerc +ellps=krass +lat_0=0 +lon_0=%.17g +k=1 +x_0=5500000 +y_0=0",
                  ZoneCentralMeridian(5) * 180.0 / std::numbers::pi);
    return def;
}

struct ProjPipeline {
    PJ_CONTEXT *ctx = proj_context_create();
    PJ *pj = nullptr;
    explicit ProjPipeline(const std::string &shiftSteps)
    {
        const std::string def = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad " + shiftSteps + " "
                              + zone5Tmerc();
        pj = proj_create(ctx, def.c_str());
        if (!pj)
            std::fprintf(stderr, "PROJ refused the pipeline %s\n", def.c_str());
    }
    ~ProjPipeline()
    {
        proj_destroy(pj);
        proj_context_destroy(ctx);
    }
};

// The floor: the same work as ours.
ProjPipeline &molodensky()
{
    static ProjPipeline p("+step +proj=molodensky +ellps=WGS84 +dx=-23.92 +dy=141.27 +dz=80.9 +da=0 +df=0 +abridged");
    return p;
}

// The stricter floor: the rigorous geocentric translation between the two ellipsoids.
ProjPipeline &helmert()
{
    static ProjPipeline p("+step +proj=cart +ellps=WGS84 +step +proj=helmert +x=-23.92 +y=141.27 +z=80.9 "
                          "+step +inv +proj=cart +ellps=krass");
    return p;
}

void projForward(benchmark::State &state, PJ *pj)
{
    const auto &pts = geoPoints();
    for (auto _ : state) {
        double sum = 0;
        for (const Geo &g : pts) {
            const PJ_COORD c = proj_trans(pj, PJ_FWD, proj_coord(g.lon, g.lat, 0, 0));
            sum += c.enu.e + c.enu.n;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void projInverse(benchmark::State &state, PJ *pj)
{
    const auto &pts = planePoints();
    for (auto _ : state) {
        double sum = 0;
        for (const Plane &p : pts) {
            const PJ_COORD c = proj_trans(pj, PJ_INV, proj_coord(p.Y, p.X, 0, 0));
            sum += c.lp.lam + c.lp.phi;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// How far the two sides land apart over the first 10 000 points: metres forward, degrees inverse.
void printAgreement(const char *floor, PJ *pj)
{
    double worstFwd = 0, worstInvDeg = 0;
    for (int i = 0; i < 10000; ++i) {
        const Geo g = geoPoints()[i];
        const Plane p = planePoints()[i];
        const PJ_COORD c = proj_trans(pj, PJ_FWD, proj_coord(g.lon, g.lat, 0, 0));
        worstFwd = std::max(worstFwd, std::hypot(c.enu.e - p.Y, c.enu.n - p.X));
        const PJ_COORD b = proj_trans(pj, PJ_INV, proj_coord(p.Y, p.X, 0, 0));
        const TGeoCoord o = SK42PlaneToWGS84(p.X, p.Y, 5);
        worstInvDeg = std::max(worstInvDeg, std::max(std::fabs(b.lp.phi - o.Lat), std::fabs(b.lp.lam - o.Lon)));
    }
    std::printf("agreement with PROJ (%s) over 10000 points: forward within %.3f m, inverse within %.2e deg\n",
                floor, worstFwd, worstInvDeg);
}

void BM_Ours_WGS84ToSK42(benchmark::State &state)
{
    const auto &pts = geoPoints();
    for (auto _ : state) {
        double sum = 0;
        for (const Geo &g : pts) {
            const TPlaneCoord p = WGS84ToSK42Plane(g.lat, g.lon);
            sum += p.X + p.Y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_ProjMolodensky_WGS84ToSK42(benchmark::State &state) { projForward(state, molodensky().pj); }
void BM_Proj_WGS84ToSK42(benchmark::State &state) { projForward(state, helmert().pj); }

void BM_Ours_SK42ToWGS84(benchmark::State &state)
{
    const auto &pts = planePoints();
    for (auto _ : state) {
        double sum = 0;
        for (const Plane &p : pts) {
            const TGeoCoord g = SK42PlaneToWGS84(p.X, p.Y, 5);
            sum += g.Lat + g.Lon;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_ProjMolodensky_SK42ToWGS84(benchmark::State &state) { projInverse(state, molodensky().pj); }
void BM_Proj_SK42ToWGS84(benchmark::State &state) { projInverse(state, helmert().pj); }

void BM_Ours_Footpoint(benchmark::State &state)
{
    const auto &pts = planePoints();
    for (auto _ : state) {
        double sum = 0;
        for (const Plane &p : pts)
            sum += FootpointLatitudeGK(p.X);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_Floor_FootpointBisection(benchmark::State &state)
{
    const auto &pts = planePoints();
    for (auto _ : state) {
        double sum = 0;
        for (const Plane &p : pts)
            sum += FootpointLatitudeGKBisection(p.X);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

BENCHMARK(BM_ProjMolodensky_WGS84ToSK42)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Proj_WGS84ToSK42)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Ours_WGS84ToSK42)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ProjMolodensky_SK42ToWGS84)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Proj_SK42ToWGS84)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Ours_SK42ToWGS84)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Floor_FootpointBisection)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Ours_Footpoint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (!molodensky().pj || !helmert().pj)
        return 1;
    // the floor does the same work and lands within decimetres (the series' rounded radian and R
    // in place of M in the shift); the stricter floor also changes the ellipsoid, some metres
    printAgreement("Molodensky + tmerc, the floor", molodensky().pj);
    printAgreement("Helmert pipeline", helmert().pj);
    BenchSupport::TRatioReporter reporter;
    reporter.Title = "speed ratios (our points/s over the floor's, measured in this run; 1.00 means as fast)";
    reporter.Summary = [](const BenchSupport::TRatioReporter &r) {
        auto line = [&](const char *what, const char *ours, const char *floor) {
            BenchSupport::TRatioReporter::Ratio(what, r.Counter(ours, "items_per_second") / 1e6,
                                                r.Counter(floor, "items_per_second") / 1e6, "M points/s", ">= 1.0");
        };
        line("WGS84 -> SK-42 plane vs PROJ Molodensky", "BM_Ours_WGS84ToSK42", "BM_ProjMolodensky_WGS84ToSK42");
        line("SK-42 plane -> WGS84 vs PROJ Molodensky", "BM_Ours_SK42ToWGS84", "BM_ProjMolodensky_SK42ToWGS84");
        line("WGS84 -> SK-42 plane vs PROJ Helmert", "BM_Ours_WGS84ToSK42", "BM_Proj_WGS84ToSK42");
        line("SK-42 plane -> WGS84 vs PROJ Helmert", "BM_Ours_SK42ToWGS84", "BM_Proj_SK42ToWGS84");
        line("footpoint vs plain bisection", "BM_Ours_Footpoint", "BM_Floor_FootpointBisection");
    };
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
