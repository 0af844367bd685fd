/*
 * Implements TFieldDialog, a modeless dialog that frees itself when closed: closeEvent asks before
 * dropping typed input, and CloseDiscarding sets a one-close flag that skips the question.
 */
#include "FieldDialog.h"
#include "Dialogs.h"
#include <QCloseEvent>

TFieldDialog::TFieldDialog(QWidget *parent, const QString &objectName, const QString &caption) : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
}

void TFieldDialog::CloseDiscarding()
{
    FDiscard = true;
    close();
}

void TFieldDialog::closeEvent(QCloseEvent *event)
{
    if (!FDiscard && isVisible() && Dialogs::hasTypedInput(this)
        && !Dialogs::confirm(this, QStringLiteral("Закрыть окно? Введённые значения будут потеряны."), Dialogs::Answer::No)) {
        event->ignore();
        return;
    }
    // The flag covers one close only; it is cleared before the close goes on to QDialog.
    FDiscard = false;
    QDialog::closeEvent(event);
}
