// Pictures of the screen with the main menu, the help, the task window, the burst windows, the map
// window, its long-tap menu and the windows the menu opens (the object manager with objects is
// render_objectmanager's), each opened as the application opens it:
//   render_windows <output folder> [style name or "-"]
// The map asks a closed port for its tiles and places (its ground stays blank) and hears no
// position; the files it keeps go to a scratch home.
#include "RenderSupport.h"
#include "SilentSensor.h"
#include "Dialogs.h"
#include "FAQ.h"
#include "ServiceUrls.h"
#include "algoritm_report.h"
#include "doing.h"
#include "map.h"
#include "uBurstDialog.h"
#include "uInputBuilder.h"
#include "uMainForm.h"
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QTreeWidget>

int main(int argc, char *argv[])
{
    QTemporaryDir scratch;
    RenderSupport::UseScratchFolders(scratch);
    QApplication app(argc, argv);
    const RenderSupport::TRenderArgs args = RenderSupport::ReadRenderArgs(argc, argv, QSize());
    // Every service's base address goes to port 9 of the local machine before any window is made,
    // so no request leaves the machine.
    for (int s = 0; s < ServiceUrls::ServiceCount; ++s)
        ServiceUrls::setBase(ServiceUrls::Service(s), QStringLiteral("http://127.0.0.1:9"));

    {
        // Each window lives in its own block and is destroyed before the next one is made.
        TMainForm menu;
        RenderSupport::Shoot(args, &menu, QStringLiteral("main-menu"));
    }
    {
        Tfaqs help;
        // The help opens at entry 12 of its topic list for the picture.
        help.cbb1->setCurrentIndex(12);
        RenderSupport::Shoot(args, &help, QStringLiteral("help"));
    }
    {
        // the questions and the file dialog of the application, over the help window as over any
        Tfaqs owner;
        owner.show();
        // The dialogs below are parented to this window, so it must be on screen first; if it
        // never is, the program ends with 1.
        if (!QTest::qWaitForWindowExposed(&owner))
            return 1;
        RenderSupport::ShootModal(args, QStringLiteral("input-number"), [&owner] {
            // The field opens with this text already typed, grouped with spaces and with a decimal
            // comma.
            QString x = QStringLiteral("6 065 000,5");
            Dialogs::inputQuery(&owner, QStringLiteral("Новая точка"), QStringLiteral("X (м):"), x, Dialogs::InputKind::Number);
        });
        RenderSupport::ShootModal(args, QStringLiteral("file-save"), [&owner] {
            Dialogs::saveFile(&owner, QStringLiteral("Сохранить таблицу"), QStringLiteral("table"),
                              QStringLiteral("CSV (*.csv);;Все файлы (*)"), QStringLiteral("Таблица.csv"));
        });
        RenderSupport::ShootModal(args, QStringLiteral("message-error"), [&owner] {
            Dialogs::error(&owner, QStringLiteral("Нет связи с сервисом. Сведения о местности не получены: проверьте "
                                                  "подключение к сети."));
        });
    }
    {
        Tdoings tasks;
        // Every ancestor of both task items is expanded so both show in the tree; FindItem's
        // result is used unchecked, so both ids must be present.
        for (const char *id : {"1R_Range", "2TG_Polar"}) {
            QTreeWidgetItem *item = tasks.FindItem(QString::fromUtf8(id));
            for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
                p->setExpanded(true);
        }
        RenderSupport::Shoot(args, &tasks, QStringLiteral("task-tree"));
        // The range-finder task is opened, then its input fields are filled from the pairs below.
        tasks.OpenTask(QStringLiteral("1R_Range"), QStringLiteral("   – Дальномер"), 0);
        const QList<QPair<QString, QString>> values = {{"D", "2350"}, {"M", "-12"}, {"Alpha", "4520"},
                                                       {"Xknp", "5432100"}, {"Yknp", "7312450"}, {"Hknp", "184.5"}};
        // For each tag and value every input field is scanned and each one whose tag matches gets
        // the text; a tag matching no field is passed over silently.
        for (const auto &kv : values)
            for (QLineEdit *e : tasks.FInputEdits)
                if (TInputBuilder::TagOf(e) == kv.first)
                    e->setText(kv.second);
        tasks.FNameEdit->setText(QStringLiteral("Цель 21"));
        RenderSupport::Shoot(args, &tasks, QStringLiteral("task-panel"));
        // SolveClick runs inside ShootModal, so the modal report it opens is the window pictured.
        RenderSupport::ShootModal(args, QStringLiteral("task-report"), [&tasks] { tasks.SolveClick(); });
        tasks.OpenTask(QStringLiteral("2Р_3"), QStringLiteral("   – Траншея (3 пары)"), 3);
        RenderSupport::Settle();
        // After settling, the scroll box is moved with no margins so the first pair group is in
        // view.
        tasks.FScrollBox->ensureWidgetVisible(tasks.FGroups.value(0), 0, 0);
        RenderSupport::Shoot(args, &tasks, QStringLiteral("task-trenches"));
    }
    {
        // the burst report, grouped by target, position and post
        TReportForm reportForm;
        // Builds one report row keyed by the report's seven column names.
        auto row = [](const char *name, const char *time, const char *post, const char *position, const char *target,
                      const char *dRange, const char *dDir) {
            return TResultRow{{QStringLiteral("Название разрыва"), QString::fromUtf8(name)},
                              {QStringLiteral("Время"), QString::fromUtf8(time)},
                              {QStringLiteral("КНП"), QString::fromUtf8(post)},
                              {QStringLiteral("ОП"), QString::fromUtf8(position)},
                              {QStringLiteral("Цель"), QString::fromUtf8(target)},
                              {QStringLiteral("Отклонение Д"), QString::fromUtf8(dRange)},
                              {QStringLiteral("Отклонение У"), QString::fromUtf8(dDir)}};
        };
        reportForm.SetReportData({row("Разрыв от КНП-1 №1", "10:02:15", "КНП-1", "ОП-2", "Цель 21", "+35", "-4.0"),
                                  row("Разрыв от КНП-1 №2", "10:06:40", "КНП-1", "ОП-2", "Цель 21", "-12", "+1.5"),
                                  row("Пристрелочный", "10:11:05", "КНП-2", "ОП-1", "Цель 22", "+140", "-18.5")});
        // The "Все" report type is chosen and the report built before the shot.
        reportForm.FReportTypeCombo->setCurrentText(QStringLiteral("Все"));
        reportForm.BuildReport();
        RenderSupport::Shoot(args, &reportForm, QStringLiteral("burst-report"));
    }
    {
        // the burst dialog with one burst solved
        const QList<TPointRecord> points = {
            {1, ptKNP, QStringLiteral("КНП-1"), 5432100, 7312450, 184.5, 7},
            {2, ptOP, QStringLiteral("ОП-2"), 5428000, 7309000, 150, 7},
            {3, ptTarget, QStringLiteral("Цель 21"), 5434400, 7313100, 160, 7}};
        // The lookup answers from the three fixed records: it copies the one with the asked id
        // into p and returns true, or returns false for any other id; ids 1, 2, 3 fill the КНП, ОП
        // and target lists.
        TBreakForm burst(nullptr, {1}, {2}, {3}, [&points](std::int32_t id, TPointRecord &p) {
            for (const TPointRecord &q : points)
                if (q.ID == id) {
                    p = q;
                    return true;
                }
            return false;
        });
        burst.FBreakKNP->setCurrentIndex(1);
        burst.FBreakOP->setCurrentIndex(1);
        // A distance and an angle are typed and solved, so the dialog is pictured with its result.
        burst.FBreakDistEdit->setText(QStringLiteral("2350"));
        burst.FBreakAngleEdit->setText(QStringLiteral("250"));
        burst.btnSolveClick();
        RenderSupport::Shoot(args, &burst, QStringLiteral("burst-dialog"));
        burst.hide();   // not close(): a dialog with typed values asks first
    }
    {
        // the map window, its long-tap menu and the windows the menu opens over it
        Tmaps map(nullptr, TestSupport::silentSensor());
        map.FMapControl->SetCacheMode(cmCacheOnly);
        RenderSupport::Shoot(args, &map, QStringLiteral("map-window"));
        // One tap point serves every menu action and the menu itself.
        const TGeoPoint tap{55.7558, 37.6176};
        const struct { TContextMenuItem item; const char *name; } dialogs[] = {
            {cmAddWaypoint, "map-dialog-waypoint"}, {cmDrawShape, "map-dialog-shape"},
            {cmDrawSpecial, "map-dialog-special"}, {cmAstronomy, "map-astronomy"},
            {cmDownloadArea, "map-area-download"}};
        for (const auto &d : dialogs) {
            // Each action runs at the tap point; the newest open dialog is taken as its window, a
            // missing one ends the program with 1, and it is hidden after its shot so the next
            // picture shows only its own.
            map.ContextMenuItemClick(nullptr, d.item, tap);
            const QList<QWidget *> open = map.OpenDialogs();
            if (open.isEmpty())
                return 1;
            RenderSupport::Shoot(args, open.last(), QString::fromLatin1(d.name));
            open.last()->hide();
        }
        map.MapShowContextMenu(tap);
        // The long-tap menu is pictured last, over the map window.
        RenderSupport::Shoot(args, &map, QStringLiteral("map-menu"));
    }
    // Shoot results are not checked in this program: only a window that fails to appear gives 1.
    return 0;
}
