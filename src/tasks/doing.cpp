/*
 * Shows the task catalogue as a tree and, through a stacked layout, swaps it for an input panel
 * whose rows TInputBuilder builds directly into this window's field lists and pointers, which it
 * receives as references. Pointer presses on the tree are tracked by an event filter on its
 * viewport. TreeMouseDown starts a 500 ms timer, LongTapTimerFire shows the task's text, and
 * TreeMouseUp runs queued after the release and opens a task only when the released item is the
 * pressed one and no long tap fired. Keyboard choices reach TreeViewChange only while FMouseDown
 * is false. Solving turns field texts into Values and sends them to one of three routines; saving
 * puts the inputs first in calculations.json and keeps the older entries.
 */
#include "doing.h"
#include "ArtilleryCalculations.h"
#include "AppPaths.h"
#include "ButtonRow.h"
#include "AtomicFile.h"
#include "Dialogs.h"
#include "FormDesign.h"
#include "JsonFile.h"
#include "TaskCatalogue.h"
#include "TaskInfo.h"
#include "TextFile.h"
#include "TouchScroll.h"
#include "uInputBuilder.h"
#include "ServiceTasks.h"
#include "WindowSize.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QStackedLayout>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Item data role that holds the task id. Group items store an empty string under it, and every
// check that tells a group from a task relies on that.
constexpr int kIdRole = Qt::UserRole + 1;
}

Tdoings::Tdoings(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("doings"));
    setWindowTitle(QStringLiteral("Расчеты"));
    WindowSize::FitAndCentre(this, kFormDesignSize, parent);
    FCalcCounter = 0;

    // Holds the tree and the input panel, and only one of them is visible. OpenTask and
    // CancelClick switch between them by casting layout() to QStackedLayout, so this must stay the
    // window's layout.
    auto *stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);

    FTreeView = new QTreeWidget(this);
    FTreeView->setObjectName(QStringLiteral("FTreeView"));
    FTreeView->setHeaderHidden(true);
    FTreeView->setColumnCount(1);
    FTreeView->setWordWrap(true);
    // Captions wrap, so rows can differ in height.
    FTreeView->setUniformRowHeights(false);
    FTreeView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FTreeView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FTreeView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FTreeView->header()->setStretchLastSection(true);
    // A quick second tap arrives as a double click, and TreeMouseUp already toggles the group for
    // that tap; the tree's own toggle would undo it.
    FTreeView->setExpandsOnDoubleClick(false);
    FTreeView->setStyleSheet(QStringLiteral("QTreeView::item { min-height: 36px; }"));
    // Mouse events for item views arrive at the viewport, not at the tree widget itself.
    FTreeView->viewport()->installEventFilter(this);
    TouchScroll::Enable(FTreeView);
    // a press that becomes a swipe neither chooses the row under the finger nor shows its text
    connect(QScroller::scroller(FTreeView->viewport()), &QScroller::stateChanged, this, [this](QScroller::State s) {
        // FLongTapTimer is created further down, but this handler only runs once the scroller
        // changes state, after construction has finished.
        if (s == QScroller::Dragging || s == QScroller::Scrolling) {
            FLongTapTimer->stop();
            FLongTapItem = nullptr;
            FPressedItem = nullptr;
        }
    });
    // The tree is filled before the choice signals are connected, so no choice handler runs while
    // items are being added.
    BuildTaskTree();
    connect(FTreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *cur) {
        // Keyboard choice; a choice with the pointer is taken when the press ends (TreeMouseUp),
        // so that a long press shows the text instead of opening the task.
        if (!FMouseDown)
            TreeViewChange(cur);
    });
    // Catches activating an item that is already current (for example with Enter), which raises no
    // currentItemChanged.
    connect(FTreeView, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        if (!FMouseDown)
            TreeViewChange(item);
    });
    stack->addWidget(FTreeView);

    FLongTapTimer = new QTimer(this);
    // The timer repeats, but LongTapTimerFire and TreeMouseUp both stop it, so it fires at most
    // once per press.
    FLongTapTimer->setInterval(500);
    FLongTapTimer->setSingleShot(false);
    connect(FLongTapTimer, &QTimer::timeout, this, &Tdoings::LongTapTimerFire);

    FInputPanel = new QWidget(this);
    FInputPanel->setObjectName(QStringLiteral("FInputPanel"));
    auto *panelLayout = new QVBoxLayout(FInputPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    FScrollBox = new QScrollArea(FInputPanel);
    FScrollBox->setObjectName(QStringLiteral("FScrollBox"));
    FScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScrollBox->setWidgetResizable(true);
    TouchScroll::Enable(FScrollBox);
    panelLayout->addWidget(FScrollBox, 1);

    // Button row: 20 left/right and 8 top/bottom margins; the five buttons, at least 44 high,
    // share the width in the proportions 80 : 80 : 80 : 80 : 60 and break onto a second line
    // when their captions do not fit side by side on a narrow window.
    auto *row = new TButtonRow(FInputPanel);
    FButtonLayout = row;
    FButtonLayout->setObjectName(QStringLiteral("FButtonLayout"));
    // Captures row by reference and is only used while the constructor runs.
    auto addButton = [&](const QString &caption, int weight, void (Tdoings::*slot)()) {
        QPushButton *b = row->addButton(caption, weight);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    btnSolve = addButton(QStringLiteral("Решить"), 80, &Tdoings::SolveClick);
    btnSave = addButton(QStringLiteral("Сохранить"), 80, &Tdoings::SaveClick);
    btnClear = addButton(QStringLiteral("Очистить"), 80, &Tdoings::ClearClick);
    btnCancel = addButton(QStringLiteral("Отмена"), 80, &Tdoings::CancelClick);
    btnHelp = addButton(QStringLiteral("Справка"), 60, &Tdoings::HelpClick);
    panelLayout->addWidget(FButtonLayout);
    stack->addWidget(FInputPanel);
    stack->setCurrentWidget(FTreeView);

    // The builder gets references to this window's lists and pointers, so whatever it creates or
    // clears shows up in these members without copying. It is parented to this window but deleted
    // explicitly in the destructor.
    FInputBuilder = new TInputBuilder(FScrollBox, FInputContainers, FGroups, FStaticLabels, FInputEdits,
                                      FNameEdit, FNameLabel, FBaseXEdit, FBaseYEdit, FBaseHEdit, this);
}

Tdoings::~Tdoings()
{
    // Stops the timer so that no long tap can fire while the window is being torn down.
    FLongTapTimer->stop();
    // Deleting the builder here, before QWidget's destructor frees the child widgets, lets its
    // ClearInputPanel delete rows that still exist.
    delete FInputBuilder;
    FInputBuilder = nullptr;
}

QString Tdoings::TaskIdOf(const QTreeWidgetItem *item)
{
    // Returns an empty string both for a null item and for a group item.
    return item ? item->data(0, kIdRole).toString() : QString();
}

QTreeWidgetItem *Tdoings::AddTaskItem(QTreeWidgetItem *parent, const QString &caption, const QString &id)
{
    // A null parent makes a top-level item.
    QTreeWidgetItem *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FTreeView);
    item->setText(0, caption);
    item->setData(0, kIdRole, id);
    // The tooltip shows the full caption when a wrapped row is hard to read.
    item->setToolTip(0, caption);
    return item;
}

void Tdoings::BuildTaskTree()
{
    FTreeView->clear();
    // The catalogue lists every group before what it holds, in the order of the tree.
    QHash<QString, QTreeWidgetItem *> groups;
    // groups.value returns nullptr for a parent that has not been seen yet or is empty, so such an
    // entry becomes a top-level item. This is why the catalogue must list each group before what
    // it holds.
    for (const TTaskEntry &e : TaskCatalogue()) {
        // Group items get an empty id, which is how they stay distinguishable from tasks.
        QTreeWidgetItem *item = AddTaskItem(groups.value(e.parent), e.caption, e.kind == tkGroup ? QString() : e.id);
        if (e.kind == tkGroup)
            groups.insert(e.id, item);
    }
    FTreeView->collapseAll();
}

QTreeWidgetItem *Tdoings::FindItem(const QString &taskId) const
{
    // Walks every item depth first and returns the first match. An empty id matches the first
    // group, because groups carry an empty id.
    for (QTreeWidgetItemIterator it(FTreeView); *it; ++it)
        if (TaskIdOf(*it) == taskId)
            return *it;
    return nullptr;
}

bool Tdoings::IsInfoTask(const QString &id)
{
    const TTaskEntry *task = FindTask(id);
    // False for ids the catalogue does not know.
    return task && task->kind == tkInformation;
}

void Tdoings::TreeViewChange(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString id = TaskIdOf(item);
    // Group items: opening and closing them is left to TreeMouseUp or the tree itself.
    if (id.isEmpty())
        return;
    if (IsInfoTask(id)) {
        ShowTaskInfo(id);
        return;
    }
    const TTaskEntry *task = FindTask(id);
    // A task missing from the catalogue opens with no trench groups.
    OpenTask(id, item->text(0), task ? task->groups : 0);
}

void Tdoings::OpenTask(const QString &id, const QString &caption, int maxGroups)
{
    // The same task again after "Отмена" finds its rows as they were left, values included.
    const bool reopen = id == FCurrentTaskID && FNameEdit;
    FCurrentTaskID = id;
    FCurrentTaskCaption = caption;
    // The panel is shown before it is built, so a reopen only needs this switch.
    static_cast<QStackedLayout *>(layout())->setCurrentWidget(FInputPanel);
    if (reopen)
        return;
    FInputBuilder->CreateInputFieldsForTask(id, maxGroups);
    // A fresh task starts at the top of the panel, not at the previous task's scroll position.
    FScrollBox->verticalScrollBar()->setValue(0);
    if (QLineEdit *first = FirstValueField())
        first->setFocus(Qt::OtherFocusReason);
}

QLineEdit *Tdoings::FirstValueField() const
{
    // in the order of the panel: the base point and the coordinate area come before the fields
    if (FBaseXEdit)
        return FBaseXEdit;
    // CoordInputs skips empty slots, so this list is either empty or starts at the first
    // coordinate field.
    const QList<QLineEdit *> coords = FInputBuilder->CoordInputs();
    if (!coords.isEmpty())
        return coords.first();
    // Skips fields that cannot take input, such as the greyed Depth column of the trench groups.
    for (QLineEdit *e : FInputEdits)
        if (e->isEnabled() && !e->isReadOnly())
            return e;
    return nullptr;
}

QList<QLineEdit *> Tdoings::ValueFields() const
{
    // The order is: the task's fields, then the base point, then the coordinates. The name field
    // is not a value field.
    QList<QLineEdit *> out = FInputEdits;
    for (QLineEdit *e : {FBaseXEdit, FBaseYEdit, FBaseHEdit})
        if (e)
            out << e;
    out << FInputBuilder->CoordInputs();
    return out;
}

bool Tdoings::HasTypedValues() const
{
    // Any text in the name counts as typed. The other fields are compared with their preset text,
    // so the preset date and time alone do not count.
    if (FNameEdit && !FNameEdit->text().isEmpty())
        return true;
    for (const QLineEdit *e : ValueFields())
        if (TInputBuilder::HoldsTypedText(e))
            return true;
    return false;
}

void Tdoings::closeEvent(QCloseEvent *event)
{
    if (HasTypedValues()
        && !Dialogs::confirm(this, QStringLiteral("Закрыть окно расчётов? Введённые значения будут потеряны."))) {
        // An ignored close event keeps the window open.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void Tdoings::ShowTaskInfo(const QString &id)
{
    Dialogs::message(this, GetTaskInfo(id));
}

bool Tdoings::CollectValues(Values &v) const
{
    v.clear();
    // Returns false, and stops the whole collection, at the first number field that RoutineText
    // cannot read.
    auto add = [&v](const QString &key, QLineEdit *field) {
        QString text;
        if (!TInputBuilder::RoutineText(field, text))
            return false;
        v.insert(key, text);
        return true;
    };
    for (QLineEdit *e : FInputEdits) {
        const QString key = TInputBuilder::TagOf(e);
        // Fields without a tag are left out of the values.
        if (!key.isEmpty() && !add(key, e))
            return false;
    }
    // The base fields go in under fixed keys. The && chain stops at the first one that fails.
    return (!FBaseXEdit || add(QStringLiteral("BaseX"), FBaseXEdit))
        && (!FBaseYEdit || add(QStringLiteral("BaseY"), FBaseYEdit))
        && (!FBaseHEdit || add(QStringLiteral("BaseH"), FBaseHEdit));
}

void Tdoings::SolveClick()
{
    // Nothing to solve before any task has been opened.
    if (FCurrentTaskID.isEmpty())
        return;
    if (!FNameEdit) {   // "Очистить" took the rows away
        Dialogs::message(this, QStringLiteral("Выберите задачу в списке."));
        return;
    }
    // Counts as blank only when every value field is empty after trimming. A name alone still
    // counts as blank, while preset date and time fields keep tasks that have them from ever
    // counting as blank.
    bool blank = true;
    for (const QLineEdit *e : ValueFields())
        blank = blank && e->text().trimmed().isEmpty();
    if (blank) {
        Dialogs::message(this, QStringLiteral("Введите исходные данные."));
        return;
    }
    QString name = FNameEdit ? FNameEdit->text().trimmed() : QString();
    if (name.isEmpty()) {
        ++FCalcCounter;
        name = QStringLiteral("Расчёт ") + QString::number(FCalcCounter);
    }
    Values values;
    if (!CollectValues(values))
        return;   // the field that is not a number is named and holds the cursor
    // ECalcError messages are shown as they stand, and other std exceptions with a prefix. Any
    // other exception type is not caught here.
    try {
        // These two tasks are handled here rather than by CalculateTask. CoordTransform also reads
        // its selectors, which are not part of the values.
        if (FCurrentTaskID == QStringLiteral("ZoneConvert")) {
            SolveZoneConvert(values);
            return;
        }
        if (FCurrentTaskID == QStringLiteral("CoordTransform")) {
            SolveCoordTransform();
            return;
        }
        const QString report = CalculateTask(FCurrentTaskID, values, name);
        Dialogs::message(this, report);
    } catch (const ECalcError &e) {
        Dialogs::error(this, e.Message());
    } catch (const std::exception &e) {
        Dialogs::error(this, QStringLiteral("Ошибка расчёта: %1").arg(QString::fromUtf8(e.what())));
    }
}

void Tdoings::SolveZoneConvert(const Values &v)
{
    Dialogs::message(this, ZoneConvertText(v));
}

void Tdoings::SolveCoordTransform()
{
    // All four selectors are needed. They are null after ClearInputPanel, and the ECalcError
    // thrown then is caught in SolveClick.
    QComboBox *s = FInputBuilder->SourceCombo();
    QComboBox *f = FInputBuilder->SourceFormatCombo();
    QComboBox *t = FInputBuilder->TargetCombo();
    QComboBox *g = FInputBuilder->TargetFormatCombo();
    if (!s || !f || !t || !g)
        throw ECalcError(QStringLiteral("Поля задачи удалены кнопкой «Очистить». Откройте задачу заново."));
    QStringList coords;
    for (QLineEdit *e : FInputBuilder->CoordInputs()) {
        QString text;
        // A coordinate that cannot be read stops the solve. Any message comes from the reading in
        // RoutineText, not from here.
        if (!TInputBuilder::RoutineText(e, text))
            return;
        coords << text;
    }
    Dialogs::message(this, CoordTransformText(s->currentText(), f->currentText(), t->currentText(),
                                              g->currentText(), coords));
}

void Tdoings::SaveClick()
{
    if (FCurrentTaskID.isEmpty()) {
        Dialogs::message(this, QStringLiteral("Нет активной задачи для сохранения."));
        return;
    }
    // Saves the raw texts as typed, not through RoutineText, so saving works even while a field
    // holds no valid number.
    OJson fields = OJson::object();
    for (const QLineEdit *e : FInputEdits) {
        const QString key = TInputBuilder::TagOf(e);
        if (!key.isEmpty())
            fields[JsonFile::toStd(key)] = JsonFile::toStd(e->text());
    }
    if (FBaseXEdit)
        fields["BaseX"] = JsonFile::toStd(FBaseXEdit->text());
    if (FBaseYEdit)
        fields["BaseY"] = JsonFile::toStd(FBaseYEdit->text());
    if (FBaseHEdit)
        fields["BaseH"] = JsonFile::toStd(FBaseHEdit->text());
    if (FCurrentTaskID == QStringLiteral("CoordTransform")) {
        // A selector that is already gone is saved as an empty string.
        auto sel = [](QComboBox *c) { return JsonFile::toStd(c ? c->currentText() : QString()); };
        fields["SourceSystem"] = sel(FInputBuilder->SourceCombo());
        fields["TargetSystem"] = sel(FInputBuilder->TargetCombo());
        fields["SourceFormat"] = sel(FInputBuilder->SourceFormatCombo());
        fields["TargetFormat"] = sel(FInputBuilder->TargetFormatCombo());
        for (const QLineEdit *e : FInputBuilder->CoordInputs())
            fields[JsonFile::toStd(TInputBuilder::TagOf(e))] = JsonFile::toStd(e->text());
    }
    OJson entry = OJson::object();
    entry["task_id"] = JsonFile::toStd(FCurrentTaskID);
    entry["task_name"] = JsonFile::toStd(FCurrentTaskCaption);
    entry["calc_name"] = JsonFile::toStd(FNameEdit ? FNameEdit->text() : QString());
    // Local time, as text, for reading by people.
    entry["timestamp"] = JsonFile::toStd(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    entry["fields"] = fields;

    OJson list = OJson::array();
    // The new entry goes first and older entries are appended after it, so the file lists the
    // newest calculation first.
    list.push_back(entry);

    const QString path = AppPaths::documentsFile(CalculationsFileName());
    QString backupNote;
    if (QFileInfo::exists(path)) {
        QString text, error;
        bool damaged = false;
        if (!TextFile::read(path, text, &error, &damaged)) {
            Dialogs::error(this, error);
            return;
        }
        OJson old;
        const bool parsed = JsonFile::parse(text, old);
        // Only an object with a "calculations" array counts as readable. Any other JSON is treated
        // like an unreadable file and copied aside.
        if (parsed && old.is_object() && old.contains("calculations") && old["calculations"].is_array()) {
            for (const auto &e : old["calculations"])
                list.push_back(e);
            if (damaged) {
                // the earlier entries are read with U+FFFD for the bytes that were not UTF-8; the
                // file as it was is kept before they are written back that way
                const QString copy = backupAside(path);
                // An empty path from backupAside stops the save before anything is written, so the
                // old file stays as it was.
                if (copy.isEmpty()) {
                    Dialogs::error(this, QStringLiteral("В файле calculations.json есть повреждённые символы, и его не "
                                                        "удалось сохранить в резервную копию. Расчёт не сохранён."));
                    return;
                }
                backupNote = QStringLiteral("\r\nВ прежнем файле были повреждённые символы (они заменены на «\uFFFD»); "
                                            "его копия сохранена как %1")
                                 .arg(QFileInfo(copy).fileName());
            }
        } else {
            // Earlier entries we cannot read are kept in a copy before the file is replaced.
            const QString copy = backupAside(path);
            if (copy.isEmpty()) {
                Dialogs::error(this, QStringLiteral("Файл calculations.json повреждён, и его не удалось сохранить "
                                                    "в резервную копию. Расчёт не сохранён."));
                return;
            }
            backupNote = QStringLiteral("\r\nПрежний файл не удалось прочитать; он сохранён как %1")
                             .arg(QFileInfo(copy).fileName());
        }
    }
    // The whole list is written back on every save.
    OJson root = OJson::object();
    root["calculations"] = list;
    QString error;
    if (!JsonFile::write(path, root, 4, false, &error)) {
        Dialogs::error(this, error);
        return;
    }
    // backupNote is empty unless a copy of the old file was made; then it names that copy.
    Dialogs::message(this, QStringLiteral("Расчёт сохранён в файл calculations.json") + backupNote);
}

void Tdoings::ClearClick()
{
    // The panel stays on screen but empty. ClearInputPanel sets FNameEdit to null through its
    // reference, so Solve asks for a task and OpenTask rebuilds even the same task.
    FInputBuilder->ClearInputPanel();
}

void Tdoings::CancelClick()
{
    // The rows and FCurrentTaskID are kept, so choosing the same task again shows the values as
    // they were left.
    static_cast<QStackedLayout *>(layout())->setCurrentWidget(FTreeView);
}

void Tdoings::HelpClick()
{
    // GetTaskInfo falls back to its default text for a task without its own text.
    ShowTaskInfo(FCurrentTaskID);
}

bool Tdoings::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches the tree's viewport, and every event is still passed on to the base class.
    if (watched == FTreeView->viewport()) {
        // a second tap soon after the first arrives as a double click: it is a press all the same
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton)
                TreeMouseDown(me->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton) {
                // let the tree finish its own handling of the release first
                const QPoint pos = me->position().toPoint();
                // Queued so that TreeMouseUp runs after the tree has handled the release itself,
                // for example after a click on a group's arrow has already toggled the group.
                QMetaObject::invokeMethod(this, [this, pos] { TreeMouseUp(pos); }, Qt::QueuedConnection);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Tdoings::TreeMouseDown(const QPoint &pos)
{
    FMouseDown = true;
    FLongTapFired = false;
    FPressedItem = FTreeView->itemAt(pos);
    // Remembers whether the group was open, so TreeMouseUp can tell whether the tree already
    // toggled it for this press.
    FPressedExpanded = FPressedItem && FPressedItem->isExpanded();
    FLongTapItem = FPressedItem;
    // Only task items get a long tap. Groups and empty space do not start the timer.
    if (FLongTapItem && !TaskIdOf(FLongTapItem).isEmpty())
        FLongTapTimer->start();
    else
        FLongTapItem = nullptr;
}

void Tdoings::TreeMouseUp(const QPoint &pos)
{
    FLongTapTimer->stop();
    FMouseDown = false;
    // A swipe has already set FPressedItem to null through the scroller handler, so a released
    // swipe chooses nothing.
    QTreeWidgetItem *pressed = FPressedItem;
    FPressedItem = nullptr;
    if (FLongTapFired) {   // the press showed the text; it does not also choose the item
        FLongTapFired = false;
        return;
    }
    QTreeWidgetItem *item = FTreeView->itemAt(pos);
    // A release over a different item than the one pressed chooses nothing.
    if (!item || item != pressed)
        return;
    if (TaskIdOf(item).isEmpty()) {
        // a tap opens or closes a group (unless the tap on its arrow already did)
        if (item->isExpanded() == FPressedExpanded)
            item->setExpanded(!item->isExpanded());
        return;
    }
    TreeViewChange(item);
}

void Tdoings::LongTapTimerFire()
{
    FLongTapTimer->stop();
    // FLongTapItem is null when the press was on a group or became a swipe.
    if (FLongTapItem) {
        // Tells TreeMouseUp that this press already showed the text and must not open the task
        // too.
        FLongTapFired = true;
        const QString id = TaskIdOf(FLongTapItem);
        FLongTapItem = nullptr;
        ShowTaskInfo(id);
        // a modal message box may swallow the release: the press is over either way
        FMouseDown = false;
    }
}
