/*
 * Maps style names to positions 1 to 10 and loads the style sheet embedded under that position for
 * the whole application. StyleIndex and ApplyStyle share this 1-based numbering, with 0 meaning no
 * known style.
 */
#include "AppStyles.h"
#include <QApplication>
#include <QFile>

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
    // "Air" gives 1, and an unknown or differently cased name gives 0, which ApplyStyle rejects.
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
    if (sheet.trimmed().isEmpty())
        return false;
    qApp->setStyleSheet(sheet);
    return true;
}

} // namespace AppStyles
