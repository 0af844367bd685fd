#pragma once
// Calculation routines of the task window: pure functions from the typed field texts (Values) to
// a report text. Nothing here touches a widget.
#include "AppError.h"
#include "MilGeometry.h"
#include "Numbers.h"
#include <QMap>
#include <QString>
#include <QStringList>

// Field key → text exactly as typed.
using Values = QMap<QString, QString>;

// A routine that cannot continue throws this; the task window shows the message.
class ECalcError : public EAppError
{
public:
    using EAppError::EAppError;
};

// ---- reading inputs -------------------------------------------------------------------------
// The number a text spells ("." or "," as separator, optional sign and exponent, blanks around),
// or the default when the text is empty or not such a number (or too large for a double).
double ReadNum(const QString &text, double def = 0.0);
// True when the key is present and its text, trimmed, is not empty.
bool HasValue(const Values &values, const QString &key);
// The text of a key; a key the panel does not hold is an error of the solve step: ECalcError.
QString GetText(const Values &values, const QString &key);
// ReadNum of the key's text; ECalcError when the key is missing.
double GetNum(const Values &values, const QString &key, double def = 0.0);

// ---- fire-control rules on the plane (mils and plane points themselves: MilGeometry.h) -------
// Height by the thousandth rule: h0 + M·D/955.
inline double HeightBySlope(double h0, double M, double D) { return h0 + M * D / 955.0; }
// Main sight setting: Mod6000(MainDir − αnav + 3000), printed minus 6000 when ≥ 6000.
double SightSetting(double mainDir, double aimDir);
// A negative coordinate prints as c + 100000.
double WrapCoord(double c);

// ---- report layout ---------------------------------------------------------------------------
// The last line of the reports whose method follows the КПА.
QString KpaClosing();

// Lines joined by CR LF. Every number printed through line() must be finite: a NaN or an
// infinity (a division by zero in some step) ends the solve with ECalcError instead of a report
// that shows "nan".
class TReport
{
public:
    template <class... A>
    TReport &line(const char *pattern, const A &...args)
    {
        checkFinite({Numbers::FmtArg(args)...});
        FLines << Numbers::fmt(pattern, args...);
        return *this;
    }
    TReport &empty() { FLines << QString(); return *this; }
    TReport &text(const QString &s) { FLines << s; return *this; }
    QString str() const { return FLines.join(QStringLiteral("\r\n")); }
    // An empty line and the closing line end the report: its whole text.
    QString close(const QString &closing = KpaClosing())
    {
        empty().text(closing);
        return str();
    }

private:
    static void checkFinite(std::initializer_list<Numbers::FmtArg> args);
    QStringList FLines;
};
// "Расчёт «name» (label)" — the first line of every report.
QString ReportHead(const QString &name, const QString &label);
// The one-line dead-end report: head + ": " + reason.
QString ShortReport(const QString &name, const QString &label, const QString &reason);
QString NonFiniteMessage();
// The opening of a full report: its head, an empty line and "Исходные данные:".
TReport InputsReport(const QString &name, const QString &label);
// A computed point as printed: each coordinate through WrapCoord.
inline TPlanePoint Wrapped(const TPlanePoint &p) { return {WrapCoord(p.X), WrapCoord(p.Y)}; }
// The title line, then "X = … м" and "Y = … м" of the point, wrapped.
void AddPointLines(TReport &r, const QString &title, const TPlanePoint &p);

// ---- from a fixed point to the firing position ---------------------------------------------
// What ties the gun to a fixed point: the angle the direction to the gun is taken from, the
// distance, the main direction of fire and the aiming point.
struct TGunInput {
    double angle = 0, dist = 0, mainDir = 0;
    TPlanePoint nav;
};
// The angle and distance under the task's keys, then "MainDir", "NavX", "NavY".
TGunInput ReadGunInput(const Values &v, const QString &angleKey, const QString &distKey);
struct TFiringPosition {
    TPlanePoint op;
    double sight = 0;
};
// The firing position at the direction dirMils and the gun's distance from the fixed point, and
// the main sight setting for the aiming point seen from that true (unwrapped) position.
TFiringPosition CarryToFiringPosition(const TPlanePoint &fix, double dirMils, const TGunInput &gun);
// The gun's input lines: gunLine (the task's wording, angle and distance), the main direction
// and the aiming point.
void AddGunInputLines(TReport &r, const char *gunLine, const TGunInput &gun);
// "Координаты ОП" of the position as it is to be printed, and "Основной угломер".
void AddFiringPositionLines(TReport &r, const TPlanePoint &printedOp, double sight);

// ---- routines ------------------------------------------------------------------------------
// Each returns the whole report text (CR LF line breaks). A routine that cannot go on (a missing
// key, a number that is not finite in some step, a value too large to print) throws ECalcError;
// a dead end of the geometry is not an error but a one-line report (ShortReport).
// Reconnaissance
QString CalcRangefinder(const Values &v, const QString &name);
QString CalcStopwatch(const Values &v, const QString &name);
QString CalcConjugate(const Values &v, const QString &name);
QString CalcTrenches(const Values &v, const QString &name);
// Resection
QString CalcResectionOriented(const Values &v, const QString &name);
QString CalcResectionOrientedOP(const Values &v, const QString &name);
QString CalcResectionAngles(const Values &v, const QString &name);
QString CalcResectionAnglesOP(const Values &v, const QString &name);
QString CalcResectionAngleDist(const Values &v, const QString &name);
QString CalcResectionAngleDistOP(const Values &v, const QString &name);
// Traverse, polar, short base
QString CalcTraverse(const Values &v, const QString &name);
QString CalcTraverseOP(const Values &v, const QString &name);
QString CalcPolar(const Values &v, const QString &name);
QString CalcPolarOP(const Values &v, const QString &name);
QString CalcShortBase(const Values &v, const QString &name);
QString CalcShortBaseOP(const Values &v, const QString &name);
// Ballistic preparation
QString CalcVelocityDeviation(const Values &v, const QString &name);
QString CalcBatchRange(const Values &v, const QString &name);
QString CalcBatchConj(const Values &v, const QString &name);
QString CalcGunSpreadRange(const Values &v, const QString &name);
QString CalcGunSpreadConj(const Values &v, const QString &name);
// Meteo bulletins: from the ground wind for "2МП" and the wind gun of "3МП_ДМК" (one bulletin
// under two titles), from the drift of a rifle bullet for "3МП_ВР"
QString CalcMeteoBulletin(const Values &v, const QString &name);
QString CalcMeteoBulletinDMK(const Values &v, const QString &name);
QString CalcMeteoBulletinRifle(const Values &v, const QString &name);

// The dispatcher: the report of the task's routine in the catalogue (TaskCatalogue.h), or the
// "in development" answer for an id without one. The routine's ECalcError passes through.
QString CalculateTask(const QString &taskId, const Values &v, const QString &name);
// The answer for a task id without a routine.
QString NotImplementedReport(const QString &taskId, const QString &name);
