// The burst dialog: its drop-downs from the chosen points, the two input modes, the numbers as
// typed (a comma included), the stop messages in the memo and the row handed to the window.
#include "TestSupport.h"
#include "Dialogs.h"
#include "TouchScroll.h"
#include "uBurstDialog.h"
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Same as the calculation test's builder plus the ID, by which the dialog looks points up.
TPointRecord Pt(std::int32_t id, const char *name, TPointType type, double x, double y, double h)
{
    TPointRecord p;
    p.ID = id;
    p.Name = QString::fromUtf8(name);
    p.PointType = type;
    p.X = x;
    p.Y = y;
    p.Height = h;
    return p;
}

// A small database: two posts, a position, a target; the look-up the window would pass.
struct TFixture {
    // Keyed by the same IDs the records carry; tests remove or insert entries while a dialog is
    // open.
    QMap<std::int32_t, TPointRecord> db{
        {1, Pt(1, "КНП-1", ptKNP, 6000000, 5500000, 150)},
        {2, Pt(2, "КНП-2", ptKNP, 6001000, 5500000, 140)},
        {3, Pt(3, "ОП-1", ptOP, 5995000, 5500000, 120)},
        {4, Pt(4, "Цель-1", ptTarget, 6005000, 5500000, 170)},
    };
    // Every row the dialog hands over through the callback is appended here, so its size counts
    // completed calculations.
    QList<TResultRow> rows;
    TBreakForm::TLookup lookup()
    {
        // Captures the fixture, so each call reads db as it is at that moment, not as it was when
        // the dialog opened; unknown IDs report false.
        return [this](std::int32_t id, TPointRecord &p) {
            if (!db.contains(id))
                return false;
            p = db.value(id);
            return true;
        };
    }
    TBreakForm *open(const QList<std::int32_t> &knp, const QList<std::int32_t> &op, const QList<std::int32_t> &targets)
    {
        // Returns nullptr when no form is shown, as with an empty target list.
        TBreakForm *f = TBreakForm::ShowBreakForm(nullptr, knp, op, targets, lookup(),
                                                  [this](const TResultRow &row) { rows << row; });
        if (f)
            f->Clock = [] { return QTime(9, 7, 5); };
        return f;
    }
};

QStringList Items(const QComboBox *c)
{
    QStringList s;
    for (int i = 0; i < c->count(); ++i)
        s << c->itemText(i);
    return s;
}

// Splits the plain text by newline; an empty memo gives one empty string.
QStringList MemoLines(const TBreakForm *f)
{
    return f->FBreakMemo->toPlainText().split(QLatin1Char('\n'));
}

}

class TestBurstDialog : public QObject
{
    Q_OBJECT
private slots:
    void noTargetShowsMessage();
    void dropDownsSkipGonePoints();
    void switchTogglesPairs();
    void typedNumbers_data();
    void typedNumbers();
    void stopsAccumulate();
    void pointGoneAfterOpening();
    void touchSizes();
    void swipeScrolls();
};

void TestBurstDialog::noTargetShowsMessage()
{
    Dialogs::DialogScript script;
    TFixture fx;
    // No target IDs: no dialog, and the script records exactly one message with this text.
    QCOMPARE(fx.open({1}, {3}, {}), nullptr);
    QCOMPARE(script.texts(QStringLiteral("message")), QStringList{QStringLiteral("Сначала выберите хотя бы одну цель.")});
}

void TestBurstDialog::dropDownsSkipGonePoints()
{
    TFixture fx;
    // IDs 99 and 77 are not in db and drop out; the rest keep the order passed (2 before 1). The
    // post and position lists start on "(не выбран)", while the target list has no blank entry and
    // starts on its first target.
    QPointer<TBreakForm> f = fx.open({2, 99, 1}, {3}, {77, 4});
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), QStringLiteral("Расчёт разрыва"));
    QCOMPARE(Items(f->FBreakKNP), (QStringList{QStringLiteral("(не выбран)"), QStringLiteral("КНП-2"), QStringLiteral("КНП-1")}));
    QCOMPARE(f->FBreakKNP->currentIndex(), 0);
    QCOMPARE(Items(f->FBreakOP), (QStringList{QStringLiteral("(не выбран)"), QStringLiteral("ОП-1")}));
    QCOMPARE(Items(f->FBreakTarget), QStringList{QStringLiteral("Цель-1")});
    QCOMPARE(f->FBreakTarget->currentIndex(), 0);
    f->close();
    // QPointer turns null once the form is deleted, which the form must do by itself after close.
    QTRY_VERIFY(f.isNull());   // freed when closed
}

void TestBurstDialog::switchTogglesPairs()
{
    TFixture fx;
    TBreakForm *f = fx.open({1}, {}, {4});
    // isVisible() only means something once the window is shown.
    QVERIFY(QTest::qWaitForWindowExposed(f));
    QVERIFY(!f->FBreakSwitch->isChecked());
    // Three rounds cover polar, rectangular and polar again; each checks the visible fields and
    // labels, then clicks to flip the mode.
    for (int round = 0; round < 3; ++round) {
        const bool rect = round % 2 == 1;
        QTRY_COMPARE(f->FBreakSwitch->isChecked(), rect);
        QCOMPARE(f->FBreakDistEdit->isVisible(), !rect);
        QCOMPARE(f->FBreakAngleEdit->isVisible(), !rect);
        QCOMPARE(f->lblDist->isVisible(), !rect);
        QCOMPARE(f->FBreakXEdit->isVisible(), rect);
        QCOMPARE(f->FBreakYEdit->isVisible(), rect);
        QCOMPARE(f->lblY->isVisible(), rect);
        QTest::mouseClick(f->FBreakSwitch, Qt::LeftButton);
    }
    delete f;
}

// What is typed, as typed, and the row values it must give (post КНП-1, position ОП-1).
void TestBurstDialog::typedNumbers_data()
{
    QTest::addColumn<bool>("rectangular");
    QTest::addColumn<QString>("first");    // distance or X
    QTest::addColumn<QString>("second");   // angle or Y
    QTest::addColumn<QString>("height");
    QTest::addColumn<QStringList>("expect");
    // "5100,4" gives X 6005100.40, and a deviation of 100.4 is printed as +100.
    QTest::newRow("polar with commas")
        << false << QStringLiteral("5100,4") << QStringLiteral("0,0") << QStringLiteral("165,25")
        << QStringList{"X разрыва=6005100.40", "Высота разрыва=165.25", "Отклонение Д=+100", "Оценка Д=отл"};
    QTest::newRow("polar height 0 takes the post's")
        << false << QStringLiteral("5100") << QStringLiteral("0") << QStringLiteral("0")
        << QStringList{"Высота разрыва=150.00"};
    // Spaces around the number are accepted; 300.5 m over is past 300 and grades уд.
    QTest::newRow("rectangular with commas")
        << true << QStringLiteral(" 6005300,5 ") << QStringLiteral("5500000,25") << QStringLiteral("0")
        << QStringList{"X разрыва=6005300.50", "Y разрыва=5500000.25", "Высота разрыва=0.00", "Оценка Д=уд"};
    // a burst typed as numbers are written: grouped by threes, the angle in officers' notation
    QTest::newRow("rectangular grouped, blank height")
        << true << QStringLiteral("6 005 100") << QStringLiteral("5\u00A0500\u00A0000") << QString()
        << QStringList{"X разрыва=6005100.00", "Y разрыва=5500000.00", "Высота разрыва=0.00", "Оценка Д=отл", "Оценка У=отл"};
    // "0-00" reads as 0, so the burst is straight north and both grades are отл.
    QTest::newRow("polar grouped, officers' mils")
        << false << QStringLiteral("5 100") << QStringLiteral("0-00") << QStringLiteral("165")
        << QStringList{"X разрыва=6005100.00", "Оценка Д=отл", "Оценка У=отл"};
}

void TestBurstDialog::typedNumbers()
{
    QFETCH(bool, rectangular);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, height);
    QFETCH(QStringList, expect);
    TFixture fx;
    TBreakForm *f = fx.open({1}, {3}, {4});
    // Index 1 is the first real point, after "(не выбран)".
    f->FBreakKNP->setCurrentIndex(1);
    f->FBreakOP->setCurrentIndex(1);
    if (rectangular) {
        QTest::mouseClick(f->FBreakSwitch, Qt::LeftButton);
        QTRY_VERIFY(f->FBreakSwitch->isChecked());
    }
    QLineEdit *a = rectangular ? f->FBreakXEdit : f->FBreakDistEdit;
    QLineEdit *b = rectangular ? f->FBreakYEdit : f->FBreakAngleEdit;
    // Selecting all and then inserting replaces the whole field the way typing over it would.
    for (auto [edit, text] : {std::pair{a, first}, std::pair{b, second}, std::pair{f->FBreakHeightEdit, height}}) {
        edit->selectAll();
        edit->insert(text);   // as typed or pasted, the Cyrillic included
    }
    QTest::mouseClick(f->btnSolve, Qt::LeftButton);
    // Exactly one row is handed over per successful press.
    QCOMPARE(fx.rows.size(), 1);
    const TResultRow &row = fx.rows.first();
    QCOMPARE(RowValue(row, QStringLiteral("Время")), QStringLiteral("09:07:05"));
    QCOMPARE(RowValue(row, QStringLiteral("Название разрыва")), QStringLiteral("Разрыв от КНП-1"));
    for (const QString &e : expect) {
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        QCOMPARE(RowValue(row, e.left(eq)), e.mid(eq + 1));
    }
    QCOMPARE(MemoLines(f).first(), QStringLiteral("Расчёт выполнен. Результат добавлен в таблицу."));
    // Four head lines plus the deviation and grade lines the chosen position adds.
    QCOMPARE(MemoLines(f).size(), 6);
    QVERIFY(f->isVisible());   // stays open for the next burst
    delete f;
}

// "(не выбран)" left as the post: the line is appended on every press, no row is handed over;
// a calculation afterwards replaces the memo.
void TestBurstDialog::stopsAccumulate()
{
    TFixture fx;
    TBreakForm *f = fx.open({1}, {3}, {4});
    // The post is left at index 0, "(не выбран)"; each press appends the stop line instead of
    // replacing it.
    QTest::mouseClick(f->btnSolve, Qt::LeftButton);
    QTest::mouseClick(f->btnSolve, Qt::LeftButton);
    QCOMPARE(MemoLines(f), (QStringList{QStringLiteral("КНП не выбран или не найден."), QStringLiteral("КНП не выбран или не найден.")}));
    QVERIFY(fx.rows.isEmpty());
    f->FBreakKNP->setCurrentIndex(1);
    f->FBreakDistEdit->setText(QStringLiteral("5100"));
    // The position is still "(не выбран)", so the row has the first twelve keys and the memo only
    // its four head lines, replacing the two stop lines.
    QTest::mouseClick(f->btnSolve, Qt::LeftButton);
    QCOMPARE(fx.rows.size(), 1);
    QCOMPARE(fx.rows.first().size(), 12);   // no position: no deviations, no grades
    QCOMPARE(MemoLines(f).size(), 4);
    delete f;
}

// Points deleted from the database while the dialog is open are looked up again on "Решить".
void TestBurstDialog::pointGoneAfterOpening()
{
    TFixture fx;
    TBreakForm *f = fx.open({1}, {3}, {4});
    f->FBreakKNP->setCurrentIndex(1);
    f->FBreakOP->setCurrentIndex(1);
    // Removing the target after opening makes the next press report it gone, though it is still in
    // the drop-down.
    fx.db.remove(4);
    QTest::mouseClick(f->btnSolve, Qt::LeftButton);
    QCOMPARE(MemoLines(f), QStringList{QStringLiteral("Ошибка получения цели.")});
    fx.db.insert(4, Pt(4, "Цель-1", ptTarget, 6005000, 5500000, 170));
    // With the target back and the position deleted, the calculation runs: "ОП" is empty and the
    // range grade is "-".
    fx.db.remove(3);
    QTest::mouseClick(f->btnSolve, Qt::LeftButton);
    QCOMPARE(fx.rows.size(), 1);
    QCOMPARE(RowValue(fx.rows.first(), QStringLiteral("ОП")), QString());
    QCOMPARE(RowValue(fx.rows.first(), QStringLiteral("Оценка Д")), QStringLiteral("-"));
    delete f;
}

// Everything to be tapped is at least 44 px high, no text below 11 px, and the form scrolls.
void TestBurstDialog::touchSizes()
{
    TFixture fx;
    TBreakForm *f = fx.open({1}, {3}, {4});
    QVERIFY(QTest::qWaitForWindowExposed(f));
    // Looks at visible children only, so it is run again after the switch shows the other pair of
    // fields.
    const auto check = [&] {
        for (QWidget *w : f->findChildren<QWidget *>()) {
            if (!w->isVisible())
                continue;
            // Buttons, line edits and drop-downs must reach kMinTargetPx in height; labels, edits
            // and buttons must have an actual font pixel size of at least kMinTextPx.
            if (qobject_cast<QPushButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w))
                QVERIFY2(w->height() >= TouchScroll::kMinTargetPx, qPrintable(w->objectName() + w->metaObject()->className()));
            if (qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QPushButton *>(w))
                QVERIFY2(QFontInfo(w->font()).pixelSize() >= TouchScroll::kMinTextPx, w->metaObject()->className());
        }
    };
    check();
    QTest::mouseClick(f->FBreakSwitch, Qt::LeftButton);
    QTRY_VERIFY(f->FBreakSwitch->isChecked());
    check();
    // The scroll area's content must have a height, and the form must fit within 440 px of width.
    QVERIFY(f->FScrollBox->widget()->sizeHint().height() > 0);
    QVERIFY(f->width() <= 440);
    delete f;
}

// On a small screen the fields scroll by a finger drawn upwards over them.
void TestBurstDialog::swipeScrolls()
{
    TFixture fx;
    TBreakForm *f = fx.open({1}, {3}, {4});
    // At 360 × 640 the fields are taller than the viewport, so the bar's maximum must exceed 100.
    f->resize(360, 640);
    QVERIFY(QTest::qWaitForWindowExposed(f));
    QScrollBar *bar = f->FScrollBox->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 100);
    QCOMPARE(bar->value(), 0);
    QWidget *vp = f->FScrollBox->viewport();
    // Starts 30 px above the viewport's bottom and drags 300 px up; QTRY then waits for the bar to
    // move at least 80.
    const QPoint from(vp->width() / 2, vp->height() - 30);
    TestSupport::swipe(vp, from, from - QPoint(0, 300));
    QTRY_VERIFY2(bar->value() >= 80, qPrintable(QString::number(bar->value())));
    delete f;
}

KV_TEST_MAIN(TestBurstDialog)
#include "tst_burstdialog.moc"
