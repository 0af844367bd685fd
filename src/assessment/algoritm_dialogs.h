#pragma once
// The point dialogs of the assessment window: the check-box list of one point kind, a target by
// distance and angle from a post, quick distances and angles to a target.
#include "FieldDialog.h"
#include "uBurstCalc.h"
#include "uResults.h"
#include <functional>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class Talgoritms;

// A dialog of the assessment window: it works on the window's lists and the points database.
// Modeless, freed when closed; the window closes it when the window itself closes. It opens at
// its design size (within the screen) in the middle of the window's screen.
class TAlgoritmsDialog : public TFieldDialog
{
public:
    QPushButton *btnCancel = nullptr;   // "Отмена": closes without asking, nothing is taken over

protected:
    TAlgoritmsDialog(Talgoritms *owner, const QString &objectName, const QString &caption, QSize designSize);
    // The dialog's last row: its one action button, then "Отмена".
    QHBoxLayout *ActionButtons(QPushButton *&action, const QString &caption, const std::function<void()> &onAction);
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
    // "Рассчитать": the target goes to the points database (unnamed, "Цель от <post> (полярная)")
    // and the dialog closes; a post gone meanwhile, or a refusal of the database, is shown and the
    // dialog keeps what was typed.
    void CalculateClick();

    QComboBox *FPolarCombo = nullptr;       // the window's chosen posts
    QLineEdit *FPolarNameEdit = nullptr;
    QLineEdit *FPolarDistEdit = nullptr;    // metres
    QLineEdit *FPolarAngleEdit = nullptr;   // mils
    QPushButton *btnCalc = nullptr;
};

// Distance and angle from a chosen post and a chosen position to a chosen target.
class TQuickInfoForm : public TAlgoritmsDialog
{
public:
    explicit TQuickInfoForm(Talgoritms *owner);
    // "Решить": a line each for the post and the position in the memo, or why there is none; without
    // a target only that is said, and the memo keeps its earlier lines.
    void SolveClick();

    QComboBox *FQuickInfoKNP = nullptr;      // the window's chosen posts,
    QComboBox *FQuickInfoOP = nullptr;       // positions
    QComboBox *FQuickInfoTarget = nullptr;   // and targets
    QPlainTextEdit *FQuickInfoMemo = nullptr;   // the answers, read-only
    QPushButton *btnSolve = nullptr;
};
