#pragma once
// Common start-up of every test executable: scratch HOME and TMPDIR (when ctest did not set
// them), the offscreen platform, "." numbers.
#include "Numbers.h"
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QString>
#include <QTest>

namespace TestSupport {
void prepareEnvironment();      // before the application object exists
// The folder that holds this test's scratch HOME and TMPDIR.
QString scratchRoot();
// Empties a folder of the test's own: its files, or (recursive) the folder itself with all it
// holds. A path outside scratchRoot() (or the root itself) is refused with a warning and false,
// and nothing is removed: no test can empty a user's own folder.
bool cleanFolder(const QString &path, bool recursive = false);
QString fixturePath(const QString &name);   // tests/fixtures/<name>
// A file's bytes as they are on disk, or "<unreadable>" when it cannot be opened.
QByteArray readAll(const QString &path);
// Writes bytes as given, bypassing the program's own writers (fixtures, damaged files).
bool writeRaw(const QString &path, const QByteArray &bytes);
// A finger drawn across a widget on a touch screen: pressed at `from`, moved in `steps` equal
// steps with `stepMs` between them to `to` (both in the widget's coordinates), then lifted.
void swipe(QWidget *widget, const QPoint &from, const QPoint &to, int steps = 12, int stepMs = 20);
// Rows of a window test for the default look (style 0) and each of the ten interface styles
// (1 … 10, as AppStyles numbers them), each at every width given: columns "style" and "width".
void addStyleWidthRows(const QList<int> &widths = {360, 410});

// The contrast ratio of two colours as the accessibility guidelines (WCAG 2) define it: 1 for
// the same luminance up to 21 for black on white.
double contrastRatio(const QColor &a, const QColor &b);
// The colour that covers most of an image (a widget's background, as drawn).
QColor dominantColour(const QImage &image);
// The check behind KV_COMPARE_NEAR: |actual − expected| <= tolerance, both finite (or the same
// infinity). On failure records both expressions, both values to 17 digits, their difference and
// the tolerance through QTest::qFail and returns false.
bool compareNear(double actual, double expected, double tolerance, const char *actualExpr,
                 const char *expectedExpr, const char *file, int line);
}

// QCOMPARE for floating-point values within an absolute tolerance; a failure prints both values
// and the tolerance. Like QCOMPARE it returns from the calling function when it fails.
#define KV_COMPARE_NEAR(actual, expected, tolerance)                                                 \
    do {                                                                                           \
        if (!TestSupport::compareNear(static_cast<double>(actual), static_cast<double>(expected),  \
                                      static_cast<double>(tolerance), #actual, #expected, __FILE__, \
                                      __LINE__))                                                   \
            return;                                                                                \
    } while (false)

#define KV_TEST_MAIN(TestClass)                                   \
    int main(int argc, char *argv[])                              \
    {                                                             \
        TestSupport::prepareEnvironment();                        \
        QApplication app(argc, argv);                             \
        Numbers::setProcessFormat();                              \
        TestClass tc;                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                \
        return QTest::qExec(&tc, argc, argv);                     \
    }
