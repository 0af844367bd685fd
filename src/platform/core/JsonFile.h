#pragma once
#include <QString>
#include <nlohmann/json.hpp>

// JSON files keep member order and a fixed indent, so they use nlohmann's ordered_json; QString
// crosses into and out of it as UTF-8 at this edge only.
using OJson = nlohmann::ordered_json;

namespace JsonFile {
inline std::string toStd(const QString &s) { return s.toStdString(); }
inline QString fromStd(const std::string &s) { return QString::fromStdString(s); }

// Pretty text with the given indent (2 or 4); non-ASCII text stays as UTF-8, not \u escapes.
QByteArray dump(const OJson &value, int indent, bool withBom);
// Parses text read by TextFile (BOM and encoding already handled). False with a message on bad JSON.
bool parse(const QString &text, OJson &out, QString *error = nullptr);
bool read(const QString &path, OJson &out, QString *error = nullptr);
bool write(const QString &path, const OJson &value, int indent, bool withBom, QString *error = nullptr);

// Reading members without exceptions: the fallback when the member is missing or of another type.
QString str(const OJson &obj, const char *key, const QString &fallback = {});
double num(const OJson &obj, const char *key, double fallback = 0.0);
}
