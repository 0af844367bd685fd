#include "Dialogs.h"
#include <QLineEdit>
#include <algorithm>
#include "AppPaths.h"
#include "FormDesign.h"
#include "TouchScroll.h"
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QListView>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <cmath>
#include <algorithm>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace Dialogs {

static DialogScript *gScript = nullptr;
// Scripts may nest (a fixture's own and one inside a test): the newest answers, and when it goes
// the one before it takes over again instead of real dialogs popping up in a test.
static QList<DialogScript *> gScripts;

DialogScript::DialogScript()
{
    gScripts.append(this);
    gScript = this;
}
DialogScript::~DialogScript()
{
    gScripts.removeOne(this);
    gScript = gScripts.isEmpty() ? nullptr : gScripts.last();
}

QStringList DialogScript::texts(const QString &kind) const
{
    QStringList out;
    for (const Shown &s : shown)
        if (kind.isEmpty() || s.kind == kind)
            out << s.text;
    return out;
}

static Answer takeAnswer(Answer fallback)
{
    if (gScript && !gScript->answers.isEmpty())
        return gScript->answers.takeFirst();
    return fallback;
}

namespace {

enum class Kind { Information, Error, Question };

QWidget *ownerWindow(const QWidget *dialog)
{
    return dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
}

// The room a dialog has: the window it belongs to less a margin when that is shown, the design
// size when it has none, and never more than that window's screen offers.
QSize dialogRoom(const QWidget *dialog)
{
    const QWidget *owner = ownerWindow(dialog);
    QSize room = kFormDesignSize - QSize(10, 10);
    if (owner && owner->isVisible())
        room = room.boundedTo(owner->size() - QSize(10, 10));
    if (const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        room = room.boundedTo(screen->availableGeometry().size() - QSize(10, 40));
    return room.expandedTo(QSize(200, 160));
}

void centreOverOwner(QWidget *dialog)
{
    const QWidget *owner = ownerWindow(dialog);
    if (owner && owner->isVisible())
        dialog->move(owner->geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

// A dialog button a finger can hit.
void touchButton(QAbstractButton *b)
{
    b->setMinimumHeight(TouchScroll::kMinTargetPx);
    b->setMinimumWidth(88);
}

// A message box made for a narrow touch window: never wider than the window it belongs to (the
// design width when it has none), the text wrapped to that width and scrolling by swiping when
// it is long, an icon of its kind, Russian captions on buttons a finger can hit.
class TMessageBox : public QDialog
{
public:
    TMessageBox(QWidget *parent, Kind kind, const QString &title, const QString &text) : QDialog(parent)
    {
        setObjectName(QStringLiteral("MessageBox"));
        setWindowTitle(title);
        setSizeGripEnabled(false);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(10);
        auto *top = new QHBoxLayout;
        top->setSpacing(10);
        const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxCritical,
                                                QStyle::SP_MessageBoxQuestion};
        const QStyle::StandardPixmap which = icons[int(kind)];
        FIcon = new QLabel(this);
        FIcon->setObjectName(QStringLiteral("icon"));
        FIcon->setProperty("standardPixmap", int(which));
        const int iconPx = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        FIcon->setPixmap(style()->standardIcon(which, nullptr, this).pixmap(iconPx, iconPx));
        FIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        top->addWidget(FIcon, 0, Qt::AlignTop);
        FText = new QTextEdit(this);
        FText->setObjectName(QStringLiteral("text"));
        FText->setReadOnly(true);
        FText->setTextInteractionFlags(Qt::TextSelectableByMouse);   // no caret blinking in a message
        FText->setFrameShape(QFrame::NoFrame);
        FText->setLineWrapMode(QTextEdit::WidgetWidth);
        FText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        FText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        FText->viewport()->setAutoFillBackground(false);
        FText->setPlainText(text);
        TouchScroll::Enable(FText);
        top->addWidget(FText, 1);
        layout->addLayout(top, 1);
        FButtons = new QDialogButtonBox(this);
        FButtons->setCenterButtons(true);
        layout->addWidget(FButtons);
        connect(FButtons, &QDialogButtonBox::clicked, this, [this](QAbstractButton *b) {
            FClicked = b;
            accept();
        });
    }

    QPushButton *addButton(const QString &caption, QDialogButtonBox::ButtonRole role)
    {
        QPushButton *b = FButtons->addButton(caption, role);
        touchButton(b);
        return b;
    }
    QAbstractButton *clicked() const { return FClicked; }

    // Size: the width of the room it has over its window; as high as the text needs, at most the
    // room's height.
    void fit()
    {
        const QSize room = dialogRoom(this);
        ensurePolished();
        const int w = room.width();
        resize(w, room.height());
        layout()->activate();
        // the text wrapped at the width it is given, with room for a scroll bar when it is long
        QTextDocument *doc = FText->document();
        int textWidth = FText->viewport()->width();
        doc->setTextWidth(textWidth);
        const QMargins m = layout()->contentsMargins();
        const int around = m.top() + m.bottom() + layout()->spacing() + FButtons->sizeHint().height();
        auto textHeight = [&] { return int(std::ceil(doc->size().height())) + 2 * FText->frameWidth(); };
        int h = around + std::max(textHeight(), FIcon->sizeHint().height());
        if (h > room.height()) {   // it scrolls: the text wraps beside the scroll bar
            doc->setTextWidth(textWidth - FText->verticalScrollBar()->sizeHint().width());
            h = room.height();
        }
        FText->setMinimumHeight(20);   // below the scroll area's own minimum
        setFixedSize(w, h);
        centreOverOwner(this);
    }

    int run()
    {
        fit();
        return exec();
    }

private:
    QLabel *FIcon = nullptr;
    QTextEdit *FText = nullptr;
    QDialogButtonBox *FButtons = nullptr;
    QAbstractButton *FClicked = nullptr;
};

QString normalised(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}

} // namespace

static void showText(QWidget *parent, const QString &text, bool isError)
{
    TMessageBox box(parent, isError ? Kind::Error : Kind::Information,
                    isError ? QStringLiteral("Ошибка") : QApplication::applicationDisplayName(), normalised(text));
    box.addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole)->setDefault(true);
    box.run();
}

void message(QWidget *parent, const QString &text)
{
    if (gScript) {
        gScript->shown.append({QStringLiteral("message"), text});
        return;
    }
    showText(parent, text, false);
}

void error(QWidget *parent, const QString &text)
{
    if (gScript) {
        gScript->shown.append({QStringLiteral("error"), text});
        return;
    }
    showText(parent, text, true);
}

bool confirm(QWidget *parent, const QString &text, Answer defaultButton)
{
    if (gScript) {
        gScript->shown.append({QStringLiteral("confirm"), text});
        return takeAnswer(Answer::Yes) == Answer::Yes;
    }
    TMessageBox box(parent, Kind::Question, QStringLiteral("Подтверждение"), normalised(text));
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QDialogButtonBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QDialogButtonBox::NoRole);
    (defaultButton == Answer::No ? no : yes)->setDefault(true);
    box.run();
    return box.clicked() == yes;
}

Answer confirmYesNoCancel(QWidget *parent, const QString &text, Answer defaultButton)
{
    if (gScript) {
        gScript->shown.append({QStringLiteral("confirm3"), text});
        return takeAnswer(Answer::Yes);
    }
    TMessageBox box(parent, Kind::Question, QStringLiteral("Подтверждение"), normalised(text));
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QDialogButtonBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QDialogButtonBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    (defaultButton == Answer::No ? no : defaultButton == Answer::Cancel ? cancel : yes)->setDefault(true);
    box.run();   // closing the box is a cancel
    if (box.clicked() == yes)
        return Answer::Yes;
    if (box.clicked() == no)
        return Answer::No;
    return Answer::Cancel;
}

namespace {

// A one-line question made for a finger: the prompt wrapped to the width of the window the box
// belongs to (scrolling by swiping when it is long), a tall field with large text, "OK" and
// "Отмена" a finger can hit; Enter answers OK.
class TInputBox : public QDialog
{
public:
    TInputBox(QWidget *parent, const QString &caption, const QString &prompt, const QString &value, InputKind kind)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("InputBox"));
        setWindowTitle(caption);
        setSizeGripEnabled(false);
        setFont(TouchScroll::PixelFont(font(), kTextPx));
        const TouchScroll::TScrollForm form = TouchScroll::ScrollColumn(this, 12, 8);
        form.Outer->setContentsMargins(0, 0, 0, 12);
        form.Outer->setSpacing(10);
        FBox = form.Box;
        FContent = form.Content;
        QVBoxLayout *column = form.Column;
        auto *label = new QLabel(prompt, FContent);
        label->setObjectName(QStringLiteral("prompt"));
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
        FField = new QLineEdit(value, FContent);
        FField->setObjectName(QStringLiteral("value"));
        FField->setFont(TouchScroll::PixelFont(FField->font(), TouchScroll::kFieldFontPx));
        FField->setFixedHeight(TouchScroll::kFieldHeightPx);
        if (kind == InputKind::Number)
            FField->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
        column->addWidget(FField);
        auto *buttons = new QDialogButtonBox(this);
        buttons->setCenterButtons(true);
        QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
        for (QPushButton *b : {ok, cancel})
            touchButton(b);
        ok->setDefault(true);
        form.Outer->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(FField, &QLineEdit::returnPressed, this, &QDialog::accept);
        FField->selectAll();
        FField->setFocus();
    }

    QString value() const { return FField->text(); }

    // As wide as the room over its window, as high as prompt and field need (the prompt scrolls
    // when that is more than the room's height).
    void fit()
    {
        const QSize room = dialogRoom(this);
        ensurePolished();
        resize(room);
        layout()->activate();
        const int inner = FBox->viewport()->width();
        const int content = FContent->layout()->hasHeightForWidth() ? FContent->layout()->totalHeightForWidth(inner)
                                                                    : FContent->sizeHint().height();
        const int h = std::min(room.height(), height() - FBox->height() + content);
        setFixedSize(room.width(), h);
        centreOverOwner(this);
    }

private:
    static constexpr int kTextPx = 16;
    QScrollArea *FBox = nullptr;
    QWidget *FContent = nullptr;
    QLineEdit *FField = nullptr;
};

} // namespace

bool inputQuery(QWidget *parent, const QString &caption, const QString &prompt, QString &value, InputKind kind)
{
    if (gScript) {
        gScript->shown.append({QStringLiteral("input"), prompt, kind});
        if (gScript->inputs.isEmpty())
            return false;
        value = gScript->inputs.takeFirst();
        return true;
    }
    TInputBox box(parent, caption, prompt, value, kind);
    box.fit();
    if (box.exec() != QDialog::Accepted)
        return false;
    value = box.value();
    return true;
}

bool hasTypedInput(const QWidget *form)
{
    const QList<QLineEdit *> edits = form->findChildren<QLineEdit *>();
    return std::any_of(edits.cbegin(), edits.cend(), [](const QLineEdit *e) { return e->isModified() && !e->isReadOnly(); });
}

// The folder a file of each kind was last chosen in, for this run.
static QHash<QString, QString> gLastFolders;

QString fileDialogStart(const QString &kind, const QString &proposed)
{
    const QFileInfo offered(proposed);
    QString folder = gLastFolders.value(kind);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        if (!proposed.isEmpty() && offered.isAbsolute())
            folder = offered.isDir() ? offered.absoluteFilePath() : offered.absolutePath();
        else
            folder = AppPaths::documentsDir();
    }
    const QString name = proposed.isEmpty() || offered.isDir() ? QString() : offered.fileName();
    return name.isEmpty() ? folder : QDir(folder).filePath(name);
}

namespace {

// List rows a fingertip high.
class TTallRows : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(std::max(s.height(), TouchScroll::kMinTargetPx));
        return s;
    }
};

// Qt's own file dialog, laid out again for a narrow touch window: the folder list, then the
// navigation buttons, the files in one column that scrolls by swiping, the name and type fields
// and a row of buttons at the bottom, everything a finger can hit, no wider than the window. Its
// parts are found by the object names Qt gives them; should a Qt release rename one, the dialog
// keeps Qt's own layout and only gets the sizes.
void fitFileDialog(QFileDialog &dlg)
{
    dlg.setSizeGripEnabled(false);
    dlg.setFont(TouchScroll::PixelFont(dlg.font(), 15));
    auto *grid = qobject_cast<QGridLayout *>(dlg.layout());
    auto *lookIn = dlg.findChild<QComboBox *>(QStringLiteral("lookInCombo"));
    QLayoutItem *toolsItem = grid ? grid->itemAtPosition(0, 1) : nullptr;   // the folder list and its buttons
    auto *tools = toolsItem ? qobject_cast<QBoxLayout *>(toolsItem->layout()) : nullptr;
    auto *buttons = dlg.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    auto *splitter = dlg.findChild<QWidget *>(QStringLiteral("splitter"));
    QWidget *nameLabel = dlg.findChild<QWidget *>(QStringLiteral("fileNameLabel"));
    QWidget *nameEdit = dlg.findChild<QWidget *>(QStringLiteral("fileNameEdit"));
    QWidget *typeLabel = dlg.findChild<QWidget *>(QStringLiteral("fileTypeLabel"));
    auto *typeCombo = dlg.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    if (grid && lookIn && tools && buttons && splitter && nameLabel && nameEdit && typeLabel && typeCombo) {
        while (QLayoutItem *item = grid->takeAt(0)) {
            if (!item->layout())
                delete item;
        }
        tools->removeWidget(lookIn);
        if (QWidget *lookInLabel = dlg.findChild<QWidget *>(QStringLiteral("lookInLabel")))
            lookInLabel->hide();
        grid->addWidget(lookIn, 0, 0, 1, 2);
        grid->addLayout(tools, 1, 0, 1, 2);
        grid->addWidget(splitter, 2, 0, 1, 2);
        // captions above their fields: a long file name keeps the whole width
        int row = 3;
        for (QWidget *w : {nameLabel, nameEdit, typeLabel, static_cast<QWidget *>(typeCombo), static_cast<QWidget *>(buttons)})
            grid->addWidget(w, row++, 0, 1, 2);
        grid->setRowStretch(2, 1);
        buttons->setOrientation(Qt::Horizontal);
        buttons->setCenterButtons(true);
    }
    if (QWidget *sidebar = dlg.findChild<QWidget *>(QStringLiteral("sidebar")))
        sidebar->hide();   // the folder list above does its work on a narrow screen
    for (QComboBox *c : {lookIn, typeCombo}) {
        if (!c)
            continue;
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(6);
        c->setMinimumHeight(TouchScroll::kMinTargetPx);
        if (auto *list = qobject_cast<QAbstractItemView *>(c->view()))
            list->setItemDelegate(new TTallRows(list));
    }
    if (nameEdit)
        nameEdit->setMinimumHeight(TouchScroll::kMinTargetPx);
    for (QToolButton *b : dlg.findChildren<QToolButton *>()) {
        b->setMinimumSize(TouchScroll::kMinTargetPx, TouchScroll::kMinTargetPx);
        b->setIconSize(QSize(24, 24));
    }
    if (buttons)
        for (QAbstractButton *b : buttons->buttons())
            touchButton(b);
    for (const char *name : {"listView", "treeView"}) {
        if (auto *view = dlg.findChild<QAbstractItemView *>(QString::fromLatin1(name))) {
            view->setItemDelegate(new TTallRows(view));
            view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
            TouchScroll::Enable(view);
            if (auto *list = qobject_cast<QListView *>(view))
                list->setWrapping(false);   // one column that scrolls up and down
        }
    }
    const QSize room = dialogRoom(&dlg);
    dlg.setMinimumSize(0, 0);
    dlg.resize(room);
    centreOverOwner(&dlg);
}

// The systems whose own file dialog is always there; elsewhere Qt falls back to its widget dialog.
constexpr bool kNativeFileDialogs =
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    true;
#else
    false;
#endif

QString chooseFile(QWidget *parent, const QString &caption, const QString &kind, const QString &filter,
                   const QString &proposed, bool save)
{
    const QString start = fileDialogStart(kind, proposed);
    QString file;
    if (kNativeFileDialogs) {
        file = save ? QFileDialog::getSaveFileName(parent, caption, start, filter)
                    : QFileDialog::getOpenFileName(parent, caption, start, filter);
    } else {
        QFileDialog dlg(parent, caption, QFileInfo(start).isDir() ? start : QFileInfo(start).absolutePath(), filter);
        dlg.setObjectName(QStringLiteral("FileDialog"));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setOption(QFileDialog::DontConfirmOverwrite);   // asked below in a box of ours
        dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dlg.setViewMode(QFileDialog::List);   // names only: the details would scroll sideways
        // our words, whether or not Qt's Russian catalogue was found
        dlg.setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
        dlg.setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
        dlg.setLabelText(QFileDialog::FileType, QStringLiteral("Тип файлов:"));
        dlg.setLabelText(QFileDialog::Accept, save ? QStringLiteral("Сохранить") : QStringLiteral("Открыть"));
        dlg.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
        if (save && !QFileInfo(start).isDir())
            dlg.selectFile(QFileInfo(start).fileName());
        fitFileDialog(dlg);
        while (file.isEmpty() && dlg.exec() == QDialog::Accepted) {
            file = dlg.selectedFiles().value(0);
            if (save && QFileInfo::exists(file)
                && !confirm(parent, QStringLiteral("Файл «%1» уже существует. Заменить его?").arg(QFileInfo(file).fileName()),
                            Answer::No))
                file.clear();
        }
    }
    if (!file.isEmpty())
        gLastFolders.insert(kind, QFileInfo(file).absolutePath());
    return file;
}

QString scriptedFile(const char *kind, const QString &caption, const QString &fileKind)
{
    gScript->shown.append({QString::fromLatin1(kind), caption, InputKind::Text, fileKind});
    return gScript->files.isEmpty() ? QString() : gScript->files.takeFirst();
}

} // namespace

QString openFile(QWidget *parent, const QString &caption, const QString &kind, const QString &filter, const QString &proposed)
{
    if (gScript)
        return scriptedFile("open", caption, kind);
    return chooseFile(parent, caption, kind, filter, proposed, false);
}

QString saveFile(QWidget *parent, const QString &caption, const QString &kind, const QString &filter, const QString &proposed)
{
    if (gScript)
        return scriptedFile("save", caption, kind);
    return chooseFile(parent, caption, kind, filter, proposed, true);
}

} // namespace Dialogs
