#include "MilGeometry.h"
#include <cmath>

double Norm6000(double a)
{
    if (a < 0)
        a += 6000;
    if (a >= 6000)
        a -= 6000;
    return a;
}

double Mod6000(double a)
{
    double r = a - std::floor(a / 6000.0) * 6000.0;
    if (r < 0)
        r += 6000;
    return r;
}

double ReverseMils(double a)
{
    // Mod6000 may give 6000 itself for a value just below a whole circle.
    const double b = Mod6000(a + 3000.0);
    return b >= 6000.0 ? b - 6000.0 : b;
}

double DirAngleMils(double dX, double dY)
{
    return Norm6000(std::atan2(dY, dX) * 3000.0 / std::numbers::pi);
}

double AimDirMils(double dX, double dY)
{
    if (std::fabs(dX) < 1e-6 && std::fabs(dY) < 1e-6)
        return 0.0;
    return DirAngleMils(dX, dY);
}

TPlanePoint PolarPoint(double X0, double Y0, double D, double alphaMils)
{
    const double a = alphaMils * std::numbers::pi / 3000.0;
    return {X0 + D * std::cos(a), Y0 + D * std::sin(a)};
}

std::optional<TRayIntersection> IntersectRays(double X1, double Y1, double theta1,
                                              double X2, double Y2, double theta2)
{
    // Parallel when the slopes agree; the sine of the angle between the lines also catches
    // directions on the Y axis (15-00, 45-00), whose tangents are huge and unequal.
    const double t1 = std::tan(theta1);
    const double t2 = std::tan(theta2);
    const double cross = std::sin(theta2 - theta1);
    if (std::fabs(t1 - t2) < 1e-6 || std::fabs(cross) < 1e-6)
        return std::nullopt;
    // The same point as the slope form X = (X1·t1 − X2·t2 − Y1 + Y2) / (t1 − t2), found along
    // each line as point i + s_i·(cos θi, sin θi). The slope form loses the point for a direction
    // along Y (huge tangent), and (Y − Y1) / sin θ1 gives 0/0 or noise for a direction along X
    // (00-00, 30-00); |s_i| is the distance itself.
    const double dX = X2 - X1;
    const double dY = Y2 - Y1;
    const double s1 = (dX * std::sin(theta2) - dY * std::cos(theta2)) / cross;
    const double s2 = (dX * std::sin(theta1) - dY * std::cos(theta1)) / cross;
    TRayIntersection r;
    r.X = X1 + s1 * std::cos(theta1);
    r.Y = Y1 + s1 * std::sin(theta1);
    r.D1 = std::fabs(s1);
    r.D2 = std::fabs(s2);
    return r;
}
