#include "ArtilleryCalculations.h"
#include <cmath>

// Resection: oriented instrument, measured angles, angle and distances. Each method has a second
// form that carries the fixed point on to the gun's panoramic sight and gives the main sight
// setting. Computed coordinates are wrapped (negative → +100000) only where they are printed.

namespace {

const QString kClosing = QStringLiteral("Задача выполнена по КПА.");
const QString kParallel = QStringLiteral("направления параллельны.");
const QString kZeroDen = QStringLiteral("знаменатель равен нулю.");
const QString kSamePoints = QStringLiteral("пункты A и B совпадают.");
const QString kLabelOP = QStringLiteral("2ТГ – ОП");

// The fixed point and its distances to the two known points used for the intersection.
struct TFix {
    double X = 0, Y = 0;
    double D1 = 0, D2 = 0;
    double dirFrom1 = 0;   // angles method: directional angle from point 1 to the fixed point
    double dirAP = 0;      // angle-and-distances method: direction from A to P, radians
};

// A fixed point, or the reason why the geometry has no answer.
struct TFixResult {
    bool ok = false;
    QString reason;
    TFix fix;
};

TFixResult Failed(const QString &reason)
{
    TFixResult r;
    r.reason = reason;
    return r;
}

TFixResult Fixed(const TFix &f)
{
    TFixResult r;
    r.ok = true;
    r.fix = f;
    return r;
}

// Back direction in mils: +3000, one correction back into the circle.
double BackDir(double a)
{
    const double b = a + 3000.0;
    return b >= 6000.0 ? b - 6000.0 : b;
}

// ---- oriented instrument -------------------------------------------------------------------
struct TOrientedInput {
    double X1, Y1, X2, Y2, alpha1, alpha2;
};

TOrientedInput ReadOriented(const Values &v)
{
    return {GetNum(v, QStringLiteral("X1")), GetNum(v, QStringLiteral("Y1")),
            GetNum(v, QStringLiteral("X2")), GetNum(v, QStringLiteral("Y2")),
            GetNum(v, QStringLiteral("Alpha1")), GetNum(v, QStringLiteral("Alpha2"))};
}

TFixResult SolveOriented(const TOrientedInput &in)
{
    const double thA = MilsToRad(BackDir(in.alpha1));
    const double thB = MilsToRad(BackDir(in.alpha2));
    const auto hit = IntersectRays(in.X1, in.Y1, thA, in.X2, in.Y2, thB);
    if (!hit)
        return Failed(kParallel);
    TFix f;
    f.X = hit->X;
    f.Y = hit->Y;
    f.D1 = hit->D1;
    f.D2 = hit->D2;
    return Fixed(f);
}

// ---- measured angles -----------------------------------------------------------------------
struct TAnglesInput {
    double X1, Y1, X2, Y2, X3, Y3, angle12, angle13;
};

TAnglesInput ReadAngles(const Values &v)
{
    return {GetNum(v, QStringLiteral("X1")), GetNum(v, QStringLiteral("Y1")),
            GetNum(v, QStringLiteral("X2")), GetNum(v, QStringLiteral("Y2")),
            GetNum(v, QStringLiteral("X3")), GetNum(v, QStringLiteral("Y3")),
            GetNum(v, QStringLiteral("Angle12")), GetNum(v, QStringLiteral("Angle13"))};
}

TFixResult SolveAngles(const TAnglesInput &in)
{
    const double a12 = MilsToRad(in.angle12);
    const double a13 = MilsToRad(in.angle13);
    const double c12 = std::cos(a12) / std::sin(a12);
    const double c13 = std::cos(a13) / std::sin(a13);
    const double den = (in.X2 - in.X1) * c12 + (in.X1 - in.X3) * c13 + in.Y2 - in.Y3;
    if (std::fabs(den) < 1e-6)
        return Failed(kZeroDen);
    const double num = (in.Y2 - in.Y1) * c12 + (in.Y1 - in.Y3) * c13 - in.X2 + in.X3;
    const double h = Norm6000(RadToMils(std::atan2(num, den)));
    const double l = Norm6000(h + in.angle12);
    const auto hit = IntersectRays(in.X1, in.Y1, MilsToRad(h), in.X2, in.Y2, MilsToRad(l));
    if (!hit)
        return Failed(kParallel);
    TFix f;
    f.X = hit->X;
    f.Y = hit->Y;
    f.D1 = hit->D1;
    f.D2 = hit->D2;
    f.dirFrom1 = h;
    return Fixed(f);
}

// ---- one angle and two distances -----------------------------------------------------------
struct TAngleDistInput {
    double X1, Y1, X2, Y2, dist1, dist2, angle;
};

TAngleDistInput ReadAngleDist(const Values &v)
{
    return {GetNum(v, QStringLiteral("X1")), GetNum(v, QStringLiteral("Y1")),
            GetNum(v, QStringLiteral("X2")), GetNum(v, QStringLiteral("Y2")),
            GetNum(v, QStringLiteral("Dist1")), GetNum(v, QStringLiteral("Dist2")),
            GetNum(v, QStringLiteral("Angle"))};
}

TFixResult SolveAngleDist(const TAngleDistInput &in)
{
    const double L = std::sqrt((in.X2 - in.X1) * (in.X2 - in.X1) + (in.Y2 - in.Y1) * (in.Y2 - in.Y1));
    if (L < 1e-6)
        return Failed(kSamePoints);
    const double phi = std::atan2(in.Y2 - in.Y1, in.X2 - in.X1);
    // Law of sines for the angle at A; an impossible triangle is clamped rather than refused.
    // (A NaN stays NaN and is caught when the report is written.)
    double s = in.dist2 * std::sin(MilsToRad(in.angle)) / L;
    if (s > 1.0)
        s = 1.0;
    else if (s < -1.0)
        s = -1.0;
    const double psi = std::asin(s);
    const double twoPi = 2.0 * std::numbers::pi;
    double v = std::fmod((phi + psi) / twoPi, 1.0) * twoPi;
    if (v < 0)
        v += twoPi;
    TFix f;
    f.X = in.X1 + in.dist1 * std::cos(v);
    f.Y = in.Y1 + in.dist1 * std::sin(v);
    f.dirAP = v;
    return Fixed(f);
}

// ---- from the fixed point to the firing position -------------------------------------------
struct TGunInput {
    double angle, dist, mainDir, navX, navY;
};

TGunInput ReadGun(const Values &v, const QString &angleKey, const QString &distKey)
{
    return {GetNum(v, angleKey), GetNum(v, distKey), GetNum(v, QStringLiteral("MainDir")),
            GetNum(v, QStringLiteral("NavX")), GetNum(v, QStringLiteral("NavY"))};
}

struct TGunResult {
    TPlanePoint op;
    double sight = 0;
};

// The firing position at the given direction and distance from the fixed point, and the main
// sight setting for the aiming point seen from it.
TGunResult CarryToGun(double X, double Y, double dirMils, const TGunInput &g)
{
    TGunResult r;
    r.op = PolarPoint(X, Y, g.dist, dirMils);
    const double aim = AimDirMils(g.navX - r.op.X, g.navY - r.op.Y);
    r.sight = SightSetting(g.mainDir, aim);
    return r;
}

} // namespace

QString CalcResectionOriented(const Values &v, const QString &name)
{
    const TOrientedInput in = ReadOriented(v);
    const TFixResult res = SolveOriented(in);
    if (!res.ok)
        return ShortReport(name, QStringLiteral("2ТГ – обратная засечка"), res.reason);
    const TFix &f = res.fix;

    TReport r;
    r.text(ReportHead(name, QStringLiteral("2ТГ – обратная засечка")))
        .empty()
        .text(QStringLiteral("Исходные данные:"))
        .line("Пункт A: X = %.0f м, Y = %.0f м, α_изм = %.1f дел.", in.X1, in.Y1, in.alpha1)
        .line("Пункт B: X = %.0f м, Y = %.0f м, α_изм = %.1f дел.", in.X2, in.Y2, in.alpha2)
        .empty()
        .text(QStringLiteral("Координаты привязываемой точки (КНП):"))
        .line("X = %.0f м", WrapCoord(f.X))
        .line("Y = %.0f м", WrapCoord(f.Y))
        .line("Расстояние от A: %.0f м", f.D1)
        .line("Расстояние от B: %.0f м", f.D2)
        .empty()
        .text(kClosing);
    return r.str();
}

QString CalcResectionOrientedOP(const Values &v, const QString &name)
{
    const TOrientedInput in = ReadOriented(v);
    const TGunInput gun = ReadGun(v, QStringLiteral("AlphaPan"), QStringLiteral("DistPan"));
    const TFixResult res = SolveOriented(in);
    if (!res.ok)
        return ShortReport(name, kLabelOP, res.reason);
    const TFix &f = res.fix;
    const TGunResult g = CarryToGun(f.X, f.Y, gun.angle, gun);

    TReport r;
    r.text(ReportHead(name, QStringLiteral("2ТГ – определение координат ОП")))
        .empty()
        .text(QStringLiteral("Исходные данные:"))
        .line("Пункт A: X = %.0f м, Y = %.0f м, α_изм = %.1f дел.", in.X1, in.Y1, in.alpha1)
        .line("Пункт B: X = %.0f м, Y = %.0f м, α_изм = %.1f дел.", in.X2, in.Y2, in.alpha2)
        .line("Угол на панораму = %.1f дел., расстояние до панорамы = %.0f м", gun.angle, gun.dist)
        .line("Основное направление = %.1f дел.", gun.mainDir)
        .line("Контурная точка: X = %.0f м, Y = %.0f м", gun.navX, gun.navY)
        .empty()
        .line("Координаты КНП: X = %.0f м, Y = %.0f м", WrapCoord(f.X), WrapCoord(f.Y))
        .line("Расстояния: D_A = %.0f м, D_B = %.0f м", f.D1, f.D2)
        .line("Координаты ОП: X = %.0f м, Y = %.0f м", WrapCoord(g.op.X), WrapCoord(g.op.Y))
        .line("Основной угломер = %.1f дел. угл.", g.sight)
        .empty()
        .text(kClosing);
    return r.str();
}

QString CalcResectionAngles(const Values &v, const QString &name)
{
    const TAnglesInput in = ReadAngles(v);
    const TFixResult res = SolveAngles(in);
    if (!res.ok)
        return ShortReport(name, QStringLiteral("2ТГ – засечка по углам"), res.reason);
    const TFix &f = res.fix;

    TReport r;
    r.text(ReportHead(name, QStringLiteral("2ТГ – обратная засечка по измеренным углам")))
        .empty()
        .text(QStringLiteral("Исходные данные:"))
        .line("Пункт 1: X = %.0f м, Y = %.0f м", in.X1, in.Y1)
        .line("Пункт 2: X = %.0f м, Y = %.0f м", in.X2, in.Y2)
        .line("Пункт 3: X = %.0f м, Y = %.0f м", in.X3, in.Y3)
        .line("Угол β12 = %.1f дел., β13 = %.1f дел.", in.angle12, in.angle13)
        .empty()
        .text(QStringLiteral("Координаты привязываемой точки (КНП):"))
        .line("X = %.0f м", WrapCoord(f.X))
        .line("Y = %.0f м", WrapCoord(f.Y))
        .line("Расстояние до пункта 1: %.0f м", f.D1)
        .line("Расстояние до пункта 2: %.0f м", f.D2)
        .empty()
        .text(kClosing);
    return r.str();
}

QString CalcResectionAnglesOP(const Values &v, const QString &name)
{
    const TAnglesInput in = ReadAngles(v);
    const TGunInput gun = ReadGun(v, QStringLiteral("AngleGun"), QStringLiteral("DistGun"));
    const TFixResult res = SolveAngles(in);
    if (!res.ok)
        return ShortReport(name, kLabelOP, res.reason);
    const TFix &f = res.fix;
    // h + 3000 looks from the fixed point back to point 1; the gun angle is counted from there.
    const double dirGun = Mod6000(f.dirFrom1 + 3000.0 + gun.angle);
    const TGunResult g = CarryToGun(f.X, f.Y, dirGun, gun);

    TReport r;
    r.text(ReportHead(name, QStringLiteral("2ТГ – определение ОП по измеренным углам")))
        .empty()
        .text(QStringLiteral("Исходные данные:"))
        .line("Пункт 1: X = %.0f м, Y = %.0f м", in.X1, in.Y1)
        .line("Пункт 2: X = %.0f м, Y = %.0f м", in.X2, in.Y2)
        .line("Пункт 3: X = %.0f м, Y = %.0f м", in.X3, in.Y3)
        .line("Угол β12 = %.1f дел., β13 = %.1f дел.", in.angle12, in.angle13)
        .line("Угол на орудие от пункта 1 = %.1f дел., расстояние = %.0f м", gun.angle, gun.dist)
        .line("Основное направление = %.1f дел.", gun.mainDir)
        .line("Контурная точка: X = %.0f м, Y = %.0f м", gun.navX, gun.navY)
        .empty()
        .line("Координаты КНП: X = %.0f м, Y = %.0f м", WrapCoord(f.X), WrapCoord(f.Y))
        .line("Расстояния: D_1 = %.0f м, D_2 = %.0f м", f.D1, f.D2)
        .line("Координаты ОП: X = %.0f м, Y = %.0f м", WrapCoord(g.op.X), WrapCoord(g.op.Y))
        .line("Основной угломер = %.1f дел. угл.", g.sight)
        .empty()
        .text(kClosing);
    return r.str();
}

QString CalcResectionAngleDist(const Values &v, const QString &name)
{
    const TAngleDistInput in = ReadAngleDist(v);
    const TFixResult res = SolveAngleDist(in);
    if (!res.ok)
        return ShortReport(name, QStringLiteral("2ТГ – засечка по углу и расстояниям"), res.reason);
    const TFix &f = res.fix;

    TReport r;
    r.text(ReportHead(name, QStringLiteral("2ТГ – засечка по углу и расстояниям")))
        .empty()
        .text(QStringLiteral("Исходные данные:"))
        .line("Пункт A: X = %.0f м, Y = %.0f м", in.X1, in.Y1)
        .line("Пункт B: X = %.0f м, Y = %.0f м", in.X2, in.Y2)
        .line("Расстояние от P до A: D_A = %.0f м", in.dist1)
        .line("Расстояние от P до B: D_B = %.0f м", in.dist2)
        .line("Угол APB = %.1f дел.", in.angle)
        .empty()
        .text(QStringLiteral("Координаты точки P:"))
        .line("X = %.0f м", WrapCoord(f.X))
        .line("Y = %.0f м", WrapCoord(f.Y))
        .empty()
        .text(kClosing);
    return r.str();
}

QString CalcResectionAngleDistOP(const Values &v, const QString &name)
{
    const TAngleDistInput in = ReadAngleDist(v);
    const TGunInput gun = ReadGun(v, QStringLiteral("AngleGun"), QStringLiteral("DistGun"));
    const TFixResult res = SolveAngleDist(in);
    if (!res.ok)
        return ShortReport(name, QStringLiteral("2ТГ – ОП по углу и расстояниям"), res.reason);
    const TFix &f = res.fix;
    // Direction A → P in mils, turned back to P → A, then by the gun angle.
    double dirAP = RadToMils(f.dirAP);
    if (dirAP < 0)
        dirAP += 6000.0;
    const double dirPA = (dirAP >= 6000.0 ? dirAP - 6000.0 : dirAP) + 3000.0;
    const double dirGun = Mod6000((dirPA >= 6000.0 ? dirPA - 6000.0 : dirPA) + gun.angle);
    const TGunResult g = CarryToGun(f.X, f.Y, dirGun, gun);

    TReport r;
    r.text(ReportHead(name, QStringLiteral("2ТГ – определение ОП по углу и расстояниям")))
        .empty()
        .text(QStringLiteral("Исходные данные:"))
        .line("Пункт A: X = %.0f м, Y = %.0f м", in.X1, in.Y1)
        .line("Пункт B: X = %.0f м, Y = %.0f м", in.X2, in.Y2)
        .line("D_A = %.0f м, D_B = %.0f м, угол APB = %.1f дел.", in.dist1, in.dist2, in.angle)
        .line("Угол на орудие от направления на пункт A = %.1f дел., расстояние = %.0f м", gun.angle, gun.dist)
        .line("Основное направление = %.1f дел.", gun.mainDir)
        .line("Контурная точка: X = %.0f м, Y = %.0f м", gun.navX, gun.navY)
        .empty()
        .line("Координаты КНП: X = %.0f м, Y = %.0f м", WrapCoord(f.X), WrapCoord(f.Y))
        .line("Координаты ОП: X = %.0f м, Y = %.0f м", WrapCoord(g.op.X), WrapCoord(g.op.Y))
        .line("Основной угломер = %.1f дел. угл.", g.sight)
        .empty()
        .text(kClosing);
    return r.str();
}
