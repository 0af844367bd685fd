/*
 * Shared helpers of the calculation routines: reading field texts as numbers, two plane rules, the
 * common report lines, and the dispatcher that picks a routine from the task catalogue. A missing
 * key or a non-finite printed number ends a routine by throwing ECalcError, and CalculateTask lets
 * it through to its caller.
 */
#include "ArtilleryCalculations.h"
#include "TaskCatalogue.h"
#include "Numbers.h"
#include <cmath>

double ReadNum(const QString &text, double def)
{
    return Numbers::readNum(text, def);
}

bool HasValue(const Values &values, const QString &key)
{
    auto it = values.constFind(key);
    return it != values.constEnd() && !it.value().trimmed().isEmpty();
}

QString GetText(const Values &values, const QString &key)
{
    auto it = values.constFind(key);
    if (it == values.constEnd())
        throw ECalcError(QStringLiteral("Нет поля «%1» среди исходных данных. Откройте задачу заново и введите все значения.").arg(key));
    return it.value();
}

double GetNum(const Values &values, const QString &key, double def)
{
    return ReadNum(GetText(values, key), def);
}

double SightSetting(double mainDir, double aimDir)
{
    // Adding 3000 turns the difference of directions into the setting; MainDir 1500 and aim 4000
    // give 1500 − 4000 + 3000 = 500 before Mod6000. The check below keeps the result under 6000 if
    // Mod6000 returns 6000 or more.
    double s = Mod6000(mainDir - aimDir + 3000.0);
    if (s >= 6000)
        s -= 6000;
    return s;
}

double WrapCoord(double c)
{
    // Only negatives shift: −250 prints as 99750, and a value below −100000 still prints negative.
    return c < 0 ? c + 100000.0 : c;
}

TFiringPosition CarryToFiringPosition(const TPlanePoint &fix, double dirMils, const TGunInput &gun)
{
    TFiringPosition f;
    f.op = PolarPoint(fix.X, fix.Y, gun.dist, dirMils);
    // The direction is taken from the computed position towards the aiming point, so it is nav
    // minus op.
    f.sight = SightSetting(gun.mainDir, AimDirMils(gun.nav.X - f.op.X, gun.nav.Y - f.op.Y));
    return f;
}

TGunInput ReadGunInput(const Values &v, const QString &angleKey, const QString &distKey)
{
    TGunInput g;
    // Each GetNum throws for a missing key, so all five keys must be present in the values; an
    // empty text reads as 0.
    g.angle = GetNum(v, angleKey);
    g.dist = GetNum(v, distKey);
    g.mainDir = GetNum(v, QStringLiteral("MainDir"));
    g.nav = {GetNum(v, QStringLiteral("NavX")), GetNum(v, QStringLiteral("NavY"))};
    return g;
}

QString KpaClosing()
{
    return QStringLiteral("Задача выполнена по КПА.");
}

QString NonFiniteMessage()
{
    return QStringLiteral("Расчёт невозможен: результат не является конечным числом "
                          "(деление на ноль при данных значениях). Проверьте исходные данные.");
}

void TReport::checkFinite(std::initializer_list<Numbers::FmtArg> args)
{
    for (const Numbers::FmtArg &a : args)
        if (a.kind == Numbers::FmtArg::Real && !std::isfinite(a.d))
            throw ECalcError(NonFiniteMessage());
}

QString ReportHead(const QString &name, const QString &label)
{
    return QStringLiteral("Расчёт «%1» (%2)").arg(name, label);
}

TReport InputsReport(const QString &name, const QString &label)
{
    TReport r;
    r.text(ReportHead(name, label)).empty().text(QStringLiteral("Исходные данные:"));
    return r;
}

void AddPointLines(TReport &r, const QString &title, const TPlanePoint &p)
{
    r.text(title).line("X = %.0f м", WrapCoord(p.X)).line("Y = %.0f м", WrapCoord(p.Y));
}

void AddGunInputLines(TReport &r, const char *gunLine, const TGunInput &gun)
{
    r.line(gunLine, gun.angle, gun.dist)
        .line("Основное направление = %.1f дел.", gun.mainDir)
        .line("Контурная точка: X = %.0f м, Y = %.0f м", gun.nav.X, gun.nav.Y);
}

void AddFiringPositionLines(TReport &r, const TPlanePoint &printedOp, double sight)
{
    r.line("Координаты ОП: X = %.0f м, Y = %.0f м", printedOp.X, printedOp.Y)
        .line("Основной угломер = %.1f дел. угл.", sight);
}

QString ShortReport(const QString &name, const QString &label, const QString &reason)
{
    return ReportHead(name, label) + QStringLiteral(": ") + reason;
}

QString NotImplementedReport(const QString &taskId, const QString &name)
{
    return QStringLiteral("Расчёт «%1» (%2) – огневая задача. Реализация в разработке.").arg(name, taskId);
}

QString CalculateTask(const QString &taskId, const Values &v, const QString &name)
{
    const TTaskEntry *task = FindTask(taskId);
    // A catalogue entry without a routine gets the same in-development answer as an unknown id.
    if (!task || !task->routine)
        return NotImplementedReport(taskId, name);
    return task->routine(v, name);
}
