/*
 * Reads GeoJSON and the plain JSON array of user objects. Both decode the bytes as TextFile does
 * and parse them with JsonFile, turning a parse failure into EFormatError. GeoJSON features pass
 * one by one through TFeatureParse, which either fills a record or sets a message. The first
 * failing feature stops the loop and becomes the contents' Fault, and the features before it are
 * kept. The array reader keeps each object whole in Native.
 */
#include "GeoReaders.h"
#include "TextFile.h"
#include <cmath>

namespace {

// A syntax error ends the reading at once by exception, carrying JsonFile's message. No partial
// contents are returned.
OJson parse(const QByteArray &ABytes, const QString &AFormat)
{
    OJson j;
    QString error;
    if (!JsonFile::parse(TextFile::decode(ABytes), j, &error))
        throw EFormatError::NotJson(AFormat, error);
    return j;
}

// A colour read from a number: to the nearest whole number, kept in 32 bits; nothing when the
// value is not a number or lies outside what 32 bits (signed or unsigned) can hold.
std::optional<quint32> colourFrom(const OJson &AValue)
{
    if (!AValue.is_number())
        return std::nullopt;
    // Rounding comes first, so 4294967295.4 still fits. The signed range is accepted so a colour
    // written as a signed integer comes back: -16777216 goes through qint64 to 0xFF000000.
    const double d = std::round(AValue.get<double>());
    if (!std::isfinite(d) || d < -2147483648.0 || d > 4294967295.0)
        return std::nullopt;
    return quint32(qint64(d));
}

// One GeoJSON feature: a reason when it cannot be read.
class TFeatureParse
{
public:
    // Holds a reference to the JSON feature, which must outlive this object. ANumber is the
    // feature's number as shown in messages.
    TFeatureParse(const OJson &AFeature, qsizetype ANumber) : FJson(AFeature), FNumber(ANumber) {}
    // False with Fault set for a feature that cannot be read.
    bool Read(TGeoFeature &AOut);
    QString Fault;

private:
    bool Fail(const QString &AWhat)
    {
        // AWhat starts with its own punctuation or blank, so it is appended directly after the
        // number.
        Fault = QStringLiteral("Объект GeoJSON № %1%2").arg(FNumber).arg(AWhat);
        return false;
    }
    // A position of two numbers or more; nothing for one of fewer members; false for members that
    // are not numbers.
    bool Position(const OJson &APos, std::optional<TGeoVertex> &AOut);
    bool Ring(const OJson &APositions, QList<TGeoVertex> &AOut);

    const OJson &FJson;
    qsizetype FNumber;
};

bool TFeatureParse::Position(const OJson &APos, std::optional<TGeoVertex> &AOut)
{
    AOut.reset();
    // A value that is not an array or has fewer than two members gives no vertex and no failure,
    // so the caller simply drops it.
    if (!APos.is_array() || APos.size() < 2)
        return true;
    if (!APos[0].is_number() || !APos[1].is_number())
        return Fail(QStringLiteral(": координаты не являются числами."));
    TGeoVertex v;
    // GeoJSON orders [lon, lat] while TGeoPoint takes lat first, so [37.6, 55.7, 150] gives Lat
    // 55.7, Lon 37.6 and Elevation 150. A non-numeric third member is ignored, as are members past
    // the third.
    v.Position = TGeoPoint{APos[1].get<double>(), APos[0].get<double>()};
    if (APos.size() >= 3 && APos[2].is_number())
        v.Elevation = APos[2].get<double>();
    AOut = v;
    return true;
}

bool TFeatureParse::Ring(const OJson &APositions, QList<TGeoVertex> &AOut)
{
    // A line or ring that is not an array yields no vertices and no failure. Short positions
    // inside are skipped, but a non-numeric one fails the whole feature.
    if (!APositions.is_array())
        return true;
    AOut.reserve(qsizetype(APositions.size()));
    std::optional<TGeoVertex> v;
    for (const OJson &pos : APositions) {
        if (!Position(pos, v))
            return false;
        if (v)
            AOut.append(*v);
    }
    return true;
}

bool TFeatureParse::Read(TGeoFeature &AOut)
{
    if (!FJson.is_object())
        return Fail(QStringLiteral(" не является объектом JSON."));
    const auto geom = FJson.find("geometry");
    const auto props = FJson.find("properties");
    if (geom == FJson.end())
        return Fail(QStringLiteral(": нет члена \"geometry\"."));
    if (props == FJson.end())
        return Fail(QStringLiteral(": нет члена \"properties\"."));
    // Properties are read before the geometry, so a feature with a null or unsupported geometry
    // still keeps its name and colour. Properties that are not an object are ignored.
    if (props->is_object()) {
        AOut.Name = JsonFile::str(*props, "name");
        AOut.Description = JsonFile::str(*props, "description");
        AOut.ObjectType = JsonFile::str(*props, "type");
        if (const auto c = props->find("color"); c != props->end())
            AOut.Color = colourFrom(*c);
        // A visible value that is not a JSON boolean leaves Visible unset.
        if (const auto v = props->find("visible"); v != props->end() && v->is_boolean())
            AOut.Visible = v->get<bool>();
    }
    if (!geom->is_object())   // null geometry (allowed by GeoJSON): nothing to draw
        return true;
    const QString type = JsonFile::str(*geom, "type");
    const bool point = type == QLatin1String("Point"), line = type == QLatin1String("LineString"),
               polygon = type == QLatin1String("Polygon");
    // Other geometry types, such as MultiPoint or GeometryCollection, keep Kind None without
    // failing.
    if (!point && !line && !polygon)
        return true;
    const auto coords = geom->find("coordinates");
    if (coords == geom->end())
        return Fail(QStringLiteral(": нет координат \"coordinates\"."));
    if (!coords->is_array())
        return Fail(QStringLiteral(": \"coordinates\" должен быть массивом."));
    if (point) {
        std::optional<TGeoVertex> v;
        if (!Position(*coords, v))
            return false;
        // A point whose position has fewer than two members stays Kind None with no parts.
        if (v) {
            AOut.Kind = TGeoKind::Point;
            AOut.Parts = {{*v}};
        }
    } else if (line) {
        AOut.Kind = TGeoKind::Line;
        AOut.Parts = {{}};
        // One empty part is created first so Ring appends into it. If Ring fails, the record
        // already has Kind Line when the Fault is returned.
        return Ring(*coords, AOut.Parts.first());
    } else {
        AOut.Kind = TGeoKind::Polygon;
        // Each ring becomes its own part, in the order given, the outer ring first. A ring that is
        // not an array becomes an empty part.
        for (const OJson &ring : *coords) {
            AOut.Parts.append(QList<TGeoVertex>());
            if (!Ring(ring, AOut.Parts.last()))
                return false;
        }
    }
    return true;
}

} // namespace

template <>
TGeoFileContents TGeoJsonReader::Read(const QByteArray &ABytes, FormatFiles::TProgressTracker &AProgress) const
{
    const QString format = QStringLiteral("GeoJSON");
    const OJson root = parse(ABytes, format);
    TGeoFileContents out;
    // A top level that is not an object is reported as Empty with a Fault rather than thrown. A
    // collection without a features array, by contrast, throws.
    if (!root.is_object()) {
        out.Empty = true;
        out.Fault = EFormatError(QStringLiteral("Файл GeoJSON должен содержать объект JSON (FeatureCollection)."));
        return out;
    }
    const auto feats = root.find("features");
    if (feats == root.end())
        throw EFormatError(QStringLiteral("В файле GeoJSON нет списка объектов \"features\"."));
    if (!feats->is_array())
        throw EFormatError(QStringLiteral("В файле GeoJSON \"features\" должен быть массивом."));
    const qint64 total = qint64(feats->size());
    out.Features.reserve(total);
    qsizetype number = 0;
    for (const OJson &f : *feats) {
        // The progress step gets the 0-based index before the increment, while the parser gets the
        // number after it, so messages count from 1.
        AProgress.Step(number++, total);
        TGeoFeature feature;
        TFeatureParse parse(f, number);
        if (!parse.Read(feature)) {
            out.Fault = EFormatError(parse.Fault);
            break;
        }
        out.Features.append(std::move(feature));
    }
    return out;
}

template <>
TGeoFileContents TJsonArrayReader::Read(const QByteArray &ABytes, FormatFiles::TProgressTracker &) const
{
    OJson root = parse(ABytes, QStringLiteral("JSON"));
    if (!root.is_array())
        throw EFormatError(QStringLiteral("Файл JSON должен содержать массив объектов."));
    TGeoFileContents out;
    out.Features.reserve(qsizetype(root.size()));
    qsizetype number = 0;
    // root is a non-const copy, so each object can be moved into Native rather than copied. The
    // loop stops at the first entry that is not an object, and progress is never stepped.
    for (OJson &e : root) {
        ++number;
        if (!e.is_object()) {
            out.Fault = EFormatError(QStringLiteral("Элемент № %1 файла JSON не является объектом.").arg(number));
            break;
        }
        TGeoFeature feature;
        feature.Native = std::move(e);
        out.Features.append(std::move(feature));
    }
    return out;
}
