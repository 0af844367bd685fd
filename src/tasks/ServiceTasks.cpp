#include "ServiceTasks.h"
#include "Numbers.h"
#include "uCoordConvert.h"
#include "uGisCalc.h"
#include "uZoneConvert42.h"
#include <cmath>
#include <exception>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kDms = QStringLiteral("Градусы-минуты-секунды");
const QString kDecimal = QStringLiteral("Градусы (десятичные)");
const QString kWGS84 = QStringLiteral("WGS84");
const QString kErrorPrefix = QStringLiteral("Ошибка преобразования координат: ");
}

QString ZoneConvertText(const Values &v)
{
    const double X = ReadNum(v.value(QStringLiteral("ZoneX")), 0);
    const double Y = ReadNum(v.value(QStringLiteral("ZoneY")), 0);
    const int zone = ZoneFromY(Y);
    if (zone == 0)
        return QStringLiteral("Ошибка: неверный номер зоны в координате Y");

    double wX = 0, wY = 0, eX = 0, eY = 0;
    const bool west = ConvertToNeighbourZone(X, Y, 0, wX, wY);
    const bool east = ConvertToNeighbourZone(X, Y, 1, eX, eY);
    if (!west && !east)
        return QStringLiteral("Ошибка преобразования координат. Проверьте исходные данные.");
    QString text;
    if (west)
        text += Numbers::fmt("Перевод в западную зону (Zone %d):", zone - 1) + kCrLf
              + Numbers::fmt("X = %.3f", wX) + kCrLf + Numbers::fmt("Y = %.3f", wY) + kCrLf + kCrLf;
    if (east)
        text += Numbers::fmt("Перевод в восточную зону (Zone %d):", zone + 1) + kCrLf
              + Numbers::fmt("X = %.3f", eX) + kCrLf + Numbers::fmt("Y = %.3f", eY);
    return text;
}

QString FormatGeoValue(double value, const QString &format, bool isLatitude)
{
    if (format == kDms && std::isfinite(value))
        return FormatDMS(value, isLatitude);
    return Numbers::toText(value);
}

QString CoordTransformText(const QString &S, const QString &F, const QString &T, const QString &G,
                           const QStringList &coordTexts)
{
    try {
        if (coordTexts.size() < 3)
            throw EGeodesyError(QStringLiteral("Недостаточно полей ввода координат"));
        T3DPoint point;
        if (S != kWGS84) {
            point = T3DPoint(ReadNum(coordTexts[0]), ReadNum(coordTexts[1]), ReadNum(coordTexts[2]));
        } else {
            if (F == kDms)
                point = T3DPoint(ParseDMS(coordTexts[0]) * kRadToDeg, ParseDMS(coordTexts[1]) * kRadToDeg, 0);
            else
                point = T3DPoint(ReadNum(coordTexts[0]), ReadNum(coordTexts[1]), 0);
            point.H() = ReadNum(coordTexts[2]);
        }

        T3DPoint r = ConvertCoordinates(S, T, point, F);
        if (!std::isfinite(r.X) || !std::isfinite(r.Y) || !std::isfinite(r.Z))
            throw EGeodesyError(QStringLiteral("результат не является конечным числом, проверьте исходные данные"));

        if (T != kWGS84)
            return Numbers::fmt("X: %.3f", r.X) + kCrLf + Numbers::fmt("Y: %.3f", r.Y) + kCrLf
                 + Numbers::fmt("Z: %.3f", r.Z);
        if (G == kDecimal) {
            r.B() *= kRadToDeg;
            r.L() *= kRadToDeg;
        }
        return Numbers::fmt("Широта: %s", FormatGeoValue(r.B(), G, true)) + kCrLf
             + Numbers::fmt("Долгота: %s", FormatGeoValue(r.L(), G, false)) + kCrLf
             + Numbers::fmt("Высота: %.3f", r.H());
    } catch (const EGeodesyError &e) {
        return kErrorPrefix + e.Message();
    } catch (const std::exception &e) {
        return kErrorPrefix + QString::fromUtf8(e.what());
    } catch (...) {
        return kErrorPrefix + QStringLiteral("непредвиденная ошибка");
    }
}
