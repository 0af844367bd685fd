/*
 * Converts one point record to and from its two JSON shapes. The lenient pair serves
 * "points.json": a missing or unusable member becomes its default. The strict pair serves the
 * full-data files: the first bad member stops reading and leaves a Russian reason in AError. The
 * helpers in the unnamed namespace serve only the file form (fileInt, fileNumber) and the messages
 * (quoted). Neither reader takes Zone from the JSON: the strict reader derives it from Y, and the
 * lenient one leaves it at 0.
 */
#include "PointJson.h"
#include "uZoneConvert42.h"
#include <cmath>
#include <limits>

namespace {

// An integer member of "points.json": a JSON integer that fits 32 bits, otherwise the default.
std::int32_t fileInt(const OJson &AObject, const char *AKey, std::int32_t AFallback = 0)
{
    auto it = AObject.find(AKey);
    if (it == AObject.end())
        return AFallback;
    // Non-negative integers are tested as unsigned first, so a value such as 3000000000 falls back
    // to the default instead of being cut to 32 bits. A float such as 3.0, or a string, matches
    // neither branch and also falls back.
    if (it->is_number_unsigned()) {
        const auto v = it->get<OJson::number_unsigned_t>();
        return v <= OJson::number_unsigned_t(std::numeric_limits<std::int32_t>::max()) ? std::int32_t(v) : AFallback;
    }
    if (it->is_number_integer()) {
        const auto v = it->get<OJson::number_integer_t>();
        return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()
                   ? std::int32_t(v)
                   : AFallback;
    }
    return AFallback;
}

// A coordinate of "points.json": a whole number of metres is written as an integer
// ("x": 6000000), any other value in the shortest form that reads back to the same double.
OJson fileNumber(double v)
{
    constexpr double kExact = 9007199254740992.0;   // 2^53: every whole double below is exact
    // Example: 6000000.0 becomes the integer 6000000, while 6000000.25, NaN or an infinity take
    // the double path. The 2^53 bound keeps the cast to int64 exact.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < kExact)
        return OJson(static_cast<std::int64_t>(v));
    return OJson(v);
}

// Wraps a member or section name in guillemets for the Russian messages, e.g. «Points».
QString quoted(const char *AName) { return QStringLiteral("«") + QString::fromUtf8(AName) + QStringLiteral("»"); }

} // namespace

namespace PointJson {

OJson ToFileJson(const TPointRecord &APoint)
{
    OJson item = OJson::object();
    item["id"] = APoint.ID;
    item["type"] = std::int32_t(APoint.PointType);
    item["name"] = JsonFile::toStd(APoint.Name);
    item["x"] = fileNumber(APoint.X);
    item["y"] = fileNumber(APoint.Y);
    item["height"] = fileNumber(APoint.Height);
    return item;
}

TPointRecord FromFileJson(const OJson &AItem)
{
    TPointRecord p;
    // An "id" that is absent, fractional or outside 32 bits reads as 0.
    p.ID = fileInt(AItem, "id");
    const std::int32_t type = fileInt(AItem, "type");
    // an ordinal no kind has reads as the default kind, like any other wrong value
    p.PointType = type >= ptKNP && type <= ptTarget ? TPointType(type) : ptKNP;
    p.Name = JsonFile::str(AItem, "name");
    p.X = JsonFile::num(AItem, "x");
    p.Y = JsonFile::num(AItem, "y");
    p.Height = JsonFile::num(AItem, "height");
    // Zone stays at its default 0 here.
    return p;
}

OJson ToFullDataJson(const TPointRecord &APoint)
{
    OJson o = OJson::object();
    o["ID"] = APoint.ID;
    o["PointType"] = std::int32_t(APoint.PointType);
    o["Name"] = JsonFile::toStd(APoint.Name);
    // Unlike the file form, the coordinates are stored as the doubles themselves, without
    // fileNumber's integer form.
    o["X"] = APoint.X;
    o["Y"] = APoint.Y;
    o["Height"] = APoint.Height;
    o["Zone"] = APoint.Zone;
    return o;
}

bool FromFullDataJson(const OJson &AItem, qsizetype AIndex, const char *ASection, TPointRecord &APoint,
                      QString &AError)
{
    // AIndex counts from 0 and the message from 1: element 0 of "Points" reads "точка 1 в
    // «Points»".
    const QString where = QStringLiteral("точка %1 в %2").arg(AIndex + 1).arg(quoted(ASection));
    if (!AItem.is_object()) {
        AError = where + QStringLiteral(" не является объектом.");
        return false;
    }
    // member sets AError and returns null when the key is absent. integer and number add their own
    // message only when the key exists but holds the wrong kind of value, so each failure carries
    // exactly one reason.
    auto member = [&](const char *name) -> const OJson * {
        auto it = AItem.find(name);
        if (it == AItem.end()) {
            AError = where + QStringLiteral(": нет поля ") + quoted(name) + u'.';
            return nullptr;
        }
        return &*it;
    };
    auto integer = [&](const char *name, std::int32_t &out) {
        const OJson *v = member(name);
        if (!v)
            return false;
        if (!JsonFile::int32(*v, out)) {
            AError = where + QStringLiteral(": поле ") + quoted(name) + QStringLiteral(" должно быть целым числом.");
            return false;
        }
        return true;
    };
    auto number = [&](const char *name, double &out) {
        const OJson *v = member(name);
        if (!v)
            return false;
        if (!v->is_number() || !std::isfinite(v->get<double>())) {
            AError = where + QStringLiteral(": поле ") + quoted(name) + QStringLiteral(" должно быть числом.");
            return false;
        }
        out = v->get<double>();
        return true;
    };

    TPointRecord p;
    std::int32_t type = 0, zone = 0;
    // Members are checked in a fixed order (ID, PointType, Name, X, Y, Height, Zone), and the
    // first failure is the one reported. APoint is untouched on every false return, because the
    // record is built in p and moved out only at the end.
    if (!integer("ID", p.ID) || !integer("PointType", type))
        return false;
    if (type < ptKNP || type > ptTarget) {
        AError = where + QStringLiteral(": неизвестный тип точки %1.").arg(type);
        return false;
    }
    p.PointType = TPointType(type);
    const OJson *name = member("Name");
    if (!name)
        return false;
    if (!name->is_string()) {
        AError = where + QStringLiteral(": поле «Name» должно быть строкой.");
        return false;
    }
    p.Name = JsonFile::fromStd(name->get<std::string>());
    // "Zone" must be present and an integer, but the value read into zone goes no further: the
    // record's zone is taken from Y just after.
    if (!number("X", p.X) || !number("Y", p.Y) || !number("Height", p.Height) || !integer("Zone", zone))
        return false;
    p.Zone = ZoneFromY(p.Y);
    APoint = std::move(p);
    return true;
}

}
