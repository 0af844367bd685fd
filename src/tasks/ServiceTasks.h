#pragma once
// The two coordinate services of the task catalogue ("Сервисные задачи"): re-expressing a full
// SK-42 position in the neighbouring zones and converting between WGS84 and SK-42. Pure text in,
// text out; the task window shows the result in its message box.
#include "ArtilleryCalculations.h"
#include <QString>
#include <QStringList>

// The whole text of the zone service for the fields "ZoneX" and "ZoneY" (missing keys read as 0).
QString ZoneConvertText(const Values &v);
// The whole text of the conversion service: S and T are the source and target systems ("WGS84" or
// "СК-42"), F and G the source and target formats, coordTexts the texts of the coordinate fields
// in order. Every failure becomes "Ошибка преобразования координат: " and its reason; never throws.
// With the exact datum option on (ExactDatum::Enabled()) and an SK-42 side, the text ends with the
// line "Преобразование: ГОСТ Р 51794-2008".
QString CoordTransformText(const QString &S, const QString &F, const QString &T, const QString &G,
                           const QStringList &coordTexts);
// An angle as shown by the conversion service: degrees-minutes-seconds with a hemisphere letter
// for "Градусы-минуты-секунды" (value in radians), otherwise the plain decimal number rounded to
// 15 significant digits, written out in full without an exponent ("0.00005", "1000000000000000").
// A value that is not finite reads "NAN", "INF" or "-INF".
QString FormatGeoValue(double value, const QString &format, bool isLatitude);
