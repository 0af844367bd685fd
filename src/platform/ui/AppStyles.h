#pragma once
#include <QString>
#include <QStringList>

// The ten interface styles: names bound by position to the embedded style sheets
// ":/styles/Resource_1" … ":/styles/Resource_10".
namespace AppStyles {
const QStringList &StyleNames();
// 1-based position of a name (exact, case-sensitive), 0 when it is not in the table.
int StyleIndex(const QString &name);
// Loads the style of a position and makes it the style of the whole application.
// False (and nothing changed) when the resource is missing or empty.
bool ApplyStyle(int index);
}
