// The task window driven like a user would: tree taps, typing, the buttons, and the dialogs it
// would show read back through the scripted dialog facade.
#include "AppPaths.h"
#include "ArtilleryCalculations.h"
#include "Dialogs.h"
#include "JsonFile.h"
#include "TaskInfo.h"
#include "TestSupport.h"
#include "doing.h"
#include "uInputBuilder.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The save file in the documents folder; init() removes it before each test, so every save starts
// with no file.
QString calcFile() { return AppPaths::documentsFile(QStringLiteral("calculations.json")); }

// Finds the value field by the tag TInputBuilder gives it, or null when the panel has no such
// field, which trenchTaskOpensItsGroups uses. Coordinate, base-point and name fields are looked up
// separately by the callers below.
QLineEdit *field(Tdoings &w, const QString &key)
{
    for (QLineEdit *e : w.FInputEdits)
        if (TInputBuilder::TagOf(e) == key)
            return e;
    return nullptr;
}

// Expands the item's ancestors and scrolls it into view; the centre of its row, or a null point
// when it is not in the tree.
QPoint showTask(Tdoings &w, const QString &id)
{
    // Only the leaf's own item is searched; a null point means the task id is not in the
    // catalogue.
    QTreeWidgetItem *item = w.FindItem(id);
    if (!item)
        return {};
    // Collapsed ancestors would give the item an empty rectangle, so each one is expanded before
    // scrolling.
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    w.FTreeView->scrollToItem(item);
    // Lets the tree lay out the expanded rows and the scroll before the rectangle is read.
    QCoreApplication::processEvents();
    return w.FTreeView->visualItemRect(item).center();
}

// Taps the task in the tree; returns false when it is not there.
bool tapTask(Tdoings &w, const QString &id)
{
    const QPoint pos = showTask(w, id);
    if (pos.isNull())
        return false;
    // Press and release are sent separately on the viewport, at the row centre, as a finger tap
    // would be; the long-press test relies on the gap between them.
    QTest::mousePress(w.FTreeView->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w.FTreeView->viewport(), Qt::LeftButton, {}, pos);
    // Lets the tap handlers run before the caller checks which panel is shown.
    QCoreApplication::processEvents();
    return true;
}

// Clears the field and then sends key events one by one, so the field's input handling sees real
// typing. A missing key fails the calling test with the key as the message.
void type(Tdoings &w, const QString &key, const QString &text)
{
    QLineEdit *e = field(w, key);
    QVERIFY2(e, qPrintable(key));
    e->clear();
    QTest::keyClicks(e, text);
}

} // namespace

// Drives one Tdoings window per test through taps, typing and its click slots.
// Dialogs::DialogScript records what each dialog would show and supplies the answers for
// confirmations.
class TestDoings : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function.
    void init() { QFile::remove(calcFile()); }

    // Every row starts collapsed. 53 rows carry a task id and 25 of those are info tasks. Row
    // texts keep their leading blanks and dash as indentation, and 3МП_ДМК keeps a trailing blank.
    void catalogueHasEveryTaskCollapsed()
    {
        Tdoings w;
        int ids = 0, info = 0;
        for (QTreeWidgetItemIterator it(w.FTreeView); *it; ++it) {
            QVERIFY(!(*it)->isExpanded());
            const QString id = Tdoings::TaskIdOf(*it);
            if (!id.isEmpty()) {
                ++ids;
                info += Tdoings::IsInfoTask(id) ? 1 : 0;
            }
        }
        QCOMPARE(ids, 53);
        QCOMPARE(info, 25);
        QCOMPARE(w.FindItem(QStringLiteral("3МП_ДМК"))->text(0), QStringLiteral("   – ДМК "));
        QCOMPARE(w.FindItem(QStringLiteral("2TG_Polar_OP"))->text(0), QStringLiteral("      – Определение координат ОП"));
    }

    // Tapping a calculation task hides the tree and shows its panel. With no name typed, the
    // report is headed with the automatic name «Расчёт 1». 1500 mils are a quarter of the 6000-mil
    // circle, so all 1000 m go to Y and Xц stays 0.
    void rangefinderFromTheTree()
    {
        Dialogs::DialogScript script;
        Tdoings w;
        w.show();
        QVERIFY(tapTask(w, QStringLiteral("1R_Range")));
        QVERIFY(w.FInputPanel->isVisible());
        QVERIFY(!w.FTreeView->isVisible());
        QCOMPARE(w.FCurrentTaskID, QStringLiteral("1R_Range"));
        type(w, QStringLiteral("D"), QStringLiteral("1000"));
        type(w, QStringLiteral("M"), QStringLiteral("10"));
        type(w, QStringLiteral("Alpha"), QStringLiteral("1500"));
        type(w, QStringLiteral("Xknp"), QStringLiteral("0"));
        type(w, QStringLiteral("Yknp"), QStringLiteral("0"));
        type(w, QStringLiteral("Hknp"), QStringLiteral("100"));
        QTest::mouseClick(w.btnSolve, Qt::LeftButton);
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].kind, QStringLiteral("message"));
        const QString expected = QStringLiteral(
            "Расчёт «Расчёт 1» (1Р – дальномерный метод)\r\n\r\nИсходные данные:\r\n"
            "Дальность D = 1000.0 м\r\nУгол места M = 10.0 дел. угл.\r\nДирекционный угол α = 1500.0 дел. угл.\r\n"
            "Координаты КНП: X = 0 м, Y = 0 м, h = 100.0 м\r\n\r\nКоординаты цели:\r\nXц = 0 м\r\nYц = 1000 м\r\n"
            "hц = 110.5 м\r\n\r\nЗадача выполнена по РУОА (п.15).");
        QCOMPARE(script.shown[0].text, expected);
    }

    // FCalcCounter advances only when the name is blank, a name of only spaces counting as blank.
    // A typed name is trimmed in the header, " Цель 7 " becoming «Цель 7», and leaves the counter
    // at 2. A new window starts from 0.
    void automaticNamesCountPerWindow()
    {
        Dialogs::DialogScript script;
        {
            Tdoings w;
            w.OpenTask(QStringLiteral("1R_Range"), QStringLiteral("   – Дальномер"), 0);
            field(w, QStringLiteral("D"))->setText(QStringLiteral("1000"));
            w.SolveClick();
            w.FNameEdit->setText(QStringLiteral("   "));   // blanks count as empty
            w.SolveClick();
            w.FNameEdit->setText(QStringLiteral(" Цель 7 "));
            w.SolveClick();
            QVERIFY(script.shown[0].text.startsWith(QStringLiteral("Расчёт «Расчёт 1» (")));
            QVERIFY(script.shown[1].text.startsWith(QStringLiteral("Расчёт «Расчёт 2» (")));
            QVERIFY(script.shown[2].text.startsWith(QStringLiteral("Расчёт «Цель 7» (")));
            QCOMPARE(w.FCalcCounter, 2);
        }
        Tdoings fresh;   // a new window starts counting again
        QCOMPARE(fresh.FCalcCounter, 0);
    }

    // An info task only shows its text from GetTaskInfo: the tree stays and no task becomes
    // current.
    void infoTaskShowsTextAndKeepsTree()
    {
        Dialogs::DialogScript script;
        Tdoings w;
        w.show();
        QVERIFY(tapTask(w, QStringLiteral("2ОУ")));
        QCOMPARE(script.texts(), QStringList{GetTaskInfo(QStringLiteral("2ОУ"))});
        QVERIFY(w.FTreeView->isVisible());
        QVERIFY(w.FCurrentTaskID.isEmpty());
    }

    // The first top-level row is a group. Tapping it shows no dialog and opens no panel.
    void groupTapOpensNothing()
    {
        Dialogs::DialogScript script;
        Tdoings w;
        w.show();
        QTreeWidgetItem *group = w.FTreeView->topLevelItem(0);
        const QPoint pos = w.FTreeView->visualItemRect(group).center();
        QTest::mousePress(w.FTreeView->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseRelease(w.FTreeView->viewport(), Qt::LeftButton, {}, pos);
        QCoreApplication::processEvents();
        QVERIFY(script.shown.isEmpty());
        QVERIFY(w.FCurrentTaskID.isEmpty());
        QVERIFY(w.FTreeView->isVisible());
    }

    // 2Р_4 builds four trench groups, G1 to G4, with no G5, plus the three base-point fields.
    void trenchTaskOpensItsGroups()
    {
        Tdoings w;
        w.show();
        QVERIFY(tapTask(w, QStringLiteral("2Р_4")));
        QCOMPARE(w.FGroups.size(), 4);
        QVERIFY(field(w, QStringLiteral("G4_Front")));
        QVERIFY(!field(w, QStringLiteral("G5_D")));
        QVERIFY(w.FBaseXEdit && w.FBaseYEdit && w.FBaseHEdit);
    }

    // Holding the press starts FLongTapTimer. QTRY_COMPARE waits for it to show the info text
    // while the button is still down, and the later release must not open the task.
    void longPressShowsInfoOfAnyTask()
    {
        Dialogs::DialogScript script;
        Tdoings w;
        w.show();
        const QPoint task = showTask(w, QStringLiteral("1R_Range"));
        QVERIFY(!task.isNull());
        QTest::mousePress(w.FTreeView->viewport(), Qt::LeftButton, {}, task);
        QVERIFY(w.FLongTapTimer->isActive());
        QTRY_COMPARE(script.shown.size(), 1);   // held until the long-press timer fired
        QTest::mouseRelease(w.FTreeView->viewport(), Qt::LeftButton, {}, task);
        QCoreApplication::processEvents();
        QCOMPARE(script.texts(), QStringList{GetTaskInfo(QStringLiteral("1R_Range"))});
        QVERIFY(w.FTreeView->isVisible());   // the long press does not also open the task
        QVERIFY(w.FCurrentTaskID.isEmpty());

        script.shown.clear();   // a long press on a group shows nothing
        // The third top-level row is scrolled into view, and itemAt confirms the press lands on
        // the group itself and not on a child.
        QTreeWidgetItem *group = w.FTreeView->topLevelItem(2);
        w.FTreeView->scrollToItem(group);
        QCoreApplication::processEvents();
        const QPoint pos = w.FTreeView->visualItemRect(group).center();
        QCOMPARE(w.FTreeView->itemAt(pos), group);
        QTest::mousePress(w.FTreeView->viewport(), Qt::LeftButton, {}, pos);
        QVERIFY(!w.FLongTapTimer->isActive());   // nothing to show: the timer is not even started
        w.LongTapTimerFire();                    // and were it to fire, it would show nothing
        QTest::mouseRelease(w.FTreeView->viewport(), Qt::LeftButton, {}, pos);
        QCoreApplication::processEvents();
        QVERIFY(script.shown.isEmpty());
    }

    // 3МП_ВР has no description, so help shows the placeholder text.
    void helpOnPanelWithoutText()
    {
        Dialogs::DialogScript script;
        Tdoings w;
        w.OpenTask(QStringLiteral("3МП_ВР"), QStringLiteral("   – ВР "), 0);
        QTest::mouseClick(w.btnHelp, Qt::LeftButton);
        QCOMPARE(script.lastText(), QStringLiteral("Подробное описание задачи будет добавлено в следующих версиях."));
    }

    // After "Очистить" there is nothing to solve: the window says what to do, in its own words
    // and not with the keys of the fields that are gone.
    void clearThenSolveAsksForATask_data()
    {
        // Each row names a task whose panel is built by a different path: a calculation, the base
        // point with trenches, and the two conversion panels.
        QTest::addColumn<QString>("task");
        QTest::newRow("calculation") << "1R_Range";
        QTest::newRow("base point and trenches") << "2Р_3";
        QTest::newRow("coordinate conversion") << "CoordTransform";
        QTest::newRow("zone conversion") << "ZoneConvert";
    }
    void clearThenSolveAsksForATask()
    {
        QFETCH(QString, task);
        Dialogs::DialogScript script;
        Tdoings w;
        // TreeViewChange is called directly, with the same effect as a tap. ClearClick empties
        // FInputEdits but keeps FCurrentTaskID. Solving then asks for a task and does not advance
        // the counter.
        w.TreeViewChange(w.FindItem(task));
        w.ClearClick();
        QVERIFY(w.FInputEdits.isEmpty());
        QCOMPARE(w.FCurrentTaskID, task);
        w.SolveClick();
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].text, QStringLiteral("Выберите задачу в списке."));
        QCOMPARE(w.FCalcCounter, 0);
    }

    // A panel left wholly blank is not solved from zeros; one value among blanks is (the blanks
    // read as 0).
    void blankPanelAsksForInput_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("key");     // the one field filled in the second solve
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("answer");  // what the second answer holds
        // Each answer is a fragment of the second report. The rows whose fragment is a no-data
        // text show that one value is read but is not enough on its own.
        QTest::newRow("rangefinder") << "1R_Range" << "D" << "1000" << "Задача выполнена по РУОА (п.15).";
        QTest::newRow("resection by angles") << "2TG_Angles_OP" << "DistGun" << "100" << "(2ТГ – ОП): ";
        QTest::newRow("polar") << "2TG_Polar" << "Dist" << "100" << "Задача выполнена по КПА.";
        QTest::newRow("trenches") << "2Р_5" << "G1_D" << "1500" << "Задача выполнена по КПА.";
        // The base point alone still leaves the trench data missing, so the answer is the no-data
        // text, not the "enter data" prompt.
        QTest::newRow("base point of the trenches") << "2Р_3" << "BaseX" << "100" << "не введены данные";
        QTest::newRow("velocity") << "1БП" << "Shots" << "0.5" << "Задача выполнена по КПА.";
        // One post coordinate is a non-blank panel, but no shot pair, so the main group has no
        // data.
        QTest::newRow("batches") << "2БП_СН" << "Xl" << "100" << "нет данных для основной партии";
        QTest::newRow("zone conversion") << "ZoneConvert" << "ZoneY" << "7412345" << "Перевод в";
        QTest::newRow("coordinate conversion") << "CoordTransform" << "Coord0" << "53.9" << "X: ";
    }
    void blankPanelAsksForInput()
    {
        QFETCH(QString, task);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, answer);
        Dialogs::DialogScript script;
        Tdoings w;
        w.TreeViewChange(w.FindItem(task));
        w.SolveClick();
        QCOMPARE(script.texts(), QStringList{QStringLiteral("Введите исходные данные.")});
        QCOMPARE(w.FCalcCounter, 0);

        // The field may sit in FInputEdits, among the coordinate inputs, or be the separate base-X
        // edit. Later matches override earlier ones.
        QLineEdit *e = field(w, key);
        for (QLineEdit *c : w.FInputBuilder->CoordInputs())
            if (TInputBuilder::TagOf(c) == key)
                e = c;
        if (key == QLatin1String("BaseX"))
            e = w.FBaseXEdit;
        QVERIFY(e);
        e->setText(value);
        w.SolveClick();
        QCOMPARE(script.shown.size(), 2);
        QVERIFY2(script.shown[1].text.contains(answer), qPrintable(script.shown[1].text));
    }

    // "Отмена" brings the tree back but keeps the current task and what was typed in its fields.
    void cancelKeepsTaskAndRows()
    {
        Tdoings w;
        w.show();
        w.OpenTask(QStringLiteral("1R_Range"), QStringLiteral("   – Дальномер"), 0);
        field(w, QStringLiteral("D"))->setText(QStringLiteral("5"));
        w.CancelClick();
        QVERIFY(w.FTreeView->isVisible());
        QCOMPARE(w.FCurrentTaskID, QStringLiteral("1R_Range"));
        QCOMPARE(field(w, QStringLiteral("D"))->text(), QStringLiteral("5"));
    }

    // "Отмена" and the same task again: its rows come back as they were left; another task
    // replaces them, and coming back to the first then starts empty.
    void sameTaskAgainAfterCancel()
    {
        // The name, the base point and a group field are all changed, to show that each kind of
        // field survives Cancel and a second tap.
        Dialogs::DialogScript script;
        Tdoings w;
        w.show();
        QVERIFY(tapTask(w, QStringLiteral("2Р_3")));
        w.FNameEdit->setText(QStringLiteral("траншеи"));
        w.FBaseXEdit->setText(QStringLiteral("100"));
        type(w, QStringLiteral("G2_M"), QStringLiteral("-5"));
        QTest::mouseClick(w.btnCancel, Qt::LeftButton);
        QVERIFY(w.FTreeView->isVisible());
        QVERIFY(tapTask(w, QStringLiteral("2Р_3")));
        QVERIFY(w.FInputPanel->isVisible());
        QCOMPARE(w.FNameEdit->text(), QStringLiteral("траншеи"));
        QCOMPARE(w.FBaseXEdit->text(), QStringLiteral("100"));
        QCOMPARE(field(w, QStringLiteral("G2_M"))->text(), QStringLiteral("-5"));
        QCOMPARE(w.FGroups.size(), 3);

        QTest::mouseClick(w.btnCancel, Qt::LeftButton);
        // A different task replaces the rows; coming back to 2Р_3 then builds three empty groups.
        QVERIFY(tapTask(w, QStringLiteral("2Р_4")));
        QCOMPARE(w.FGroups.size(), 4);
        QTest::mouseClick(w.btnCancel, Qt::LeftButton);
        QVERIFY(tapTask(w, QStringLiteral("2Р_3")));
        QCOMPARE(w.FGroups.size(), 3);
        QVERIFY(w.FBaseXEdit->text().isEmpty());

        // after "Очистить" the same task is built anew
        w.ClearClick();
        QTest::mouseClick(w.btnCancel, Qt::LeftButton);
        QVERIFY(tapTask(w, QStringLiteral("2Р_3")));
        QCOMPARE(w.FGroups.size(), 3);
        QVERIFY(w.FNameEdit);
    }

    // Closing the window with typed values asks first; "Нет" keeps the window and the values.
    void closeWithTypedValues_data()
    {
        // key is the field set to "1" before closing; answerYes is the scripted reply; asked says
        // whether a confirmation must appear.
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("key");     // empty: nothing typed
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("asked");
        QTest::newRow("nothing typed") << "1R_Range" << "" << true << false;
        // The date and time that 2МП presets do not count as typed, but a changed time in 3МП_ВР
        // does.
        QTest::newRow("preset date and time only") << "2МП" << "" << true << false;
        QTest::newRow("value, no") << "1R_Range" << "Hknp" << false << true;
        QTest::newRow("value, yes") << "1R_Range" << "Hknp" << true << true;
        QTest::newRow("changed time, no") << "3МП_ВР" << "CalcTime" << false << true;
        QTest::newRow("name only, no") << "1R_Range" << "CalcName" << false << true;
        QTest::newRow("base point, no") << "2Р_3" << "BaseH" << false << true;
        QTest::newRow("coordinate, no") << "CoordTransform" << "Coord2" << false << true;
    }
    void closeWithTypedValues()
    {
        QFETCH(QString, task);
        QFETCH(QString, key);
        QFETCH(bool, answerYes);
        QFETCH(bool, asked);
        Dialogs::DialogScript script;
        // Queues the reply the confirmation dialog will take, if it is shown.
        script.answers << (answerYes ? Dialogs::Answer::Yes : Dialogs::Answer::No);
        Tdoings w;
        w.show();
        QVERIFY(tapTask(w, task));
        QLineEdit *e = key.isEmpty() ? nullptr : field(w, key);
        if (key == QLatin1String("CalcName"))
            e = w.FNameEdit;
        else if (key == QLatin1String("BaseH"))
            e = w.FBaseHEdit;
        else if (key == QLatin1String("Coord2"))
            e = w.FInputBuilder->CoordInputs().at(2);
        if (!key.isEmpty()) {
            QVERIFY(e);
            e->setText(QStringLiteral("1"));
        }
        // Returns to the tree before closing, so values kept behind it must still trigger the
        // question.
        w.CancelClick();   // values kept behind the tree count as well
        // close() returns false when "Нет" keeps the window open.
        const bool closed = w.close();
        QCOMPARE(script.shown.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(script.shown[0].kind, QStringLiteral("confirm"));
            QVERIFY(script.shown[0].text.contains(QStringLiteral("Введённые значения")));
        }
        const bool stays = asked && !answerYes;
        QCOMPARE(closed, !stays);
        QCOMPARE(w.isVisible(), stays);
        // Whichever way the question went, the typed value is untouched.
        if (e)
            QCOMPARE(e->text(), QStringLiteral("1"));
    }

    // Opening a task puts the keyboard in its first value field.
    void openedTaskTakesTheKeyboard_data()
    {
        // The first field is not always a calculation value: the date for meteo, the base X for
        // trenches, the first coordinate for conversion.
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("first");
        QTest::newRow("rangefinder") << "1R_Range" << "D";
        QTest::newRow("resection") << "2TG_Oriented" << "X1";
        QTest::newRow("velocity") << "1БП" << "V_izn";
        QTest::newRow("meteo") << "3МП_ВР" << "CalcDate";
        QTest::newRow("trenches") << "2Р_5" << "BaseX";
        QTest::newRow("coordinate conversion") << "CoordTransform" << "Coord0";
    }
    void openedTaskTakesTheKeyboard()
    {
        QFETCH(QString, task);
        QFETCH(QString, first);
        Dialogs::DialogScript script;
        Tdoings w;
        w.show();
        // The window must be active before QApplication::focusWidget reports the field that holds
        // the keyboard.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(tapTask(w, task));
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QCOMPARE(TInputBuilder::TagOf(focus), first);
        QVERIFY(w.FInputPanel->isAncestorOf(focus));
    }

    // Each save goes to the front of the list. Member order is fixed and written as is.
    void twoSavesNewestFirstInMemberOrder()
    {
        Dialogs::DialogScript script;
        Tdoings w;
        w.OpenTask(QStringLiteral("1R_Range"), QStringLiteral("   – Дальномер"), 0);
        field(w, QStringLiteral("D"))->setText(QStringLiteral("1000"));
        w.SaveClick();
        // The third argument to OpenTask is 3 here, matching the three trench groups that 2Р_3
        // builds elsewhere.
        w.OpenTask(QStringLiteral("2Р_3"), QStringLiteral("   – Траншея (3 пары)"), 3);
        w.FNameEdit->setText(QStringLiteral(" траншеи "));
        w.FBaseXEdit->setText(QStringLiteral("100"));
        field(w, QStringLiteral("G1_D"))->setText(QStringLiteral("1500"));
        w.SaveClick();
        QCOMPARE(script.texts(), QStringList(2, QStringLiteral("Расчёт сохранён в файл calculations.json")));

        QFile f(calcFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file must not begin with the UTF-8 byte-order mark.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        // Checks the layout as written: four-space indents and "calculations" as the member
        // holding the list, with the newest entry first.
        QVERIFY(bytes.contains("\n    \"calculations\": [\n        {\n            \"task_id\": \"2Р_3\""));
        OJson root = OJson::parse(bytes.toStdString());
        const OJson &list = root["calculations"];
        QCOMPARE(int(list.size()), 2);
        QCOMPARE(QString::fromStdString(list[0]["task_id"]), QStringLiteral("2Р_3"));
        QCOMPARE(QString::fromStdString(list[0]["task_name"]), QStringLiteral("   – Траншея (3 пары)"));
        // The name is saved untrimmed, and a save with no name keeps an empty calc_name rather
        // than an automatic one.
        QCOMPARE(QString::fromStdString(list[0]["calc_name"]), QStringLiteral(" траншеи "));
        QCOMPARE(QString::fromStdString(list[1]["task_id"]), QStringLiteral("1R_Range"));
        QCOMPARE(QString::fromStdString(list[1]["calc_name"]), QString());
        QStringList members;
        for (auto it = list[0].begin(); it != list[0].end(); ++it)
            members << QString::fromStdString(it.key());
        QCOMPARE(members, (QStringList{"task_id", "task_name", "calc_name", "timestamp", "fields"}));
        QStringList keys;
        for (auto it = list[0]["fields"].begin(); it != list[0]["fields"].end(); ++it)
            keys << QString::fromStdString(it.key());
        // The group fields come first, starting with G1_D, and the base point last: 3 groups × 5
        // fields + 3 = 18 keys.
        QCOMPARE(keys.first(), QStringLiteral("G1_D"));
        QCOMPARE(keys.mid(keys.size() - 3), (QStringList{"BaseX", "BaseY", "BaseH"}));
        QCOMPARE(keys.size(), 3 * 5 + 3);
        // The timestamp has the form yyyy-MM-dd HH:mm:ss.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(QString::fromStdString(list[0]["timestamp"])).hasMatch());
    }

    // A file cut short is copied aside. The message gains a second line naming the copy, and the
    // new file holds only the new entry.
    void unreadableFileIsKeptAside()
    {
        Dialogs::DialogScript script;
        {
            QFile f(calcFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{ \"calculations\": [ {\"task_id\": \"x\" ");   // cut short
        }
        Tdoings w;
        w.OpenTask(QStringLiteral("1R_Range"), QStringLiteral("   – Дальномер"), 0);
        w.SaveClick();
        const QStringList lines = script.lastText().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("Расчёт сохранён в файл calculations.json"));
        QVERIFY(lines[1].contains(QStringLiteral("calculations.json.bak-")));
        const QStringList copies = QDir(AppPaths::documentsDir())
                                       .entryList({QStringLiteral("calculations.json.bak-*")});
        QCOMPARE(copies.size(), 1);
        QFile copy(QDir(AppPaths::documentsDir()).filePath(copies[0]));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The copy keeps the broken bytes exactly.
        QCOMPARE(copy.readAll(), QByteArray("{ \"calculations\": [ {\"task_id\": \"x\" "));
        OJson root;
        QVERIFY(JsonFile::read(calcFile(), root));
        QCOMPARE(int(root["calculations"].size()), 1);
        QFile::remove(copy.fileName());
    }

    // Files that cannot be rewritten as they are: the original is copied aside first, the user
    // is told about the copy, and the new calculation is saved with whatever could be read.
    void damagedFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("earlierNames");   // calc_name of the earlier entries kept
        QTest::addColumn<QString>("note");                // in the second line of the message
        // A readable earlier entry, used to show whether it survives next to the damaged one.
        const QByteArray entry = QStringLiteral("{\"task_id\": \"1R_Range\", \"calc_name\": \"Расчёт ОП-1\"}").toUtf8();
        // an entry a hundred thousand levels deep: copying it took the stack
        QTest::newRow("a hundred thousand levels in an entry")
            << "{\"calculations\": [" + entry + ", " + QByteArray(100000, '[') + QByteArray(100000, ']') + "]}"
            << QStringList{} << "не удалось прочитать";
        // Nesting 5000 levels deep inside "fields" is rejected like the 100000-level case, and the
        // earlier entry is not kept either.
        QTest::newRow("deep nesting inside an entry")
            << "{\"calculations\": [" + entry + ", {\"fields\": " + QByteArray(5000, '[') + QByteArray(5000, ']') + "}]}"
            << QStringList{} << "не удалось прочитать";
        // a letter typed in Windows-1251 ("Ж" is 0xC6) into a UTF-8 file
        QTest::newRow("a 1251 letter in UTF-8")
            << "{\"calculations\": [" + entry + ", {\"calc_name\": \"\xc6\xd0\x9e\xd0\x9f\"}]}"
            << QStringList{QStringLiteral("Расчёт ОП-1"), QStringLiteral("\uFFFDОП")} << "повреждённые символы";
    }
    void damagedFileIsKeptAside()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, earlierNames);
        QFETCH(QString, note);
        {
            QFile f(calcFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        Dialogs::DialogScript script;
        Tdoings w;
        w.OpenTask(QStringLiteral("1R_Range"), QStringLiteral("   – Дальномер"), 0);
        w.FNameEdit->setText(QStringLiteral("новый"));
        w.SaveClick();
        const QStringList lines = script.lastText().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("Расчёт сохранён в файл calculations.json"));
        QVERIFY2(lines[1].contains(note) && lines[1].contains(QStringLiteral("calculations.json.bak-")), qPrintable(lines[1]));
        const QDir docs(AppPaths::documentsDir());
        const QStringList copies = docs.entryList({QStringLiteral("calculations.json.bak-*")});
        QCOMPARE(copies.size(), 1);
        // The message ends with the name of the one copy made.
        QVERIFY(lines[1].endsWith(copies[0]));
        QFile copy(docs.filePath(copies[0]));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), bytes);   // the original byte for byte
        copy.close();
        QFile::remove(copy.fileName());

        QFile f(calcFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        // A rewrite under 2000 bytes shows that the deeply nested text was not carried over into
        // the new file.
        QVERIFY2(saved.size() < 2000, qPrintable(QString::number(saved.size())));   // no blown-up rewrite
        const OJson root = OJson::parse(saved.toStdString());   // valid UTF-8 JSON again
        QStringList names;
        for (const auto &e : root["calculations"])
            names << JsonFile::str(e, "calc_name");
        // The new entry comes first, followed by whatever earlier entries could be read.
        QCOMPARE(names, QStringList{QStringLiteral("новый")} + earlierNames);
    }

    // With no task open, saving only reports that, and no file is created.
    void saveWithoutTask()
    {
        Dialogs::DialogScript script;
        Tdoings w;
        w.SaveClick();
        QCOMPARE(script.lastText(), QStringLiteral("Нет активной задачи для сохранения."));
        QVERIFY(!QFile::exists(calcFile()));
    }

    // The selectors are saved as the combo texts, followed by the three coordinate fields, which
    // stay empty strings when blank.
    void coordTransformSavesSelectors()
    {
        Dialogs::DialogScript script;
        Tdoings w;
        w.OpenTask(QStringLiteral("CoordTransform"), QStringLiteral("   – Преобразование координат"), 0);
        w.FInputBuilder->SourceCombo()->setCurrentIndex(1);
        w.SaveClick();
        OJson root;
        QVERIFY(JsonFile::read(calcFile(), root));
        const OJson &fields = root["calculations"][0]["fields"];
        QStringList keys;
        for (auto it = fields.begin(); it != fields.end(); ++it)
            keys << QString::fromStdString(it.key()) + QLatin1Char('=') + QString::fromStdString(it.value());
        QCOMPARE(keys, (QStringList{"SourceSystem=СК-42", "TargetSystem=СК-42", "SourceFormat=Метры",
                                    "TargetFormat=Метры", "Coord0=", "Coord1=", "Coord2="}));

        // what was typed into the coordinate fields is kept with the selectors
        const QStringList typed = {QStringLiteral("6065000"), QStringLiteral("7412345.5"), QStringLiteral("-12")};
        for (int i = 0; i < 3; ++i)
            w.FInputBuilder->CoordInputs()[i]->setText(typed[i]);
        w.SaveClick();
        QVERIFY(JsonFile::read(calcFile(), root));
        const OJson &latest = root["calculations"][0]["fields"];
        for (int i = 0; i < 3; ++i)
            QCOMPARE(QString::fromStdString(latest[QStringLiteral("Coord%1").arg(i).toStdString()]), typed[i]);
    }

    // Zone conversion answers with both neighbouring zones and, though it ignores the name, still
    // advances FCalcCounter.
    void serviceTasksShowTheirOwnTexts()
    {
        Dialogs::DialogScript script;
        Tdoings w;
        w.show();
        QVERIFY(tapTask(w, QStringLiteral("ZoneConvert")));
        type(w, QStringLiteral("ZoneX"), QStringLiteral("5975006.30"));
        type(w, QStringLiteral("ZoneY"), QStringLiteral("7412345.67"));
        QTest::mouseClick(w.btnSolve, Qt::LeftButton);
        QCOMPARE(script.shown.size(), 1);
        QVERIFY(script.lastText().startsWith(QStringLiteral("Перевод в западную зону (Zone 6):\r\nX = ")));
        QVERIFY(script.lastText().contains(QStringLiteral("\r\n\r\nПеревод в восточную зону (Zone 8):\r\nX = ")));
        QCOMPARE(w.FCalcCounter, 1);   // a name is still drawn, though these tasks do not use it

        w.CancelClick();
        QVERIFY(tapTask(w, QStringLiteral("CoordTransform")));
        QList<QLineEdit *> coords = w.FInputBuilder->CoordInputs();
        coords[0]->setText(QStringLiteral("53.9"));
        coords[1]->setText(QStringLiteral("27.56"));
        coords[2]->setText(QStringLiteral("200"));
        QTest::mouseClick(w.btnSolve, Qt::LeftButton);
        const QStringList lines = script.lastText().split(QStringLiteral("\r\n"));
        // Coordinate conversion answers in three lines: X with three decimals, Y with seven whole
        // digits beginning with 5, and a third line.
        QCOMPARE(lines.size(), 3);
        QVERIFY(QRegularExpression(QStringLiteral("^X: \\d+\\.\\d{3}$")).match(lines[0]).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^Y: 5\\d{6}\\.\\d{3}$")).match(lines[1]).hasMatch());

        // degrees-minutes-seconds text with a hemisphere letter is typed as it is written
        w.FInputBuilder->SourceFormatCombo()->setCurrentIndex(1);
        coords = w.FInputBuilder->CoordInputs();
        // keyClicks checks that the letters N and E get through the field as typed. The compact
        // form converts, while "53°54'00" gives the conversion error text.
        QTest::keyClicks(coords[0], QStringLiteral("N535400"));
        QTest::keyClicks(coords[1], QStringLiteral("E0273336"));
        QCOMPARE(coords[0]->text(), QStringLiteral("N535400"));
        QTest::mouseClick(w.btnSolve, Qt::LeftButton);
        QVERIFY(script.lastText().startsWith(QStringLiteral("X: ")));
        coords[0]->setText(QStringLiteral("53°54'00"));
        QTest::mouseClick(w.btnSolve, Qt::LeftButton);
        QVERIFY(script.lastText().startsWith(QStringLiteral("Ошибка преобразования координат: ")));

        // Clear removes the selector combos; solving then must ask for a task instead of reading
        // them.
        w.ClearClick();   // the selectors are gone: the window asks for a task, no crash
        script.shown.clear();
        QTest::mouseClick(w.btnSolve, Qt::LeftButton);
        QCOMPARE(script.texts(), QStringList{QStringLiteral("Выберите задачу в списке.")});
    }

    void everyInputTaskReachesItsRoutine()
    {
        // Every input task of the catalogue opens a panel and computes: the dispatcher answers
        // with a routine of its own, never with the "in development" text.
        Dialogs::DialogScript script;
        Tdoings w;
        // Walks every catalogue row and skips groups, info tasks and the two conversion panels.
        for (QTreeWidgetItemIterator it(w.FTreeView); *it; ++it) {
            const QString id = Tdoings::TaskIdOf(*it);
            if (id.isEmpty() || Tdoings::IsInfoTask(id) || id == QLatin1String("ZoneConvert") ||
                id == QLatin1String("CoordTransform"))
                continue;
            w.TreeViewChange(*it);
            QCOMPARE(w.FCurrentTaskID, id);
            QVERIFY2(!w.FInputEdits.isEmpty(), qPrintable(id));
            // One value makes the panel non-blank, so a report comes back instead of the "enter
            // data" prompt.
            w.FInputEdits.first()->setText(QStringLiteral("1"));   // a blank panel is not solved
            script.shown.clear();
            w.SolveClick();
            QCOMPARE(script.shown.size(), 1);
            QVERIFY2(!script.shown[0].text.contains(QStringLiteral("Реализация в разработке")), qPrintable(id));
            // A report must never show the "in development" text, nor a "nan" written in lower
            // case.
            QVERIFY2(!script.shown[0].text.contains(QStringLiteral("nan")), qPrintable(id));
        }
        // Called through the dispatcher for 3Вт, which answers with the "in development" text.
        QCOMPARE(CalculateTask(QStringLiteral("3Вт"), {}, QStringLiteral("Р")),
                 QStringLiteral("Расчёт «Р» (3Вт) – огневая задача. Реализация в разработке."));
    }
};

KV_TEST_MAIN(TestDoings)
#include "tst_doings.moc"
