// The task window on a touch screen and in every interface style: swiping scrolls the tree and
// the input panel, a slow drag over the tree neither opens nor shows anything, rows and buttons
// stay large enough for a finger, captions fit a 360–410 px wide window, no text is smaller than
// 11 px and the chosen row stays readable.
#include "AppStyles.h"
#include "Dialogs.h"
#include "TestSupport.h"
#include "doing.h"
#include "uInputBuilder.h"
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTreeWidget>
#include <QtTest>
#include <QWheelEvent>
#include <algorithm>

namespace {

void expandAll(Tdoings &w)
{
    w.FTreeView->expandAll();
    QCoreApplication::processEvents();
}

// The window at the design size, shown, with every group of the tree open.
bool showWithTreeOpen(Tdoings &w)
{
    w.resize(410, 650);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    expandAll(w);
    return true;
}

// Waits until a kinetic scroll started by a swipe has come to rest.
void settle(QWidget *viewport)
{
    if (QScroller *s = QScroller::scroller(viewport))
        QTRY_VERIFY_WITH_TIMEOUT(s->state() == QScroller::Inactive, 5000);
    QCoreApplication::processEvents();
}

// Rows for every style plus the default look ("-").
void addStyleRows()
{
    QTest::addColumn<int>("style");
    QTest::newRow("default") << 0;
    for (int i = 1; i <= AppStyles::StyleNames().size(); ++i)
        QTest::newRow(qPrintable(AppStyles::StyleNames().at(i - 1))) << i;
}

void applyStyle(int style)
{
    qApp->setStyleSheet(QString());
    if (style > 0)
        QVERIFY(AppStyles::ApplyStyle(style));
}

// Height of a top-level row of the tree in the default look: the measure for every style.
int defaultRowHeight()
{
    static int h = [] {
        const QString sheet = qApp->styleSheet();
        qApp->setStyleSheet(QString());
        Tdoings w;
        w.show();
        QCoreApplication::processEvents();
        const int r = w.FTreeView->visualItemRect(w.FTreeView->topLevelItem(0)).height();
        qApp->setStyleSheet(sheet);
        return r;
    }();
    return h;
}

} // namespace

class TestTaskWindowTouch : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { qApp->setStyleSheet(QString()); }

    // A finger drawn upwards scrolls the tree and the input panel, wherever it starts.
    void swipeScrolls_data()
    {
        QTest::addColumn<QString>("task");   // "" = the tree
        QTest::addColumn<int>("startY");
        QTest::newRow("tree") << QString() << 560;
        QTest::newRow("panel, on a field") << QStringLiteral("2TG_Traverse") << 520;
        QTest::newRow("panel, between fields") << QStringLiteral("2TG_Traverse") << 500;
        QTest::newRow("trench panel") << QStringLiteral("2Р_5") << 520;
    }
    void swipeScrolls()
    {
        QFETCH(QString, task);
        QFETCH(int, startY);
        Dialogs::DialogScript script;
        Tdoings w;
        w.resize(410, 650);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QAbstractScrollArea *area = w.FTreeView;
        if (task.isEmpty()) {
            expandAll(w);
        } else {
            w.OpenTask(task, task, task.startsWith(QStringLiteral("2Р")) ? 5 : 0);
            area = w.FScrollBox;
        }
        QCoreApplication::processEvents();
        QScrollBar *bar = area->verticalScrollBar();
        QTRY_VERIFY2(bar->maximum() > 200, qPrintable(QString::number(bar->maximum())));
        QCOMPARE(bar->value(), 0);
        QWidget *vp = area->viewport();
        const QPoint from(vp->width() / 2, std::min(startY, vp->height() - 10));
        TestSupport::swipe(vp, from, from - QPoint(0, 250));
        settle(vp);
        QVERIFY2(bar->value() >= 100, qPrintable(QString::number(bar->value())));
        QVERIFY(script.shown.isEmpty());   // the swipe chose nothing
        QCOMPARE(w.FInputPanel->isVisible(), !task.isEmpty());
    }

    // A slow drag over the tree scrolls it and does nothing else: no long press, no task
    // opened, the chosen row does not follow the finger.
    void slowDragOnTreeOnlyScrolls()
    {
        Dialogs::DialogScript script;
        Tdoings w;
        QVERIFY(showWithTreeOpen(w));
        QWidget *vp = w.FTreeView->viewport();
        const QPoint from(vp->width() / 2, 400);
        QTreeWidgetItem *under = w.FTreeView->itemAt(from);
        QVERIFY(under && !Tdoings::TaskIdOf(under).isEmpty());   // a task row, where a long press would show text
        // about a second in all: twice the long-press time
        TestSupport::swipe(vp, from, from - QPoint(0, 240), 24, 40);
        settle(vp);
        QVERIFY(w.FTreeView->verticalScrollBar()->value() > 0);
        QVERIFY2(script.shown.isEmpty(), qPrintable(script.lastText().left(60)));
        QVERIFY(!w.FInputPanel->isVisible());
        QVERIFY(w.FCurrentTaskID.isEmpty());
        const QList<QTreeWidgetItem *> chosen = w.FTreeView->selectedItems();
        QVERIFY2(chosen.isEmpty() || chosen == QList<QTreeWidgetItem *>{under}, qPrintable(chosen.isEmpty() ? QString() : chosen.first()->text(0)));
        QVERIFY(!w.FLongTapTimer->isActive());
    }

    // A tap still chooses a task, and a held finger still shows its text.
    void tapAndLongPressByTouch()
    {
        Dialogs::DialogScript script;
        Tdoings w;
        QVERIFY(showWithTreeOpen(w));
        QWidget *vp = w.FTreeView->viewport();
        QTreeWidgetItem *item = w.FindItem(QStringLiteral("1R_Range"));
        w.FTreeView->scrollToItem(item);
        QCoreApplication::processEvents();
        const QPoint at = w.FTreeView->visualItemRect(item).center();

        static QPointingDevice *finger = QTest::createTouchDevice();
        QTest::touchEvent(vp, finger).press(0, at, vp);
        QTRY_COMPARE_WITH_TIMEOUT(script.shown.size(), 1, 3000);   // held: the text of the task
        QTest::touchEvent(vp, finger).release(0, at, vp);
        QCoreApplication::processEvents();
        QCOMPARE(script.shown[0].kind, QStringLiteral("message"));
        QVERIFY(!w.FInputPanel->isVisible());

        QTest::touchEvent(vp, finger).press(0, at, vp);
        QTest::qWait(20);
        QTest::touchEvent(vp, finger).release(0, at, vp);
        QTRY_COMPARE(w.FCurrentTaskID, QStringLiteral("1R_Range"));
        QVERIFY(w.FInputPanel->isVisible());
        QCOMPARE(script.shown.size(), 1);
    }

    // In every style the tree's rows keep the height of the default look and the chosen row
    // stays readable.
    void treeRowsInEveryStyle_data() { addStyleRows(); }
    void treeRowsInEveryStyle()
    {
        QFETCH(int, style);
        const int expected = defaultRowHeight();
        QVERIFY(expected >= 36);
        applyStyle(style);
        Tdoings w;
        QVERIFY(showWithTreeOpen(w));
        for (const char *id : {"1R_Range", "3Р", "OS"}) {
            QTreeWidgetItem *item = w.FindItem(QString::fromUtf8(id));
            QVERIFY2(w.FTreeView->visualItemRect(item).height() >= expected,
                     qPrintable(QStringLiteral("%1: %2 px").arg(id).arg(w.FTreeView->visualItemRect(item).height())));
        }
        // the chosen row, as drawn: its text against its background
        QTreeWidgetItem *item = w.FindItem(QStringLiteral("1R_Stop"));
        w.FTreeView->setCurrentItem(item);
        w.FTreeView->scrollToItem(item);
        QCoreApplication::processEvents();
        const QRect r = w.FTreeView->visualItemRect(item);
        const QImage img = w.FTreeView->viewport()->grab(r).toImage();
        const QColor back = TestSupport::dominantColour(img);
        double best = 1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                best = std::max(best, TestSupport::contrastRatio(img.pixelColor(x, y), back));
        QVERIFY2(best >= 3.0, qPrintable(QStringLiteral("%1 on %2: %3").arg(img.pixelColor(0, 0).name(), back.name()).arg(best)));
    }

    // The buttons of the input panel: high enough for a finger and their captions whole at
    // every width from 360 to 410, in every style.
    void panelButtonsFit_data() { TestSupport::addStyleWidthRows(); }
    void panelButtonsFit()
    {
        QFETCH(int, style);
        QFETCH(int, width);
        applyStyle(style);
        Tdoings w;
        w.resize(width, 640);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.OpenTask(QStringLiteral("1R_Range"), QStringLiteral("   – Дальномер"), 0);
        QCoreApplication::processEvents();
        for (QPushButton *b : {w.btnSolve, w.btnSave, w.btnClear, w.btnCancel, w.btnHelp}) {
            QVERIFY(b->isVisible());
            QVERIFY2(b->height() >= 44, qPrintable(b->text()));
            // the caption and the style's own margins around it
            QVERIFY2(b->sizeHint().width() <= b->width(),
                     qPrintable(QStringLiteral("%1: needs %2, has %3").arg(b->text()).arg(b->sizeHint().width()).arg(b->width())));
            // inside the window, not under another button
            QVERIFY(w.rect().contains(QRect(b->mapTo(&w, QPoint(0, 0)), b->size())));
            for (QPushButton *o : {w.btnSolve, w.btnSave, w.btnClear, w.btnCancel, w.btnHelp})
                if (o != b)
                    QVERIFY(!QRect(o->mapTo(&w, QPoint(0, 0)), o->size()).intersects(QRect(b->mapTo(&w, QPoint(0, 0)), b->size())));
        }
    }

    // Every field of a panel is a fingertip high and lies wholly inside the panel's width, at
    // 360 and at 410 px.
    void fieldsFingerSized_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<int>("width");
        for (const char *task : {"1R_Range", "2Р_3", "2TG_Polar"})
            for (int width : {360, 410})
                QTest::addRow("%s, %d", task, width) << QString::fromUtf8(task) << width;
    }
    void fieldsFingerSized()
    {
        QFETCH(QString, task);
        QFETCH(int, width);
        Tdoings w;
        w.resize(width, 640);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.OpenTask(task, task, task.startsWith(QStringLiteral("2Р")) ? 3 : 0);
        QWidget *content = w.FScrollBox->widget();
        QTRY_VERIFY(content->height() >= content->minimumSizeHint().height());
        QWidget *vp = w.FScrollBox->viewport();
        QList<QLineEdit *> fields = w.FInputEdits;
        for (QLineEdit *e : {w.FBaseXEdit, w.FBaseYEdit, w.FBaseHEdit})
            if (e)
                fields << e;
        for (QLineEdit *e : fields) {
            QVERIFY2(e->height() >= 44, qPrintable(TInputBuilder::TagOf(e)));
            if (std::any_of(w.FGroups.cbegin(), w.FGroups.cend(), [e](QWidget *g) { return g->isAncestorOf(e); }))
                continue;   // the trench groups scroll sideways (see below)
            const int left = e->mapTo(vp, QPoint(0, 0)).x();
            QVERIFY2(left >= 0 && left + e->width() <= vp->width(), qPrintable(TInputBuilder::TagOf(e)));
        }
    }

    // The mouse wheel turned over a trench group scrolls the panel up and down, as everywhere
    // else on it; only a sideways turn moves the group's strip.
    void wheelOverTrenchGroup()
    {
        Tdoings w;
        w.resize(360, 640);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.OpenTask(QStringLiteral("2Р_5"), QStringLiteral("   – Траншея (5 пар)"), 5);
        QTRY_VERIFY(w.FScrollBox->verticalScrollBar()->maximum() > 100);
        auto *strip = w.FGroups.first()->findChild<QScrollArea *>();
        QVERIFY(strip && strip->horizontalScrollBar()->maximum() > 0);
        QWidget *vp = strip->viewport();
        auto wheel = [vp](QPoint delta) {
            const QPoint at(vp->width() / 2, 4);
            QWheelEvent e(at, vp->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(vp, &e);
        };
        wheel(QPoint(0, -240));
        QVERIFY(w.FScrollBox->verticalScrollBar()->value() > 0);
        QCOMPARE(strip->horizontalScrollBar()->value(), 0);
        const int panel = w.FScrollBox->verticalScrollBar()->value();
        wheel(QPoint(-240, 0));
        QVERIFY(strip->horizontalScrollBar()->value() > 0);
        QCOMPARE(w.FScrollBox->verticalScrollBar()->value(), panel);
    }

    // The trench groups keep their captions readable on a narrow window and scroll sideways
    // instead: every caption at least 11 px and whole, every field reachable and finger-sized.
    void trenchGroupsReadable_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("360") << 360;
        QTest::newRow("410") << 410;
    }
    void trenchGroupsReadable()
    {
        QFETCH(int, width);
        Tdoings w;
        w.resize(width, 640);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.OpenTask(QStringLiteral("2Р_3"), QStringLiteral("   – Траншея (3 пары)"), 3);
        QCoreApplication::processEvents();
        QCOMPARE(w.FGroups.size(), 3);
        for (QWidget *group : w.FGroups) {
            const QList<QLabel *> labels = group->findChildren<QLabel *>();
            QCOMPARE(labels.size(), 5);
            for (QLabel *l : labels) {
                QVERIFY2(QFontInfo(l->font()).pixelSize() >= 11, qPrintable(l->text()));
                QVERIFY2(l->sizeHint().width() <= l->width(), qPrintable(l->text()));
            }
            auto *across = group->findChild<QScrollArea *>();
            QVERIFY(across);
            for (QLineEdit *e : group->findChildren<QLineEdit *>()) {
                QVERIFY2(e->height() >= 44, qPrintable(TInputBuilder::TagOf(e)));
                QVERIFY(e->width() >= 44);
                // scrolled into view, the field lies wholly inside the group's visible strip
                const QRect g = e->geometry();   // in the scrolled strip
                across->ensureVisible(g.center().x(), g.center().y(), g.width() / 2 + 1, g.height() / 2 + 1);
                QCoreApplication::processEvents();
                const QRect shown(e->mapTo(across->viewport(), QPoint(0, 0)), e->size());
                QVERIFY2(across->viewport()->rect().contains(shown), qPrintable(QStringLiteral("%1: %2,%3 %4x%5 in %6x%7").arg(TInputBuilder::TagOf(e)).arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height()).arg(across->viewport()->width()).arg(across->viewport()->height())));
            }
        }
    }
};

KV_TEST_MAIN(TestTaskWindowTouch)
#include "tst_taskwindowtouch.moc"
