/*
 * Converts one point in two stages, first into WGS84 geodetic radians and then out of WGS84 into
 * the destination. The source is a WGS84 point, or an SK-42 plane point whose zone is read from Y;
 * an SK-42 point is inverted to Krassovsky geographic and shifted. For an SK-42 destination the
 * point is shifted back and projected. ExactDatum::Enabled() is read once, so both stages use the
 * same method.
 */
#include "uCoordConvert.h"
#include "uExactDatum.h"
#include "uZoneConvert42.h"
#include <algorithm>
#include <cmath>

T3DPoint ConvertCoordinates(const QString &srcName, const QString &dstName, const T3DPoint &point,
                            const QString &inFormat)
{
    static const QString kWGS84 = QStringLiteral("WGS84");
    static const QString kSK42 = QStringLiteral("СК-42");

    // 1. into WGS84 geodetic radians
    const bool exact = ExactDatum::Enabled();
    // Starting from a copy lets any other source name pass through unchanged; a WGS84 point given
    // in radians is also kept as it stands.
    T3DPoint p = point;
    if (srcName == kWGS84) {
        if (inFormat == QStringLiteral("Градусы (десятичные)") || inFormat == QStringLiteral("Градусы-минуты-секунды")) {
            p.B() = point.B() * kDegToRad;
            p.L() = point.L() * kDegToRad;
        }
    } else if (srcName == kSK42) {
        // A zero here means the millions of Y name no zone 1 … 60, so no meridian can be chosen
        // for the inverse.
        const int zone = ZoneFromY(point.Y);
        if (zone == 0)
            throw EGeodesyError(QStringLiteral("Некорректная координата Y СК-42"));
        if (exact) {
            const TGeoCoord g = ExactDatum::SK42PlaneToGeo(point.X, point.Y, zone);
            const TGeoCoord w = ExactDatum::SK42ToWGS84(g.Lat, g.Lon, point.Z);
            p = T3DPoint(w.Lat * kDegToRad, w.Lon * kDegToRad, w.H);
        } else {
            double B = 0, L = 0;
            if (!PlaneToGeoGK(point.X, EastingInZone(point.Y, zone), ZoneCentralMeridian(zone), B, L))
                throw EGeodesyError(QStringLiteral("Ошибка обратного преобразования СК-42"));
            // Krassovsky to WGS84 uses these translations; the way back uses their negations, so a
            // round trip reverses the same shift.
            p = TransformDatum(T3DPoint(B, L, point.Z), ellKrass, ellWGS84, {28, -130, -95});
        }
    }

    // 2. out of WGS84
    if (dstName == kSK42 && exact) {
        // ExactDatum works in degrees, so the radians from stage 1 are scaled here.
        const TGeoCoord k = ExactDatum::WGS84ToSK42(p.B() * kRadToDeg, p.L() * kRadToDeg, p.H());
        if (!std::isfinite(k.Lat) || !std::isfinite(k.Lon))   // the caller tells what is wrong
            return T3DPoint(k.Lat, k.Lon, k.H);
        const TPlaneCoord xy = ExactDatum::SK42GeoToPlane(k.Lat, k.Lon);
        if (xy.Zone == 0)
            throw EGeodesyError(QStringLiteral("Ошибка прямого преобразования СК-42"));
        return T3DPoint(xy.X, xy.Y, k.H);
    }
    if (dstName == kSK42) {
        const T3DPoint k = TransformDatum(p, ellWGS84, ellKrass, {-28, 130, 95});
        double lonDeg = k.L() * kRadToDeg;
        double lon = k.L();
        if (lonDeg < 0) {
            lonDeg += 360;
            lon = lonDeg * kDegToRad;
        }
        const int zone = ZoneFromLongitude(lonDeg);
        // the longitude that chose the zone is the one projected: a western longitude taken
        // as it stands would lie 360° away from the central meridian of its zone
        double x = 0, y = 0;
        if (!GeoToPlaneGK(k.B(), lon, ZoneCentralMeridian(zone), x, y))
            throw EGeodesyError(QStringLiteral("Ошибка прямого преобразования СК-42"));
        return T3DPoint(x, FullY(zone, y), k.H());
    }
    // This is WGS84 radians for any destination other than SK-42, or the input itself when the
    // source name matched neither system.
    return p;
}
