/*
 * Loads the "qtbase_ru" catalogue into the application once, trying the embedded resources, the
 * program's "translations" folder and then Qt's translations path.
 */
#include "QtRussian.h"
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace QtRussian {

bool Install()
{
    // Remembers the installed translator so that later calls return true without loading again.
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QString name = QStringLiteral("qtbase_ru");
    const QStringList folders = {
        QStringLiteral(":/i18n"),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    for (const QString &folder : folders) {
        // A folder counts only when loading and installing both succeed; otherwise the next folder
        // is tried.
        if (translator->load(name, folder) && QCoreApplication::installTranslator(translator)) {
            installed = translator;
            return true;
        }
    }
    // Nothing was installed, so the translator is freed and the texts stay as Qt has them.
    delete translator;
    return false;
}

} // namespace QtRussian
