/*
 * Writes GPX 1.1 through the QXmlStreamWriter of TXmlFileWriter. The constructor opens the gpx
 * root and declares namespaces as the options say. Metadata writes its block where it is called,
 * so it must come before the first Add to open the file. Each Add writes one feature as a wpt, rte
 * or trk, and the preset functions fill the options for each kind of file.
 */
#include "AppInfo.h"
#include "GeoWriters.h"
#include "GpxTime.h"

namespace {
const QString kGpxNamespace = QStringLiteral("http://www.topografix.com/GPX/1/1");
const QString kXsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
}

// Starts from the defaults (indent 4, no byte-order mark, shortest numbers, default namespace, no
// empty desc). It changes only indent 2, the schema location and empty segments written as a start
// and end tag.
TGpxOptions TGpxOptions::Track()
{
    TGpxOptions o;
    o.Indent = 2;
    o.Namespace = WithSchemaLocation;
    o.EmptySegmentTags = true;
    return o;
}

TGpxOptions TGpxOptions::Waypoints()
{
    TGpxOptions o;
    o.Indent = 2;
    o.ByteOrderMark = true;
    return o;
}

// Indent stays at the default 4, with no byte-order mark. The changes are ten decimals, no
// namespace and a desc on every waypoint.
TGpxOptions TGpxOptions::Objects()
{
    TGpxOptions o;
    o.Numbers = TNumberForm::Fixed10;
    o.Namespace = NoNamespace;
    o.EmptyDescription = true;
    return o;
}

TGpxWriter::TGpxWriter(const TGpxOptions &AOptions) : TXmlFileWriter(AOptions), FOptions(AOptions)
{
    FXml.writeStartElement(QStringLiteral("gpx"));
    FXml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    FXml.writeAttribute(QStringLiteral("creator"), AppInfo::Name());
    // The default namespace is declared on the root before any child is written, so every element
    // below belongs to it without a prefix.
    if (AOptions.Namespace != TGpxOptions::NoNamespace)
        FXml.writeDefaultNamespace(kGpxNamespace);
    if (AOptions.Namespace == TGpxOptions::WithSchemaLocation) {
        // The schemaLocation value pairs the GPX namespace with its schema file, the two separated
        // by a blank.
        FXml.writeNamespace(kXsiNamespace, QStringLiteral("xsi"));
        FXml.writeAttribute(kXsiNamespace, QStringLiteral("schemaLocation"),
                            kGpxNamespace + QStringLiteral(" http://www.topografix.com/GPX/1/1/gpx.xsd"));
    }
}

void TGpxWriter::Metadata(const QString &AName, const QDateTime &ATime)
{
    FXml.writeStartElement(QStringLiteral("metadata"));
    TextElement(QStringLiteral("name"), AName);
    FXml.writeTextElement(QStringLiteral("time"), Gpx::UtcTime(ATime));
    FXml.writeEndElement();
}

// trkpt and rtept: the position, then what the point carries.
void TGpxWriter::WritePoint(const QString &AElement, const TGeoVertex &AVertex)
{
    FXml.writeStartElement(AElement);
    FXml.writeAttribute(QStringLiteral("lat"), Number(AVertex.Position.Lat));
    FXml.writeAttribute(QStringLiteral("lon"), Number(AVertex.Position.Lon));
    if (AVertex.Elevation)
        FXml.writeTextElement(QStringLiteral("ele"), Number(*AVertex.Elevation));
    if (AVertex.Time.isValid())
        FXml.writeTextElement(QStringLiteral("time"), Gpx::UtcTime(AVertex.Time));
    // Speed is written only here, so a wpt never carries one.
    if (AVertex.Speed)
        FXml.writeTextElement(QStringLiteral("speed"), Number(*AVertex.Speed));
    FXml.writeEndElement();
}

void TGpxWriter::Add(const TGeoFeature &AFeature)
{
    switch (AFeature.Kind) {
    case TGeoKind::None:
        return;
    case TGeoKind::Point: {
        // A Point record without a vertex is left out rather than written at 0,0.
        const TGeoVertex *v = AFeature.Vertex();
        if (!v)
            return;
        FXml.writeStartElement(QStringLiteral("wpt"));
        FXml.writeAttribute(QStringLiteral("lat"), Number(v->Position.Lat));
        FXml.writeAttribute(QStringLiteral("lon"), Number(v->Position.Lon));
        // A waypoint always gets a name element, even an empty one. It gets a desc only when that
        // is non-empty, unless EmptyDescription is set.
        TextElement(QStringLiteral("name"), AFeature.Name);
        if (FOptions.EmptyDescription || !AFeature.Description.isEmpty())
            TextElement(QStringLiteral("desc"), AFeature.Description);
        if (v->Elevation)
            FXml.writeTextElement(QStringLiteral("ele"), Number(*v->Elevation));
        if (v->Time.isValid())
            FXml.writeTextElement(QStringLiteral("time"), Gpx::UtcTime(v->Time));
        FXml.writeEndElement();
        return;
    }
    case TGeoKind::Route:
        FXml.writeStartElement(QStringLiteral("rte"));
        TextElement(QStringLiteral("name"), AFeature.Name);
        // All parts of a route are written one after another into a single rte.
        for (const auto &part : AFeature.Parts)
            for (const TGeoVertex &v : part)
                WritePoint(QStringLiteral("rtept"), v);
        FXml.writeEndElement();
        return;
    case TGeoKind::Line:
    case TGeoKind::Track:
    case TGeoKind::Polygon:
        break;
    }
    FXml.writeStartElement(QStringLiteral("trk"));
    TextElement(QStringLiteral("name"), AFeature.Name);
    // A polygon contributes only its outer ring as one trkseg, or none if it has no rings. A line
    // or track writes each part as its own trkseg. For example, a polygon with 3 rings gives 1
    // trkseg, and a track with 3 segments gives 3.
    const qsizetype parts = AFeature.Kind == TGeoKind::Polygon ? qMin<qsizetype>(1, AFeature.Parts.size()) : AFeature.Parts.size();
    for (qsizetype i = 0; i < parts; ++i) {
        FXml.writeStartElement(QStringLiteral("trkseg"));
        for (const TGeoVertex &v : AFeature.Parts[i])
            WritePoint(QStringLiteral("trkpt"), v);
        // Writing empty text makes QXmlStreamWriter close the start tag, so the element ends as
        // <trkseg></trkseg> instead of <trkseg/>.
        if (AFeature.Parts[i].isEmpty() && FOptions.EmptySegmentTags)
            FXml.writeCharacters(QString());
        FXml.writeEndElement();
    }
    FXml.writeEndElement();
}
