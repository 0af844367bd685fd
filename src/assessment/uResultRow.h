#pragma once
#include <QList>
#include <QPair>
#include <QString>

// One burst result: keys and their texts in the order the calculation added them.
using TResultRow = QList<QPair<QString, QString>>;

// The value of a key, or an empty string when the row lacks it.
inline QString RowValue(const TResultRow &row, const QString &key)
{
    for (const auto &kv : row)
        if (kv.first == key)
            return kv.second;
    return {};
}

// Replaces the value of an existing key in place, or appends the key at the end.
inline void SetRowValue(TResultRow &row, const QString &key, const QString &value)
{
    for (auto &kv : row)
        if (kv.first == key) {
            kv.second = value;
            return;
        }
    row.append({key, value});
}
