#include "ArtilleryCalculations.h"
#include <cmath>

// Open traverse, polar method, short base: coordinates carried forward from a known point, and
// for the _OP tasks on to the firing position and the main sight setting.

namespace {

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

// The known point and the directional angle from the point P being tied in to it.
struct TKnownPoint {
    double X0 = 0, Y0 = 0, alpha = 0;
};

TKnownPoint ReadKnownPoint(const Values &v)
{
    return {GetNum(v, QStringLiteral("X0")), GetNum(v, QStringLiteral("Y0")), GetNum(v, QStringLiteral("Alpha"))};
}

// P lies from the known point in the reversed direction, at the given distance.
TPlanePoint PolarFromKnown(const TKnownPoint &k, double dist)
{
    return PolarPoint(k.X0, k.Y0, dist, ReverseMils(k.alpha));
}

struct TShortBase {
    double len = 0, angle = 0;
};

TShortBase ReadShortBase(const Values &v)
{
    return {GetNum(v, QStringLiteral("BaseLen")), GetNum(v, QStringLiteral("BaseAngle"))};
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

// The opening of the polar and short-base reports, up to the known point.
TReport KnownPointReport(const QString &name, const QString &label, const TKnownPoint &k)
{
    TReport r = InputsReport(name, label);
    r.line("Исходный пункт: X = %.0f м, Y = %.0f м", k.X0, k.Y0);
    return r;
}

void AddShortBaseInputs(TReport &r, const TKnownPoint &k, const TShortBase &b)
{
    r.line("Угол с P на исходный пункт = %.1f дел.", k.alpha)
        .line("Длина базы = %.0f м", b.len)
        .line("Горизонтальный угол при базе = %.1f дел.", b.angle);
}

// The end of the polar and short-base reports: the point P.
QString PointReport(TReport &r, const TPlanePoint &p)
{
    AddPointLines(r.empty(), QStringLiteral("Координаты точки P:"), p);
    return r.close();
}

// The end of their _OP forms: the panorama's inputs, P, and the firing position carried on from P.
QString FiringPositionReport(TReport &r, const char *gunLine, const TGunInput &gun, const TPlanePoint &p)
{
    const TFiringPosition f = CarryToFiringPosition(p, gun.angle, gun);
    AddGunInputLines(r, gunLine, gun);
    r.empty().line("Координаты КНП (P): X = %.0f м, Y = %.0f м", WrapCoord(p.X), WrapCoord(p.Y));
    AddFiringPositionLines(r, Wrapped(f.op), f.sight);
    return r.close();
}

} // namespace

QString CalcTraverse(const Values &v, const QString &name)
{
    const TPlanePoint p = TraverseEnd(v);
    TReport r;
    r.text(ReportHead(name, QStringLiteral("2ТГ – висячий ход"))).empty();
    AddPointLines(r, QStringLiteral("Координаты конечной точки (ОП):"), p);
    return r.close();
}

QString CalcTraverseOP(const Values &v, const QString &name)
{
    TPlanePoint p = TraverseEnd(v);
    const double mainDir = GetNum(v, QStringLiteral("MainDir"));
    const TPlanePoint nav{GetNum(v, QStringLiteral("NavX")), GetNum(v, QStringLiteral("NavY"))};
    // Here the wrapped coordinates are the position itself: the aiming point is taken in the
    // same short form.
    p = Wrapped(p);
    TReport r;
    r.text(ReportHead(name, QStringLiteral("2ТГ – определение ОП по висячему ходу"))).empty();
    AddFiringPositionLines(r, p, SightSetting(mainDir, AimDirMils(nav.X - p.X, nav.Y - p.Y)));
    return r.close();
}

QString CalcPolar(const Values &v, const QString &name)
{
    const TKnownPoint k = ReadKnownPoint(v);
    const double dist = GetNum(v, QStringLiteral("Dist"));
    TReport r = KnownPointReport(name, QStringLiteral("2ТГ – полярный способ"), k);
    r.line("Дирекционный угол с P на исходный пункт = %.1f дел.", k.alpha).line("Расстояние = %.0f м", dist);
    return PointReport(r, PolarFromKnown(k, dist));
}

QString CalcPolarOP(const Values &v, const QString &name)
{
    const TKnownPoint k = ReadKnownPoint(v);
    const double dist = GetNum(v, QStringLiteral("Dist"));
    const TGunInput gun = ReadGunInput(v, QStringLiteral("AlphaPan"), QStringLiteral("DistPan"));
    TReport r = KnownPointReport(name, QStringLiteral("2ТГ – определение ОП полярным способом"), k);
    r.line("Дирекционный угол с P на исходный пункт = %.1f дел., расстояние = %.0f м", k.alpha, dist);
    return FiringPositionReport(r, "Угол на панораму (с P) = %.1f дел., расстояние до панорамы = %.0f м", gun,
                                PolarFromKnown(k, dist));
}

QString CalcShortBase(const Values &v, const QString &name)
{
    const TKnownPoint k = ReadKnownPoint(v);
    const TShortBase b = ReadShortBase(v);
    const std::optional<double> d = ShortBaseDistance(b.len, b.angle);
    if (!d)
        return ShortBaseRefusal(name, kShortBaseLabel);
    TReport r = KnownPointReport(name, kShortBaseLabel, k);
    AddShortBaseInputs(r, k, b);
    return PointReport(r, PolarFromKnown(k, *d));
}

QString CalcShortBaseOP(const Values &v, const QString &name)
{
    const TKnownPoint k = ReadKnownPoint(v);
    const TShortBase b = ReadShortBase(v);
    const TGunInput gun = ReadGunInput(v, QStringLiteral("AlphaPan"), QStringLiteral("DistPan"));
    const std::optional<double> d = ShortBaseDistance(b.len, b.angle);
    if (!d)
        return ShortBaseRefusal(name, kShortBaseOPLabel);
    TReport r = KnownPointReport(name, kShortBaseOPLabel, k);
    AddShortBaseInputs(r, k, b);
    return FiringPositionReport(r, "Угол на панораму (с P) = %.1f дел., расстояние = %.0f м", gun,
                                PolarFromKnown(k, *d));
}
