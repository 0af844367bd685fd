#include "AppPaths.h"
#include <QDir>
#include <QStandardPaths>

namespace AppPaths {

QString documentsDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    QDir().mkpath(dir);
    return dir;
}

QString tempDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    if (dir.isEmpty()) {
        // QDir::tempPath() resolves the folder and gives nothing while it does not exist yet
        dir = qEnvironmentVariable("TMPDIR");
        dir = QDir::cleanPath(dir.isEmpty() ? QStringLiteral("/tmp") : dir);
    }
    QDir().mkpath(dir);
    return dir;
}

QString documentsFile(const QString &name) { return QDir(documentsDir()).filePath(name); }
QString tempFile(const QString &name) { return QDir(tempDir()).filePath(name); }

} // namespace AppPaths
