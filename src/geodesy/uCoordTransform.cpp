#include "uCoordTransform.h"
#include "uGisCalc.h"
#include "uZoneConvert42.h"
#include <algorithm>
#include <cmath>

TCoordSystem CreateWGS84System()
{
    return {QStringLiteral("WGS84"), EllipsoidWGS84(), {}, false};
}

TCoordSystem CreateSK42GeoSystem()
{
    TCoordSystem s{QStringLiteral("СК-42 (геогр.)"), EllipsoidKrassovsky(), {}, false};
    s.Helmert.Tx = 23.92;
    s.Helmert.Ty = -141.27;
    s.Helmert.Tz = -80.9;
    return s;
}

TCoordSystem CreateSK63GeoSystem()
{
    TCoordSystem s{QStringLiteral("СК-63 (геогр.)"), EllipsoidKrassovsky(), {}, false};
    s.Helmert.Tx = 24;
    s.Helmert.Ty = -141;
    s.Helmert.Tz = -81;
    return s;
}

TCoordSystem CreatePZ90System()
{
    return {QStringLiteral("PZ-90"), EllipsoidPZ90(), {}, false};
}

TEllpsType EllipsoidKindOf(const TCoordSystem &system)
{
    if (system.Name == QLatin1String("WGS84"))
        return ellWGS84;
    if (system.Name == QStringLiteral("СК-42 (геогр.)") || system.Name == QStringLiteral("СК-63 (геогр.)"))
        return ellKrass;
    if (system.Name == QLatin1String("PZ-90"))
        return ellPZ90;
    return ellNone;
}

namespace {

// ConvertGeo with the two systems' ellipsoid kinds already looked up.
TGeoCoord convertGeo(const TCoordSystem &src, TEllpsType srcKind, const TCoordSystem &dst, TEllpsType dstKind,
                     double latDeg, double lonDeg, double h)
{
    const T3DPoint p(latDeg * kDegToRad, lonDeg * kDegToRad, h);
    const TDatumParam shift{src.Helmert.Tx - dst.Helmert.Tx, src.Helmert.Ty - dst.Helmert.Ty,
                            src.Helmert.Tz - dst.Helmert.Tz};
    const T3DPoint r = TransformDatum(p, srcKind, dstKind, shift);
    return {r.B() * kRadToDeg, r.L() * kRadToDeg, r.H()};
}

// The two systems of the map conversions, built once (they never change).
struct TMapSystems {
    TCoordSystem wgs84 = CreateWGS84System(), sk42 = CreateSK42GeoSystem();
    TEllpsType wgs84Kind = EllipsoidKindOf(wgs84), sk42Kind = EllipsoidKindOf(sk42);
};
const TMapSystems &mapSystems()
{
    static const TMapSystems systems;
    return systems;
}

} // namespace

TGeoCoord ConvertGeo(const TCoordSystem &src, const TCoordSystem &dst, double latDeg, double lonDeg, double h)
{
    return convertGeo(src, EllipsoidKindOf(src), dst, EllipsoidKindOf(dst), latDeg, lonDeg, h);
}

TPlaneCoord WGS84ToSK42Plane(double latDeg, double lonDeg)
{
    TPlaneCoord out;
    if (!std::isfinite(latDeg) || !std::isfinite(lonDeg))
        return out;
    const TMapSystems &m = mapSystems();
    const TGeoCoord g = convertGeo(m.wgs84, m.wgs84Kind, m.sk42, m.sk42Kind, latDeg, lonDeg, 0);
    double lon = g.Lon;
    if (lon < 0)
        lon += 360;
    const int zone = ZoneFromLongitude(lon);
    double x = 0, y = 0;
    if (GeoToPlaneGK(g.Lat * kDegToRad, lon * kDegToRad, ZoneCentralMeridian(zone), x, y)) {
        out.X = x;
        out.Y = FullY(zone, y);
    }
    out.Zone = zone;
    return out;
}

TGeoCoord SK42PlaneToWGS84(double X, double Y, int zone)
{
    double B = 0, L = 0;
    if (!PlaneToGeoGK(X, EastingInZone(Y, zone), ZoneCentralMeridian(zone), B, L))
        return {};
    const TMapSystems &m = mapSystems();
    const TGeoCoord g = convertGeo(m.sk42, m.sk42Kind, m.wgs84, m.wgs84Kind, B * kRadToDeg, L * kRadToDeg, 0);
    return {g.Lat, g.Lon, 0};
}
