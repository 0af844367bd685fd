#include "ArtilleryCalculations.h"

// Open traverse, polar method, short base.
QString CalcTraverse(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcTraverse"), name); }
QString CalcTraverseOP(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcTraverseOP"), name); }
QString CalcPolar(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcPolar"), name); }
QString CalcPolarOP(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcPolarOP"), name); }
QString CalcShortBase(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcShortBase"), name); }
QString CalcShortBaseOP(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcShortBaseOP"), name); }
