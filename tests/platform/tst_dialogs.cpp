// The dialog facade: a script answers in tests, real Qt dialogs otherwise.
#include "AppPaths.h"
#include "Dialogs.h"
#include "QtRussian.h"
#include "TestSupport.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QScrollArea>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QLabel>
#include <QLayout>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QTextEdit>
#include <algorithm>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <QRegularExpression>
#include <functional>
#include <memory>

using Dialogs::Answer;

namespace {
// Runs `act` on the modal dialog as soon as one is open (the call that opened it is blocked in
// its own loop meanwhile). Gives up after a few seconds so a missing dialog fails instead of hanging.
void onModal(std::function<void(QWidget *)> act)
{
    // The timer is created with no parent because it has to outlive onModal, which returns before
    // any dialog opens; it removes itself through deleteLater both when it finds a dialog and when
    // it gives up.
    auto *timer = new QTimer;
    // It polls every 10 ms, so with the limit of 500 empty polls below it waits about five seconds
    // for a dialog.
    timer->setInterval(10);
    // The counter sits behind a shared_ptr because the lambda is copied into the connection, and
    // every timeout has to raise the same count.
    auto tries = std::make_shared<int>(0);
    // Timeouts are delivered from the nested event loop of the blocking Dialogs call, so act runs
    // while that call is still waiting for its dialog.
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        // activeModalWidget is null until the dialog is shown; after that it returns the topmost
        // modal widget.
        if (QWidget *w = QApplication::activeModalWidget()) {
            // The timer stops before act runs because handlers spin their own event loops
            // (QTRY_VERIFY, swipes); a running timer would then call act a second time on the same
            // dialog.
            timer->stop();
            timer->deleteLater();
            // act runs only once, so it must close, accept, reject or click the dialog itself;
            // otherwise the blocking Dialogs call never returns.
            act(w);
        } else if (++*tries > 500) {
            // After 500 empty polls the timer stops without failing anything; the test then fails
            // on its own flag, such as checked, found or startedIn.
            timer->stop();
            timer->deleteLater();
        }
    });
    // The poll has to start before the Dialogs call, because that call blocks and nothing else
    // could start it.
    timer->start();
}

// Searches every descendant of w and returns the first push button whose caption matches exactly;
// it returns null when none matches, so callers that click the result must be sure the caption
// exists.
QPushButton *buttonWithText(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Builds count numbered report lines; for example, count 2 gives "Строка отчёта 1: Д = 1001 м" and
// "Строка отчёта 2: Д = 1002 м". The line count decides whether a box has to scroll.
QString longReport(int count = 30)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Строка отчёта %1: Д = %2 м").arg(i).arg(1000 + i);
    // The lines are joined with CRLF so the tests can check that the shown text has plain "\n"
    // line ends.
    return lines.join(QStringLiteral("\r\n"));
}
}

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without that suffix.
class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Each row's kind is the same string that the script records in shown[].kind for that call.
    void scriptRecordsEachKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("message") << "message" << QStringLiteral("Расчёт сохранён.");
        QTest::newRow("error") << "error" << QStringLiteral("Не удалось записать файл «points.json».");
        QTest::newRow("confirm") << "confirm" << QStringLiteral("Удалить точку «ОП-1»?");
        QTest::newRow("confirm3") << "confirm3" << QStringLiteral("Сохранить изменения?");
        QTest::newRow("input") << "input" << QStringLiteral("Название расчёта:");
        QTest::newRow("open") << "open" << QStringLiteral("Импорт объектов");
        QTest::newRow("save") << "save" << QStringLiteral("Экспорт таблицы");
    }
    void scriptRecordsEachKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        // While this script exists, the Dialogs calls below are recorded in it and no dialog is
        // shown; nothing is queued, so every call takes its default answer.
        Dialogs::DialogScript script;
        // value starts non-empty so the test can show that a defaulted (cancelled) input leaves it
        // as it was.
        QString value = QStringLiteral("start");
        const QString filter = QStringLiteral("JSON (*.json);;Все файлы (*)");
        if (kind == QLatin1String("message"))
            Dialogs::message(nullptr, text);
        else if (kind == QLatin1String("error"))
            Dialogs::error(nullptr, text);
        else if (kind == QLatin1String("confirm"))
            QVERIFY(Dialogs::confirm(nullptr, text));                              // default: Yes
        else if (kind == QLatin1String("confirm3"))
            QCOMPARE(Dialogs::confirmYesNoCancel(nullptr, text), Answer::Yes);     // default: Yes
        else if (kind == QLatin1String("input")) {
            // The title is not recorded; only the prompt, the third argument, appears as the text.
            QVERIFY(!Dialogs::inputQuery(nullptr, QStringLiteral("Сохранение"), text, value));   // default: cancelled
            QCOMPARE(value, QStringLiteral("start"));
        } else if (kind == QLatin1String("open"))
            QCOMPARE(Dialogs::openFile(nullptr, text, QString(), filter), QString());
        else
            QCOMPARE(Dialogs::saveFile(nullptr, text, QString(), filter), QString());
        // Each call, of any kind, leaves exactly one record.
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].kind, kind);
        QCOMPARE(script.shown[0].text, text);
        QCOMPARE(script.lastText(), text);
        // texts(kind) returns only the texts of that kind.
        QCOMPARE(script.texts(kind), QStringList{text});
        // For error rows this asks for "message" and for all other rows it asks for "error", which
        // shows that error and message are recorded as separate kinds.
        QCOMPARE(script.texts(kind == QLatin1String("error") ? QStringLiteral("message") : QStringLiteral("error")), QStringList());
    }

    void scriptAnswersInOrderThenDefaults()
    {
        Dialogs::DialogScript script;
        // The confirm and confirmYesNoCancel calls share one answer queue and take from its front:
        // No goes to call 1, Cancel to call 2, Yes to call 4 and No to call 5.
        script.answers = {Answer::No, Answer::Cancel, Answer::Yes, Answer::No};
        // inputs and files are separate queues. An empty QString still counts as an OK answer, as
        // call 6 checks. The files queue serves both openFile and saveFile.
        script.inputs = {QStringLiteral("Расчёт 7"), QString()};
        script.files = {QStringLiteral("/data/объекты.geojson"), QStringLiteral("/data/отчёт.txt")};
        QString value;

        QVERIFY(!Dialogs::confirm(nullptr, QStringLiteral("1")));                            // No
        QCOMPARE(Dialogs::confirmYesNoCancel(nullptr, QStringLiteral("2")), Answer::Cancel);
        // This call takes from inputs and leaves the answers queue alone, so call 4 still gets
        // Yes.
        QVERIFY(Dialogs::inputQuery(nullptr, QString(), QStringLiteral("3"), value));
        QCOMPARE(value, QStringLiteral("Расчёт 7"));
        QVERIFY(Dialogs::confirm(nullptr, QStringLiteral("4")));                             // Yes
        QCOMPARE(Dialogs::confirmYesNoCancel(nullptr, QStringLiteral("5")), Answer::No);
        QVERIFY(Dialogs::inputQuery(nullptr, QString(), QStringLiteral("6"), value));        // an empty answer is still OK
        QCOMPARE(value, QString());
        QCOMPARE(Dialogs::openFile(nullptr, QStringLiteral("7"), {}, {}), QStringLiteral("/data/объекты.geojson"));
        QCOMPARE(Dialogs::saveFile(nullptr, QStringLiteral("8"), {}, {}), QStringLiteral("/data/отчёт.txt"));
        // All three queues are empty exactly when their last entry has been used.
        QVERIFY(script.answers.isEmpty() && script.inputs.isEmpty() && script.files.isEmpty());
        // everything used up: the defaults
        QVERIFY(Dialogs::confirm(nullptr, QStringLiteral("9")));
        QCOMPARE(Dialogs::confirmYesNoCancel(nullptr, QStringLiteral("10")), Answer::Yes);
        // The preset value shows that a defaulted input does not clear or overwrite the caller's
        // value.
        value = QStringLiteral("kept");
        QVERIFY(!Dialogs::inputQuery(nullptr, QString(), QStringLiteral("11"), value));
        QCOMPARE(value, QStringLiteral("kept"));
        QCOMPARE(Dialogs::openFile(nullptr, QStringLiteral("12"), {}, {}), QString());
        // message takes nothing from any queue; it is only recorded.
        Dialogs::message(nullptr, QStringLiteral("13"));

        // shown keeps every call in call order, across all kinds, including the calls that fell
        // back to defaults.
        QStringList order;
        for (const auto &s : script.shown)
            order << s.kind + QLatin1Char(':') + s.text;
        QCOMPARE(order, (QStringList{"confirm:1", "confirm3:2", "input:3", "confirm:4", "confirm3:5", "input:6",
                                     "open:7", "save:8", "confirm:9", "confirm3:10", "input:11", "open:12", "message:13"}));
        // texts(kind) keeps call order too: calls 1, 4 and 9 were confirms.
        QCOMPARE(script.texts(QStringLiteral("confirm")), (QStringList{"1", "4", "9"}));
    }

    void nestedScriptsHandBack()
    {
        // The outer script has one queued No that the inner script must not use.
        Dialogs::DialogScript outer;
        outer.answers = {Answer::No};
        {
            // A script created while another exists takes over; when it goes out of scope, the
            // earlier one answers again with its queue untouched.
            Dialogs::DialogScript inner;
            // This record goes only into inner, so outer.texts() below holds just "outer".
            Dialogs::message(nullptr, QStringLiteral("inner"));
            // texts() with no kind returns the texts of every kind.
            QCOMPARE(inner.texts(), QStringList{"inner"});
        }
        QVERIFY(!Dialogs::confirm(nullptr, QStringLiteral("outer")));   // the outer script answers again
        QCOMPARE(outer.texts(), QStringList{"outer"});
    }

    // ---- the real dialogs, when no script is installed ------------------------------------------

    void realMessageBox()
    {
        // Both strings are filled inside the handler and stay empty if the text view is not found,
        // so the comparisons below fail rather than pass by accident.
        QString seen, title;
        onModal([&](QWidget *w) {
            // The box shows its text in a QTextEdit named "text", which is why the handler looks
            // for that view and not a label.
            if (auto *view = w->findChild<QTextEdit *>(QStringLiteral("text"))) {
                seen = view->toPlainText();
                title = w->windowTitle();
                // The screenshot is kept for a person to look at; the test does not check it.
                w->grab().save(QStringLiteral("/tmp/platform_dialog_error.png"));
            }
            // close lets Dialogs::error return.
            w->close();
        });
        Dialogs::error(nullptr, QStringLiteral("Нет связи с сервером.\r\nПовторите позже."));
        // The CRLF in the input shows up as a single "\n".
        QCOMPARE(seen, QStringLiteral("Нет связи с сервером.\nПовторите позже."));
        QCOMPARE(title, QStringLiteral("Ошибка"));
    }

    void realLongTextScrolls()
    {
        QString seen;
        onModal([&](QWidget *w) {
            if (auto *view = w->findChild<QTextEdit *>(QStringLiteral("text"))) {
                seen = view->toPlainText();
                // The text view is read-only, so the text can be scrolled and read but not edited.
                QVERIFY(view->isReadOnly());
            }
            w->grab().save(QStringLiteral("/tmp/platform_dialog_long.png"));
            // A message box has a single push button, OK, so the first one found is that button;
            // close is the fallback so the call still returns.
            if (QPushButton *ok = w->findChild<QPushButton *>())
                ok->click();
            else
                w->close();
        });
        const QString report = longReport();
        Dialogs::message(nullptr, report);
        // QString(report) makes a copy because replace changes the string it is called on.
        QCOMPARE(seen, QString(report).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }

    // Every kind of box over a narrow window: no wider than the window, the icon of its kind,
    // Russian captions on buttons a finger can hit, the whole text readable (a long one scrolls
    // when swiped).
    void boxesFitANarrowWindow_data()
    {
        // The icon column holds a QStyle::StandardPixmap stored as an int; the test casts it back.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");
        // The file path is one long token with no spaces, so the box has to break it mid-word to
        // avoid a horizontal scroll bar.
        const QString longLine = QStringLiteral("Файл C:/Пользователи/Наблюдатель/Документы/Kelvora/"
                                                "очень_длинное_имя_файла_без_пробелов_для_проверки.json не найден.");
        QTest::newRow("message") << "message" << "Расчёт сохранён в файл calculations.json" << int(QStyle::SP_MessageBoxInformation) << QStringList{"ОК"};
        // 30 lines give 29 newlines, which is at or below the scrolling limit of 40 used at the
        // end of the test; the 80-line report below gives 79 and must scroll.
        QTest::newRow("report") << "message" << longReport() << int(QStyle::SP_MessageBoxInformation) << QStringList{"ОК"};
        QTest::newRow("long report") << "message" << longReport(80) << int(QStyle::SP_MessageBoxInformation) << QStringList{"ОК"};
        QTest::newRow("error") << "error" << longLine << int(QStyle::SP_MessageBoxCritical) << QStringList{"ОК"};
        QTest::newRow("confirm") << "confirm" << "Удалить все объекты карты?" << int(QStyle::SP_MessageBoxQuestion) << QStringList{"Да", "Нет"};
        QTest::newRow("confirm3") << "confirm3" << "Сохранить изменения перед выходом?" << int(QStyle::SP_MessageBoxQuestion)
                                  << QStringList{"Да", "Нет", "Отмена"};
    }
    void boxesFitANarrowWindow()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);
        // The owner is a phone-sized 360×640 window; the box is given it as parent and must fit
        // inside it.
        QWidget window;
        window.resize(360, 640);
        window.show();
        // The test waits until the window is exposed so that its real size is known before the box
        // sizes itself to it.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool checked = false, scrolled = false;
        onModal([&](QWidget *w) {
            // The guard closes the box on every way out of the handler, including a failing
            // QVERIFY, which returns from the lambda early; without it the Dialogs call would
            // block.
            auto done = qScopeGuard([w] { w->close(); });
            // QTRY_VERIFY spins the event loop here; the poll timer has already stopped, so act is
            // not started again.
            QTRY_VERIFY(w->isVisible());
            QVERIFY2(w->width() <= window.width(), qPrintable(QString::number(w->width())));
            QVERIFY(w->height() <= window.height());
            auto *iconLabel = w->findChild<QLabel *>(QStringLiteral("icon"));
            QVERIFY(iconLabel);
            // The expected standard icon is rendered at the label's own pixmap size, so the two
            // images can be compared pixel for pixel.
            const QImage expected = w->style()->standardIcon(QStyle::StandardPixmap(icon), nullptr, w)
                                        .pixmap(iconLabel->pixmap().size()).toImage();
            QCOMPARE(iconLabel->pixmap().toImage(), expected);
            QStringList captions;
            for (QPushButton *b : w->findChildren<QPushButton *>()) {
                captions << b->text();
                // 44 px is the smallest button height that counts as something a finger can hit.
                QVERIFY2(b->height() >= 44, qPrintable(b->text()));
                // If a button's size hint is wider than the button, its caption would be cut off.
                QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(b->text()));
                // Each button's rectangle is mapped into the dialog's coordinates and must lie
                // fully inside the dialog.
                QVERIFY(w->rect().contains(QRect(b->mapTo(w, QPoint(0, 0)), b->size())));
            }
            // Both lists are sorted so the comparison does not depend on the order in which the
            // style lays out the buttons.
            std::sort(captions.begin(), captions.end());
            QStringList want = buttons;
            std::sort(want.begin(), want.end());
            QCOMPARE(captions, want);
            auto *view = w->findChild<QTextEdit *>(QStringLiteral("text"));
            QVERIFY(view);
            QVERIFY(w->rect().contains(QRect(view->mapTo(w, QPoint(0, 0)), view->size())));
            QCOMPARE(view->horizontalScrollBar()->maximum(), 0);   // wrapped, nothing cut at the side
            QScrollBar *bar = view->verticalScrollBar();
            if (bar->maximum() > 0) {   // a long text: a swipe brings up what follows
                // The swipe starts at the middle of the viewport, 10 px above its bottom, and
                // moves 120 px up; dragging upward scrolls the text down, so the scroll bar's
                // value has to rise.
                const QPoint from(view->viewport()->width() / 2, view->viewport()->height() - 10);
                TestSupport::swipe(view->viewport(), from, from - QPoint(0, 120));
                // QTRY_VERIFY keeps checking because the scroll can settle after the swipe events
                // have been sent.
                QTRY_VERIFY(bar->value() > 0);
                scrolled = true;
            } else {
                // Text that does not scroll must fit in the viewport, with 1 px of slack for
                // rounding.
                QVERIFY(view->document()->size().height() <= view->viewport()->height() + 1);
                // and the box is no taller than the text (or its icon) needs
                const int needs = std::max(int(view->document()->size().height()), w->findChild<QLabel *>(QStringLiteral("icon"))->height());
                QVERIFY2(view->height() <= needs + 2 * view->frameWidth() + 12,
                         qPrintable(QStringLiteral("%1 for %2").arg(view->height()).arg(needs)));
            }
            checked = true;
        });
        // Each call blocks until the handler closes the box, so the answers of confirm and
        // confirmYesNoCancel are not checked here.
        if (kind == QLatin1String("message"))
            Dialogs::message(&window, text);
        else if (kind == QLatin1String("error"))
            Dialogs::error(&window, text);
        else if (kind == QLatin1String("confirm"))
            Dialogs::confirm(&window, text);
        else
            Dialogs::confirmYesNoCancel(&window, text);
        // checked is set only after every check in the handler has passed, because a failing
        // QVERIFY returns from the lambda before that line.
        QVERIFY(checked);
        // Scrolling must happen exactly for texts with more than 40 newlines: the 80-line report
        // (79) scrolls, while the 30-line report (29) and the one-line rows do not.
        QCOMPARE(scrolled, text.count(QLatin1Char('\n')) > 40);
    }

    void realConfirmButtons_data()
    {
        QTest::addColumn<bool>("threeWay");
        QTest::addColumn<QString>("press");
        // The expected Answer is stored as an int so the row can be compared with int(got).
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << false << "Да" << int(Answer::Yes);
        QTest::newRow("no") << false << "Нет" << int(Answer::No);
        QTest::newRow("3: yes") << true << "Да" << int(Answer::Yes);
        QTest::newRow("3: no") << true << "Нет" << int(Answer::No);
        QTest::newRow("3: cancel") << true << "Отмена" << int(Answer::Cancel);
    }
    void realConfirmButtons()
    {
        QFETCH(bool, threeWay);
        QFETCH(QString, press);
        QFETCH(int, answer);
        bool found = false;
        onModal([&](QWidget *w) {
            // If no button has the caption, the box is closed so the call returns; found stays
            // false and the test fails.
            if (QPushButton *b = buttonWithText(w, press)) {
                found = true;
                // A screenshot is saved only for the three-way rows; it is not checked.
                if (threeWay)
                    w->grab().save(QStringLiteral("/tmp/platform_dialog_confirm3.png"));
                b->click();
            } else {
                w->close();
            }
        });
        const QString q = QStringLiteral("Удалить все объекты карты?");
        // The two-way confirm returns a bool, which is turned into Yes or No so that both forms
        // can be checked against the same answer column.
        const Answer got = threeWay ? Dialogs::confirmYesNoCancel(nullptr, q)
                                    : (Dialogs::confirm(nullptr, q) ? Answer::Yes : Answer::No);
        QVERIFY(found);
        QCOMPARE(int(got), answer);
    }

    // The input box over a narrow window: a tall field with the start text selected, buttons a
    // finger can hit, the prompt wrapped inside the window (a long one scrolls when swiped), a
    // digits keyboard for numbers that still takes the blanks and dashes people type; Enter
    // answers, "Отмена" keeps the old value.
    void inputBoxOverANarrowWindow_data()
    {
        QTest::addColumn<QSize>("owner");
        QTest::addColumn<bool>("number");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("cancel");
        // Twelve repeats make a prompt too tall for the box, which forces the scroll area to
        // scroll.
        const QString longPrompt = QStringLiteral("Введите название нового алгоритма действий, которое будет видно в списке "
                                                  "алгоритмов на вкладке настроек. ").repeated(12);
        QTest::newRow("name, 360") << QSize(360, 640) << false << "Название:" << "Огневая позиция 2" << false;
        // In Number mode the field must still take the blanks of digit groups and the decimal
        // comma in "6 000 000,5".
        QTest::newRow("grouped number, 360") << QSize(360, 640) << true << "X (м):" << "6 000 000,5" << false;
        QTest::newRow("dashed number, 410") << QSize(410, 650) << true << "Высота (м):" << "15-00" << false;
        QTest::newRow("long prompt, 360") << QSize(360, 640) << false << longPrompt << "Алгоритм 1" << false;
        // In this row the value is typed and then Отмена is pressed, so value must stay "0".
        QTest::newRow("cancelled, 360") << QSize(360, 640) << true << "Y (м):" << "4 312 345" << true;
    }
    void inputBoxOverANarrowWindow()
    {
        QFETCH(QSize, owner);
        QFETCH(bool, number);
        QFETCH(QString, prompt);
        QFETCH(QString, typed);
        QFETCH(bool, cancel);
        QWidget window;
        window.resize(owner);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool checked = false;
        QString selected;
        onModal([&](QWidget *w) {
            // The guard closes the box only if the checks did not all pass; when they do, the
            // handler itself answers with Enter or Отмена below.
            auto done = qScopeGuard([&] {
                if (!checked)
                    w->close();
            });
            QTRY_VERIFY(w->isVisible());
            QVERIFY2(w->width() <= window.width() && w->height() <= window.height(),
                     qPrintable(QStringLiteral("%1 × %2").arg(w->width()).arg(w->height())));
            auto *field = w->findChild<QLineEdit *>(QStringLiteral("value"));
            QVERIFY(field);
            // 44 px is the same fingertip minimum the buttons must meet.
            QVERIFY(field->height() >= 44);
            QVERIFY(QFontInfo(field->font()).pixelSize() >= 11);
            QVERIFY(field->hasFocus());
            // The selection is read before anything is typed; the test later compares it with the
            // start value, which shows the whole start text was preselected.
            selected = field->selectedText();
            // Only the Number kind sets the ImhFormattedNumbersOnly hint, which asks for a digits
            // keyboard.
            QCOMPARE(bool(field->inputMethodHints() & Qt::ImhFormattedNumbersOnly), number);
            auto *label = w->findChild<QLabel *>(QStringLiteral("prompt"));
            QVERIFY(label && label->wordWrap());
            QCOMPARE(label->text(), prompt);
            QVERIFY(QFontInfo(label->font()).pixelSize() >= 11);
            // With word wrap on, even the long prompt must stay as narrow as the dialog.
            QVERIFY(label->width() <= w->width());
            QStringList captions;
            for (QPushButton *b : w->findChildren<QPushButton *>()) {
                captions << b->text();
                QVERIFY2(b->height() >= 44, qPrintable(b->text()));
                QVERIFY(QFontInfo(b->font()).pixelSize() >= 11);
                QVERIFY(w->rect().contains(QRect(b->mapTo(w, QPoint(0, 0)), b->size())));
            }
            // The order is not sorted here, so the box must show OK first and Отмена second.
            QCOMPARE(captions, (QStringList{"OK", "Отмена"}));
            // The box's content sits in a QScrollArea, which lets a long prompt scroll to bring
            // the field into view.
            auto *box = w->findChild<QScrollArea *>();
            QVERIFY(box);
            if (box->verticalScrollBar()->maximum() > 0) {   // a long prompt: a swipe brings the field up
                const QPoint from(box->viewport()->width() / 2, box->viewport()->height() - 10);
                // The swipe starts 10 px above the bottom of the viewport and moves 200 px up.
                TestSupport::swipe(box->viewport(), from, from - QPoint(0, 200));
                QTRY_VERIFY(box->verticalScrollBar()->value() > 0);
            } else {
                // A short question must take less than half the owner's height; for the 640 px
                // window that is under 320 px.
                QVERIFY(w->height() < window.height() / 2);   // a short question takes a small box
            }
            for (const QChar c : typed)   // typed key by key: the first replaces the selected start text
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QCOMPARE(field->text(), typed);
            checked = true;
            // checked is set before the answer, so the guard leaves the box to be answered by the
            // lines below.
            if (cancel)
                buttonWithText(w, QStringLiteral("Отмена"))->click();
            else
                QTest::keyClick(field, Qt::Key_Return);
        });
        // The start value is "0" for numbers and "ОП" for text; a cancelled row must get it back
        // unchanged.
        QString value = number ? QStringLiteral("0") : QStringLiteral("ОП");
        const QString start = value;
        const bool answered = Dialogs::inputQuery(&window, QStringLiteral("Новая точка"), prompt, value,
                                                  number ? Dialogs::InputKind::Number : Dialogs::InputKind::Text);
        QVERIFY(checked);
        // The whole start value was selected when the box opened.
        QCOMPARE(selected, start);
        QCOMPARE(answered, !cancel);
        // Cancelling keeps the start value; answering gives exactly what was typed.
        QCOMPARE(value, cancel ? start : typed);
    }

    void scriptRecordsTheInputKind()
    {
        Dialogs::DialogScript script;
        QString value;
        // Without a kind argument, inputQuery is recorded as InputKind::Text.
        Dialogs::inputQuery(nullptr, QString(), QStringLiteral("Название:"), value);
        Dialogs::inputQuery(nullptr, QString(), QStringLiteral("X (м):"), value, Dialogs::InputKind::Number);
        // The third argument of saveFile is recorded as the record's fileKind.
        Dialogs::saveFile(nullptr, QStringLiteral("Экспорт объектов"), QStringLiteral("objects"), QString());
        QCOMPARE(script.shown.size(), 3);
        QCOMPARE(script.shown[0].input, Dialogs::InputKind::Text);
        QCOMPARE(script.shown[1].input, Dialogs::InputKind::Number);
        QCOMPARE(script.shown[2].fileKind, QStringLiteral("objects"));
    }

    // Where a file dialog starts: the documents folder, or the folder the caller proposes, until a
    // file of that kind was chosen; then the folder of that choice, for that kind only.
    void fileDialogStart()
    {
        // Every start folder in this test is measured from the documents folder.
        const QString docs = AppPaths::documentsDir();
        QCOMPARE(Dialogs::fileDialogStart(QStringLiteral("start-a")), docs);
        // A bare file name is joined onto the documents folder while no file of this kind has been
        // chosen.
        QCOMPARE(Dialogs::fileDialogStart(QStringLiteral("start-a"), QStringLiteral("Kelvora_Backup.json")),
                 docs + QStringLiteral("/Kelvora_Backup.json"));
        const QString objects = docs + QStringLiteral("/Kelvora/Objects");
        // The folder is created so the proposal names an existing directory; a folder, or a path
        // inside it, is then returned as proposed.
        QVERIFY(QDir().mkpath(objects));
        QCOMPARE(Dialogs::fileDialogStart(QStringLiteral("start-a"), objects), objects);
        QCOMPARE(Dialogs::fileDialogStart(QStringLiteral("start-a"), objects + QStringLiteral("/Линия.json")),
                 objects + QStringLiteral("/Линия.json"));

        // one file chosen in a folder of its own: the next dialog of that kind starts there
        const QString archive = docs + QStringLiteral("/Архив");
        QVERIFY(QDir().mkpath(archive));
        QString startedIn;
        // The handler records where the dialog opened, then selects a file in another folder and
        // accepts it, as a user choosing that file would.
        onModal([&](QWidget *w) {
            auto *dlg = qobject_cast<QFileDialog *>(w);
            // If a dialog of another type opened, it is closed so the call returns; startedIn
            // stays empty and the comparison fails.
            if (!dlg) {
                w->close();
                return;
            }
            startedIn = dlg->directory().absolutePath();
            dlg->selectFile(archive + QStringLiteral("/копия.json"));
            // QFileDialog makes accept protected, so it is called through a QDialog pointer; the
            // virtual call still reaches the file dialog's own accept.
            static_cast<QDialog *>(dlg)->accept();
        });
        const QString chosen = Dialogs::saveFile(nullptr, QStringLiteral("Экспорт всех данных"), QStringLiteral("start-a"),
                                                 QStringLiteral("JSON files (*.json)"), QStringLiteral("Kelvora_Backup.json"));
        // With no earlier choice for start-a, the proposed bare name put the dialog in the
        // documents folder.
        QCOMPARE(startedIn, docs);
        QCOMPARE(chosen, archive + QStringLiteral("/копия.json"));
        QCOMPARE(Dialogs::fileDialogStart(QStringLiteral("start-a")), archive);
        // Once a file of this kind has been chosen, its folder is used even when the caller
        // proposes a different folder.
        QCOMPARE(Dialogs::fileDialogStart(QStringLiteral("start-a"), objects), archive);   // the choice wins
        // A proposed bare name is joined onto the chosen folder, not onto the documents folder.
        QCOMPARE(Dialogs::fileDialogStart(QStringLiteral("start-a"), QStringLiteral("Kelvora_Backup.json")),
                 archive + QStringLiteral("/Kelvora_Backup.json"));
        QCOMPARE(Dialogs::fileDialogStart(QStringLiteral("start-b")), docs);               // another kind: its own

        // a cancelled dialog changes nothing
        onModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        QCOMPARE(Dialogs::openFile(nullptr, QStringLiteral("Импорт"), QStringLiteral("start-b"), QString()), QString());
        // The rejected dialog recorded no folder, so start-b still starts in the documents folder.
        QCOMPARE(Dialogs::fileDialogStart(QStringLiteral("start-b")), docs);
    }

    // Qt's widget file dialog (no system dialog here) over a narrow window: no wider or taller
    // than the window, everything to tap at least a fingertip high and inside the dialog.
    void fileDialogFitsANarrowWindow_data()
    {
        QTest::addColumn<QSize>("owner");
        QTest::addColumn<bool>("save");
        QTest::newRow("save, 360") << QSize(360, 640) << true;
        QTest::newRow("open, 360") << QSize(360, 640) << false;
        QTest::newRow("save, 410") << QSize(410, 650) << true;
    }
    void fileDialogFitsANarrowWindow()
    {
        QFETCH(QSize, owner);
        QFETCH(bool, save);
        QWidget window;
        window.resize(owner);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool checked = false;
        onModal([&](QWidget *w) {
            auto done = qScopeGuard([w] { w->close(); });
            // The modal widget must be a QFileDialog widget, not a system dialog outside Qt's
            // widget tree.
            QVERIFY(qobject_cast<QFileDialog *>(w));
            QTRY_VERIFY(w->isVisible());
            QVERIFY2(w->width() <= window.width() && w->height() <= window.height(),
                     qPrintable(QStringLiteral("%1 × %2").arg(w->width()).arg(w->height())));
            int targets = 0;
            // Every descendant is visited, but only buttons, line edits and combo boxes that are
            // visible within the dialog are counted as touch targets.
            for (QWidget *c : w->findChildren<QWidget *>()) {
                const bool tapped = qobject_cast<QAbstractButton *>(c) || qobject_cast<QLineEdit *>(c)
                                    || qobject_cast<QComboBox *>(c);
                // Arrow buttons inside scroll bars are skipped; they are not checked against the
                // 44 px minimum.
                if (!tapped || !c->isVisibleTo(w) || qobject_cast<QScrollBar *>(c->parentWidget()))
                    continue;
                if (qobject_cast<QLineEdit *>(c) && qobject_cast<QComboBox *>(c->parentWidget()))
                    continue;   // the text part of a drop-down
                ++targets;
                // The object name and class name are printed in the failure message so a too-small
                // control can be identified.
                const QString what = c->objectName() + QLatin1Char(' ') + QString::fromLatin1(c->metaObject()->className());
                QVERIFY2(c->height() >= 44, qPrintable(what));
                QVERIFY2(w->rect().contains(QRect(c->mapTo(w, QPoint(0, 0)), c->size())), qPrintable(what));
            }
            QVERIFY(targets >= 8);   // folder list, navigation, name, type, two buttons
            checked = true;
        });
        // Both calls use the kind "fit", which is separate from the kinds used in fileDialogStart.
        if (save)
            Dialogs::saveFile(&window, QStringLiteral("Экспорт объектов"), QStringLiteral("fit"),
                              QStringLiteral("GeoJSON (*.geojson);;Все файлы (*.*)"), QStringLiteral("Kelvora_Objects.geojson"));
        else
            Dialogs::openFile(&window, QStringLiteral("Импорт объектов"), QStringLiteral("fit"),
                              QStringLiteral("GeoJSON (*.geojson);;Все файлы (*.*)"));
        QVERIFY(checked);
    }
    // A touch-and-hold on a field opens Qt's own menu; its words must be Russian like ours.
    void qtOwnTextsInRussian()
    {
        // Install returns true only when Qt's Russian catalogue was found and loaded.
        QVERIFY2(QtRussian::Install(), "Qt's Russian catalogue was not found");
        QVERIFY(QtRussian::Install());   // a second call keeps the one catalogue
        QLineEdit edit(QStringLiteral("1500"));
        // createStandardContextMenu returns a new menu that the caller must delete, which is why
        // it is held in a unique_ptr.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        int checked = 0;
        for (const QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            // The text is cut at the tab and every '&' is removed, so "&Отменить\tCtrl+Z" becomes
            // "Отменить" and the Latin shortcut does not count as English.
            const QString words = a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
            // Any Latin letter left in an item means that item was not translated.
            QVERIFY2(!words.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(words));
            ++checked;
        }
        // The menu must have at least five items that are not separators, so the check cannot pass
        // on an empty or near-empty menu.
        QVERIFY(checked >= 5);
        // The button box is never shown; only the captions Qt gives its standard buttons are
        // checked.
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save
                             | QDialogButtonBox::Close);
        // "OK" is as Qt's Russian catalogue writes it, as on Russian Windows
        for (const QAbstractButton *b : box.buttons())
            if (b->text() != QLatin1String("OK"))
                QVERIFY2(!b->text().contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(b->text()));
    }
};

KV_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
