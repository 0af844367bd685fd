/*
 * Reads GPX by walking the XML through TXmlInput, with one member function per element level;
 * unknown elements are skipped whole. Waypoints, routes and tracks are collected in separate lists
 * while the root's children are read. They are then concatenated in that order, so the output does
 * not follow the file's interleaving. Progress steps once per child of the root.
 */
#include "GeoReaders.h"
#include "Numbers.h"
#include "XmlInput.h"

namespace {

// One function per element: gpx → wpt | rte → rtept | trk → trkseg → trkpt. Waypoints, routes and
// tracks are gathered apart and given in the order GPX 1.1 lays them out.
class TGpxParse
{
public:
    explicit TGpxParse(TXmlInput &AIn) : FIn(AIn) {}
    TGeoFileContents Read();

private:
    // The first name and description of a waypoint, route or track.
    struct TLabels {
        bool Name = false, Description = false;
    };
    // Returns true when the current element was a name or desc and has been consumed; the callers
    // then move on to the next child.
    bool ReadLabel(TGeoFeature &AFeature, TLabels &ASeen);
    void ReadRoot();
    void ReadWpt();
    void ReadRte();
    void ReadTrk();
    void ReadTrkseg(QList<TGeoVertex> &APart);
    // wpt, rtept, trkpt: lat and lon, the first ele and time, and for a waypoint (ALabelled given)
    // its name and description.
    TGeoVertex ReadPoint(TGeoFeature *ALabelled);

    TXmlInput &FIn;
    QList<TGeoFeature> FWaypoints, FRoutes, FTracks;
};

TGeoFileContents TGpxParse::Read()
{
    TGeoFileContents out;
    // When ReadProlog returns false, out is returned as ReadProlog left it, and no root is read.
    if (!FIn.ReadProlog(out))
        return out;
    ReadRoot();
    FIn.Finish();
    // Waypoints come first, then routes, then tracks, whatever their order in the file.
    out.Features = std::move(FWaypoints);
    out.Features += std::move(FRoutes);
    out.Features += std::move(FTracks);
    return out;
}

bool TGpxParse::ReadLabel(TGeoFeature &AFeature, TLabels &ASeen)
{
    if (FIn.Named(QLatin1String("name")))
        FIn.ReadFirstText(ASeen.Name, AFeature.Name);
    else if (FIn.Named(QLatin1String("desc")))
        FIn.ReadFirstText(ASeen.Description, AFeature.Description);
    else
        return false;
    return true;
}

void TGpxParse::ReadRoot()
{
    QXmlStreamReader &xml = FIn.Xml();
    while (xml.readNextStartElement()) {
        if (FIn.Named(QLatin1String("wpt")))
            ReadWpt();
        else if (FIn.Named(QLatin1String("trk")))
            ReadTrk();
        else if (FIn.Named(QLatin1String("rte")))
            ReadRte();
        else
            xml.skipCurrentElement();
        // One progress step per child of the root, skipped ones included.
        FIn.Step();
    }
}

void TGpxParse::ReadWpt()
{
    TGeoFeature f;
    f.Kind = TGeoKind::Point;
    // ReadPoint gets the feature so the waypoint's name and desc land on it. ReadPoint runs as the
    // initializer's element, before Parts is assigned.
    f.Parts = {{ReadPoint(&f)}};
    FWaypoints.append(std::move(f));
}

void TGpxParse::ReadRte()
{
    TGeoFeature f;
    f.Kind = TGeoKind::Route;
    // A route always has exactly one part, even with no rtept, and every rtept goes into it.
    f.Parts.append(QList<TGeoVertex>());
    TLabels seen;
    QXmlStreamReader &xml = FIn.Xml();
    while (xml.readNextStartElement()) {
        if (ReadLabel(f, seen))
            continue;
        if (FIn.Named(QLatin1String("rtept")))
            f.Parts.last().append(ReadPoint(nullptr));
        else
            xml.skipCurrentElement();
    }
    FRoutes.append(std::move(f));
}

void TGpxParse::ReadTrk()
{
    TGeoFeature f;
    f.Kind = TGeoKind::Track;
    TLabels seen;
    QXmlStreamReader &xml = FIn.Xml();
    while (xml.readNextStartElement()) {
        if (ReadLabel(f, seen))
            continue;
        if (FIn.Named(QLatin1String("trkseg"))) {
            // Each trkseg opens a new part, empty or not, so a track without trkseg has no parts.
            f.Parts.append(QList<TGeoVertex>());
            ReadTrkseg(f.Parts.last());
        } else {
            xml.skipCurrentElement();
        }
    }
    FTracks.append(std::move(f));
}

void TGpxParse::ReadTrkseg(QList<TGeoVertex> &APart)
{
    QXmlStreamReader &xml = FIn.Xml();
    while (xml.readNextStartElement()) {
        if (FIn.Named(QLatin1String("trkpt")))
            APart.append(ReadPoint(nullptr));
        else
            xml.skipCurrentElement();
    }
}

TGeoVertex TGpxParse::ReadPoint(TGeoFeature *ALabelled)
{
    TGeoVertex v;
    // A missing or unreadable lat or lon reads as 0, so such a point is kept at 0 rather than
    // dropped.
    v.Position = TGeoPoint{FIn.NumberAttribute(QLatin1String("lat")), FIn.NumberAttribute(QLatin1String("lon"))};
    TLabels seen;
    bool haveEle = false, haveTime = false;
    QString ele, time;
    QXmlStreamReader &xml = FIn.Xml();
    while (xml.readNextStartElement()) {
        // Only a waypoint passes a feature, so a name or desc inside rtept or trkpt is skipped
        // like any other unknown child.
        if (ALabelled && ReadLabel(*ALabelled, seen))
            continue;
        if (FIn.Named(QLatin1String("ele")))
            FIn.ReadFirstText(haveEle, ele);
        else if (FIn.Named(QLatin1String("time")))
            FIn.ReadFirstText(haveTime, time);
        else
            xml.skipCurrentElement();
    }
    // An elevation that does not parse to a finite number stays unset rather than 0. A time that
    // does not parse as ISO 8601 gives an invalid QDateTime, which the GPX writer treats as no
    // time.
    double e = 0;
    if (haveEle && Numbers::parseFinite(ele, e))
        v.Elevation = e;
    if (haveTime)
        v.Time = QDateTime::fromString(time.trimmed(), Qt::ISODateWithMs);
    return v;
}

} // namespace

template <>
TGeoFileContents TGpxReader::Read(const QByteArray &ABytes, FormatFiles::TProgressTracker &AProgress) const
{
    TXmlInput in(ABytes, QStringLiteral("GPX"), AProgress);
    return TGpxParse(in).Read();
}
