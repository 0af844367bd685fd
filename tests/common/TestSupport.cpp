/*
 * Gives tests helpers for files, scratch folders, approximate numeric comparison, touch swipes,
 * colour contrast and data-driven rows. prepareEnvironment points HOME, TMPDIR, TEMP and the
 * program's folders at a scratch area, and cleanFolder refuses to touch anything outside that
 * area, whose root scratchRoot derives from HOME. The colour helpers share relativeLuminance, the
 * sRGB linearisation with the 0.2126/0.7152/0.0722 weights.
 */
#include "TestSupport.h"
#include "AppPaths.h"
#include "AppStyles.h"
#include <QDir>
#include <QHash>
#include <QPointingDevice>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>

namespace TestSupport {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // The marker text makes a comparison against expected file contents fail visibly instead of
    // matching an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only when every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void prepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // ctest gives every test its own HOME and TMPDIR; a test started by hand gets fresh ones
    if (!qEnvironmentVariable("HOME").contains(QStringLiteral("/scratch/"))) {
        static QTemporaryDir scratch;
        QDir(scratch.path()).mkpath(QStringLiteral("home"));
        QDir(scratch.path()).mkpath(QStringLiteral("tmp"));
        qputenv("HOME", QFile::encodeName(scratch.filePath(QStringLiteral("home"))));
        qputenv("TMPDIR", QFile::encodeName(scratch.filePath(QStringLiteral("tmp"))));
        // Cleared so that Qt falls back to folders under the new HOME.
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("XDG_DATA_HOME");
    }
    // Windows takes Documents and Temp from the system, not from HOME and TMPDIR: the program's
    // folders are pointed into the scratch folder directly, and Qt's temporary folder follows TEMP
    const QString home = qEnvironmentVariable("HOME"), tmp = qEnvironmentVariable("TMPDIR");
    qputenv("TEMP", QFile::encodeName(tmp));
    qputenv("TMP", QFile::encodeName(tmp));
    AppPaths::useTestFolders(home + QStringLiteral("/Documents"), tmp);
}

QString scratchRoot()
{
    // The parent of HOME, so home and tmp both sit below it.
    return QFileInfo(qEnvironmentVariable("HOME")).absolutePath();
}

bool cleanFolder(const QString &path, bool recursive)
{
    const QString root = QDir::cleanPath(scratchRoot()) + QLatin1Char('/');
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The trailing slash keeps a sibling such as ".../scratchX" from matching ".../scratch/"; the
    // root itself is refused as well.
    if (!(target + QLatin1Char('/')).startsWith(root) || target + QLatin1Char('/') == root) {
        qWarning("cleanFolder: %s is outside the test's scratch folder %s: left alone", qPrintable(target),
                 qPrintable(root));
        return false;
    }
    QDir d(target);
    if (recursive)
        return !d.exists() || d.removeRecursively();
    bool ok = true;
    for (const QString &f : d.entryList(QDir::Files | QDir::Hidden))
        ok = QFile::remove(d.filePath(f)) && ok;
    return ok;
}

bool compareNear(double actual, double expected, double tolerance, const char *actualExpr,
                 const char *expectedExpr, const char *file, int line)
{
    const double diff = std::fabs(actual - expected);
    // the same infinity on both sides is equal; a NaN on either side never is
    const bool same = std::isinf(actual) && actual == expected;
    if (same || diff <= tolerance)
        return true;
    const QByteArray text = QStringLiteral("Compared values differ by more than the tolerance\n"
                                           "   Actual   (%1): %2\n"
                                           "   Expected (%3): %4\n"
                                           "   Difference: %5, tolerance: %6")
                                .arg(QString::fromUtf8(actualExpr), QString::number(actual, 'g', 17),
                                     QString::fromUtf8(expectedExpr), QString::number(expected, 'g', 17),
                                     QString::number(diff, 'g', 6), QString::number(tolerance, 'g', 6))
                                .toUtf8();
    QTest::qFail(text.constData(), file, line);
    return false;
}

void swipe(QWidget *widget, const QPoint &from, const QPoint &to, int steps, int stepMs)
{
    // Created once and reused by every swipe in the process.
    static QPointingDevice *finger = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    QTest::touchEvent(widget, finger).press(0, from, widget);
    for (int i = 1; i <= steps; ++i) {
        QTest::qWait(stepMs);
        // Points are interpolated linearly: from (0,0) to (100,0) in 4 steps moves through x = 25,
        // 50, 75, 100.
        QTest::touchEvent(widget, finger).move(0, from + (to - from) * i / steps, widget);
    }
    QTest::qWait(stepMs);
    QTest::touchEvent(widget, finger).release(0, to, widget);
    // Delivers anything the release queued before the caller checks results.
    QCoreApplication::processEvents();
}

static double relativeLuminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

void addStyleWidthRows(const QList<int> &widths)
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("width");
    // Row 0 is the default style, then one per style name, so there are (names + 1) times widths
    // rows.
    for (int s = 0; s <= AppStyles::StyleNames().size(); ++s)
        for (int width : widths)
            QTest::addRow("%s, %d", s ? qPrintable(AppStyles::StyleNames().at(s - 1)) : "default", width) << s << width;
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // The result lies between 1 (same colour) and 21: black against white gives (1 + 0.05) / (0 +
    // 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor dominantColour(const QImage &image)
{
    QHash<QRgb, int> count;
    // Converted so that every pixel reads as one QRgb per scan line entry.
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            ++count[line[x]];
    }
    QRgb best = 0;
    int most = -1;
    // Only a strictly larger count replaces best, so among tied colours the winner depends on hash
    // order; an empty image yields black.
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgb(best);
}

QString fixturePath(const QString &name)
{
    // The directory is a string literal macro joined to the name at compile time.
    return QStringLiteral(KV_FIXTURES_DIR "/") + name;
}

} // namespace TestSupport
