/*
 * Starts the application: sets its name and display name, the process number format and QtRussian,
 * registers the menu's map, assessment and settings factories before the menu is built, then shows
 * the main menu and runs the event loop.
 */
#include "AppInfo.h"
#include "Numbers.h"
#include "QtRussian.h"
#include "algoritm.h"
#include "seting.h"
#include "uMainForm.h"
#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppInfo::Name());
    QApplication::setApplicationDisplayName(QStringLiteral("Контрольная группа"));
    Numbers::setProcessFormat();
    QtRussian::Install();
    TMainForm::MapFormFactory = TMainForm::OpenMapForm;
    TMainForm::AssessmentFormFactory = [] { return new Talgoritms; };
    TMainForm::SettingsFormFactory = [] { return new Tsettings; };
    TMainForm form;
    form.show();
    return app.exec();
}
