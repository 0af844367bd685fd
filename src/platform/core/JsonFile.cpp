/*
 * Parses JSON text into an ordered_json through nlohmann's event (SAX) interface, with
 * TOrderedBuilder keeping a stack of the open arrays and objects. A key event picks the member
 * slot that the following value event fills, while array values are appended. Errors come back as
 * one message that carries a line and column worked out from the byte offset. dump, write and read
 * wrap the text in or out of files around parse, and str, num and int32 read single members by
 * returning a fallback or false instead of throwing.
 */
#include "JsonFile.h"
#include "AtomicFile.h"
#include "TextFile.h"
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

namespace JsonFile {

namespace {

// Builds the ordered value from the parser's events. ordered_json's own builder looks every
// member name up by a linear search of the object, which makes an object of n members cost n²;
// here small objects are searched directly and bigger ones through a hash of their names.
class TOrderedBuilder
{
public:
    using string_t = OJson::string_t;
    using number_integer_t = OJson::number_integer_t;
    using number_unsigned_t = OJson::number_unsigned_t;
    using number_float_t = OJson::number_float_t;
    using binary_t = OJson::binary_t;

    // The root is filled through the reference. The text and its size serve only where(), to turn
    // an error offset into a line and column.
    TOrderedBuilder(OJson &root, const char *text, std::size_t size) : FRoot(root), FText(text), FSize(size) {}

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(number_integer_t v) { return value(v); }
    bool number_unsigned(number_unsigned_t v) { return value(v); }
    // The number's source text is ignored, and the value is stored as a double.
    bool number_float(number_float_t v, const string_t &) { return value(v); }
    bool string(string_t &v) { return value(std::move(v)); }
    // Returning false ends the parse; with FError left empty, parseUtf8 reports its general
    // message.
    bool binary(binary_t &) { return false; }   // JSON text has none

    // The size hint from the parser is not used; containers grow as members arrive.
    bool start_object(std::size_t) { return open(OJson::object()); }
    bool start_array(std::size_t) { return open(OJson::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t &name)
    {
        // Keys only arrive inside an object, so the innermost frame is that object.
        TFrame &f = FStack.back();
        // the members as the vector the ordered map is, to append and index without its search
        auto &members = static_cast<OJson::object_t::Container &>(*f.Container->get_ptr<OJson::object_t *>());
        // The hash is built once, when a key arrives at an object that already has kLinearLimit
        // (16) members; all 16 are loaded so that later lookups cover every earlier name.
        if (!f.Index && members.size() >= kLinearLimit) {
            f.Index = std::make_unique<std::unordered_map<string_t, std::size_t>>();
            f.Index->reserve(members.size() * 2);
            for (std::size_t i = 0; i < members.size(); ++i)
                f.Index->emplace(members[i].first, i);
        }
        std::size_t at = members.size();
        if (f.Index) {
            // emplace leaves an existing entry alone, so a repeated name gets back its first
            // index. Only a new name yields members.size(), which appends it below.
            auto [it, added] = f.Index->emplace(name, members.size());
            at = it->second;
        } else {
            for (std::size_t i = 0; i < members.size(); ++i)
                if (members[i].first == name) {
                    at = i;
                    break;
                }
        }
        if (at == members.size())
            members.emplace_back(std::move(name), nullptr);
        // The value event that comes right after this key writes through FSlot, or opens its
        // container there.
        FSlot = &members[at].second;   // a repeated name: its first place, its last value
        return true;
    }

    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &)
    {
        // `position` counts the characters read, the offending one included
        FError = QStringLiteral("Ошибка разбора JSON: неверный текст в %1.").arg(where(position > 0 ? position - 1 : 0));
        return false;
    }

    QString Error() const { return FError; }

private:
    static constexpr std::size_t kLinearLimit = 16;
    struct TFrame {
        OJson *Container;
        std::unique_ptr<std::unordered_map<string_t, std::size_t>> Index;
    };

    template <typename T> OJson *place(T &&v)
    {
        // With no open container the value is the whole document.
        if (FStack.empty()) {
            FRoot = OJson(std::forward<T>(v));
            return &FRoot;
        }
        OJson *c = FStack.back().Container;
        if (c->is_array()) {
            auto &items = *c->get_ptr<OJson::array_t *>();
            items.emplace_back(std::forward<T>(v));
            return &items.back();
        }
        *FSlot = OJson(std::forward<T>(v));
        return FSlot;
    }
    template <typename T> bool value(T &&v)
    {
        place(std::forward<T>(v));
        return true;
    }
    bool open(OJson &&container)
    {
        // The stack holds the containers already open, so with MaxDepth 64 the 65th nested
        // container is refused before it is placed.
        if (FStack.size() >= std::size_t(MaxDepth)) {
            FError = QStringLiteral("Ошибка разбора JSON: вложенность глубже %1 уровней.").arg(MaxDepth);
            return false;
        }
        FStack.push_back(TFrame{place(std::move(container)), nullptr});
        return true;
    }
    bool close()
    {
        FStack.pop_back();
        return true;
    }
    QString where(std::size_t offset) const
    {
        int line = 1, column = 1;
        for (std::size_t i = 0; i < offset && i < FSize; ++i) {
            if (FText[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(FText[i]) & 0xC0) != 0x80) {
                ++column;   // characters, not the bytes of UTF-8 sequences
            }
        }
        return QStringLiteral("строке %1, столбце %2").arg(line).arg(column);
    }

    OJson &FRoot;
    const char *FText;
    std::size_t FSize;
    std::vector<TFrame> FStack;
    OJson *FSlot = nullptr;
    QString FError;
};

} // namespace

QByteArray dump(const OJson &value, int indent, bool withBom)
{
    // ensure_ascii is false, so non-ASCII stays UTF-8; `replace` puts U+FFFD where a string holds
    // invalid UTF-8 instead of throwing.
    const std::string text = value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
    QByteArray out;
    if (withBom)
        out = TextFile::utf8Bom();
    out.append(text.data(), static_cast<qsizetype>(text.size()));
    return out;
}

bool parseUtf8(const char *data, std::size_t size, OJson &out, QString *error)
{
    // The result builds in a local, so `out` is left untouched on any failure.
    OJson result;
    TOrderedBuilder builder(result, data, size);
    bool ok = false;
    try {
        // Exceptions thrown during the parse count as failures too, and fall back to the general
        // message when the builder recorded none.
        ok = OJson::sax_parse(data, data + size, &builder);
    } catch (const std::exception &) {
        ok = false;
    }
    if (!ok) {
        if (error)
            *error = builder.Error().isEmpty() ? QStringLiteral("Ошибка разбора JSON.") : builder.Error();
        return false;
    }
    out = std::move(result);
    return true;
}

bool parse(const QString &text, OJson &out, QString *error)
{
    // The UTF-8 copy is what the parser reads, so error offsets and columns refer to it.
    const QByteArray utf8 = text.toUtf8();
    return parseUtf8(utf8.constData(), std::size_t(utf8.size()), out, error);
}

bool read(const QString &path, OJson &out, QString *error, bool *damaged)
{
    QString text;
    if (!TextFile::read(path, text, error, damaged))
        return false;
    return parse(text, out, error);
}

bool write(const QString &path, const OJson &value, int indent, bool withBom, QString *error)
{
    return atomicWrite(path, dump(value, indent, withBom), error);
}

QString str(const OJson &obj, const char *key, const QString &fallback)
{
    // Anything that is not an object, a missing member or a non-string member gives the fallback.
    if (!obj.is_object())
        return fallback;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string())
        return fallback;
    return fromStd(it->get<std::string>());
}

double num(const OJson &obj, const char *key, double fallback)
{
    if (!obj.is_object())
        return fallback;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number())
        return fallback;
    // Integer members are numbers too and convert to double here.
    return it->get<double>();
}

bool int32(const OJson &v, std::int32_t &out)
{
    if (v.is_number_integer()) {
        // A value held as unsigned cannot be below the minimum, so only the maximum is checked.
        // Example: 2147483648 gives false.
        if (v.is_number_unsigned()) {
            const auto u = v.get<OJson::number_unsigned_t>();
            if (u > OJson::number_unsigned_t(std::numeric_limits<std::int32_t>::max()))
                return false;
            out = std::int32_t(u);
            return true;
        }
        const auto i = v.get<OJson::number_integer_t>();
        if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
            return false;
        out = std::int32_t(i);
        return true;
    }
    if (v.is_number_float()) {   // 3.0 written by another program
        const double d = v.get<double>();
        // 3.0 gives 3; 2.5, 1e10, NaN and infinities give false and leave `out` unchanged.
        if (!std::isfinite(d) || d != std::trunc(d) || d < std::numeric_limits<std::int32_t>::min()
            || d > std::numeric_limits<std::int32_t>::max())
            return false;
        out = std::int32_t(d);
        return true;
    }
    return false;
}

} // namespace JsonFile
