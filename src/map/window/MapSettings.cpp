/*
 * Reads, writes, exports and compares the [Map] keys by walking one table, kMapKeys, where each
 * entry pairs a key name with a pointer to a TMapSettings member. At each step, std::visit on that
 * pointer picks the integer, number, boolean or string handling. Read keeps a default unless the
 * text parses as its kind and lies within the entry's range. The full-data functions walk only the
 * carried entries, in FullDataOrder sequence, and the writer and comparer expect an object that
 * CheckFullDataJson has passed.
 */
#include "MapSettings.h"
#include "AppInfo.h"
#include "AppPaths.h"
#include "IniFile.h"
#include "Numbers.h"
#include "uTileDownloader.h"

#include <array>
#include <cmath>
#include <limits>
#include <variant>

namespace {

const QString kMapSection = QStringLiteral("Map");

using TMember = std::variant<int TMapSettings::*, double TMapSettings::*, bool TMapSettings::*,
                             QString TMapSettings::*>;

// One key of [Map]: its name, where it lives in TMapSettings (which gives its kind), the range
// outside which an integer or a number reads as the default, and its place in the full-data
// "MapSettings" object (-1: not carried). Listed in the order Write adds them to a new file.
struct TMapKey
{
    // Serves both as the INI key and as the member name in the full-data JSON object.
    const char *Name;
    TMember Member;
    // Min and Max are checked only for integer and number members; string and boolean entries give
    // 0, 0 only to reach the FullDataOrder field.
    double Min = -std::numeric_limits<double>::infinity();
    double Max = std::numeric_limits<double>::infinity();
    int FullDataOrder = -1;
};

constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

// The ranges at work: LastZoom=25 exceeds 22 and MemCacheMB=0 falls below 1, so both read as their
// defaults, 10 and 64.
const TMapKey kMapKeys[] = {
    {"CoordFormat", &TMapSettings::CoordFormat, 0, 0, 5},
    {"CoordType", &TMapSettings::CoordType},
    {"UseCache", &TMapSettings::UseCache, 0, 0, 4},
    {"MapSource", &TMapSettings::MapSource, kIntMin, kIntMax, 0},
    {"LastCenterLat", &TMapSettings::LastCenterLat, -90, 90, 7},
    {"LastCenterLon", &TMapSettings::LastCenterLon, -180, 180, 8},
    {"LastZoom", &TMapSettings::LastZoom, kIntMin, 22, 9},
    {"CacheMode", &TMapSettings::CacheMode, cmCacheThenInternet, cmInternetOnly, 1},
    {"MemCacheMB", &TMapSettings::MemCacheMB, 1, 65536, 2},
    {"DiskCacheMB", &TMapSettings::DiskCacheMB, 1, 16 * 1024 * 1024, 3},
    {"CoordSystemIndex", &TMapSettings::CoordSystemIndex, kIntMin, kIntMax, 6},
    {"ShowUserObjects", &TMapSettings::ShowUserObjects, 0, 0, 10},
};
// Must equal the count of entries with FullDataOrder ≥ 0, whose orders run 0 … 10, each once;
// CarriedKeys fills its array by those orders, and every full-data loop dereferences all
// kCarriedKeys slots.
constexpr int kCarriedKeys = 11;

// Merges the lambdas given to std::visit into one callable with an operator() per member-pointer
// kind; the deduction guide below lets the braces name no template arguments.
template <class... F>
struct TOverload : F... { using F::operator()...; };
template <class... F>
TOverload(F...) -> TOverload<F...>;

QString KeyOf(const char *AName) { return QLatin1String(AName); }

QString Text(const IniFile &AIni, const char *AKey)
{
    return AIni.readString(kMapSection, KeyOf(AKey));
}

// An integer as written; anything else gives the default.
int ReadInt(const IniFile &AIni, const char *AKey, int ADefault)
{
    bool ok = false;
    // Trimmed first, so " 12 " gives 12, while "12.5" or "abc" fails toInt and gives ADefault.
    const int v = Text(AIni, AKey).trimmed().toInt(&ok);
    return ok ? v : ADefault;
}

// "1"/"0" as written; any other integer reads as its truth, "true"/"false" as themselves.
bool ReadBool(const IniFile &AIni, const char *AKey, bool ADefault)
{
    const QString text = Text(AIni, AKey).trimmed();
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok)
        return v != 0;
    // The words are compared without case, so "TRUE" and "False" count too; "yes", an empty value
    // or any other text keeps ADefault.
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return ADefault;
}

// The keys of the full-data object in its order.
const TMapKey *const *CarriedKeys()
{
    // Built once, on the first call: each carried entry lands at the index of its FullDataOrder,
    // so MapSource (0) comes first and ShowUserObjects (10) last, whatever their places in
    // kMapKeys.
    static const auto keys = [] {
        std::array<const TMapKey *, kCarriedKeys> out{};
        for (const TMapKey &k : kMapKeys)
            if (k.FullDataOrder >= 0)
                out[std::size_t(k.FullDataOrder)] = &k;
        return out;
    }();
    return keys.data();
}

bool IsInt(const OJson &AValue)
{
    if (!AValue.is_number_integer())
        return false;
    const auto v = AValue.get<long long>();
    // Checked through long long so that an integer too large for int, such as 3000000000, is
    // refused rather than cut down.
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

} // namespace

TMapSettings TMapSettings::Read(const IniFile &AIni)
{
    // Starts from the struct's defaults; each visitor passes the current value as its fallback, so
    // a missing or unreadable key keeps its default.
    TMapSettings s;
    for (const TMapKey &k : kMapKeys)
        std::visit(TOverload{
                       [&](int TMapSettings::*m) {
                           const int v = ReadInt(AIni, k.Name, s.*m);
                           // A parsed integer outside [Min, Max] is dropped, not clamped, and the
                           // member keeps its default.
                           if (v >= k.Min && v <= k.Max)
                               s.*m = v;
                       },
                       [&](double TMapSettings::*m) {
                           bool ok = false;
                           const double v = Numbers::parse(Text(AIni, k.Name), &ok);
                           // LastCenterLat=91 lies outside −90 … 90 and keeps 55.7558; a
                           // non-finite result is refused as well.
                           if (ok && std::isfinite(v) && v >= k.Min && v <= k.Max)
                               s.*m = v;
                       },
                       [&](bool TMapSettings::*m) { s.*m = ReadBool(AIni, k.Name, s.*m); },
                       [&](QString TMapSettings::*m) { s.*m = AIni.readString(kMapSection, KeyOf(k.Name), s.*m); },
                   },
                   k.Member);
    return s;
}

void TMapSettings::Write(IniFile &AIni) const
{
    for (const TMapKey &k : kMapKeys)
        std::visit(TOverload{
                       [&](int TMapSettings::*m) { AIni.writeInteger(kMapSection, KeyOf(k.Name), this->*m); },
                       [&](double TMapSettings::*m) { AIni.writeFloat(kMapSection, KeyOf(k.Name), this->*m); },
                       [&](bool TMapSettings::*m) { AIni.writeBool(kMapSection, KeyOf(k.Name), this->*m); },
                       [&](QString TMapSettings::*m) { AIni.writeString(kMapSection, KeyOf(k.Name), this->*m); },
                   },
                   k.Member);
}

OJson TMapSettings::ToFullDataJson() const
{
    OJson o = OJson::object();
    const TMapKey *const *keys = CarriedKeys();
    // Walks by FullDataOrder, so members are added from MapSource to ShowUserObjects, and
    // CoordType is never added.
    for (int i = 0; i < kCarriedKeys; ++i) {
        const TMapKey &k = *keys[i];
        std::visit(TOverload{
                       [&](int TMapSettings::*m) { o[k.Name] = this->*m; },
                       [&](double TMapSettings::*m) { o[k.Name] = this->*m; },
                       [&](bool TMapSettings::*m) { o[k.Name] = this->*m; },
                       [&](QString TMapSettings::*m) { o[k.Name] = JsonFile::toStd(this->*m); },
                   },
                   k.Member);
    }
    return o;
}

bool TMapSettings::CheckFullDataJson(const OJson &ASettings, QString &AError)
{
    const TMapKey *const *keys = CarriedKeys();
    for (int i = 0; i < kCarriedKeys; ++i) {
        const TMapKey &k = *keys[i];
        const auto it = ASettings.find(k.Name);
        const bool good =
            it != ASettings.end()
            && std::visit(TOverload{
                              [&](int TMapSettings::*) { return IsInt(*it); },
                              [&](double TMapSettings::*) { return it->is_number() && std::isfinite(it->get<double>()); },
                              [&](bool TMapSettings::*) { return it->is_boolean(); },
                              [&](QString TMapSettings::*) { return it->is_string(); },
                          },
                          k.Member);
        if (!good) {
            // Only the first failing key, in full-data order, is named; a missing key and a key of
            // the wrong kind give the same message.
            AError = QStringLiteral("в разделе «MapSettings» нет значения «%1» нужного вида").arg(KeyOf(k.Name));
            return false;
        }
    }
    return true;
}

void TMapSettings::WriteFullDataJson(IniFile &AIni, const OJson &ASettings)
{
    const TMapKey *const *keys = CarriedKeys();
    for (int i = 0; i < kCarriedKeys; ++i) {
        const TMapKey &k = *keys[i];
        const QString key = KeyOf(k.Name);
        // Each value is read with get<> of its kind, untested, so the object must have passed
        // CheckFullDataJson first. No range is applied here: LastZoom 30 is stored as given and
        // later reads as the default.
        const OJson &v = ASettings[k.Name];
        std::visit(TOverload{
                       [&](int TMapSettings::*) { AIni.writeInteger(kMapSection, key, v.get<int>()); },
                       [&](double TMapSettings::*) { AIni.writeFloat(kMapSection, key, v.get<double>()); },
                       [&](bool TMapSettings::*) { AIni.writeBool(kMapSection, key, v.get<bool>()); },
                       [&](QString TMapSettings::*) {
                           AIni.writeString(kMapSection, key, JsonFile::fromStd(v.get<std::string>()));
                       },
                   },
                   k.Member);
    }
}

bool TMapSettings::SameAsFullDataJson(const IniFile &AIni, const OJson &ASettings)
{
    const TMapKey *const *keys = CarriedKeys();
    for (int i = 0; i < kCarriedKeys; ++i) {
        const TMapKey &k = *keys[i];
        // Compares text, not meaning: a value Read would accept still counts as different when
        // spelled otherwise, e.g. "true" against the "1" a true value is compared with, or "64.0"
        // against "64".
        const QString text = Text(AIni, k.Name);
        const OJson &v = ASettings[k.Name];
        const bool same = std::visit(
            TOverload{
                [&](int TMapSettings::*) { return text.trimmed() == QString::number(v.get<int>()); },
                [&](double TMapSettings::*) { return text.trimmed() == Numbers::toText(v.get<double>()); },
                [&](bool TMapSettings::*) {
                    return text.trimmed() == (v.get<bool>() ? QLatin1String("1") : QLatin1String("0"));
                },
                [&](QString TMapSettings::*) { return text == JsonFile::fromStd(v.get<std::string>()); },
            },
            k.Member);
        if (!same)
            return false;
    }
    return true;
}

TMapOptions TMapOptions::Read(const IniFile &AIni)
{
    TMapOptions o;
    // Read through ReadBool, so these keys accept the same integer and true/false spellings as the
    // twelve keys.
    o.ShowKmGrid = ReadBool(AIni, "ShowKmGrid", o.ShowKmGrid);
    o.ExactSK42 = ReadBool(AIni, "ExactSK42", o.ExactSK42);
    return o;
}

void TMapOptions::Write(IniFile &AIni) const
{
    AIni.writeBool(kMapSection, QStringLiteral("ShowKmGrid"), ShowKmGrid);
    AIni.writeBool(kMapSection, QStringLiteral("ExactSK42"), ExactSK42);
}

namespace MapSettingsFile {

QString Path()
{
    return AppPaths::documentsFile(AppInfo::SettingsFileName());
}

bool HasKey(const IniFile &AIni, const char *AKey)
{
    return AIni.valueExists(kMapSection, KeyOf(AKey));
}

}
