#pragma once
#include <QList>
#include <QPair>
#include <QString>

// One burst result: key → text, the keys kept in the order they were added (the results grid,
// the exports and the report show them in that order).
using TResultRow = QList<QPair<QString, QString>>;

// The text of the first entry with that key, or def when the row has none.
inline QString RowValue(const TResultRow &row, const QString &key, const QString &def = QString())
{
    for (const auto &kv : row)
        if (kv.first == key)
            return kv.second;
    return def;
}

// True when the row holds the key.
inline bool RowHas(const TResultRow &row, const QString &key)
{
    for (const auto &kv : row)
        if (kv.first == key)
            return true;
    return false;
}

// Replaces the text of the first entry with that key in place, or appends the pair at the end.
inline void SetRowValue(TResultRow &row, const QString &key, const QString &text)
{
    for (auto &kv : row)
        if (kv.first == key) {
            kv.second = text;
            return;
        }
    row.append({key, text});
}
