#pragma once
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>

// JSON files keep member order and a fixed indent, so they use nlohmann's ordered_json; QString
// crosses into and out of it as UTF-8 at this edge only.
using OJson = nlohmann::ordered_json;

namespace JsonFile {
inline std::string toStd(const QString &s) { return s.toStdString(); }
inline QString fromStd(const std::string &s) { return QString::fromStdString(s); }

// Arrays and objects nested deeper than this make a text unreadable: no file of ours comes near
// it, and the in-memory value, its copies and its pretty text are all walked recursively (the
// pretty text also grows with the square of the depth).
constexpr int MaxDepth = 64;

// Pretty text with the given indent (2 or 4); non-ASCII text stays as UTF-8, not \u escapes.
QByteArray dump(const OJson &value, int indent, bool withBom);
// Parses text read by TextFile (BOM and encoding already handled). False with a Russian message
// (line and column) on bad JSON or nesting deeper than MaxDepth. Every JSON text we read comes
// through here: members keep their file order, a repeated member name keeps its first place and
// takes its last value, and the time grows as n log n with the size (not with the square of the
// members of an object, as ordered_json's own parser does).
bool parse(const QString &text, OJson &out, QString *error = nullptr);
bool parseUtf8(const char *data, std::size_t size, OJson &out, QString *error = nullptr);
// `damaged` as TextFile::read: UTF-8 with invalid bytes, read with U+FFFD in their place.
bool read(const QString &path, OJson &out, QString *error = nullptr, bool *damaged = nullptr);
bool write(const QString &path, const OJson &value, int indent, bool withBom, QString *error = nullptr);

// Reading members without exceptions: the fallback when the member is missing or of another type.
QString str(const OJson &obj, const char *key, const QString &fallback = {});
double num(const OJson &obj, const char *key, double fallback = 0.0);
// A whole number within 32 bits: a JSON integer, or a number with no fraction (3.0, as another
// program may write it). False for anything else, `out` then untouched.
bool int32(const OJson &value, std::int32_t &out);
}
