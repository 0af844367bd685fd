// A picture of the screen with the settings window on its checklist tab ("алгоритм"), a second
// checklist chosen and its step panel open with an action typed, in a scratch home folder:
//   render_algorithm <output folder> [style name or "-"]
// It writes settings-algorithm-step-<W>-<look>.png.
#include "AlgorithmEditor.h"
#include "AppPaths.h"
#include "Dialogs.h"
#include "RenderSupport.h"
#include "seting.h"
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>

int main(int argc, char *argv[])
{
    QTemporaryDir scratch;
    RenderSupport::UseScratchFolders(scratch);
    QApplication app(argc, argv);
    const RenderSupport::TRenderArgs args = RenderSupport::ReadRenderArgs(argc, argv, QSize());
    Dialogs::DialogScript quiet;   // nothing modal while rendering

    { TAlgorithmEditor first; }   // writes the built-in checklist
    QFile f(AppPaths::documentsFile(QStringLiteral("algorithms.ini")));
    if (!f.open(QIODevice::Append))
        return 1;
    f.write("[Проверка огневой позиции]\r\n"
            "1=Проверить топогеодезическую привязку основного орудия.\r\n"
            "2=Сверить установки для стрельбы с контрольным ПУО.\r\n"
            "3=Проверить выполнение требований безопасности на ОП.\r\n");
    f.close();

    Tsettings w;
    w.tbc1->setCurrentIndex(3);
    auto *editor = w.findChild<TAlgorithmEditor *>();
    if (!editor)
        return 1;
    editor->cmbAlgorithms->setCurrentIndex(editor->cmbAlgorithms->findText(QStringLiteral("Проверка огневой позиции")));
    editor->btnAddStepClick();
    editor->edStepAction->setPlainText(QStringLiteral("Доложить руководителю ТУ о готовности к проверке"));
    return RenderSupport::Shoot(args, &w, QStringLiteral("settings-algorithm-step")) ? 0 : 1;
}
