#include "ArtilleryCalculations.h"

// Meteo bulletins.
QString CalcMeteoBulletinRifle(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcMeteoBulletinRifle"), name); }
QString CalcMeteoBulletin(const QString &taskId, const Values &, const QString &name) { return NotImplementedReport(taskId, name); }
