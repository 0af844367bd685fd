#pragma once
#include "uPointsManager.h"
#include "uResultRow.h"
#include "uResults.h"
#include "uUserObjects.h"
#include "FieldDialog.h"
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <QTime>
#include <functional>
#include <memory>
#include <vector>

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

// A four-corner polygon typed in corner by corner (latitude and longitude in degrees), handed to
// the window on "OK". Built in code, modeless, freed when closed.
class TPolygonDialog : public TFieldDialog
{
public:
    using TPolygonCreatedEvent = std::function<void(std::unique_ptr<TUserPolygon> APolygon)>;
    explicit TPolygonDialog(QWidget *AOwner);
    // Creates the dialog owned by AOwner, keeps the handler and shows it without blocking.
    static TPolygonDialog *ShowDialog(QWidget *AOwner, TPolygonCreatedEvent AOnCreated);

    // "OK": the polygon to the handler, then the dialog closes. Corners outside the earth's
    // latitudes and longitudes are refused with a message and the dialog keeps what was typed.
    void BtnOKClick();
    // The local time of an unnamed polygon (a test may fix it).
    std::function<QTime()> Clock = [] { return QTime::currentTime(); };

    TPolygonCreatedEvent FOnPolygonCreated;
    QLineEdit *FEdtName = nullptr;
    QLineEdit *FEdtX[4] = {};
    QLineEdit *FEdtY[4] = {};
    QPushButton *FBtnOK = nullptr;
    QPushButton *FBtnCancel = nullptr;
    QScrollArea *FScrollBox = nullptr;
};

// One polygon of the window's list: what it is, and who owns the object. A polygon that never
// reached the map is owned here; once handed to the map (or taken from it) the map's user layer
// owns it, and the list only remembers which object it is.
struct TPolygonEntry {
    QString Name;
    TAlphaColor Color = 0xFF008000u;
    QList<TGeoPoint> Points;
    bool Closed = true;
    std::unique_ptr<TUserPolygon> Own;   // until it reaches the map
    TUserPolygon *OnMap = nullptr;       // the map's object, looked up again before every use
};

// The check-box list of one point kind. Each dialog keeps its own kind, list and follow-up, so two
// of them open at once never change each other's list.
class TSelectionForm : public TFieldDialog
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
class TPolarForm : public TFieldDialog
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

private:
    Talgoritms *FOwner;
};

// Distance and angle from a chosen post and a chosen position to a chosen target.
class TQuickInfoForm : public TFieldDialog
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
