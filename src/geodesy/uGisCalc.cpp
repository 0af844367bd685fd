#include "uGisCalc.h"
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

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
// Rounding of MeridianArcGK: the sum kC1·B − … carries at most 4 roundings of terms up to 1.61
// (7.2e-16 with the sines' own error, which the small coefficients make negligible); times
// a(1 − e²) and with the last product's rounding that is within 5.7e-9 m. Taken with margin:
constexpr double kArcRounding = 1.0e-8;
// The slope of the arc, a(1 − e²)·(kC1 − 2kC2·cos 2B + 4kC3·cos 4B − 6kC4·cos 6B), lies between
// a(1 − e²)·(kC1 − 2kC2 − 4kC3 − 6kC4) = 6 335 418 m and a(1 − e²)·(kC1 + 2kC2 + 4kC3 + 6kC4)
// = 6 399 580 m per radian, rounded outwards here; its own slope stays below 64 460 m per rad².
constexpr double kArcSlopeMin = 6.335e6;
constexpr double kArcSlopeMax = 6.4e6;
constexpr double kArcCurvature = 6.45e4;
// The bisection's stopping rule.
constexpr double kStopResidual = 1e-8;

// Root of X(B) = x by Newton's method, one sine-cosine pair per step (the multiple angles by the
// double-angle formulas), started from the series' first-order inverse B ≈ μ + (kC2/kC1)·sin 2μ,
// μ = x / (a(1 − e²)·kC1), which lies within about 1e-5 rad of the root. Returns false when
// the last step is not below 1e-7 rad after six; bound is then a bound on |X(B) − x| in metres:
// the rounding of the last step's residual and of B, and the quadratic remainder of the step.
bool newtonRoot(double x, double &B, double &bound)
{
    const double mu = x / (kM0 * kC1);
    B = mu + (kC2 / kC1) * std::sin(2 * mu);
    for (int k = 0; k < 6; ++k) {
        const double s2 = std::sin(2 * B), c2 = std::cos(2 * B);
        const double s4 = 2 * s2 * c2, c4 = 1 - 2 * s2 * s2;
        const double s6 = s2 * c4 + c2 * s4, c6 = c2 * c4 - s2 * s4;
        const double f = kM0 * (kC1 * B - kC2 * s2 + kC3 * s4 - kC4 * s6) - x;
        const double d = kM0 * (kC1 - 2 * kC2 * c2 + 4 * kC3 * c4 - 6 * kC4 * c6);
        const double step = f / d;
        B -= step;
        if (std::fabs(step) < 1e-7) {
            // Newton's remainder (curvature / 2·slope)·e², e ≤ |step| + the rest; the residual's
            // own rounding moves the step by kArcRounding / slope; B's rounding by an ulp.
            const double e = std::fabs(step) * 1.001 + 1e-14;
            bound = kArcSlopeMax * (kArcCurvature / (2 * kArcSlopeMin) * e * e + 2.3e-16 * std::fabs(B))
                  + kArcRounding * (kArcSlopeMax / kArcSlopeMin) + 1e-12;
            return std::fabs(B) <= 1.6;
        }
    }
    return false;
}

} // namespace

double FootpointLatitudeGK(double x)
{
    // The bisection below, replayed: its comparisons of x − X(B) with 0 are decided by the
    // midpoint's side of Newton's root wherever the arc's rounding cannot change the answer,
    // and the arc is evaluated, exactly as the bisection evaluates it, only for the few
    // midpoints near the root. The result is the bisection's last midpoint, bit for bit.
    //
    // With |X(Bn) − x| ≤ bound at Newton's root Bn, the true arc's slope at least kArcSlopeMin
    // and its rounding within kArcRounding, a midpoint B with
    // kArcSlopeMin·|B − Bn| > 2·kStopResidual + bound + kArcRounding has a residual x − X(B)
    // of the sign of Bn − B and above 2e-8 m in size: the bisection moves its bound and goes on.
    if (!std::isfinite(x) || x == 0)
        return FootpointLatitudeGKBisection(x);
    double Bn = 0, bound = 0;
    if (!newtonRoot(x, Bn, bound))
        return FootpointLatitudeGKBisection(x);
    const double near = (2 * kStopResidual + bound + kArcRounding) / kArcSlopeMin;
    double lo = -kHalfPi, hi = kHalfPi, B = 0, r = x;
    for (int k = 0; k < 254; ++k) {
        if (r > 0)
            lo = B;
        else if (r < 0)
            hi = B;
        B = (lo + hi) / 2;
        if (std::fabs(B - Bn) > near) {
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
