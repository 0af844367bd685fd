#pragma once
// The burst calculation of the practical assessment: an observed shell burst located from a
// command-observation post, measured against a planned target as seen from a firing position,
// and graded by the norms of shortened preparation. Pure: no widgets, no files, no database
// look-ups; the dialog hands in copies of the chosen points and shows what comes back.
//
// Units: angles in mils, 6000 to the circle, clockwise from north (from X towards Y); SK-42
// rectangular coordinates and distances in metres.
#include "uPointsManager.h"
#include "uResultRow.h"
#include <QString>
#include <QStringList>
#include <QTime>

// A point chosen in one of the dialog's drop-downs: nothing chosen ("(не выбран)" or an empty
// list), chosen but gone from the database, or found (Point then holds its copy).
struct TChosenPoint {
    enum TState { csNone, csMissing, csFound };
    TState State = csNone;
    TPointRecord Point;

    static TChosenPoint None() { return {}; }
    static TChosenPoint Missing() { return {csMissing, {}}; }
    static TChosenPoint Found(const TPointRecord &p) { return {csFound, p}; }
};

enum TBurstMode { bmPolar, bmRectangular };

// What the dialog holds when "Решить" is pressed, numbers already read from their fields.
struct TBurstInput {
    QString Name;                 // as typed; trimmed here, "Разрыв от <post>" when empty
    TChosenPoint KNP;
    TChosenPoint OP;
    TChosenPoint Target;
    double Height = 0;            // m; in polar mode exactly 0 means the post's height
    double MainDir = 0;           // ОН, mils
    TBurstMode Mode = bmPolar;
    double Dist = 0;              // polar: post → burst, m
    double Angle = 0;             // polar: post → burst, mils as typed (not reduced)
    double X = 0;                 // rectangular: burst X, m
    double Y = 0;                 // rectangular: burst Y, m
    QTime Time;                   // local time of the calculation
};

// Everything the row and the memo are made of. When Ok is false only Error is meaningful: the
// one line the dialog appends to its memo, and no row is added.
struct TBurstResult {
    bool Ok = false;
    QString Error;
    TResultRow Row;
    double BurstX = 0, BurstY = 0, BurstH = 0;
    double DistKB = 0, AngleKB = 0;   // as put in the row: polar mode keeps the typed pair
    bool OPChosen = false;            // a position other than "(не выбран)" was chosen
    double DevD = 0;                  // ΔД, m: + beyond the target
    double DevU = 0;                  // ΔУ, mils in −3000 … +3000: + to the right of the target
    QString GradeD = QStringLiteral("-");
    QString GradeU = QStringLiteral("-");
};

// Range grade of a deviation ΔД against the range D_OT from the position to the target, by
// p = |ΔД| / D_OT in per cent: ≤ 1.5 "отл", ≤ 3 "хор", ≤ 4.5 "уд", otherwise "неуд". A target at
// the position (D_OT = 0) or a range that is not a positive finite number grades "неуд".
QString GradeRange(double devD, double distOT);
// Direction grade of a deviation ΔУ in mils by |ΔУ|: ≤ 7 "отл", ≤ 15 "хор", ≤ 20 "уд",
// otherwise "неуд" (also for a deviation that is not a finite number).
QString GradeDirection(double devU);

// Text forms of the row: a whole number, or one decimal, with "+" before a positive value, "-"
// before a negative one and no sign when it rounds to zero ("+100", "-150", "0", "+9.5").
QString SignedText(double v, int decimals);

// The calculation of "Решить". The checks come in this order: target ("Цель не выбрана.",
// "Ошибка получения цели."), then post ("КНП не выбран или не найден."). The row holds twelve
// keys, and eight more (position ranges and angles, deviations, grades) when a position was
// chosen; a chosen position missing from the database gives zeros, an empty "ОП" and "-" grades.
TBurstResult CalculateBurst(const TBurstInput &in);

// The memo after a successful calculation: four lines, and two more when a position was chosen.
QStringList BurstMemoLines(const TBurstResult &r);

