#include "uGisCalc.h"
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

// ---- degrees-minutes-seconds text ------------------------------------------------------------

namespace {

QString dmsError(const QString &text, const QString &what)
{
    return QStringLiteral("Неверная запись угла «%1»: %2. Ожидается запись вида ГГММСС или ГГММСС.сс "
                          "(например, 535430 или N535430.5)")
        .arg(text, what);
}

// A whole-number field: optional sign and digits only, the whole field (a line break pasted at
// its end is not a number either; "$" alone would let it through).
int intField(const QString &field, const QString &text, const QString &fieldName)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    if (field.isEmpty())
        throw EConvertError(dmsError(text, QStringLiteral("нет цифр поля «%1»").arg(fieldName)));
    if (!re.match(field).hasMatch())
        throw EConvertError(dmsError(text, QStringLiteral("поле «%1» («%2») не является целым числом").arg(fieldName, field)));
    if (field.size() > 9)
        throw EConvertError(dmsError(text, QStringLiteral("слишком много цифр в поле «%1»").arg(fieldName)));
    bool ok = false;
    const int v = field.toInt(&ok);
    if (!ok)
        throw EConvertError(dmsError(text, QStringLiteral("поле «%1» («%2») не является целым числом").arg(fieldName, field)));
    return v;
}

double realField(const QString &field, const QString &text)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?")));
    bool ok = false;
    double v = 0;
    if (re.match(field).hasMatch()) {
        QString t = field;
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
        v = QLocale::c().toDouble(t, &ok);
    }
    if (!ok || !std::isfinite(v))
        throw EConvertError(dmsError(text, QStringLiteral("поле «секунды» («%1») не является числом").arg(field)));
    return v;
}

} // namespace

double ParseDMS(const QString &text)
{
    QString s = text.trimmed();
    for (QChar &c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    if (s.size() < 5)
        return 0.0;
    static const QString hemispheres = QStringLiteral("NEWSCBСЮЗВсюзв-");
    if (hemispheres.contains(s.at(0)))
        s.remove(0, 1);
    const qsizetype comma = s.indexOf(QLatin1Char(','));
    if (comma >= 0)
        s[comma] = QLatin1Char('.');

    const qsizetype n = s.size();
    const qsizetype point = s.indexOf(QLatin1Char('.'));   // 0-based; the 1-based position is point + 1
    int deg = 0, min = 0;
    double sec = 0;
    if (point < 0) {
        deg = intField(n > 4 ? s.left(n - 4) : QString(), text, QStringLiteral("градусы"));
        min = intField(n >= 4 ? s.mid(n - 4, 2) : QString(), text, QStringLiteral("минуты"));
        sec = intField(n >= 2 ? s.mid(n - 2, 2) : QString(), text, QStringLiteral("секунды"));
    } else {
        const qsizetype p = point + 1;
        deg = intField(p > 5 ? s.left(p - 5) : QString(), text, QStringLiteral("градусы"));
        min = intField(p >= 5 ? s.mid(p - 5, 2) : QString(), text, QStringLiteral("минуты"));
        sec = realField(s.mid(p - 3), text);
    }
    double value = (deg + min / 60.0 + sec / 3600.0) * kDegToRad;
    if (!text.isEmpty()) {
        static const QString negative = QStringLiteral("-SWЗЮзю");
        if (negative.contains(text.at(0)))
            value = -value;
    }
    return value;
}

QString FormatDMS(double x, bool isLatitude)
{
    if (!std::isfinite(x))
        throw EConvertError(QStringLiteral("Значение угла не является конечным числом"));
    const double t = RoundHalfEven(std::fabs(x) * 648000.0 / std::numbers::pi);
    if (t > 9.0e15)
        throw EConvertError(QStringLiteral("Значение угла слишком велико для записи в градусах"));
    const qint64 s = static_cast<qint64>(t);
    const qint64 d = s / 3600;
    const qint64 m = (s % 3600) / 60;
    const qint64 c = (s % 3600) % 60;
    const QChar zero(QLatin1Char('0'));
    QString out = isLatitude ? (x < 0 ? QStringLiteral("ю") : QStringLiteral("с"))
                             : (x < 0 ? QStringLiteral("з") : QStringLiteral("в"));
    out += QStringLiteral("%1°%2'%3\"")
               .arg(d, isLatitude ? 2 : 3, 10, zero)
               .arg(m, 2, 10, zero)
               .arg(c, 2, 10, zero);
    return out;
}

// ---- datum shift -----------------------------------------------------------------------------

T3DPoint TransformDatum(const T3DPoint &p, TEllpsType src, TEllpsType dst, const TDatumParam &shift)
{
    T3DPoint r = p;
    if (src == ellNone || dst == ellNone)
        return r;
    const double B = p.B(), L = p.L();
    if (std::fabs(std::fabs(B) - std::numbers::pi / 2) < 1e-5)
        return r;
    const TEllipsoidProperty &e = EllipsoidProperty(src);
    const double dX = shift[0], dY = shift[1], dZ = shift[2];
    const double sinB = std::sin(B), cosB = std::cos(B);
    const double sinL = std::sin(L), cosL = std::cos(L);
    const double W = std::sqrt(1.0 - e.es * sinB * sinB);
    const double N = e.a / W;
    const double R = std::sqrt((e.a * cosB) * (e.a * cosB) + (e.b * sinB) * (e.b * sinB));
    r.B() = B + (-dX * sinB * cosL - dY * sinB * sinL + dZ * cosB) / R;
    r.L() = L + (-dX * sinL + dY * cosL) / (N * cosB);
    r.H() = p.H() + dX * cosB * cosL + dY * cosB * sinL + dZ * sinB;
    return r;
}

// ---- Gauss-Krüger ----------------------------------------------------------------------------

namespace {

// Krassovsky: a and e² exactly as the catalogue row stores them. That e² was worked out as
// (a² − b²)/a² from b rounded to 8 decimals and lies 9e-16 below f(2 − f) of f = 1/298.3 (a
// few nanometres along the meridian), and the tests pin the results computed with it.
constexpr double kA = 6378245.0;
constexpr double kEs = 0.00669342162296504;
constexpr double kM0 = kA * (1.0 - kEs);   // a(1 − e²), the meridian radius of curvature at the equator
// The meridian arc X(B) = a(1 − e²)·(A·B − (B'/2)·sin 2B + (C/4)·sin 4B − (D/6)·sin 6B) with the
// coefficients of the e² expansion, A = 1 + 3/4 e² + 45/64 e⁴ + 175/256 e⁶ + …,
// B' = 3/4 e² + 15/16 e⁴ + …, C = 15/64 e⁴ + …, D = 35/512 e⁶ + …, worked out for Krassovsky and
// rounded as the tables print them: A to 10 decimals (exact 1.00505177389…), B' to 10
// (0.00506237765…, so B'/2 = 0.0025311888), C to 6 significant digits (1.062452e-5 → 1.06245e-5,
// so C/4 = 2.656125e-6), D to 3 (2.0808e-8 → 2.08e-8). With the roundings and the truncated
// series the arc stays within 0.2 mm of the exact one.
constexpr double kC1 = 1.0050517739;
constexpr double kC2 = 0.0025311888;
constexpr double kC3 = 2.656125e-6;
constexpr double kC4 = 2.08e-8 / 6;
// The radian rounded to whole arc-seconds, ρ = 206 265″ = 57°17′45″ = 57.2958333…°, as the
// tables of these series use it (the exact one is 206 264.806″). The forward series divide the
// longitude difference in degrees by it (its reciprocal, 0.0174532761253727, 15 digits), the
// inverse series turn their radian results back into degrees with it, each then converted with
// the exact π/180. The forward longitude difference therefore comes out 9.4e-7 of itself short and
// the inverse one as much long: the pair is consistent (round trips close to millimetres) but
// lies 0.26 m (3°) from an exact transverse Mercator, almost all of it along the easting. The
// worked values of every conversion depend on it, so it stays.
constexpr double kDegToRadGK = 0.0174532761253727;
constexpr double kRadToDegGK = 57.295833333333334;
constexpr double kHalfPi = std::numbers::pi / 2;
// A·π: the meridian from pole to pole, in units of a(1 − e²) (twice the pole's arc, 20 004 275 m).
// A northing beyond it takes the pole as footpoint without a search. Between the pole's arc and
// this bound the search ends on the pole as well, so the bound only spares the work.
constexpr double kPoleToPoleGK = 3.15746326936163;

} // namespace

double MeridianArcGK(double B)
{
    return kA * (1.0 - kEs)
        * (kC1 * B - kC2 * std::sin(2 * B) + kC3 * std::sin(4 * B) - kC4 * std::sin(6 * B));
}

bool GeoToPlaneGK(double B, double L, double L0, double &x, double &y)
{
    return GeoToPlaneGKDeg(B, L, L0 * kRadToDeg, x, y);
}

bool GeoToPlaneGKDeg(double B, double L, double L0Deg, double &x, double &y)
{
    const double sinB = std::sin(B), cosB = std::cos(B), tanB = std::tan(B);
    const double W = std::sqrt(1.0 - kEs * sinB * sinB);
    const double N = kA / W;
    const double t2 = tanB * tanB;
    const double t4 = t2 * t2;
    const double n2 = kEs * cosB * cosB / (1.0 - kEs);
    const double n4 = n2 * n2;
    const double l = (L * kRadToDeg - L0Deg) * kDegToRadGK * cosB;
    const double h = l * l;
    x = MeridianArcGK(B)
        + 0.5 * N * tanB * h
              * (1 + h * (5 - t2 + 9 * n2 + 4 * n4 + h * (61 - 58 * t2 + t4 + 270 * n2 - 330 * n2 * t2) / 30) / 12);
    y = N * l
        * (1 + h * ((1 - t2 + n2)
                    + h * ((5 - 18 * t2 + t4 + 14 * n2 - 58 * n2 * t2 + 13 * n4 - 64 * n4 * t2)
                           + h * (61 - 479 * t2 + 179 * t4 - t4 * t2) / 42) / 20) / 6);
    return true;
}

double FootpointLatitudeGKBisection(double x)
{
    double lo = -kHalfPi, hi = kHalfPi, B = 0, r = x;
    for (int k = 0; k < 254; ++k) {
        if (r > 0)
            lo = B;
        else if (r < 0)
            hi = B;
        B = (lo + hi) / 2;
        r = x - MeridianArcGK(B);
        if (std::fabs(r) <= 1e-8)
            break;
    }
    return B;
}

namespace {

// Bounds the quick footpoint search below relies on, for |B| ≤ 1.6 (a little past the pole).
// Rounding of MeridianArcGK, with u = 2^-53: in kC1·B − kC2·sin 2B + kC3·sin 4B − kC4·sin 6B the
// product kC1·B rounds by at most u·kC1·|B| and each of the three sums by u·(kC1·|B| + 0.00254);
// the sines' own errors and 6B's rounding reach the sum only through the small coefficients,
// below 1e-18. The product with a(1 − e²) adds u·|X| ≤ u·a(1 − e²)·(kC1·|B| + 0.0026). Together
// within a(1 − e²)·u·(5·kC1·|B| + 0.0103) + 1e-11 m: 5.7e-9 m at the pole, 3.2e-9 m at 53°.
// Newton's residual below rounds the same way (its multiple angles by the double-angle formulas
// differ from the sines by a few ulps, again only through the small coefficients, and the
// subtraction of x, nearly equal, is exact).
double arcRounding(double absB)
{
    return kM0 * 0x1p-53 * (5 * kC1 * absB + 0.0103) + 1e-11;
}
// The slope of the arc, a(1 − e²)·(kC1 − 2kC2·cos 2B + 4kC3·cos 4B − 6kC4·cos 6B), lies between
// a(1 − e²)·(kC1 − 2kC2 − 4kC3 − 6kC4) = 6 335 418 m and a(1 − e²)·(kC1 + 2kC2 + 4kC3 + 6kC4)
// = 6 399 580 m per radian (rounded outwards here); the slope's own slope stays below 64 460 m
// per rad².
constexpr double kArcSlopeMin = 6.335e6;
constexpr double kArcSlopeMax = 6.4e6;
constexpr double kArcCurvature = 6.45e4;
// The bisection's stopping rule, and the smallest residual above it that cannot round onto it.
constexpr double kStopResidual = 1e-8;
constexpr double kAboveStop = 1.0000001e-8;

// Root of X(B) = x by Newton's method, one sine-cosine pair per step (the multiple angles by the
// double-angle formulas). It starts from the series' inverse to second order,
// B₀ = μ + a₂·sin 2μ + (a₂² − a₄)·sin 4μ with μ = x / (a(1 − e²)·kC1), a₂ = kC2/kC1, a₄ = kC3/kC1,
// within about 3e-8 rad of the root, so that one step usually suffices; that first step takes
// sin 2B₀ and cos 2B₀ from those of 2μ by the addition formulas (2(B₀ − μ) is below 0.006, where
// four terms of the sine's and cosine's series leave out less than 1e-19). Returns false unless
// a step below 1e-7 rad is reached within four and the root lies within |B| ≤ 1.6; bound is then a
// bound on |X(B) − x| in metres for the exact arc: Newton's quadratic remainder, the step's shift
// by the rounding of the residual it was computed from, and B's own rounding.
bool newtonRoot(double x, double &B, double &bound)
{
    constexpr double a2 = kC2 / kC1, a4 = kC3 / kC1;
    const double mu = x * (1 / (kM0 * kC1));
    const double sm = std::sin(2 * mu), cm = std::cos(2 * mu);
    const double dB = a2 * sm + (a2 * a2 - a4) * 2 * sm * cm;
    B = mu + dB;
    const double h = 2 * dB, h2 = h * h;
    const double sh = h * (1 - h2 / 6 * (1 - h2 / 20 * (1 - h2 / 42))), ch = 1 - h2 / 2 * (1 - h2 / 12 * (1 - h2 / 30));
    double s2 = sm * ch + cm * sh, c2 = cm * ch - sm * sh;
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            s2 = std::sin(2 * B);
            c2 = std::cos(2 * B);
        }
        const double s4 = 2 * s2 * c2, c4 = 1 - 2 * s2 * s2;
        const double s6 = s2 * c4 + c2 * s4, c6 = c2 * c4 - s2 * s4;
        const double f = kM0 * (kC1 * B - kC2 * s2 + kC3 * s4 - kC4 * s6) - x;
        const double d = kM0 * (kC1 - 2 * kC2 * c2 + 4 * kC3 * c4 - 6 * kC4 * c6);
        const double step = f / d;
        B -= step;
        if (std::fabs(step) < 1e-7) {
            // sin 2B and cos 2B within a few ulps move the residual by a(1 − e²)·kC2·(1e-15) at most
            const double e = std::fabs(step) * 1.001 + 1e-14;   // the start's distance from the root
            bound = kArcSlopeMax * (kArcCurvature / (2 * kArcSlopeMin) * e * e + 2.3e-16 * std::fabs(B))
                  + (arcRounding(std::fabs(B) + 2e-7) + 1e-10) * (kArcSlopeMax / kArcSlopeMin) + 1e-12;
            return std::fabs(B) <= 1.6;
        }
    }
    return false;
}

// One halving of a width w = F + d (F = ⌊W0 / 2^j⌋ of the starting width, d ∈ {0, 1}) in the
// integer picture below, for the parity p of the lower bound, the low bit beta of the parent's
// ⌊W0 / 2^(j−1)⌋ over F (β), the low bit f of F, and the side taken (go: upwards). Returns the new
// d | p << 1 and, through extra, what the lower bound gains beyond F when it moves.
constexpr unsigned halvingStep(unsigned d, unsigned p, unsigned beta, unsigned f, unsigned go, unsigned &extra)
{
    const unsigned sum = beta + d;                       // the parent is 2F + sum wide
    const unsigned bit1 = sum == 2 ? f ^ 1u : f;         // its bit 1
    const unsigned c = p ^ bit1;                         // the tie goes to the even midpoint
    const unsigned lower = sum == 0 ? 0u : sum == 2 ? 1u : c;   // lower half: F + lower wide
    const unsigned upper = sum - lower;                  // upper half: F + upper wide
    extra = go ? lower : 0u;
    return go ? (upper | ((p ^ f ^ lower) << 1)) : (lower | (p << 1));
}

// Four halvings at once: index d | p << 1 | (4 sides, the first in bit 3) << 2 | (5 low bits of
// ⌊W0 / 2^j⌋) << 6; entry new d | p << 1 | gain << 2, where the lower bound gains
// ⌊W0 / 2^(j+4)⌋·sides + gain over the four (gain: the widths' low bits and the extras).
struct THalvingTable {
    unsigned char v[2048];
    constexpr THalvingTable() : v()
    {
        for (unsigned i = 0; i < 2048; ++i) {
            unsigned state = i & 3u, gain = 0;
            const unsigned sides = (i >> 2) & 15u, w = i >> 6;
            for (unsigned l = 0; l < 4; ++l) {
                unsigned extra = 0;
                const unsigned go = (sides >> (3 - l)) & 1u;
                state = halvingStep(state & 1u, state >> 1, (w >> l) & 1u, (w >> (l + 1)) & 1u, go, extra);
                // ⌊W0 / 2^(j+l+1)⌋ = ⌊W0 / 2^(j+4)⌋·2^(3−l) + its low 3 − l bits
                gain += extra + (go ? (w >> (l + 1)) & ((1u << (3 - l)) - 1) : 0u);
            }
            v[i] = static_cast<unsigned char>(state | (gain << 2));
        }
    }
};
constexpr THalvingTable kHalvings;

// The bisection's halvings of [a, b] (0 < a < b, both in one binade) towards a target inside,
// without a floating-point operation per halving. In that binade a double is an integer count of
// its ulp u; the midpoint (a + b) / 2 rounds (a + b) to 2u with ties to even, so in integers it is
// (L + H) / 2 with a tie going to the even one. From a start (L0, W0 = H0 − L0) the widths after j
// halvings are ⌊W0 / 2^j⌋ or one more, and which one, together with the parity of the lower bound,
// is all that a halving depends on besides the side taken: four states, stepped four halvings
// at a time through kHalvings, while the lower bound adds up the ⌊W0 / 2^j⌋ of the upward moves.
//
// The sides are taken from the binary digits of the target's place t = (N − L0) / W0, which
// give the sides of the exact midpoints L0 + W0·(2i + 1) / 2^j. The rounded midpoints lie within
// j ulps of those, so the digit is the bisection's own side as long as the target keeps more
// than j ulps (plus one for t's rounding) from the exact midpoint; it must also keep more than
// `far` from the rounded one, where the search proper decides by the side alone. A target keeps
// at least 2^p·W0 / 2^63 ulps from the exact midpoint of halving j if, in 63-bit t, the first
// digit below digit j that equals digit j stands at position p: the distance ends where the digits
// after digit j stop running opposite to it. So every halving is safe down to the last change of
// digit above the position P that such a distance requires, and the emulation stops before it.
// The halvings from there on, down to the first midpoint within `far` of the target, are made one
// by one on the integers. Returns the number of halvings made (at most maxLevels) and leaves
// [a, b] as the bisection would have them then.
int halveTowards(double &a, double &b, double target, double far, int maxLevels)
{
    constexpr std::uint64_t kMantissa = (std::uint64_t(1) << 52) - 1, kImplicit = std::uint64_t(1) << 52;
    const std::uint64_t ia = std::bit_cast<std::uint64_t>(a), ib = std::bit_cast<std::uint64_t>(b),
                        it = std::bit_cast<std::uint64_t>(target);
    const std::uint64_t exponent = ia >> 52;   // a > 0: no sign bit
    if (exponent <= 52 || exponent >= 2047 || (ib >> 52) != exponent || (it >> 52) != exponent)
        return 0;   // (binades below 2^-970 are left to the search proper)
    const double u = std::bit_cast<double>((exponent - 52) << 52);
    const std::int64_t L0 = std::int64_t((ia & kMantissa) | kImplicit);
    const std::int64_t H0 = std::int64_t((ib & kMantissa) | kImplicit);
    const std::int64_t N = std::int64_t((it & kMantissa) | kImplicit);
    const std::int64_t W0 = H0 - L0;
    if (!(L0 < N && N < H0))
        return 0;
    // ulps the target must keep from an exact midpoint: `far`, the rounded midpoints' drift of
    // up to 62 ulps, t's rounding and margin
    const double farUlps = far * std::bit_cast<double>((2098 - exponent) << 52);   // far / u
    const double guard = farUlps + 66;
    if (!(guard < 0x1p52))
        return 0;
    const double t = double(N - L0) / double(W0);
    const std::uint64_t T = std::uint64_t(t * 0x1p63);
    // 2^P at least guard·2^63 / W0: guard < 2^(g+1) and W0 ≥ 2^w
    const int g = int(std::bit_cast<std::uint64_t>(guard) >> 52) - 1023;
    const int w = 63 - std::countl_zero(std::uint64_t(W0));
    const int P = g + 64 - w;
    if (P > 60)
        return 0;
    const std::uint64_t changes = (T ^ (T >> 1)) & (((std::uint64_t(1) << 62) - 1) & ~((std::uint64_t(1) << P) - 1));
    int K = changes ? 61 - std::countr_zero(changes) : 62 - P;
    K = std::min(K, maxLevels);

    K &= ~3;   // whole steps of four; the exact halvings below take the rest
    std::int64_t L = L0;
    unsigned state = unsigned(L0 & 1) << 1;   // d = 0, p = L0's parity
    for (int j = 0; j < K; j += 4) {
        const unsigned sides = unsigned(T >> (59 - j)) & 15u;
        const unsigned e = kHalvings.v[state | (sides << 2) | ((unsigned(W0 >> j) & 31u) << 6)];
        state = e & 3u;
        L += (W0 >> (j + 4)) * std::int64_t(sides) + std::int64_t(e >> 2);
    }
    std::int64_t H = L + (W0 >> K) + (state & 1u);
    // the last halvings before `far`, one at a time but still in integers
    const std::int64_t farInt = std::int64_t(farUlps);   // |M − N| > far/u ⇔ |M − N| > ⌊far/u⌋
    for (; K < maxLevels; ++K) {
        const std::int64_t S = L + H;
        const std::int64_t M = (S + ((S >> 1) & 1)) >> 1;
        const std::int64_t D = M - N, below = D >> 63;   // below: all ones when M < N
        if (((D ^ below) - below) <= farInt)
            break;
        L = (M & below) | (L & ~below);
        H = (H & below) | (M & ~below);
    }
    a = double(L) * u;
    b = double(H) * u;
    return K;
}

// The bisection's first eight halvings of [0, π/2]: its 255 midpoints and the two ends, in order,
// computed with the bisection's own arithmetic (a midpoint depends only on the two bounds).
struct TTopHalvings {
    static constexpr int kLevels = 8, kCount = 1 << kLevels;
    double b[kCount + 1];
    TTopHalvings() : b()
    {
        b[0] = 0;
        b[kCount] = kHalfPi;
        for (int step = kCount; step > 1; step /= 2)
            for (int i = 0; i < kCount; i += step)
                b[i + step / 2] = (b[i] + b[i + step]) / 2;
    }
};

} // namespace

double FootpointLatitudeGK(double x)
{
    // The bisection below, replayed: its comparisons of x − X(B) with 0 are decided by the
    // midpoint's side of Newton's root wherever the arc's rounding cannot change the answer,
    // and the arc is evaluated, exactly as the bisection evaluates it, only for the few
    // midpoints near the root. The result is the bisection's last midpoint, bit for bit.
    //
    // With |X(Bn) − x| ≤ bound at Newton's root Bn for the exact arc, its slope at least
    // kArcSlopeMin and the computed arc within arcRounding of it, a midpoint B with
    // kArcSlopeMin·|B − Bn| ≥ kAboveStop + bound + arcRounding leaves a residual x − X(B) of the
    // sign of Bn − B that rounds to more than 1e-8 m: the bisection moves a bound and goes on.
    // Once both bounds lie in one binade the halvings far from the root are made in integers.
    if (!std::isfinite(x) || x == 0)
        return FootpointLatitudeGKBisection(x);
    double Bn = 0, bound = 0;
    if (!newtonRoot(x, Bn, bound))
        return FootpointLatitudeGKBisection(x);
    // (a midpoint more than 1e-6 rad away is metres off, whatever the rounding there)
    const double far = (kAboveStop + bound + arcRounding(std::fabs(Bn) + 1e-6)) * (1.000001 / kArcSlopeMin);
    double lo = -kHalfPi, hi = kHalfPi, B = 0, r = x;
    int k = 0;
    {
        // The first decision is x's sign; the next eight midpoints are those of the table. When
        // the root keeps `far` from the two around it, it keeps `far` from all eight.
        static const TTopHalvings top;
        const double a = std::fabs(Bn);
        int j = std::clamp(int(a * (TTopHalvings::kCount / kHalfPi)), 0, TTopHalvings::kCount - 1);
        while (j > 0 && a < top.b[j])
            --j;
        while (j < TTopHalvings::kCount - 1 && a > top.b[j + 1])
            ++j;
        if ((Bn > 0) == (x > 0) && a - top.b[j] > far && top.b[j + 1] - a > far) {
            lo = x > 0 ? top.b[j] : -top.b[j + 1];
            hi = x > 0 ? top.b[j + 1] : -top.b[j];
            r = 0;   // nothing more to move before the next midpoint
            k = TTopHalvings::kLevels;   // the loop's passes 0 … 7 made those midpoints
        }
    }
    int tries = 3;   // a root next to the first midpoints of a binade leaves nothing to skip there
    for (; k < 254; ++k) {
        if (r > 0)
            lo = B;
        else if (r < 0)
            hi = B;
        if (tries > 0 && (lo > 0 || hi < 0)
            && ((std::bit_cast<std::uint64_t>(lo) ^ std::bit_cast<std::uint64_t>(hi)) >> 52) == 0) {
            int skipped = 0;
            if (lo > 0) {
                skipped = halveTowards(lo, hi, Bn, far, 253 - k);
            } else {
                double a = -hi, b = -lo;   // the same halvings mirrored: (−a − b)/2 = −((a + b)/2)
                skipped = halveTowards(a, b, -Bn, far, 253 - k);
                lo = -b;
                hi = -a;
            }
            k += skipped;
            tries = skipped > 0 ? 0 : tries - 1;
        }
        B = (lo + hi) / 2;
        if (std::fabs(B - Bn) > far) {
            r = Bn - B;
            continue;
        }
        r = x - MeridianArcGK(B);
        if (std::fabs(r) <= kStopResidual)
            break;
    }
    return B;
}

bool PlaneToGeoGK(double x, double y, double L0, double &B, double &L)
{
    double Bf;
    if (std::fabs(x) > kA * (1.0 - kEs) * kPoleToPoleGK)
        Bf = x < 0 ? -kHalfPi : kHalfPi;
    else
        Bf = FootpointLatitudeGK(x);
    const double sinB = std::sin(Bf), cosB = std::cos(Bf), tanB = std::tan(Bf);
    const double W = std::sqrt(1.0 - kEs * sinB * sinB);
    const double t2 = tanB * tanB;
    const double t4 = t2 * t2;
    const double n2 = kEs * cosB * cosB / (1.0 - kEs);
    const double D = y * W / kA;
    const double m = D * D;
    // The longitude series: D(1 − (1 + 2t² + η²)D²/6 + (5 + 28t² + 24t⁴ + 6η² + 8t²η²)D⁴/120)/cos B,
    // the last bracket written over 20 (0.25 = 5/20, 1.4 = 28/20, …).
    L = (L0 * kRadToDeg
         + D * (1 - m * ((1 + 2 * t2 + n2) - m * (0.25 + 1.4 * t2 + 1.2 * t4 + 0.3 * n2 + 0.4 * t2 * n2)) / 6)
               * kRadToDegGK / cosB)
        * kDegToRad;
    // The latitude series: Bf − t(1 + η²)D²/2 + t(5 + 3t² + 6η² − 6η²t²)D⁴/24
    // − t(61 + 90t² + 45t⁴)D⁶/720 with D = y/N, nested over 24; 2.033333333333333 is 61/30 (the
    // same double). Its radian result passes through the rounded ρ like the longitude's.
    B = Bf
        - m * ((1 + n2) * 0.5 - m * ((5 + 3 * t2 + 6 * n2 - 6 * n2 * t2) - m * (2.033333333333333 + 3 * t2 + 1.5 * t4)) / 24)
              * kRadToDegGK * tanB * kDegToRad;
    return true;
}
