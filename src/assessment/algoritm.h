#pragma once
#include "uPointsManager.h"
#include "uResultRow.h"
#include "uResults.h"
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TBreakForm;

// The burst results grouped as a tree: by post, by firing position, by target, or by target,
// position and post together. It keeps its own copy of the rows, so it outlives the window that
// opened it without reading rows that are gone.
class TReportForm : public QWidget
{
    Q_OBJECT
public:
    explicit TReportForm(QWidget *parent = nullptr);

    const QList<TResultRow> &ReportData() const { return FReportData; }
    void SetReportData(const QList<TResultRow> &rows) { FReportData = rows; }

    // Rebuilds the tree with the drop-down's grouping; nothing happens when none is chosen.
    void BuildReport();

    QComboBox *FReportTypeCombo = nullptr;
    QPushButton *FBuildButton = nullptr;
    QTreeWidget *FReportTree = nullptr;

private:
    void CreateNew();

    QList<TResultRow> FReportData;
};

class Talgoritms;

// The check-box list of one point kind. Each dialog keeps its own kind, list and follow-up, so two
// of them open at once never change each other's list.
class TSelectionForm : public QDialog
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
    Talgoritms *FOwner;
    TPointType FKind;
    TIDList Talgoritms::*FList;
    std::function<void()> FFollowUp;
};

// A target by distance and angle from one of the chosen posts.
class TPolarForm : public QDialog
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

protected:
    // Closing by the frame with something typed asks first; "Отмена" and a target taken do not.
    void closeEvent(QCloseEvent *event) override;

private:
    Talgoritms *FOwner;
    bool FDiscard = false;
};

// Distance and angle from a chosen post and a chosen position to a chosen target.
class TQuickInfoForm : public QDialog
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

private:
    Talgoritms *FOwner;
};

// The practical-assessment window: the posts, firing positions and planned targets taken into
// account, new points, quick distances and angles, the burst dialog, the results with their
// exports and the report. The whole state goes to the full-data file after every change.
class Talgoritms : public QWidget
{
    Q_OBJECT
public:
    explicit Talgoritms(QWidget *parent = nullptr);
    ~Talgoritms() override;

    // What "🗺 Карта" does; the application sets it once the map window exists.
    using TOpenMap = std::function<void(QWidget *from)>;
    static TOpenMap OpenMap;

    // The help text of "❓ Справка", lines joined by CR LF.
    static QString HelpText();

    // The selections.
    TIDList FSelectedKNPIDs;
    TIDList FSelectedOPIDs;
    TIDList FSelectedTargetIDs;
    TSelectedIDs Selected() const { return {FSelectedKNPIDs, FSelectedOPIDs, FSelectedTargetIDs}; }

    // The results.
    const TResultRows &ResultData() const { return FResultData; }
    void AddResult(const TResultRow &row);
    void RefreshResultGrid();
    void ClearResults();

    bool GetPoint(std::int32_t id, TPointRecord &point) const;
    void UpdateSelectedLabels();
    // The selection file, then the full-data file.
    void SaveSelection();
    // The full-data file; a failure is shown and answered false.
    bool SaveFullData();
    // "📂 Загрузить всё": everything of the file, points included, or a message why nothing changed.
    void LoadFullData();

    // Button actions.
    TSelectionForm *ShowSelectionDialog(TPointType kind, TIDList Talgoritms::*list, std::function<void()> followUp);
    void btnKNPSelectClick();
    void btnOPSelectClick();
    void btnTargetSelectClick();
    void AddNewPoint(TPointType kind, const QString &defaultName);
    void btnTargetPolarClick();
    void btnInfoClick();
    void btnHelpClick();
    void btnMapClick();
    void btnBreakClick();
    void PrintClick();
    void SendClick();
    void SaveTableClick();
    void ClearTableClick();
    void ReportClick();
    void SaveDataClick();
    void LoadDataClick();
    void GridDoubleClick(int row);

    // The zone check of one kind's list and, on the user's answers, the fix.
    void CheckAndFixZoneConsistency(TPointType kind, const TIDList &ids);
    void ApplyZoneFix(TPointType kind, const TIDList &ids, int zone);

    // The chosen points of one kind still in the database, as (name, ID), in list order.
    QList<QPair<QString, std::int32_t>> ChosenPoints(const TIDList &ids) const;

    QScrollArea *FScrollBox = nullptr;
    QLabel *lblWarning = nullptr;
    QGroupBox *grpKNP = nullptr;
    QPushButton *btnKNPSelect = nullptr;
    QPushButton *btnKNPAdd = nullptr;
    QLabel *lblKNPSelected = nullptr;
    QGroupBox *grpOP = nullptr;
    QPushButton *btnOPSelect = nullptr;
    QPushButton *btnOPAdd = nullptr;
    QLabel *lblOPSelected = nullptr;
    QGroupBox *grpTargets = nullptr;
    QPushButton *btnTargetSelect = nullptr;
    QPushButton *btnTargetAdd = nullptr;
    QPushButton *btnTargetPolar = nullptr;
    QLabel *lblTargetSelected = nullptr;
    QWidget *pnlActions = nullptr;
    QPushButton *btnMap = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnInfo = nullptr;
    QPushButton *btnBreak = nullptr;
    QTableWidget *FResultGrid = nullptr;
    QPushButton *FPrintBtn = nullptr;
    QPushButton *FSendBtn = nullptr;
    QPushButton *FSaveBtn = nullptr;
    QPushButton *FClearBtn = nullptr;
    QPushButton *FReportBtn = nullptr;
    QWidget *pnlFileOps = nullptr;
    QPushButton *btnSaveData = nullptr;
    QPushButton *btnLoadData = nullptr;

    // The dialogs opened last (each keeps its own state; the window closes them all when it closes).
    QPointer<TSelectionForm> FSelectionForm;
    QPointer<TPolarForm> FPolarForm;
    QPointer<TQuickInfoForm> FQuickInfoForm;
    QPointer<TBreakForm> FBreakForm;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend class TSelectionForm;
    void CreateControls();
    void SelectionFollowUp();
    void RestoreState();
    // Runs a change of the points database; its failure is shown and answered false.
    bool ChangePoints(const std::function<void()> &change);
    void CloseDialogs();

    TResultRows FResultData;
    bool FSaved = true;   // nothing changed since the full-data file was last written
};
