#pragma once
// The conversion behind the "Преобразование координат" service task: WGS84 geographic ↔ SK-42
// Gauss-Krüger, with its own fixed datum shift 28, −130, −95 from SK-42 to WGS84 (EPSG 1254,
// "Pulkovo 1942 to WGS 84 (1)", the three translations published for Russia), not the map
// window's GOST translations (uCoordTransform): the two put a point 11 … 19 m apart.
#include "MathExt.h"
#include "uGisCalc.h"
#include <QString>

// srcName / dstName: "WGS84" or "СК-42"; inFormat: "Градусы (десятичные)",
// "Градусы-минуты-секунды" (already turned into degrees by the caller) or "Радианы".
// The point is (latitude, longitude, height) for "WGS84" and (X, full Y, height) for "СК-42",
// metres for the plane and the heights. Into "WGS84" the result holds latitude and longitude in
// radians; into "СК-42" full X, Y, H. Any other name leaves the point as it is on that side.
// The shift and the projection are TransformDatum and the Gauss-Krüger series (their accuracy is
// stated in uGisCalc.h); the zone is that of the SK-42 longitude, a western one taken plus 360°.
// Over 35° … 75° N, 20° … 179° E the plane point lands within 0.62 m of PROJ doing the same work
// (abridged Molodensky with these translations and no change of ellipsoid, then the exact
// transverse Mercator on the same float-rounded meridian), within 2.83 m of PROJ doing the
// standard work (geocentric translation between the ellipsoids, the zone's exact meridian); the
// inverse brings PROJ's plane points back as closely. The height is the abridged shift's, which
// leaves the change of ellipsoid out (108.8 … 111 m above the rigorous value, see TransformDatum).
// The zone of an SK-42 Y is read from its millions (uZoneConvert42.h).
// While the exact datum option is on (ExactDatum::Enabled()), the shift is the state
// transformation and the projection the exact transverse Mercator on the zone's true meridian
// (uExactDatum.h); the height is then the rigorous ellipsoidal height of the other datum.
// Raises EGeodesyError with "Некорректная координата Y СК-42" (Y names no zone 1 … 60),
// "Ошибка обратного преобразования СК-42" or "Ошибка прямого преобразования СК-42" (neither
// happens: the series always succeed). A NaN northing is not refused: it gives latitude 0.
T3DPoint ConvertCoordinates(const QString &srcName, const QString &dstName, const T3DPoint &point,
                            const QString &inFormat);
