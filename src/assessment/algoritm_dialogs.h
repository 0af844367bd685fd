#pragma once
// The point dialogs of the assessment window: the check-box list of one point kind, a target by
// distance and angle from a post, quick distances and angles to a target.
#include "FieldDialog.h"
#include "uBurstCalc.h"
#include "uResults.h"
#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class Talgoritms;

// A dialog of the assessment window: it works on the window's lists and the points database.
// Modeless, freed when closed; the window closes it when the window itself closes.
class TAlgoritmsDialog : public TFieldDialog
{
protected:
    TAlgoritmsDialog(Talgoritms *owner, const QString &objectName, const QString &caption);
    // The point chosen in one of the dialog's drop-downs, looked up in the database now.
    TChosenPoint Chosen(const QComboBox *combo) const;

    Talgoritms *FOwner;
};

// The check-box list of one point kind. Each dialog keeps its own kind, list and follow-up, so two
// of them open at once never change each other's list.
class TSelectionForm : public TAlgoritmsDialog
{
public:
    TSelectionForm(Talgoritms *owner, TPointType kind, TIDList Talgoritms::*list, std::function<void()> followUp);

    TPointType Kind() const { return FKind; }
    // "OK": the list becomes the ticked identifiers in item order, then the follow-up and the save.
    void OkClick();

    QListWidget *FSelectionListBox = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    TPointType FKind;
    TIDList Talgoritms::*FList;
    std::function<void()> FFollowUp;
};

// A target by distance and angle from one of the chosen posts.
class TPolarForm : public TAlgoritmsDialog
{
public:
    explicit TPolarForm(Talgoritms *owner);
    void CalculateClick();   // "Рассчитать"

    QComboBox *FPolarCombo = nullptr;
    QLineEdit *FPolarNameEdit = nullptr;
    QLineEdit *FPolarDistEdit = nullptr;
    QLineEdit *FPolarAngleEdit = nullptr;
    QPushButton *btnCalc = nullptr;
    QPushButton *btnCancel = nullptr;
};

// Distance and angle from a chosen post and a chosen position to a chosen target.
class TQuickInfoForm : public TAlgoritmsDialog
{
public:
    explicit TQuickInfoForm(Talgoritms *owner);
    void SolveClick();   // "Решить"

    QComboBox *FQuickInfoKNP = nullptr;
    QComboBox *FQuickInfoOP = nullptr;
    QComboBox *FQuickInfoTarget = nullptr;
    QPlainTextEdit *FQuickInfoMemo = nullptr;
    QPushButton *btnSolve = nullptr;
    QPushButton *btnCancel = nullptr;
};
