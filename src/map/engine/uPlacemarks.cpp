#include "uPlacemarks.h"
#include "AppInfo.h"
#include "AtomicFile.h"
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

QString xmlError(const QXmlStreamReader &r)
{
    return QStringLiteral("%1 (строка %2, столбец %3)").arg(r.errorString()).arg(r.lineNumber()).arg(r.columnNumber());
}

// A document with its declarations of entities is refused before anything is expanded.
void refuseEntities(const QXmlStreamReader &r, const QString &format)
{
    if (r.isDTD() && (!r.entityDeclarations().isEmpty() || !r.notationDeclarations().isEmpty()))
        throw EMapEngineError(QStringLiteral("Файл %1 содержит объявления сущностей (DTD); такие файлы не загружаются.").arg(format));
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

QXmlStreamWriter *startXml(QByteArray &buf)
{
    auto *w = new QXmlStreamWriter(&buf);
    w->setAutoFormatting(true);
    w->setAutoFormattingIndent(2);
    w->writeStartDocument(QStringLiteral("1.0"));
    return w;
}

struct GpxWpt {
    double lat = 0, lon = 0;
    bool hasName = false;
    QString name, desc;
    double ele = 0;
};
struct GpxTrk {
    bool hasName = false;
    QString name;
    QList<TGeoPoint> points;
};

} // namespace

namespace Placemarks {
QString UtcText(const QDateTime &ALocal)
{
    return ALocal.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}
}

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
    if (!f.exists())
        return 0;
    if (!f.open(QIODevice::ReadOnly))
        throw EMapEngineError(QStringLiteral("Не удалось открыть файл %1: %2").arg(fileLabel(AFileName), f.errorString()));
    return ImportGPXFromStream(&f);
}

int TWaypointManager::ImportGPXFromStream(QIODevice *AStream)
{
    QXmlStreamReader r(AStream);
    QList<GpxWpt> wpts;
    QList<GpxTrk> trks;
    bool root = false;
    while (!r.atEnd()) {
        r.readNext();
        refuseEntities(r, QStringLiteral("GPX"));
        if (r.isStartElement()) {
            root = true;
            break;
        }
    }
    if (root) {
        while (r.readNextStartElement()) {
            const QStringView n = r.qualifiedName();
            if (n == u"wpt") {
                GpxWpt w;
                w.lat = readNumber(r.attributes().value(QLatin1String("lat")));
                w.lon = readNumber(r.attributes().value(QLatin1String("lon")));
                bool hasDesc = false, hasEle = false;
                while (r.readNextStartElement()) {
                    const QStringView c = r.qualifiedName();
                    if (c == u"name" && !w.hasName) {
                        w.hasName = true;
                        w.name = r.readElementText(QXmlStreamReader::IncludeChildElements);
                    } else if (c == u"desc" && !hasDesc) {
                        hasDesc = true;
                        w.desc = r.readElementText(QXmlStreamReader::IncludeChildElements);
                    } else if (c == u"ele" && !hasEle) {
                        hasEle = true;
                        w.ele = readNumber(r.readElementText(QXmlStreamReader::IncludeChildElements));
                    } else {
                        r.skipCurrentElement();
                    }
                }
                wpts.append(w);
            } else if (n == u"trk") {
                GpxTrk t;
                while (r.readNextStartElement()) {
                    const QStringView c = r.qualifiedName();
                    if (c == u"name" && !t.hasName) {
                        t.hasName = true;
                        t.name = r.readElementText(QXmlStreamReader::IncludeChildElements);
                    } else if (c == u"trkseg") {
                        while (r.readNextStartElement()) {
                            if (r.qualifiedName() == u"trkpt")
                                t.points.append(TGeoPoint{readNumber(r.attributes().value(QLatin1String("lat"))),
                                                          readNumber(r.attributes().value(QLatin1String("lon")))});
                            r.skipCurrentElement();
                        }
                    } else {
                        r.skipCurrentElement();
                    }
                }
                trks.append(t);
            } else {
                r.skipCurrentElement();
            }
        }
        while (!r.atEnd() && !r.hasError())   // the rest must be well-formed too
            r.readNext();
    }
    if (r.hasError()) {
        if (!root && r.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            return 0;   // no root element at all
        throw EMapEngineError(QStringLiteral("Файл GPX не является корректным XML: %1").arg(xmlError(r)));
    }
    if (!root)
        return 0;

    int count = 0;
    for (const GpxWpt &w : wpts) {
        if (w.lat == 0 && w.lon == 0)
            continue;
        if (!inWorld(w.lat, w.lon))
            continue;
        TWaypoint *wp = AddWaypoint(TGeoPoint{w.lat, w.lon}, w.hasName ? w.name : QString());
        wp->SetDescription(w.desc);
        wp->SetElevation(w.ele);
        ++count;
    }
    for (const GpxTrk &t : trks) {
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
    if (!f.exists())
        return 0;
    if (!f.open(QIODevice::ReadOnly))
        throw EMapEngineError(QStringLiteral("Не удалось открыть файл %1: %2").arg(fileLabel(AFileName), f.errorString()));
    if (f.size() == 0)
        return 0;
    struct Mark {
        QString name, desc;
        double lat = 0, lon = 0, ele = 0;
        bool point = false;
    };
    QList<Mark> marks;
    QXmlStreamReader r(&f);
    // the open placemark and the element path inside it
    bool inMark = false;
    Mark cur;
    QStringList path;
    while (!r.atEnd()) {
        r.readNext();
        refuseEntities(r, QStringLiteral("KML"));
        if (r.isStartElement()) {
            const QString n = r.name().toString();
            if (!inMark && n == QLatin1String("Placemark")) {
                inMark = true;
                cur = Mark();
                path.clear();
                continue;
            }
            if (!inMark)
                continue;
            path.append(n);
            if (path.size() == 1 && (n == QLatin1String("name") || n == QLatin1String("description"))) {
                const QString text = r.readElementText(QXmlStreamReader::IncludeChildElements);
                (n == QLatin1String("name") ? cur.name : cur.desc) = text.trimmed();
                path.removeLast();
            } else if (path.size() == 2 && path[0] == QLatin1String("Point") && n == QLatin1String("coordinates")) {
                const QStringList parts = r.readElementText().trimmed().split(QLatin1Char(','));
                path.removeLast();
                bool okLon = false, okLat = false;
                if (parts.size() >= 2) {
                    cur.lon = Numbers::parse(parts[0], &okLon);
                    cur.lat = Numbers::parse(parts[1], &okLat);
                    cur.point = okLon && okLat;
                    if (parts.size() >= 3)
                        cur.ele = readNumber(parts[2]);
                }
            }
        } else if (r.isEndElement() && inMark) {
            if (path.isEmpty()) {   // the placemark itself ends
                inMark = false;
                if (cur.point)
                    marks.append(cur);
            } else {
                path.removeLast();
            }
        }
    }
    if (r.hasError())
        throw EMapEngineError(QStringLiteral("Файл KML не является корректным XML: %1").arg(xmlError(r)));
    int count = 0;
    for (const Mark &m : marks) {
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
    QByteArray buf;
    std::unique_ptr<QXmlStreamWriter> w(startXml(buf));
    w->writeStartElement(QStringLiteral("gpx"));
    w->writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    w->writeAttribute(QStringLiteral("creator"), AppInfo::Name());
    w->writeDefaultNamespace(QStringLiteral("http://www.topografix.com/GPX/1/1"));
    for (const TWaypoint *wp : Selected(AWaypoints)) {
        w->writeStartElement(QStringLiteral("wpt"));
        w->writeAttribute(QStringLiteral("lat"), Numbers::toText(wp->Position().Lat));
        w->writeAttribute(QStringLiteral("lon"), Numbers::toText(wp->Position().Lon));
        w->writeTextElement(QStringLiteral("name"), xmlText(wp->Name()));
        if (!wp->Description().isEmpty())
            w->writeTextElement(QStringLiteral("desc"), xmlText(wp->Description()));
        if (wp->Elevation() != 0)
            w->writeTextElement(QStringLiteral("ele"), Numbers::toText(wp->Elevation()));
        w->writeTextElement(QStringLiteral("time"), Placemarks::UtcText(wp->CreatedAt()));
        w->writeEndElement();
    }
    w->writeEndElement();
    w->writeEndDocument();
    writeFile(AFileName, TextFile::utf8Bom() + buf + (buf.endsWith('\n') ? "" : "\n"), QStringLiteral("GPX"));
    return true;
}

bool TWaypointManager::ExportKML(const QString &AFileName, const QList<TWaypoint *> &AWaypoints)
{
    QByteArray buf;
    std::unique_ptr<QXmlStreamWriter> w(startXml(buf));
    w->writeStartElement(QStringLiteral("kml"));
    w->writeDefaultNamespace(QStringLiteral("http://www.opengis.net/kml/2.2"));
    w->writeStartElement(QStringLiteral("Document"));
    w->writeTextElement(QStringLiteral("name"), AppInfo::Name() + QStringLiteral(" Waypoints"));
    for (const TWaypoint *wp : Selected(AWaypoints)) {
        w->writeStartElement(QStringLiteral("Placemark"));
        w->writeTextElement(QStringLiteral("name"), xmlText(wp->Name()));
        if (!wp->Description().isEmpty())
            w->writeTextElement(QStringLiteral("description"), xmlText(wp->Description()));
        w->writeStartElement(QStringLiteral("Point"));
        w->writeTextElement(QStringLiteral("coordinates"), Numbers::toText(wp->Position().Lon) + QLatin1Char(',') +
                                                               Numbers::toText(wp->Position().Lat) + QLatin1Char(',') +
                                                               Numbers::toText(wp->Elevation()));
        w->writeEndElement();
        w->writeEndElement();
    }
    w->writeEndElement();
    w->writeEndElement();
    w->writeEndDocument();
    writeFile(AFileName, TextFile::utf8Bom() + buf + (buf.endsWith('\n') ? "" : "\n"), QStringLiteral("KML"));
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
