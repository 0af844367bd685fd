#pragma once
#include <QString>

// Where the application keeps its files: the user's documents folder (data files) and the
// temporary folder (tile cache, exports). Both come from QStandardPaths.
namespace AppPaths {
// For the test support and the render programs only, before anything else runs: both folders become these. (HOME and
// TMPDIR move them on Linux, but Windows takes Documents and Temp from the system.)
void useTestFolders(const QString &documents, const QString &temp);
QString documentsDir();                    // created when missing
QString tempDir();                         // created when missing
QString documentsFile(const QString &name);
QString tempFile(const QString &name);
}
