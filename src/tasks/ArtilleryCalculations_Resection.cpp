#include "ArtilleryCalculations.h"
#include <cmath>

// Resection: oriented instrument, measured angles, angle and distances. Each method has a second
// form that carries the fixed point on to the gun's panoramic sight and gives the main sight
// setting. Computed coordinates are wrapped (negative → +100000) only where they are printed.

namespace {

const QString kParallel = QStringLiteral("направления параллельны.");
const QString kZeroDen = QStringLiteral("знаменатель равен нулю.");
const QString kSamePoints = QStringLiteral("пункты A и B совпадают.");
const QString kAllInLine = QStringLiteral("пункты 1, 2 и 3 видны по одной линии, точку определить нельзя.");
const QString kLineUnknown =
    QStringLiteral("пункты, видимые по одной линии, совпадают; направление этой линии не определено.");
// |sin| of a measured angle below this: the two points are seen along one line (00-00 or 30-00).
constexpr double kAlongLine = 1e-12;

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

TFixResult FixedAt(const std::optional<TRayIntersection> &hit, double dirFrom1 = 0)
{
    if (!hit)
        return Failed(kParallel);
    TFix f;
    f.X = hit->X;
    f.Y = hit->Y;
    f.D1 = hit->D1;
    f.D2 = hit->D2;
    f.dirFrom1 = dirFrom1;
    return Fixed(f);
}

// Each method below reads its inputs when it is made, solves for the fixed point, prints its
// inputs, and tells the direction from the fixed point to the gun for the angle of the _OP form.

// ---- oriented instrument -------------------------------------------------------------------
struct TOriented {
    explicit TOriented(const Values &v)
        : X1(GetNum(v, QStringLiteral("X1"))), Y1(GetNum(v, QStringLiteral("Y1"))),
          X2(GetNum(v, QStringLiteral("X2"))), Y2(GetNum(v, QStringLiteral("Y2"))),
          alpha1(GetNum(v, QStringLiteral("Alpha1"))), alpha2(GetNum(v, QStringLiteral("Alpha2")))
    {
    }
    // The directions were measured from the fixed point; the rays run back from the known points.
    TFixResult Solve() const
    {
        return FixedAt(IntersectRays(X1, Y1, MilsToRad(ReverseMils(alpha1)), X2, Y2, MilsToRad(ReverseMils(alpha2))));
    }
    void AddInputs(TReport &r, bool) const
    {
        r.line("Пункт A: X = %.0f м, Y = %.0f м, α_изм = %.1f дел.", X1, Y1, alpha1)
            .line("Пункт B: X = %.0f м, Y = %.0f м, α_изм = %.1f дел.", X2, Y2, alpha2);
    }
    // the angle to the panorama is a directional angle itself
    double GunDirection(const TFix &, double angle) const { return angle; }

    double X1, Y1, X2, Y2, alpha1, alpha2;
};

// ---- measured angles -----------------------------------------------------------------------
struct TAngles {
    explicit TAngles(const Values &v)
        : X1(GetNum(v, QStringLiteral("X1"))), Y1(GetNum(v, QStringLiteral("Y1"))),
          X2(GetNum(v, QStringLiteral("X2"))), Y2(GetNum(v, QStringLiteral("Y2"))),
          X3(GetNum(v, QStringLiteral("X3"))), Y3(GetNum(v, QStringLiteral("Y3"))),
          angle12(GetNum(v, QStringLiteral("Angle12"))), angle13(GetNum(v, QStringLiteral("Angle13")))
    {
    }
    TFixResult Solve() const
    {
        const double a12 = MilsToRad(angle12);
        const double a13 = MilsToRad(angle13);
        // An angle of 00-00 or 30-00 has no cotangent: the station then lies on the line through
        // the two points seen along one line, and the other angle fixes it on that line.
        const bool on13 = std::fabs(std::sin(a13)) < kAlongLine;
        const bool on12 = std::fabs(std::sin(a12)) < kAlongLine;
        if (on12 && on13)
            return Failed(kAllInLine);
        if (on13)
            return AlongLine(X3, Y3, X2, Y2, angle12);
        if (on12)
            return AlongLine(X2, Y2, X3, Y3, angle13);
        const double c12 = std::cos(a12) / std::sin(a12);
        const double c13 = std::cos(a13) / std::sin(a13);
        const double den = (X2 - X1) * c12 + (X1 - X3) * c13 + Y2 - Y3;
        if (std::fabs(den) < 1e-6)
            return Failed(kZeroDen);
        const double num = (Y2 - Y1) * c12 + (Y1 - Y3) * c13 - X2 + X3;
        const double h = Norm6000(RadToMils(std::atan2(num, den)));
        const double l = Norm6000(h + angle12);
        return Located(IntersectRays(X1, Y1, MilsToRad(h), X2, Y2, MilsToRad(l)), h);
    }
    // The station on the line through point 1 and point (Xl, Yl), seen from it along one line with
    // point 1; the line from the other point (Xo, Yo) turned by its angle from that direction
    // crosses it there.
    TFixResult AlongLine(double Xl, double Yl, double Xo, double Yo, double angleOther) const
    {
        if (std::fabs(Xl - X1) < 1e-6 && std::fabs(Yl - Y1) < 1e-6)
            return Failed(kLineUnknown);
        const double h = DirAngleMils(Xl - X1, Yl - Y1);
        const auto hit = IntersectRays(X1, Y1, MilsToRad(h), Xo, Yo, MilsToRad(Norm6000(h + angleOther)));
        if (!hit)
            return Failed(kParallel);
        // the distances of the report are to points 1 and 2, whichever point gave the second line
        TRayIntersection at = *hit;
        at.D1 = std::hypot(at.X - X1, at.Y - Y1);
        at.D2 = std::hypot(at.X - X2, at.Y - Y2);
        return Located(at, h);
    }
    // The fixed point with the direction from point 1 to it. The arc tangent of the formula gives
    // that direction only up to a half turn; the point itself tells which way it is.
    TFixResult Located(const std::optional<TRayIntersection> &hit, double h) const
    {
        if (hit && (std::fabs(hit->X - X1) >= 1e-6 || std::fabs(hit->Y - Y1) >= 1e-6))
            h = DirAngleMils(hit->X - X1, hit->Y - Y1);
        return FixedAt(hit, h);
    }
    void AddInputs(TReport &r, bool) const
    {
        r.line("Пункт 1: X = %.0f м, Y = %.0f м", X1, Y1)
            .line("Пункт 2: X = %.0f м, Y = %.0f м", X2, Y2)
            .line("Пункт 3: X = %.0f м, Y = %.0f м", X3, Y3)
            .line("Угол β12 = %.1f дел., β13 = %.1f дел.", angle12, angle13);
    }
    // h + 3000 looks from the fixed point back to point 1; the gun angle is counted from there.
    double GunDirection(const TFix &f, double angle) const { return Mod6000(f.dirFrom1 + 3000.0 + angle); }

    double X1, Y1, X2, Y2, X3, Y3, angle12, angle13;
};

// ---- one angle and two distances -----------------------------------------------------------
struct TAngleDist {
    explicit TAngleDist(const Values &v)
        : X1(GetNum(v, QStringLiteral("X1"))), Y1(GetNum(v, QStringLiteral("Y1"))),
          X2(GetNum(v, QStringLiteral("X2"))), Y2(GetNum(v, QStringLiteral("Y2"))),
          dist1(GetNum(v, QStringLiteral("Dist1"))), dist2(GetNum(v, QStringLiteral("Dist2"))),
          angle(GetNum(v, QStringLiteral("Angle")))
    {
    }
    TFixResult Solve() const
    {
        const double L = std::sqrt((X2 - X1) * (X2 - X1) + (Y2 - Y1) * (Y2 - Y1));
        if (L < 1e-6)
            return Failed(kSamePoints);
        const double phi = std::atan2(Y2 - Y1, X2 - X1);
        // Law of sines for the angle at A; an impossible triangle is clamped rather than refused.
        // (A NaN stays NaN and is caught when the report is written.)
        double s = dist2 * std::sin(MilsToRad(angle)) / L;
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
        f.X = X1 + dist1 * std::cos(v);
        f.Y = Y1 + dist1 * std::sin(v);
        f.dirAP = v;
        return Fixed(f);
    }
    // The _OP form prints the two distances and the angle on one line.
    void AddInputs(TReport &r, bool forGun) const
    {
        r.line("Пункт A: X = %.0f м, Y = %.0f м", X1, Y1).line("Пункт B: X = %.0f м, Y = %.0f м", X2, Y2);
        if (forGun) {
            r.line("D_A = %.0f м, D_B = %.0f м, угол APB = %.1f дел.", dist1, dist2, angle);
            return;
        }
        r.line("Расстояние от P до A: D_A = %.0f м", dist1)
            .line("Расстояние от P до B: D_B = %.0f м", dist2)
            .line("Угол APB = %.1f дел.", angle);
    }
    // Direction A → P in mils, turned back to P → A, then by the gun angle.
    double GunDirection(const TFix &f, double gunAngle) const
    {
        return Mod6000(ReverseMils(RadToMils(f.dirAP)) + gunAngle);
    }

    double X1, Y1, X2, Y2, dist1, dist2, angle;
};

// ---- the two reports of every method -------------------------------------------------------
// How a method words the report of its fixed point.
struct TFixWords {
    const char *label;          // in the head of the report
    const char *refusalLabel;   // in the one-line answer when the geometry has no point
    const char *title;          // above the coordinates of the point
    const char *distance1;      // the distances to the known points; nullptr: not printed
    const char *distance2;
};

template <class Method>
QString FixReport(const QString &name, const TFixWords &w, const Method &m)
{
    const TFixResult res = m.Solve();
    if (!res.ok)
        return ShortReport(name, QString::fromUtf8(w.refusalLabel), res.reason);
    TReport r = InputsReport(name, QString::fromUtf8(w.label));
    m.AddInputs(r, false);
    AddPointLines(r.empty(), QString::fromUtf8(w.title), {res.fix.X, res.fix.Y});
    if (w.distance1)
        r.line(w.distance1, res.fix.D1).line(w.distance2, res.fix.D2);
    return r.close();
}

// How a method words the report of the firing position carried on from its fixed point.
struct TGunWords {
    const char *label;
    const char *refusalLabel;
    const char *angleKey, *distKey;   // the gun's angle and distance among the inputs
    const char *gunLine;              // how the report prints them
    const char *distances;            // the distances to the known points; nullptr: not printed
};

// The gun's inputs are read even when the geometry has no point: the panel must hold them all.
template <class Method>
QString GunReport(const Values &v, const QString &name, const TGunWords &w, const Method &m)
{
    const TGunInput gun = ReadGunInput(v, QString::fromUtf8(w.angleKey), QString::fromUtf8(w.distKey));
    const TFixResult res = m.Solve();
    if (!res.ok)
        return ShortReport(name, QString::fromUtf8(w.refusalLabel), res.reason);
    const TFix &f = res.fix;
    const TFiringPosition g = CarryToFiringPosition({f.X, f.Y}, m.GunDirection(f, gun.angle), gun);
    TReport r = InputsReport(name, QString::fromUtf8(w.label));
    m.AddInputs(r, true);
    AddGunInputLines(r, w.gunLine, gun);
    r.empty().line("Координаты КНП: X = %.0f м, Y = %.0f м", WrapCoord(f.X), WrapCoord(f.Y));
    if (w.distances)
        r.line(w.distances, f.D1, f.D2);
    AddFiringPositionLines(r, Wrapped(g.op), g.sight);
    return r.close();
}

const char *const kKnpTitle = "Координаты привязываемой точки (КНП):";
const char *const kOP = "2ТГ – ОП";

const TFixWords kOrientedWords{"2ТГ – обратная засечка", "2ТГ – обратная засечка", kKnpTitle,
                               "Расстояние от A: %.0f м", "Расстояние от B: %.0f м"};
const TFixWords kAnglesWords{"2ТГ – обратная засечка по измеренным углам", "2ТГ – засечка по углам", kKnpTitle,
                             "Расстояние до пункта 1: %.0f м", "Расстояние до пункта 2: %.0f м"};
const TFixWords kAngleDistWords{"2ТГ – засечка по углу и расстояниям", "2ТГ – засечка по углу и расстояниям",
                                "Координаты точки P:", nullptr, nullptr};

const TGunWords kOrientedGunWords{"2ТГ – определение координат ОП", kOP, "AlphaPan", "DistPan",
                                  "Угол на панораму = %.1f дел., расстояние до панорамы = %.0f м",
                                  "Расстояния: D_A = %.0f м, D_B = %.0f м"};
const TGunWords kAnglesGunWords{"2ТГ – определение ОП по измеренным углам", kOP, "AngleGun", "DistGun",
                                "Угол на орудие от пункта 1 = %.1f дел., расстояние = %.0f м",
                                "Расстояния: D_1 = %.0f м, D_2 = %.0f м"};
const TGunWords kAngleDistGunWords{"2ТГ – определение ОП по углу и расстояниям", "2ТГ – ОП по углу и расстояниям",
                                   "AngleGun", "DistGun",
                                   "Угол на орудие от направления на пункт A = %.1f дел., расстояние = %.0f м",
                                   nullptr};

} // namespace

QString CalcResectionOriented(const Values &v, const QString &name)
{
    return FixReport(name, kOrientedWords, TOriented(v));
}

QString CalcResectionOrientedOP(const Values &v, const QString &name)
{
    return GunReport(v, name, kOrientedGunWords, TOriented(v));
}

QString CalcResectionAngles(const Values &v, const QString &name)
{
    return FixReport(name, kAnglesWords, TAngles(v));
}

QString CalcResectionAnglesOP(const Values &v, const QString &name)
{
    return GunReport(v, name, kAnglesGunWords, TAngles(v));
}

QString CalcResectionAngleDist(const Values &v, const QString &name)
{
    return FixReport(name, kAngleDistWords, TAngleDist(v));
}

QString CalcResectionAngleDistOP(const Values &v, const QString &name)
{
    return GunReport(v, name, kAngleDistGunWords, TAngleDist(v));
}
