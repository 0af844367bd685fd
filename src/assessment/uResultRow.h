#pragma once
#include <QList>
#include <QPair>
#include <QString>

// One burst result: keys and their texts in the order the calculation adds them.
using TResultRow = QList<QPair<QString, QString>>;

// The text of `key`, or an empty text when the row has no such key.
inline QString RowValue(const TResultRow &row, const QString &key)
{
    for (const auto &kv : row)
        if (kv.first == key)
            return kv.second;
    return {};
}

// Sets the text of `key`, appending the key when the row has none.
inline void SetRowValue(TResultRow &row, const QString &key, const QString &value)
{
    for (auto &kv : row)
        if (kv.first == key) {
            kv.second = value;
            return;
        }
    row.append({key, value});
}
