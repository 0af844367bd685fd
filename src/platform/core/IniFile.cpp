/*
 * Keeps an INI file in memory as leading lines plus named sections of key/value and comment lines,
 * so a load, some writes and a save return the file with its comments, order and unknown keys
 * intact. Section and key lookups ignore case, and the first match is the one both read and
 * updated. Saving writes CRLF lines in UTF-8 through atomicWrite.
 */
#include "IniFile.h"
#include "AtomicFile.h"
#include "Numbers.h"
#include "TextFile.h"
#include <QFileInfo>

// The path is remembered first, so save can write to it even when loading failed or the file did
// not exist.
bool IniFile::load(const QString &path, QString *error)
{
    FPath = path;
    clear();
    // A missing file is not an error; the settings simply start empty.
    if (!QFileInfo::exists(path))
        return true;
    QString text;
    if (!TextFile::read(path, text, error))
        return false;
    loadFromText(text);
    return true;
}

void IniFile::loadFromText(const QString &text)
{
    clear();
    const QStringList lines = text.split(QLatin1Char('\n'));
    Section *current = nullptr;
    for (QString raw : lines) {
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        const QString t = raw.trimmed();
        if (t.isEmpty())
            continue;
        // A repeated header, such as a second [Map], merges into the section seen first instead of
        // creating a duplicate.
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            const QString name = t.mid(1, t.size() - 2).trimmed();
            current = find(name);
            if (!current) {
                FSections.push_back({name, {}});
                current = &FSections.back();
            }
            continue;
        }
        const int eq = raw.indexOf(QLatin1Char('='));
        // Lines without "=" are kept as comments, so nothing in the file is dropped on save.
        const bool comment = t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')) || eq < 0;
        // Anything before the first header, keys included, is kept only as raw leading text and
        // cannot be read as a value.
        if (!current) {
            FLeading.push_back(raw);
            continue;
        }
        if (comment) {
            current->lines.push_back({raw, {}, true});
            continue;
        }
        const QString key = raw.left(eq).trimmed();
        const QString value = raw.mid(eq + 1).trimmed();   // "Style = Dark" reads as "Dark", as on Windows
        bool replaced = false;
        // A key repeated within a section keeps its first position and spelling but takes the last
        // value: "a=1" then "A=2" reads as 2 under "a".
        for (Line &l : current->lines)
            if (!l.isComment && l.key.compare(key, Qt::CaseInsensitive) == 0) {
                l.value = value;
                replaced = true;
                break;
            }
        if (!replaced)
            current->lines.push_back({key, value, false});
    }
}

QString IniFile::toText() const
{
    QString out;
    for (const QString &l : FLeading)
        out += l + QStringLiteral("\r\n");
    for (const Section &s : FSections) {
        out += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
        for (const Line &l : s.lines)
            out += (l.isComment ? l.key : l.key + QLatin1Char('=') + l.value) + QStringLiteral("\r\n");
        // A blank line follows each section; blank lines from the source are not kept, because
        // loading skipped them.
        out += QStringLiteral("\r\n");
    }
    return out;
}

bool IniFile::save(QString *error) const { return saveAs(FPath, error); }

bool IniFile::saveAs(const QString &path, QString *error) const
{
    return atomicWrite(path, toText().toUtf8(), error);
}

IniFile::Section *IniFile::find(const QString &section)
{
    for (Section &s : FSections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const IniFile::Section *IniFile::find(const QString &section) const
{
    // Reuses the mutable lookup, which changes nothing.
    return const_cast<IniFile *>(this)->find(section);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    if (const Section *s = find(section))
        for (const Line &l : s->lines)
            if (!l.isComment && l.key.compare(key, Qt::CaseInsensitive) == 0)
                return l.value;
    return def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    // Anything that is not a whole integer, including an empty or missing value, gives def: "12"
    // reads as 12, and "12.5" gives def.
    const int v = readString(section, key).trimmed().toInt(&ok);
    return ok ? v : def;
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    bool ok = false;
    // Numbers::parse decides which number formats are accepted; a failed parse gives def.
    const double v = Numbers::parse(readString(section, key), &ok);
    return ok ? v : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    const QString v = readString(section, key).trimmed();
    if (v.isEmpty())
        return def;
    // Only 1, 0, true and false in any case count; "yes" or "2" gives def.
    if (v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (v == QLatin1String("0") || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    Section *s = find(section);
    if (!s) {
        // A new section goes at the end of the file.
        FSections.push_back({section, {}});
        s = &FSections.back();
    }
    for (Line &l : s->lines)
        if (!l.isComment && l.key.compare(key, Qt::CaseInsensitive) == 0) {
            l.value = value;
            return;
        }
    s->lines.push_back({key, value, false});
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    writeString(section, key, Numbers::toText(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString &section) const { return find(section) != nullptr; }

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    if (const Section *s = find(section))
        for (const Line &l : s->lines)
            if (!l.isComment && l.key.compare(key, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section &s : FSections)
        out << s.name;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    if (const Section *s = find(section))
        for (const Line &l : s->lines)
            if (!l.isComment)
                out << l.key;
    return out;
}

void IniFile::eraseSection(const QString &section)
{
    // Removes only the first section whose name matches, together with its comment lines.
    for (auto it = FSections.begin(); it != FSections.end(); ++it)
        if (it->name.compare(section, Qt::CaseInsensitive) == 0) {
            FSections.erase(it);
            return;
        }
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    if (Section *s = find(section))
        for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
            if (!it->isComment && it->key.compare(key, Qt::CaseInsensitive) == 0) {
                s->lines.erase(it);
                return;
            }
}
