#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

namespace TestSupport {

void prepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // ctest gives every test its own HOME and TMPDIR; a test started by hand gets fresh ones.
    if (qEnvironmentVariableIsEmpty("KV_KEEP_HOME") && !qEnvironmentVariable("HOME").contains(QStringLiteral("/scratch/"))) {
        static QTemporaryDir scratch;
        QDir(scratch.path()).mkpath(QStringLiteral("home"));
        QDir(scratch.path()).mkpath(QStringLiteral("tmp"));
        qputenv("HOME", QFile::encodeName(scratch.filePath(QStringLiteral("home"))));
        qputenv("TMPDIR", QFile::encodeName(scratch.filePath(QStringLiteral("tmp"))));
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("XDG_DATA_HOME");
    }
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

QString fixturePath(const QString &name)
{
    return QStringLiteral(KV_FIXTURES_DIR "/") + name;
}

} // namespace TestSupport
