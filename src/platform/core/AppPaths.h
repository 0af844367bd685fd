#pragma once
#include <QString>

// Where the application keeps its files: the user's documents folder (data files) and the
// temporary folder (tile cache, exports). Both come from QStandardPaths, so tests move them by
// pointing HOME and TMPDIR at scratch folders.
namespace AppPaths {
QString documentsDir();                    // created when missing
QString tempDir();                         // created when missing
QString documentsFile(const QString &name);
QString tempFile(const QString &name);
}
