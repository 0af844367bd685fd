#pragma once
// SK-63: 26 regions A … Z, each with its own zone keys and a coverage bitmap on a grid of
// 20′ × 30′ cells. A geodetic point (SK-63 geographic, Krassovsky) gets plane coordinates in every
// region that covers it.
#include "MathExt.h"
#include "uCoordTransform.h"
#include <QString>
#include <array>
#include <vector>

using TCk63RegionChar = char;   // 'A' … 'Z'

// One region's key. Every angle is a whole number of arc-minutes written in decimal degrees
// (38.533333334 = 38°32′); the trailing digits are the decimal rounding, nothing more.
struct TCk63Key {
    TCk63RegionChar Region;
    double CM;            // central meridian of the region's first zone, degrees
    // Whole arc-minutes of latitude (5 … 9) whose length on the meridian at the equator,
    // a(1 − e²)·π/10 800 = 1842.9375807555 m each, gives dX. Not consulted by the conversion.
    double dB;
    // Added to the projected northing, metres: minus the length of dB arc-minutes of meridian
    // taken at the equator (dB = 7: −7 × 1842.9375807555 = −12 900.5630652885), so the region's
    // northings count from a parallel some dB′ north of the equator. Region U breaks the rule
    // with −114 743.500646044 where its dB of 8 gives −14 743.500646044; it is kept as the table
    // has it.
    double dX;
    double dY;            // false easting, kilometres (200 … 500)
    unsigned char Z6;     // not consulted (the zone width follows from the longitude)
    unsigned char Nr, Nc; // not consulted; kept as the key table gives them
    unsigned short rows;  // 20′ latitude bands of the grid
    unsigned short cols;  // 30′ longitude bands of the grid
    double B0;            // southern edge of the grid, degrees
    double L0;            // western edge of the grid, degrees
    const char *Mask;     // run-length coded coverage; empty when the region covers nothing
};

// The key table, in region order A … Z.
const std::array<TCk63Key, 26> &Ck63Keys();

// One cell per 30′ column: 0 outside, 1 inside, 2 inside and marked (treated as 1).
using TRowMask = std::vector<unsigned char>;
// Row 0 is the southernmost band.
using TRegionMask = std::vector<TRowMask>;

struct TPointParam {
    TCk63RegionChar Region = 'A';
    unsigned char nZone = 0;    // zone inside the region, from 1
    unsigned char zWidth = 0;   // 3 or 6 degrees
    double CM = 0;              // the zone's central meridian, degrees
    unsigned short Row = 0, Col = 0;
    T3DPoint geoPoint;          // input, radians
    T3DPoint pPoint;            // X northing, Y easting with the zone prefix
};
using TPointParams = std::vector<TPointParam>;

class TCk63Convertor
{
public:
    TCk63Convertor();   // copies the Krassovsky row and builds the masks of all regions
    ~TCk63Convertor() = default;
    TCk63Convertor(const TCk63Convertor &) = delete;
    TCk63Convertor &operator=(const TCk63Convertor &) = delete;

    // Every placement of an SK-63 geographic point (B, L in radians, Krassovsky) with its plane
    // coordinates in metres, in region order; empty when no region covers it. The plane point is
    // the Gauss-Krüger series on the zone's meridian as the key gives it (in degrees, not rounded
    // to float), so its accuracy is GeoToPlaneGK's: against PROJ's exact transverse Mercator on
    // the same meridian within 0.13 m in a 3° zone (up to 1.5° off) and 0.26 m in a 6° zone (up to
    // 3° off). The coordinates are only as right as the region's key.
    TPointParams GeoToPlane(const T3DPoint &geo) const;
    // Placements without projection (plane coordinates left at zero). A point is placed in a
    // region when it lies on the region's grid (edges included) in a cell its mask covers and a
    // zone of the region holds it: zones are 3° wide west of 60° E, 6° east of it, and follow one
    // another eastwards from the first zone (a 3° region whose first meridian lies more than 1.5°
    // inside the grid starts one zone further west). A cell west of the first zone finds none and
    // is left out. B or L negative or NaN: no placement.
    TPointParams FindPlacements(const T3DPoint &geo) const;
    // X = northing + dX, Y = easting + zone·10⁶ + dY·1000 (metres) of a placement.
    void ProjectToZone(TPointParam &p) const;

    // The coverage of a region, row 0 southernmost; empty for a character outside 'A' … 'Z'.
    const TRegionMask &Mask(TCk63RegionChar region) const;
    // The ellipsoid the zones are projected on (the catalogue's Krassovsky row).
    const TEllipsoidProperty &Krassovsky() const { return FKrassovsky; }

    // A coded row: hexadecimal digits read from the last, each giving its bits 0 … 3 as four
    // cells; a set bit gives 1, or 2 in a marked row. Other characters (lower case too) are
    // skipped.
    static TRowMask DecodeMaskRow(const QString &pattern, bool marked);
    // The key's mask: tokens "pattern:count" (a trailing '*' marks the rows), each row cut or
    // zero-padded to the key's columns; malformed tokens add nothing.
    static TRegionMask BuildRegionMask(const TCk63Key &key);

private:
    TEllipsoidProperty FKrassovsky;
    std::array<TRegionMask, 26> FMask;
};

// The converter shared by the whole application: built on first use (safe from any thread),
// read-only afterwards, alive until the process ends.
const TCk63Convertor &Ck63Convertor();

// WGS84 degrees → SK-63 plane X, Y (metres) and zone of the point's first placement, after the
// shift to SK-63 geographic (CreateSK63GeoSystem; TransformDatum states its accuracy); zeros and
// zone 0 when none (also for input that is not a finite number).
TPlaneCoord WGS84ToSK63Plane(double latDeg, double lonDeg);
