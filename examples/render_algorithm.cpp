// Renders the settings window's algorithm editor alone, in a window of the design size, into PNG
// files, with a scratch home folder (nothing of the user's own files is read or written):
//   render_algorithm <output folder>
// It writes settings-algorithm-{default,light,dark}.png (410 × 650), the same at 360 × 640 with
// "-360" added, and settings-algorithm-step.png with the step panel open.
#include "AlgorithmEditor.h"
#include "AppPaths.h"
#include "AppStyles.h"
#include "Dialogs.h"
#include "Numbers.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

static void settle()
{
    QEventLoop loop;
    QTimer::singleShot(250, &loop, &QEventLoop::quit);
    loop.exec();
}

static bool render(const QString &file, const QSize &size, bool stepPanel)
{
    TAlgorithmEditor w;
    w.setWindowTitle(QStringLiteral("Алгоритм"));
    w.resize(size);
    w.show();
    if (stepPanel) {
        w.cmbAlgorithms->setCurrentIndex(w.cmbAlgorithms->findText(QStringLiteral("Проверка огневой позиции")));
        w.btnAddStepClick();
        w.edStepAction->setPlainText(QStringLiteral("Доложить руководителю ТУ о готовности к проверке"));
    }
    settle();
    return w.grab().save(file);
}

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    Numbers::setProcessFormat();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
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

    bool ok = true;
    const struct { const char *name; const char *style; } looks[] = {{"default", nullptr}, {"light", "Light"}, {"dark", "Dark"}};
    for (const auto &look : looks) {
        qApp->setStyleSheet(QString());
        if (look.style)
            AppStyles::ApplyStyle(AppStyles::StyleIndex(QString::fromLatin1(look.style)));
        const QString stem = out + QStringLiteral("/settings-algorithm-") + QString::fromLatin1(look.name);
        ok &= render(stem + QStringLiteral(".png"), QSize(410, 650), false);
        ok &= render(stem + QStringLiteral("-360.png"), QSize(360, 640), false);
    }
    qApp->setStyleSheet(QString());
    ok &= render(out + QStringLiteral("/settings-algorithm-step.png"), QSize(410, 650), true);
    return ok ? 0 : 1;
}
