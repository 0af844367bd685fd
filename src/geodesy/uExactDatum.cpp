#include "uExactDatum.h"
#include "uZoneConvert42.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace {

std::atomic<bool> gEnabled{false};

constexpr double kArcSecToRad = std::numbers::pi / (180.0 * 3600.0);

// Krassovsky 1940 and WGS 84
constexpr double kKrassA = 6378245.0;
constexpr double kKrassF = 1.0 / 298.3;
constexpr double kWgsA = 6378137.0;
constexpr double kWgsF = 1.0 / 298.257223563;
constexpr double kKrassEs = kKrassF * (2.0 - kKrassF);
constexpr double kWgsEs = kWgsF * (2.0 - kWgsF);

// GOST R 51794-2008, SK-42 → WGS84, coordinate-frame rotation
constexpr double kTx = 23.57, kTy = -140.95, kTz = -79.8;
constexpr double kRx = 0.0 * kArcSecToRad, kRy = -0.35 * kArcSecToRad, kRz = -0.79 * kArcSecToRad;
constexpr double kScale = 1.0 - 0.22e-6;

// The rotation of the coordinate-frame convention in its small-angle form:
//   | 1   rz  −ry |
//   | −rz  1   rx |
//   | ry  −rx  1  |
constexpr double R00 = 1, R01 = kRz, R02 = -kRy;
constexpr double R10 = -kRz, R11 = 1, R12 = kRx;
constexpr double R20 = kRy, R21 = -kRx, R22 = 1;

// SK-42's geocentric frame into WGS84's, and back.
T3DPoint helmertForward(const T3DPoint &p)
{
    return T3DPoint(kScale * (R00 * p.X + R01 * p.Y + R02 * p.Z) + kTx,
                    kScale * (R10 * p.X + R11 * p.Y + R12 * p.Z) + kTy,
                    kScale * (R20 * p.X + R21 * p.Y + R22 * p.Z) + kTz);
}
T3DPoint helmertInverse(const T3DPoint &p)
{
    const double x = (p.X - kTx) / kScale, y = (p.Y - kTy) / kScale, z = (p.Z - kTz) / kScale;
    return T3DPoint(R00 * x + R10 * y + R20 * z, R01 * x + R11 * y + R21 * z, R02 * x + R12 * y + R22 * z);
}

// The output longitude put on the branch of the input one (the shift is a few seconds of arc).
double sameBranch(double lonInDeg, double lonOutDeg)
{
    return lonInDeg + std::remainder(lonOutDeg - lonInDeg, 360.0);
}

TGeoCoord transform(double latDeg, double lonDeg, double h, bool toWgs)
{
    if (!(std::fabs(latDeg) <= 90.0)) {   // no position (NaN too): sine and cosine would make one up
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan};
    }
    const double aSrc = toWgs ? kKrassA : kWgsA, esSrc = toWgs ? kKrassEs : kWgsEs;
    const double aDst = toWgs ? kWgsA : kKrassA, esDst = toWgs ? kWgsEs : kKrassEs;
    const T3DPoint c = ExactDatum::GeodeticToGeocentric(latDeg * kDegToRad, lonDeg * kDegToRad, h, aSrc, esSrc);
    const T3DPoint t = toWgs ? helmertForward(c) : helmertInverse(c);
    const T3DPoint g = ExactDatum::GeocentricToGeodetic(t.X, t.Y, t.Z, aDst, esDst);
    return {g.B() * kRadToDeg, sameBranch(lonDeg, g.L() * kRadToDeg), g.H()};
}

// The exact transverse Mercator of Krassovsky's ellipsoid, scale 1 on the central meridian:
// Krüger's series in the third flattening to n⁶ (Karney 2011), summed by Clenshaw's recurrence in
// complex arithmetic; the way back takes the conformal latitude to the geodetic one by its own
// series to n⁶ (Krüger, Engsager), summed the same way.
struct TKrassTM
{
    double A = 0;           // rectifying radius
    double e = 0;           // first eccentricity
    double alpha[6] = {};   // conformal → rectifying
    double beta[6] = {};    // rectifying → conformal
    double gamma[6] = {};   // conformal latitude → geodetic latitude

    TKrassTM()
    {
        const double n = kKrassF / (2.0 - kKrassF);
        const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
        A = kKrassA / (1.0 + n) * (1.0 + n2 / 4.0 + n4 / 64.0 + n6 / 256.0);
        e = std::sqrt(kKrassEs);
        alpha[0] = n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180 - 127 * n5 / 288 + 7891 * n6 / 37800;
        alpha[1] = 13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440 + 281 * n5 / 630 - 1983433 * n6 / 1935360;
        alpha[2] = 61 * n3 / 240 - 103 * n4 / 140 + 15061 * n5 / 26880 + 167603 * n6 / 181440;
        alpha[3] = 49561 * n4 / 161280 - 179 * n5 / 168 + 6601661 * n6 / 7257600;
        alpha[4] = 34729 * n5 / 80640 - 3418889 * n6 / 1995840;
        alpha[5] = 212378941 * n6 / 319334400;
        beta[0] = n / 2 - 2 * n2 / 3 + 37 * n3 / 96 - n4 / 360 - 81 * n5 / 512 + 96199 * n6 / 604800;
        beta[1] = n2 / 48 + n3 / 15 - 437 * n4 / 1440 + 46 * n5 / 105 - 1118711 * n6 / 3870720;
        beta[2] = 17 * n3 / 480 - 37 * n4 / 840 - 209 * n5 / 4480 + 5569 * n6 / 90720;
        beta[3] = 4397 * n4 / 161280 - 11 * n5 / 504 - 830251 * n6 / 7257600;
        beta[4] = 4583 * n5 / 161280 - 108847 * n6 / 3991680;
        beta[5] = 20648693 * n6 / 638668800;
        gamma[0] = 2 * n - 2 * n2 / 3 - 2 * n3 + 116 * n4 / 45 + 26 * n5 / 45 - 2854 * n6 / 675;
        gamma[1] = 7 * n2 / 3 - 8 * n3 / 5 - 227 * n4 / 45 + 2704 * n5 / 315 + 2323 * n6 / 945;
        gamma[2] = 56 * n3 / 15 - 136 * n4 / 35 - 1262 * n5 / 105 + 73814 * n6 / 2835;
        gamma[3] = 4279 * n4 / 630 - 332 * n5 / 35 - 399572 * n6 / 14175;
        gamma[4] = 4174 * n5 / 315 - 144838 * n6 / 6237;
        gamma[5] = 601676 * n6 / 22275;
    }

    // Σ c[j−1]·sin(2jx), j = 1 … 6, for a real x
    static double clenshaw(const double (&c)[6], double x)
    {
        const double s = std::sin(2.0 * x), k = 2.0 * std::cos(2.0 * x);
        double b1 = 0, b2 = 0;
        for (int j = 5; j >= 0; --j) {
            const double b0 = c[j] + k * b1 - b2;
            b2 = b1;
            b1 = b0;
        }
        return b1 * s;
    }

    // Σ c[j−1]·sin(2jζ), j = 1 … 6
    static std::complex<double> clenshaw(const double (&c)[6], std::complex<double> zeta)
    {
        // sin 2ζ and cos 2ζ from one sine, cosine and exponential of the real parts
        const double s2x = std::sin(2.0 * zeta.real()), c2x = std::cos(2.0 * zeta.real());
        const double ex = std::exp(2.0 * zeta.imag()), sh = 0.5 * (ex - 1.0 / ex), ch = 0.5 * (ex + 1.0 / ex);
        const std::complex<double> s(s2x * ch, c2x * sh), k(2.0 * c2x * ch, -2.0 * s2x * sh);
        std::complex<double> b1 = 0, b2 = 0;
        for (int j = 5; j >= 0; --j) {
            const std::complex<double> b0 = c[j] + k * b1 - b2;
            b2 = b1;
            b1 = b0;
        }
        return b1 * s;
    }

    // tan of the conformal latitude from tan of the geodetic one
    double taup(double tau) const
    {
        const double tau1 = std::hypot(1.0, tau);
        const double sig = std::sinh(e * std::atanh(e * tau / tau1));
        return std::hypot(1.0, sig) * tau - sig * tau1;
    }
    // (northing, easting from the meridian) of latitude phi and longitude lam from the meridian
    void forward(double phi, double lam, double &x, double &y) const
    {
        const double tp = taup(std::tan(phi));
        const double cl = std::cos(lam);
        const double xip = std::atan2(tp, cl);
        const double etap = std::asinh(std::sin(lam) / std::hypot(tp, cl));
        const std::complex<double> zp(xip, etap);
        const std::complex<double> z = zp + clenshaw(alpha, zp);
        x = A * z.real();
        y = A * z.imag();
    }
    void inverse(double x, double y, double &phi, double &lam) const
    {
        const std::complex<double> z(x / A, y / A);
        const std::complex<double> zp = z - clenshaw(beta, z);
        const double xip = zp.real(), etap = zp.imag();
        const double s = std::sinh(etap), c = std::cos(xip);
        const double r = std::hypot(s, c);
        lam = std::atan2(s, c);
        const double chi = std::atan2(std::sin(xip), r);   // the conformal latitude; ±90° at the poles
        phi = chi + clenshaw(gamma, chi);
    }
};

const TKrassTM &krassTM()
{
    static const TKrassTM tm;
    return tm;
}

double meridianDeg(int zone) { return 6.0 * zone - 3.0; }

} // namespace

namespace ExactDatum {

void SetEnabled(bool AEnabled) { gEnabled.store(AEnabled, std::memory_order_relaxed); }
bool Enabled() { return gEnabled.load(std::memory_order_relaxed); }
QString Label() { return QStringLiteral("ГОСТ Р 51794-2008"); }

T3DPoint GeodeticToGeocentric(double B, double L, double H, double a, double es)
{
    const double sB = std::sin(B), cB = std::cos(B);
    const double N = a / std::sqrt(1.0 - es * sB * sB);
    return T3DPoint((N + H) * cB * std::cos(L), (N + H) * cB * std::sin(L), (N * (1.0 - es) + H) * sB);
}

T3DPoint GeocentricToGeodetic(double X, double Y, double Z, double a, double es)
{
    const double b = a * std::sqrt(1.0 - es);
    const double ep2 = es / (1.0 - es);
    const double p = std::hypot(X, Y);
    const double L = std::atan2(Y, X);
    // Bowring: the parametric latitude of the point's projection, then the geodetic one
    const double theta = std::atan2(Z * a, p * b);
    const double st = std::sin(theta), ct = std::cos(theta);
    double B = std::atan2(Z + ep2 * b * st * st * st, p - es * a * ct * ct * ct);
    // refinement: the height at that latitude, then the latitude again from it
    double sB = std::sin(B), cB = std::cos(B);
    double N = a / std::sqrt(1.0 - es * sB * sB);
    double H = p * cB + Z * sB - a * a / N;   // = p·cos B + Z·sin B − a·√(1 − es·sin²B)
    B = std::atan2(Z, p * (1.0 - es * N / (N + H)));
    sB = std::sin(B);
    cB = std::cos(B);
    N = a / std::sqrt(1.0 - es * sB * sB);
    H = p * cB + Z * sB - a * a / N;
    return T3DPoint(B, L, H);
}

TGeoCoord SK42ToWGS84(double latDeg, double lonDeg, double h) { return transform(latDeg, lonDeg, h, true); }
TGeoCoord WGS84ToSK42(double latDeg, double lonDeg, double h) { return transform(latDeg, lonDeg, h, false); }

TPlaneCoord SK42GeoToPlane(double latDeg, double lonDeg, int zone)
{
    TPlaneCoord out;
    if (zone < 1 || zone > 60 || !(std::fabs(latDeg) <= 90.0) || !std::isfinite(lonDeg))
        return out;
    double x = 0, y = 0;
    const double dLon = std::remainder(lonDeg - meridianDeg(zone), 360.0);
    krassTM().forward(latDeg * kDegToRad, dLon * kDegToRad, x, y);
    out.X = x;
    out.Y = FullY(zone, y);
    out.Zone = zone;
    return out;
}

TPlaneCoord SK42GeoToPlane(double latDeg, double lonDeg)
{
    if (!(std::fabs(latDeg) <= 90.0) || !std::isfinite(lonDeg))
        return {};
    const double lon = lonDeg < 0 ? lonDeg + 360.0 : lonDeg;
    return SK42GeoToPlane(latDeg, lon, ZoneFromLongitude(lon));
}

TGeoCoord SK42PlaneToGeo(double X, double Y, int zone)
{
    if (zone < 1 || zone > 60)
        return {};
    double phi = 0, lam = 0;
    krassTM().inverse(X, EastingInZone(Y, zone), phi, lam);
    return {phi * kRadToDeg, meridianDeg(zone) + lam * kRadToDeg, 0};
}

TPlaneCoord WGS84ToSK42Plane(double latDeg, double lonDeg)
{
    if (!std::isfinite(latDeg) || !std::isfinite(lonDeg))
        return {};
    const TGeoCoord g = WGS84ToSK42(latDeg, lonDeg, 0);
    return SK42GeoToPlane(g.Lat, g.Lon);
}

TGeoCoord SK42PlaneToWGS84(double X, double Y, int zone)
{
    const TGeoCoord g = SK42PlaneToGeo(X, Y, zone);
    if (zone < 1 || zone > 60)
        return {};
    const TGeoCoord w = SK42ToWGS84(g.Lat, g.Lon, 0);
    return {w.Lat, w.Lon, 0};
}

} // namespace ExactDatum
