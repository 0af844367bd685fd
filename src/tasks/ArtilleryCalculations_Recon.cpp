#include "ArtilleryCalculations.h"

// Reconnaissance: rangefinder, stopwatch, conjugate observation, trenches.
QString CalcRangefinder(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcRangefinder"), name); }
QString CalcStopwatch(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcStopwatch"), name); }
QString CalcConjugate(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcConjugate"), name); }
QString CalcTrenches(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcTrenches"), name); }
