// Renders the main menu, the help window and the task window into PNG files, as a user sees them
// at the design size 410 × 650 or at another size:
//   render_windows <output folder> [style name or "-"] [width x height, e.g. 360x640]
#include "AppStyles.h"
#include "Numbers.h"
#include "FAQ.h"
#include "FormDesign.h"
#include "doing.h"
#include <QComboBox>
#include "uInputBuilder.h"
#include "uMainForm.h"
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

static void grabActiveModal(const QString &file)
{
    QTimer::singleShot(300, [file] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            w->grab().save(file);
            w->close();
        }
    });
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Numbers::setProcessFormat();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) != QLatin1String("-"))
        AppStyles::ApplyStyle(AppStyles::StyleIndex(QString::fromLocal8Bit(argv[2])));
    QSize size = kFormDesignSize;
    if (argc > 3) {
        const QStringList wh = QString::fromLocal8Bit(argv[3]).split(QLatin1Char('x'));
        if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0)
            size = QSize(wh[0].toInt(), wh[1].toInt());
    }

    TMainForm menu;
    menu.resize(size);
    menu.show();
    QApplication::processEvents();
    menu.grab().save(out + QStringLiteral("/main-menu.png"));

    Tfaqs help;
    help.resize(size);
    help.show();
    for (int topic : {12, 2}) {
        help.cbb1->setCurrentIndex(topic);
        QApplication::processEvents();
        help.grab().save(out + QStringLiteral("/help-topic-%1.png").arg(topic + 1));
    }
    help.close();

    Tdoings tasks;
    tasks.resize(size);
    tasks.show();
    for (const char *id : {"1R_Range", "2TG_Polar"}) {
        QTreeWidgetItem *item = tasks.FindItem(QString::fromUtf8(id));
        for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
            p->setExpanded(true);
    }
    QApplication::processEvents();
    tasks.grab().save(out + QStringLiteral("/task-tree.png"));

    grabActiveModal(out + QStringLiteral("/task-info.png"));
    tasks.ShowTaskInfo(QStringLiteral("1ТГ"));

    tasks.OpenTask(QStringLiteral("1R_Range"), QStringLiteral("   – Дальномер"), 0);
    const QList<QPair<QString, QString>> values = {{"D", "2350"}, {"M", "-12"}, {"Alpha", "4520"},
                                                   {"Xknp", "5432100"}, {"Yknp", "7312450"}, {"Hknp", "184.5"}};
    for (const auto &kv : values)
        for (QLineEdit *e : tasks.FInputEdits)
            if (TInputBuilder::TagOf(e) == kv.first)
                e->setText(kv.second);
    tasks.FNameEdit->setText(QStringLiteral("Цель 21"));
    QApplication::processEvents();
    tasks.grab().save(out + QStringLiteral("/task-panel.png"));
    grabActiveModal(out + QStringLiteral("/task-report.png"));
    tasks.SolveClick();
    return 0;
}
