#pragma once
// Named geographic systems and the conversions the map window uses. None of these raise.
// While the exact datum option is on (ExactDatum::Enabled(), uExactDatum.h), ConvertGeo between
// SK-42 or SK-63 and WGS84 or PZ-90, WGS84ToSK42Plane and SK42PlaneToWGS84 give the state
// transformation's results instead (stated there); the figures below are those with it off.
#include "MathExt.h"
#include <QString>

struct THelmertParams {
    double Tx = 0, Ty = 0, Tz = 0;   // geocentric translation from the system to WGS84, metres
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
// "СК-42 (геогр.)" on Krassovsky, shift 23.92, −141.27, −80.9: the translations of GOST R
// 51794-2001's SK-42 → WGS84 set (EPSG 1267: SK-42 → PZ-90 25, −141, −80 followed by PZ-90 →
// WGS84 −1.08, −0.27, −0.9). Its rotations (0, −0.35″, −0.82″) and scale (−0.12·10⁻⁶) are left
// out, which puts the shifted point up to 24.6 m from the full set's (35° … 75° N, 20° … 179° E).
TCoordSystem CreateSK42GeoSystem();
// "СК-63 (геогр.)", shift 24, −141, −81: SK-63 is SK-42 re-expressed in other plane zones, not
// another datum, so its shift is SK-42's to the whole metre.
TCoordSystem CreateSK63GeoSystem();
TCoordSystem CreatePZ90System();      // "PZ-90", no shift (taken as WGS84)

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

// Latitude, longitude (degrees) and height (metres) from system src into dst: TransformDatum
// with the difference of the two systems' translations, on src's ellipsoid (its accuracy is
// stated there). Unchanged when either system is not one of the four named kinds.
TGeoCoord ConvertGeo(const TCoordSystem &src, const TCoordSystem &dst, double latDeg, double lonDeg, double h);
// WGS84 degrees → SK-42 Gauss-Krüger full X, Y (metres) and zone. The SK-42 longitude (a western
// one plus 360°) chooses the zone and is projected on the zone's float-rounded meridian.
// Measured against PROJ over 35° … 75° N, 20° … 180° E (zones 4 … 30):
//   - doing the same work (abridged Molodensky with the same translations and no change of
//     ellipsoid, then the exact transverse Mercator on the same rounded meridian): within 0.69 m;
//   - doing the standard work (geocentric translation by the same three values between WGS84 and
//     Krassovsky, then the exact transverse Mercator on the zone's exact meridian): within 2.83 m,
//     nearly all of it the change of ellipsoid the shift leaves out.
// Meant for −90 < lat < 90 and −180 ≤ lon < 360 (a longitude of 360 or more lands in zone 60 far
// from its meridian). Zeros and zone 0 for input that is not a finite number.
TPlaneCoord WGS84ToSK42Plane(double latDeg, double lonDeg);
// SK-42 full X, Y (metres) in the given zone (taken as given, not read from Y) → WGS84 degrees,
// height 0. Fed the plane point PROJ gives (see above), it comes back within 0.69 m on the ground
// of where PROJ started doing the same work, within 2.83 m doing the standard work. The
// longitude may come out beyond 180° (zones past 30).
TGeoCoord SK42PlaneToWGS84(double X, double Y, int zone);

// WGS84 → UTM (the status line's system "UTM (WGS84, метры)").
struct TUtmCoord {
    int Zone = 0;          // 1 … 60; 0 where UTM is not defined (beyond 84° N and 80° S, not finite)
    bool North = true;     // hemisphere: the southern one carries the false northing of 10 000 km
    double Easting = 0;    // metres, false easting 500 000 m
    double Northing = 0;   // metres
};
// The standard zone of a point, with the exceptions of southern Norway (32V) and Svalbard
// (31X, 33X, 35X, 37X); latitude and longitude in degrees, any longitude (taken modulo 360°).
int UtmZoneOf(double latDeg, double lonDeg);
// Transverse Mercator on the WGS84 ellipsoid, scale 0.9996 on the zone's meridian, by Krüger's
// series to the sixth power of the third flattening (Karney 2011): within 1 mm of PROJ's
// "+proj=utm" for the same zone over the whole UTM range (tests/geodesy), far beyond the metre the
// status line shows. Zone 0 and zeros for latitudes outside −80 … 84 or non-finite input.
TUtmCoord WGS84ToUTM(double latDeg, double lonDeg);
