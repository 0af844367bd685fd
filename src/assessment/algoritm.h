#pragma once
// The practical-assessment window; its dialogs and its report have files of their own, included
// here, so whoever opens the window reaches them all through this header.
#include "algoritm_dialogs.h"
#include "algoritm_polygon.h"
#include "algoritm_report.h"
#include "uPointsManager.h"
#include "uResultRow.h"
#include "uResults.h"
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTableWidget;
class TBreakForm;

// The practical-assessment window: the posts, firing positions and planned targets taken into
// account, new points, quick distances and angles, the burst dialog, the results with their
// exports and the report. The whole state goes to the full-data file after every change.
class Talgoritms : public QWidget
{
    Q_OBJECT
public:
    explicit Talgoritms(QWidget *parent = nullptr);
    ~Talgoritms() override;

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

    // The polygons.
    std::vector<TPolygonEntry> FPolygonList;
    QTableWidget *FPolygonGrid = nullptr;
    QPushButton *FBtnCreatePolygon = nullptr;
    QPushButton *FBtnClearPolygons = nullptr;
    QPushButton *FBtnDeletePolygon = nullptr;
    QPushButton *FBtnSendPolygons = nullptr;
    void CreatePolygonClick();
    void ClearPolygonsClick();
    void DeletePolygonClick();
    void SendPolygonsClick();
    void AddPolygon(std::unique_ptr<TUserPolygon> APolygon);
    void RefreshPolygonGrid();
    // The map's object of an entry while the map still holds that very polygon, else null.
    TUserPolygon *PolygonOnMap(const TPolygonEntry &AEntry) const;
    QPointer<TPolygonDialog> FPolygonDialog;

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
    void TakePolygonsFromMap();
    void RemoveEntry(TPolygonEntry &AEntry);
    void SelectionFollowUp();
    void RestoreState();
    // Runs a change of the points database; its failure is shown and answered false.
    bool ChangePoints(const std::function<void()> &change);
    void CloseDialogs();

    TResultRows FResultData;
    bool FSaved = true;   // nothing changed since the full-data file was last written
};
