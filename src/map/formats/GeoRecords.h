#pragma once
// What the exchange files carry, as plain records. Every reader returns them and every writer
// takes them; the waypoints, the user objects and the recorded track each turn them into their
// own kinds by their own rules (which points to leave out, what to call what has no name).
#include "FormatError.h"
#include "JsonFile.h"
#include "uGeoMath.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// A position with what the file says of it.
struct TGeoVertex
{
    TGeoPoint Position;
    std::optional<double> Elevation;   // metres
    QDateTime Time;                    // invalid when the file gives none
    std::optional<double> Speed;       // m/s (track points of GPX)
};

enum class TGeoKind {
    None,      // no geometry: a placemark or feature without one, an entry of the JSON array
    Point,     // GPX wpt, KML Point, GeoJSON Point, a CSV point row
    Line,      // KML LineString, GeoJSON LineString, the "Line" rows of one name in CSV
    Polygon,   // KML and GeoJSON Polygon: the parts are its rings, the outer one first
    Track,     // GPX trk: the parts are its segments
    Route      // GPX rte
};

struct TGeoFeature
{
    TGeoKind Kind = TGeoKind::None;
    QString Name;
    QString Description;
    QList<QList<TGeoVertex>> Parts;   // a point has one part of one vertex
    bool InCollection = false;        // the geometry is the first one of a KML MultiGeometry
    std::optional<quint32> Color;     // ARGB
    std::optional<bool> Visible;
    QString ObjectType;               // the kind of user object a GeoJSON feature was written from
    OJson Native;                     // an entry of the JSON array: the object's own JSON form

    bool IsLine() const { return Kind == TGeoKind::Line || Kind == TGeoKind::Track || Kind == TGeoKind::Route; }
    // The vertex of a point; null for anything else.
    const TGeoVertex *Vertex() const;
    // The positions of every part, one after another (a track's segments joined).
    QList<TGeoPoint> Positions() const;
    // The positions of the first part (a polygon's outer ring).
    QList<TGeoPoint> FirstPart() const;
};

// What one file holds.
struct TGeoFileContents
{
    QList<TGeoFeature> Features;   // in file order (GPX: waypoints, routes, tracks)
    // The input holds no document of the format at all: the XML ends before its first element, the
    // top of a GeoJSON text is not an object. Fault then says so for whoever takes it as an error.
    bool Empty = false;
    // Why the reading stopped before the end (a feature that cannot be read): Features holds the
    // ones before it.
    std::optional<EFormatError> Fault;
};
