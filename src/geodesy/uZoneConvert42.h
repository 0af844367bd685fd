#pragma once
// SK-42 6° zones: zone of a full Y, central meridians, re-expression in a neighbouring zone.
// Full Y = zone × 1 000 000 + 500 000 + easting from the central meridian.

// trunc(Y / 1 000 000) when that is 1 … 60, else 0 (also for negative, huge or non-finite Y).
int ZoneFromY(double Y);
// The zone of a longitude in degrees counted eastwards 0 … 360 (a western longitude plus 360):
// floor(lon / 6) + 1, held to 1 … 60 (360 and beyond give 60, negative values 1, NaN 1).
int ZoneFromLongitude(double lonDeg);
// Full Y of an easting (metres from the zone's central meridian): easting + zone·10⁶ + 500 000,
// added in that order.
inline double FullY(int zone, double easting) { return easting + zone * 1000000.0 + 500000.0; }
// The easting from the central meridian of a full Y taken in the given zone.
inline double EastingInZone(double Y, int zone) { return Y - zone * 1000000.0 - 500000.0; }
// (6·zone − 3)° in radians, rounded to the nearest 32-bit float (27° → 0.471238911151886 rad).
double ZoneCentralMeridian(int zone);
// The full X2, Y2 of the same point in the western (direction 0) or eastern (direction 1)
// neighbouring zone. False, with X2 and Y2 untouched, when the zone of Y is invalid, the direction
// is neither 0 nor 1, or the neighbour would be outside 1 … 60.
bool ConvertToNeighbourZone(double X, double Y, unsigned char direction, double &X2, double &Y2);
