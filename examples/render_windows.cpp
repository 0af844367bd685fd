// Renders the main menu, the help window, the task window, the burst windows and the map's
// long-tap menu and object dialogs into PNG files, as a user sees them
// at the design size 410 × 650 or at another size:
//   render_windows <output folder> [style name or "-"] [width x height, e.g. 360x640]
// "task-window.png" puts the tree, the trench-group panel, the rangefinder panel and its report
// side by side.
#include "AppStyles.h"
#include "RenderSupport.h"
#include "algoritm.h"
#include "uBurstDialog.h"
#include "uFormAddWaypoint.h"
#include "uFormShape.h"
#include "uFormSpecial.h"
#include "uFormAstronomy.h"
#include "ServiceUrls.h"
#include <QThreadPool>
#include <QDateEdit>
#include <QTimeEdit>
#include <QScrollArea>
#include <QScrollBar>
#include "uMapContextMenu.h"
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLineEdit>
#include "Numbers.h"
#include "FAQ.h"
#include "FormDesign.h"
#include "doing.h"
#include <QComboBox>
#include "uInputBuilder.h"
#include "uMainForm.h"
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

// Lets the layouts settle (a panel's rows need several passes) before a window is drawn.
static void settle()
{
    QEventLoop loop;
    QTimer::singleShot(250, &loop, &QEventLoop::quit);
    loop.exec();
}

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
    const RenderSupport::TRenderArgs args = RenderSupport::ReadRenderArgs(argc, argv, kFormDesignSize);
    const QString out = args.Out;
    const QSize size = args.Size;

    TMainForm menu;
    menu.resize(size);
    menu.show();
    settle();
    menu.grab().save(out + QStringLiteral("/main-menu.png"));

    Tfaqs help;
    help.resize(size);
    help.show();
    for (int topic : {12, 2}) {
        help.cbb1->setCurrentIndex(topic);
        settle();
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
    settle();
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
    settle();
    tasks.grab().save(out + QStringLiteral("/task-panel.png"));
    grabActiveModal(out + QStringLiteral("/task-report.png"));
    tasks.SolveClick();
    // the report is drawn over the window it belongs to
    QImage report(tasks.grab().toImage());
    {
        const QImage box(out + QStringLiteral("/task-report.png"));
        QPainter p(&report);
        p.fillRect(report.rect(), QColor(0, 0, 0, 110));
        p.drawImage((report.width() - box.width()) / 2, (report.height() - box.height()) / 2, box);
    }

    tasks.OpenTask(QStringLiteral("2Р_3"), QStringLiteral("   – Траншея (3 пары)"), 3);
    settle();
    tasks.FScrollBox->ensureWidgetVisible(tasks.FGroups.value(0), 0, 0);
    settle();
    tasks.grab().save(out + QStringLiteral("/task-trenches.png"));

    const QList<QImage> parts = {QImage(out + QStringLiteral("/task-tree.png")), QImage(out + QStringLiteral("/task-trenches.png")),
                                 QImage(out + QStringLiteral("/task-panel.png")), report};
    const int gap = 12;
    QImage strip(parts.size() * (parts[0].width() + gap) - gap, parts[0].height(), QImage::Format_RGB32);
    strip.fill(QColor(128, 128, 128));
    QPainter p(&strip);
    for (int i = 0; i < parts.size(); ++i)
        p.drawImage(i * (parts[0].width() + gap), 0, parts[i]);
    p.end();
    strip.save(out + QStringLiteral("/task-window.png"));

    // the burst report, grouped by target, position and post
    TReportForm reportForm;
    reportForm.resize(size);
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
    reportForm.FReportTypeCombo->setCurrentText(QStringLiteral("Все"));
    reportForm.BuildReport();
    reportForm.show();
    settle();
    reportForm.grab().save(out + QStringLiteral("/burst-report.png"));

    // the burst dialog with one burst solved
    const QList<TPointRecord> points = {
        {1, ptKNP, QStringLiteral("КНП-1"), 5432100, 7312450, 184.5, 7},
        {2, ptOP, QStringLiteral("ОП-2"), 5428000, 7309000, 150, 7},
        {3, ptTarget, QStringLiteral("Цель 21"), 5434400, 7313100, 160, 7}};
    TBreakForm burst(nullptr, {1}, {2}, {3}, [&points](std::int32_t id, TPointRecord &p) {
        for (const TPointRecord &q : points)
            if (q.ID == id) {
                p = q;
                return true;
            }
        return false;
    });
    burst.resize(size);
    burst.FBreakKNP->setCurrentIndex(1);
    burst.FBreakOP->setCurrentIndex(1);
    burst.FBreakDistEdit->setText(QStringLiteral("2350"));
    burst.FBreakAngleEdit->setText(QStringLiteral("250"));
    burst.btnSolveClick();
    burst.show();
    settle();
    burst.grab().save(out + QStringLiteral("/burst-dialog.png"));

    // the map's long-tap menu over a stand-in for the map (grey land, a grid of roads)
    QWidget mapStandIn;
    mapStandIn.resize(size);
    mapStandIn.setAutoFillBackground(true);
    mapStandIn.setStyleSheet(QStringLiteral("background-color: #c8d2be;"));
    mapStandIn.show();
    TMapContextMenu menuOnMap(TGeoPoint{55.7558, 37.6176}, &mapStandIn);
    menuOnMap.ShowAtTouchPoint();
    settle();
    mapStandIn.grab().save(out + QStringLiteral("/map-menu.png"));
    mapStandIn.hide();

    // the three object dialogs as they open (and the tactical one scrolled to its vertex rows)
    const TGeoPoint tap{55.7558, 37.6176};
    TFormAddWaypoint waypoint;
    waypoint.SetLocation(tap);
    waypoint.FEdtName->setText(QStringLiteral("Колодец"));
    waypoint.FMemoDesc->setPlainText(QStringLiteral("у дороги на высоту 210"));
    waypoint.resize(size);
    waypoint.show();
    settle();
    waypoint.grab().save(out + QStringLiteral("/map-dialog-waypoint.png"));
    waypoint.hide();   // not close(): the dialogs free themselves when closed
    TFormShape shape;
    shape.SetCenter(tap);
    shape.resize(size);
    shape.show();
    settle();
    shape.grab().save(out + QStringLiteral("/map-dialog-shape.png"));
    shape.hide();
    TFormSpecial special;
    special.SetBasePoint(tap);
    special.BtnAddPointClick();
    special.resize(size);
    special.show();
    settle();
    special.grab().save(out + QStringLiteral("/map-dialog-special.png"));
    special.FScrollBox->ensureWidgetVisible(special.FBtnOk, 0, 16);
    settle();
    special.grab().save(out + QStringLiteral("/map-dialog-special-rows.png"));
    special.FCBoxType->setCurrentIndex(stRay);
    special.FScrollBox->verticalScrollBar()->setValue(0);
    settle();
    special.grab().save(out + QStringLiteral("/map-dialog-special-ray.png"));
    special.hide();
    {
        // the astronomy window with the services out of reach (rise and set times 00:00)
        ServiceUrls::setBase(ServiceUrls::OpenMeteo, QStringLiteral("http://127.0.0.1:9"));
        ServiceUrls::setBase(ServiceUrls::SunriseSunset, QStringLiteral("http://127.0.0.1:9"));
        TFormAstronomy astro;
        astro.FLocation = tap;
        astro.FDateEdit->setDate(QDate(2026, 6, 21));
        astro.FTimeEdit->setTime(QTime(14, 30));
        astro.UpdateData(QDateTime(QDate(2026, 6, 21), QTime(14, 30)));
        QThreadPool::globalInstance()->waitForDone();
        astro.resize(size);
        astro.show();
        settle();
        astro.grab().save(out + QStringLiteral("/map-astronomy.png"));
        astro.FScrollBox->verticalScrollBar()->setValue(astro.FScrollBox->verticalScrollBar()->maximum());
        settle();
        astro.grab().save(out + QStringLiteral("/map-astronomy-end.png"));
        astro.hide();
        ServiceUrls::resetAll();
    }
    return 0;
}
