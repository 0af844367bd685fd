#pragma once
// Angles in mils (6000 to the circle, clockwise from north: from X towards Y) and points on the
// plane of rectangular coordinates (X north, Y east, metres). The one home of the directional
// angle and the polar point: the calculation tasks, the burst grading and the points database
// all take them from here.
#include <numbers>
#include <optional>

// ---- angles in mils ------------------------------------------------------------------------------
double Norm6000(double a);                 // one correction in each direction
double Mod6000(double a);                  // full reduction with Floor
double ReverseMils(double a);              // the opposite direction: + 30-00, reduced to [0, 6000)
inline double MilsToRad(double mils) { return mils * std::numbers::pi / 3000.0; }
inline double RadToMils(double rad) { return rad * 3000.0 / std::numbers::pi; }
double DirAngleMils(double dX, double dY); // ArcTan2(dY, dX) in mils, Norm6000: [0, 6000)
// Direction from a station to an aiming point: 0 when they coincide (|dX|, |dY| < 1e-6).
double AimDirMils(double dX, double dY);

// ---- plane geometry ------------------------------------------------------------------------------
struct TPlanePoint {
    double X = 0;
    double Y = 0;
};
// The point at distance D (m) and directional angle alphaMils from (X0, Y0).
TPlanePoint PolarPoint(double X0, double Y0, double D, double alphaMils);
struct TRayIntersection {
    double X = 0, Y = 0;
    double D1 = 0, D2 = 0;   // distances from (X1, Y1) and (X2, Y2) to the intersection
};
// Lines through (X1, Y1) and (X2, Y2) with directions θ1, θ2 in radians (a direction and its
// opposite give the same line); empty when parallel. Exact for directions along the axes.
std::optional<TRayIntersection> IntersectRays(double X1, double Y1, double theta1,
                                              double X2, double Y2, double theta2);
