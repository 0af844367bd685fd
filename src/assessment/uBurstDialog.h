#pragma once
// The burst dialog of the assessment window: one observed burst entered by distance and angle from
// a post or by its coordinates, calculated against the chosen target on "Решить" (the dialog stays
// open for the next burst). Built in code, modeless, freed when closed.
#include "uBurstCalc.h"
#include "uDialogParts.h"
#include "FieldDialog.h"
#include <QList>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

class TBreakForm : public TFieldDialog
{
public:
    using TLookup = DialogParts::TLookup;   // a point by its identifier, false when it is gone
    using TResultHandler = std::function<void(const TResultRow &row)>;

    // The chosen posts, positions and targets of the window as identifiers in the order they were
    // ticked; those the look-up no longer finds are left out of the drop-downs.
    TBreakForm(QWidget *parent, const QList<std::int32_t> &knpIDs, const QList<std::int32_t> &opIDs,
               const QList<std::int32_t> &targetIDs, TLookup lookup);

    // What "💥 Разрыв" does: with no chosen target shows "Сначала выберите хотя бы одну цель." and
    // returns nullptr; otherwise creates the dialog, centred on the screen, shows it without
    // blocking and returns it (it frees itself when closed).
    static TBreakForm *ShowBreakForm(QWidget *parent, const QList<std::int32_t> &knpIDs,
                                     const QList<std::int32_t> &opIDs, const QList<std::int32_t> &targetIDs,
                                     TLookup lookup, TResultHandler onResult);

    // Raised with each calculated row; the window appends it to its results.
    TResultHandler OnResult;
    // The local time stamped on a row (a test may fix it).
    std::function<QTime()> Clock = [] { return QTime::currentTime(); };

    // "Решить".
    void btnSolveClick();

    QLineEdit *FBreakNameEdit = nullptr;
    QComboBox *FBreakKNP = nullptr;
    QComboBox *FBreakOP = nullptr;
    QComboBox *FBreakTarget = nullptr;
    QLineEdit *FBreakHeightEdit = nullptr;
    QLineEdit *FBreakONEdit = nullptr;
    QPushButton *FBreakSwitch = nullptr;   // checked: the burst by its X and Y
    QLabel *lblDist = nullptr;
    QLineEdit *FBreakDistEdit = nullptr;
    QLabel *lblAngle = nullptr;
    QLineEdit *FBreakAngleEdit = nullptr;
    QLabel *lblX = nullptr;
    QLineEdit *FBreakXEdit = nullptr;
    QLabel *lblY = nullptr;
    QLineEdit *FBreakYEdit = nullptr;
    QPlainTextEdit *FBreakMemo = nullptr;
    QPushButton *btnSolve = nullptr;
    QPushButton *btnCancel = nullptr;
    QScrollArea *FScrollBox = nullptr;

private:
    void FBreakSwitchChange(bool rectangular);

    TLookup FLookup;
};
