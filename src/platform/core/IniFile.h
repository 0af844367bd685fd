#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// An INI file held in memory and written back on request. Sections and keys keep the order in
// which they were read or added, values are UTF-8 text stored verbatim (no escaping, no quoting),
// section and key names compare without regard to case as on Windows. Lines that are neither a
// section, a key nor blank (comments) are kept in place.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(const QString &path) { load(path); }

    // Loads the file; a missing file gives an empty document and true. False on a read error.
    bool load(const QString &path, QString *error = nullptr);
    void loadFromText(const QString &text);
    bool save(QString *error = nullptr) const;               // to the loaded path
    bool saveAs(const QString &path, QString *error = nullptr) const;
    QString toText() const;                                   // CR LF line ends
    QString path() const { return FPath; }

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    double readFloat(const QString &section, const QString &key, double def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeFloat(const QString &section, const QString &key, double value);
    void writeBool(const QString &section, const QString &key, bool value);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);
    void clear() { FSections.clear(); FLeading.clear(); }

private:
    struct Line { QString key; QString value; bool isComment = false; };
    struct Section { QString name; std::vector<Line> lines; };
    Section *find(const QString &section);
    const Section *find(const QString &section) const;
    QString FPath;
    std::vector<QString> FLeading;   // comment lines before the first section
    std::vector<Section> FSections;
};
