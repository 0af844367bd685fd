// The burst report: groups in code-unit order, counts, row texts, the three-level grouping,
// its own copy of the rows.
#include "algoritm.h"
#include "TestSupport.h"
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>

namespace {

TResultRow Row(const QString &name, const QString &time, const QString &post, const QString &position,
               const QString &target, bool withDeviations = true)
{
    // The keys are added in the order name, time, post, position, target, and the report's row
    // text follows that order. Without deviations the row has no deviation keys at all, so both
    // deviations show as "-", as r2 below expects.
    TResultRow r{{QStringLiteral("Название разрыва"), name}, {QStringLiteral("Время"), time},
                 {QStringLiteral("КНП"), post}, {QStringLiteral("ОП"), position}, {QStringLiteral("Цель"), target}};
    if (withDeviations) {
        r.append({QStringLiteral("Отклонение Д"), QStringLiteral("+12")});
        r.append({QStringLiteral("Отклонение У"), QStringLiteral("-3.0")});
    }
    return r;
}

// The tree as indented lines, one per node, two spaces a level; "[+]" marks an expanded node.
QStringList Dump(const QTreeWidget *tree)
{
    QStringList out;
    // A std::function is needed because the lambda calls itself, which a plain auto lambda cannot
    // do. Each level adds two spaces, so a row item at depth 3 gets six.
    std::function<void(const QTreeWidgetItem *, int)> walk = [&](const QTreeWidgetItem *item, int depth) {
        // "[+]" is added only when a node has children and is expanded, so row items never carry
        // it.
        out << QString(depth * 2, QLatin1Char(' ')) + item->text(0)
                   + (item->childCount() && item->isExpanded() ? QStringLiteral(" [+]") : QString());
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    // Top-level items start at depth 0, and each walk covers one whole subtree before the next
    // top-level item is visited.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return out;
}

// Р1 is at КНП-2/ОП-1/Цель 7 and has deviations. Р2 is at КНП-1 with an empty position and no
// deviations. The unnamed row is at КНП-2/ОП-1/Цель 10. The empty name is expected as "(без
// названия)" and the empty position as "(не указан)".
QList<TResultRow> ThreeRows()
{
    return {Row(QStringLiteral("Р1"), QStringLiteral("10:00:01"), QStringLiteral("КНП-2"), QStringLiteral("ОП-1"),
                QStringLiteral("Цель 7")),
            Row(QStringLiteral("Р2"), QStringLiteral("10:05:00"), QStringLiteral("КНП-1"), QString(),
                QStringLiteral("Цель 7"), false),
            Row(QString(), QStringLiteral("10:07:30"), QStringLiteral("КНП-2"), QStringLiteral("ОП-1"),
                QStringLiteral("Цель 10"))};
}

} // namespace

class TestReportForm : public QObject
{
    Q_OBJECT
private slots:
    void groupings_data()
    {
        // Each data row pairs a drop-down text with the expected Dump of the tree it builds.
        QTest::addColumn<QString>("grouping");
        QTest::addColumn<QStringList>("tree");
        // A row's text is its name, then time and both deviations in brackets.
        const QString r1 = QStringLiteral("Р1 (Время: 10:00:01, Откл. Д: +12, Откл. У: -3.0)");
        const QString r2 = QStringLiteral("Р2 (Время: 10:05:00, Откл. Д: -, Откл. У: -)");
        const QString r3 = QStringLiteral("(без названия) (Время: 10:07:30, Откл. Д: +12, Откл. У: -3.0)");
        // КНП-1 sorts before КНП-2 because '1' < '2', so Р2 alone comes first. Inside КНП-2, Р1
        // stays ahead of the unnamed row because rows keep their recorded order.
        QTest::newRow("by post: КНП-1 first, КНП-2's rows in recorded order")
            << QStringLiteral("По КНП")
            << QStringList{QStringLiteral("КНП: КНП-1 (1 зап.) [+]"), QStringLiteral("  ") + r2,
                           QStringLiteral("КНП: КНП-2 (2 зап.) [+]"), QStringLiteral("  ") + r1,
                           QStringLiteral("  ") + r3};
        // "(" (U+0028) sorts before "О" in code units
        QTest::newRow("by position: an empty one is «(не указан)»")
            << QStringLiteral("По ОП")
            << QStringList{QStringLiteral("ОП: (не указан) (1 зап.) [+]"), QStringLiteral("  ") + r2,
                           QStringLiteral("ОП: ОП-1 (2 зап.) [+]"), QStringLiteral("  ") + r1,
                           QStringLiteral("  ") + r3};
        // code units: "Цель 10" < "Цель 7" ('1' < '7')
        QTest::newRow("by target, code-unit order")
            << QStringLiteral("По цели")
            << QStringList{QStringLiteral("Цель: Цель 10 (1 зап.) [+]"), QStringLiteral("  ") + r3,
                           QStringLiteral("Цель: Цель 7 (2 зап.) [+]"), QStringLiteral("  ") + r1,
                           QStringLiteral("  ") + r2};
        // Targets come first, with Цель 10 ahead of Цель 7. Inside Цель 7, "(не указан)" comes
        // before ОП-1. Every group node at every level is expected expanded.
        QTest::newRow("all: target, position, post")
            << QStringLiteral("Все")
            << QStringList{QStringLiteral("Цель: Цель 10 (1 зап.) [+]"), QStringLiteral("  ОП: ОП-1 (1 зап.) [+]"),
                           QStringLiteral("    КНП: КНП-2 (1 зап.) [+]"), QStringLiteral("      ") + r3,
                           QStringLiteral("Цель: Цель 7 (2 зап.) [+]"),
                           QStringLiteral("  ОП: (не указан) (1 зап.) [+]"),
                           QStringLiteral("    КНП: КНП-1 (1 зап.) [+]"), QStringLiteral("      ") + r2,
                           QStringLiteral("  ОП: ОП-1 (1 зап.) [+]"), QStringLiteral("    КНП: КНП-2 (1 зап.) [+]"),
                           QStringLiteral("      ") + r1};
    }
    void groupings()
    {
        QFETCH(QString, grouping);
        QFETCH(QStringList, tree);
        // A fresh form is made for each data row, so no grouping is left over from the one before.
        TReportForm form;
        form.SetReportData(ThreeRows());
        // The grouping is chosen by its shown text, so these tests depend on the combo holding
        // exactly these four strings.
        form.FReportTypeCombo->setCurrentText(grouping);
        form.BuildReport();
        QCOMPARE(Dump(form.FReportTree), tree);
        form.BuildReport();   // a second build gives the same tree, not a doubled one
        QCOMPARE(Dump(form.FReportTree), tree);
    }

    // A row lacking the grouping's key is left out of a one-level report; "Все" takes every row.
    void rowsLackingTheKey()
    {
        // The row lacks the ОП and Цель keys altogether, which is different from having them with
        // empty values.
        TResultRow noTarget{{QStringLiteral("Название разрыва"), QStringLiteral("Р9")},
                            {QStringLiteral("Время"), QStringLiteral("11:00:00")},
                            {QStringLiteral("КНП"), QStringLiteral("КНП-1")}};
        TReportForm form;
        form.SetReportData({noTarget});
        form.FReportTypeCombo->setCurrentText(QStringLiteral("По цели"));
        form.BuildReport();
        // The only row has no target key, so the by-target report has no group at all.
        QCOMPARE(form.FReportTree->topLevelItemCount(), 0);
        form.FReportTypeCombo->setCurrentText(QStringLiteral("Все"));
        form.BuildReport();
        // Under "Все" a missing target reads "(не указана)", while a missing position reads "(не
        // указан)".
        QCOMPARE(Dump(form.FReportTree),
                 (QStringList{QStringLiteral("Цель: (не указана) (1 зап.) [+]"),
                              QStringLiteral("  ОП: (не указан) (1 зап.) [+]"),
                              QStringLiteral("    КНП: КНП-1 (1 зап.) [+]"),
                              QStringLiteral("      Р9 (Время: 11:00:00, Откл. Д: -, Откл. У: -)")}));
    }

    void noResultsGiveAnEmptyTree()
    {
        // SetReportData is never called, so the form starts with no rows. The same form is rebuilt
        // once for each grouping.
        TReportForm form;
        for (const QString &g : {QStringLiteral("По КНП"), QStringLiteral("По ОП"), QStringLiteral("По цели"),
                                 QStringLiteral("Все")}) {
            form.FReportTypeCombo->setCurrentText(g);
            form.BuildReport();
            QCOMPARE(form.FReportTree->topLevelItemCount(), 0);
        }
    }

    // The report keeps its own rows: the caller's list may go away.
    void keepsItsOwnCopy()
    {
        TReportForm form;
        {
            QList<TResultRow> rows = ThreeRows();
            // The list is cleared and then goes out of scope before BuildReport runs. The two
            // groups must therefore come from rows the form kept for itself.
            form.SetReportData(rows);
            rows.clear();
        }
        form.BuildReport();
        // The default grouping is "По КНП", checked below, so the three rows give exactly two
        // groups: КНП-1 and КНП-2.
        QCOMPARE(form.FReportTree->topLevelItemCount(), 2);
        QCOMPARE(form.windowTitle(), QStringLiteral("Отчет по разрывам"));
        QCOMPARE(form.FReportTypeCombo->currentText(), QStringLiteral("По КНП"));
        QCOMPARE(form.FBuildButton->text(), QStringLiteral("Построить отчет"));
    }

    // The drop-down changes by the wheel only once entered; the button and the rows are a
    // fingertip high.
    void touchRules()
    {
        TReportForm form;
        // The window is sized like a phone screen.
        form.resize(360, 640);
        form.SetReportData(ThreeRows());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Focus goes to the button so the combo is not focused when the wheel event arrives.
        form.FBuildButton->setFocus();
        // An angle delta of -120 is one notch downwards. A combo that took the wheel without focus
        // would move to index 1.
        QWheelEvent turn(QPointF(10, 10), form.FReportTypeCombo->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(form.FReportTypeCombo, &turn);
        QCOMPARE(form.FReportTypeCombo->currentIndex(), 0);
        // 44 px is the smallest height accepted for a finger target.
        QVERIFY(form.FBuildButton->height() >= 44);
        QVERIFY(form.FReportTypeCombo->height() >= 44);
        // The click on the button builds the report, so the tree has a first item to measure.
        QTest::mouseClick(form.FBuildButton, Qt::LeftButton);
        const QTreeWidgetItem *first = form.FReportTree->topLevelItem(0);
        QVERIFY(first);
        QVERIFY(form.FReportTree->visualItemRect(first).height() >= 44);
    }
    // A finger drawn upwards over a long report scrolls it.
    void swipeScrollsTheTree()
    {
        QList<TResultRow> rows;
        // Posts cycle over 3 values, positions over 2 and targets over 5. Under "Все" this nests
        // into many lines, enough that the scroll bar's maximum exceeds 200.
        for (int i = 0; i < 40; ++i)
            rows << Row(QStringLiteral("Р%1").arg(i), QStringLiteral("10:00:00"), QStringLiteral("КНП-%1").arg(i % 3),
                        QStringLiteral("ОП-%1").arg(i % 2), QStringLiteral("Цель %1").arg(i % 5));
        TReportForm form;
        form.resize(360, 640);
        form.SetReportData(rows);
        form.FReportTypeCombo->setCurrentText(QStringLiteral("Все"));
        form.BuildReport();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QScrollBar *bar = form.FReportTree->verticalScrollBar();
        // QTRY is used because layout finishes only after the window is shown and the event loop
        // runs.
        QTRY_VERIFY(bar->maximum() > 200);
        QCOMPARE(bar->value(), 0);
        QWidget *vp = form.FReportTree->viewport();
        // The drag starts 40 px above the bottom of the viewport and moves 300 px up, so it stays
        // inside the viewport.
        const QPoint from(vp->width() / 2, vp->height() - 40);
        TestSupport::swipe(vp, from, from - QPoint(0, 300));
        // On failure the message shows the value the bar actually reached.
        QTRY_VERIFY2(bar->value() >= 100, qPrintable(QString::number(bar->value())));
    }
};

KV_TEST_MAIN(TestReportForm)
#include "tst_reportform.moc"
