#include "JsonFile.h"
#include "AtomicFile.h"
#include "TextFile.h"

namespace JsonFile {

QByteArray dump(const OJson &value, int indent, bool withBom)
{
    const std::string text = value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
    QByteArray out;
    if (withBom)
        out = TextFile::utf8Bom();
    out.append(text.data(), static_cast<qsizetype>(text.size()));
    return out;
}

bool parse(const QString &text, OJson &out, QString *error)
{
    try {
        out = OJson::parse(text.toStdString());
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = QStringLiteral("Ошибка разбора JSON: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
}

bool read(const QString &path, OJson &out, QString *error)
{
    QString text;
    if (!TextFile::read(path, text, error))
        return false;
    return parse(text, out, error);
}

bool write(const QString &path, const OJson &value, int indent, bool withBom, QString *error)
{
    return atomicWrite(path, dump(value, indent, withBom), error);
}

QString str(const OJson &obj, const char *key, const QString &fallback)
{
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
    return it->get<double>();
}

} // namespace JsonFile
