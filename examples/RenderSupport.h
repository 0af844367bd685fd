#pragma once
// What the render programs share: a scratch home, so nothing of the user's own files is read or
// written, the common arguments <output folder> [style name or "-"] [width x height], and the
// picture of the whole screen as the user sees it (scripts/pictures runs the programs on virtual
// screens of the tablets' sizes).
#include "AppPaths.h"
#include "AppStyles.h"
#include "Numbers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <functional>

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
    // Windows takes Documents and Temp from the system: the program's folders are set directly
    qputenv("TEMP", AScratch.filePath(QStringLiteral("tmp")).toLocal8Bit());
    qputenv("TMP", AScratch.filePath(QStringLiteral("tmp")).toLocal8Bit());
    AppPaths::useTestFolders(home + QStringLiteral("/Documents"), AScratch.filePath(QStringLiteral("tmp")));
}

struct TRenderArgs
{
    QString Out;    // the output folder, made
    QString Look;   // "default", or the style's name in small letters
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
    a.Look = QStringLiteral("default");
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) != QLatin1String("-")) {
        AppStyles::ApplyStyle(AppStyles::StyleIndex(QString::fromLocal8Bit(argv[2])));
        a.Look = QString::fromLocal8Bit(argv[2]).toLower();
    }
    a.Size = ADefault;
    if (argc > 3) {
        const QStringList wh = QString::fromLocal8Bit(argv[3]).split(QLatin1Char('x'));
        if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0)
            a.Size = QSize(wh[0].toInt(), wh[1].toInt());
    }
    return a;
}

// Handles what is pending, layouts that ask for another pass included, without waiting on a clock.
inline void Settle()
{
    for (int pass = 0; pass < 8; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Waits until AWindow is on the screen, then saves the whole screen as the user sees it, the
// window where the application put it and whatever else is open: "<window>-<W>-<look>.png" in
// the output folder, W the screen's width. False when the window never showed.
inline bool Shoot(const TRenderArgs &AArgs, QWidget *AWindow, const QString &AName)
{
    AWindow->show();
    if (!QTest::qWaitForWindowExposed(AWindow))
        return false;
    QThreadPool::globalInstance()->waitForDone();   // what the window computes in the background
    Settle();                                       // and its answers shown
    QScreen *screen = QGuiApplication::primaryScreen();
    const QString file = QStringLiteral("%1/%2-%3-%4.png").arg(AArgs.Out, AName).arg(screen->geometry().width()).arg(AArgs.Look);
    return screen->grabWindow(0).save(file);
}

// Handles events until ADone holds, polling as QTRY does; false when AMs passed first (the picture is
// still taken: a program never hangs on a server that does not answer).
inline bool WaitUntil(const std::function<bool()> &ADone, int AMs = 20000)
{
    const QDeadlineTimer deadline(AMs);
    while (!ADone()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The next modal window that comes up within AMs (its own event loop runs then, not the caller's)
// is shot and closed; ADone, when given, is told so.
inline void ShootNextModal(const TRenderArgs &AArgs, const QString &AName, std::function<void()> ADone = {},
                           int AMs = 20000)
{
    auto *poll = new QTimer(qApp);
    const QDeadlineTimer deadline(AMs);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, &AArgs, AName, ADone] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w && !deadline.hasExpired())
            return;
        poll->stop();
        poll->deleteLater();
        if (w) {
            Shoot(AArgs, w, AName);
            w->close();
        }
        if (ADone)
            ADone();
    });
    poll->start(10);
}

// Shoots the modal window AOpen brings up, and closes it.
inline void ShootModal(const TRenderArgs &AArgs, const QString &AName, const std::function<void()> &AOpen)
{
    ShootNextModal(AArgs, AName);
    AOpen();
}

} // namespace RenderSupport
