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

struct TCk63Key {
    TCk63RegionChar Region;
    double CM;            // central meridian of the region's first zone, degrees
    double dB;            // not consulted by the conversion
    double dX;            // added to the projected northing, metres
    double dY;            // false easting, kilometres
    unsigned char Z6;     // not consulted (the zone width follows from the longitude)
    unsigned char Nr, Nc; // not consulted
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

    // Every placement of a point (B, L in radians) with its plane coordinates, in region order;
    // empty when no region covers it.
    TPointParams GeoToPlane(const T3DPoint &geo) const;
    // Placements without projection (plane coordinates left at zero).
    TPointParams FindPlacements(const T3DPoint &geo) const;
    void ProjectToZone(TPointParam &p) const;

    const TRegionMask &Mask(TCk63RegionChar region) const;
    // The ellipsoid the zones are projected on (the catalogue's Krassovsky row).
    const TEllipsoidProperty &Krassovsky() const { return FKrassovsky; }

    // A coded row: hexadecimal digits read from the last, each giving its bits 0 … 3 as four
    // cells; a set bit gives 1, or 2 in a marked row. Other characters are skipped.
    static TRowMask DecodeMaskRow(const QString &pattern, bool marked);
    static TRegionMask BuildRegionMask(const TCk63Key &key);

private:
    TEllipsoidProperty FKrassovsky;
    std::array<TRegionMask, 26> FMask;
};

// The converter shared by the whole application: built on first use (safe from any thread),
// read-only afterwards, alive until the process ends.
const TCk63Convertor &Ck63Convertor();

// WGS84 degrees → SK-63 plane X, Y and zone of the point's first placement; zeros when none.
TPlaneCoord WGS84ToSK63Plane(double latDeg, double lonDeg);
