#pragma once
#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;

// One numbered action of a checklist: the number as the user typed it (the key in the file) and
// the action text (the value).
struct TAlgorithmStep {
    QString Number;
    QString Action;
};
using TAlgorithmSteps = QList<TAlgorithmStep>;

// The content of the settings window's tab "алгоритм": named checklists of numbered actions kept
// in "algorithms.ini" of the documents folder, one section per checklist (section name = its
// name, key = step number, value = action), listed in file order. Names and step numbers compare
// without regard to case, as the INI file compares them. The built-in checklist "Основной
// алгоритм ОРВЕК" cannot be renamed or edited.
//
// The editor loads the list when it is created and shows the first checklist. Everything it
// writes goes through WriteAlgorithm (one checklist) or the reset (the whole file), each one
// atomic write. A file that could not be read as it should (a read error, bytes that were not
// UTF-8) is copied aside before it is first replaced, and the user is told where the copy is;
// when no copy can be made nothing is written.
class TAlgorithmEditor : public QWidget
{
    Q_OBJECT
public:
    explicit TAlgorithmEditor(QWidget *parent = nullptr);

    static QString DefaultAlgorithmName();        // "Основной алгоритм ОРВЕК"
    static const TAlgorithmSteps &DefaultSteps(); // its 15 steps
    static QString FileName();                    // the full path of "algorithms.ini"
    // Steps ordered by their numbers read as integers; numbers that are not integers go last.
    static void SortSteps(TAlgorithmSteps &steps);

    // Fills the list from the file's sections; creates the built-in checklist when the file is
    // missing or holds none.
    void LoadAlgorithmList();
    // Writes the built-in checklist and adds its name to the list.
    bool CreateDefaultAlgorithm();
    // Shows the steps of a checklist and makes it the current one; the panels close.
    void ShowAlgorithm(const QString &name);
    // Replaces the section `name` with the steps (an empty number is written as the step's
    // position, counted from 1) and writes the file. False (the error shown) when it could not
    // be written; the file is then as it was.
    bool WriteAlgorithm(const QString &name, const TAlgorithmSteps &steps);

    // Whether an open step or name panel holds text other than it was given: the window asks
    // before closing.
    bool HasTypedInput() const;

    // handlers of the controls
    void btnCreateNewClick();
    void btnEditAlgorithmClick();
    void btnAddStepClick();
    void btnResetClick();
    void btnSaveStepClick();
    void btnCancelStepClick();
    void btnSaveNameClick();
    void btnCancelNameClick();
    void StringGridStepsDblClick(int row);
    void cmbAlgorithmsChange(int index);

    // The steps as the grid shows them, row by row.
    TAlgorithmSteps GridSteps() const;

    QString FCurrentAlgorithmName;
    bool FIsDefaultAlgorithm = false;
    int FEditingStepIndex = -1;

    QScrollArea *ScrollBoxAlgo = nullptr;
    QLabel *lblAlgorithms = nullptr;
    QComboBox *cmbAlgorithms = nullptr;
    QPushButton *btnCreateNew = nullptr;
    QPushButton *btnEditAlgorithm = nullptr;
    QPushButton *btnAddStep = nullptr;
    QPushButton *btnReset = nullptr;
    QTableWidget *StringGridSteps = nullptr;
    QWidget *PanelEditStep = nullptr;
    QLabel *lblStepExample = nullptr;
    QLineEdit *edStepNumber = nullptr;
    QPlainTextEdit *edStepAction = nullptr;
    QPushButton *btnSaveStep = nullptr;
    QPushButton *btnCancelStep = nullptr;
    QWidget *PanelEditName = nullptr;
    QLineEdit *edAlgorithmName = nullptr;
    QPushButton *btnSaveName = nullptr;
    QPushButton *btnCancelName = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void FillGrid(const TAlgorithmSteps &steps);
    void FitGridHeight();
    void ClosePanels();
    void HideStepPanel();
    void HideNamePanel();
    void UpdateButtons();
    void SelectAlgorithm(int index);   // without asking about typed input
    bool ListHas(const QString &name) const;
    // The file as it is now, read for a change; false (the error shown) when it must not be
    // replaced. `note` receives what the user is told about a copy kept aside.
    bool ReadForWrite(class IniFile &ini, QString &note);
    bool Save(const class IniFile &ini, const QString &note);

    int FShownIndex = -1;          // the list entry whose steps the grid shows
    int FGridWidth = -1;
    QString FGivenStepNumber, FGivenStepAction, FGivenName;
};
