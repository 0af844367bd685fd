// The action algorithms editor: the built-in checklist as written to "algorithms.ini", the order
// and merging of steps, creating, renaming and resetting, what it refuses so that the file stays
// readable, what it keeps when a write fails or the file was damaged, and its use by a finger.
#include "AlgorithmEditor.h"
#include "AppPaths.h"
#include "AppStyles.h"
#include "Dialogs.h"
#include "TestSupport.h"
#include "TouchScroll.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTableWidget>
#include <QtTest>

namespace {

// The built-in algorithm's name: the section header in defaultFileBytes and the only list entry
// when no file exists.
const QString kDefault = QStringLiteral("Основной алгоритм ОРВЕК");

// The file as the built-in checklist is to be written, byte for byte.
QByteArray defaultFileBytes()
{
    // Every line ends in CRLF and the last step is followed by an empty line; since the comparison
    // is byte for byte, any change to the editor's writer or to a step's wording fails these
    // tests.
    return QByteArray("[Основной алгоритм ОРВЕК]\r\n"
                      "1=Подготовительный период: Разработать и утвердить частный план работы у руководителя ТУ.\r\n"
                      "2=Подготовительный период: Участвовать в рекогносцировке района проведения учения.\r\n"
                      "3=Подготовительный период: Выбрать и выполнить топогеодезическую привязку наблюдательных "
                      "пунктов контрольной группы.\r\n"
                      "4=Подготовительный период: Подготовить и тщательно выверить все приборы.\r\n"
                      "5=Подготовительный период: Нанести на планшет контрольного ПУО боевой порядок, огневые задачи, "
                      "опасные направления и районы.\r\n"
                      "6=В ходе ТУ: Контролировать точность определения координат целей.\r\n"
                      "7=В ходе ТУ: Хронометрировать время выполнения каждой огневой задачи.\r\n"
                      "8=В ходе ТУ: Проверить качество топогеодезической привязки элементов боевого порядка "
                      "обучаемых.\r\n"
                      "9=В ходе ТУ: Руководить контролем точности огня (боевыми выстрелами или сопоставлением "
                      "установок).\r\n"
                      "10=В ходе ТУ: Контролировать строгое выполнение требований безопасности.\r\n"
                      "11=После каждой огневой задачи: Зафиксировать время, точность и допущенные ошибки.\r\n"
                      "12=После каждой огневой задачи: Заполнить карточки контроля.\r\n"
                      "13=Завершение ТУ: Обобщить все материалы контроля.\r\n"
                      "14=Завершение ТУ: Представить результаты в штаб руководства ТУ.\r\n"
                      "15=Завершение ТУ: Участвовать в подготовке общего разбора учения.\r\n"
                      "\r\n");
}

// The path is always taken from the editor itself, so the tests follow wherever it keeps the file.
QString path() { return TAlgorithmEditor::FileName(); }
QByteArray fileBytes() { return TestSupport::readAll(path()); }
// A failed write fails the test, but QVERIFY returns only from this helper, so the caller goes on.
void writeFile(const QString &text) { QVERIFY(TestSupport::writeRaw(path(), text.toUtf8())); }

QStringList listOf(const TAlgorithmEditor &e)
{
    QStringList out;
    for (int i = 0; i < e.cmbAlgorithms->count(); ++i)
        out << e.cmbAlgorithms->itemText(i);
    return out;
}

// Each step is written as "number=action", the form of a file line, so expected lists read like
// the file.
QStringList gridOf(const TAlgorithmEditor &e)
{
    QStringList out;
    for (const TAlgorithmStep &s : e.GridSteps())
        out << s.Number + QLatin1Char('=') + s.Action;
    return out;
}

// The steps of one algorithm as a freshly opened editor shows them.
QStringList stepsOnNextOpening(const QString &name)
{
    // A new editor reads the file again, so this shows what was saved, not what one editor holds
    // in memory.
    TAlgorithmEditor e;
    const int i = e.cmbAlgorithms->findText(name);
    if (i < 0)
        return {QStringLiteral("<not listed>")};
    e.cmbAlgorithms->setCurrentIndex(i);
    return gridOf(e);
}

void select(TAlgorithmEditor &e, const QString &name)
{
    const int i = e.cmbAlgorithms->findText(name);
    // The name is printed on failure; the QCOMPARE below also shows that the editor accepted the
    // switch rather than keeping the old algorithm.
    QVERIFY2(i >= 0, qPrintable(name));
    e.cmbAlgorithms->setCurrentIndex(i);
    QCOMPARE(e.FCurrentAlgorithmName, name);
}

// Types a step into the step panel opened by "Добавить пункт" and saves it.
void addStep(TAlgorithmEditor &e, const QString &number, const QString &action)
{
    e.btnAddStepClick();
    // The panel must be open, or the typed text would go nowhere and the save would do nothing.
    QVERIFY(!e.PanelEditStep->isHidden());
    e.edStepNumber->setText(number);
    e.edStepAction->setPlainText(action);
    e.btnSaveStepClick();
}

// The documents folder replaced by a plain file for a while: nothing can be written there.
class TBlockedDocuments
{
public:
    // The documents folder is moved to "<folder>.kept" and a plain file takes its path, so any
    // attempt to write inside the folder fails until the destructor runs.
    TBlockedDocuments()
        : FDir(AppPaths::documentsDir())
    {
        FKeep = FDir + QStringLiteral(".kept");
        QDir().rename(FDir, FKeep);
        TestSupport::writeRaw(FDir, "not a folder");
    }
    ~TBlockedDocuments()
    {
        // The plain file has to go first, since its path is the target of the rename back.
        QFile::remove(FDir);
        QDir().rename(FKeep, FDir);
    }
    // True only when both steps worked; without this check a failed rename would let the
    // failed-write tests pass without anything being blocked.
    bool blocked() const { return QFileInfo(FDir).isFile() && QFileInfo(FKeep).isDir(); }

private:
    QString FDir, FKeep;
};

QStringList documentsEntries()
{
    // Hidden entries are listed too, so a leftover temporary file or copy shows up in the
    // comparison.
    return QDir(AppPaths::documentsDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestAlgorithmEditor : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Each test starts from an empty documents folder, so no file from an earlier test is
        // read.
        QVERIFY(TestSupport::cleanFolder(AppPaths::documentsDir(), true));
    }
    // The tablet tests may apply a style sheet to the whole application; it is cleared so later
    // tests see the default look.
    void cleanup() { qApp->setStyleSheet(QString()); }

    // Without a file the built-in checklist is written with its 15 steps, exactly, and shown.
    void builtInChecklistWhenNoFile()
    {
        // DialogScript records every dialog the editor shows and answers it from the inputs and
        // answers queued on it.
        Dialogs::DialogScript script;
        TAlgorithmEditor e;
        // Opening the editor alone writes the file.
        QCOMPARE(fileBytes(), defaultFileBytes());
        QCOMPARE(listOf(e), QStringList{kDefault});
        QCOMPARE(e.FCurrentAlgorithmName, kDefault);
        QVERIFY(e.FIsDefaultAlgorithm);
        QCOMPARE(e.StringGridSteps->rowCount(), 15);
        // Row 14 is the fifteenth step, the last one in defaultFileBytes.
        QCOMPARE(e.StringGridSteps->item(14, 0)->text(), QStringLiteral("15"));
        QCOMPARE(e.StringGridSteps->item(14, 1)->text(),
                 QStringLiteral("Завершение ТУ: Участвовать в подготовке общего разбора учения."));
        QVERIFY(e.PanelEditStep->isHidden());
        QVERIFY(e.PanelEditName->isHidden());
        QVERIFY(script.shown.isEmpty());
    }

    // A file whose sections are all gone (only a comment left) gets the built-in checklist; the
    // comment stays.
    void fileWithoutSectionsGetsBuiltIn()
    {
        Dialogs::DialogScript script;
        writeFile(QStringLiteral("; мои заметки\r\n"));
        TAlgorithmEditor e;
        QCOMPARE(listOf(e), QStringList{kDefault});
        // The comment line stays first and the built-in section is appended after it.
        QCOMPARE(fileBytes(), QByteArray("; мои заметки\r\n") + defaultFileBytes());
    }

    void edgeCases_data()
    {
        QTest::addColumn<QString>("fileBefore");   // empty: no file
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("listNow");   // the list right after the operation
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("grid");      // the grid right after the operation
        QTest::addColumn<QStringList>("listNext");  // the list the next time the editor opens
        QTest::addColumn<QString>("kept");          // an algorithm whose steps are checked next time
        QTest::addColumn<QStringList>("keptSteps");

        // B's keys are stored as 2 then 1, so the rows below also check that steps are sorted.
        const QString ab = QStringLiteral("[A]\r\n1=a1\r\n[B]\r\n2=b2\r\n1=b1\r\n");
        // Numeric keys sort by value, 2 before 10 rather than as text, and a key that is not a
        // number comes after them; the sorted order is also what the next opening shows.
        QTest::newRow("steps 10, 2, x show as 2, 10, x")
            << QStringLiteral("[A]\r\n10=ten\r\nx=ex\r\n2=two\r\n") << "show" << QStringList{"A"} << QStringList{"A"}
            << "A" << QStringList{"2=two", "10=ten", "x=ex"} << QStringList{"A"} << "A"
            << QStringList{"2=two", "10=ten", "x=ex"};
        // WriteAlgorithm gets 3=first, 3=second and 1=b1 for B: one key 3 is kept with the later
        // value, sorted after 1; the open editor still shows A, which it had selected.
        QTest::newRow("same number twice: one key, the later wins")
            << ab << "write" << QStringList{"B", "3=first", "3=second", "1=b1"} << QStringList{"A", "B"} << "A"
            << QStringList{"1=a1"} << QStringList{"A", "B"} << "B" << QStringList{"1=b1", "3=second"};
        // After renaming B, the list keeps its order with the new name in B's place, and the first
        // algorithm, A, is the one selected.
        QTest::newRow("rename keeps the steps, the first algorithm is selected")
            << ab << "rename" << QStringList{"B", "Новый план"} << QStringList{"A", "Новый план"} << "A"
            << QStringList{"1=a1"} << QStringList{"A", "Новый план"} << "Новый план" << QStringList{"1=b1", "2=b2"};
        // A rename that changes only letter case is accepted for the algorithm itself, not refused
        // as a clash, and stays selected.
        QTest::newRow("rename in other letter case keeps the steps and reselects it")
            << ab << "rename" << QStringList{"B", "b"} << QStringList{"A", "b"} << "b" << QStringList{"1=b1", "2=b2"}
            << QStringList{"A", "b"} << "b" << QStringList{"1=b1", "2=b2"};
        // A new algorithm lives only in the list until it gets a step: with no section in the
        // file, the next opening does not list it.
        QTest::newRow("new algorithm without steps is gone next time")
            << ab << "create" << QStringList{"Пустой"} << QStringList{"A", "B", "Пустой"} << "Пустой" << QStringList{}
            << QStringList{"A", "B"} << "A" << QStringList{"1=a1"};
        // The file is deleted after the editor read it, so reset has to create the file rather
        // than replace one.
        QTest::newRow("reset when the file is missing")
            << ab << "reset-missing" << QStringList{} << QStringList{kDefault} << kDefault
            << QStringList{} << QStringList{kDefault} << QString() << QStringList{};
    }
    void edgeCases()
    {
        QFETCH(QString, fileBefore);
        QFETCH(QString, op);
        QFETCH(QStringList, args);
        QFETCH(QStringList, listNow);
        QFETCH(QString, current);
        QFETCH(QStringList, grid);
        QFETCH(QStringList, listNext);
        QFETCH(QString, kept);
        QFETCH(QStringList, keptSteps);
        Dialogs::DialogScript script;
        if (!fileBefore.isEmpty())
            writeFile(fileBefore);
        {
            // The inner scope destroys this editor before `next` reads the file.
            TAlgorithmEditor e;
            if (op == QLatin1String("show")) {
                select(e, args[0]);
            } else if (op == QLatin1String("write")) {
                TAlgorithmSteps steps;
                for (int i = 1; i < args.size(); ++i)
                    steps.append({args[i].section(QLatin1Char('='), 0, 0), args[i].section(QLatin1Char('='), 1)});
                QVERIFY(e.WriteAlgorithm(args[0], steps));
            } else if (op == QLatin1String("rename")) {
                select(e, args[0]);
                e.btnEditAlgorithmClick();
                QVERIFY(!e.PanelEditName->isHidden());
                QCOMPARE(e.edAlgorithmName->text(), args[0]);
                // The name is typed with spaces around it; the list and the next opening show it
                // trimmed.
                e.edAlgorithmName->setText(QStringLiteral("  ") + args[1] + QStringLiteral(" "));
                e.btnSaveNameClick();
                QVERIFY(e.PanelEditName->isHidden());
            } else if (op == QLatin1String("create")) {
                script.inputs << args[0];
                e.btnCreateNewClick();
                // Creating shows a message first and then the input dialog, which takes the queued
                // name.
                QCOMPARE(script.shown.first().kind, QStringLiteral("message"));
                QCOMPARE(script.shown.at(1).kind, QStringLiteral("input"));
            } else if (op == QLatin1String("reset-missing")) {
                QVERIFY(QFile::remove(path()));
                e.btnResetClick();
                // No answer is queued, and the reset still went through: the file below is the
                // built-in one.
                QCOMPARE(script.shown.last().kind, QStringLiteral("confirm"));
                QCOMPARE(fileBytes(), defaultFileBytes());
            }
            QCOMPARE(listOf(e), listNow);
            QCOMPARE(e.FCurrentAlgorithmName, current);
            QCOMPARE(e.cmbAlgorithms->currentText(), current);
            if (op == QLatin1String("reset-missing"))
                QCOMPARE(e.StringGridSteps->rowCount(), 15);
            else
                QCOMPARE(gridOf(e), grid);
            // None of the operations may show an error dialog.
            QCOMPARE(script.texts(QStringLiteral("error")), QStringList{});
        }
        TAlgorithmEditor next;
        QCOMPARE(listOf(next), listNext);
        if (!kept.isEmpty())
            QCOMPARE(stepsOnNextOpening(kept), keptSteps);
    }

    // The file keeps one action per line: the lines of a typed action are joined with a space.
    void lineBreaksInActionJoined()
    {
        Dialogs::DialogScript script;
        writeFile(QStringLiteral("[A]\r\n1=a1\r\n"));
        TAlgorithmEditor e;
        select(e, QStringLiteral("A"));
        // The action mixes \n, \r\n\r\n, leading spaces and a bare \r; each run of breaks and
        // spaces becomes one space, and the "2=" inside is kept as text.
        addStep(e, QStringLiteral("2"), QStringLiteral("Принять\nдоклад\r\n\r\n  у командира\r2=взвода"));
        QVERIFY(e.PanelEditStep->isHidden());
        const QStringList expected{"1=a1", "2=Принять доклад у командира 2=взвода"};
        QCOMPARE(gridOf(e), expected);
        // The joined action sits on one line followed by the section's empty line, so the file
        // still reads back as two steps.
        QCOMPARE(fileBytes(), QStringLiteral("[A]\r\n1=a1\r\n2=Принять доклад у командира 2=взвода\r\n\r\n").toUtf8());
        QCOMPARE(stepsOnNextOpening(QStringLiteral("A")), expected);
        QVERIFY(script.shown.isEmpty());
    }

    // A number the INI reader would read back as something else, or one another row has, is
    // refused: the file, the grid and the typed text stay as they were.
    void refusedStepNumbers_data()
    {
        // -1 opens the panel for a new step; 0 edits the first row, whose number is 1.
        QTest::addColumn<int>("editRow");   // -1: a new step
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("message");
        const QString bad = QStringLiteral("Номер пункта не может содержать знак «=» и переносы строк "
                                           "и не может начинаться с «[», «;» или «#».");
        QTest::newRow("equals sign") << -1 << "3=4" << bad;
        QTest::newRow("section bracket") << -1 << "[3]" << bad;
        QTest::newRow("semicolon comment") << -1 << ";3" << bad;
        QTest::newRow("hash comment") << -1 << "#3" << bad;
        QTest::newRow("line break") << -1 << "3\n4" << bad;
        // " 2 " is trimmed before it is compared, so it clashes with the existing step 2.
        QTest::newRow("number of another row") << -1 << " 2 "
                                               << "Пункт с номером 2 уже есть. Укажите другой номер или измените тот "
                                                  "пункт (двойное нажатие на строку).";
        // Renumbering row 0 to x takes the number of the third row.
        QTest::newRow("edited row takes another row's number")
            << 0 << "x" << "Пункт с номером x уже есть. Укажите другой номер или измените тот пункт (двойное нажатие на строку).";
        // "X" clashes with "x": numbers differing only in letter case are refused like equal ones.
        QTest::newRow("letter case of another row's number")
            << 0 << "X" << "Пункт с номером X уже есть. Укажите другой номер или измените тот пункт (двойное нажатие на строку).";
        // A blank number gets the fill-in message rather than the character rule.
        QTest::newRow("empty number") << -1 << "  " << "Заполните номер и действие.";
    }
    void refusedStepNumbers()
    {
        QFETCH(int, editRow);
        QFETCH(QString, number);
        QFETCH(QString, message);
        Dialogs::DialogScript script;
        writeFile(QStringLiteral("[A]\r\n1=a1\r\n2=a2\r\nx=ax\r\n"));
        const QByteArray before = fileBytes();
        TAlgorithmEditor e;
        select(e, QStringLiteral("A"));
        // Taken before the attempt, so the grid can be shown unchanged afterwards.
        const QStringList grid = gridOf(e);
        if (editRow < 0)
            e.btnAddStepClick();
        else
            e.StringGridStepsDblClick(editRow);
        QVERIFY(!e.PanelEditStep->isHidden());
        e.edStepNumber->setText(number);
        e.edStepAction->setPlainText(QStringLiteral("Доложить"));
        e.btnSaveStepClick();
        // Exactly one dialog, an error, and nothing else.
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].kind, QStringLiteral("error"));
        QCOMPARE(script.shown[0].text, message);
        QCOMPARE(fileBytes(), before);
        QCOMPARE(gridOf(e), grid);
        QVERIFY(!e.PanelEditStep->isHidden());
        QCOMPARE(e.edStepNumber->text(), number);
        // The panel stays on the same row or new step, and what was typed still counts as typed
        // input.
        QCOMPARE(e.FEditingStepIndex, editRow);
        QVERIFY(e.HasTypedInput());
    }

    // An edited step may keep its own number; its action is replaced and the order kept.
    void editStepKeepsItsNumber()
    {
        Dialogs::DialogScript script;
        writeFile(QStringLiteral("[A]\r\n1=a1\r\n2=a2\r\n"));
        TAlgorithmEditor e;
        select(e, QStringLiteral("A"));
        // Double-clicking row 1 loads step 2 into the panel.
        e.StringGridStepsDblClick(1);
        QCOMPARE(e.FEditingStepIndex, 1);
        QCOMPARE(e.edStepNumber->text(), QStringLiteral("2"));
        QCOMPARE(e.edStepAction->toPlainText(), QStringLiteral("a2"));
        // Text loaded from a row is not typed input until the user changes it.
        QVERIFY(!e.HasTypedInput());
        e.edStepAction->setPlainText(QStringLiteral("новое"));
        e.btnSaveStepClick();
        QVERIFY(script.shown.isEmpty());
        QCOMPARE(gridOf(e), (QStringList{"1=a1", "2=новое"}));
        QCOMPARE(fileBytes(), QByteArray("[A]\r\n1=a1\r\n2=новое\r\n\r\n"));
        // moved to another number, it takes its place in the order
        e.StringGridStepsDblClick(0);
        e.edStepNumber->setText(QStringLiteral("7"));
        e.btnSaveStepClick();
        QCOMPARE(gridOf(e), (QStringList{"2=новое", "7=a1"}));
        QCOMPARE(stepsOnNextOpening(QStringLiteral("A")), (QStringList{"2=новое", "7=a1"}));
    }

    // Names that differ only in letter case are one section of the file; names with brackets or
    // line breaks would break it. Both are refused, for a new algorithm and for a rename.
    void refusedNames_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString taken = QStringLiteral("Алгоритм с таким названием уже существует.");
        const QString chars = QStringLiteral("Название не может содержать квадратные скобки «[», «]» и переносы строк.");
        const QString empty = QStringLiteral("Название не может быть пустым.");
        // Every name rule is checked both for a new algorithm and for a rename.
        for (bool rename : {false, true}) {
            const char *how = rename ? "rename: " : "new: ";
            // The built-in name in lower case is the same section of the file, so it counts as
            // taken.
            QTest::newRow(qPrintable(how + QStringLiteral("built-in name in lower case"))) << rename << "основной алгоритм орвек" << taken;
            // " a " is trimmed to "a", which matches A apart from case.
            QTest::newRow(qPrintable(how + QStringLiteral("other algorithm in other case"))) << rename << " a " << taken;
            QTest::newRow(qPrintable(how + QStringLiteral("opening bracket"))) << rename << "План [2]" << chars;
            QTest::newRow(qPrintable(how + QStringLiteral("closing bracket"))) << rename << "План]" << chars;
            QTest::newRow(qPrintable(how + QStringLiteral("line break"))) << rename << "План\nБ" << chars;
            QTest::newRow(qPrintable(how + QStringLiteral("blank"))) << rename << "   " << empty;
        }
        // Only for a new algorithm: renaming B to "B" would be keeping its own name.
        QTest::newRow("new: the same name exactly") << false << "B" << taken;
    }
    void refusedNames()
    {
        QFETCH(bool, rename);
        QFETCH(QString, name);
        QFETCH(QString, message);
        Dialogs::DialogScript script;
        // The file holds the built-in section with one step of its own, then A and B; B is the one
        // selected.
        writeFile(QStringLiteral("[Основной алгоритм ОРВЕК]\r\n1=д1\r\n[A]\r\n1=a1\r\n[B]\r\n1=b1\r\n"));
        const QByteArray before = fileBytes();
        TAlgorithmEditor e;
        select(e, QStringLiteral("B"));
        if (rename) {
            e.btnEditAlgorithmClick();
            e.edAlgorithmName->setText(name);
            e.btnSaveNameClick();
            QVERIFY(!e.PanelEditName->isHidden());   // the typed name stays for correction
        } else {
            script.inputs << name;
            e.btnCreateNewClick();
        }
        // The last dialog is the error; for a new algorithm it comes after the message and the
        // input.
        QCOMPARE(script.shown.last().kind, QStringLiteral("error"));
        QCOMPARE(script.shown.last().text, message);
        QCOMPARE(fileBytes(), before);
        // Neither the list nor the selection nor B's grid has changed.
        QCOMPARE(listOf(e), (QStringList{kDefault, "A", "B"}));
        QCOMPARE(e.FCurrentAlgorithmName, QStringLiteral("B"));
        QCOMPARE(gridOf(e), QStringList{"1=b1"});
    }

    // The built-in checklist cannot be renamed or changed, whichever way it is tried.
    void builtInRefusesEdits()
    {
        Dialogs::DialogScript script;
        TAlgorithmEditor e;
        const QByteArray before = fileBytes();
        QVERIFY(e.FIsDefaultAlgorithm);
        // For the built-in checklist only creating and resetting stay enabled.
        QVERIFY(!e.btnEditAlgorithm->isEnabled());
        QVERIFY(!e.btnAddStep->isEnabled());
        QVERIFY(e.btnCreateNew->isEnabled());
        QVERIFY(e.btnReset->isEnabled());
        // The handlers are called directly, past the disabled buttons, so each must refuse on its
        // own.
        e.StringGridStepsDblClick(0);
        QVERIFY(e.PanelEditStep->isHidden());
        e.btnEditAlgorithmClick();
        e.btnAddStepClick();
        QVERIFY(e.PanelEditStep->isHidden());
        QVERIFY(e.PanelEditName->isHidden());
        e.edStepNumber->setText(QStringLiteral("16"));
        e.edStepAction->setPlainText(QStringLiteral("лишнее"));
        e.btnSaveStepClick();
        e.edAlgorithmName->setText(QStringLiteral("Другое"));
        e.btnSaveNameClick();
        // Four errors for five calls: the double-click shows none, and each of the others names
        // rename or change to match what it tried.
        QCOMPARE(script.texts(QStringLiteral("error")),
                 (QStringList{"Основной алгоритм нельзя переименовать.", "Основной алгоритм нельзя изменять.",
                              "Основной алгоритм нельзя изменять.", "Основной алгоритм нельзя переименовать."}));
        QCOMPARE(fileBytes(), before);
        QCOMPARE(e.StringGridSteps->rowCount(), 15);
        // another algorithm is editable
        script.inputs << QStringLiteral("Свой");
        // Creating selects the new algorithm, which enables editing again.
        e.btnCreateNewClick();
        QVERIFY(!e.FIsDefaultAlgorithm);
        QVERIFY(e.btnEditAlgorithm->isEnabled());
        QVERIFY(e.btnAddStep->isEnabled());
    }

    // A write that fails keeps the grid, the open panel and what was typed, and says why with
    // the error icon; the file is as it was.
    void failedWriteKeepsInput_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("new step") << "step";
        QTest::newRow("rename") << "name";
        QTest::newRow("reset") << "reset";
    }
    void failedWriteKeepsInput()
    {
        QFETCH(QString, what);
        Dialogs::DialogScript script;
        writeFile(QStringLiteral("[A]\r\n1=a1\r\n[B]\r\n1=b1\r\n"));
        const QByteArray before = fileBytes();
        TAlgorithmEditor e;
        select(e, QStringLiteral("B"));
        {
            // The folder stays blocked only inside this scope; the destructor restores it before
            // the checks below.
            TBlockedDocuments blocked;
            QVERIFY(blocked.blocked());
            if (what == QLatin1String("step")) {
                e.btnAddStepClick();
                e.edStepAction->setPlainText(QStringLiteral("Доложить"));
                e.btnSaveStepClick();
                QVERIFY(!e.PanelEditStep->isHidden());
                QCOMPARE(e.edStepAction->toPlainText(), QStringLiteral("Доложить"));
                // The proposed number is 2, the one after the existing step 1.
                QCOMPARE(e.edStepNumber->text(), QStringLiteral("2"));
            } else if (what == QLatin1String("name")) {
                e.btnEditAlgorithmClick();
                e.edAlgorithmName->setText(QStringLiteral("Новое"));
                e.btnSaveNameClick();
                QVERIFY(!e.PanelEditName->isHidden());
                QCOMPARE(e.edAlgorithmName->text(), QStringLiteral("Новое"));
                // A failed rename keeps the old name as the current algorithm.
                QCOMPARE(e.FCurrentAlgorithmName, QStringLiteral("B"));
            } else {
                // No answer is queued, so the confirmation goes through and the write is
                // attempted.
                e.btnResetClick();
            }
            QCOMPARE(script.shown.last().kind, QStringLiteral("error"));
            // The error text starts with "Не удалось" and ends with "Изменения не сохранены.",
            // telling what failed and that nothing was kept.
            QVERIFY2(script.shown.last().text.startsWith(QStringLiteral("Не удалось")), qPrintable(script.lastText()));
            QVERIFY(script.shown.last().text.endsWith(QStringLiteral("Изменения не сохранены.")));
        }
        QCOMPARE(gridOf(e), QStringList{"1=b1"});
        QCOMPARE(listOf(e), (QStringList{"A", "B"}));
        QCOMPARE(fileBytes(), before);
        if (what == QLatin1String("step")) {
            // once the folder is back, the same typed step is saved
            e.btnSaveStepClick();
            QCOMPARE(gridOf(e), (QStringList{"1=b1", "2=Доложить"}));
            QCOMPARE(stepsOnNextOpening(QStringLiteral("B")), (QStringList{"1=b1", "2=Доложить"}));
        }
    }

    // Another algorithm chosen closes the panels, so a step typed for one is never written into
    // the other; typed text is dropped only when the user agrees.
    void switchingClosesPanels()
    {
        Dialogs::DialogScript script;
        writeFile(QStringLiteral("[A]\r\n1=a1\r\n2=a2\r\n[B]\r\n1=b1\r\n"));
        TAlgorithmEditor e;
        select(e, QStringLiteral("A"));
        // The panel is opened on row 1 with nothing typed.
        e.StringGridStepsDblClick(1);
        QVERIFY(!e.PanelEditStep->isHidden());
        QVERIFY(!e.HasTypedInput());
        select(e, QStringLiteral("B"));   // nothing typed: no question
        QVERIFY(script.shown.isEmpty());
        QVERIFY(e.PanelEditStep->isHidden());
        QCOMPARE(e.FEditingStepIndex, -1);

        select(e, QStringLiteral("A"));
        e.StringGridStepsDblClick(1);
        e.edStepAction->setPlainText(QStringLiteral("изменено"));
        QVERIFY(e.HasTypedInput());
        // The answer No keeps A: the combo box goes back, the panel stays open and the typed text
        // stays.
        script.answers << Dialogs::Answer::No;
        e.cmbAlgorithms->setCurrentIndex(e.cmbAlgorithms->findText(QStringLiteral("B")));
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].kind, QStringLiteral("confirm"));
        QCOMPARE(e.cmbAlgorithms->currentText(), QStringLiteral("A"));
        QCOMPARE(e.FCurrentAlgorithmName, QStringLiteral("A"));
        QVERIFY(!e.PanelEditStep->isHidden());
        QCOMPARE(e.edStepAction->toPlainText(), QStringLiteral("изменено"));

        // With Yes the switch goes through and the typed text is dropped.
        script.answers << Dialogs::Answer::Yes;
        e.cmbAlgorithms->setCurrentIndex(e.cmbAlgorithms->findText(QStringLiteral("B")));
        QCOMPARE(e.FCurrentAlgorithmName, QStringLiteral("B"));
        QVERIFY(e.PanelEditStep->isHidden());
        QVERIFY(!e.HasTypedInput());
        // the name panel likewise
        e.btnEditAlgorithmClick();
        QVERIFY(!e.PanelEditName->isHidden());
        select(e, QStringLiteral("A"));
        QVERIFY(e.PanelEditName->isHidden());
        // Neither switch wrote anything: both algorithms read back as they were.
        QCOMPARE(stepsOnNextOpening(QStringLiteral("B")), QStringList{"1=b1"});
        QCOMPARE(stepsOnNextOpening(QStringLiteral("A")), (QStringList{"1=a1", "2=a2"}));
    }

    // What is typed into a panel counts as typed input until the panel is saved or cancelled,
    // for the editor's own question and for the window's check of its fields alike.
    void cancelForgetsTypedInput_data()
    {
        QTest::addColumn<bool>("namePanel");
        QTest::newRow("step panel") << false;
        QTest::newRow("name panel") << true;
    }
    void cancelForgetsTypedInput()
    {
        QFETCH(bool, namePanel);
        Dialogs::DialogScript script;
        writeFile(QStringLiteral("[A]\r\n1=a1\r\n"));
        TAlgorithmEditor e;
        select(e, QStringLiteral("A"));
        namePanel ? e.btnEditAlgorithmClick() : e.btnAddStepClick();
        QVERIFY(!e.HasTypedInput());
        QVERIFY(!Dialogs::hasTypedInput(&e));
        // One typed character makes the panel count as typed input both for the editor and for
        // Dialogs::hasTypedInput.
        QTest::keyClicks(namePanel ? e.edAlgorithmName : e.edStepNumber, QStringLiteral("9"));
        QVERIFY(e.HasTypedInput());
        QVERIFY(Dialogs::hasTypedInput(&e));
        namePanel ? e.btnCancelNameClick() : e.btnCancelStepClick();
        QVERIFY(!e.HasTypedInput());
        QVERIFY(!Dialogs::hasTypedInput(&e));
        // Cancelling writes nothing and asks nothing.
        QCOMPARE(fileBytes(), QByteArray("[A]\r\n1=a1\r\n"));
        QVERIFY(script.shown.isEmpty());
    }

    // A file with bytes that were not UTF-8 is copied aside, byte for byte, before it is first
    // replaced, and the user is told the copy's name.
    void damagedFileCopiedAside()
    {
        Dialogs::DialogScript script;
        // 0xC0 and 0xFF are not valid UTF-8, so the file cannot be read back exactly as text.
        const QByteArray damaged = QByteArray("[План]\r\n1=Принять доклад \xC0\xFF\r\n2=Оценить обстановку\r\n");
        QVERIFY(TestSupport::writeRaw(path(), damaged));
        TAlgorithmEditor e;
        QCOMPARE(listOf(e), QStringList{"План"});
        QCOMPARE(fileBytes(), damaged);   // reading alone writes nothing
        // The first write copies the damaged file aside and tells the user with one message.
        addStep(e, QStringLiteral("3"), QStringLiteral("Доложить руководству"));
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].kind, QStringLiteral("message"));
        // Copies are named "algorithms.ini.bad-" followed by a suffix; exactly one must exist, and
        // the message must name it.
        const QStringList copies = QDir(AppPaths::documentsDir()).entryList({QStringLiteral("algorithms.ini.bad-*")});
        QCOMPARE(copies.size(), 1);
        QVERIFY2(script.shown[0].text.contains(copies[0]), qPrintable(script.shown[0].text));
        QCOMPARE(TestSupport::readAll(QDir(AppPaths::documentsDir()).filePath(copies[0])), damaged);
        // Each invalid byte was read as U+FFFD, and that is what the rewritten file now holds.
        QCOMPARE(stepsOnNextOpening(QStringLiteral("План")),
                 (QStringList{"1=Принять доклад \uFFFD\uFFFD", "2=Оценить обстановку", "3=Доложить руководству"}));
        // the file is whole again: the next change makes no second copy
        addStep(e, QStringLiteral("4"), QStringLiteral("Ждать"));
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(QDir(AppPaths::documentsDir()).entryList({QStringLiteral("algorithms.ini.bad-*")}).size(), 1);
    }

    // A file that cannot be read is not replaced by the built-in checklist unasked: the error
    // is shown and nothing is written when no copy can be kept.
    void unreadableFileNotReplaced()
    {
        Dialogs::DialogScript script;
        // A folder takes the file's path, so the file can be neither read nor replaced.
        QVERIFY(QDir().mkpath(path()));   // a folder where the file should be
        QVERIFY(QDir(path()).exists());
        TAlgorithmEditor e;
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown[0].kind, QStringLiteral("error"));
        QVERIFY(script.shown[0].text.contains(QStringLiteral("Изменения не сохранены.")));
        QVERIFY(QFileInfo(path()).isDir());
        // Nothing was written next to it: no copy, no built-in file, no temporary file.
        QCOMPARE(documentsEntries(), QStringList{"algorithms.ini"});
        // With nothing read the list is empty and the editing buttons stay disabled.
        QCOMPARE(listOf(e), QStringList{});
        QVERIFY(!e.btnAddStep->isEnabled());
        QVERIFY(!e.btnEditAlgorithm->isEnabled());
    }

    // Reset writes the built-in file in one go: the other algorithms are gone, no temporary or
    // second file is left, and "Нет" changes nothing.
    void resetReplacesWholeFile()
    {
        Dialogs::DialogScript script;
        // The built-in section was changed by hand, and A comes before it in the file.
        writeFile(QStringLiteral("[A]\r\n1=a1\r\n[Основной алгоритм ОРВЕК]\r\n1=изменено вручную\r\n"));
        const QByteArray before = fileBytes();
        TAlgorithmEditor e;
        select(e, QStringLiteral("A"));
        // The open panel shows that answering No leaves the editor exactly as it was.
        e.btnAddStepClick();
        script.answers << Dialogs::Answer::No;
        e.btnResetClick();
        QCOMPARE(fileBytes(), before);
        // The list follows the order of the file, A first.
        QCOMPARE(listOf(e), (QStringList{"A", kDefault}));
        QVERIFY(!e.PanelEditStep->isHidden());
        // No answer is queued, so this confirmation is taken as yes.
        e.btnResetClick();   // Yes
        QCOMPARE(script.texts(QStringLiteral("confirm")).last(),
                 QStringLiteral("Сброс удалит все созданные алгоритмы и восстановит только основной алгоритм (15 "
                                "пунктов). Продолжить?"));
        QCOMPARE(fileBytes(), defaultFileBytes());
        // Only the file itself is left in the folder: no temporary file and no copy.
        QCOMPARE(documentsEntries(), QStringList{"algorithms.ini"});
        QCOMPARE(listOf(e), QStringList{kDefault});
        QCOMPARE(e.FCurrentAlgorithmName, kDefault);
        QVERIFY(e.FIsDefaultAlgorithm);
        QCOMPARE(e.StringGridSteps->rowCount(), 15);
        QVERIFY(e.PanelEditStep->isHidden());
    }

    // On a tablet: every button, list, field and grid row is a fingertip high, captions fit at
    // 360 and 410 px, text is at least 11 px and readable in every style.
    void touchTargets_data() { TestSupport::addStyleWidthRows(); }
    void touchTargets()
    {
        QFETCH(int, style);
        QFETCH(int, width);
        // Style 0 keeps the default look; other styles must apply first.
        if (style > 0)
            QVERIFY(AppStyles::ApplyStyle(style));
        Dialogs::DialogScript script;
        writeFile(QStringLiteral("[A]\r\n1=Принять доклад от командиров батарей о готовности к ведению огня, проверить "
                                 "связь с огневыми позициями и доложить руководителю учения\r\n"
                                 "2=Оценить обстановку\r\n"));
        TAlgorithmEditor e;
        // The width comes from the rows, 360 or 410 px.
        e.resize(width, 640);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        select(e, QStringLiteral("A"));
        e.btnAddStepClick();
        // Lets the layout settle after the panel opens, before sizes are measured.
        QCoreApplication::processEvents();
        QWidget *content = e.ScrollBoxAlgo->widget();
        // The content is exactly as wide as the viewport, so nothing needs sideways scrolling.
        QCOMPARE(content->width(), e.ScrollBoxAlgo->viewport()->width());
        for (QPushButton *b : content->findChildren<QPushButton *>()) {
            if (!b->isVisible())
                continue;
            QVERIFY2(b->height() >= TouchScroll::kMinTargetPx, qPrintable(b->text()));
            // The size hint fitting the width means the caption is not cut off.
            QVERIFY2(b->sizeHint().width() <= b->width(),
                     qPrintable(QStringLiteral("%1: needs %2, has %3").arg(b->text()).arg(b->sizeHint().width()).arg(b->width())));
            // The right edge of each button stays inside the content.
            QVERIFY2(b->mapTo(content, QPoint(b->width(), 0)).x() <= content->width(), qPrintable(b->text()));
        }
        for (QWidget *w : QList<QWidget *>{e.cmbAlgorithms, e.edStepNumber, e.edStepAction})
            QVERIFY2(w->height() >= TouchScroll::kMinTargetPx, qPrintable(w->objectName()));
        for (int r = 0; r < e.StringGridSteps->rowCount(); ++r)
            QVERIFY(e.StringGridSteps->rowHeight(r) >= TouchScroll::kMinTargetPx);
        // a long action wraps inside its row instead of running out of the grid: each row is at
        // least as tall as its text needs over the whole column width
        const QFontMetrics fm(e.StringGridSteps->font());
        for (int r = 0; r < e.StringGridSteps->rowCount(); ++r) {
            const QString text = e.StringGridSteps->item(r, 1)->text();
            const int needed =
                fm.boundingRect(QRect(0, 0, e.StringGridSteps->columnWidth(1), 100000), Qt::TextWordWrap, text).height();
            QVERIFY2(e.StringGridSteps->rowHeight(r) >= needed,
                     qPrintable(QStringLiteral("row %1: %2 px for %3 px of text").arg(r).arg(e.StringGridSteps->rowHeight(r)).arg(needed)));
        }
        // Row 0 holds the long action, so it must be taller than row 1.
        QVERIFY(e.StringGridSteps->rowHeight(0) > e.StringGridSteps->rowHeight(1));
        // The grid never scrolls by itself: every row is shown and only the tab scrolls.
        QCOMPARE(e.StringGridSteps->verticalScrollBar()->maximum(), 0);
        QVERIFY(e.StringGridSteps->mapTo(content, QPoint(e.StringGridSteps->width(), 0)).x() <= content->width());
        for (QLabel *l : content->findChildren<QLabel *>()) {
            if (!l->isVisible())
                continue;
            QVERIFY2(QFontInfo(l->font()).pixelSize() >= TouchScroll::kMinTextPx, qPrintable(l->text()));
            QVERIFY2(l->width() <= content->width(), qPrintable(l->text()));
            // as drawn over what lies behind it
            const QImage img = content->grab(QRect(l->mapTo(content, QPoint(0, 0)), l->size())).toImage();
            const QColor back = TestSupport::dominantColour(img);
            // Starting at 1, the ratio of a colour to itself; the most contrasting pixel against
            // the dominant colour must reach 3.
            double best = 1;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    best = std::max(best, TestSupport::contrastRatio(img.pixelColor(x, y), back));
            QVERIFY2(best >= 3.0, qPrintable(QStringLiteral("%1 on %2: %3").arg(l->text(), back.name()).arg(best)));
        }
    }

    // A finger drawn upwards, also over the grid, scrolls the tab; it opens no step.
    void swipeScrolls_data()
    {
        QTest::addColumn<bool>("overGrid");
        QTest::newRow("over the grid") << true;
        QTest::newRow("over the buttons") << false;
    }
    void swipeScrolls()
    {
        QFETCH(bool, overGrid);
        Dialogs::DialogScript script;
        QString text = QStringLiteral("[A]\r\n");
        // Twenty steps make the content much taller than the 640 px window.
        for (int i = 1; i <= 20; ++i)
            text += QStringLiteral("%1=Действие номер %1 контрольной группы\r\n").arg(i);
        writeFile(text);
        TAlgorithmEditor e;
        e.resize(360, 640);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        select(e, QStringLiteral("A"));
        QCoreApplication::processEvents();
        QScrollBar *bar = e.ScrollBoxAlgo->verticalScrollBar();
        // Waits until the layout has made the tab scrollable by more than 300 px.
        QTRY_VERIFY(bar->maximum() > 300);
        QWidget *vp = e.ScrollBoxAlgo->viewport();
        // The swipe starts 200 px into the grid or on the reset button, so both surfaces are
        // tried.
        const int y = overGrid ? e.StringGridSteps->mapTo(vp, QPoint(0, 0)).y() + 200
                               : e.btnReset->mapTo(vp, e.btnReset->rect().center()).y();
        QVERIFY(y < vp->height() - 20);
        // The finger starts 250 px below that point when there is room, else at the point itself.
        const QPoint from(vp->width() / 2, y + 250 < vp->height() ? y + 250 : y);
        TestSupport::swipe(vp, from, from - QPoint(0, 250));
        if (QScroller *s = QScroller::scroller(vp))
            QTRY_VERIFY_WITH_TIMEOUT(s->state() == QScroller::Inactive, 5000);
        // At least 100 px scrolled shows the swipe moved the tab.
        QVERIFY2(bar->value() >= 100, qPrintable(QString::number(bar->value())));
        // The finger on the grid must not have opened a step.
        QVERIFY(e.PanelEditStep->isHidden());
        QVERIFY(script.shown.isEmpty());
    }
};

KV_TEST_MAIN(TestAlgorithmEditor)
#include "tst_algorithmeditor.moc"
