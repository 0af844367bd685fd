#pragma once
// A modeless dialog with fields, freed when closed. Closing it by its frame (or by close() from
// code) with something typed into its one-line fields asks first; a "no" keeps the dialog and
// what was typed. CloseDiscarding() closes without asking: for "Отмена" and for input that was
// taken over.
#include <QDialog>

class TFieldDialog : public QDialog
{
public:
    TFieldDialog(QWidget *parent, const QString &objectName, const QString &caption);
    void CloseDiscarding();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool FDiscard = false;
};
