#include "ArtilleryCalculations.h"
#include <cmath>

// Open traverse, polar method, short base: coordinates carried forward from a known point, and
// for the _OP tasks on to the firing position and the main sight setting.

namespace {

const QString kTraverseLabel = QStringLiteral("2ТГ – висячий ход");
const QString kTraverseOPLabel = QStringLiteral("2ТГ – определение ОП по висячему ходу");
const QString kPolarLabel = QStringLiteral("2ТГ – полярный способ");
const QString kPolarOPLabel = QStringLiteral("2ТГ – определение ОП полярным способом");
const QString kShortBaseLabel = QStringLiteral("2ТГ – полярный способ с короткой базой");
const QString kShortBaseOPLabel =
    QStringLiteral("2ТГ – определение ОП полярным способом с короткой базой");

constexpr int kTraverseLegs = 5;

// End point of the five-leg open traverse. The first leg goes along Dir0 + Angle1; every later
// leg turns by its angle from the reversed direction of the previous one. A leg left empty adds
// no length but still turns the direction.
TPlanePoint TraverseEnd(const Values &v)
{
    TPlanePoint p{GetNum(v, QStringLiteral("X0")), GetNum(v, QStringLiteral("Y0"))};
    double d = Mod6000(GetNum(v, QStringLiteral("Dir0")));
    for (int i = 1; i <= kTraverseLegs; ++i) {
        const double angle = GetNum(v, QStringLiteral("Angle%1").arg(i));
        const double dist = GetNum(v, QStringLiteral("Dist%1").arg(i));
        d = Mod6000(d + angle + (i > 1 ? 3000.0 : 0.0));
        p.X += dist * std::cos(MilsToRad(d));
        p.Y += dist * std::sin(MilsToRad(d));
    }
    return p;
}

// Point P tied in from the known point (X0, Y0): Alpha is the directional angle from P to the
// known point, so P lies in the reversed direction at the given distance.
TPlanePoint PolarFromKnown(double X0, double Y0, double alpha, double dist)
{
    double b = Mod6000(alpha + 3000.0);
    if (b >= 6000)
        b -= 6000;
    return PolarPoint(X0, Y0, dist, b);
}

// The short base is laid from P at 15-00 to the direction of the known point; BaseAngle is the
// angle at the far end of the base between the directions to P and to the known point. In this
// right triangle the distance from P to the known point is the side opposite BaseAngle:
// D = BaseLen · sin(BaseAngle) / sin(angle at the known point), the angle at the known point
// being 15-00 − BaseAngle (so D = BaseLen · tan BaseAngle). Only 0 < BaseAngle < 15-00 makes a
// triangle: at 15-00 the two sightings are parallel, beyond it they cross behind P.
std::optional<double> ShortBaseDistance(double baseLen, double baseAngle)
{
    if (!(baseAngle > 0.0 && baseAngle < 1500.0))
        return std::nullopt;
    const double atKnown = std::sin(MilsToRad(1500.0 - baseAngle));
    if (atKnown <= 0.0)
        return std::nullopt;
    return baseLen * std::sin(MilsToRad(baseAngle)) / atKnown;
}

QString ShortBaseRefusal(const QString &name, const QString &label)
{
    return ShortReport(name, label,
                       QStringLiteral("горизонтальный угол при базе должен быть больше 0 и "
                                      "меньше 1500 дел. угл. (при 1500 направления с концов "
                                      "базы на исходный пункт параллельны)."));
}

// The firing-position block shared by the polar and short-base _OP tasks.
struct TFiringPosition {
    double alphaPan = 0, distPan = 0, mainDir = 0, navX = 0, navY = 0;
    TPlanePoint op;
    double sight = 0;
};

TFiringPosition ReadFiringPositionInputs(const Values &v)
{
    TFiringPosition f;
    f.alphaPan = GetNum(v, QStringLiteral("AlphaPan"));
    f.distPan = GetNum(v, QStringLiteral("DistPan"));
    f.mainDir = GetNum(v, QStringLiteral("MainDir"));
    f.navX = GetNum(v, QStringLiteral("NavX"));
    f.navY = GetNum(v, QStringLiteral("NavY"));
    return f;
}

void SolveFiringPosition(TFiringPosition &f, const TPlanePoint &p)
{
    f.op = PolarPoint(p.X, p.Y, f.distPan, f.alphaPan);
    f.sight = SightSetting(f.mainDir, AimDirMils(f.navX - f.op.X, f.navY - f.op.Y));
}

void AddFiringPositionResult(TReport &r, const TPlanePoint &p, const TFiringPosition &f)
{
    r.line("Координаты КНП (P): X = %.0f м, Y = %.0f м", WrapCoord(p.X), WrapCoord(p.Y));
    r.line("Координаты ОП: X = %.0f м, Y = %.0f м", WrapCoord(f.op.X), WrapCoord(f.op.Y));
    r.line("Основной угломер = %.1f дел. угл.", f.sight);
}

void AddClosing(TReport &r)
{
    r.empty().text(QStringLiteral("Задача выполнена по КПА."));
}

} // namespace

QString CalcTraverse(const Values &v, const QString &name)
{
    const TPlanePoint p = TraverseEnd(v);
    TReport r;
    r.text(ReportHead(name, kTraverseLabel)).empty();
    r.text(QStringLiteral("Координаты конечной точки (ОП):"));
    r.line("X = %.0f м", WrapCoord(p.X));
    r.line("Y = %.0f м", WrapCoord(p.Y));
    AddClosing(r);
    return r.str();
}

QString CalcTraverseOP(const Values &v, const QString &name)
{
    TPlanePoint p = TraverseEnd(v);
    const double mainDir = GetNum(v, QStringLiteral("MainDir"));
    const double navX = GetNum(v, QStringLiteral("NavX"));
    const double navY = GetNum(v, QStringLiteral("NavY"));
    // Here the wrapped coordinates are the position itself: the aiming point is taken in the
    // same short form.
    p.X = WrapCoord(p.X);
    p.Y = WrapCoord(p.Y);
    const double sight = SightSetting(mainDir, AimDirMils(navX - p.X, navY - p.Y));

    TReport r;
    r.text(ReportHead(name, kTraverseOPLabel)).empty();
    r.line("Координаты ОП: X = %.0f м, Y = %.0f м", p.X, p.Y);
    r.line("Основной угломер = %.1f дел. угл.", sight);
    AddClosing(r);
    return r.str();
}

QString CalcPolar(const Values &v, const QString &name)
{
    const double X0 = GetNum(v, QStringLiteral("X0"));
    const double Y0 = GetNum(v, QStringLiteral("Y0"));
    const double alpha = GetNum(v, QStringLiteral("Alpha"));
    const double dist = GetNum(v, QStringLiteral("Dist"));
    const TPlanePoint p = PolarFromKnown(X0, Y0, alpha, dist);

    TReport r;
    r.text(ReportHead(name, kPolarLabel)).empty();
    r.text(QStringLiteral("Исходные данные:"));
    r.line("Исходный пункт: X = %.0f м, Y = %.0f м", X0, Y0);
    r.line("Дирекционный угол с P на исходный пункт = %.1f дел.", alpha);
    r.line("Расстояние = %.0f м", dist);
    r.empty().text(QStringLiteral("Координаты точки P:"));
    r.line("X = %.0f м", WrapCoord(p.X));
    r.line("Y = %.0f м", WrapCoord(p.Y));
    AddClosing(r);
    return r.str();
}

QString CalcPolarOP(const Values &v, const QString &name)
{
    const double X0 = GetNum(v, QStringLiteral("X0"));
    const double Y0 = GetNum(v, QStringLiteral("Y0"));
    const double alpha = GetNum(v, QStringLiteral("Alpha"));
    const double dist = GetNum(v, QStringLiteral("Dist"));
    TFiringPosition f = ReadFiringPositionInputs(v);
    const TPlanePoint p = PolarFromKnown(X0, Y0, alpha, dist);
    SolveFiringPosition(f, p);

    TReport r;
    r.text(ReportHead(name, kPolarOPLabel)).empty();
    r.text(QStringLiteral("Исходные данные:"));
    r.line("Исходный пункт: X = %.0f м, Y = %.0f м", X0, Y0);
    r.line("Дирекционный угол с P на исходный пункт = %.1f дел., расстояние = %.0f м", alpha, dist);
    r.line("Угол на панораму (с P) = %.1f дел., расстояние до панорамы = %.0f м", f.alphaPan,
           f.distPan);
    r.line("Основное направление = %.1f дел.", f.mainDir);
    r.line("Контурная точка: X = %.0f м, Y = %.0f м", f.navX, f.navY);
    r.empty();
    AddFiringPositionResult(r, p, f);
    AddClosing(r);
    return r.str();
}

QString CalcShortBase(const Values &v, const QString &name)
{
    const double X0 = GetNum(v, QStringLiteral("X0"));
    const double Y0 = GetNum(v, QStringLiteral("Y0"));
    const double alpha = GetNum(v, QStringLiteral("Alpha"));
    const double baseLen = GetNum(v, QStringLiteral("BaseLen"));
    const double baseAngle = GetNum(v, QStringLiteral("BaseAngle"));
    const std::optional<double> d = ShortBaseDistance(baseLen, baseAngle);
    if (!d)
        return ShortBaseRefusal(name, kShortBaseLabel);
    const TPlanePoint p = PolarFromKnown(X0, Y0, alpha, *d);

    TReport r;
    r.text(ReportHead(name, kShortBaseLabel)).empty();
    r.text(QStringLiteral("Исходные данные:"));
    r.line("Исходный пункт: X = %.0f м, Y = %.0f м", X0, Y0);
    r.line("Угол с P на исходный пункт = %.1f дел.", alpha);
    r.line("Длина базы = %.0f м", baseLen);
    r.line("Горизонтальный угол при базе = %.1f дел.", baseAngle);
    r.empty().text(QStringLiteral("Координаты точки P:"));
    r.line("X = %.0f м", WrapCoord(p.X));
    r.line("Y = %.0f м", WrapCoord(p.Y));
    AddClosing(r);
    return r.str();
}

QString CalcShortBaseOP(const Values &v, const QString &name)
{
    const double X0 = GetNum(v, QStringLiteral("X0"));
    const double Y0 = GetNum(v, QStringLiteral("Y0"));
    const double alpha = GetNum(v, QStringLiteral("Alpha"));
    const double baseLen = GetNum(v, QStringLiteral("BaseLen"));
    const double baseAngle = GetNum(v, QStringLiteral("BaseAngle"));
    TFiringPosition f = ReadFiringPositionInputs(v);
    const std::optional<double> d = ShortBaseDistance(baseLen, baseAngle);
    if (!d)
        return ShortBaseRefusal(name, kShortBaseOPLabel);
    const TPlanePoint p = PolarFromKnown(X0, Y0, alpha, *d);
    SolveFiringPosition(f, p);

    TReport r;
    r.text(ReportHead(name, kShortBaseOPLabel)).empty();
    r.text(QStringLiteral("Исходные данные:"));
    r.line("Исходный пункт: X = %.0f м, Y = %.0f м", X0, Y0);
    r.line("Угол с P на исходный пункт = %.1f дел.", alpha);
    r.line("Длина базы = %.0f м", baseLen);
    r.line("Горизонтальный угол при базе = %.1f дел.", baseAngle);
    r.line("Угол на панораму (с P) = %.1f дел., расстояние = %.0f м", f.alphaPan, f.distPan);
    r.line("Основное направление = %.1f дел.", f.mainDir);
    r.line("Контурная точка: X = %.0f м, Y = %.0f м", f.navX, f.navY);
    r.empty();
    AddFiringPositionResult(r, p, f);
    AddClosing(r);
    return r.str();
}
