#pragma once
// Map-side value types (a WGS84 point, a tile address, a geographic box) and the spherical and
// Web-Mercator formulas shared by the map engine, the map window and its dialogs. Everything is a
// pure function of its arguments. Degrees of WGS84 latitude/longitude; metres on a sphere.
#include <QString>
#include <cstdint>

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

// Fractional tile position, single precision (what GeoToTileXY returns).
struct TTileXY
{
    float X = 0.0f;
    float Y = 0.0f;
};

constexpr double kMercatorMaxLat = 85.05112878;
constexpr double kEarthRadius = 6378137.0;

TTileXY GeoToTileXY(const TGeoPoint &APoint, int AZoom);
TTileCoord GeoToTile(const TGeoPoint &APoint, int AZoom);
TGeoPoint TileToGeo(const TTileCoord &ATile);             // north-west corner of the tile
double NormalizeLon(double ALon);                          // wrapped into -180 ... 180
double HaversineDistance(const TGeoPoint &P1, const TGeoPoint &P2);   // metres
TGeoPoint DestinationPoint(const TGeoPoint &AStart, double ADistance, double ABearing);
double MetersPerPixel(int AZoom, double ALat);
