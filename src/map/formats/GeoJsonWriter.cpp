/*
 * Builds a GeoJSON FeatureCollection in memory. Add turns each record into a Feature object and
 * appends it to FFeatures; the geometry comes from the helpers here. Finish wraps the collected
 * array in the collection, empties FFeatures and serializes the result with indent 2.
 */
#include "GeoWriters.h"

namespace {
// GeoJSON positions are [lon, lat], with an optional third member for the elevation. For example,
// Lon 37.6, Lat 55.7 and elevation 150 give [37.6, 55.7, 150].
OJson position(const TGeoVertex &AVertex)
{
    OJson p = OJson::array({AVertex.Position.Lon, AVertex.Position.Lat});
    if (AVertex.Elevation)
        p.push_back(*AVertex.Elevation);
    return p;
}

// A point is found through Vertex(), so a Point record with no vertex falls to the placeholder
// branch. A line of several parts, such as a track's segments, is joined into one LineString.
OJson geometry(const TGeoFeature &AFeature)
{
    OJson g = OJson::object();
    if (const TGeoVertex *v = AFeature.Vertex()) {
        g["type"] = "Point";
        g["coordinates"] = position(*v);
    } else if (AFeature.Kind == TGeoKind::Polygon || AFeature.IsLine()) {
        OJson coords = OJson::array();
        const bool polygon = AFeature.Kind == TGeoKind::Polygon;
        for (const auto &part : AFeature.Parts) {
            for (const TGeoVertex &v : part)
                coords.push_back(position(v));
            if (polygon)   // the outer ring, closed by its first position
                break;
        }
        if (polygon) {
            // The ring is closed by appending its first position again. An empty or missing outer
            // ring is written as [[]].
            if (!AFeature.Parts.isEmpty() && !AFeature.Parts.first().isEmpty())
                coords.push_back(position(AFeature.Parts.first().first()));
            g["type"] = "Polygon";
            g["coordinates"] = OJson::array({std::move(coords)});
        } else {
            g["type"] = "LineString";
            g["coordinates"] = std::move(coords);
        }
    } else {
        // other readers expect a geometry with every feature
        g["type"] = "Point";
        g["coordinates"] = OJson::array({0, 0});
    }
    return g;
}
} // namespace

// Name and description are always written, even when empty. PropertiesFirst only decides whether
// properties are inserted before or after type and geometry.
void TGeoJsonWriter::Add(const TGeoFeature &AFeature)
{
    OJson props = OJson::object();
    props["name"] = JsonFile::toStd(AFeature.Name);
    props["description"] = JsonFile::toStd(AFeature.Description);
    // Color, visible and type appear only when the record carries them.
    if (AFeature.Color)
        props["color"] = *AFeature.Color;
    if (AFeature.Visible)
        props["visible"] = *AFeature.Visible;
    if (!AFeature.ObjectType.isEmpty())
        props["type"] = JsonFile::toStd(AFeature.ObjectType);
    OJson f = OJson::object();
    if (FOptions.PropertiesFirst)
        f["properties"] = std::move(props);
    f["type"] = "Feature";
    f["geometry"] = geometry(AFeature);
    if (!FOptions.PropertiesFirst)
        f["properties"] = std::move(props);
    FFeatures.push_back(std::move(f));
}

// FFeatures is moved into the root and then reset to an empty array, so a later Add starts a new
// collection.
QByteArray TGeoJsonWriter::Finish(bool AByteOrderMark)
{
    OJson root = OJson::object();
    root["type"] = "FeatureCollection";
    root["features"] = std::move(FFeatures);
    FFeatures = OJson::array();
    return JsonFile::dump(root, 2, AByteOrderMark);
}
