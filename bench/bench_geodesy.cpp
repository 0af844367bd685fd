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
// The exact datum option (uExactDatum) beside PROJ doing the same work: the state transformation
// EPSG:5044 (geocentric, seven-parameter Helmert in the coordinate-frame convention, back to
// geodetic) and, for the plane, the exact transverse Mercator on the zone's true meridian:
//   exact geographic  ExactDatum::WGS84ToSK42 / SK42ToWGS84   vs the EPSG:5044 pipeline both ways
//   exact plane       ExactDatum::WGS84ToSK42Plane / SK42PlaneToWGS84 vs the same + tmerc
// Run: ./bench_geodesy
#include "BenchSupport.h"
#include "uCoordTransform.h"
#include "uExactDatum.h"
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

// Every point through AConvert once per iteration, adding up what it returns so that the work
// is not optimised away; the points per second are the figure.
template <class Point, class Convert>
void eachPoint(benchmark::State &state, const std::vector<Point> &APoints, Convert AConvert)
{
    for (auto _ : state) {
        double sum = 0;
        for (const Point &p : APoints)
            sum += AConvert(p);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(APoints.size()));
}

void projForward(benchmark::State &state, PJ *pj)
{
    eachPoint(state, geoPoints(), [&](const Geo &g) {
        const PJ_COORD c = proj_trans(pj, PJ_FWD, proj_coord(g.lon, g.lat, 0, 0));
        return c.enu.e + c.enu.n;
    });
}

void projInverse(benchmark::State &state, PJ *pj)
{
    eachPoint(state, planePoints(), [&](const Plane &p) {
        const PJ_COORD c = proj_trans(pj, PJ_INV, proj_coord(p.Y, p.X, 0, 0));
        return c.lp.lam + c.lp.phi;
    });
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
    eachPoint(state, geoPoints(), [&](const Geo &g) {
        const TPlaneCoord p = WGS84ToSK42Plane(g.lat, g.lon);
        return p.X + p.Y;
    });
}

void BM_ProjMolodensky_WGS84ToSK42(benchmark::State &state) { projForward(state, molodensky().pj); }
void BM_Proj_WGS84ToSK42(benchmark::State &state) { projForward(state, helmert().pj); }

void BM_Ours_SK42ToWGS84(benchmark::State &state)
{
    eachPoint(state, planePoints(), [&](const Plane &p) {
        const TGeoCoord g = SK42PlaneToWGS84(p.X, p.Y, 5);
        return g.Lat + g.Lon;
    });
}

void BM_ProjMolodensky_SK42ToWGS84(benchmark::State &state) { projInverse(state, molodensky().pj); }
void BM_Proj_SK42ToWGS84(benchmark::State &state) { projInverse(state, helmert().pj); }

// ---- the exact datum option beside PROJ's EPSG:5044

// PROJ's steps of EPSG:5044 (projinfo -k operation EPSG:5044) without the axis swap, fed
// longitude and latitude in degrees; optionally followed by zone 5's transverse Mercator.
struct Proj5044 {
    PJ_CONTEXT *ctx = proj_context_create();
    PJ *pj = nullptr;
    explicit Proj5044(bool plane)
    {
        const std::string helmert = "+proj=helmert +x=23.57 +y=-140.95 +z=-79.8 +rx=0 +ry=-0.35 +rz=-0.79 +s=-0.22 "
                                    "+convention=coordinate_frame";
        // geographic: SK-42 → WGS84 forward, as EPSG:5044 runs; plane: WGS84 → SK-42 (the same
        // steps the other way), then zone 5's transverse Mercator on its true meridian
        const std::string def =
            plane ? "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=push +v_3 "
                    "+step +proj=cart +ellps=WGS84 +step +inv " + helmert + " +step +inv +proj=cart +ellps=krass "
                    "+step +proj=pop +v_3 +step +proj=tmerc +ellps=krass +lat_0=0 +lon_0=27 +k=1 +x_0=5500000 +y_0=0"
                  : "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=push +v_3 "
                    "+step +proj=cart +ellps=krass +step " + helmert + " +step +inv +proj=cart +ellps=WGS84 "
                    "+step +proj=pop +v_3 +step +proj=unitconvert +xy_in=rad +xy_out=deg";
        pj = proj_create(ctx, def.c_str());
        if (!pj)
            std::fprintf(stderr, "PROJ refused the pipeline %s\n", def.c_str());
    }
    ~Proj5044()
    {
        proj_destroy(pj);
        proj_context_destroy(ctx);
    }
};
Proj5044 &proj5044Geo()
{
    static Proj5044 p(false);
    return p;
}
Proj5044 &proj5044Plane()
{
    static Proj5044 p(true);
    return p;
}

const std::vector<Plane> &exactPlanePoints()
{
    static const std::vector<Plane> pts = [] {
        std::vector<Plane> v;
        v.reserve(kPoints);
        for (const Geo &g : geoPoints()) {
            const TPlaneCoord p = ExactDatum::WGS84ToSK42Plane(g.lat, g.lon);
            v.push_back({p.X, p.Y});
        }
        return v;
    }();
    return pts;
}

void BM_Exact_GeoWGS84ToSK42(benchmark::State &state)
{
    eachPoint(state, geoPoints(), [&](const Geo &g) {
        const TGeoCoord k = ExactDatum::WGS84ToSK42(g.lat, g.lon, 0);
        return k.Lat + k.Lon;
    });
}

void BM_Exact_GeoSK42ToWGS84(benchmark::State &state)
{
    eachPoint(state, geoPoints(), [&](const Geo &g) {
        const TGeoCoord w = ExactDatum::SK42ToWGS84(g.lat, g.lon, 0);
        return w.Lat + w.Lon;
    });
}

void proj5044Geographic(benchmark::State &state, PJ_DIRECTION dir)
{
    PJ *pj = proj5044Geo().pj;
    eachPoint(state, geoPoints(), [&](const Geo &g) {
        const PJ_COORD c = proj_trans(pj, dir, proj_coord(g.lon, g.lat, 0, 0));
        return c.lp.lam + c.lp.phi;
    });
}
void BM_Proj5044_GeoWGS84ToSK42(benchmark::State &state) { proj5044Geographic(state, PJ_INV); }
void BM_Proj5044_GeoSK42ToWGS84(benchmark::State &state) { proj5044Geographic(state, PJ_FWD); }

void BM_Exact_PlaneFromWGS84(benchmark::State &state)
{
    eachPoint(state, geoPoints(), [&](const Geo &g) {
        const TPlaneCoord p = ExactDatum::WGS84ToSK42Plane(g.lat, g.lon);
        return p.X + p.Y;
    });
}

void BM_Exact_PlaneToWGS84(benchmark::State &state)
{
    eachPoint(state, exactPlanePoints(), [&](const Plane &p) {
        const TGeoCoord g = ExactDatum::SK42PlaneToWGS84(p.X, p.Y, 5);
        return g.Lat + g.Lon;
    });
}

void BM_Proj5044_PlaneFromWGS84(benchmark::State &state) { projForward(state, proj5044Plane().pj); }

void BM_Proj5044_PlaneToWGS84(benchmark::State &state)
{
    PJ *pj = proj5044Plane().pj;
    eachPoint(state, exactPlanePoints(), [&](const Plane &p) {
        const PJ_COORD c = proj_trans(pj, PJ_INV, proj_coord(p.Y, p.X, 0, 0));
        return c.lp.lam + c.lp.phi;
    });
}

// How far the exact option lands from PROJ's EPSG:5044 over the first 10 000 points, metres.
void printExactAgreement()
{
    double geo = 0, fwd = 0, inv = 0;
    for (int i = 0; i < 10000; ++i) {
        const Geo g = geoPoints()[i];
        const Plane p = exactPlanePoints()[i];
        const PJ_COORD k = proj_trans(proj5044Geo().pj, PJ_INV, proj_coord(g.lon, g.lat, 0, 0));
        const TGeoCoord o = ExactDatum::WGS84ToSK42(g.lat, g.lon, 0);
        geo = std::max(geo, std::hypot((k.lp.phi - o.Lat) * 111320.0, (k.lp.lam - o.Lon) * 111320.0 * std::cos(g.lat * kDegToRad)));
        const PJ_COORD c = proj_trans(proj5044Plane().pj, PJ_FWD, proj_coord(g.lon, g.lat, 0, 0));
        fwd = std::max(fwd, std::hypot(c.enu.e - p.Y, c.enu.n - p.X));
        const PJ_COORD b = proj_trans(proj5044Plane().pj, PJ_INV, proj_coord(p.Y, p.X, 0, 0));
        const TGeoCoord w = ExactDatum::SK42PlaneToWGS84(p.X, p.Y, 5);
        inv = std::max(inv, std::hypot((b.lp.phi - w.Lat) * 111320.0, (b.lp.lam - w.Lon) * 111320.0 * std::cos(g.lat * kDegToRad)));
    }
    std::printf("exact option vs PROJ EPSG:5044 over 10000 points: geographic within %.1e m, plane forward within "
                "%.1e m, inverse within %.1e m\n", geo, fwd, inv);
}

void BM_Ours_Footpoint(benchmark::State &state)
{
    eachPoint(state, planePoints(), [](const Plane &p) { return FootpointLatitudeGK(p.X); });
}

void BM_Floor_FootpointBisection(benchmark::State &state)
{
    eachPoint(state, planePoints(), [](const Plane &p) { return FootpointLatitudeGKBisection(p.X); });
}

BENCHMARK(BM_ProjMolodensky_WGS84ToSK42)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Proj_WGS84ToSK42)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Ours_WGS84ToSK42)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ProjMolodensky_SK42ToWGS84)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Proj_SK42ToWGS84)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Ours_SK42ToWGS84)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Floor_FootpointBisection)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Ours_Footpoint)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Proj5044_GeoWGS84ToSK42)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Exact_GeoWGS84ToSK42)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Proj5044_GeoSK42ToWGS84)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Exact_GeoSK42ToWGS84)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Proj5044_PlaneFromWGS84)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Exact_PlaneFromWGS84)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Proj5044_PlaneToWGS84)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Exact_PlaneToWGS84)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (!molodensky().pj || !helmert().pj || !proj5044Geo().pj || !proj5044Plane().pj)
        return 1;
    // the floor does the same work and lands within decimetres (the series' rounded radian and R
    // in place of M in the shift); the stricter floor also changes the ellipsoid, some metres
    printAgreement("Molodensky + tmerc, the floor", molodensky().pj);
    printAgreement("Helmert pipeline", helmert().pj);
    printExactAgreement();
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
        line("exact WGS84 -> SK-42 geographic vs PROJ EPSG:5044", "BM_Exact_GeoWGS84ToSK42", "BM_Proj5044_GeoWGS84ToSK42");
        line("exact SK-42 -> WGS84 geographic vs PROJ EPSG:5044", "BM_Exact_GeoSK42ToWGS84", "BM_Proj5044_GeoSK42ToWGS84");
        line("exact WGS84 -> SK-42 plane vs PROJ EPSG:5044 + tmerc", "BM_Exact_PlaneFromWGS84", "BM_Proj5044_PlaneFromWGS84");
        line("exact SK-42 plane -> WGS84 vs PROJ EPSG:5044 + tmerc", "BM_Exact_PlaneToWGS84", "BM_Proj5044_PlaneToWGS84");
    };
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
