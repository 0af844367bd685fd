#pragma once
// The one table of base addresses of every web service the application talks to: tile hosts,
// elevation services, the geocoder and the sun/moon services. Code that builds a request takes the
// base from here (or writes the public address and lets HttpClient route it through `route`).
// Tests point a service at a loopback server with setBase(..., "http://127.0.0.1:<port>").
#include <QString>
#include <QUrl>

namespace ServiceUrls {

enum Service {
    // raster tile hosts
    TileOsm,              // OpenStreetMap standard
    TileThunderforest,    // OpenCycleMap
    TileEsri,             // Esri ArcGIS Online (imagery, topo, street)
    TileOpenTopoMap,
    TileStamen,
    TileCarto,
    TileOsmFrance,        // Humanitarian OSM
    TileCyclOsm,
    TileOpenRailwayMap,
    TileOpenMapSurfer,
    // elevation
    ElevationOpenElevation,
    ElevationOpenTopoData,
    ElevationGoogle,
    ElevationHere,
    ElevationTomTom,
    // geocoding, sun and moon
    Nominatim,
    OpenMeteo,
    SunriseSunset,
    ServiceCount
};

QString defaultBase(Service s);          // the public address, scheme and host, no trailing slash
QString base(Service s);                 // the address in force (a test's override or the default)
void setBase(Service s, const QString &url);   // empty url restores the default
void resetAll();                         // drop every override
QString name(Service s);                 // short identifier, e.g. "tile.osm"

// When `url` starts with the default base of a service that has an override, returns the url
// with that prefix replaced by the override; otherwise returns it unchanged.
QUrl route(const QUrl &url);

} // namespace ServiceUrls
