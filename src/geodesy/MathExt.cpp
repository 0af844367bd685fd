#include "MathExt.h"
#include <array>
#include <cmath>

double RoundHalfEven(double v)
{
    const double r = std::floor(v);
    const double rest = v - r;   // exact: r and v share their binary exponent range
    if (rest > 0.5)
        return r + 1.0;
    if (rest < 0.5)
        return r;
    return std::fmod(r, 2.0) == 0.0 ? r : r + 1.0;
}

namespace {

// How a row is defined: by the semi-minor axis, by the reciprocal flattening, or with every
// value stored as the computing modules expect it.
struct TRowDef {
    enum Kind { ByB, ByRf, Stored } kind;
    const char *name;
    const char *code;
    double a;
    double second;      // b (ByB, Stored) or 1/f (ByRf)
    double es = 0;      // Stored only
    double f = 0;       // Stored only
};

TEllipsoidProperty makeRow(const TRowDef &d)
{
    TEllipsoidProperty r;
    r.eName = QString::fromUtf8(d.name);
    r.Code = QString::fromUtf8(d.code);
    r.a = d.a;
    switch (d.kind) {
    case TRowDef::Stored:
        r.b = d.second;
        r.es = d.es;
        r.Rf = d.f;
        break;
    case TRowDef::ByB:
        r.b = d.second;
        r.Rf = (d.a - d.second) / d.a;
        r.es = (d.a * d.a - d.second * d.second) / (d.a * d.a);
        break;
    case TRowDef::ByRf:
        r.Rf = 1.0 / d.second;
        r.b = d.a * (1.0 - r.Rf);
        r.es = r.Rf * (2.0 - r.Rf);
        break;
    }
    r.e = std::sqrt(r.es);
    r.one_es = 1.0 - r.es;
    r.rone_es = 1.0 / r.one_es;
    r.ra = 1.0 / r.a;
    return r;
}

using R = TRowDef;
// Published parameters; planetary bodies with their IAU mean or equatorial/polar radii.
// The three stored rows keep b to 8 decimals and e² as (a² − b²)/a² worked out from that b
// (within 1e-15 of f(2 − f)); the Gauss-Krüger series and the datum shift compute with exactly
// these doubles, and the tests pin the coordinates they give. PZ-90 is stored with f = 1/298.257
// (the published value is 1/298.25784, which EllipsoidPZ90 carries; the rows differ by 6 cm in b
// and the conversions apply no PZ-90 shift).
const R kRows[kEllipsoidCount] = {
    {R::Stored, "EMPTY SPHEROID", "Empty", 6000000.0, 6000000.0, 0.0, 0.0},
    {R::ByRf, "MERIT 1983", "MERIT", 6378137.0, 298.257},
    {R::ByRf, "Soviet Geodetic System 85", "SGS85", 6378136.0, 298.257},
    {R::ByRf, "GRS 1980(IUGG 1980)", "GRS80", 6378137.0, 298.257222101},
    {R::ByRf, "IAU 1976", "IAU76", 6378140.0, 298.257},
    {R::ByB, "Airy 1830", "airy", 6377563.396, 6356256.910},
    {R::ByRf, "Appl. Physics. 1965", "APL4.9", 6378137.0, 298.25},
    {R::ByRf, "Naval Weapons Lab 1965", "NWL9D", 6378145.0, 298.25},
    {R::ByB, "Modified Airy", "mod_airy", 6377340.189, 6356034.446},
    {R::ByRf, "Andrae 1876 (Den.Iclnd.)", "andrae", 6377104.43, 300.0},
    {R::ByRf, "Australian Natl & S. Amer. 1969", "aust_SA", 6378160.0, 298.25},
    {R::ByRf, "GRS 67(IUGG 1967)", "GRS67", 6378160.0, 298.2471674270},
    {R::ByRf, "Bessel 1841", "bessel", 6377397.155, 299.1528128},
    {R::ByRf, "Bessel 1841 (Namibia)", "bess_nam", 6377483.865, 299.1528128},
    {R::ByB, "Clarke 1866", "clrk66", 6378206.4, 6356583.8},
    {R::ByRf, "Clarke 1880 mod.", "clrk80", 6378249.145, 293.4663},
    {R::ByRf, "Comm. des Poids et Mesures 1799", "CPM", 6375738.7, 334.29},
    {R::ByRf, "Delambre 1810 (Belgium)", "delmbr", 6376428.0, 311.5},
    {R::ByRf, "Engelis 1985", "engelis", 6378136.05, 298.2566},
    {R::ByRf, "Everest 1830", "evrst30", 6377276.345, 300.8017},
    {R::ByRf, "Everest 1948", "evrst48", 6377304.063, 300.8017},
    {R::ByRf, "Everest 1956", "evrst56", 6377301.243, 300.8017},
    {R::ByRf, "Everest 1969", "evrst69", 6377295.664, 300.8017},
    {R::ByRf, "Everest (Sabah & Sarawak)", "evrstSS", 6377298.556, 300.8017},
    {R::ByRf, "Fischer (Mercury Datum) 1960", "fschr60", 6378166.0, 298.3},
    {R::ByRf, "Modified Fischer 1960", "fschr60m", 6378155.0, 298.3},
    {R::ByRf, "Fischer 1968", "fschr68", 6378150.0, 298.3},
    {R::ByRf, "Helmert 1906", "helmert", 6378200.0, 298.3},
    {R::ByRf, "Hough", "hough", 6378270.0, 297.0},
    {R::ByRf, "International 1909 (Hayford)", "intl", 6378388.0, 297.0},
    {R::Stored, "(CK-42) Krassovsky 1942", "krass", 6378245.0, 6356863.01877305,
     0.00669342162296504, 0.00335232986925913},
    {R::ByRf, "Kaula 1961", "kaula", 6378163.0, 298.24},
    {R::ByRf, "Lerch 1979", "lerch", 6378139.0, 298.257},
    {R::ByRf, "Maupertius 1738", "mprts", 6397300.0, 191.0},
    {R::ByB, "New International 1967", "new_intl", 6378157.5, 6356772.2},
    {R::ByB, "Plessis 1817 (France)", "plessis", 6376523.0, 6355863.0},
    {R::ByB, "Southeast Asia", "", 6378155.0, 6356773.3205},
    {R::ByB, "Walbeck", "Walbeck", 6376896.0, 6355834.8467},
    {R::ByRf, "WGS 60", "WGS60", 6378165.0, 298.3},
    {R::ByRf, "WGS 66", "WGS66", 6378145.0, 298.25},
    {R::ByRf, "WGS 72", "WGS72", 6378135.0, 298.26},
    {R::Stored, "WGS 84", "WGS84", 6378137.0, 6356752.31424518,
     0.00669437999014111, 0.00335281066474748},
    {R::Stored, "PZ-90", "PZ90", 6378136.0, 6356751.30156878,
     0.0066943849995883, 0.00335281317789691},
    {R::Stored, "Normal Sphere (r=6370997)", "sphere", 6370997.0, 6370997.0, 0.0, 0.0},
    {R::ByB, "Lunar spheroid", "Moon", 1738000.0, 1738000.0},
    {R::ByB, "Mercury", "Mercury", 2439700.0, 2439700.0},
    {R::ByB, "Venus", "Venus", 6051800.0, 6051800.0},
    {R::ByB, "Mars", "Mars", 3396190.0, 3376200.0},
    {R::ByB, "Jupiter", "Yupiter", 71492000.0, 66854000.0},
    {R::ByB, "Saturn", "Saturn", 60268000.0, 54364000.0},
    {R::ByB, "Uran", "Uran", 25559000.0, 24973000.0},
    {R::ByB, "Neptune", "Neptun", 24764000.0, 24341000.0},
    {R::ByB, "Pluton", "Pluton", 1188300.0, 1188300.0},
    {R::ByB, "Sun", "Sun", 695700000.0, 695700000.0},
};

const std::array<TEllipsoidProperty, kEllipsoidCount> &catalogue()
{
    // built on first use; a function-local static is initialised once even with several threads
    static const std::array<TEllipsoidProperty, kEllipsoidCount> table = [] {
        std::array<TEllipsoidProperty, kEllipsoidCount> t;
        for (int i = 0; i < kEllipsoidCount; ++i)
            t[i] = makeRow(kRows[i]);
        return t;
    }();
    return table;
}

} // namespace

const TEllipsoidProperty &EllipsoidProperty(TEllpsType kind)
{
    const int i = static_cast<int>(kind);
    return catalogue()[(i >= 0 && i < kEllipsoidCount) ? i : 0];
}

TEllipsoid EllipsoidWGS84() { return {QStringLiteral("WGS84"), 6378137.0, 1.0 / 298.257223563}; }
TEllipsoid EllipsoidKrassovsky() { return {QStringLiteral("Красовского"), 6378245.0, 1.0 / 298.3}; }
TEllipsoid EllipsoidPZ90() { return {QStringLiteral("PZ-90"), 6378136.0, 1.0 / 298.25784}; }
