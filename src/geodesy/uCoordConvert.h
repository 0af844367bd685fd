#pragma once
// The conversion behind the "Преобразование координат" service task: WGS84 geographic ↔ SK-42
// Gauss-Krüger, with its own fixed datum shift (28, −130, −95 from SK-42 to WGS84).
#include "MathExt.h"
#include "uGisCalc.h"
#include <QString>

// srcName / dstName: "WGS84" or "СК-42"; inFormat: "Градусы (десятичные)",
// "Градусы-минуты-секунды" (already turned into degrees by the caller) or "Радианы".
// The point is (latitude, longitude, height) for "WGS84" and (X, full Y, height) for "СК-42".
// Into "WGS84" the result holds latitude and longitude in radians; into "СК-42" full X, Y, H.
// Raises EGeodesyError with "Некорректная координата Y СК-42", "Ошибка обратного
// преобразования СК-42" or "Ошибка прямого преобразования СК-42".
T3DPoint ConvertCoordinates(const QString &srcName, const QString &dstName, const T3DPoint &point,
                            const QString &inFormat);
