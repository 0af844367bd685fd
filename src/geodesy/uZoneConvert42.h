#pragma once
// SK-42 6° zones: zone of a full Y, central meridians, re-expression in a neighbouring zone.
// Full Y = zone × 1 000 000 + 500 000 + easting from the central meridian, in metres. The zone
// number read back from the millions is the zone the point was written in only while the easting
// lies within ±500 km of that zone's meridian; a point further west reads as the zone before
// (FullY(6, −500 001) = 5 999 999 → zone 5). None of these functions raise.

// The zone written in a full Y: trunc(Y / 1 000 000) when that is 1 … 60, else 0 (Y below
// 1 000 000, from 61 000 000 on, negative, NaN or infinite).
int ZoneFromY(double Y);
// The zone of a longitude in degrees counted eastwards 0 … 360 (a western longitude plus 360):
// floor(lon / 6) + 1, held to 1 … 60 (360 and beyond give 60, negative values 1, NaN 1). A zone
// includes its western edge: 6° is zone 2, the largest double below 6 is zone 1.
int ZoneFromLongitude(double lonDeg);
// Full Y of an easting (metres from the zone's central meridian): easting + zone·10⁶ + 500 000,
// added in that order (another order may round the last bit differently).
// EastingInZone(FullY(z, e), z) gives e back within 1e-8 m (a Y below 2^26 m carries 7.5e-9 m in
// its last bit), exactly for whole metres.
inline double FullY(int zone, double easting) { return easting + zone * 1000000.0 + 500000.0; }
// The easting from the central meridian of a full Y taken in the given zone (any zone: the
// difference is not checked against ZoneFromY).
inline double EastingInZone(double Y, int zone) { return Y - zone * 1000000.0 - 500000.0; }
// The central meridian (6·zone − 3)° in radians, rounded to the nearest 32-bit float: zone 5 is
// 27° → 0.471238911151886 rad. Single precision is part of these zones' definition as this system
// has always computed them: every plane coordinate it has given (and the worked values in the
// tests) sits on the rounded meridian, so the rounding stays. It moves the meridian by up to
// 2.3e-7 rad (zone 58; 1.45 m along the equator, cos B times that elsewhere) and by up to
// 1.2e-7 rad (0.74 m, zone 20) in zones 4 … 32; zone 5 by 1.3e-8 rad (8 cm). A zone outside
// 1 … 60 is not refused: it gives (6·zone − 3)° all the same.
double ZoneCentralMeridian(int zone);
// The full X2, Y2 (metres) of the same point in the western (direction 0) or eastern (direction 1)
// neighbouring zone: the inverse series in the zone of Y, then the forward series on the
// neighbour's meridian. The point then lies 3 … 9° from the meridian it is projected on; for
// points within 3° of their own meridian (35° … 75° N) the result lands within 0.52 m of PROJ's
// exact transverse Mercator doing the same two steps (the series' rounded radian, see
// GeoToPlaneGK, grows with the distance from the meridian), and converting back returns within
// 5 cm of the start from 5.5° off. A result more than 500 km west of the neighbour's meridian no
// longer names the neighbour in its millions (see above).
// False, with X2 and Y2 untouched, when the zone of Y is invalid, the direction is neither 0 nor
// 1, or the neighbour would be outside 1 … 60.
bool ConvertToNeighbourZone(double X, double Y, unsigned char direction, double &X2, double &Y2);
