/*
 * Turns an interface style name into a one-based index, loads the stylesheet resource with that
 * index and sets it on the whole application. ApplySavedStyle does this for the name stored under
 * Interface/Style in the settings file in the documents folder. Index 0 means no style was
 * applied.
 */
#include "AppStyles.h"
#include "AppPaths.h"
#include "IniFile.h"
#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace AppStyles {

const QStringList &StyleNames()
{
    static const QStringList names = {
        QStringLiteral("Air"), QStringLiteral("Amakrits"), QStringLiteral("AquaGraphite"),
        QStringLiteral("Blend"), QStringLiteral("Dark"), QStringLiteral("GoldenGraphite"),
        QStringLiteral("Light"), QStringLiteral("MetropolisUIBlack"), QStringLiteral("MetropolisUIBlue"),
        QStringLiteral("RubyGraphite")};
    return names;
}

int StyleIndex(const QString &name)
{
    const int i = StyleNames().indexOf(name);   // exact, case-sensitive
    // The position plus one, so 0 is left free for an unknown name: "Dark" at position 4 gives 5,
    // and "dark" gives 0.
    return i < 0 ? 0 : i + 1;
}

bool ApplyStyle(int index)
{
    if (index < 1 || index > StyleNames().size())
        return false;
    QFile res(QStringLiteral(":/styles/Resource_%1").arg(index));
    if (!res.open(QIODevice::ReadOnly))
        return false;
    const QString sheet = QString::fromUtf8(res.readAll());
    // An empty or whitespace-only sheet is refused, so the current style stays in place.
    if (sheet.trimmed().isEmpty())
        return false;
    qApp->setStyleSheet(sheet);
    return true;
}

int ApplySavedStyle()
{
    const QString path = AppPaths::documentsFile(QStringLiteral("map_settings.ini"));
    if (!QFileInfo::exists(path))
        return 0;
    IniFile ini;
    if (!ini.load(path))
        return 0;
    const QString name = ini.readString(QStringLiteral("Interface"), QStringLiteral("Style"));
    if (name.isEmpty())
        return 0;
    const int index = StyleIndex(name);
    if (index == 0)
        return 0;
    // Returns the index that was applied, or 0 when nothing was set.
    return ApplyStyle(index) ? index : 0;
}

} // namespace AppStyles
