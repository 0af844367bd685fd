/*
 * Turns the dialog's inputs into one result row and the memo text without touching widgets or the
 * database. CalculateBurst checks the target and then the post, places the burst either by polar
 * offset from the post or from typed coordinates, and appends fixed-format key/value pairs to the
 * row. When a position is chosen it measures the burst and the target from that position, brings
 * the direction difference into ±3000 mils and grades both deviations. BurstMemoLines renders a
 * finished result, while Fixed and SignedText give the number text.
 */
#include "uBurstCalc.h"
#include "MilGeometry.h"
#include "Numbers.h"
#include <cmath>

namespace {

struct TLeg {
    double D = 0;   // m
    double A = 0;   // mils, [0, 6000); 0 between coinciding points
};

// Distance and direction from (x0, y0) to (x1, y1): Leg(0, 0, 300, 400) has D = 500.
TLeg Leg(double x0, double y0, double x1, double y1)
{
    const double dX = x1 - x0, dY = y1 - y0;
    // atan2(0, 0) is 0: a burst or target exactly on the station gets the direction 0
    return {std::hypot(dX, dY), DirAngleMils(dX, dY)};
}

// Any decimals other than 0 or 1 gives two places: Fixed(2.5, 3) is "2.50".
QString Fixed(double v, int decimals)
{
    return Numbers::fmt(decimals == 0 ? "%.0f" : decimals == 1 ? "%.1f" : "%.2f", v);
}

}

QString GradeRange(double devD, double distOT)
{
    // Written as !(distOT > 0) so that a NaN range fails this test as well as a zero or negative
    // one.
    if (!(distOT > 0) || !std::isfinite(distOT) || !std::isfinite(devD))
        return QStringLiteral("неуд");
    // scaled before dividing, so that 150 m of 10 000 m is exactly 1.5 %
    const double p = std::fabs(devD) * 100.0 / distOT;
    // The bounds are inclusive: 450 m off at 10 000 m is 4.5 % and grades "уд", while 451 m is
    // "неуд".
    if (p <= 1.5)
        return QStringLiteral("отл");
    if (p <= 3.0)
        return QStringLiteral("хор");
    if (p <= 4.5)
        return QStringLiteral("уд");
    return QStringLiteral("неуд");
}

QString GradeDirection(double devU)
{
    const double a = std::fabs(devU);
    // Graded by magnitude, so −15 mils is "хор" and 15.1 is "уд".
    if (a <= 7.0)
        return QStringLiteral("отл");
    if (a <= 15.0)
        return QStringLiteral("хор");
    if (a <= 20.0)
        return QStringLiteral("уд");
    return QStringLiteral("неуд");   // NaN fails every comparison above
}

QString SignedText(double v, int decimals)
{
    const QString s = Fixed(v, decimals);
    if (s.startsWith(QLatin1Char('-')))
        return s;
    // A plus sign is added only when a non-zero digit survives rounding: 0.4 with 0 decimals
    // prints "0", and 9.5 with 1 decimal prints "+9.5".
    for (QChar c : s)
        if (c.isDigit() && c != QLatin1Char('0'))
            return QLatin1Char('+') + s;
    return s;   // rounds to zero: no sign
}

TBurstResult CalculateBurst(const TBurstInput &in)
{
    TBurstResult r;
    // The target is checked first, so with neither a target nor a post chosen only the target
    // message comes back.
    if (in.Target.State == TChosenPoint::csNone) {
        r.Error = QStringLiteral("Цель не выбрана.");
        return r;
    }
    if (in.Target.State == TChosenPoint::csMissing) {
        r.Error = QStringLiteral("Ошибка получения цели.");
        return r;
    }
    if (in.KNP.State != TChosenPoint::csFound) {
        r.Error = QStringLiteral("КНП не выбран или не найден.");
        return r;
    }
    const TPointRecord &K = in.KNP.Point;
    const TPointRecord &T = in.Target.Point;

    if (in.Mode == bmPolar) {
        const TPlanePoint b = PolarPoint(K.X, K.Y, in.Dist, in.Angle);
        r.BurstX = b.X;
        r.BurstY = b.Y;
        // Only polar mode replaces a height of exactly 0 with the post's height; rectangular mode
        // keeps the typed 0.
        r.BurstH = in.Height == 0 ? K.Height : in.Height;
        r.DistKB = in.Dist;
        // The row keeps the typed angle, so 6100 stays 6100, whereas rectangular mode gives Leg's
        // angle in [0, 6000).
        r.AngleKB = in.Angle;
    } else {
        r.BurstX = in.X;
        r.BurstY = in.Y;
        r.BurstH = in.Height;
        const TLeg kb = Leg(K.X, K.Y, r.BurstX, r.BurstY);
        r.DistKB = kb.D;
        r.AngleKB = kb.A;
    }

    QString name = in.Name.trimmed();
    if (name.isEmpty())
        name = Numbers::fmt("Разрыв от %s", K.Name);

    const TLeg kt = Leg(K.X, K.Y, T.X, T.Y);

    TResultRow &row = r.Row;
    row.append({QStringLiteral("Название разрыва"), name});
    row.append({QStringLiteral("Время"), in.Time.toString(QStringLiteral("HH:mm:ss"))});
    row.append({QStringLiteral("КНП"), K.Name});
    row.append({QStringLiteral("ОП"), in.OP.State == TChosenPoint::csFound ? in.OP.Point.Name : QString()});
    row.append({QStringLiteral("Цель"), T.Name});
    row.append({QStringLiteral("X разрыва"), Fixed(r.BurstX, 2)});
    row.append({QStringLiteral("Y разрыва"), Fixed(r.BurstY, 2)});
    row.append({QStringLiteral("Высота разрыва"), Fixed(r.BurstH, 2)});
    row.append({QStringLiteral("Д КНП->разрыв"), Fixed(r.DistKB, 0)});
    row.append({QStringLiteral("У КНП->разрыв"), Fixed(r.AngleKB, 1)});
    row.append({QStringLiteral("Д КНП->цель"), Fixed(kt.D, 0)});
    row.append({QStringLiteral("У КНП->цель"), Fixed(kt.A, 1)});

    // True for a position that is missing from the database too: then ot, ob and fromMain stay
    // zero and the grades stay "-", but all eight keys are still appended.
    r.OPChosen = in.OP.State != TChosenPoint::csNone;
    if (r.OPChosen) {
        TLeg ot, ob;
        double fromMain = 0;
        if (in.OP.State == TChosenPoint::csFound) {
            const TPointRecord &O = in.OP.Point;
            ot = Leg(O.X, O.Y, T.X, T.Y);
            ob = Leg(O.X, O.Y, r.BurstX, r.BurstY);
            fromMain = Norm6000(ob.A - in.MainDir);
            // Taken the short way round: a burst at 100 and a target at 5900 give 100 − 5900 =
            // −5800, plus 6000 = +200 mils.
            double dU = ob.A - ot.A;
            if (dU < -3000)
                dU += 6000;
            else if (dU > 3000)
                dU -= 6000;
            r.DevU = dU;
            // Positive when the burst lies farther from the position than the target: 5150 m
            // against 5000 m gives +150.
            r.DevD = ob.D - ot.D;
            // Graded against the position-to-target range, so 150 m at 10 000 m is 1.5 % and
            // grades "отл".
            r.GradeD = GradeRange(r.DevD, ot.D);
            r.GradeU = GradeDirection(r.DevU);
        }
        row.append({QStringLiteral("Д ОП->цель"), Fixed(ot.D, 0)});
        row.append({QStringLiteral("У ОП->цель"), Fixed(ot.A, 1)});
        row.append({QStringLiteral("Д ОП->разрыв"), Fixed(ob.D, 0)});
        row.append({QStringLiteral("У ОП->разрыв (от ОН)"), Fixed(fromMain, 1)});
        row.append({QStringLiteral("Отклонение Д"), SignedText(r.DevD, 0)});
        row.append({QStringLiteral("Отклонение У"), SignedText(r.DevU, 1)});
        row.append({QStringLiteral("Оценка Д"), r.GradeD});
        row.append({QStringLiteral("Оценка У"), r.GradeU});
    }
    r.Ok = true;
    return r;
}

QStringList BurstMemoLines(const TBurstResult &r)
{
    // A failed result gives exactly one line, its error.
    if (!r.Ok)
        return {r.Error};
    QStringList lines{
        QStringLiteral("Расчёт выполнен. Результат добавлен в таблицу."),
        QStringLiteral("Параметры разрыва:"),
        Numbers::fmt("  X=%.0f, Y=%.0f, H=%.0f", r.BurstX, r.BurstY, r.BurstH),
        Numbers::fmt("  Д КНП->разрыв = %.0f м, У = %.1f дел.", r.DistKB, r.AngleKB),
    };
    if (r.OPChosen) {
        // The deviations here use plain %.0f and %.1f without the "+" that SignedText gives in the
        // row.
        lines << Numbers::fmt("Отклонение от цели по ОП: дальность = %.0f м, направление = %.1f дел.", r.DevD, r.DevU);
        lines << Numbers::fmt("Оценка: дальность %s, направление %s", r.GradeD, r.GradeU);
    }
    return lines;
}
