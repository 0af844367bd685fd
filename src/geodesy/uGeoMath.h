#pragma once
// Map-side value types (a WGS84 point, a tile address, a geographic box) and the spherical and
// Web-Mercator formulas shared by the map engine, the map window and its dialogs. Everything is a
// pure function of its arguments. Degrees of WGS84 latitude/longitude; metres on a sphere.
#include <QString>
#include <cstdint>
#include <numbers>

struct TGeoPoint
{
    double Lat = 0.0;
    double Lon = 0.0;

    static TGeoPoint Create(double ALat, double ALon) { return TGeoPoint{ALat, ALon}; }
    bool IsValid() const;          // -90 <= Lat <= 90 and -180 <= Lon <= 180
    QString ToString() const;      // "%.6f, %.6f", always with "."

    bool operator==(const TGeoPoint &o) const { return Lat == o.Lat && Lon == o.Lon; }
    bool operator!=(const TGeoPoint &o) const { return !(*this == o); }
};

struct TTileCoord
{
    int32_t X = 0;   // tile column
    int32_t Y = 0;   // tile row
    int32_t Z = 0;   // zoom

    static TTileCoord Create(int32_t AX, int32_t AY, int32_t AZ) { return TTileCoord{AX, AY, AZ}; }
    QString ToKey() const;         // "%d/%d/%d" of Z, X, Y (zoom first)

    bool operator==(const TTileCoord &o) const { return X == o.X && Y == o.Y && Z == o.Z; }
    bool operator!=(const TTileCoord &o) const { return !(*this == o); }
};

// A box that does not cross the 180th meridian (one that would is simply not valid).
struct TGeoBounds
{
    double North = 0.0;
    double South = 0.0;
    double East = 0.0;
    double West = 0.0;

    static TGeoBounds Create(double ANorth, double ASouth, double AEast, double AWest)
    {
        return TGeoBounds{ANorth, ASouth, AEast, AWest};
    }
    TGeoPoint Center() const;
    bool Contains(const TGeoPoint &APoint) const;   // bounds included
    bool IsValid() const;                           // North > South and East > West
};

// ---- the sphere -------------------------------------------------------------------------------
// The map side measures on the sphere of WGS84's equatorial radius, the sphere of Web-Mercator:
// distances, destinations, areas and the scale bar. Against WGS84 geodesics (PROJ's geod) a
// distance is between 0.34 % shorter (north-south near the poles) and 0.68 % longer (north-south
// near the equator); east-west along the equator it is exact.
constexpr double kEarthRadius = 6378137.0;                                        // metres
constexpr double kEarthCircumference = 2.0 * std::numbers::pi * kEarthRadius;     // 40 075 016.686 m

// Great-circle distance in metres (haversine formula; exact on the sphere, well conditioned
// down to millimetres). Any latitude and longitude in degrees.
double HaversineDistance(const TGeoPoint &P1, const TGeoPoint &P2);
// The point ADistance metres from AStart along the initial bearing ABearing (degrees clockwise
// from north) on the sphere. The longitude is not wrapped: it may leave −180 … 180.
TGeoPoint DestinationPoint(const TGeoPoint &AStart, double ADistance, double ABearing);
// Ground metres of one screen pixel at a latitude (degrees) and zoom: the equator's
// kEarthCircumference / (256·2^zoom), shrunk by cos(latitude).
double MetersPerPixel(int AZoom, double ALat);
// A longitude wrapped into −180 … 180 (180 and −180 both stay). Infinity and NaN come back as
// they are; any finite value, however large, is wrapped in a few steps.
double NormalizeLon(double ALon);

// ---- Web-Mercator tiles ------------------------------------------------------------------------
// The tile scheme of the map sources: 2^zoom × 2^zoom tiles of 256 pixels, x from 180° W to the
// east, y from the northern edge kMercatorMaxLat to the south. Latitudes beyond ±kMercatorMaxLat
// (where the square world ends) are clamped to it.
constexpr double kMercatorMaxLat = 85.05112878;   // atan(sinh π) in degrees, to 8 decimals

// Fractional tile position in double precision, the one formula of the projection:
// x = (lon + 180)/360 · 2^z, y = (1 − ln(tan φ + sec φ)/π)/2 · 2^z. Not wrapped: a longitude
// outside −180 … 180 gives x outside 0 … 2^z. Agrees with PROJ's webmerc within 6e-15 of the
// world's width (under 1e-6 pixel at zoom 19) over −85° … 85°.
struct TTilePos
{
    double X = 0.0;
    double Y = 0.0;
};
TTilePos GeoToTilePos(const TGeoPoint &APoint, int AZoom);
// The inverse: the geographic point at a fractional tile position (not wrapped or clamped).
TGeoPoint TilePosToGeo(double AX, double AY, int AZoom);

// Fractional tile position, single precision (what GeoToTileXY returns): GeoToTilePos rounded
// to float, so at zoom 19 it is only good to about 1/32 tile (8 px). Screen arithmetic uses
// GeoToTilePos.
struct TTileXY
{
    float X = 0.0f;
    float Y = 0.0f;
};
TTileXY GeoToTileXY(const TGeoPoint &APoint, int AZoom);
// The tile holding a point, x and y clamped to 0 … 2^zoom − 1 (NaN gives 0).
TTileCoord GeoToTile(const TGeoPoint &APoint, int AZoom);
TGeoPoint TileToGeo(const TTileCoord &ATile);             // north-west corner of the tile
