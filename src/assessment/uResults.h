#pragma once
#include "uPointsManager.h"
#include "uResultRow.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// The burst results of the assessment window without the window: the grid's columns, the text,
// Word (HTML) and CSV exports, the full-data file "Orvek_full_data.json" and the selection file
// "Orvek_autosave.ini". Everything here works on values handed in; nothing touches the points
// database or a widget, so the window decides when to apply what was read.

using TResultRows = QList<TResultRow>;
using TIDList = QList<std::int32_t>;

// The three selection lists of the assessment window, identifiers in the order they were ticked.
struct TSelectedIDs {
    TIDList KNP;
    TIDList OP;
    TIDList Target;
    bool operator==(const TSelectedIDs &) const = default;
};

// Everything the full-data file holds, read completely before any of it is applied.
struct TFullData {
    TPointList Points;
    TResultRows ResultData;
    TSelectedIDs SelectedIDs;
};

namespace Results {

// File names and places.
QString FullDataFileName();    // documents folder / "Orvek_full_data.json"
QString AutosaveFileName();    // documents folder / "Orvek_autosave.ini"
QString ExportFileName();      // temporary folder / "Orvek_export.csv"

// The grid's columns: the keys of the first row in its order, followed by every key a later row
// brings that no earlier row had, in the order they first appear.
QStringList GridColumns(const TResultRows &rows);

// The grid as text: the headers, then one line per row, each line ended by CR LF, cells joined
// by the separator. With a tab as separator a tab or line break inside a cell becomes a space;
// with any other separator a cell holding the separator, a double quote or a line break is put
// in double quotes with its quotes doubled, and every other cell is written as it is.
QString TableAsText(const TResultRows &rows, const QString &separator);
// The grid as an HTML document that Word opens; headers and cells have & < > " escaped.
QString TableAsHtml(const TResultRows &rows);
// "header: cell" CR LF for every column of one row (the grid's double-click).
QString RowDetails(const TResultRows &rows, int index);

// Text exports: UTF-8 with a byte-order mark, written atomically.
bool SaveText(const QString &path, const QString &text, QString *error = nullptr);
// "✉ Отправить": the table with ";" to ExportFileName(); the message for the user in `message`
// (the saved path, or why nothing was written). False when nothing was written.
bool SendTable(const TResultRows &rows, QString &message);

// The full-data file's bytes: BOM, then the object pretty-printed with an indent of 4.
QByteArray FullDataBytes(const TPointList &points, const TResultRows &rows, const TSelectedIDs &selected);
bool SaveFullData(const QString &path, const TPointList &points, const TResultRows &rows,
                  const TSelectedIDs &selected, QString *error = nullptr);

// Reads and checks the whole full-data file. True with every point, row and identifier in
// `data` (zones recomputed from Y); `note` then is empty, or tells that the text held damaged
// characters and where the original was copied. False with the reason for the user in `error`
// ("Файл данных не найден." or "Файл данных повреждён: …") and `data` untouched; a file that is
// there but refused is first copied aside, so the next save cannot lose it.
bool LoadFullData(const QString &path, TFullData &data, QString &error, QString *note = nullptr);
// The check on its own, for text already read (no copy is made).
bool ParseFullData(const QString &text, TFullData &data, QString &error);

// The selection file: "Selection" with the three counts, "KNP", "OP" and "Target" with "ID0" …
// The file is updated in place, so keys of an earlier, longer list stay behind the counts.
bool SaveSelection(const QString &path, const TSelectedIDs &selected, QString *error = nullptr);
// Reads the lists back: as many "ID<n>" keys as the count says and the section holds.
TSelectedIDs ReadSelection(const QString &path);

}
