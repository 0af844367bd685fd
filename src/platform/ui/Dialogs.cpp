#include "Dialogs.h"
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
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

// A message box whose text scrolls when it is long, so a report of forty lines stays readable
// in a 410 × 650 window. Short texts look like an ordinary message box.
static void showText(QWidget *parent, const QString &text, bool isError)
{
    QString shownText = text;
    shownText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const int lines = shownText.count(QLatin1Char('\n')) + 1;
    if (lines <= 12 && shownText.size() < 600) {
        QMessageBox box(isError ? QMessageBox::Critical : QMessageBox::Information,
                        isError ? QStringLiteral("Ошибка") : QApplication::applicationDisplayName(),
                        shownText, QMessageBox::Ok, parent);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        box.exec();
        return;
    }
    QDialog dlg(parent);
    dlg.setWindowTitle(isError ? QStringLiteral("Ошибка") : QApplication::applicationDisplayName());
    auto *layout = new QVBoxLayout(&dlg);
    auto *view = new QPlainTextEdit(&dlg);
    view->setReadOnly(true);
    view->setPlainText(shownText);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(view);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setMinimumHeight(40);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    layout->addWidget(buttons);
    QSize size(400, 560);
    if (parent && parent->window())
        size = size.boundedTo(parent->window()->size() - QSize(10, 10)).expandedTo(QSize(300, 300));
    dlg.resize(size);
    dlg.exec();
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

bool confirm(QWidget *parent, const QString &text)
{
    if (gScript) {
        gScript->shown.append({QStringLiteral("confirm"), text});
        return takeAnswer(Answer::Yes) == Answer::Yes;
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    return box.exec() == QMessageBox::Yes;
}

Answer confirmYesNoCancel(QWidget *parent, const QString &text)
{
    if (gScript) {
        gScript->shown.append({QStringLiteral("confirm3"), text});
        return takeAnswer(Answer::Yes);
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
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
