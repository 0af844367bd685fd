/*
 * Turns the window's result rows into a separator-delimited table, an HTML table or one row's
 * details. It also writes and reads the full-data JSON of points, rows and selected identifiers,
 * and the INI copy of the selection. Every table takes its columns from GridColumns, so all
 * exports share one column order, and a row without a key gets an empty cell. Full-data files that
 * fail to parse, or that held undecodable bytes, are copied aside with backupAside.
 */
#include "uResults.h"
#include "AppPaths.h"
#include "AtomicFile.h"
#include "IniFile.h"
#include "JsonFile.h"
#include "PointJson.h"
#include "TextFile.h"
#include <QFileInfo>
#include <QSet>
#include <cmath>
#include <limits>

namespace Results {

namespace {

// Every line of the text and HTML output ends in CR LF, the header line included.
const QString kCrLf = QStringLiteral("\r\n");

QString cellOf(const TResultRow &row, const QString &key) { return RowValue(row, key); }

// A tab or a line break (CR LF, CR or LF counting as one) becomes one space.
QString flattenCell(const QString &cell)
{
    // A tab-separated table has no quoting, so a cell's own tabs and line breaks would split it.
    // For example, "a\r\nb\tc" becomes "a b c".
    QString out;
    out.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell.at(i);
        if (c == u'\r') {
            // Skipping the LF after a CR makes the pair one space, so "a\r\nb" gives "a b" and not
            // two spaces.
            if (i + 1 < cell.size() && cell.at(i + 1) == u'\n')
                ++i;
            out += u' ';
        } else if (c == u'\n' || c == u'\t') {
            out += u' ';
        } else {
            out += c;
        }
    }
    return out;
}

QString quoteCell(const QString &cell, const QString &separator)
{
    // A cell is quoted only when it holds the separator, a double quote or a line break. An empty
    // separator never matches.
    const bool needs = (!separator.isEmpty() && cell.contains(separator)) || cell.contains(u'"')
                       || cell.contains(u'\r') || cell.contains(u'\n');
    if (!needs)
        return cell;
    QString out = cell;
    // Inner quotes are doubled before wrapping: a"b becomes "a""b".
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QString htmlEscape(const QString &s)
{
    // Escapes the characters that would open a tag, close one or end a quoted attribute. The
    // ampersand is escaped too, so text such as "&lt;" shows as typed.
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// --- reading the full-data file ---------------------------------------------------------------

QString damagedText(const QString &reason) { return QStringLiteral("Файл данных повреждён: ") + reason; }

QString q(const char *name) { return QStringLiteral("«") + QString::fromUtf8(name) + QStringLiteral("»"); }

bool parseRow(const OJson &item, qsizetype index, TResultRow &row, QString &error)
{
    // Messages count records from 1: the element at index 0 is "запись 1".
    const QString where = QStringLiteral("запись %1 в «ResultData»").arg(index + 1);
    if (!item.is_object()) {
        error = where + QStringLiteral(" не является объектом.");
        return false;
    }
    row.reserve(qsizetype(item.size()));
    // Each member of the object becomes one pair in the order the object is iterated. An array,
    // object or null value fails the whole file.
    for (auto it = item.begin(); it != item.end(); ++it) {
        const OJson &v = it.value();
        QString text;
        if (v.is_string())
            text = JsonFile::fromStd(v.get<std::string>());
        else if (v.is_number() || v.is_boolean())   // a value typed by hand without quotes
            text = JsonFile::fromStd(v.dump());
        else {
            error = where + QStringLiteral(": значение ") + q(it.key().c_str())
                    + QStringLiteral(" должно быть текстом.");
            return false;
        }
        row.append({JsonFile::fromStd(it.key()), text});
    }
    return true;
}

// A missing list, a list that is not an array, or any element JsonFile::int32 rejects fails the
// whole file, with no partial list.
bool parseIDs(const OJson &selected, const char *name, TIDList &out, QString &error)
{
    auto it = selected.find(name);
    if (it == selected.end()) {
        error = QStringLiteral("в «SelectedIDs» нет списка ") + q(name) + u'.';
        return false;
    }
    if (!it->is_array()) {
        error = QStringLiteral("«SelectedIDs»: ") + q(name) + QStringLiteral(" должен быть массивом.");
        return false;
    }
    out.reserve(qsizetype(it->size()));
    for (const OJson &v : *it) {
        std::int32_t id = 0;
        if (!JsonFile::int32(v, id)) {
            error = QStringLiteral("«SelectedIDs»: в ") + q(name) + QStringLiteral(" есть значение, не являющееся целым числом.");
            return false;
        }
        out.append(id);
    }
    return true;
}

// Sections are checked in the order Points, ResultData, SelectedIDs, and the first failure sets
// error and returns. Everything is built in a local TFullData and moved into data only at the end,
// so on failure data keeps what it held.
bool fromJson(const OJson &root, TFullData &data, QString &error)
{
    if (!root.is_object()) {
        error = QStringLiteral("ожидался объект JSON.");
        return false;
    }
    // Returns the named section when it exists and has the wanted kind (array or object);
    // otherwise it sets error and returns null.
    auto section = [&](const char *name, bool array) -> const OJson * {
        auto it = root.find(name);
        if (it == root.end()) {
            error = QStringLiteral("нет раздела ") + q(name) + u'.';
            return nullptr;
        }
        if (array ? !it->is_array() : !it->is_object()) {
            error = QStringLiteral("раздел ") + q(name)
                    + (array ? QStringLiteral(" должен быть массивом.") : QStringLiteral(" должен быть объектом."));
            return nullptr;
        }
        return &*it;
    };
    const OJson *points = section("Points", true);
    if (!points)
        return false;
    const OJson *rows = section("ResultData", true);
    if (!rows)
        return false;
    const OJson *selected = section("SelectedIDs", false);
    if (!selected)
        return false;

    TFullData out;
    out.Points.reserve(qsizetype(points->size()));
    for (std::size_t i = 0; i < points->size(); ++i) {
        TPointRecord p;
        // The index and section name passed here let the message point at the bad point.
        if (!PointJson::FromFullDataJson((*points)[i], qsizetype(i), "Points", p, error))
            return false;
        out.Points.append(std::move(p));
    }
    out.ResultData.reserve(qsizetype(rows->size()));
    for (std::size_t i = 0; i < rows->size(); ++i) {
        TResultRow row;
        if (!parseRow((*rows)[i], qsizetype(i), row, error))
            return false;
        out.ResultData.append(std::move(row));
    }
    if (!parseIDs(*selected, "KNP", out.SelectedIDs.KNP, error) || !parseIDs(*selected, "OP", out.SelectedIDs.OP, error)
        || !parseIDs(*selected, "Target", out.SelectedIDs.Target, error))
        return false;
    data = std::move(out);
    return true;
}

void writeIDs(IniFile &ini, const QString &section, const TIDList &ids)
{
    // Keys are ID0, ID1, … in list order, the numbering readIDs reads back.
    for (qsizetype i = 0; i < ids.size(); ++i)
        ini.writeInteger(section, QStringLiteral("ID%1").arg(i), ids.at(i));
}

TIDList readIDs(const IniFile &ini, const QString &section, int count)
{
    TIDList out;
    // The count is clamped to at least 0 and to the number of keys in the section. For example, a
    // count of 5 with 3 keys tries only ID0 to ID2.
    const qsizetype n = std::min<qsizetype>(std::max(count, 0), ini.keys(section).size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString key = QStringLiteral("ID%1").arg(i);
        // A gap in the numbering is skipped rather than read as 0, so the list can come out
        // shorter than the count.
        if (ini.valueExists(section, key))
            out.append(ini.readInteger(section, key, 0));
    }
    return out;
}

} // namespace

// The full data and the autosave are kept in the documents folder, the export in the temporary
// folder.
QString FullDataFileName() { return AppPaths::documentsFile(QStringLiteral("Orvek_full_data.json")); }
QString AutosaveFileName() { return AppPaths::documentsFile(QStringLiteral("Orvek_autosave.ini")); }
QString ExportFileName() { return AppPaths::tempFile(QStringLiteral("Orvek_export.csv")); }

QStringList GridColumns(const TResultRows &rows)
{
    // Columns are every key of every row in order of first appearance, so rows {A,B} and {B,C}
    // give A, B, C. The set only speeds up the duplicate check.
    QStringList columns;
    QSet<QString> seen;
    for (const TResultRow &row : rows)
        for (const auto &kv : row)
            if (!seen.contains(kv.first)) {
                seen.insert(kv.first);
                columns.append(kv.first);
            }
    return columns;
}

QString TableAsText(const TResultRows &rows, const QString &separator)
{
    // A tab separator flattens cells instead of quoting them, so each row stays on one line.
    const bool tabbed = separator == QStringLiteral("\t");
    auto cell = [&](const QString &s) { return tabbed ? flattenCell(s) : quoteCell(s, separator); };
    const QStringList columns = GridColumns(rows);
    QString out;
    QStringList line;
    for (const QString &c : columns)
        line.append(cell(c));
    out += line.join(separator) + kCrLf;
    for (const TResultRow &row : rows) {
        line.clear();
        for (const QString &c : columns)
            line.append(cell(cellOf(row, c)));
        out += line.join(separator) + kCrLf;
    }
    return out;
}

QString TableAsHtml(const TResultRows &rows)
{
    const QStringList columns = GridColumns(rows);
    QString out;
    auto add = [&](const QString &s) { out += s + kCrLf; };
    add(QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Отчет ОРВЕК</title>"));
    add(QStringLiteral("<style>table { border-collapse: collapse; } td, th { border: 1px solid black; padding: 4px; }</style>"));
    add(QStringLiteral("</head><body>"));
    add(QStringLiteral("<table>"));
    add(QStringLiteral("<tr>"));
    // Headers and cells are escaped, so keys and values show as text and never as markup.
    for (const QString &c : columns)
        add(QStringLiteral("<th>") + htmlEscape(c) + QStringLiteral("</th>"));
    add(QStringLiteral("</tr>"));
    for (const TResultRow &row : rows) {
        add(QStringLiteral("<tr>"));
        for (const QString &c : columns)
            add(QStringLiteral("<td>") + htmlEscape(cellOf(row, c)) + QStringLiteral("</td>"));
        add(QStringLiteral("</tr>"));
    }
    add(QStringLiteral("</table>"));
    add(QStringLiteral("</body></html>"));
    return out;
}

QString RowDetails(const TResultRows &rows, int index)
{
    // An index out of range gives an empty string. Otherwise the result is one "column: value"
    // line per grid column, with empty values for keys this row lacks.
    if (index < 0 || index >= rows.size())
        return {};
    QString out;
    for (const QString &c : GridColumns(rows))
        out += c + QStringLiteral(": ") + cellOf(rows.at(index), c) + kCrLf;
    return out;
}

bool SaveText(const QString &path, const QString &text, QString *error)
{
    return atomicWrite(path, TextFile::utf8Bom() + text.toUtf8(), error);
}

bool SendTable(const TResultRows &rows, QString &message)
{
    // An empty list fails with a message instead of writing a header-only file.
    if (rows.isEmpty()) {
        message = QStringLiteral("Нет данных для отправки.");
        return false;
    }
    const QString path = ExportFileName();
    QString error;
    // Each send overwrites the same temporary file, ExportFileName, with a semicolon-separated
    // table.
    if (!SaveText(path, TableAsText(rows, QStringLiteral(";")), &error)) {
        message = error;
        return false;
    }
    message = QStringLiteral("Файл сохранён: ") + path + kCrLf + QStringLiteral("Отправьте его через любое приложение.");
    return true;
}

QByteArray FullDataBytes(const TPointList &points, const TResultRows &rows, const TSelectedIDs &selected)
{
    OJson root = OJson::object();
    OJson &jp = root["Points"] = OJson::array();
    jp.get_ptr<OJson::array_t *>()->reserve(std::size_t(points.size()));
    for (const TPointRecord &p : points) {
        jp.push_back(PointJson::ToFullDataJson(p));
    }
    OJson &jr = root["ResultData"] = OJson::array();
    jr.get_ptr<OJson::array_t *>()->reserve(std::size_t(rows.size()));
    for (const TResultRow &row : rows) {
        OJson o = OJson::object();
        for (const auto &kv : row)
            o[JsonFile::toStd(kv.first)] = JsonFile::toStd(kv.second);
        jr.push_back(std::move(o));
    }
    OJson &js = root["SelectedIDs"] = OJson::object();
    auto ids = [](const TIDList &list) {
        OJson a = OJson::array();
        for (std::int32_t id : list)
            a.push_back(id);
        return a;
    };
    js["KNP"] = ids(selected.KNP);
    js["OP"] = ids(selected.OP);
    js["Target"] = ids(selected.Target);
    return JsonFile::dump(root, 4, true);
}

bool SaveFullData(const QString &path, const TPointList &points, const TResultRows &rows,
                  const TSelectedIDs &selected, QString *error)
{
    return atomicWrite(path, FullDataBytes(points, rows, selected), error);
}

bool ParseFullData(const QString &text, TFullData &data, QString &error)
{
    OJson root;
    QString reason;
    // A syntax error and a wrong structure both come back with the same damaged-file prefix
    // followed by the specific reason.
    if (!JsonFile::parse(text, root, &reason) || !fromJson(root, data, reason)) {
        error = damagedText(reason);
        return false;
    }
    return true;
}

bool LoadFullData(const QString &path, TFullData &data, QString &error, QString *note)
{
    // The note is cleared first, so a reused string never carries an earlier load's note.
    if (note)
        note->clear();
    if (!QFileInfo::exists(path)) {
        error = QStringLiteral("Файл данных не найден.");
        return false;
    }
    QString text, reason;
    bool damaged = false;
    // A file that cannot be read fails without a copy. Undecodable bytes only set damaged, and the
    // text still goes on to parsing.
    if (!TextFile::read(path, text, &reason, &damaged)) {
        error = damagedText(reason);
        return false;
    }
    if (!ParseFullData(text, data, error)) {
        // the window writes this file after every change: keep what the user had
        const QString copy = backupAside(path);
        // An empty path means the copy failed, and the error is then reported without it.
        if (!copy.isEmpty())
            error += QStringLiteral(" Копия файла сохранена: ") + copy;
        return false;
    }
    // A file that parsed but held undecodable bytes still loads. Its original is copied aside
    // because the replacement characters would be written back on the next save.
    if (damaged) {
        const QString copy = backupAside(path);
        if (note)
            *note = QStringLiteral("В файле данных были повреждённые символы, они заменены знаком «\uFFFD».")
                    + (copy.isEmpty() ? QString() : QStringLiteral(" Исходный файл сохранён: ") + copy);
    }
    return true;
}

bool SaveSelection(const QString &path, const TSelectedIDs &selected, QString *error)
{
    // Loading the existing file first keeps its other sections. A load failure returns false
    // without writing anything.
    IniFile ini;
    if (!ini.load(path, error))
        return false;
    // The counts bound what ReadSelection reads. ID keys beyond a shorter new list stay in the
    // file but fall past the count and are ignored.
    ini.writeInteger(QStringLiteral("Selection"), QStringLiteral("KNPCount"), int(selected.KNP.size()));
    ini.writeInteger(QStringLiteral("Selection"), QStringLiteral("OPCount"), int(selected.OP.size()));
    ini.writeInteger(QStringLiteral("Selection"), QStringLiteral("TargetCount"), int(selected.Target.size()));
    writeIDs(ini, QStringLiteral("KNP"), selected.KNP);
    writeIDs(ini, QStringLiteral("OP"), selected.OP);
    writeIDs(ini, QStringLiteral("Target"), selected.Target);
    return ini.save(error);
}

TSelectedIDs ReadSelection(const QString &path)
{
    const IniFile ini(path);
    const QString s = QStringLiteral("Selection");
    TSelectedIDs out;
    // A missing count reads as 0 and gives an empty list.
    out.KNP = readIDs(ini, QStringLiteral("KNP"), ini.readInteger(s, QStringLiteral("KNPCount"), 0));
    out.OP = readIDs(ini, QStringLiteral("OP"), ini.readInteger(s, QStringLiteral("OPCount"), 0));
    out.Target = readIDs(ini, QStringLiteral("Target"), ini.readInteger(s, QStringLiteral("TargetCount"), 0));
    return out;
}

} // namespace Results
