#pragma once
// SK-42 ↔ WGS84 by the state transformation of GOST R 51794-2008: the seven-parameter Helmert
// transformation in the coordinate-frame convention between the geocentric frames of Krassovsky
// 1940 and WGS 84 (EPSG 5044, "Pulkovo 1942 to WGS 84 (20)"), and the SK-42 Gauss-Krüger 6° zones
// by the exact transverse Mercator on each zone's true central meridian.
//
// The switch is process-wide and off by default. While it is off nothing else in the geodesy
// library changes: the map conversions (uCoordTransform) and the service conversion
// (uCoordConvert) give exactly what they always gave. While it is on they go through the
// functions below, and the windows that show their results name the transformation (Label()).
// The functions below themselves work the same whether the switch is on or off.
//
// Parameters, SK-42 → WGS84 (source frame rotated into the target's, PROJ's
// "+convention=coordinate_frame"): translations 23.57, −140.95, −79.8 m; rotations 0, −0.35″,
// −0.79″; scale −0.22·10⁻⁶. WGS84 → SK-42 undoes them (subtract the translations, divide by the
// scale, apply the transposed rotation), as PROJ does for the inverse direction.
//
// Accuracy, measured against PROJ (tests/geodesy/tst_exactdatum.cpp) over 42° … 78° N,
// 20° … 190° E: the geographic transformation lands within a micrometre of PROJ's EPSG:5044 both
// ways at heights near the ground (8e-9 m at 0 m, 2e-7 m at 4500 m, 1.5e-6 m at 12 km, where
// PROJ's own geodetic step strays); the plane forms within a micrometre of PROJ's exact
// transverse Mercator on the zone's meridian (EPSG:284xx, "Pulkovo 1942 / Gauss-Kruger zone n")
// after EPSG:5044, also 9° off the meridian and in zone 60; the worst seen is 8e-9 m.
// Round trips: the projection alone within 4e-9 m; the geographic transformation within 0.1 mm
// (the rotation is undone by its transpose, exact only to the square of the angles, as in PROJ);
// through the plane within 1.5 mm, since the plane keeps no height: the SK-42 height the way
// there gives is 0 on the way back (PROJ's two-dimensional EPSG:5044 behaves the same).
#include "uCoordTransform.h"
#include <QString>

namespace ExactDatum {

// The switch. Reads and writes are atomic; the windows set it from the "ExactSK42" key of [Map].
void SetEnabled(bool AEnabled);
bool Enabled();
// "ГОСТ Р 51794-2008": how the status line and the service report name the transformation.
QString Label();

// Geocentric cartesian coordinates (metres) of a geodetic point (radians, metres) on an ellipsoid
// of semi-major axis a and first eccentricity squared es, and back. The way back is Bowring's
// closed form followed by one refinement step of latitude and height. Round trips over all
// latitudes: within 2e-9 m along the meridian from −1 km to 100 km of height (1e-8 m at 1000 km,
// 4e-7 m at 10 000 km), heights within 4e-9 m; the longitude is atan2(Y, X).
T3DPoint GeodeticToGeocentric(double B, double L, double H, double a, double es);
T3DPoint GeocentricToGeodetic(double X, double Y, double Z, double a, double es);

// Geographic SK-42 (Krassovsky) ↔ WGS84: latitude and longitude in degrees, ellipsoidal height in
// metres. The result's height is the transformed one (the full three-dimensional operation; PROJ's
// EPSG:5044 carries the input height through unchanged, the horizontal position is the same).
// The longitude stays on the branch of the input: 190° in gives about 190° out, not −170°.
// A latitude outside −90 … 90° or input that is not a finite number gives NaN in all three.
TGeoCoord SK42ToWGS84(double latDeg, double lonDeg, double h = 0);
TGeoCoord WGS84ToSK42(double latDeg, double lonDeg, double h = 0);

// SK-42 geographic (degrees) → SK-42 Gauss-Krüger full X, Y (metres) and zone: the zone is that of
// the longitude counted 0 … 360° (a western one plus 360°), the projection the exact transverse
// Mercator (Krüger's series to n⁶, Clenshaw summation) on the meridian (6·zone − 3)°, scale 1,
// false easting zone·10⁶ + 500 000. Zeros and zone 0 for a latitude outside −90 … 90° or input
// that is not a finite number.
TPlaneCoord SK42GeoToPlane(double latDeg, double lonDeg);
// The same in a given zone 1 … 60 (the point may lie outside it); zone 0 and zeros for another.
TPlaneCoord SK42GeoToPlane(double latDeg, double lonDeg, int zone);
// SK-42 full X, Y in the given zone (taken as given, not read from Y) → SK-42 geographic degrees,
// height 0; the longitude is the meridian's plus the difference, so zones past 30 give longitudes
// beyond 180°. Zeros for a zone outside 1 … 60.
TGeoCoord SK42PlaneToGeo(double X, double Y, int zone);

// The map forms: WGS84 degrees → SK-42 plane (WGS84ToSK42 with height 0, then SK42GeoToPlane), and
// back (SK42PlaneToGeo, then SK42ToWGS84 with height 0; the result's height is 0).
TPlaneCoord WGS84ToSK42Plane(double latDeg, double lonDeg);
TGeoCoord SK42PlaneToWGS84(double X, double Y, int zone);

} // namespace ExactDatum
