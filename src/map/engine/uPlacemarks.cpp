#include "uPlacemarks.h"
#include "AppInfo.h"
#include "AtomicFile.h"
#include "FileErrors.h"
#include "GpxTime.h"
#include "JsonFile.h"
#include "MapErrors.h"
#include "Numbers.h"
#include "TextFile.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>
#include <functional>

namespace {

bool inWorld(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180;
}

double readNumber(QStringView text)
{
    bool ok = false;
    const double v = Numbers::parse(text.toString(), &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QString fileLabel(const QString &path)
{
    return QFileInfo(path).fileName();
}

void writeFile(const QString &path, const QByteArray &bytes, const QString &what)
{
    QString error;
    if (!atomicWrite(path, bytes, &error))
        throw EMapEngineError(QStringLiteral("Не удалось записать файл %1 (%2): %3").arg(path, what, error));
}

// Characters XML 1.0 cannot carry (control characters, lone surrogates) are left out.
QString xmlText(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out += c;
            out += s[++i];
            continue;
        }
        const char16_t u = c.unicode();
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D))
            continue;
        out += c;
    }
    return out;
}

// An XML file of ours: the declaration, two-space indentation, UTF-8 with a byte-order mark, a
// line break at the end.
void saveXml(const QString &path, const QString &what, const std::function<void(QXmlStreamWriter &)> &writeRoot)
{
    QByteArray buf;
    QXmlStreamWriter w(&buf);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument(QStringLiteral("1.0"));
    writeRoot(w);
    w.writeEndDocument();
    if (!buf.endsWith('\n'))
        buf += '\n';
    writeFile(path, TextFile::utf8Bom() + buf, what);
}

// False when the file does not exist: there is nothing to import, which is not a fault.
bool openExisting(QFile &f, const QString &path)
{
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        throw EMapEngineError(QStringLiteral("Не удалось открыть файл %1: %2").arg(fileLabel(path), FileErrors::reason(f, path, false)));
    return true;
}

// ---------------------------------------------------------------- reading GPX and KML
//
// Both readers descend through the document with one small function per element they know; any
// other element is skipped whole by skipCurrentElement, which does not recurse, so a file nested
// hundreds of thousands deep costs no stack. A function returns as soon as the reader has stopped
// on an error (an element loop ends by itself then), and the one error path below turns the
// reader's state into EMapEngineError: broken XML with what kind of fault it is and the
// line and column where it stopped, a refused document with the reason it was refused for. The
// records reach the manager only after the whole file was read.

// A document type declaration that declares entities or notations stops the reader before
// anything is expanded (billion laughs, external entities).
void refuseEntities(QXmlStreamReader &r, const QString &format)
{
    if (r.isDTD() && (!r.entityDeclarations().isEmpty() || !r.notationDeclarations().isEmpty()))
        r.raiseError(QStringLiteral("Файл %1 содержит объявления сущностей (DTD); такие файлы не загружаются.").arg(format));
}

[[noreturn]] void throwReadError(const QXmlStreamReader &r, const QString &format)
{
    if (r.error() == QXmlStreamReader::CustomError)   // refused by us: the reason says it all
        throw EMapEngineError(r.errorString());
    throw EMapEngineError(QStringLiteral("Файл %1 не является корректным XML: %2").arg(format, FileErrors::xmlReason(r)));
}

// The text of the current element, child elements' text included; only the first of its kind
// counts, a repeated one is skipped.
bool readFirstText(QXmlStreamReader &r, bool &seen, QString &text)
{
    if (seen) {
        r.skipCurrentElement();
        return false;
    }
    seen = true;
    text = r.readElementText(QXmlStreamReader::IncludeChildElements);
    return true;
}

double numberAttribute(const QXmlStreamReader &r, QLatin1String name)
{
    return readNumber(r.attributes().value(name));
}

struct TGpxWaypoint {
    double lat = 0, lon = 0;   // an unreadable or missing coordinate is 0
    bool hasName = false, hasDesc = false, hasEle = false;
    QString name, desc;
    double ele = 0;
};
struct TGpxTrack {
    bool hasName = false;
    QString name;
    QList<TGeoPoint> points;   // every segment's points in file order
};

// Waypoints (wpt: name, desc, ele) and tracks (trk: name, trkseg, trkpt) of GPX 1.0 and 1.1.
// Elements are matched by the name as written, so a document that puts them behind a namespace
// prefix reads as empty; routes (rte), times and extensions are skipped.
class TGpxReader
{
public:
    explicit TGpxReader(QIODevice *ADevice) : FXml(ADevice) {}
    // False for a document that ends before any element (an empty file); EMapEngineError for a
    // refused or broken one.
    bool Read();

    QList<TGpxWaypoint> Waypoints;
    QList<TGpxTrack> Tracks;

private:
    bool ReadProlog();
    void ReadGpx();
    void ReadWpt();
    void ReadTrk();
    void ReadTrkseg(TGpxTrack &ATrack);
    void ReadTrkpt(TGpxTrack &ATrack);

    QXmlStreamReader FXml;
};

bool TGpxReader::Read()
{
    if (!ReadProlog()) {
        if (FXml.error() == QXmlStreamReader::NoError || FXml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            return false;
        throwReadError(FXml, QStringLiteral("GPX"));
    }
    ReadGpx();
    while (!FXml.atEnd())   // what follows the root element must be well-formed too
        FXml.readNext();
    if (FXml.hasError())
        throwReadError(FXml, QStringLiteral("GPX"));
    return true;
}

// Up to the root element: true when it was reached.
bool TGpxReader::ReadProlog()
{
    while (!FXml.atEnd()) {
        FXml.readNext();
        refuseEntities(FXml, QStringLiteral("GPX"));
        if (FXml.isStartElement())
            return true;
    }
    return false;
}

// The root element, whatever it is called.
void TGpxReader::ReadGpx()
{
    while (FXml.readNextStartElement()) {
        const QStringView n = FXml.qualifiedName();
        if (n == u"wpt")
            ReadWpt();
        else if (n == u"trk")
            ReadTrk();
        else
            FXml.skipCurrentElement();
    }
}

void TGpxReader::ReadWpt()
{
    TGpxWaypoint w;
    w.lat = numberAttribute(FXml, QLatin1String("lat"));
    w.lon = numberAttribute(FXml, QLatin1String("lon"));
    QString ele;
    while (FXml.readNextStartElement()) {
        const QStringView n = FXml.qualifiedName();
        if (n == u"name")
            readFirstText(FXml, w.hasName, w.name);
        else if (n == u"desc")
            readFirstText(FXml, w.hasDesc, w.desc);
        else if (n == u"ele") {
            if (readFirstText(FXml, w.hasEle, ele))
                w.ele = readNumber(ele);
        } else
            FXml.skipCurrentElement();
    }
    Waypoints.append(w);
}

void TGpxReader::ReadTrk()
{
    TGpxTrack t;
    while (FXml.readNextStartElement()) {
        const QStringView n = FXml.qualifiedName();
        if (n == u"name")
            readFirstText(FXml, t.hasName, t.name);
        else if (n == u"trkseg")
            ReadTrkseg(t);
        else
            FXml.skipCurrentElement();
    }
    Tracks.append(t);
}

void TGpxReader::ReadTrkseg(TGpxTrack &ATrack)
{
    while (FXml.readNextStartElement()) {
        if (FXml.qualifiedName() == u"trkpt")
            ReadTrkpt(ATrack);
        else
            FXml.skipCurrentElement();
    }
}

// Only the position: elevation and time of track points are not kept.
void TGpxReader::ReadTrkpt(TGpxTrack &ATrack)
{
    ATrack.points.append(TGeoPoint{numberAttribute(FXml, QLatin1String("lat")),
                                   numberAttribute(FXml, QLatin1String("lon"))});
    FXml.skipCurrentElement();
}

struct TKmlPlacemark {
    QString name, desc;
    double lat = 0, lon = 0, ele = 0;
    bool point = false;   // the coordinates were read as two numbers
};

// Point placemarks of KML: Placemark → name, description, Point → coordinates ("lon,lat[,ele]").
// Elements are matched by their local name, whatever their namespace; lines, polygons, geometry
// collections and placemarks inside placemarks are skipped.
class TKmlReader
{
public:
    explicit TKmlReader(QIODevice *ADevice) : FXml(ADevice) {}
    void Read();   // EMapEngineError for a refused or broken document

    QList<TKmlPlacemark> Placemarks;

private:
    void ReadPlacemark();
    void ReadPoint(TKmlPlacemark &AMark);
    void ReadCoordinates(TKmlPlacemark &AMark);

    QXmlStreamReader FXml;
};

void TKmlReader::Read()
{
    // kml, Document, Folder and whatever else holds placemarks are passed through token by token
    // rather than descended into: a placemark counts at any depth, and depth costs no stack.
    while (!FXml.atEnd()) {
        FXml.readNext();
        refuseEntities(FXml, QStringLiteral("KML"));
        if (FXml.isStartElement() && FXml.name() == u"Placemark")
            ReadPlacemark();
    }
    if (FXml.hasError())
        throwReadError(FXml, QStringLiteral("KML"));
}

// The last name and description given win.
void TKmlReader::ReadPlacemark()
{
    TKmlPlacemark m;
    while (FXml.readNextStartElement()) {
        const QStringView n = FXml.name();
        if (n == u"name")
            m.name = FXml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else if (n == u"description")
            m.desc = FXml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else if (n == u"Point")
            ReadPoint(m);
        else
            FXml.skipCurrentElement();
    }
    if (m.point)
        Placemarks.append(m);
}

void TKmlReader::ReadPoint(TKmlPlacemark &AMark)
{
    while (FXml.readNextStartElement()) {
        if (FXml.name() == u"coordinates")
            ReadCoordinates(AMark);
        else
            FXml.skipCurrentElement();
    }
}

// "lon,lat[,ele]": plain text, an element inside is an error. A text without a comma leaves the
// placemark as it was; two parts that are not both numbers take its point away.
void TKmlReader::ReadCoordinates(TKmlPlacemark &AMark)
{
    const QStringList parts = FXml.readElementText().trimmed().split(QLatin1Char(','));
    if (parts.size() < 2)
        return;
    bool okLon = false, okLat = false;
    AMark.lon = Numbers::parse(parts[0], &okLon);
    AMark.lat = Numbers::parse(parts[1], &okLat);
    AMark.point = okLon && okLat;
    if (parts.size() >= 3)
        AMark.ele = readNumber(parts[2]);
}

} // namespace

// ---------------------------------------------------------------- TWaypoint, TRoute

TWaypoint::TWaypoint() : FTimestamp(QDateTime::currentDateTime()), FCreatedAt(FTimestamp) {}

TWaypoint *TWaypoint::Clone() const
{
    return new TWaypoint(*this);
}

TRoute::TRoute(const QString &AName) : FName(AName) {}

double TRoute::TotalDistance() const
{
    double s = 0;
    for (int i = 0; i + 1 < FPoints.size(); ++i)
        s += HaversineDistance(FPoints[i], FPoints[i + 1]);
    return s;
}

TGeoBounds TRoute::GetBounds() const
{
    TGeoBounds b{-90, 90, -180, 180};
    for (const auto &p : FPoints) {
        b.North = std::max(b.North, p.Lat);
        b.South = std::min(b.South, p.Lat);
        b.East = std::max(b.East, p.Lon);
        b.West = std::min(b.West, p.Lon);
    }
    return b;
}

// ---------------------------------------------------------------- TWaypointManager

TWaypointManager::~TWaypointManager()
{
    Clear();
}

TWaypoint *TWaypointManager::AddWaypoint(const TGeoPoint &APos, const QString &AName)
{
    auto *wp = new TWaypoint;
    wp->SetId(FNextId);
    wp->SetPosition(APos);
    wp->SetName(AName.isEmpty() ? QStringLiteral("WP-%1").arg(FNextId) : AName);
    FWaypoints.append(wp);
    ++FNextId;
    return wp;
}

void TWaypointManager::RemoveWaypoint(TWaypoint *AWaypoint)
{
    if (FWaypoints.removeOne(AWaypoint))
        delete AWaypoint;
}

QList<TWaypoint *> TWaypointManager::FindNearby(const TGeoPoint &ACenter, double ARadiusM) const
{
    QList<TWaypoint *> out;
    for (TWaypoint *wp : FWaypoints)
        if (HaversineDistance(ACenter, wp->Position()) <= ARadiusM)
            out.append(wp);
    return out;
}

void TWaypointManager::Clear()
{
    qDeleteAll(FWaypoints);
    FWaypoints.clear();
    qDeleteAll(FRoutes);
    FRoutes.clear();
}

TRoute *TWaypointManager::AddRoute(const QString &AName)
{
    auto *r = new TRoute(AName);
    FRoutes.append(r);
    return r;
}

void TWaypointManager::RemoveRoute(TRoute *ARoute)
{
    if (FRoutes.removeOne(ARoute))
        delete ARoute;
}

QList<TWaypoint *> TWaypointManager::Selected(const QList<TWaypoint *> &AWaypoints) const
{
    return AWaypoints.isEmpty() ? FWaypoints : AWaypoints;
}

// ---------------------------------------------------------------- GPX in

int TWaypointManager::ImportGPX(const QString &AFileName)
{
    QFile f(AFileName);
    if (!openExisting(f, AFileName))
        return 0;
    return ImportGPXFromStream(&f);
}

int TWaypointManager::ImportGPXFromStream(QIODevice *AStream)
{
    TGpxReader reader(AStream);
    if (!reader.Read())
        return 0;
    int count = 0;
    for (const TGpxWaypoint &w : reader.Waypoints) {
        if (w.lat == 0 && w.lon == 0)
            continue;
        if (!inWorld(w.lat, w.lon))
            continue;
        TWaypoint *wp = AddWaypoint(TGeoPoint{w.lat, w.lon}, w.hasName ? w.name : QString());
        wp->SetDescription(w.desc);
        wp->SetElevation(w.ele);
        ++count;
    }
    for (const TGpxTrack &t : reader.Tracks) {
        TRoute *route = AddRoute(t.hasName ? t.name : QStringLiteral("Track-%1").arg(FRoutes.size()));
        for (const TGeoPoint &p : t.points) {
            if (!inWorld(p.Lat, p.Lon))
                continue;
            route->AddPoint(p);
            ++count;
        }
    }
    return count;
}

// ---------------------------------------------------------------- GeoJSON in

int TWaypointManager::ImportGeoJSON(const QString &AFileName)
{
    if (!QFile::exists(AFileName))
        return 0;
    QString text, error;
    if (!TextFile::read(AFileName, text, &error))
        throw EMapEngineError(QStringLiteral("Не удалось прочитать файл %1: %2").arg(fileLabel(AFileName), error));
    OJson doc;
    if (!JsonFile::parse(text, doc, &error))
        throw EMapEngineError(QStringLiteral("Файл GeoJSON %1 повреждён. %2").arg(fileLabel(AFileName), error));
    if (!doc.is_object())
        return 0;
    auto feats = doc.find("features");
    if (feats == doc.end() || !feats->is_array())
        throw EMapEngineError(QStringLiteral("В файле GeoJSON нет списка объектов \"features\"."));
    int count = 0, index = 0;
    for (const auto &f : *feats) {
        ++index;
        if (!f.is_object() || !f.contains("geometry"))
            throw EMapEngineError(QStringLiteral("Объект %1 файла GeoJSON: нет геометрии \"geometry\".").arg(index));
        const OJson &g = f["geometry"];
        if (JsonFile::str(g, "type") != QLatin1String("Point"))
            continue;
        auto coords = g.find("coordinates");
        if (coords == g.end() || !coords->is_array() || coords->size() < 2)
            continue;
        if (!(*coords)[0].is_number() || !(*coords)[1].is_number())
            throw EMapEngineError(QStringLiteral("Объект %1 файла GeoJSON: координаты точки не являются числами.").arg(index));
        const double lon = (*coords)[0].get<double>(), lat = (*coords)[1].get<double>();
        auto props = f.find("properties");
        if (props == f.end())
            throw EMapEngineError(QStringLiteral("Объект %1 файла GeoJSON: нет свойств \"properties\".").arg(index));
        if (!inWorld(lat, lon))
            continue;
        TWaypoint *wp = AddWaypoint(TGeoPoint{lat, lon}, JsonFile::str(*props, "name"));
        wp->SetDescription(JsonFile::str(*props, "description"));
        if (coords->size() >= 3 && (*coords)[2].is_number())
            wp->SetElevation((*coords)[2].get<double>());
        ++count;
    }
    return count;
}

// ---------------------------------------------------------------- CSV in

int TWaypointManager::ImportCSV(const QString &AFileName, int ALatCol, int ALonCol, int ANameCol, bool ASkipHeader)
{
    if (!QFile::exists(AFileName))
        return 0;
    if (ALatCol < 0 || ALonCol < 0)
        throw EMapEngineError(QStringLiteral("Не заданы столбцы широты и долготы."));
    QString text, error;
    if (!TextFile::read(AFileName, text, &error))
        throw EMapEngineError(QStringLiteral("Не удалось прочитать файл %1: %2").arg(fileLabel(AFileName), error));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();   // the final line break ends a line, it does not start one
    static const QRegularExpression sep(QStringLiteral("[,;\\t]"));
    const int need = std::max({ALatCol, ALonCol, ANameCol});
    int count = 0;
    for (int i = (ASkipHeader && !lines.isEmpty()) ? 1 : 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QStringList fields = line.split(sep);
        if (fields.size() > 1 && fields.last().isEmpty())
            fields.removeLast();
        if (fields.size() <= need)
            continue;
        bool okLat = false, okLon = false;
        const double lat = Numbers::parse(fields[ALatCol].trimmed(), &okLat);
        const double lon = Numbers::parse(fields[ALonCol].trimmed(), &okLon);
        if (!okLat || !okLon || !inWorld(lat, lon))
            continue;
        QString name;
        if (ANameCol >= 0)
            name = fields[ANameCol].trimmed().remove(QLatin1Char('"'));
        AddWaypoint(TGeoPoint{lat, lon}, name);
        ++count;
    }
    return count;
}

// ---------------------------------------------------------------- KML in

int TWaypointManager::ImportKML(const QString &AFileName)
{
    QFile f(AFileName);
    if (!openExisting(f, AFileName) || f.size() == 0)
        return 0;
    TKmlReader reader(&f);
    reader.Read();
    int count = 0;
    for (const TKmlPlacemark &m : reader.Placemarks) {
        if (!inWorld(m.lat, m.lon))
            continue;
        TWaypoint *wp = AddWaypoint(TGeoPoint{m.lat, m.lon}, m.name);
        wp->SetDescription(m.desc);
        wp->SetElevation(m.ele);
        ++count;
    }
    return count;
}

// ---------------------------------------------------------------- exports

bool TWaypointManager::ExportGPX(const QString &AFileName, const QList<TWaypoint *> &AWaypoints)
{
    saveXml(AFileName, QStringLiteral("GPX"), [&](QXmlStreamWriter &w) {
        w.writeStartElement(QStringLiteral("gpx"));
        w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
        w.writeAttribute(QStringLiteral("creator"), AppInfo::Name());
        w.writeDefaultNamespace(QStringLiteral("http://www.topografix.com/GPX/1/1"));
        for (const TWaypoint *wp : Selected(AWaypoints)) {
            w.writeStartElement(QStringLiteral("wpt"));
            w.writeAttribute(QStringLiteral("lat"), Numbers::toText(wp->Position().Lat));
            w.writeAttribute(QStringLiteral("lon"), Numbers::toText(wp->Position().Lon));
            w.writeTextElement(QStringLiteral("name"), xmlText(wp->Name()));
            if (!wp->Description().isEmpty())
                w.writeTextElement(QStringLiteral("desc"), xmlText(wp->Description()));
            if (wp->Elevation() != 0)
                w.writeTextElement(QStringLiteral("ele"), Numbers::toText(wp->Elevation()));
            w.writeTextElement(QStringLiteral("time"), Gpx::UtcTime(wp->CreatedAt()));
            w.writeEndElement();
        }
        w.writeEndElement();
    });
    return true;
}

bool TWaypointManager::ExportKML(const QString &AFileName, const QList<TWaypoint *> &AWaypoints)
{
    saveXml(AFileName, QStringLiteral("KML"), [&](QXmlStreamWriter &w) {
        w.writeStartElement(QStringLiteral("kml"));
        w.writeDefaultNamespace(QStringLiteral("http://www.opengis.net/kml/2.2"));
        w.writeStartElement(QStringLiteral("Document"));
        w.writeTextElement(QStringLiteral("name"), AppInfo::Name() + QStringLiteral(" Waypoints"));
        for (const TWaypoint *wp : Selected(AWaypoints)) {
            w.writeStartElement(QStringLiteral("Placemark"));
            w.writeTextElement(QStringLiteral("name"), xmlText(wp->Name()));
            if (!wp->Description().isEmpty())
                w.writeTextElement(QStringLiteral("description"), xmlText(wp->Description()));
            w.writeStartElement(QStringLiteral("Point"));
            w.writeTextElement(QStringLiteral("coordinates"), Numbers::toText(wp->Position().Lon) + QLatin1Char(',') +
                                                                  Numbers::toText(wp->Position().Lat) + QLatin1Char(',') +
                                                                  Numbers::toText(wp->Elevation()));
            w.writeEndElement();
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
    });
    return true;
}

QString TWaypointManager::ExportGeoJSON(const QString &AFileName, const QList<TWaypoint *> &AWaypoints)
{
    OJson doc = OJson::object();
    doc["type"] = "FeatureCollection";
    OJson feats = OJson::array();
    for (const TWaypoint *wp : Selected(AWaypoints)) {
        OJson f = OJson::object();
        f["type"] = "Feature";
        f["geometry"] = OJson{{"type", "Point"},
                              {"coordinates", OJson::array({wp->Position().Lon, wp->Position().Lat, wp->Elevation()})}};
        f["properties"] = OJson{{"name", wp->Name().toStdString()}, {"description", wp->Description().toStdString()}};
        feats.push_back(std::move(f));
    }
    doc["features"] = std::move(feats);
    const QByteArray text = JsonFile::dump(doc, 2, false);
    if (!AFileName.isEmpty())
        writeFile(AFileName, TextFile::utf8Bom() + text, QStringLiteral("GeoJSON"));
    return QString::fromUtf8(text);
}
