/*
 * Implements the value-type methods and the sphere and Web-Mercator formulas declared in
 * uGeoMath.h, with no shared state. The tile functions all rest on GeoToTilePos: GeoToTileXY
 * rounds its result to float, GeoToTile truncates and clamps that to a cell index, and TileToGeo
 * goes back through TilePosToGeo.
 */
#include "uGeoMath.h"
#include "MathExt.h"
#include <algorithm>
#include <cmath>

bool TGeoPoint::IsValid() const
{
    return Lat >= -90.0 && Lat <= 90.0 && Lon >= -180.0 && Lon <= 180.0;
}

QString TGeoPoint::ToString() const
{
    return QString::asprintf("%.6f, %.6f", Lat, Lon);
}

QString TTileCoord::ToKey() const
{
    return QString::asprintf("%d/%d/%d", Z, X, Y);
}

TGeoPoint TGeoBounds::Center() const
{
    return TGeoPoint{(North + South) / 2.0, (East + West) / 2.0};
}

bool TGeoBounds::Contains(const TGeoPoint &APoint) const
{
    return South <= APoint.Lat && APoint.Lat <= North && West <= APoint.Lon && APoint.Lon <= East;
}

bool TGeoBounds::IsValid() const
{
    return North > South && East > West;
}

TTilePos GeoToTilePos(const TGeoPoint &APoint, int AZoom)
{
    // ldexp(1, z) is exactly 2^z tiles per side, e.g. 8 at zoom 3.
    const double n = std::ldexp(1.0, AZoom);
    // Clamping first keeps tan and sec finite at the poles; at kMercatorMaxLat the log is about π,
    // so y comes out about 0.
    const double phi = std::clamp(APoint.Lat, -kMercatorMaxLat, kMercatorMaxLat) * kDegToRad;
    return TTilePos{(APoint.Lon + 180.0) / 360.0 * n,
                    (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0 * n};
}

TGeoPoint TilePosToGeo(double AX, double AY, int AZoom)
{
    const double n = std::ldexp(1.0, AZoom);
    // Inverse of the y formula: y = 0 gives about kMercatorMaxLat, y = n/2 the equator, y = n
    // about −kMercatorMaxLat.
    const double lat = std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * AY / n))) * 180.0 / std::numbers::pi;
    return TGeoPoint{lat, AX / n * 360.0 - 180.0};
}

TTileXY GeoToTileXY(const TGeoPoint &APoint, int AZoom)
{
    const TTilePos p = GeoToTilePos(APoint, AZoom);
    return TTileXY{float(p.X), float(p.Y)};
}

TTileCoord GeoToTile(const TGeoPoint &APoint, int AZoom)
{
    const TTileXY p = GeoToTileXY(APoint, AZoom);
    // A 64-bit shift, so n − 1 stays exact at any zoom an int32 tile index can hold.
    const int64_t n = int64_t(1) << AZoom;
    auto cell = [n](float v) {
        const double t = std::trunc(double(v));
        if (!(t >= 0.0))            // also catches NaN
            return int32_t(0);
        // Longitude 180 gives x = n exactly, e.g. 8 at zoom 3, which lands in the last column 7.
        if (t > double(n - 1))
            return int32_t(n - 1);
        return int32_t(t);
    };
    return TTileCoord{cell(p.X), cell(p.Y), AZoom};
}

TGeoPoint TileToGeo(const TTileCoord &ATile)
{
    // Integer positions are tile edges, so this is the tile's north-west corner.
    return TilePosToGeo(ATile.X, ATile.Y, ATile.Z);
}

double NormalizeLon(double ALon)
{
    if (!std::isfinite(ALon))
        return ALon;   // nothing sensible to wrap; the loops below would never end on infinity
    // Whole turns are taken off in one step first, so that a huge value cannot keep the loops
    // below busy; the result is the same as that of the plain loops.
    if (std::fabs(ALon) > 3600.0)
        ALon = std::fmod(ALon, 360.0);
    while (ALon > 180.0)
        ALon -= 360.0;
    while (ALon < -180.0)
        ALon += 360.0;
    return ALon;
}

double HaversineDistance(const TGeoPoint &P1, const TGeoPoint &P2)
{
    const double phi1 = P1.Lat * kDegToRad;
    const double phi2 = P2.Lat * kDegToRad;
    const double dPhi = (P2.Lat - P1.Lat) * kDegToRad;
    const double dLambda = (P2.Lon - P1.Lon) * kDegToRad;
    const double s1 = std::sin(dPhi / 2.0);
    const double s2 = std::sin(dLambda / 2.0);
    const double a = s1 * s1 + std::cos(phi1) * std::cos(phi2) * s2 * s2;
    // The clamp keeps a sum rounded just above 1 from making asin return NaN for antipodal points.
    return 2.0 * kEarthRadius * std::asin(std::sqrt(std::min(1.0, a)));
}

TGeoPoint DestinationPoint(const TGeoPoint &AStart, double ADistance, double ABearing)
{
    // Angular distance in radians on the sphere.
    const double delta = ADistance / kEarthRadius;
    const double theta = ABearing * kDegToRad;
    const double phi1 = AStart.Lat * kDegToRad;
    const double lambda1 = AStart.Lon * kDegToRad;
    const double phi2 = std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta));
    const double lambda2 = lambda1 + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                                std::cos(delta) - std::sin(phi1) * std::sin(phi2));
    return TGeoPoint{phi2 / kDegToRad, lambda2 / kDegToRad};
}

double MetersPerPixel(int AZoom, double ALat)
{
    // At zoom 0 on the equator: 40 075 016.686 / 256 ≈ 156 543 m per pixel; each zoom step halves
    // it.
    return std::cos(ALat * kDegToRad) * kEarthCircumference / (double(int64_t(1) << AZoom) * 256.0);
}
