/*
 * Turns reconnaissance inputs into report text for four tasks. The rangefinder takes its distance
 * as typed and the stopwatch computes it as time × speed of sound; both then read the same
 * sighting and hand it to SightingReport, which fixes the target by polar point from the command
 * post. Conjugate observation crosses the rays from two posts. The trenches task merges up to five
 * groups of ranges, angles of sight and sectors into one target centre. Each task fills a TReport
 * and returns its closed text.
 */
#include "ArtilleryCalculations.h"
#include <algorithm>
#include <cmath>

// Reconnaissance: rangefinder, stopwatch, conjugate observation, trenches.

namespace {

// Closing line passed to r.close by both the rangefinder and the stopwatch reports.
const QString kClosingRUOA = QStringLiteral("Задача выполнена по РУОА (п.15).");

// An optional angle of sight: its number when the field holds text, otherwise "not given".
struct TOptional {
    bool given = false;
    // Stays 0 when the field is empty, so reports that print value unconditionally show 0.0 for an
    // angle of sight that was not given.
    double value = 0;
};

TOptional ReadOptional(const Values &v, const QString &key)
{
    TOptional r;
    if (HasValue(v, key)) {
        r.given = true;
        r.value = ReadNum(v.value(key));
    }
    return r;
}

// The target fixed from a post by distance and directional angle; the height by the thousandth
// rule when the angle of sight was given.
struct TTargetFix {
    double X = 0, Y = 0, H = 0;
};

TTargetFix FixByDistance(double Xknp, double Yknp, double Hknp, double D, double alphaMils,
                         const TOptional &M)
{
    const TPlanePoint p = PolarPoint(Xknp, Yknp, D, alphaMils);
    // Without an angle of sight the target is put at the post's own height.
    return {p.X, p.Y, M.given ? HeightBySlope(Hknp, M.value, D) : Hknp};
}

// Sum kept in fixed point with four decimal places: rounded to the nearest 0.0001 after each
// addition, so that a mean of typed angles does not pick up binary fractions.
class TFixedSum4
{
public:
    // Works in whole units of 0.0001, rounding after every addition. Example: adding 1.5 and then
    // 2.25 gives 15000 and then 37500 units, so value() returns 3.75.
    void add(double x) { FUnits = std::nearbyint(FUnits + x * 10000.0); }
    double value() const { return FUnits / 10000.0; }

private:
    double FUnits = 0;
};

// What the rangefinder and the stopwatch share after their own fields: the direction and the
// angle of sight measured at the command post, and the post itself.
struct TSighting {
    double alpha = 0, Xknp = 0, Yknp = 0, Hknp = 0;
    TOptional M;
};

TSighting ReadSighting(const Values &v)
{
    // The braced values must stay in the field order of TSighting: alpha, Xknp, Yknp, Hknp, M.
    return {GetNum(v, QStringLiteral("Alpha")), GetNum(v, QStringLiteral("Xknp")), GetNum(v, QStringLiteral("Yknp")),
            GetNum(v, QStringLiteral("Hknp")), ReadOptional(v, QStringLiteral("M"))};
}

// The rest of the rangefinder and stopwatch reports after the method's own lines: the sighting,
// the target at the distance D and the manual.
QString SightingReport(TReport &r, const TSighting &s, double D)
{
    const TTargetFix t = FixByDistance(s.Xknp, s.Yknp, s.Hknp, D, s.alpha, s.M);
    // Prints M even when it was not given; it then reads 0.0 while the height stays at the post's
    // height.
    r.line("Угол места M = %.1f дел. угл.", s.M.value)
        .line("Дирекционный угол α = %.1f дел. угл.", s.alpha)
        .line("Координаты КНП: X = %.0f м, Y = %.0f м, h = %.1f м", s.Xknp, s.Yknp, s.Hknp)
        .empty()
        .text(QStringLiteral("Координаты цели:"))
        .line("Xц = %.0f м", t.X)
        .line("Yц = %.0f м", t.Y)
        .line("hц = %.1f м", t.H);
    return r.close(kClosingRUOA);
}

} // namespace

QString CalcRangefinder(const Values &v, const QString &name)
{
    const double D = GetNum(v, QStringLiteral("D"));
    const TSighting s = ReadSighting(v);
    TReport r = InputsReport(name, QStringLiteral("1Р – дальномерный метод"));
    r.line("Дальность D = %.1f м", D);
    return SightingReport(r, s, D);
}

QString CalcStopwatch(const Values &v, const QString &name)
{
    const double timeSec = GetNum(v, QStringLiteral("TimeSec"));
    // The speed of sound defaults to 330 m/s, so a time of 6 s gives D = 1980 m.
    const double speed = GetNum(v, QStringLiteral("SoundSpeed"), 330.0);
    const TSighting s = ReadSighting(v);
    const double D = timeSec * speed;
    TReport r = InputsReport(name, QStringLiteral("1Р – секундомерный метод"));
    r.line("Время t = %.1f с", timeSec)
        .line("Скорость звука V = %.1f м/с", speed)
        .line("Расчётная дальность D = %.0f м", D);
    return SightingReport(r, s, D);
}

QString CalcConjugate(const Values &v, const QString &name)
{
    const double X1 = GetNum(v, QStringLiteral("Xknp1"));
    const double Y1 = GetNum(v, QStringLiteral("Yknp1"));
    const double H1 = GetNum(v, QStringLiteral("Hknp1"));
    const double X2 = GetNum(v, QStringLiteral("Xknp2"));
    const double Y2 = GetNum(v, QStringLiteral("Yknp2"));
    const double H2 = GetNum(v, QStringLiteral("Hknp2"));
    const double angle1 = GetNum(v, QStringLiteral("Angle1"));
    const double angle2 = GetNum(v, QStringLiteral("Angle2"));
    const TOptional M1 = ReadOptional(v, QStringLiteral("M1"));
    const TOptional M2 = ReadOptional(v, QStringLiteral("M2"));

    const QString label = QStringLiteral("1Р – сопряжённое наблюдение");
    const auto hit = IntersectRays(X1, Y1, MilsToRad(angle1), X2, Y2, MilsToRad(angle2));
    // Without an intersection (parallel directions) the report carries only its head and the error
    // line, with no inputs.
    if (!hit) {
        TReport r;
        r.text(ReportHead(name, label))
            .empty()
            .text(QStringLiteral("Ошибка: направления параллельны, пересечение не определено."));
        return r.str();
    }
    const double Dl = hit->D1;
    const double Dp = hit->D2;
    double H;
    // The angle of sight from post 1 wins when both are given; with neither, the height is the
    // mean of the two posts' heights.
    if (M1.given)
        H = HeightBySlope(H1, M1.value, Dl);
    else if (M2.given)
        H = HeightBySlope(H2, M2.value, Dp);
    else
        H = (H1 + H2) / 2.0;

    TReport r = InputsReport(name, label);
    r.line("КНП1: X1 = %.0f м, Y1 = %.0f м, h1 = %.1f м, α1 = %.1f дел. угл., M1 = %.1f дел. угл.",
              X1, Y1, H1, angle1, M1.value)
        .line("КНП2: X2 = %.0f м, Y2 = %.0f м, h2 = %.1f м, α2 = %.1f дел. угл., M2 = %.1f дел. угл.",
              X2, Y2, H2, angle2, M2.value)
        .empty()
        .text(QStringLiteral("Результаты:"))
        .line("Координаты цели: Xц = %.0f м, Yц = %.0f м", hit->X, hit->Y)
        .line("Высота цели: hц = %.1f м", H)
        .line("Дальность от КНП1: Dл = %.0f м", Dl)
        .line("Дальность от КНП2: Dп = %.0f м", Dp);
    return r.close();
}

QString CalcTrenches(const Values &v, const QString &name)
{
    const double X0 = GetNum(v, QStringLiteral("BaseX"));
    const double Y0 = GetNum(v, QStringLiteral("BaseY"));
    const double h0 = GetNum(v, QStringLiteral("BaseH"));

    struct TSector {
        double alpha, front;
    };
    QList<double> ranges;
    QList<double> slopes;
    QList<TSector> sectors;
    // Always the five possible groups: a panel with fewer simply lacks the keys of the others.
    for (int i = 1; i <= 5; ++i) {
        const QString g = QStringLiteral("G%1_").arg(i);
        // A group without a range is skipped whole, so its angle of sight and sector are ignored
        // too.
        if (!HasValue(v, g + QStringLiteral("D")))
            continue;
        ranges << ReadNum(v.value(g + QStringLiteral("D")));
        if (HasValue(v, g + QStringLiteral("M")))
            slopes << ReadNum(v.value(g + QStringLiteral("M")));
        // A sector counts only when both its angle and its front are present.
        if (HasValue(v, g + QStringLiteral("Alpha")) && HasValue(v, g + QStringLiteral("Front")))
            sectors << TSector{ReadNum(v.value(g + QStringLiteral("Alpha"))),
                               ReadNum(v.value(g + QStringLiteral("Front")))};
    }
    if (ranges.isEmpty())
        return ShortReport(name, QStringLiteral("2Р"),
                           QStringLiteral("не введены данные ни для одной траншеи."));

    const auto [minIt, maxIt] = std::minmax_element(ranges.cbegin(), ranges.cend());
    const double Dmin = *minIt;
    const double Dmax = *maxIt;
    // Depth is the spread of ranges and the target range is their midpoint. Example: 1200 and 1500
    // m give depth 300 m and range 1350 m.
    const double depth = Dmax - Dmin;
    const double range = (Dmax + Dmin) / 2.0;

    double alphaC = 0;
    double front = 0;
    if (!sectors.isEmpty()) {
        // The combined sector runs from the leftmost left edge to the rightmost right edge, and
        // its centre becomes the direction to the target.
        double left = sectors.first().alpha - sectors.first().front / 2.0;
        double right = sectors.first().alpha + sectors.first().front / 2.0;
        for (const TSector &s : sectors) {
            left = std::min(left, s.alpha - s.front / 2.0);
            right = std::max(right, s.alpha + s.front / 2.0);
        }
        alphaC = (left + right) / 2.0;
        // 955 ≈ 6000/2π, so the width in mils times the range becomes metres. Example: 20 mils at
        // 1350 m gives about 28 m.
        front = (right - left) * range / 955.0;
    }

    // With no angles of sight the target keeps the base height. Otherwise the mean angle of sight
    // is applied at the midpoint range.
    double H = h0;
    if (!slopes.isEmpty()) {
        TFixedSum4 sum;
        for (double m : slopes)
            sum.add(m);
        H = HeightBySlope(h0, sum.value() / slopes.size(), range);
    }
    // With no complete sector alphaC stays 0, so the target is placed along direction 0 and the
    // front is reported as 0.
    const TPlanePoint target = PolarPoint(X0, Y0, range, alphaC);

    TReport r;
    r.text(ReportHead(name, QStringLiteral("2Р – траншеи")))
        .empty()
        .line("Исходная точка (ОП): X0 = %.0f м, Y0 = %.0f м, h0 = %.1f м", X0, Y0, h0)
        .line("Количество траншей: %d", int(ranges.size()))
        .empty()
        .text(QStringLiteral("Результаты:"))
        .line("Дальность до цели = %.0f м", range)
        .line("Глубина цели = %.0f м", depth)
        .line("Фронт цели = %.0f м", front)
        .line("Дирекционный угол на цель α = %.1f дел. угл.", alphaC)
        .line("Высота цели hц = %.1f м", H)
        .empty()
        .text(QStringLiteral("Прямоугольные координаты цели:"))
        .line("Xц = %.0f м", target.X)
        .line("Yц = %.0f м", target.Y);
    return r.close();
}
