#include "uCoordConvert.h"
#include "uZoneConvert42.h"
#include <algorithm>
#include <cmath>

T3DPoint ConvertCoordinates(const QString &srcName, const QString &dstName, const T3DPoint &point,
                            const QString &inFormat)
{
    static const QString kWGS84 = QStringLiteral("WGS84");
    static const QString kSK42 = QStringLiteral("СК-42");

    // 1. into WGS84 geodetic radians
    T3DPoint p = point;
    if (srcName == kWGS84) {
        if (inFormat == QStringLiteral("Градусы (десятичные)") || inFormat == QStringLiteral("Градусы-минуты-секунды")) {
            p.B() = point.B() * kDegToRad;
            p.L() = point.L() * kDegToRad;
        }
    } else if (srcName == kSK42) {
        const double z = std::trunc(point.Y / 1000000.0);
        if (!(z >= 1.0 && z <= 60.0))
            throw EGeodesyError(QStringLiteral("Некорректная координата Y СК-42"));
        const int zone = static_cast<int>(z);
        double B = 0, L = 0;
        if (!PlaneToGeoGK(point.X, point.Y - zone * 1000000.0 - 500000.0, ZoneCentralMeridian(zone), B, L))
            throw EGeodesyError(QStringLiteral("Ошибка обратного преобразования СК-42"));
        p = TransformDatum(T3DPoint(B, L, point.Z), ellKrass, ellWGS84, {28, -130, -95});
    }

    // 2. out of WGS84
    if (dstName == kSK42) {
        const T3DPoint k = TransformDatum(p, ellWGS84, ellKrass, {-28, 130, 95});
        double lonDeg = k.L() * kRadToDeg;
        double lon = k.L();
        if (lonDeg < 0) {
            lonDeg += 360;
            lon = lonDeg * kDegToRad;
        }
        const double zf = std::floor(lonDeg / 6) + 1;
        const int zone = std::isnan(zf) ? 1 : static_cast<int>(std::clamp(zf, 1.0, 60.0));
        // the longitude that chose the zone is the one projected: a western longitude taken
        // as it stands would lie 360° away from the central meridian of its zone
        double x = 0, y = 0;
        if (!GeoToPlaneGK(k.B(), lon, ZoneCentralMeridian(zone), x, y))
            throw EGeodesyError(QStringLiteral("Ошибка прямого преобразования СК-42"));
        return T3DPoint(x, y + zone * 1000000.0 + 500000.0, k.H());
    }
    return p;
}
