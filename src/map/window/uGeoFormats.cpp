/*
 * Converts user map objects to and from the format-neutral records that the GeoJSON, GPX, KML and
 * CSV readers and writers use, and handles the program's own JSON array. FeatureOf turns an object
 * into a record for export, and ObjectsFrom builds objects from a file's records on import,
 * stepping the progress and finishing it. TGeoFormats picks the reader or writer for a format and
 * wraps it with file reading and writing, with a cancellation check before anything is written.
 */
#include "uGeoFormats.h"
#include "GeoReaders.h"
#include "GeoWriters.h"

using namespace ObjectFormats;

namespace ObjectFormats {

// Each copy is a new object of the same type name, filled from the original's JSON, so it shares
// no state with the original.
TUserObjectList CopyObjects(const QList<TUserObject *> &AObjects)
{
    TUserObjectList out;
    out.reserve(AObjects.size());
    for (const TUserObject *o : AObjects) {
        if (!o)
            continue;
        auto copy = TUserObject::CreateByTypeName(o->TypeName());
        // Null entries and type names CreateByTypeName cannot build are silently skipped, so the
        // result can be shorter than the input.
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

namespace {
QList<TGeoVertex> verticesOf(const QList<TGeoPoint> &APoints)
{
    QList<TGeoVertex> out;
    out.reserve(APoints.size());
    for (const TGeoPoint &g : APoints)
        out.append(TGeoVertex{g, std::nullopt, {}, std::nullopt});
    return out;
}
}

TGeoFeature FeatureOf(const TUserObject &AObject)
{
    TGeoFeature f;
    f.Name = AObject.Name();
    f.Description = AObject.Description();
    f.Color = quint32(AObject.Color());
    f.Visible = AObject.Visible();
    f.ObjectType = AObject.TypeName();
    // A point is tried first, then any TUserLine; an object that is neither keeps the record's
    // default kind and has no parts.
    if (const auto *pt = dynamic_cast<const TUserPoint *>(&AObject)) {
        f.Kind = TGeoKind::Point;
        f.Parts = {verticesOf({pt->Point()})};
    } else if (const auto *line = dynamic_cast<const TUserLine *>(&AObject)) {
        f.Kind = line->Closed() ? TGeoKind::Polygon : TGeoKind::Line;
        f.Parts = {verticesOf(line->Points())};
    }
    return f;
}

TUserObjectList ObjectsFrom(const TGeoFileContents &AContents, const QString &AFormat, TProgressTracker &AProgress)
{
    // A file fault is raised before any object is built, so a partly read file yields nothing.
    if (AContents.Fault)
        throw *AContents.Fault;
    TUserObjectList out;
    out.reserve(size_t(AContents.Features.size()));
    const qint64 total = AContents.Features.size();
    qint64 index = 0;
    for (const TGeoFeature &f : AContents.Features) {
        std::unique_ptr<TUserObject> obj;
        // A record that carries native JSON comes from the program's own array and is rebuilt
        // through the object's FromJson, not from its geometry.
        if (!f.Native.is_null()) {
            // the long part of the JSON array: its reader only parsed it
            AProgress.Step(index++, total);
            obj = TUserObject::CreateByTypeName(JsonFile::str(f.Native, "type"));
            // An entry whose "type" names no known object is skipped without error.
            if (obj) {
                obj->FromJson(f.Native);   // EMapEngineError on a malformed entry
                out.push_back(std::move(obj));
            }
            continue;
        }
        if (const TGeoVertex *v = f.Vertex()) {
            auto pt = std::make_unique<TUserPoint>();
            pt->SetPoint(v->Position);
            obj = std::move(pt);
        } else if (f.IsLine() || f.Kind == TGeoKind::Polygon) {
            auto line = std::make_unique<TUserLine>();
            line->SetClosed(f.Kind == TGeoKind::Polygon);
            // A polygon keeps only its first part as the closed line, while a line takes every
            // position of the record.
            line->SetPoints(f.Kind == TGeoKind::Polygon ? f.FirstPart() : f.Positions());
            obj = std::move(line);
        } else {
            continue;
        }
        obj->SetName(f.Name);
        obj->SetDescription(f.Description);
        // Colour and visibility are set only when the record has them, so otherwise the new object
        // keeps its own defaults.
        if (f.Color)
            obj->SetColor(TAlphaColor(*f.Color));
        if (f.Visible)
            obj->SetVisible(*f.Visible);
        out.push_back(std::move(obj));
    }
    AProgress.Finish();
    // Checked after the loop, so a file whose records were all skipped counts as having no
    // objects.
    if (out.empty())
        throw EFormatError(QStringLiteral("В файле %1 нет объектов для импорта.").arg(AFormat));
    return out;
}

} // namespace ObjectFormats

namespace {

QString formatName(TGeoFormats::TGeoFormat AFormat)
{
    switch (AFormat) {
    case TGeoFormats::gfGeoJSON: return QStringLiteral("GeoJSON");
    case TGeoFormats::gfGPX: return QStringLiteral("GPX");
    case TGeoFormats::gfKML: return QStringLiteral("KML");
    // The program's own array is the one format with no case of its own, so it gets the name after
    // the switch.
    case TGeoFormats::gfJSON: break;
    }
    return QStringLiteral("JSON");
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
    // Any other extension, or none, is treated as the JSON array.
    return gfJSON;
}

QByteArray TGeoFormats::ExportToBytes(TGeoFormat AFormat, const TUserObjectList &AObjects,
                                      const TFormatProgress &AProgress)
{
    TProgressTracker p(AProgress);
    switch (AFormat) {
    case gfGeoJSON: {
        TGeoJsonWriter w(TGeoJsonOptions::Objects());
        ExportEach(AObjects, p, [&](const TUserObject &o) { w.Add(FeatureOf(o)); });
        return w.Finish(true);
    }
    case gfGPX: {
        TGpxWriter w(TGpxOptions::Objects());
        ExportEach(AObjects, p, [&](const TUserObject &o) { w.Add(FeatureOf(o)); });
        return w.Finish();
    }
    case gfKML: {
        TKmlWriter w(TKmlOptions::Objects());
        ExportEach(AObjects, p, [&](const TUserObject &o) {
            TGeoFeature f = FeatureOf(o);
            f.Description.clear();   // the objects' KML files have never carried descriptions
            w.Add(f);
        });
        return w.Finish();
    }
    // The JSON array is handled after the switch, storing each object's full ToJson rather than a
    // record.
    case gfJSON: break;
    }
    OJson arr = OJson::array();
    ExportEach(AObjects, p, [&](const TUserObject &o) { arr.push_back(o.ToJson()); });
    return JsonFile::dump(arr, 2, true);
}

TUserObjectList TGeoFormats::ImportFromBytes(TGeoFormat AFormat, const QByteArray &ABytes,
                                             const TFormatProgress &AProgress)
{
    // Built once on first use and shared by later calls; local statics are initialized
    // thread-safely, and Read is used here through a const reference.
    static const TGeoJsonReader geoJson;
    static const TGpxReader gpx;
    static const TKmlReader kml;
    static const TJsonArrayReader jsonArray;
    // Defaults to the JSON array reader, so only the three named formats replace it.
    const TGeoReader *reader = &jsonArray;
    switch (AFormat) {
    case gfGeoJSON: reader = &geoJson; break;
    case gfGPX: reader = &gpx; break;
    case gfKML: reader = &kml; break;
    case gfJSON: break;
    }
    TProgressTracker p(AProgress);
    return ObjectsFrom(reader->Read(ABytes, p), formatName(AFormat), p);
}

void TGeoFormats::ExportObjects(const QString &AFileName, const TUserObjectList &AObjects,
                                const TFormatProgress &AProgress)
{
    const QByteArray bytes = ExportToBytes(DetectFormat(AFileName), AObjects, AProgress);
    // As in the GIS export: cancelling during the build leaves the target file untouched.
    if (AProgress.Cancel && AProgress.Cancel->load())
        throw EFormatError::Cancelled();
    WriteExportFile(AFileName, bytes);
}

TUserObjectList TGeoFormats::ImportObjects(const QString &AFileName, const TFormatProgress &AProgress)
{
    // The whole file is read before the format is applied.
    const QByteArray bytes = ReadImportFile(AFileName);
    return ImportFromBytes(DetectFormat(AFileName), bytes, AProgress);
}
