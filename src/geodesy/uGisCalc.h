#pragma once
// Angle text (packed degrees-minutes-seconds), the three-parameter datum shift and the
// Gauss-Krüger projection of the Krassovsky ellipsoid.
#include "AppError.h"
#include "MathExt.h"
#include <QString>
#include <array>
#include <stdexcept>

// Base of the exceptions raised by the geodesy routines; carries a Russian message.
class EGeodesyError : public EAppError
{
public:
    using EAppError::EAppError;
};

// A degree, minute or second field of an angle text that is not a number.
class EConvertError : public EGeodesyError
{
public:
    using EGeodesyError::EGeodesyError;
};

// ---- degrees-minutes-seconds text ------------------------------------------------------------
// Packed form [hemisphere letter]DDDMMSS[.fraction]: the last four digits before the point (or
// the end) are minutes and seconds, everything before them degrees. Returns radians; a text of
// fewer than 5 characters gives 0. A field that is not a number raises EConvertError.
double ParseDMS(const QString &text);
// "с53°54'00\"": whole seconds (ties to even) with a Cyrillic hemisphere letter; degrees padded
// to 2 digits for a latitude, 3 for a longitude. A value that is not finite raises EConvertError.
QString FormatDMS(double x, bool isLatitude);

// ---- datum shift -----------------------------------------------------------------------------
// dX, dY, dZ in metres.
using TDatumParam = std::array<double, 3>;
// Shift of a geodetic point (B, L radians, H metres) by three translations, applied on the source
// ellipsoid. Unchanged when either kind is ellNone or the point lies within 1e-5 rad of a pole.
T3DPoint TransformDatum(const T3DPoint &p, TEllpsType src, TEllpsType dst, const TDatumParam &shift);

// ---- Gauss-Krüger (Krassovsky) ---------------------------------------------------------------
// Meridian arc from the equator to latitude B (radians), metres.
double MeridianArcGK(double B);
// Forward: B, L and the central meridian L0 in radians → x (northing) and y (easting from L0,
// without zone prefix or 500 000). Always succeeds.
bool GeoToPlaneGK(double B, double L, double L0, double &x, double &y);
// The same with the central meridian given directly in degrees.
bool GeoToPlaneGKDeg(double B, double L, double L0Deg, double &x, double &y);
// Inverse: x, y (y from the central meridian) and L0 → B, L in radians. Always succeeds.
bool PlaneToGeoGK(double x, double y, double L0, double &B, double &L);
// The footpoint latitude of a northing: a latitude B with |x − X(B)| ≤ 1e-8 m, found by
// Newton's method, or by the bisection below when that finds none.
double FootpointLatitudeGK(double x);
// Bisection on [−π/2, π/2]: at most 254 halvings, stopping as soon as |x − X(B)| ≤ 1e-8 m.
double FootpointLatitudeGKBisection(double x);
