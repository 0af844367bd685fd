#include "GeoReaders.h"
#include "Numbers.h"
#include "XmlInput.h"

namespace {

// "lon,lat[,ele]" tuples apart by blanks; blanks beside a comma belong to the tuple ("27.5, 53.9").
// A tuple whose longitude or latitude does not read is left out.
QList<TGeoVertex> coordinates(QStringView AText)
{
    QList<TGeoVertex> out;
    const qsizetype n = AText.size();
    qsizetype i = 0;
    QString tuple;
    while (i < n) {
        while (i < n && AText[i].isSpace())
            ++i;
        if (i >= n)
            break;
        tuple.clear();
        while (i < n) {
            const QChar c = AText[i];
            if (c.isSpace()) {
                qsizetype j = i;
                while (j < n && AText[j].isSpace())
                    ++j;
                const bool joined = (j < n && AText[j] == QLatin1Char(',')) || tuple.endsWith(QLatin1Char(','));
                if (!joined)
                    break;
                i = j;
                continue;
            }
            tuple += c;
            ++i;
        }
        const QStringList parts = tuple.split(QLatin1Char(','));
        double lon = 0, lat = 0, ele = 0;
        if (parts.size() < 2 || !Numbers::parseFinite(parts[0], lon) || !Numbers::parseFinite(parts[1], lat))
            continue;
        TGeoVertex v;
        v.Position = TGeoPoint{lat, lon};
        if (parts.size() >= 3 && Numbers::parseFinite(parts[2], ele))
            v.Elevation = ele;
        out.append(v);
    }
    return out;
}

// One function per element: Placemark → name, description, Point | LineString | Polygon |
// MultiGeometry → coordinates. kml, Document, Folder and whatever else holds placemarks are passed
// through token by token rather than descended into: a placemark counts at any depth, and depth
// costs no stack.
class TKmlParse
{
public:
    explicit TKmlParse(TXmlInput &AIn) : FIn(AIn) {}
    TGeoFileContents Read();

private:
    void ReadPlacemark();
    // The geometry elements; false for any other element (left unread).
    bool ReadGeometry(TGeoFeature &AFeature);
    void ReadMultiGeometry(TGeoFeature &AFeature);
    void ReadPoint(TGeoFeature &AFeature);
    void ReadLineString(TGeoFeature &AFeature);
    void ReadPolygon(TGeoFeature &AFeature);
    // The coordinates of the LinearRing inside an outer or inner boundary, as a new part.
    void ReadBoundary(TGeoFeature &AFeature);
    // Plain text: an element inside the coordinates is an error.
    QList<TGeoVertex> ReadCoordinates() { return coordinates(FIn.Xml().readElementText()); }

    TXmlInput &FIn;
    TGeoFileContents FOut;
};

TGeoFileContents TKmlParse::Read()
{
    if (!FIn.ReadProlog(FOut))
        return std::move(FOut);
    do {
        if (FIn.Xml().isStartElement() && FIn.Named(QLatin1String("Placemark"))) {
            ReadPlacemark();
            FIn.Step();
        }
    } while (FIn.Next());
    if (FIn.Xml().hasError())
        FIn.Fail();
    return std::move(FOut);
}

// The last name and description given win; the first geometry counts.
void TKmlParse::ReadPlacemark()
{
    TGeoFeature f;
    QXmlStreamReader &xml = FIn.Xml();
    while (xml.readNextStartElement()) {
        if (FIn.Named(QLatin1String("name")))
            f.Name = FIn.Text().trimmed();
        else if (FIn.Named(QLatin1String("description")))
            f.Description = FIn.Text().trimmed();
        else if (f.Kind != TGeoKind::None || !ReadGeometry(f))
            xml.skipCurrentElement();
    }
    FOut.Features.append(std::move(f));
}

bool TKmlParse::ReadGeometry(TGeoFeature &AFeature)
{
    if (FIn.Named(QLatin1String("Point")))
        ReadPoint(AFeature);
    else if (FIn.Named(QLatin1String("LineString")))
        ReadLineString(AFeature);
    else if (FIn.Named(QLatin1String("Polygon")))
        ReadPolygon(AFeature);
    else if (FIn.Named(QLatin1String("MultiGeometry")))
        ReadMultiGeometry(AFeature);
    else
        return false;
    return true;
}

void TKmlParse::ReadMultiGeometry(TGeoFeature &AFeature)
{
    QXmlStreamReader &xml = FIn.Xml();
    while (xml.readNextStartElement()) {
        if (AFeature.Kind != TGeoKind::None || FIn.Named(QLatin1String("MultiGeometry")) || !ReadGeometry(AFeature))
            xml.skipCurrentElement();
    }
    if (AFeature.Kind != TGeoKind::None)
        AFeature.InCollection = true;
}

// A later coordinates element corrects the earlier one: its position, and its elevation when it
// gives one. Without a readable tuple the point has no geometry.
void TKmlParse::ReadPoint(TGeoFeature &AFeature)
{
    std::optional<TGeoVertex> point;
    QXmlStreamReader &xml = FIn.Xml();
    while (xml.readNextStartElement()) {
        if (!FIn.Named(QLatin1String("coordinates"))) {
            xml.skipCurrentElement();
            continue;
        }
        const QList<TGeoVertex> tuples = ReadCoordinates();
        if (tuples.isEmpty())
            continue;
        const std::optional<double> earlierEle = point ? point->Elevation : std::nullopt;
        point = tuples.first();
        if (!point->Elevation)
            point->Elevation = earlierEle;
    }
    if (point) {
        AFeature.Kind = TGeoKind::Point;
        AFeature.Parts = {{*point}};
    }
}

void TKmlParse::ReadLineString(TGeoFeature &AFeature)
{
    QXmlStreamReader &xml = FIn.Xml();
    QList<TGeoVertex> points;
    while (xml.readNextStartElement()) {
        if (FIn.Named(QLatin1String("coordinates")))
            points = ReadCoordinates();
        else
            xml.skipCurrentElement();
    }
    AFeature.Kind = TGeoKind::Line;
    AFeature.Parts = {points};
}

void TKmlParse::ReadPolygon(TGeoFeature &AFeature)
{
    QXmlStreamReader &xml = FIn.Xml();
    AFeature.Kind = TGeoKind::Polygon;
    AFeature.Parts = {{}};   // the outer ring's place, also when it comes after an inner one
    while (xml.readNextStartElement()) {
        if (FIn.Named(QLatin1String("outerBoundaryIs"))) {
            ReadBoundary(AFeature);
            AFeature.Parts.first() = AFeature.Parts.takeLast();
        } else if (FIn.Named(QLatin1String("innerBoundaryIs"))) {
            ReadBoundary(AFeature);
        } else {
            xml.skipCurrentElement();
        }
    }
}

void TKmlParse::ReadBoundary(TGeoFeature &AFeature)
{
    QXmlStreamReader &xml = FIn.Xml();
    QList<TGeoVertex> ring;
    while (xml.readNextStartElement()) {
        if (!FIn.Named(QLatin1String("LinearRing"))) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (FIn.Named(QLatin1String("coordinates")))
                ring = ReadCoordinates();
            else
                xml.skipCurrentElement();
        }
    }
    AFeature.Parts.append(ring);
}

} // namespace

template <>
TGeoFileContents TKmlReader::Read(const QByteArray &ABytes, FormatFiles::TProgressTracker &AProgress) const
{
    TXmlInput in(ABytes, QStringLiteral("KML"), AProgress);
    return TKmlParse(in).Read();
}
