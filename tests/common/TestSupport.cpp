#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

QString fixturePath(const QString &name)
{
    return QStringLiteral(KV_FIXTURES_DIR "/") + name;
}

} // namespace TestSupport
