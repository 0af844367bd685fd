#include "ArtilleryCalculations.h"

// Resection: oriented instrument, measured angles, angle and distances.
QString CalcResectionOriented(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcResectionOriented"), name); }
QString CalcResectionOrientedOP(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcResectionOrientedOP"), name); }
QString CalcResectionAngles(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcResectionAngles"), name); }
QString CalcResectionAnglesOP(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcResectionAnglesOP"), name); }
QString CalcResectionAngleDist(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcResectionAngleDist"), name); }
QString CalcResectionAngleDistOP(const Values &, const QString &name) { return NotImplementedReport(QStringLiteral("CalcResectionAngleDistOP"), name); }
