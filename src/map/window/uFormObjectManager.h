#pragma once
// The object manager window: the user's map objects one row each (tick to select, show or hide,
// share, save to its own file, delete) and the export and import of whole sets of them through
// the exchange formats (uGeoFormats.h, uGISFormats.h).
//
// The list makes widgets only for the rows in and next to the visible part: a layer of ten
// thousand objects has a dozen row widgets, re-bound to other objects as the list scrolls.
// The list follows the layer: the map window forwards the layer's OnAdded / OnRemoving /
// OnClearing to LayerAdded / LayerRemoving / LayerClearing, so no row ever points at a freed object.
//
// Export and import run on one worker thread at a time. The export works on copies of the objects
// taken on the UI thread; the import reads and checks the whole file on the worker and only then,
// on the UI thread, clears (when asked) and adds. Results come back through postTo. Closing or
// freeing the window while the worker runs raises the cancel flag and waits for the thread.
#include "PostTo.h"
#include "uGeoFormats.h"

#include <QWidget>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QAbstractButton;
class QCheckBox;
class QDateTime;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class TMapControl;
class TObjectListBox;

// One row of the list: tick, visibility, name and class, "📤", "💾", "✖". Bound to one object at a
// time; the list re-binds it as it scrolls.
class TObjectRow : public QWidget
{
public:
    explicit TObjectRow(QWidget *AParent);
    void Bind(TUserObject *AObject, bool ASelected);
    TUserObject *Object() const { return FObject; }
    // The name as listed: the object's name (or "Без имени") and "  (" class ")".
    static QString Caption(const TUserObject *AObject);

    QAbstractButton *FCheck = nullptr;   // the tick: checkable
    QAbstractButton *FBtnVisible = nullptr;
    QLabel *FLabel = nullptr;
    QToolButton *FBtnShare = nullptr;
    QToolButton *FBtnSave = nullptr;
    QToolButton *FBtnDelete = nullptr;

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    TUserObject *FObject = nullptr;
};

class TFormObjectManager : public QWidget
{
public:
    static constexpr int kRowHeight = 100;

    explicit TFormObjectManager(QWidget *AOwner = nullptr);
    ~TFormObjectManager() override;

    void SetObjectManager(TUserObjectManager *AManager);
    void SetMapControl(TMapControl *AMapControl) { FMapControl = AMapControl; }
    TUserObjectManager *ObjectManager() const { return FManager; }

    // The list: every object of the layer, in order, and a row widget for those near the view.
    void RefreshList();
    int ObjectCount() const { return FObjects.size(); }
    const QList<TUserObject *> &ListedObjects() const { return FObjects; }
    const QList<TUserObject *> &SelectedObjects() const { return FSelectedObjects; }
    // The row widgets that exist now (bound or spare) and the one bound to an object after
    // scrolling it into view.
    QList<TObjectRow *> RowWidgets() const;
    TObjectRow *ShowRow(int AIndex);

    // The layer changed elsewhere (forwarded by the map window).
    void LayerAdded(TUserObject *AObject);
    void LayerRemoving(TUserObject *AObject);
    void LayerClearing();

    void BtnOKClick();
    void BtnExportClick();
    void BtnImportClick();

    // The work behind the buttons once the dialogs are answered. False when a job is running
    // already (or, for the import, the file is missing: "Файл не существует" is shown).
    bool StartExport(const QString &AFileName, const QList<TUserObject *> &AObjects);
    bool StartImport(const QString &AFileName, bool AClearFirst);
    bool Busy() const { return FJob != nullptr; }
    // Raises the cancel flag of the running job and waits for its thread; its result is dropped.
    void CancelWork();

    void ShowProgress(const QString &AText);
    void HideProgress();
    int ModalResultValue() const { return FModalResult; }   // 1 after "OK", 0 otherwise

    // Raised once when the window closes (after the worker is stopped).
    std::function<void(TFormObjectManager *)> OnClose;
    // Raised on the UI thread when a job has ended and its message was shown.
    std::function<void()> OnJobDone;
    // Tests and benchmarks: run on the worker thread before the format work starts.
    std::function<void(const std::atomic<bool> &ACancel)> WorkerGate;

    // The file dialog filter of export and import.
    static QString FileFilter();
    QString ObjectDir() const { return FObjectDir; }
    // The file names the save dialogs propose: "Kelvora_Objects_" + yyyyMMdd-HHmm + ".geojson",
    // and an object's name made safe for a file + ".json", both in ObjectDir.
    QString ProposedExportFile(const QDateTime &AWhen) const;
    QString ProposedObjectFile(const TUserObject *AObject) const;

    QPushButton *FBtnOK = nullptr;
    QPushButton *FBtnExport = nullptr;
    QPushButton *FBtnImport = nullptr;
    TObjectListBox *FListBox = nullptr;
    QWidget *FProgressPanel = nullptr;
    QProgressBar *FAniIndicator = nullptr;
    QLabel *FLblProgress = nullptr;
    QPushButton *FBtnCancelWork = nullptr;

protected:
    void closeEvent(QCloseEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    struct TJob;
    void BindRow(TObjectRow *ARow, int AIndex);
    void RowChecked(TObjectRow *ARow, bool AChecked);
    void RowVisibility(TObjectRow *ARow);
    void RowShare(TObjectRow *ARow);
    void RowSave(TObjectRow *ARow);
    void RowDelete(TObjectRow *ARow);
    void Forget(TUserObject *AObject);
    void ListChanged();
    void RepaintMap();
    void SetBusy(bool ABusy);
    void StartWorker(const std::shared_ptr<TJob> &AJob, std::function<void(const std::shared_ptr<TJob> &)> AWork);
    void CopySlice(const std::shared_ptr<TJob> &AJob);
    void CopyRest(const std::shared_ptr<TJob> &AJob);
    void RunExport(const std::shared_ptr<TJob> &AJob);
    // The progress of a job's format work, shown from AFrom percent on the bar; its cancel flag.
    TFormatProgress JobProgress(const TPostTarget &ATarget, const std::shared_ptr<TJob> &AJob, int AFrom);
    void JobFinished();
    void PlaceProgressPanel();

    TUserObjectManager *FManager = nullptr;
    TMapControl *FMapControl = nullptr;
    QString FObjectDir;
    QList<TUserObject *> FObjects;            // the layer's objects as listed, in layer order
    QList<TUserObject *> FSelectedObjects;    // ticked, in the order they were ticked
    int FModalResult = 0;
    bool FBulk = false;   // adding an import: the list is refreshed once at the end
    std::thread FWorker;
    std::shared_ptr<TJob> FJob;
    std::unique_ptr<TPostTarget> FTarget;
};
