#pragma once
// Named geographic systems and the conversions the map window uses. None of these raise.
#include "MathExt.h"
#include <QString>

struct THelmertParams {
    double Tx = 0, Ty = 0, Tz = 0;   // translations to WGS84, metres
    double Rx = 0, Ry = 0, Rz = 0;   // rotations (unused, 0 in every system)
    double S = 0;                    // scale (unused, 0 in every system)
};

struct TCoordSystem {
    QString Name;
    TEllipsoid Ellipsoid;
    THelmertParams Helmert;
    bool IsMetric = false;
};

TCoordSystem CreateWGS84System();     // "WGS84"
TCoordSystem CreateSK42GeoSystem();   // "СК-42 (геогр.)", shift 23.92, −141.27, −80.9
TCoordSystem CreateSK63GeoSystem();   // "СК-63 (геогр.)", shift 24, −141, −81
TCoordSystem CreatePZ90System();      // "PZ-90"

// The catalogue kind a system's shift is applied on, chosen by its name (ellNone for others).
TEllpsType EllipsoidKindOf(const TCoordSystem &system);

struct TGeoCoord {
    double Lat = 0;   // degrees
    double Lon = 0;   // degrees
    double H = 0;     // metres
};
struct TPlaneCoord {
    double X = 0;     // northing, metres
    double Y = 0;     // easting with the zone in its millions, metres
    int Zone = 0;
};

// Latitude, longitude (degrees) and height from system src into dst.
TGeoCoord ConvertGeo(const TCoordSystem &src, const TCoordSystem &dst, double latDeg, double lonDeg, double h);
// WGS84 degrees → SK-42 Gauss-Krüger full X, Y and zone (zeros and zone 0 for input that is not
// a finite number).
TPlaneCoord WGS84ToSK42Plane(double latDeg, double lonDeg);
// SK-42 full X, Y in the given zone → WGS84 degrees (height 0).
TGeoCoord SK42PlaneToWGS84(double X, double Y, int zone);
