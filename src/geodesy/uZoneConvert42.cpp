/*
 * Finds SK-42 zones and their float-rounded meridians, and re-expresses a plane point in a
 * neighbouring zone through B and L: inverse Gauss-Krüger in its own zone, then forward on the
 * neighbour's meridian.
 */
#include "uZoneConvert42.h"
#include "uGisCalc.h"
#include <algorithm>
#include <cmath>

int ZoneFromY(double Y)
{
    const double z = std::trunc(Y / 1000000.0);
    // The negated test also sends NaN to 0, since every comparison with NaN is false.
    if (!(z >= 1.0 && z <= 60.0))
        return 0;
    return static_cast<int>(z);
}

int ZoneFromLongitude(double lonDeg)
{
    const double z = std::floor(lonDeg / 6) + 1;
    // std::clamp would pass NaN through unchanged, so NaN is answered here; for example, 20° gives
    // floor(3.33) + 1 = 4.
    if (std::isnan(z))
        return 1;
    return static_cast<int>(std::clamp(z, 1.0, 60.0));
}

double ZoneCentralMeridian(int zone)
{
    return static_cast<double>(static_cast<float>((6.0 * zone - 3.0) * kDegToRad));
}

bool ConvertToNeighbourZone(double X, double Y, unsigned char direction, double &X2, double &Y2)
{
    const int zone = ZoneFromY(Y);
    if (zone == 0 || direction > 1)
        return false;
    const int target = direction == 0 ? zone - 1 : zone + 1;
    if (target < 1 || target > 60)
        return false;
    double B = 0, L = 0;
    if (!PlaneToGeoGK(X, EastingInZone(Y, zone), ZoneCentralMeridian(zone), B, L))
        return false;
    double x = 0, y = 0;
    if (!GeoToPlaneGK(B, L, ZoneCentralMeridian(target), x, y))
        return false;
    X2 = x;
    Y2 = FullY(target, y);
    return true;
}
