#include "ArtilleryCalculations.h"

// Ballistic preparation.
QString CalcVelocityDeviation(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcVelocityDeviation"), name); }
QString CalcBatchRange(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcBatchRange"), name); }
QString CalcBatchConj(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcBatchConj"), name); }
QString CalcGunSpreadRange(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcGunSpreadRange"), name); }
QString CalcGunSpreadConj(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcGunSpreadConj"), name); }
