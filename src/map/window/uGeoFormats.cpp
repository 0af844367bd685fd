#include "uGeoFormats.h"
#include "AtomicFile.h"
#include "FileErrors.h"
#include "JsonFile.h"
#include "MapErrors.h"
#include "TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <charconv>
#include <cmath>

namespace ObjectFormats {

TUserObjectList CopyObjects(const QList<TUserObject *> &AObjects)
{
    TUserObjectList out;
    out.reserve(AObjects.size());
    for (const TUserObject *o : AObjects) {
        if (!o)
            continue;
        auto copy = TUserObject::CreateByTypeName(o->TypeName());
        if (!copy)
            continue;
        copy->FromJson(o->ToJson());
        out.push_back(std::move(copy));
    }
    return out;
}

TUserObjectList CopyObjects(const TUserObjectManager &AManager)
{
    return CopyObjects(AManager.GetAllObjects());
}

QString SafeFileName(const QString &AName, const QString &AFallback)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString out;
    out.reserve(AName.size());
    for (QChar c : AName) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F) || forbidden.contains(c))
            out += QLatin1Char('_');
        else
            out += c;
    }
    if (out.trimmed().isEmpty())
        return AFallback;
    return out;
}

QByteArray ReadImportFile(const QString &AFileName)
{
    const QFileInfo info(AFileName);
    if (!info.exists() || !info.isFile())
        throw EMapEngineError(QStringLiteral("Файл не существует"));
    if (info.size() > kMaxImportFileBytes)
        throw EMapEngineError(
            QStringLiteral("Файл «%1» слишком велик для импорта: %2 МБ, допускается не больше %3 МБ.")
                .arg(info.fileName())
                .arg(double(info.size()) / (1024.0 * 1024.0), 0, 'f', 1)
                .arg(kMaxImportFileBytes / (1024 * 1024)));
    QByteArray bytes;
    QString error;
    if (!TextFile::readBytes(AFileName, bytes, &error))
        throw EMapEngineError(error.isEmpty() ? QStringLiteral("Не удалось прочитать файл «%1».").arg(info.fileName())
                                              : error);
    if (bytes.size() > kMaxImportFileBytes)   // grew while we looked
        throw EMapEngineError(QStringLiteral("Файл «%1» слишком велик для импорта.").arg(info.fileName()));
    return bytes;
}

void WriteExportFile(const QString &AFileName, const QByteArray &ABytes)
{
    QString error;
    if (!atomicWrite(AFileName, ABytes, &error))
        throw EMapEngineError(error.isEmpty()
                                  ? QStringLiteral("Не удалось записать файл «%1».").arg(QFileInfo(AFileName).fileName())
                                  : error);
}

QString Extension(const QString &AFileName)
{
    const QString suffix = QFileInfo(AFileName).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toLower();
}

bool ReadNumber(QStringView AText, double &AValue)
{
    AText = AText.trimmed();
    if (AText.startsWith(QLatin1Char('+')))
        AText = AText.mid(1);
    char buf[64];
    if (AText.isEmpty() || AText.size() >= qsizetype(sizeof buf))
        return false;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const char16_t c = AText[i].unicode();
        if (c > 0x7F)
            return false;
        buf[i] = char(c);
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(buf, buf + AText.size(), v);
    if (ec != std::errc() || end != buf + AText.size() || !std::isfinite(v))
        return false;
    AValue = v;
    return true;
}

void TProgressTracker::Step(qint64 ADone, qint64 ATotal)
{
    if (FProgress.Cancel && FProgress.Cancel->load(std::memory_order_relaxed))
        throw EMapEngineError(QStringLiteral("Операция отменена."));
    if (!FProgress.OnProgress || ATotal <= 0)
        return;
    const int percent = int(qBound<qint64>(qint64(0), ADone * 100 / ATotal, qint64(100)));
    if (percent != FLast) {
        FLast = percent;
        FProgress.OnProgress(percent);
    }
}

void TProgressTracker::Finish()
{
    Step(1, 1);
}

} // namespace ObjectFormats

using namespace ObjectFormats;

namespace {

QString fixed10(double v) { return QString::number(v, 'f', 10); }

// Characters XML 1.0 cannot carry (most control characters, lone surrogates, U+FFFE/U+FFFF) are
// dropped from written text: a name pasted with one of them would otherwise make the whole file
// unreadable to every reader, ours included.
QString xmlText(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const ushort u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            out += c;
            out += s.at(++i);
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)
            continue;
        out += c;
    }
    return out;
}

const TUserLine *asLine(const TUserObject *o) { return dynamic_cast<const TUserLine *>(o); }
const TUserPoint *asPoint(const TUserObject *o) { return dynamic_cast<const TUserPoint *>(o); }

[[noreturn]] void fail(const QString &AMessage) { throw EMapEngineError(AMessage); }

void requireSome(const TUserObjectList &AList, const QString &AFormat)
{
    if (AList.empty())
        fail(QStringLiteral("В файле %1 нет объектов для импорта.").arg(AFormat));
}

// ---------------------------------------------------------------- GeoJSON

QByteArray exportGeoJson(const TUserObjectList &AObjects, TProgressTracker &p)
{
    OJson features = OJson::array();
    const qint64 total = qint64(AObjects.size());
    qint64 done = 0;
    for (const auto &o : AObjects) {
        p.Step(done++, total);
        OJson props = OJson::object();
        props["name"] = JsonFile::toStd(o->Name());
        props["description"] = JsonFile::toStd(o->Description());
        props["color"] = quint32(o->Color());
        props["visible"] = o->Visible();
        props["type"] = JsonFile::toStd(o->TypeName());
        OJson geometry = OJson::object();
        if (const TUserPoint *pt = asPoint(o.get())) {
            geometry["type"] = "Point";
            geometry["coordinates"] = OJson::array({pt->Point().Lon, pt->Point().Lat});
        } else if (const TUserLine *line = asLine(o.get())) {
            OJson coords = OJson::array();
            for (const TGeoPoint &g : line->Points())
                coords.push_back(OJson::array({g.Lon, g.Lat}));
            if (line->Closed()) {
                if (!line->Points().isEmpty())
                    coords.push_back(OJson::array({line->Points().first().Lon, line->Points().first().Lat}));
                geometry["type"] = "Polygon";
                geometry["coordinates"] = OJson::array({std::move(coords)});
            } else {
                geometry["type"] = "LineString";
                geometry["coordinates"] = std::move(coords);
            }
        } else {
            geometry["type"] = "Point";
            geometry["coordinates"] = OJson::array({0, 0});
        }
        OJson feature = OJson::object();
        feature["properties"] = std::move(props);
        feature["type"] = "Feature";
        feature["geometry"] = std::move(geometry);
        features.push_back(std::move(feature));
    }
    OJson root = OJson::object();
    root["type"] = "FeatureCollection";
    root["features"] = std::move(features);
    p.Finish();
    return JsonFile::dump(root, 2, true);
}

OJson parseJsonBytes(const QByteArray &ABytes, const QString &AFormat)
{
    OJson j;
    QString error;
    if (!JsonFile::parse(TextFile::decode(ABytes), j, &error))
        fail(QStringLiteral("Файл %1 не читается как JSON: %2").arg(AFormat, error));
    return j;
}

// A colour read from a number: to the nearest whole number, kept in 32 bits; false when the value
// is not a number or lies outside what 32 bits (signed or unsigned) can hold.
bool colourFrom(const OJson &v, TAlphaColor &out)
{
    if (!v.is_number())
        return false;
    const double d = std::round(v.get<double>());
    if (!std::isfinite(d) || d < -2147483648.0 || d > 4294967295.0)
        return false;
    out = TAlphaColor(quint32(qint64(d)));
    return true;
}

TGeoPoint positionFrom(const OJson &pos)
{
    TGeoPoint g{0, 0};
    if (pos.is_array() && pos.size() >= 2) {
        if (pos[0].is_number())
            g.Lon = pos[0].get<double>();
        if (pos[1].is_number())
            g.Lat = pos[1].get<double>();
    }
    return g;
}

TUserObjectList importGeoJson(const QByteArray &ABytes, TProgressTracker &p)
{
    const QString fmt = QStringLiteral("GeoJSON");
    const OJson root = parseJsonBytes(ABytes, fmt);
    if (!root.is_object())
        fail(QStringLiteral("Файл GeoJSON должен содержать объект JSON (FeatureCollection)."));
    const auto feats = root.find("features");
    if (feats == root.end())
        fail(QStringLiteral("В файле GeoJSON нет списка объектов \"features\"."));
    if (!feats->is_array())
        fail(QStringLiteral("В файле GeoJSON \"features\" должен быть массивом."));
    TUserObjectList out;
    const qint64 total = qint64(feats->size());
    qint64 index = 0;
    for (const OJson &f : *feats) {
        p.Step(index++, total);
        const QString where = QStringLiteral("Объект GeoJSON № %1").arg(index);
        if (!f.is_object())
            fail(where + QStringLiteral(" не является объектом JSON."));
        const auto geom = f.find("geometry");
        const auto props = f.find("properties");
        if (geom == f.end())
            fail(where + QStringLiteral(": нет члена \"geometry\"."));
        if (props == f.end())
            fail(where + QStringLiteral(": нет члена \"properties\"."));
        if (!geom->is_object())   // null geometry (allowed by GeoJSON): nothing to draw
            continue;
        const QString type = JsonFile::str(*geom, "type");
        std::unique_ptr<TUserObject> obj;
        if (type == QLatin1String("Point") || type == QLatin1String("LineString") || type == QLatin1String("Polygon")) {
            const auto coords = geom->find("coordinates");
            if (coords == geom->end())
                fail(where + QStringLiteral(": нет координат \"coordinates\"."));
            if (!coords->is_array())
                fail(where + QStringLiteral(": \"coordinates\" должен быть массивом."));
            if (type == QLatin1String("Point")) {
                auto pt = std::make_unique<TUserPoint>();
                pt->SetPoint(positionFrom(*coords));
                obj = std::move(pt);
            } else {
                auto line = std::make_unique<TUserLine>();
                const bool closed = type == QLatin1String("Polygon");
                line->SetClosed(closed);
                const OJson *ring = &*coords;
                if (closed && !coords->empty() && (*coords)[0].is_array())
                    ring = &(*coords)[0];
                QList<TGeoPoint> pts;
                pts.reserve(qsizetype(ring->size()));
                for (const OJson &pos : *ring)
                    pts.append(positionFrom(pos));
                line->SetPoints(pts);
                obj = std::move(line);
            }
        } else {
            continue;
        }
        if (props->is_object()) {
            obj->SetName(JsonFile::str(*props, "name"));
            obj->SetDescription(JsonFile::str(*props, "description"));
            if (const auto c = props->find("color"); c != props->end()) {
                TAlphaColor colour;
                if (colourFrom(*c, colour))
                    obj->SetColor(colour);
            }
            if (const auto v = props->find("visible"); v != props->end() && v->is_boolean())
                obj->SetVisible(v->get<bool>());
        }
        out.push_back(std::move(obj));
    }
    p.Finish();
    requireSome(out, fmt);
    return out;
}

// ---------------------------------------------------------------- JSON array

QByteArray exportJsonArray(const TUserObjectList &AObjects, TProgressTracker &p)
{
    OJson arr = OJson::array();
    const qint64 total = qint64(AObjects.size());
    qint64 done = 0;
    for (const auto &o : AObjects) {
        p.Step(done++, total);
        arr.push_back(o->ToJson());
    }
    p.Finish();
    return JsonFile::dump(arr, 2, true);
}

TUserObjectList importJsonArray(const QByteArray &ABytes, TProgressTracker &p)
{
    const QString fmt = QStringLiteral("JSON");
    const OJson root = parseJsonBytes(ABytes, fmt);
    if (!root.is_array())
        fail(QStringLiteral("Файл JSON должен содержать массив объектов."));
    TUserObjectList out;
    const qint64 total = qint64(root.size());
    qint64 index = 0;
    for (const OJson &e : root) {
        p.Step(index++, total);
        if (!e.is_object())
            fail(QStringLiteral("Элемент № %1 файла JSON не является объектом.").arg(index));
        auto obj = TUserObject::CreateByTypeName(JsonFile::str(e, "type"));
        if (!obj)
            continue;
        obj->FromJson(e);   // EMapEngineError on a malformed entry
        out.push_back(std::move(obj));
    }
    p.Finish();
    requireSome(out, fmt);
    return out;
}

// ---------------------------------------------------------------- XML reading

// Every XML file we read comes as one piece of bytes; a document type declaration of any kind is
// refused before anything in it is expanded (entity bombs, external entities).
void refuseDtd(QXmlStreamReader &r, const QString &AFormat)
{
    if (r.isDTD() || r.isEntityReference())
        r.raiseError(QStringLiteral("Файл %1 содержит объявление типа документа (DTD) или сущности; "
                                    "такие файлы не загружаются.").arg(AFormat));
}

[[noreturn]] void throwXml(const QXmlStreamReader &r, const QString &AFormat)
{
    if (r.error() == QXmlStreamReader::CustomError)
        fail(r.errorString());
    fail(QStringLiteral("Файл %1 не является корректным XML: %2").arg(AFormat, FileErrors::xmlReason(r)));
}

// Next token with the DTD check; false at the end of the document or on an error.
bool nextToken(QXmlStreamReader &r, const QString &AFormat, TProgressTracker &p, qint64 ATotal)
{
    if (r.atEnd())
        return false;
    r.readNext();
    refuseDtd(r, AFormat);
    if (r.hasError())
        return false;
    p.Step(r.characterOffset(), ATotal);
    return !r.isEndDocument();
}

// The text of the current element with the text of its children; the reader ends on its end tag.
QString elementText(QXmlStreamReader &r, const QString &AFormat, TProgressTracker &p, qint64 ATotal)
{
    QString text;
    int depth = 1;
    while (depth > 0 && nextToken(r, AFormat, p, ATotal)) {
        if (r.isStartElement())
            ++depth;
        else if (r.isEndElement())
            --depth;
        else if (r.isCharacters())
            text += r.text();
    }
    return text;
}

void skipElement(QXmlStreamReader &r, const QString &AFormat, TProgressTracker &p, qint64 ATotal)
{
    int depth = 1;
    while (depth > 0 && nextToken(r, AFormat, p, ATotal)) {
        if (r.isStartElement())
            ++depth;
        else if (r.isEndElement())
            --depth;
    }
}

bool named(const QXmlStreamReader &r, QLatin1String AName)
{
    return r.name().compare(AName, Qt::CaseInsensitive) == 0;
}

double numberAttr(const QXmlStreamReader &r, QLatin1String AName)
{
    double v = 0;
    return ReadNumber(r.attributes().value(AName), v) ? v : 0.0;
}

// Reads to the end of the document and turns any fault into EMapEngineError.
void finishXml(QXmlStreamReader &r, const QString &AFormat, TProgressTracker &p, qint64 ATotal)
{
    while (nextToken(r, AFormat, p, ATotal)) {
    }
    if (r.hasError())
        throwXml(r, AFormat);
}

// ---------------------------------------------------------------- GPX

QByteArray exportGpx(const TUserObjectList &AObjects, TProgressTracker &p)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeStartElement(QStringLiteral("gpx"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    w.writeAttribute(QStringLiteral("creator"), QStringLiteral("Kelvora"));
    const qint64 total = qint64(AObjects.size());
    qint64 done = 0;
    for (const auto &o : AObjects) {
        p.Step(done++, total);
        if (const TUserPoint *pt = asPoint(o.get())) {
            w.writeStartElement(QStringLiteral("wpt"));
            w.writeAttribute(QStringLiteral("lat"), fixed10(pt->Point().Lat));
            w.writeAttribute(QStringLiteral("lon"), fixed10(pt->Point().Lon));
            w.writeTextElement(QStringLiteral("name"), xmlText(pt->Name()));
            w.writeTextElement(QStringLiteral("desc"), xmlText(pt->Description()));
            w.writeEndElement();
        } else if (const TUserLine *line = asLine(o.get())) {
            w.writeStartElement(QStringLiteral("trk"));
            w.writeTextElement(QStringLiteral("name"), xmlText(line->Name()));
            w.writeStartElement(QStringLiteral("trkseg"));
            for (const TGeoPoint &g : line->Points()) {
                w.writeEmptyElement(QStringLiteral("trkpt"));
                w.writeAttribute(QStringLiteral("lat"), fixed10(g.Lat));
                w.writeAttribute(QStringLiteral("lon"), fixed10(g.Lon));
            }
            w.writeEndElement();
            w.writeEndElement();
        }
    }
    w.writeEndElement();
    w.writeEndDocument();
    p.Finish();
    return bytes;
}

TUserObjectList importGpx(const QByteArray &ABytes, TProgressTracker &p)
{
    const QString fmt = QStringLiteral("GPX");
    const qint64 total = ABytes.size();
    QXmlStreamReader r(ABytes);
    TUserObjectList points, tracks;
    // find the root element
    while (nextToken(r, fmt, p, total) && !r.isStartElement()) {
    }
    if (r.hasError())
        throwXml(r, fmt);
    if (!r.isStartElement())
        fail(QStringLiteral("Файл GPX пуст: в нём нет корневого элемента."));
    // the root's children
    while (nextToken(r, fmt, p, total) && !r.isEndElement()) {
        if (!r.isStartElement())
            continue;
        if (named(r, QLatin1String("wpt"))) {
            auto pt = std::make_unique<TUserPoint>();
            pt->SetPoint(TGeoPoint{numberAttr(r, QLatin1String("lat")), numberAttr(r, QLatin1String("lon"))});
            bool haveName = false;
            while (nextToken(r, fmt, p, total) && !r.isEndElement()) {
                if (!r.isStartElement())
                    continue;
                if (!haveName && named(r, QLatin1String("name"))) {
                    pt->SetName(elementText(r, fmt, p, total));
                    haveName = true;
                } else {
                    skipElement(r, fmt, p, total);
                }
            }
            points.push_back(std::move(pt));
        } else if (named(r, QLatin1String("trk"))) {
            auto line = std::make_unique<TUserLine>();
            bool haveName = false, haveSeg = false;
            while (nextToken(r, fmt, p, total) && !r.isEndElement()) {
                if (!r.isStartElement())
                    continue;
                if (!haveName && named(r, QLatin1String("name"))) {
                    line->SetName(elementText(r, fmt, p, total));
                    haveName = true;
                } else if (!haveSeg && named(r, QLatin1String("trkseg"))) {
                    haveSeg = true;
                    QList<TGeoPoint> pts;
                    while (nextToken(r, fmt, p, total) && !r.isEndElement()) {
                        if (!r.isStartElement())
                            continue;
                        pts.append(TGeoPoint{numberAttr(r, QLatin1String("lat")), numberAttr(r, QLatin1String("lon"))});
                        skipElement(r, fmt, p, total);
                    }
                    line->SetPoints(pts);
                } else {
                    skipElement(r, fmt, p, total);
                }
            }
            tracks.push_back(std::move(line));
        } else {
            skipElement(r, fmt, p, total);
        }
    }
    finishXml(r, fmt, p, total);
    p.Finish();
    for (auto &t : tracks)
        points.push_back(std::move(t));
    requireSome(points, fmt);
    return points;
}

// ---------------------------------------------------------------- KML

const QString kKmlNamespace = QStringLiteral("http://www.opengis.net/kml/2.2");

QByteArray exportKml(const TUserObjectList &AObjects, TProgressTracker &p)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeDefaultNamespace(kKmlNamespace);
    w.writeStartElement(kKmlNamespace, QStringLiteral("kml"));
    w.writeStartElement(kKmlNamespace, QStringLiteral("Document"));
    const qint64 total = qint64(AObjects.size());
    qint64 done = 0;
    for (const auto &o : AObjects) {
        p.Step(done++, total);
        w.writeStartElement(kKmlNamespace, QStringLiteral("Placemark"));
        w.writeTextElement(kKmlNamespace, QStringLiteral("name"), xmlText(o->Name()));
        if (const TUserPoint *pt = asPoint(o.get())) {
            w.writeStartElement(kKmlNamespace, QStringLiteral("Point"));
            w.writeTextElement(kKmlNamespace, QStringLiteral("coordinates"),
                               fixed10(pt->Point().Lon) + QLatin1Char(',') + fixed10(pt->Point().Lat));
            w.writeEndElement();
        } else if (const TUserLine *line = asLine(o.get())) {
            QString text;
            for (const TGeoPoint &g : line->Points())
                text += fixed10(g.Lon) + QLatin1Char(',') + fixed10(g.Lat) + QLatin1Char(' ');
            if (line->Closed()) {
                w.writeStartElement(kKmlNamespace, QStringLiteral("Polygon"));
                w.writeStartElement(kKmlNamespace, QStringLiteral("outerBoundaryIs"));
                w.writeStartElement(kKmlNamespace, QStringLiteral("LinearRing"));
                w.writeTextElement(kKmlNamespace, QStringLiteral("coordinates"), text);
                w.writeEndElement();
                w.writeEndElement();
                w.writeEndElement();
            } else {
                w.writeStartElement(kKmlNamespace, QStringLiteral("LineString"));
                w.writeTextElement(kKmlNamespace, QStringLiteral("coordinates"), text);
                w.writeEndElement();
            }
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    p.Finish();
    return bytes;
}

// "lon,lat[,alt] lon,lat[,alt] …"; a tuple that does not read gives 0, 0.
QList<TGeoPoint> kmlCoordinates(const QString &AText)
{
    QList<TGeoPoint> pts;
    const QStringView all(AText);
    qsizetype i = 0;
    const qsizetype n = all.size();
    while (true) {
        while (i < n && all[i].isSpace())
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && !all[i].isSpace())
            ++i;
        const QStringView t = all.mid(start, i - start);
        TGeoPoint g{0, 0};
        const qsizetype c1 = t.indexOf(QLatin1Char(','));
        if (c1 > 0) {
            qsizetype c2 = t.indexOf(QLatin1Char(','), c1 + 1);
            if (c2 < 0)
                c2 = t.size();
            double lon = 0, lat = 0;
            if (ReadNumber(t.left(c1), lon) && ReadNumber(t.mid(c1 + 1, c2 - c1 - 1), lat))
                g = TGeoPoint{lat, lon};
        }
        pts.append(g);
    }
    return pts;
}

// One placemark: its name, description and the first Point, LineString or Polygon (outer ring)
// found in it, also inside a MultiGeometry. A placemark without such a geometry gives nothing.
std::unique_ptr<TUserObject> readPlacemark(QXmlStreamReader &r, const QString &fmt, TProgressTracker &p, qint64 total)
{
    QString name, desc;
    bool haveName = false, haveDesc = false;
    std::unique_ptr<TUserObject> obj;
    QString geometry;          // the geometry element being read
    bool inOuter = false;
    int depth = 1;
    while (depth > 0 && nextToken(r, fmt, p, total)) {
        if (r.isEndElement()) {
            --depth;
            if (named(r, QLatin1String("outerBoundaryIs")))
                inOuter = false;
            continue;
        }
        if (!r.isStartElement())
            continue;
        if (depth == 1 && !haveName && named(r, QLatin1String("name"))) {
            name = elementText(r, fmt, p, total);
            haveName = true;
            continue;
        }
        if (depth == 1 && !haveDesc && named(r, QLatin1String("description"))) {
            desc = elementText(r, fmt, p, total);
            haveDesc = true;
            continue;
        }
        if (!obj && (named(r, QLatin1String("Point")) || named(r, QLatin1String("LineString"))
                     || named(r, QLatin1String("Polygon")))) {
            geometry = r.name().toString();
        } else if (named(r, QLatin1String("outerBoundaryIs"))) {
            inOuter = true;
        } else if (!obj && named(r, QLatin1String("coordinates")) && !geometry.isEmpty()
                   && (geometry.compare(QLatin1String("Polygon"), Qt::CaseInsensitive) != 0 || inOuter)) {
            const QList<TGeoPoint> pts = kmlCoordinates(elementText(r, fmt, p, total));
            if (geometry.compare(QLatin1String("Point"), Qt::CaseInsensitive) == 0) {
                auto pt = std::make_unique<TUserPoint>();
                pt->SetPoint(pts.isEmpty() ? TGeoPoint{0, 0} : pts.first());
                obj = std::move(pt);
            } else {
                auto line = std::make_unique<TUserLine>();
                line->SetClosed(geometry.compare(QLatin1String("Polygon"), Qt::CaseInsensitive) == 0);
                line->SetPoints(pts);
                obj = std::move(line);
            }
            continue;   // elementText ended on the end tag
        }
        ++depth;
    }
    if (obj) {
        obj->SetName(name.trimmed());
        obj->SetDescription(desc.trimmed());
    }
    return obj;
}

TUserObjectList importKml(const QByteArray &ABytes, TProgressTracker &p)
{
    const QString fmt = QStringLiteral("KML");
    const qint64 total = ABytes.size();
    QXmlStreamReader r(ABytes);
    TUserObjectList out;
    while (nextToken(r, fmt, p, total)) {
        if (r.isStartElement() && named(r, QLatin1String("Placemark"))) {
            if (auto obj = readPlacemark(r, fmt, p, total))
                out.push_back(std::move(obj));
        }
    }
    if (r.hasError())
        throwXml(r, fmt);
    p.Finish();
    requireSome(out, fmt);
    return out;
}

} // namespace

TGeoFormats::TGeoFormat TGeoFormats::DetectFormat(const QString &AFileName)
{
    const QString ext = Extension(AFileName);
    if (ext == QLatin1String(".geojson"))
        return gfGeoJSON;
    if (ext == QLatin1String(".gpx"))
        return gfGPX;
    if (ext == QLatin1String(".kml"))
        return gfKML;
    return gfJSON;
}

QByteArray TGeoFormats::ExportToBytes(TGeoFormat AFormat, const TUserObjectList &AObjects,
                                      const TFormatProgress &AProgress)
{
    TProgressTracker p(AProgress);
    switch (AFormat) {
    case gfGeoJSON: return exportGeoJson(AObjects, p);
    case gfGPX: return exportGpx(AObjects, p);
    case gfKML: return exportKml(AObjects, p);
    case gfJSON: break;
    }
    return exportJsonArray(AObjects, p);
}

TUserObjectList TGeoFormats::ImportFromBytes(TGeoFormat AFormat, const QByteArray &ABytes,
                                             const TFormatProgress &AProgress)
{
    TProgressTracker p(AProgress);
    switch (AFormat) {
    case gfGeoJSON: return importGeoJson(ABytes, p);
    case gfGPX: return importGpx(ABytes, p);
    case gfKML: return importKml(ABytes, p);
    case gfJSON: break;
    }
    return importJsonArray(ABytes, p);
}

void TGeoFormats::ExportObjects(const QString &AFileName, const TUserObjectList &AObjects,
                                const TFormatProgress &AProgress)
{
    const QByteArray bytes = ExportToBytes(DetectFormat(AFileName), AObjects, AProgress);
    if (AProgress.Cancel && AProgress.Cancel->load())
        fail(QStringLiteral("Операция отменена."));
    WriteExportFile(AFileName, bytes);
}

TUserObjectList TGeoFormats::ImportObjects(const QString &AFileName, const TFormatProgress &AProgress)
{
    const QByteArray bytes = ReadImportFile(AFileName);
    return ImportFromBytes(DetectFormat(AFileName), bytes, AProgress);
}
