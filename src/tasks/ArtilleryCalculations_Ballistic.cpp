#include "ArtilleryCalculations.h"
#include <QRegularExpression>
#include <cmath>

// Ballistic preparation: the deviation of the muzzle velocity from single-shot readings, and the
// comparison of two groups of bursts (two batches of charges, or a gun against the reference gun)
// located by rangefinder from the command post or by conjugate observation from two posts.

namespace {

// The accuracy norm of the velocity readings, per cent. Readings such as 0.7, 0.9, 1.1 give
// exactly 0.2 on paper and 0.20000000000000007 in binary arithmetic; the tolerance keeps the
// verdict in line with the printed "0.20".
constexpr double kVelocityNorm = 0.2;
constexpr double kNormTolerance = 1e-9;

// The centre of one group of bursts and its topographic range from the firing position.
struct TGroupCentre {
    int count = 0;
    double X = 0, Y = 0;
    double range = 0;   // Дт
};

// The centre of the shots burst(1) … burst(4) located (an empty optional: the shot does not
// count) and its topographic range from the firing position.
template <class Burst>
TGroupCentre CentreOf(Burst burst, double Xop, double Yop)
{
    TGroupCentre g;
    double sumX = 0, sumY = 0;
    for (int i = 1; i <= 4; ++i) {
        const std::optional<TPlanePoint> p = burst(i);
        if (!p)
            continue;
        sumX += p->X;
        sumY += p->Y;
        ++g.count;
    }
    if (g.count == 0)
        return g;
    g.X = sumX / g.count;
    g.Y = sumY / g.count;
    g.range = std::hypot(g.X - Xop, g.Y - Yop);
    return g;
}

// Bursts located by rangefinder from the command post: shot i counts when its distance is not 0.
TGroupCentre CentreByRange(const Values &v, const QString &suffix, double Xknp, double Yknp,
                           double Xop, double Yop)
{
    return CentreOf(
        [&](int i) -> std::optional<TPlanePoint> {
            const double alpha = GetNum(v, QStringLiteral("Alpha%1%2").arg(i).arg(suffix));
            const double dist = GetNum(v, QStringLiteral("Dist%1%2").arg(i).arg(suffix));
            if (dist == 0)
                return std::nullopt;
            return PolarPoint(Xknp, Yknp, dist, alpha);
        },
        Xop, Yop);
}

struct TConjPosts {
    double Xl = 0, Yl = 0, Xr = 0, Yr = 0;
};

// Bursts located by conjugate observation: pair i counts when its two rays are not parallel
// (an empty pair, both angles 0, is parallel).
TGroupCentre CentreByConj(const Values &v, const QString &suffix, const TConjPosts &posts,
                          double Xop, double Yop)
{
    return CentreOf(
        [&](int i) -> std::optional<TPlanePoint> {
            const double left = GetNum(v, QStringLiteral("AlphaL%1%2").arg(i).arg(suffix));
            const double right = GetNum(v, QStringLiteral("AlphaR%1%2").arg(i).arg(suffix));
            const auto burst = IntersectRays(posts.Xl, posts.Yl, MilsToRad(left), posts.Xr, posts.Yr, MilsToRad(right));
            if (!burst)
                return std::nullopt;
            return TPlanePoint{burst->X, burst->Y};
        },
        Xop, Yop);
}

// δV0: the range difference of the tested group over the range change for 1 % of V0.
double VelocitySpread(const TGroupCentre &main, const TGroupCentre &tested, double deltaXv0)
{
    if (std::fabs(deltaXv0) < 1e-6)
        return 0.0;
    return (tested.range - main.range) / std::fabs(deltaXv0);
}

struct TComparison {
    TGroupCentre main, tested;
};

// Reads both groups; an empty group ends the routine with its one-line answer.
template <class Locate>
std::optional<TComparison> CompareGroups(Locate locate, const QString &name, const QString &label,
                                         const char *noMain, const char *noTested, QString &answer)
{
    TComparison c;
    c.main = locate(QStringLiteral("_osn"));
    if (c.main.count == 0) {
        answer = ShortReport(name, label, QString::fromUtf8(noMain));
        return std::nullopt;
    }
    c.tested = locate(QStringLiteral("_sost"));
    if (c.tested.count == 0) {
        answer = ShortReport(name, label, QString::fromUtf8(noTested));
        return std::nullopt;
    }
    return c;
}

TConjPosts ReadConjPosts(const Values &v)
{
    return {GetNum(v, QStringLiteral("Xl")), GetNum(v, QStringLiteral("Yl")),
            GetNum(v, QStringLiteral("Xr")), GetNum(v, QStringLiteral("Yr"))};
}

// How the four comparisons word their reports: two batches of charges (2БП) or a gun against
// the reference gun (3БП), located by rangefinder or by conjugate observation.
struct TComparisonWords {
    const char *label;        // in the one-line answers
    const char *title;        // in the head of the report
    const char *noMain, *noTested;
    const char *mainGroup, *testedGroup;
    bool batches;        // 2БП: the known deviation of the main batch and the sum for the tested one
    bool oneLineGroups;  // each group on one line instead of a block of three
};

const TComparisonWords kBatchRange{"2БП", "2БП – сострел партий, дальномер", "нет данных для основной партии.",
                                   "нет данных для состреливаемой партии.", "Основная партия:",
                                   "Состреливаемая партия:", true, false};
const TComparisonWords kBatchConj{"2БП_СН", "2БП – сопряжённое наблюдение", "нет данных для основной партии.",
                                  "нет данных для состреливаемой партии.", "Основная партия:",
                                  "Состреливаемая партия:", true, true};
const TComparisonWords kGunRange{"3БП_ДАК", "3БП – ДАК, разнобой орудия по результатам создания репера",
                                 "нет данных для основного орудия.", "нет данных для определяемого орудия.",
                                 "Основное орудие (эталон):", "Определяемое орудие:", false, false};
const TComparisonWords kGunConj{"3БП_СН", "3БП – СН, разнобой орудия по результатам создания репера",
                                "нет данных для основного орудия.", "нет данных для определяемого орудия.",
                                "Основное орудие (эталон):", "Определяемое орудие:", false, false};

// What every comparison reads after its posts.
struct TComparisonInputs {
    double Xop = 0, Yop = 0;
    double deltaVosn = 0;   // batches only
    double deltaXv0 = 0;
};

TComparisonInputs ReadComparisonInputs(const Values &v, const TComparisonWords &w)
{
    TComparisonInputs in;
    in.Xop = GetNum(v, QStringLiteral("Xop"));
    in.Yop = GetNum(v, QStringLiteral("Yop"));
    if (w.batches)
        in.deltaVosn = GetNum(v, QStringLiteral("DeltaV_osn"));
    in.deltaXv0 = GetNum(v, QStringLiteral("DeltaXv0"));
    return in;
}

void AddGroup(TReport &r, const char *title, const TGroupCentre &g, bool oneLine)
{
    if (oneLine) {
        r.line("%s количество выстрелов = %d, центр разрывов: X = %.0f м, Y = %.0f м, Дт = %.0f м", title, g.count,
               g.X, g.Y, g.range);
        return;
    }
    r.text(QString::fromUtf8(title));
    r.line("Количество выстрелов: %d", g.count);
    r.line("Центр разрывов: X = %.0f м, Y = %.0f м", g.X, g.Y);
    r.line("Топографическая дальность: Дт = %.0f м", g.range);
}

// The comparison of the two groups that locate(suffix) finds; addPosts prints the observation
// posts the bursts were located from.
template <class Locate, class Posts>
QString ComparisonReport(const QString &name, const TComparisonWords &w, const TComparisonInputs &in,
                         Locate locate, Posts addPosts)
{
    QString answer;
    const auto c = CompareGroups(locate, name, QString::fromUtf8(w.label), w.noMain, w.noTested, answer);
    if (!c)
        return answer;
    const double spread = VelocitySpread(c->main, c->tested, in.deltaXv0);

    TReport r = InputsReport(name, QString::fromUtf8(w.title));
    addPosts(r);
    r.line("ОП: X = %.0f м, Y = %.0f м", in.Xop, in.Yop);
    if (w.batches)
        r.line("Известное отклонение для основной партии ΔV0 осн = %.1f %%", in.deltaVosn);
    r.line("Поправка ΔXv0 = %.0f м", in.deltaXv0);
    r.empty();
    AddGroup(r, w.mainGroup, c->main, w.oneLineGroups);
    if (!w.oneLineGroups)
        r.empty();
    AddGroup(r, w.testedGroup, c->tested, w.oneLineGroups);
    r.empty();
    r.line("Разнобой δV0 = %.2f %%", spread);
    if (w.batches)
        r.line("Суммарное отклонение для состреливаемой партии ΔV0 сум = %.1f %%", in.deltaVosn + spread);
    return r.close();
}

// Bursts located by rangefinder from the command post.
QString RangeComparison(const Values &v, const QString &name, const TComparisonWords &w)
{
    const double Xknp = GetNum(v, QStringLiteral("Xknp")), Yknp = GetNum(v, QStringLiteral("Yknp"));
    const TComparisonInputs in = ReadComparisonInputs(v, w);
    return ComparisonReport(
        name, w, in, [&](const QString &s) { return CentreByRange(v, s, Xknp, Yknp, in.Xop, in.Yop); },
        [&](TReport &r) { r.line("КНП: X = %.0f м, Y = %.0f м", Xknp, Yknp); });
}

// Bursts located by conjugate observation from the left and right posts.
QString ConjComparison(const Values &v, const QString &name, const TComparisonWords &w)
{
    const TConjPosts posts = ReadConjPosts(v);
    const TComparisonInputs in = ReadComparisonInputs(v, w);
    return ComparisonReport(
        name, w, in, [&](const QString &s) { return CentreByConj(v, s, posts, in.Xop, in.Yop); },
        [&](TReport &r) {
            r.line("Левый пункт: X = %.0f м, Y = %.0f м", posts.Xl, posts.Yl);
            r.line("Правый пункт: X = %.0f м, Y = %.0f м", posts.Xr, posts.Yr);
        });
}

} // namespace

QString CalcVelocityDeviation(const Values &v, const QString &name)
{
    const double vIzn = GetNum(v, QStringLiteral("V_izn"));
    const double chargeTemp = GetNum(v, QStringLiteral("ChargeTemp"));
    // Readings are separated by "," or ";". A text with ";" and no "." at all is written with
    // decimal commas ("0,3; -0,1; 0,4"): there only ";" separates, and ReadNum takes each comma
    // as the decimal point.
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    const QString shots = GetText(v, QStringLiteral("Shots"));
    const bool decimalCommas = shots.contains(QLatin1Char(';')) && !shots.contains(QLatin1Char('.'));
    const QStringList pieces = decimalCommas ? shots.split(QLatin1Char(';')) : shots.split(separators);
    QList<double> readings;
    for (const QString &piece : pieces) {
        const double r = ReadNum(piece.trimmed(), 0.0);
        if (r != 0)
            readings << r;
    }
    const int n = int(readings.size());
    if (n == 0)
        return ShortReport(name, QStringLiteral("1БП"), QStringLiteral("не введены данные выстрелов."));

    double sum = 0;
    for (double r : readings)
        sum += r;
    const double mean = sum / n;
    double sko = 0;
    if (n >= 2) {
        double squares = 0;
        for (double r : readings)
            squares += (r - mean) * (r - mean);
        sko = std::sqrt(squares / (n - 1));
    }
    const QString verdict = sko <= kVelocityNorm + kNormTolerance
        ? QStringLiteral(" – норма точности соблюдена (≤0,2%)")
        : QStringLiteral(" – норма точности НЕ соблюдена (>0,2%)");

    TReport r = InputsReport(name, QStringLiteral("1БП – суммарное отклонение начальной скорости снарядов"));
    r.line("Отклонение из-за износа ствола ΔVизн = %.2f %%", vIzn);
    r.line("Температура зарядов Tз = %.1f °C", chargeTemp);
    r.line("Количество выстрелов в группе: %d", n);
    r.empty();
    r.text(QStringLiteral("Результаты обработки:"));
    r.line("Суммарное отклонение ΔV0 сум = %.2f %%", mean);
    r.line("СКО = %.2f %%%s", sko, verdict);
    return r.close();
}

QString CalcBatchRange(const Values &v, const QString &name)
{
    return RangeComparison(v, name, kBatchRange);
}

QString CalcBatchConj(const Values &v, const QString &name)
{
    return ConjComparison(v, name, kBatchConj);
}

QString CalcGunSpreadRange(const Values &v, const QString &name)
{
    return RangeComparison(v, name, kGunRange);
}

QString CalcGunSpreadConj(const Values &v, const QString &name)
{
    return ConjComparison(v, name, kGunConj);
}
