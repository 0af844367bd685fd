/*
 * Writes features as KML 2.2 on top of the shared XML writer. The constructor opens kml and
 * Document, each Add appends one Placemark, and the base class's Finish closes whatever is still
 * open. The Waypoints preset indents by 2, adds a byte-order mark and names the document; the
 * Objects preset writes numbers with ten fixed decimals.
 */
#include "AppInfo.h"
#include "GeoWriters.h"

TKmlOptions TKmlOptions::Waypoints()
{
    TKmlOptions o;
    o.Indent = 2;
    o.ByteOrderMark = true;
    o.DocumentName = AppInfo::Name() + QStringLiteral(" Waypoints");
    return o;
}

TKmlOptions TKmlOptions::Objects()
{
    TKmlOptions o;
    o.Numbers = TNumberForm::Fixed10;
    return o;
}

TKmlWriter::TKmlWriter(const TKmlOptions &AOptions) : TXmlFileWriter(AOptions)
{
    FXml.writeStartElement(QStringLiteral("kml"));
    FXml.writeDefaultNamespace(QStringLiteral("http://www.opengis.net/kml/2.2"));
    FXml.writeStartElement(QStringLiteral("Document"));
    // An empty DocumentName leaves the Document without a name element.
    if (!AOptions.DocumentName.isEmpty())
        TextElement(QStringLiteral("name"), AOptions.DocumentName);
}

QString TKmlWriter::Tuple(const TGeoVertex &AVertex) const
{
    // Longitude comes first, as the reader expects: "lon,lat", then ",ele" only when the vertex
    // carries an elevation.
    QString t = Number(AVertex.Position.Lon) + QLatin1Char(',') + Number(AVertex.Position.Lat);
    if (AVertex.Elevation)
        t += QLatin1Char(',') + Number(*AVertex.Elevation);
    return t;
}

void TKmlWriter::Coordinates(const QList<TGeoVertex> &APart)
{
    QString text;
    // Every tuple is followed by one space, so the text ends with a trailing blank; the reader
    // separates tuples on blanks and skips them.
    for (const TGeoVertex &v : APart)
        text += Tuple(v) + QLatin1Char(' ');
    FXml.writeTextElement(QStringLiteral("coordinates"), text);
}

void TKmlWriter::Add(const TGeoFeature &AFeature)
{
    FXml.writeStartElement(QStringLiteral("Placemark"));
    // The name is always written, even when empty; the description only when there is one. Both go
    // through CleanText.
    TextElement(QStringLiteral("name"), AFeature.Name);
    if (!AFeature.Description.isEmpty())
        TextElement(QStringLiteral("description"), AFeature.Description);
    // With no parts, first refers to this empty list, so an empty coordinates element is written
    // instead of reading from an empty Parts.
    const QList<TGeoVertex> noPart;
    const QList<TGeoVertex> &first = AFeature.Parts.isEmpty() ? noPart : AFeature.Parts.first();
    // A non-null Vertex() wins over Kind, so such a feature is written as a Point whatever its
    // kind.
    if (const TGeoVertex *v = AFeature.Vertex()) {
        FXml.writeStartElement(QStringLiteral("Point"));
        FXml.writeTextElement(QStringLiteral("coordinates"), Tuple(*v));
        FXml.writeEndElement();
    } else if (AFeature.Kind == TGeoKind::Polygon) {
        FXml.writeStartElement(QStringLiteral("Polygon"));
        FXml.writeStartElement(QStringLiteral("outerBoundaryIs"));
        FXml.writeStartElement(QStringLiteral("LinearRing"));
        // Only the first part is written, as the outer ring; further parts are not written.
        Coordinates(first);
        FXml.writeEndElement();
        FXml.writeEndElement();
        FXml.writeEndElement();
    } else if (AFeature.IsLine()) {
        FXml.writeStartElement(QStringLiteral("LineString"));
        Coordinates(first);
        FXml.writeEndElement();
    }
    // Closes the Placemark; a feature that matches none of the branches keeps only its name and
    // description.
    FXml.writeEndElement();
}
