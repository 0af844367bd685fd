/*
 * Edits named step lists kept as sections of an INI file in the documents folder. In each section
 * the keys are step numbers and the values are one-line actions. Showing an algorithm reads the
 * file, sorts its steps numerically and fills the grid. Every change rereads the whole file
 * through ReadForWrite, rebuilds one section and writes the whole file atomically through Save;
 * the grid is refilled only after a successful write. The default algorithm is written when the
 * file has no sections, cannot be renamed or changed, and is all that a reset keeps. FShownIndex
 * and the FGiven* texts let a change of algorithm ask before it drops what was typed in an open
 * panel.
 */
#include "AlgorithmEditor.h"
#include "AppPaths.h"
#include "AtomicFile.h"
#include "ButtonRow.h"
#include "Dialogs.h"
#include "IniFile.h"
#include "TextFile.h"
#include "TouchScroll.h"
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace {

// Resolved under the documents folder by FileName.
const QString kFileName = QStringLiteral("algorithms.ini");
const QString kNameEmpty = QStringLiteral("Название не может быть пустым.");
const QString kNameTaken = QStringLiteral("Алгоритм с таким названием уже существует.");
const QString kNameBadChars =
    QStringLiteral("Название не может содержать квадратные скобки «[», «]» и переносы строк.");
const QString kNoRename = QStringLiteral("Основной алгоритм нельзя переименовать.");
const QString kNoChange = QStringLiteral("Основной алгоритм нельзя изменять.");
const QString kFillStep = QStringLiteral("Заполните номер и действие.");
// Matches the checks of IsSafeNumber one for one.
const QString kBadNumber = QStringLiteral("Номер пункта не может содержать знак «=» и переносы строк "
                                          "и не может начинаться с «[», «;» или «#».");
// %1 is filled with the trimmed number the user typed.
const QString kNumberTaken = QStringLiteral("Пункт с номером %1 уже есть. Укажите другой номер или "
                                            "измените тот пункт (двойное нажатие на строку).");

// Counts CR, LF and the Unicode line and paragraph separators (U+2028, U+2029). Names and numbers
// are rejected when they contain one; actions are joined into a single line instead.
bool HasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.contains(QChar(0x2028))
        || s.contains(QChar(0x2029));
}

// The file keeps one action on one line: the lines of a multi-line action are joined with a space.
QString JoinLines(const QString &text)
{
    // Compiled once. A run of break characters is one split point, so "a\r\nb" gives two parts,
    // not three.
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+"));
    QStringList parts = text.split(breaks, Qt::SkipEmptyParts);
    for (QString &p : parts)
        p = p.trimmed();
    // SkipEmptyParts cannot see lines holding only blanks, which become empty only after trimming.
    // For "a\n \nb" the parts are "a", " ", "b", which trim to "a", "", "b"; this removes the
    // empty one, so the result is "a b".
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' ')).trimmed();
}

// A key the INI reader gives back as it was written: no "=" (the reader splits there), no line
// break, and no start the reader takes for a section or a comment.
bool IsSafeNumber(const QString &number)
{
    return !number.contains(QLatin1Char('=')) && !HasLineBreak(number) && !number.startsWith(QLatin1Char('['))
        && !number.startsWith(QLatin1Char(';')) && !number.startsWith(QLatin1Char('#'));
}

// A bracket would break the "[name]" header line of the section, and a line break would split it.
bool IsSafeName(const QString &name)
{
    return !name.contains(QLatin1Char('[')) && !name.contains(QLatin1Char(']')) && !HasLineBreak(name);
}

// Numeric value of the trimmed number, so " 3 " sorts as 3. Numbers that do not parse, such as
// "2a", get INT_MAX and sort after all numeric ones.
int SortKey(const QString &number)
{
    bool ok = false;
    const int n = number.trimmed().toInt(&ok);
    return ok ? n : INT_MAX;
}

// One section under the default name holding the 15 default steps, numbered "1" to "15".
IniFile DefaultIni()
{
    IniFile ini;
    for (const TAlgorithmStep &s : TAlgorithmEditor::DefaultSteps())
        ini.writeString(TAlgorithmEditor::DefaultAlgorithmName(), s.Number, s.Action);
    return ini;
}

} // namespace

QString TAlgorithmEditor::DefaultAlgorithmName() { return QStringLiteral("Основной алгоритм ОРВЕК"); }

const TAlgorithmSteps &TAlgorithmEditor::DefaultSteps()
{
    // Built once on first call, and the same list is returned on each later call.
    static const TAlgorithmSteps steps = [] {
        const char *texts[] = {
            "Подготовительный период: Разработать и утвердить частный план работы у руководителя ТУ.",
            "Подготовительный период: Участвовать в рекогносцировке района проведения учения.",
            "Подготовительный период: Выбрать и выполнить топогеодезическую привязку наблюдательных пунктов "
            "контрольной группы.",
            "Подготовительный период: Подготовить и тщательно выверить все приборы.",
            "Подготовительный период: Нанести на планшет контрольного ПУО боевой порядок, огневые задачи, опасные "
            "направления и районы.",
            "В ходе ТУ: Контролировать точность определения координат целей.",
            "В ходе ТУ: Хронометрировать время выполнения каждой огневой задачи.",
            "В ходе ТУ: Проверить качество топогеодезической привязки элементов боевого порядка обучаемых.",
            "В ходе ТУ: Руководить контролем точности огня (боевыми выстрелами или сопоставлением установок).",
            "В ходе ТУ: Контролировать строгое выполнение требований безопасности.",
            "После каждой огневой задачи: Зафиксировать время, точность и допущенные ошибки.",
            "После каждой огневой задачи: Заполнить карточки контроля.",
            "Завершение ТУ: Обобщить все материалы контроля.",
            "Завершение ТУ: Представить результаты в штаб руководства ТУ.",
            "Завершение ТУ: Участвовать в подготовке общего разбора учения.",
        };
        TAlgorithmSteps out;
        int n = 0;
        for (const char *t : texts)
            out.append({QString::number(++n), QString::fromUtf8(t)});
        return out;
    }();
    return steps;
}

QString TAlgorithmEditor::FileName() { return AppPaths::documentsFile(kFileName); }

void TAlgorithmEditor::SortSteps(TAlgorithmSteps &steps)
{
    // Stable, so steps with equal keys keep their read order; for example, all non-numeric numbers
    // stay in file order at the end.
    std::stable_sort(steps.begin(), steps.end(), [](const TAlgorithmStep &a, const TAlgorithmStep &b) {
        return SortKey(a.Number) < SortKey(b.Number);
    });
}

// LoadAlgorithmList writes the default algorithm when the file gives no sections. The first entry
// is then shown. UpdateButtons runs either way, so with nothing shown the rename and add buttons
// are disabled.
TAlgorithmEditor::TAlgorithmEditor(QWidget *parent)
    : QWidget(parent)
{
    CreateControls();
    LoadAlgorithmList();
    // The list is empty only when even writing the default algorithm failed.
    if (cmbAlgorithms->count() > 0)
        SelectAlgorithm(0);
    UpdateButtons();
}

void TAlgorithmEditor::CreateControls()
{
    const TouchScroll::TScrollForm form = TouchScroll::ScrollColumn(this, 10, 8);
    ScrollBoxAlgo = form.Box;
    ScrollBoxAlgo->setObjectName(QStringLiteral("ScrollBoxAlgo"));
    QWidget *content = form.Content;
    QVBoxLayout *col = form.Column;
    const QMargins rowMargins(0, 0, 0, 0);

    lblAlgorithms = new QLabel(QStringLiteral("Выбор алгоритма:"), content);
    col->addWidget(lblAlgorithms);
    cmbAlgorithms = TouchScroll::Selector(content, QStringLiteral("cmbAlgorithms"));
    col->addWidget(cmbAlgorithms);

    auto *row1 = new TButtonRow(content, rowMargins);
    btnCreateNew = row1->addButton(QStringLiteral("Создать новый алгоритм"), 11);
    btnEditAlgorithm = row1->addButton(QStringLiteral("Изменить название"), 9);
    col->addWidget(row1);
    auto *row2 = new TButtonRow(content, rowMargins);
    btnAddStep = row2->addButton(QStringLiteral("Добавить пункт"), 7);
    btnReset = row2->addButton(QStringLiteral("Сброс до начальных настроек"), 13);
    col->addWidget(row2);
    btnCreateNew->setObjectName(QStringLiteral("btnCreateNew"));
    btnEditAlgorithm->setObjectName(QStringLiteral("btnEditAlgorithm"));
    btnAddStep->setObjectName(QStringLiteral("btnAddStep"));
    btnReset->setObjectName(QStringLiteral("btnReset"));

    // Panels start hidden. The click handlers show them, and HideStepPanel and HideNamePanel close
    // them again.
    auto panel = [content](const char *name) {
        auto *f = new QFrame(content);
        f->setObjectName(QString::fromLatin1(name));
        f->setFrameShape(QFrame::StyledPanel);
        f->hide();
        return f;
    };
    // Line edits get at least the touch target height.
    auto edit = [](QWidget *parent, const char *name) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumHeight(TouchScroll::kMinTargetPx);
        return e;
    };

    // the name panel
    PanelEditName = panel("PanelEditName");
    auto *nameCol = new QVBoxLayout(PanelEditName);
    nameCol->setContentsMargins(8, 8, 8, 8);
    auto *lblName = new QLabel(QStringLiteral("Новое название алгоритма:"), PanelEditName);
    lblName->setWordWrap(true);
    nameCol->addWidget(lblName);
    edAlgorithmName = edit(PanelEditName, "edAlgorithmName");
    nameCol->addWidget(edAlgorithmName);
    auto *nameButtons = new TButtonRow(PanelEditName, rowMargins);
    btnSaveName = nameButtons->addButton(QStringLiteral("Сохранить"), 1);
    btnCancelName = nameButtons->addButton(QStringLiteral("Отмена"), 1);
    btnSaveName->setObjectName(QStringLiteral("btnSaveName"));
    btnCancelName->setObjectName(QStringLiteral("btnCancelName"));
    nameCol->addWidget(nameButtons);
    col->addWidget(PanelEditName);

    // the step panel
    PanelEditStep = panel("PanelEditStep");
    auto *stepCol = new QVBoxLayout(PanelEditStep);
    stepCol->setContentsMargins(8, 8, 8, 8);
    lblStepExample = new QLabel(QStringLiteral("Пример действий: «Принять доклад», «Оценить обстановку», "
                                               "«Доложить руководству»."),
                                PanelEditStep);
    lblStepExample->setWordWrap(true);
    stepCol->addWidget(lblStepExample);
    stepCol->addWidget(new QLabel(QStringLiteral("Номер пункта:"), PanelEditStep));
    edStepNumber = edit(PanelEditStep, "edStepNumber");
    // This text is replaced by the add and double-click handlers before the panel is shown.
    edStepNumber->setText(QStringLiteral("1"));
    stepCol->addWidget(edStepNumber);
    stepCol->addWidget(new QLabel(QStringLiteral("Действие:"), PanelEditStep));
    edStepAction = new QPlainTextEdit(PanelEditStep);
    edStepAction->setObjectName(QStringLiteral("edStepAction"));
    // Tab moves focus onward instead of typing a tab character into the action.
    edStepAction->setFixedHeight(3 * TouchScroll::kMinTargetPx);
    edStepAction->setTabChangesFocus(true);
    stepCol->addWidget(edStepAction);
    auto *stepButtons = new TButtonRow(PanelEditStep, rowMargins);
    btnSaveStep = stepButtons->addButton(QStringLiteral("Сохранить"), 1);
    btnCancelStep = stepButtons->addButton(QStringLiteral("Отмена"), 1);
    btnSaveStep->setObjectName(QStringLiteral("btnSaveStep"));
    btnCancelStep->setObjectName(QStringLiteral("btnCancelStep"));
    stepCol->addWidget(stepButtons);
    col->addWidget(PanelEditStep);

    // the steps: as tall as their rows, so the scroll box is the one thing that scrolls
    StringGridSteps = new QTableWidget(0, 2, content);
    StringGridSteps->setObjectName(QStringLiteral("StringGridSteps"));
    StringGridSteps->setHorizontalHeaderLabels({QStringLiteral("№ п/п"), QStringLiteral("Действие")});
    // Cells cannot be edited in place; a step is changed only through the step panel, opened by a
    // double click.
    StringGridSteps->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridSteps->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGridSteps->setSelectionMode(QAbstractItemView::SingleSelection);
    // No scroll bars, because FitGridHeight makes the grid tall enough for every row.
    StringGridSteps->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridSteps->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridSteps->setWordWrap(true);
    StringGridSteps->setTextElideMode(Qt::ElideNone);
    StringGridSteps->verticalHeader()->hide();
    StringGridSteps->verticalHeader()->setMinimumSectionSize(TouchScroll::kMinTargetPx);
    StringGridSteps->verticalHeader()->setDefaultSectionSize(TouchScroll::kMinTargetPx);
    StringGridSteps->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    StringGridSteps->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    StringGridSteps->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A fixed vertical policy lets the layout honour the height set by setFixedHeight.
    StringGridSteps->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Resize events reach eventFilter, which refits the rows when the width changes.
    StringGridSteps->installEventFilter(this);
    col->addWidget(StringGridSteps);
    // The stretch keeps the grid and panels at the top of the column when they are short.
    col->addStretch(1);
    FitGridHeight();

    // Every programmatic change of the combo box in this file is wrapped in a QSignalBlocker, so
    // this handler sees only the user's picks.
    connect(cmbAlgorithms, &QComboBox::currentIndexChanged, this, &TAlgorithmEditor::cmbAlgorithmsChange);
    connect(btnCreateNew, &QPushButton::clicked, this, &TAlgorithmEditor::btnCreateNewClick);
    connect(btnEditAlgorithm, &QPushButton::clicked, this, &TAlgorithmEditor::btnEditAlgorithmClick);
    connect(btnAddStep, &QPushButton::clicked, this, &TAlgorithmEditor::btnAddStepClick);
    connect(btnReset, &QPushButton::clicked, this, &TAlgorithmEditor::btnResetClick);
    connect(btnSaveStep, &QPushButton::clicked, this, &TAlgorithmEditor::btnSaveStepClick);
    connect(btnCancelStep, &QPushButton::clicked, this, &TAlgorithmEditor::btnCancelStepClick);
    connect(btnSaveName, &QPushButton::clicked, this, &TAlgorithmEditor::btnSaveNameClick);
    connect(btnCancelName, &QPushButton::clicked, this, &TAlgorithmEditor::btnCancelNameClick);
    connect(StringGridSteps, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { StringGridStepsDblClick(row); });
    // Column 1 stretches, and its width decides where the actions wrap.
    connect(StringGridSteps->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section == 1)
            FitGridHeight();
    });
}

bool TAlgorithmEditor::eventFilter(QObject *watched, QEvent *event)
{
    // the action column wraps: a new width gives the rows new heights
    if (watched == StringGridSteps && event->type() == QEvent::Resize && StringGridSteps->width() != FGridWidth) {
        FGridWidth = StringGridSteps->width();
        FitGridHeight();
    }
    // The event is passed on, not consumed.
    return QWidget::eventFilter(watched, event);
}

void TAlgorithmEditor::FitGridHeight()
{
    // The content heights of the wrapped rows come first. Each row then gets 6 px more, but never
    // less than the touch target. The total starts from the header height plus the frame on both
    // sides.
    StringGridSteps->resizeRowsToContents();
    int h = StringGridSteps->horizontalHeader()->sizeHint().height() + 2 * StringGridSteps->frameWidth();
    const int rows = StringGridSteps->rowCount();
    for (int r = 0; r < rows; ++r) {
        // the styles pad their cells; a little room below keeps the last wrapped line whole
        StringGridSteps->setRowHeight(r, std::max(TouchScroll::kMinTargetPx, StringGridSteps->rowHeight(r) + 6));
        h += StringGridSteps->rowHeight(r);
    }
    // An empty grid keeps room for one row instead of shrinking to its header.
    if (rows == 0)
        h += TouchScroll::kMinTargetPx;
    // Setting the height only when it differs avoids an extra resize.
    if (StringGridSteps->height() != h)
        StringGridSteps->setFixedHeight(h);
}

void TAlgorithmEditor::FillGrid(const TAlgorithmSteps &steps)
{
    // clearContents deletes the old items before the new row count is set.
    StringGridSteps->clearContents();
    StringGridSteps->setRowCount(int(steps.size()));
    for (int r = 0; r < steps.size(); ++r) {
        auto *num = new QTableWidgetItem(steps[r].Number);
        // Top alignment keeps the number level with the first line of a wrapped action.
        num->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto *act = new QTableWidgetItem(steps[r].Action);
        act->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        StringGridSteps->setItem(r, 0, num);
        StringGridSteps->setItem(r, 1, act);
    }
    FitGridHeight();
}

// Reads back what the grid shows; a missing item gives an empty string. The rename and step-save
// handlers take the steps from here, not from the file.
TAlgorithmSteps TAlgorithmEditor::GridSteps() const
{
    TAlgorithmSteps out;
    for (int r = 0; r < StringGridSteps->rowCount(); ++r) {
        const QTableWidgetItem *n = StringGridSteps->item(r, 0);
        const QTableWidgetItem *a = StringGridSteps->item(r, 1);
        out.append({n ? n->text() : QString(), a ? a->text() : QString()});
    }
    return out;
}

// Case-insensitive, so "Alpha" counts as taken when "ALPHA" is listed.
bool TAlgorithmEditor::ListHas(const QString &name) const
{
    for (int i = 0; i < cmbAlgorithms->count(); ++i)
        if (cmbAlgorithms->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TAlgorithmEditor::UpdateButtons()
{
    // Renaming and adding steps need a shown algorithm that is not the default one. Create and
    // reset stay enabled.
    const bool editable = !FIsDefaultAlgorithm && !FCurrentAlgorithmName.isEmpty();
    btnEditAlgorithm->setEnabled(editable);
    btnAddStep->setEnabled(editable);
}

void TAlgorithmEditor::ClosePanels()
{
    HideStepPanel();
    HideNamePanel();
}

// A closed panel holds nothing typed: the window's own check of its fields (isModified) must not
// ask about it either.
void TAlgorithmEditor::HideStepPanel()
{
    PanelEditStep->hide();
    edStepNumber->setModified(false);
    // -1 makes the next save from this panel append a step instead of replacing one.
    FEditingStepIndex = -1;
}

void TAlgorithmEditor::HideNamePanel()
{
    PanelEditName->hide();
    edAlgorithmName->setModified(false);
}

// Compares the fields with the texts the panel was opened with (FGiven*). A panel that was opened
// but not touched does not count as typed input. For example, an add panel opened with number "4"
// and an empty action becomes typed input once anything is entered in the action.
bool TAlgorithmEditor::HasTypedInput() const
{
    if (!PanelEditStep->isHidden()
        && (edStepNumber->text() != FGivenStepNumber || edStepAction->toPlainText() != FGivenStepAction))
        return true;
    return !PanelEditName->isHidden() && edAlgorithmName->text() != FGivenName;
}

// ---- the file ----

bool TAlgorithmEditor::ReadForWrite(IniFile &ini, QString &note)
{
    // The outputs are cleared first. A missing file gives an empty INI and true, so the first
    // write creates the file.
    ini.clear();
    note.clear();
    const QString path = FileName();
    if (!QFileInfo::exists(path))
        return true;
    QString text, error;
    bool damaged = false;
    // The file could not be read. It is backed aside, and the write starts from an empty INI with
    // a note for the user. If the backup fails, false is returned and nothing may be written.
    if (!TextFile::read(path, text, &error, &damaged)) {
        // what could not be read is kept before a new file takes its place
        const QString copy = backupAside(path, QStringLiteral("bad"));
        if (copy.isEmpty()) {
            Dialogs::error(this, error + QStringLiteral("\r\nФайл algorithms.ini не изменён: его не удалось сохранить в "
                                                        "резервную копию. Изменения не сохранены."));
            return false;
        }
        note = QStringLiteral("Прежний файл algorithms.ini не удалось прочитать; его копия сохранена как %1")
                   .arg(QFileInfo(copy).fileName());
        return true;
    }
    // A damaged file is still loaded, so its other sections survive the rewrite, with U+FFFD
    // standing in for the bad characters. The original is backed aside first.
    ini.loadFromText(text);
    if (damaged) {
        const QString copy = backupAside(path, QStringLiteral("bad"));
        if (copy.isEmpty()) {
            Dialogs::error(this, QStringLiteral("В файле algorithms.ini есть повреждённые символы, и его не удалось "
                                                "сохранить в резервную копию. Изменения не сохранены."));
            return false;
        }
        note = QStringLiteral("В прежнем файле algorithms.ini были повреждённые символы (они заменены на «\uFFFD»); "
                              "его копия сохранена как %1")
                   .arg(QFileInfo(copy).fileName());
    }
    return true;
}

// Writes the whole INI text as UTF-8 through atomicWrite. The note about a backup is shown only
// after the new file is in place. Returns false after telling the user when the write fails.
bool TAlgorithmEditor::Save(const IniFile &ini, const QString &note)
{
    QString error;
    if (!atomicWrite(FileName(), ini.toText().toUtf8(), &error)) {
        Dialogs::error(this, error + QStringLiteral("\r\nИзменения не сохранены."));
        return false;
    }
    if (!note.isEmpty())
        Dialogs::message(this, note);
    return true;
}

// Replaces only the named section. After erasing it, the steps are written in the given order. A
// blank number becomes the step's position, so a third step with no number is stored as "3". Each
// action is joined into one line.
bool TAlgorithmEditor::WriteAlgorithm(const QString &name, const TAlgorithmSteps &steps)
{
    IniFile ini;
    QString note;
    if (!ReadForWrite(ini, note))
        return false;
    ini.eraseSection(name);
    for (int i = 0; i < steps.size(); ++i) {
        const QString number = steps[i].Number.trimmed();
        ini.writeString(name, number.isEmpty() ? QString::number(i + 1) : number, JoinLines(steps[i].Action));
    }
    return Save(ini, note);
}

void TAlgorithmEditor::LoadAlgorithmList()
{
    {
        const QSignalBlocker block(cmbAlgorithms);
        cmbAlgorithms->clear();
    }
    // Nothing is shown after the reload, so the next SelectAlgorithm or user pick is not skipped
    // as the index already shown.
    FShownIndex = -1;
    const QString path = FileName();
    QStringList names;
    if (QFileInfo::exists(path)) {
        QString text;
        // A read failure here is silent and leaves the list empty. CreateDefaultAlgorithm then
        // goes through ReadForWrite, which backs the unreadable file aside before replacing it.
        if (TextFile::read(path, text)) {
            IniFile ini;
            ini.loadFromText(text);
            names = ini.sections();
        }
    }
    if (names.isEmpty()) {
        CreateDefaultAlgorithm();
        return;
    }
    const QSignalBlocker block(cmbAlgorithms);
    cmbAlgorithms->addItems(names);
    // The list is filled with no entry chosen; the caller decides what to show.
    cmbAlgorithms->setCurrentIndex(-1);
}

bool TAlgorithmEditor::CreateDefaultAlgorithm()
{
    // If the write fails, the combo box stays empty and false is returned.
    if (!WriteAlgorithm(DefaultAlgorithmName(), DefaultSteps()))
        return false;
    const QSignalBlocker block(cmbAlgorithms);
    cmbAlgorithms->addItem(DefaultAlgorithmName());
    cmbAlgorithms->setCurrentIndex(-1);
    return true;
}

void TAlgorithmEditor::ShowAlgorithm(const QString &name)
{
    // Open panels are closed without asking; callers that could drop typed input ask first.
    ClosePanels();
    // Recorded before the file is read. If the file is missing or unreadable, the grid and
    // FCurrentAlgorithmName keep the previous algorithm.
    FShownIndex = cmbAlgorithms->currentIndex();
    const QString path = FileName();
    if (!QFileInfo::exists(path))
        return;   // the grid stays as it was
    QString text, error;
    if (!TextFile::read(path, text, &error)) {
        Dialogs::error(this, error);
        return;
    }
    IniFile ini;
    ini.loadFromText(text);
    TAlgorithmSteps steps;
    for (const QString &key : ini.keys(name))
        steps.append({key, ini.readString(name, key)});
    // Keys come in file order and are then sorted by their numeric value.
    SortSteps(steps);
    FillGrid(steps);
    FCurrentAlgorithmName = name;
    // An exact, case-sensitive match with the default name.
    FIsDefaultAlgorithm = name == DefaultAlgorithmName();
    UpdateButtons();
}

// Moves the combo box without its signal and shows the entry directly, so no unsaved-input
// question is asked. Index -1 only clears the choice.
void TAlgorithmEditor::SelectAlgorithm(int index)
{
    {
        const QSignalBlocker block(cmbAlgorithms);
        cmbAlgorithms->setCurrentIndex(index);
    }
    if (index >= 0)
        ShowAlgorithm(cmbAlgorithms->itemText(index));
}

// ---- handlers ----

void TAlgorithmEditor::cmbAlgorithmsChange(int index)
{
    // Also catches the revert below and picks of the entry already shown.
    if (index == FShownIndex)
        return;
    // the open panels belong to the algorithm shown so far; what was typed there is not dropped
    // unasked
    if (HasTypedInput()
        && !Dialogs::confirm(this,
                             QStringLiteral("Введённый текст не сохранён. Перейти к другому алгоритму без сохранения?"),
                             Dialogs::Answer::No)) {
        // Blocked so that restoring the previous entry does not call this handler again.
        const QSignalBlocker block(cmbAlgorithms);
        cmbAlgorithms->setCurrentIndex(FShownIndex);
        return;
    }
    // -1 means nothing is chosen. The panels close, but the grid keeps its rows.
    if (index < 0) {
        ClosePanels();
        FShownIndex = -1;
        return;
    }
    ShowAlgorithm(cmbAlgorithms->itemText(index));
}

void TAlgorithmEditor::btnCreateNewClick()
{
    Dialogs::message(this, QStringLiteral("Создание нового алгоритма действий ОРВЕК.\r\n"
                                          "Введите номер и действие для каждого пункта. Пример:\r\n"
                                          "1. Принять доклад\r\n2. Оценить обстановку\r\n3. Доложить руководству"));
    QString name;
    if (!Dialogs::inputQuery(this, QStringLiteral("Создание алгоритма"),
                             QStringLiteral("Введите название нового алгоритма:"), name))
        return;
    // Checks run in a fixed order: empty, then forbidden characters, then a case-insensitive
    // duplicate.
    name = name.trimmed();
    if (name.isEmpty()) {
        Dialogs::error(this, kNameEmpty);
        return;
    }
    if (!IsSafeName(name)) {
        Dialogs::error(this, kNameBadChars);
        return;
    }
    if (ListHas(name)) {
        Dialogs::error(this, kNameTaken);
        return;
    }
    // The file is written before the list changes, so a failed write leaves the list as it was.
    if (!WriteAlgorithm(name, {}))
        return;
    {
        const QSignalBlocker block(cmbAlgorithms);
        cmbAlgorithms->addItem(name);
    }
    // The new entry was appended last.
    SelectAlgorithm(cmbAlgorithms->count() - 1);
}

void TAlgorithmEditor::btnEditAlgorithmClick()
{
    if (FIsDefaultAlgorithm) {
        Dialogs::error(this, kNoRename);
        return;
    }
    if (FCurrentAlgorithmName.isEmpty())
        return;
    // Only one panel is open at a time. FGivenName records the starting text for HasTypedInput.
    HideStepPanel();
    edAlgorithmName->setText(FCurrentAlgorithmName);
    edAlgorithmName->setModified(false);
    FGivenName = edAlgorithmName->text();
    PanelEditName->show();
    ScrollBoxAlgo->ensureWidgetVisible(PanelEditName);
    edAlgorithmName->setFocus();
}

void TAlgorithmEditor::btnSaveNameClick()
{
    if (FIsDefaultAlgorithm) {
        Dialogs::error(this, kNoRename);
        return;
    }
    const QString name = edAlgorithmName->text().trimmed();
    if (name.isEmpty()) {
        Dialogs::error(this, kNameEmpty);
        return;
    }
    if (!IsSafeName(name)) {
        Dialogs::error(this, kNameBadChars);
        return;
    }
    // a change of letter case only is a rename of the same algorithm
    const bool sameIgnoringCase = name.compare(FCurrentAlgorithmName, Qt::CaseInsensitive) == 0;
    // For example, renaming "Alpha" to "ALPHA" passes, although ListHas would find "Alpha".
    if (!sameIgnoringCase && ListHas(name)) {
        Dialogs::error(this, kNameTaken);
        return;
    }
    // the old section goes and the new one comes in one write
    IniFile ini;
    QString note;
    if (!ReadForWrite(ini, note))
        return;
    ini.eraseSection(FCurrentAlgorithmName);
    // The steps come from the grid, so what is shown is what goes under the new name.
    const TAlgorithmSteps steps = GridSteps();
    for (int i = 0; i < steps.size(); ++i) {
        const QString number = steps[i].Number.trimmed();
        ini.writeString(name, number.isEmpty() ? QString::number(i + 1) : number, JoinLines(steps[i].Action));
    }
    if (!Save(ini, note))
        return;   // the panel stays open with the new name
    const QString current = FCurrentAlgorithmName;
    HideNamePanel();
    // The list is rebuilt from the file's sections, which also resets FShownIndex, so
    // SelectAlgorithm below shows its entry afresh.
    LoadAlgorithmList();
    int index = -1;
    for (int i = 0; i < cmbAlgorithms->count(); ++i)
        if (cmbAlgorithms->itemText(i).compare(current, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    if (index < 0 && cmbAlgorithms->count() > 0)
        index = 0;
    SelectAlgorithm(index);
}

void TAlgorithmEditor::btnCancelNameClick() { HideNamePanel(); }

void TAlgorithmEditor::btnAddStepClick()
{
    if (FIsDefaultAlgorithm) {
        Dialogs::error(this, kNoChange);
        return;
    }
    if (FCurrentAlgorithmName.isEmpty())
        return;
    // -1 makes the save append. The proposed number is one past the row count; for example, 3 rows
    // give "4".
    FEditingStepIndex = -1;
    edStepNumber->setText(QString::number(StringGridSteps->rowCount() + 1));
    edStepNumber->setModified(false);
    edStepAction->clear();
    FGivenStepNumber = edStepNumber->text();
    FGivenStepAction = edStepAction->toPlainText();
    HideNamePanel();
    PanelEditStep->show();
    ScrollBoxAlgo->ensureWidgetVisible(PanelEditStep);
    edStepAction->setFocus();
}

void TAlgorithmEditor::StringGridStepsDblClick(int row)
{
    // Ignored for the default algorithm, when nothing is shown, and for a row outside the grid.
    if (FIsDefaultAlgorithm || FCurrentAlgorithmName.isEmpty() || row < 0 || row >= StringGridSteps->rowCount())
        return;
    const TAlgorithmSteps steps = GridSteps();
    // The save handler then replaces this row instead of appending a step.
    FEditingStepIndex = row;
    edStepNumber->setText(steps[row].Number);
    edStepNumber->setModified(false);
    edStepAction->setPlainText(steps[row].Action);
    FGivenStepNumber = edStepNumber->text();
    FGivenStepAction = edStepAction->toPlainText();
    HideNamePanel();
    PanelEditStep->show();
    ScrollBoxAlgo->ensureWidgetVisible(PanelEditStep);
}

void TAlgorithmEditor::btnSaveStepClick()
{
    if (FIsDefaultAlgorithm) {
        Dialogs::error(this, kNoChange);
        return;
    }
    const QString number = edStepNumber->text().trimmed();
    // The action is joined into one line before the check, so an action of only line breaks and
    // blanks counts as empty.
    const QString action = JoinLines(edStepAction->toPlainText());
    if (number.isEmpty() || action.isEmpty()) {
        Dialogs::error(this, kFillStep);
        return;
    }
    if (!IsSafeNumber(number)) {
        Dialogs::error(this, kBadNumber);
        return;
    }
    TAlgorithmSteps steps = GridSteps();
    // An index no longer inside the grid falls back to adding a step.
    const int editing = FEditingStepIndex >= 0 && FEditingStepIndex < steps.size() ? FEditingStepIndex : -1;
    // one number is one key of the file: a second step under it would replace the first
    for (int r = 0; r < steps.size(); ++r)
        if (r != editing && steps[r].Number.trimmed().compare(number, Qt::CaseInsensitive) == 0) {
            Dialogs::error(this, kNumberTaken.arg(number));
            return;
        }
    if (editing < 0)
        steps.append({number, action});
    else
        steps[editing] = {number, action};
    // Sorted before writing, so the file and the grid share the same numeric order.
    SortSteps(steps);
    if (!WriteAlgorithm(FCurrentAlgorithmName, steps))
        return;   // the grid and the panel keep what was there and what was typed
    // The grid shows exactly the steps that were written.
    FillGrid(steps);
    HideStepPanel();
}

void TAlgorithmEditor::btnCancelStepClick() { HideStepPanel(); }

void TAlgorithmEditor::btnResetClick()
{
    if (!Dialogs::confirm(this, QStringLiteral("Сброс удалит все созданные алгоритмы и восстановит только основной "
                                               "алгоритм (15 пунктов). Продолжить?")))
        return;
    // the new file replaces the old one in one step: a failure leaves the old file as it was
    if (!Save(DefaultIni(), QString()))
        return;
    {
        const QSignalBlocker block(cmbAlgorithms);
        cmbAlgorithms->clear();
        cmbAlgorithms->addItem(DefaultAlgorithmName());
    }
    // Reset so that SelectAlgorithm shows the single entry, which also closes any open panel.
    FShownIndex = -1;
    SelectAlgorithm(0);
}
