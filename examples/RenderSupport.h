#pragma once
// What the render programs share: a scratch home, so nothing of the user's own files is read or
// written, and the common arguments <output folder> [style name or "-"] [width x height].
#include "AppStyles.h"
#include "Numbers.h"

#include <QDir>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace RenderSupport {

// The home folder the scratch folder holds (with its "Documents").
inline QString ScratchHome(const QTemporaryDir &AScratch)
{
    return AScratch.filePath(QStringLiteral("home"));
}

// Before the application object exists: HOME (with its Documents), TMPDIR and the XDG folders move
// into the scratch folder.
inline void UseScratchFolders(const QTemporaryDir &AScratch)
{
    const QString home = ScratchHome(AScratch);
    QDir().mkpath(home + QStringLiteral("/Documents"));
    QDir().mkpath(AScratch.filePath(QStringLiteral("tmp")));
    qputenv("HOME", home.toLocal8Bit());
    qputenv("TMPDIR", AScratch.filePath(QStringLiteral("tmp")).toLocal8Bit());
    qputenv("XDG_DOCUMENTS_DIR", (home + QStringLiteral("/Documents")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
}

struct TRenderArgs
{
    QString Out;   // the output folder, made
    QSize Size;
};

// After the application object exists: the process number format, the output folder (argv[1],
// "." when none), the style (argv[2] unless "-") and the size (argv[3] as "WxH", else ADefault).
inline TRenderArgs ReadRenderArgs(int argc, char *argv[], QSize ADefault)
{
    Numbers::setProcessFormat();
    TRenderArgs a;
    a.Out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(a.Out);
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) != QLatin1String("-"))
        AppStyles::ApplyStyle(AppStyles::StyleIndex(QString::fromLocal8Bit(argv[2])));
    a.Size = ADefault;
    if (argc > 3) {
        const QStringList wh = QString::fromLocal8Bit(argv[3]).split(QLatin1Char('x'));
        if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0)
            a.Size = QSize(wh[0].toInt(), wh[1].toInt());
    }
    return a;
}

} // namespace RenderSupport
