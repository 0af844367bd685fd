#pragma once
// Point types, angle-unit constants and the reference-ellipsoid catalogue shared by every geodesy
// module. Pure value types: nothing here allocates beyond the growable arrays.
#include <QString>
#include <numbers>
#include <vector>

// Angle units. Every geodesy routine carries angles in radians internally; π is std::numbers::pi
// everywhere. The products are the doubles nearest to the exact ratios (0.017453292519943295,
// 57.29577951308232, 206264.80624709636).
constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
// Radians → arc-seconds: rad × kRadToSec.
constexpr double kRadToSec = 648000.0 / std::numbers::pi;

// The nearest whole number, halves to the even neighbour (2.5 → 2, 3.5 → 4, −14.5 → −14), as
// the printed seconds of an angle and the meteo bulletins round. Exact for every finite double
// (4503599627370495.5 → 4503599627370496; above 2^52 every double is whole and comes back as
// it is); −0.5 gives +0. NaN and infinities come back unchanged.
double RoundHalfEven(double v);

struct TDoublePoint {
    double X = 0;
    double Y = 0;
};

// Three doubles seen four ways: rectangular (X north, Y east, Z height, metres), geodetic
// (phi, lam in radians, height in metres), its short form (B, L, H), and the planar pair
// pnt (X, Y) with elev (Z). All views share the same storage.
struct T3DPoint {
    double X = 0;
    double Y = 0;
    double Z = 0;

    constexpr T3DPoint() = default;
    constexpr T3DPoint(double x, double y, double z) : X(x), Y(y), Z(z) {}

    double &phi() { return X; }
    double &lam() { return Y; }
    double &height() { return Z; }
    double phi() const { return X; }
    double lam() const { return Y; }
    double height() const { return Z; }

    double &B() { return X; }
    double &L() { return Y; }
    double &H() { return Z; }
    double B() const { return X; }
    double L() const { return Y; }
    double H() const { return Z; }

    TDoublePoint pnt() const { return {X, Y}; }
    void setPnt(const TDoublePoint &p) { X = p.X; Y = p.Y; }
    double &elev() { return Z; }
    double elev() const { return Z; }

    bool operator==(const T3DPoint &) const = default;
};

// The constructor routine: a point from X, Y, Z (or B, L, H) in that order.
constexpr T3DPoint Make3DPoint(double X, double Y, double Z) { return T3DPoint(X, Y, Z); }

using T3dArray = std::vector<T3DPoint>;
using T3dMatrix = std::vector<T3dArray>;

// Reference ellipsoids; the ordinal indexes the catalogue.
enum TEllpsType : int {
    ellNone, ellMerit, ellSGS85, ellGRS80, ellIAU76, ellAiry, ellAPL49, ellNWL9D, ellModAriy,
    ellAndrae, ellAustSA, ellGRS67, ellBessel, ellBesselNamibia, ellClark66, ellClark80, ellCPM,
    ellDelambre, ellEngelis, ellEverest30, ellEverest48, ellEverest56, ellEverest69, ellEverestSS,
    ellFischer60, ellFischer60m, ellFischer68, ellHelmert, ellHough, ellInternational, ellKrass,
    ellKaula, ellLerch, ellMaupertius, ellNewInternational, ellPlessis, ellSEAsia, ellWalbeck,
    ellWGS60, ellWGS66, ellWGS72, ellWGS84, ellPZ90, ellSphere, ellMoon, ellMercury, ellVenus,
    ellMars, ellYupiter, ellSaturn, ellUran, ellNeptun, ellPluton, ellSun
};
constexpr int kEllipsoidCount = ellSun + 1;   // 54

// One catalogue row. Rf is the flattening itself, not its reciprocal. Rows defined by a and 1/f
// or by a and b derive the rest in double precision; the Krassovsky, WGS84 and PZ-90 rows hold
// stored values, on which the computing modules depend bit for bit (see MathExt.cpp).
struct TEllipsoidProperty {
    QString eName;
    double a = 0;         // semi-major axis, m
    double b = 0;         // semi-minor axis, m
    double e = 0;         // first eccentricity
    double es = 0;        // e²
    double one_es = 0;    // 1 − es
    double rone_es = 0;   // 1 / (1 − es)
    double ra = 0;        // 1 / a
    double Rf = 0;        // flattening
    QString Code;
};

// The catalogue row of a kind. An ordinal outside the enumeration gives the empty row (ellNone:
// a sphere of 6 000 000 m, e² = 0). Built once on first use, safe from any thread.
const TEllipsoidProperty &EllipsoidProperty(TEllpsType kind);

// The short ellipsoid record carried by the named coordinate systems (names and values only: the
// shifts compute on the catalogue rows).
struct TEllipsoid {
    QString Name;
    double a = 0;   // semi-major axis, m
    double f = 0;   // flattening
    double b() const { return a * (1.0 - f); }
};
TEllipsoid EllipsoidWGS84();        // "WGS84", 6378137, 1/298.257223563
TEllipsoid EllipsoidKrassovsky();   // "Красовского", 6378245, 1/298.3
// "PZ-90", 6378136, 1/298.25784 as published; the catalogue's PZ-90 row keeps 1/298.257, which
// puts its b 6 cm lower.
TEllipsoid EllipsoidPZ90();
