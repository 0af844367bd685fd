#include "Dialogs.h"
#include <QLineEdit>
#include <algorithm>
#include "FormDesign.h"
#include "TouchScroll.h"
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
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
        b->setMinimumHeight(TouchScroll::kMinTargetPx);
        b->setMinimumWidth(88);
        return b;
    }
    QAbstractButton *clicked() const { return FClicked; }

    // Size: the width of the window it belongs to (less a margin), at most the design width;
    // as high as the text needs, at most the window's height.
    void fit()
    {
        QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
        QSize room = kFormDesignSize - QSize(10, 10);
        if (owner && owner->isVisible())
            room = room.boundedTo(owner->size() - QSize(10, 10));
        if (const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
            room = room.boundedTo(screen->availableGeometry().size() - QSize(10, 40));
        room = room.expandedTo(QSize(200, 160));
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
        if (owner && owner->isVisible())
            move(owner->geometry().center() - QPoint(w / 2, h / 2));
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

bool inputQuery(QWidget *parent, const QString &caption, const QString &prompt, QString &value)
{
    if (gScript) {
        gScript->shown.append({QStringLiteral("input"), prompt});
        if (gScript->inputs.isEmpty())
            return false;
        value = gScript->inputs.takeFirst();
        return true;
    }
    QInputDialog dlg(parent);
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(value);
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Отмена"));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    value = dlg.textValue();
    return true;
}

bool hasTypedInput(const QWidget *form)
{
    const QList<QLineEdit *> edits = form->findChildren<QLineEdit *>();
    return std::any_of(edits.cbegin(), edits.cend(), [](const QLineEdit *e) { return e->isModified() && !e->isReadOnly(); });
}

static QString scriptedFile(const char *kind, const QString &caption)
{
    gScript->shown.append({QString::fromLatin1(kind), caption});
    return gScript->files.isEmpty() ? QString() : gScript->files.takeFirst();
}

QString openFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (gScript)
        return scriptedFile("open", caption);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString saveFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (gScript)
        return scriptedFile("save", caption);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

} // namespace Dialogs
