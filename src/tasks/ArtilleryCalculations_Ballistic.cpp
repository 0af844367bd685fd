#include "ArtilleryCalculations.h"
#include <QRegularExpression>
#include <cmath>

// Ballistic preparation: the deviation of the muzzle velocity from single-shot readings, and the
// comparison of two groups of bursts (two batches of charges, or a gun against the reference gun)
// located by rangefinder from the command post or by conjugate observation from two posts.

namespace {

const QString kDone = QStringLiteral("Задача выполнена по КПА.");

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

void FinishCentre(TGroupCentre &g, double sumX, double sumY, double Xop, double Yop)
{
    if (g.count == 0)
        return;
    g.X = sumX / g.count;
    g.Y = sumY / g.count;
    g.range = std::hypot(g.X - Xop, g.Y - Yop);
}

// Bursts located by rangefinder from the command post: shot i counts when its distance is not 0.
TGroupCentre CentreByRange(const Values &v, const QString &suffix, double Xknp, double Yknp,
                           double Xop, double Yop)
{
    TGroupCentre g;
    double sumX = 0, sumY = 0;
    for (int i = 1; i <= 4; ++i) {
        const double alpha = GetNum(v, QStringLiteral("Alpha%1%2").arg(i).arg(suffix));
        const double dist = GetNum(v, QStringLiteral("Dist%1%2").arg(i).arg(suffix));
        if (dist == 0)
            continue;
        const TPlanePoint p = PolarPoint(Xknp, Yknp, dist, alpha);
        sumX += p.X;
        sumY += p.Y;
        ++g.count;
    }
    FinishCentre(g, sumX, sumY, Xop, Yop);
    return g;
}

struct TConjPosts {
    double Xl = 0, Yl = 0, Xr = 0, Yr = 0;
};

// Bursts located by conjugate observation: pair i counts when its two rays are not parallel
// (an empty pair, both angles 0, is parallel).
TGroupCentre CentreByConj(const Values &v, const QString &suffix, const TConjPosts &posts,
                          double Xop, double Yop)
{
    TGroupCentre g;
    double sumX = 0, sumY = 0;
    for (int i = 1; i <= 4; ++i) {
        const double left = GetNum(v, QStringLiteral("AlphaL%1%2").arg(i).arg(suffix));
        const double right = GetNum(v, QStringLiteral("AlphaR%1%2").arg(i).arg(suffix));
        const auto burst = IntersectRays(posts.Xl, posts.Yl, MilsToRad(left),
                                         posts.Xr, posts.Yr, MilsToRad(right));
        if (!burst)
            continue;
        sumX += burst->X;
        sumY += burst->Y;
        ++g.count;
    }
    FinishCentre(g, sumX, sumY, Xop, Yop);
    return g;
}

// δV0: the range difference of the tested group over the range change for 1 % of V0.
double VelocitySpread(const TGroupCentre &main, const TGroupCentre &tested, double deltaXv0)
{
    if (std::fabs(deltaXv0) < 1e-6)
        return 0.0;
    return (tested.range - main.range) / std::fabs(deltaXv0);
}

// The three lines of one group in the rangefinder reports.
void GroupBlock(TReport &r, const char *title, const TGroupCentre &g)
{
    r.text(QString::fromUtf8(title));
    r.line("Количество выстрелов: %d", g.count);
    r.line("Центр разрывов: X = %.0f м, Y = %.0f м", g.X, g.Y);
    r.line("Топографическая дальность: Дт = %.0f м", g.range);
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

} // namespace

QString CalcVelocityDeviation(const Values &v, const QString &name)
{
    const double vIzn = GetNum(v, QStringLiteral("V_izn"));
    const double chargeTemp = GetNum(v, QStringLiteral("ChargeTemp"));
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    QList<double> readings;
    for (const QString &piece : GetText(v, QStringLiteral("Shots")).split(separators)) {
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

    TReport r;
    r.text(ReportHead(name, QStringLiteral("1БП – суммарное отклонение начальной скорости снарядов")));
    r.empty();
    r.text(QStringLiteral("Исходные данные:"));
    r.line("Отклонение из-за износа ствола ΔVизн = %.2f %%", vIzn);
    r.line("Температура зарядов Tз = %.1f °C", chargeTemp);
    r.line("Количество выстрелов в группе: %d", n);
    r.empty();
    r.text(QStringLiteral("Результаты обработки:"));
    r.line("Суммарное отклонение ΔV0 сум = %.2f %%", mean);
    r.line("СКО = %.2f %%%s", sko, verdict);
    r.empty();
    r.text(kDone);
    return r.str();
}

QString CalcBatchRange(const Values &v, const QString &name)
{
    const double Xknp = GetNum(v, QStringLiteral("Xknp")), Yknp = GetNum(v, QStringLiteral("Yknp"));
    const double Xop = GetNum(v, QStringLiteral("Xop")), Yop = GetNum(v, QStringLiteral("Yop"));
    const double deltaVosn = GetNum(v, QStringLiteral("DeltaV_osn"));
    const double deltaXv0 = GetNum(v, QStringLiteral("DeltaXv0"));
    QString answer;
    const auto c = CompareGroups(
        [&](const QString &s) { return CentreByRange(v, s, Xknp, Yknp, Xop, Yop); },
        name, QStringLiteral("2БП"), "нет данных для основной партии.",
        "нет данных для состреливаемой партии.", answer);
    if (!c)
        return answer;
    const double spread = VelocitySpread(c->main, c->tested, deltaXv0);

    TReport r;
    r.text(ReportHead(name, QStringLiteral("2БП – сострел партий, дальномер")));
    r.empty();
    r.text(QStringLiteral("Исходные данные:"));
    r.line("КНП: X = %.0f м, Y = %.0f м", Xknp, Yknp);
    r.line("ОП: X = %.0f м, Y = %.0f м", Xop, Yop);
    r.line("Известное отклонение для основной партии ΔV0 осн = %.1f %%", deltaVosn);
    r.line("Поправка ΔXv0 = %.0f м", deltaXv0);
    r.empty();
    GroupBlock(r, "Основная партия:", c->main);
    r.empty();
    GroupBlock(r, "Состреливаемая партия:", c->tested);
    r.empty();
    r.line("Разнобой δV0 = %.2f %%", spread);
    r.line("Суммарное отклонение для состреливаемой партии ΔV0 сум = %.1f %%", deltaVosn + spread);
    r.empty();
    r.text(kDone);
    return r.str();
}

QString CalcBatchConj(const Values &v, const QString &name)
{
    const TConjPosts posts = ReadConjPosts(v);
    const double Xop = GetNum(v, QStringLiteral("Xop")), Yop = GetNum(v, QStringLiteral("Yop"));
    const double deltaVosn = GetNum(v, QStringLiteral("DeltaV_osn"));
    const double deltaXv0 = GetNum(v, QStringLiteral("DeltaXv0"));
    QString answer;
    const auto c = CompareGroups(
        [&](const QString &s) { return CentreByConj(v, s, posts, Xop, Yop); },
        name, QStringLiteral("2БП_СН"), "нет данных для основной партии.",
        "нет данных для состреливаемой партии.", answer);
    if (!c)
        return answer;
    const double spread = VelocitySpread(c->main, c->tested, deltaXv0);

    TReport r;
    r.text(ReportHead(name, QStringLiteral("2БП – сопряжённое наблюдение")));
    r.empty();
    r.text(QStringLiteral("Исходные данные:"));
    r.line("Левый пункт: X = %.0f м, Y = %.0f м", posts.Xl, posts.Yl);
    r.line("Правый пункт: X = %.0f м, Y = %.0f м", posts.Xr, posts.Yr);
    r.line("ОП: X = %.0f м, Y = %.0f м", Xop, Yop);
    r.line("Известное отклонение для основной партии ΔV0 осн = %.1f %%", deltaVosn);
    r.line("Поправка ΔXv0 = %.0f м", deltaXv0);
    r.empty();
    r.line("Основная партия: количество выстрелов = %d, центр разрывов: X = %.0f м, Y = %.0f м, Дт = %.0f м",
           c->main.count, c->main.X, c->main.Y, c->main.range);
    r.line("Состреливаемая партия: количество выстрелов = %d, центр разрывов: X = %.0f м, Y = %.0f м, Дт = %.0f м",
           c->tested.count, c->tested.X, c->tested.Y, c->tested.range);
    r.empty();
    r.line("Разнобой δV0 = %.2f %%", spread);
    r.line("Суммарное отклонение для состреливаемой партии ΔV0 сум = %.1f %%", deltaVosn + spread);
    r.empty();
    r.text(kDone);
    return r.str();
}

QString CalcGunSpreadRange(const Values &v, const QString &name)
{
    const double Xknp = GetNum(v, QStringLiteral("Xknp")), Yknp = GetNum(v, QStringLiteral("Yknp"));
    const double Xop = GetNum(v, QStringLiteral("Xop")), Yop = GetNum(v, QStringLiteral("Yop"));
    const double deltaXv0 = GetNum(v, QStringLiteral("DeltaXv0"));
    QString answer;
    const auto c = CompareGroups(
        [&](const QString &s) { return CentreByRange(v, s, Xknp, Yknp, Xop, Yop); },
        name, QStringLiteral("3БП_ДАК"), "нет данных для основного орудия.",
        "нет данных для определяемого орудия.", answer);
    if (!c)
        return answer;

    TReport r;
    r.text(ReportHead(name, QStringLiteral("3БП – ДАК, разнобой орудия по результатам создания репера")));
    r.empty();
    r.text(QStringLiteral("Исходные данные:"));
    r.line("КНП: X = %.0f м, Y = %.0f м", Xknp, Yknp);
    r.line("ОП: X = %.0f м, Y = %.0f м", Xop, Yop);
    r.line("Поправка ΔXv0 = %.0f м", deltaXv0);
    r.empty();
    GroupBlock(r, "Основное орудие (эталон):", c->main);
    r.empty();
    GroupBlock(r, "Определяемое орудие:", c->tested);
    r.empty();
    r.line("Разнобой δV0 = %.2f %%", VelocitySpread(c->main, c->tested, deltaXv0));
    r.empty();
    r.text(kDone);
    return r.str();
}

QString CalcGunSpreadConj(const Values &v, const QString &name)
{
    const TConjPosts posts = ReadConjPosts(v);
    const double Xop = GetNum(v, QStringLiteral("Xop")), Yop = GetNum(v, QStringLiteral("Yop"));
    const double deltaXv0 = GetNum(v, QStringLiteral("DeltaXv0"));
    QString answer;
    const auto c = CompareGroups(
        [&](const QString &s) { return CentreByConj(v, s, posts, Xop, Yop); },
        name, QStringLiteral("3БП_СН"), "нет данных для основного орудия.",
        "нет данных для определяемого орудия.", answer);
    if (!c)
        return answer;

    TReport r;
    r.text(ReportHead(name, QStringLiteral("3БП – СН, разнобой орудия по результатам создания репера")));
    r.empty();
    r.text(QStringLiteral("Исходные данные:"));
    r.line("Левый пункт: X = %.0f м, Y = %.0f м", posts.Xl, posts.Yl);
    r.line("Правый пункт: X = %.0f м, Y = %.0f м", posts.Xr, posts.Yr);
    r.line("ОП: X = %.0f м, Y = %.0f м", Xop, Yop);
    r.line("Поправка ΔXv0 = %.0f м", deltaXv0);
    r.empty();
    GroupBlock(r, "Основное орудие (эталон):", c->main);
    r.empty();
    GroupBlock(r, "Определяемое орудие:", c->tested);
    r.empty();
    r.line("Разнобой δV0 = %.2f %%", VelocitySpread(c->main, c->tested, deltaXv0));
    r.empty();
    r.text(kDone);
    return r.str();
}
