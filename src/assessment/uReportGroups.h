#pragma once
// The burst report without its window: the result rows grouped by post, by firing position, by
// target, or by target, position and post together, as a tree of plain nodes holding the very
// texts the report window shows.
#include "uResultRow.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// The groupings, in the order the report's drop-down lists them.
enum class TReportGrouping { ByPost, ByPosition, ByTarget, All };

// One group: its caption ("КНП: КНП-2 (2 зап.)"), then the groups of the next level or, on the
// last level, the texts of its rows in the order they were recorded.
struct TReportNode {
    QString Caption;
    std::vector<TReportNode> Children;
    QStringList Rows;
};

namespace ReportGroups {

// The drop-down's captions in TReportGrouping's order: "По КНП", "По ОП", "По цели", "Все".
QStringList Names();

// A row as the report shows it: "<name> (Время: <time>, Откл. Д: <ΔД>, Откл. У: <ΔУ>)", with
// "(без названия)" for a row without a name and "-" for a deviation it lacks (a burst without a
// firing position carries none).
QString RowText(const TResultRow &row);

// The top-level groups of a grouping, keys in code-unit order (QString's own comparison); an empty
// or missing value groups as "(не указан)", a target's as "(не указана)". A one-level grouping
// leaves out the rows that lack its key altogether; "Все" takes every row. No rows, no groups.
std::vector<TReportNode> Build(const QList<TResultRow> &rows, TReportGrouping grouping);

} // namespace ReportGroups
