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
// Packed form [hemisphere letter]DDDMMSS[.fraction] (a comma may stand for the point): the last
// four digits before the point (or the end) are minutes and seconds, everything before them
// degrees. Returns radians, (D + M/60 + S/3600)·π/180 to within 1e-15 rad. The fields are taken
// as they stand: minutes and seconds are not checked against 60 ("537560" is 54°16′) and a field
// may carry its own sign. Negative when the text's very first character (before any blank) is
// '-', 'S', 'W', 'З', 'Ю', 'з' or 'ю'; a lower-case 's' or 'w', or a letter after blanks, leaves
// it positive. A text of fewer than 5 characters after trimming gives 0. A field that is not a
// number (or degrees of more than 9 digits) raises EConvertError with the text in its message.
double ParseDMS(const QString &text);
// "с53°54'00\"": whole seconds of |x| (radians), ties to even, with a Cyrillic hemisphere letter
// that follows the sign of x (so −1e-9 rad gives "ю00°00'00\""); degrees padded to 2 digits for a
// latitude, 3 for a longitude, never reduced to a range. A value that is not finite, or above
// 9·10¹⁵ seconds (about 4.4e10 rad), raises EConvertError.
QString FormatDMS(double x, bool isLatitude);

// ---- datum shift -----------------------------------------------------------------------------
// dX, dY, dZ in metres: the geocentric translation from the source datum to the destination.
using TDatumParam = std::array<double, 3>;
// Shift of a geodetic point (B, L radians, H metres) by three translations, by the abridged
// Molodensky formulas evaluated on the source ellipsoid:
//   ΔB = (−dX sinB cosL − dY sinB sinL + dZ cosB) / R,  R = √(a² cos²B + b² sin²B)
//   ΔL = (−dX sinL + dY cosL) / (N cosB),  ΔH = dX cosB cosL + dY cosB sinL + dZ sinB.
// The destination kind is only checked against ellNone: the change of ellipsoid itself (the Δa,
// Δf terms) is not applied. Measured against PROJ over 35° … 75° N, 20° … 179° E with the shifts
// the conversions use (uCoordTransform, uCoordConvert), WGS84 → Krassovsky:
//   - PROJ's abridged Molodensky with the same translations and no change of ellipsoid
//     (+da=0 +df=0): within 0.69 m on the ground, heights within 1 mm; what remains is R in
//     place of the meridian radius of curvature M;
//   - the rigorous geocentric translation between the two ellipsoids (WGS84 → cartesian →
//     translation → Krassovsky): within 2.73 m on the ground, our heights 108.8 … 111 m above
//     its (Δa alone is 108 m);
//   - a shift followed by the opposite shift back: within 1.4 cm of the start.
// The point comes back unchanged when either kind is ellNone or it lies within 1e-5 rad (64 m) of
// a pole, where 1/cos B would blow the longitude up. Raises nothing; NaN in gives NaN out.
T3DPoint TransformDatum(const T3DPoint &p, TEllpsType src, TEllpsType dst, const TDatumParam &shift);

// ---- Gauss-Krüger (Krassovsky) ---------------------------------------------------------------
// The classical Gauss-Krüger series on the Krassovsky ellipsoid with the coefficients as the
// Soviet geodetic tables print them, scale 1 on the central meridian. Figures below are measured against PROJ's exact transverse Mercator
// (Poder/Engsager) on the same ellipsoid and central meridian, 35° … 75° N. None of these
// functions raise; NaN in gives NaN out unless stated otherwise.
//
// The series take the longitude difference through the radian rounded to whole arc-seconds
// (57°17′45″, see uGisCalc.cpp): the forward side shortens it by 9.4e-7 of itself, the inverse
// lengthens it by the same, so a round trip closes while both sides lie some decimetres from an
// exact transverse Mercator, almost all of it along the easting.

// Meridian arc from the equator to latitude B (radians), metres; odd in B. Within 0.2 mm of the
// exact arc at every latitude 0 … 90°.
double MeridianArcGK(double B);
// Forward: B, L and the central meridian L0 in radians → x (northing) and y (easting from L0,
// without zone prefix or 500 000), metres. Against PROJ at the same L: within 0.13 m up to 1.5°
// from L0, 0.26 m up to 3°, 0.31 m up to 3.5° (the northing alone within 1.2 cm); at the
// longitude difference shortened as the series shorten it, within 0.2 mm up to 3.5°. Meant for
// |L − L0| ≤ 3.5° and latitudes off the poles; returns true always.
bool GeoToPlaneGK(double B, double L, double L0, double &x, double &y);
// The same with the central meridian given directly in degrees (not rounded to float: the SK-63
// zones use it with their own meridians).
bool GeoToPlaneGKDeg(double B, double L, double L0Deg, double &x, double &y);
// Inverse: x, y (y from the central meridian) and L0 → B, L in radians. Against PROJ's inverse of
// the same plane point: within 0.13 m on the ground up to 1.5° from L0, 0.26 m up to 3°, 0.31 m
// up to 3.5°. Forward then inverse returns within 1.1 mm (1.5°), 4.1 mm (3°), 5.7 mm (3.5°).
// A northing beyond the pole's arc takes the pole as footpoint; there and near the pole, where
// the series divide by cos B, B and L are meaningless unless y = 0.
// A NaN northing gives B = 0 (the footpoint search never leaves the equator), not NaN.
// Returns true always.
bool PlaneToGeoGK(double x, double y, double L0, double &B, double &L);
// The footpoint latitude of a northing (metres): exactly the double the bisection below returns
// (the same bits, NaN and the signed zeros included), found faster: Newton's root decides the
// halvings away from it and the arc is evaluated only for the last few midpoints near it.
double FootpointLatitudeGK(double x);
// Bisection on [−π/2, π/2]: at most 254 halvings, stopping as soon as |x − X(B)| ≤ 1e-8 m. Beyond
// the pole's arc it ends on ±π/2; a NaN northing gives 0.
double FootpointLatitudeGKBisection(double x);
