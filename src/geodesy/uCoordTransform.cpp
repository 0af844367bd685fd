/*
 * Defines the named geographic systems and converts between them. A pair of systems is converted
 * through the difference of their translations to WGS84. The file also projects WGS84 to the SK-42
 * plane and back, and WGS84 to UTM. While ExactDatum is enabled, the Krassovsky-to-WGS84 (or
 * PZ-90) pairs and both plane functions hand over to ExactDatum. Other pairs, such as SK-42 to
 * SK-63, still take the translation path. The WGS84 and SK-42 systems of the plane functions are
 * built once, in a function-local static.
 */
#include "uCoordTransform.h"
#include "uExactDatum.h"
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
    // Only Name is compared and the Ellipsoid member is never read, so a renamed system falls to
    // ellNone.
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
    // Each system's translation is to WGS84, so their difference goes straight from src to dst.
    // For example, SK-42 to SK-63 gives 23.92 − 24, −141.27 + 141, −80.9 + 81 = −0.08, −0.27, 0.1.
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
    // A function-local static is initialised once, even with concurrent first calls, and the
    // lookups by name are skipped on later calls.
    static const TMapSystems systems;
    return systems;
}

} // namespace

TGeoCoord ConvertGeo(const TCoordSystem &src, const TCoordSystem &dst, double latDeg, double lonDeg, double h)
{
    const TEllpsType srcKind = EllipsoidKindOf(src), dstKind = EllipsoidKindOf(dst);
    if (ExactDatum::Enabled()) {
        // SK-42 and SK-63 share one datum; PZ-90 is taken as WGS84 here as it is without the switch
        const auto onKrass = [](TEllpsType k) { return k == ellKrass; };
        const auto onWgs = [](TEllpsType k) { return k == ellWGS84 || k == ellPZ90; };
        // ExactDatum covers only these two directions. Pairs on the same side, such as SK-42 ↔
        // SK-63 or WGS84 ↔ PZ-90, fall through to the translation difference.
        if (onKrass(srcKind) && onWgs(dstKind))
            return ExactDatum::SK42ToWGS84(latDeg, lonDeg, h);
        if (onWgs(srcKind) && onKrass(dstKind))
            return ExactDatum::WGS84ToSK42(latDeg, lonDeg, h);
    }
    return convertGeo(src, srcKind, dst, dstKind, latDeg, lonDeg, h);
}

TPlaneCoord WGS84ToSK42Plane(double latDeg, double lonDeg)
{
    if (ExactDatum::Enabled())
        return ExactDatum::WGS84ToSK42Plane(latDeg, lonDeg);
    TPlaneCoord out;
    if (!std::isfinite(latDeg) || !std::isfinite(lonDeg))
        return out;
    const TMapSystems &m = mapSystems();
    // The height is fed as 0 and the shifted height is not used, because the plane result carries
    // none.
    const TGeoCoord g = convertGeo(m.wgs84, m.wgs84Kind, m.sk42, m.sk42Kind, latDeg, lonDeg, 0);
    double lon = g.Lon;
    // A western longitude is moved onto 0 … 360 so that it both chooses the zone and is projected:
    // −170 becomes 190.
    if (lon < 0)
        lon += 360;
    const int zone = ZoneFromLongitude(lon);
    double x = 0, y = 0;
    if (GeoToPlaneGK(g.Lat * kDegToRad, lon * kDegToRad, ZoneCentralMeridian(zone), x, y)) {
        out.X = x;
        out.Y = FullY(zone, y);
    }
    // The zone is set even if the series fails, and X and Y then stay zero.
    out.Zone = zone;
    return out;
}

TGeoCoord SK42PlaneToWGS84(double X, double Y, int zone)
{
    if (ExactDatum::Enabled())
        return ExactDatum::SK42PlaneToWGS84(X, Y, zone);
    double B = 0, L = 0;
    // The zone is used as passed, not read from Y. If the inverse fails, the result is all zeros.
    if (!PlaneToGeoGK(X, EastingInZone(Y, zone), ZoneCentralMeridian(zone), B, L))
        return {};
    const TMapSystems &m = mapSystems();
    const TGeoCoord g = convertGeo(m.sk42, m.sk42Kind, m.wgs84, m.wgs84Kind, B * kRadToDeg, L * kRadToDeg, 0);
    return {g.Lat, g.Lon, 0};
}

int UtmZoneOf(double latDeg, double lonDeg)
{
    if (!std::isfinite(latDeg) || !std::isfinite(lonDeg) || latDeg < -80.0 || latDeg > 84.0)
        return 0;
    // This wraps the longitude onto −180 … 180: 190 gives fmod(370, 360) = 10, then −170.
    double lon = std::fmod(lonDeg + 180.0, 360.0);
    if (lon < 0)
        lon += 360.0;
    lon -= 180.0;   // −180 ≤ lon < 180
    // The southern Norway exception: zone 32 widens west to 3° E between 56° and 64° N.
    if (latDeg >= 56.0 && latDeg < 64.0 && lon >= 3.0 && lon < 12.0)
        return 32;
    // The Svalbard exception, where the latitude check above has already capped the band at 84° N.
    if (latDeg >= 72.0 && lon >= 0.0 && lon < 42.0) {
        if (lon < 9.0)
            return 31;
        if (lon < 21.0)
            return 33;
        if (lon < 33.0)
            return 35;
        return 37;
    }
    // For example, 37° gives floor(217 / 6) + 1 = 37. The min keeps a longitude rounding up to 180
    // from yielding 61.
    return std::min(60, int(std::floor((lon + 180.0) / 6.0)) + 1);
}

TUtmCoord WGS84ToUTM(double latDeg, double lonDeg)
{
    TUtmCoord r;
    const int zone = UtmZoneOf(latDeg, lonDeg);
    if (zone == 0)
        return r;
    constexpr double a = 6378137.0;
    constexpr double f = 1.0 / 298.257223563;
    constexpr double k0 = 0.9996;
    const double n = f / (2.0 - f);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    // A is the rectifying radius and alpha the Krüger coefficients in the third flattening n.
    const double A = a / (1.0 + n) * (1.0 + n2 / 4.0 + n4 / 64.0 + n6 / 256.0);
    const double alpha[6] = {
        n / 2.0 - 2.0 * n2 / 3.0 + 5.0 * n3 / 16.0 + 41.0 * n4 / 180.0 - 127.0 * n5 / 288.0 + 7891.0 * n6 / 37800.0,
        13.0 * n2 / 48.0 - 3.0 * n3 / 5.0 + 557.0 * n4 / 1440.0 + 281.0 * n5 / 630.0 - 1983433.0 * n6 / 1935360.0,
        61.0 * n3 / 240.0 - 103.0 * n4 / 140.0 + 15061.0 * n5 / 26880.0 + 167603.0 * n6 / 181440.0,
        49561.0 * n4 / 161280.0 - 179.0 * n5 / 168.0 + 6601661.0 * n6 / 7257600.0,
        34729.0 * n5 / 80640.0 - 3418889.0 * n6 / 1995840.0,
        212378941.0 * n6 / 319334400.0,
    };
    const double e = std::sqrt(f * (2.0 - f));
    const double phi = latDeg * kDegToRad;
    // The zone's meridian is zone·6 − 183, so zone 31 has its meridian at 3°.
    double dLon = lonDeg - (zone * 6.0 - 183.0);
    dLon = std::remainder(dLon, 360.0);   // the zone's meridian may lie across ±180°
    const double lambda = dLon * kDegToRad;
    const double sinPhi = std::sin(phi);
    // t is the tangent of the conformal latitude.
    const double t = std::sinh(std::atanh(sinPhi) - e * std::atanh(e * sinPhi));
    // These give the spherical transverse Mercator coordinates of the conformal point, which the
    // alpha series then corrects.
    const double xi0 = std::atan2(t, std::cos(lambda));
    const double eta0 = std::atanh(std::sin(lambda) / std::sqrt(1.0 + t * t));
    double xi = xi0, eta = eta0;
    for (int j = 1; j <= 6; ++j) {
        xi += alpha[j - 1] * std::sin(2.0 * j * xi0) * std::cosh(2.0 * j * eta0);
        eta += alpha[j - 1] * std::cos(2.0 * j * xi0) * std::sinh(2.0 * j * eta0);
    }
    r.Zone = zone;
    r.North = latDeg >= 0.0;
    r.Easting = 500000.0 + k0 * A * eta;
    // Latitude 0 counts as north, and only the southern hemisphere gets the 10 000 000 m offset.
    r.Northing = (r.North ? 0.0 : 10000000.0) + k0 * A * xi;
    return r;
}
