/*
 * Resolves the documents and temporary folders and creates each one on every call. Test folders
 * set by useTestFolders take precedence over the system locations while they are set.
 */
#include "AppPaths.h"
#include <QDir>
#include <QStandardPaths>

namespace AppPaths {

namespace {
// Empty until useTestFolders sets them; an empty value means the system folder is used.
QString gTestDocuments, gTestTemp;
}

void useTestFolders(const QString &documents, const QString &temp)
{
    gTestDocuments = QDir::cleanPath(documents);
    gTestTemp = QDir::cleanPath(temp);
}

QString documentsDir()
{
    if (!gTestDocuments.isEmpty()) {
        QDir().mkpath(gTestDocuments);
        return gTestDocuments;
    }
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    QDir().mkpath(dir);
    return dir;
}

QString tempDir()
{
    if (!gTestTemp.isEmpty()) {
        QDir().mkpath(gTestTemp);
        return gTestTemp;
    }
    QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // The last resort when both Qt lookups gave nothing: TMPDIR, else /tmp.
    if (dir.isEmpty()) {
        // QDir::tempPath() resolves the folder and gives nothing while it does not exist yet
        dir = qEnvironmentVariable("TMPDIR");
        dir = QDir::cleanPath(dir.isEmpty() ? QStringLiteral("/tmp") : dir);
    }
    QDir().mkpath(dir);
    return dir;
}

// The name is only joined to the folder; the file itself is neither checked nor created.
QString documentsFile(const QString &name) { return QDir(documentsDir()).filePath(name); }
QString tempFile(const QString &name) { return QDir(tempDir()).filePath(name); }

} // namespace AppPaths
