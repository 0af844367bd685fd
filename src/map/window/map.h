#pragma once
// The map window: the map over the whole window with a crosshair at its centre, four buttons
// ("+", "-", "C", "📦") and a status line with the centre in the chosen coordinate system, the zoom
// and the terrain elevation under the crosshair. It owns the [Map] section of "map_settings.ini",
// keeps the user objects in "Kelvora/user_objects.json", writes and reads the full-data JSON
// ("Kelvora_autosave.json" at close and open), shows the points database on the map and lends the
// assessment window a small polygon API. At most one map window exists; others reach it through
// `maps()`.
#include "MapSettings.h"
#include "MapStatusLine.h"
#include "PostTo.h"
#include "uMapContextMenu.h"
#include "uMapControl.h"
#include "uPointsManager.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

class IniFile;
class QGeoPositionInfo;
class QGeoPositionInfoSource;
class QLabel;
class QTimer;
class QToolButton;
class TDEMReader;
class TFormObjectManager;
class TFormAreaDownload;
class QPushButton;
class TGeocoder;
class TLocationInfoHelper;
class TMBTilesSource;

// Elevation requests of a window and the reader they use. The window and every request running
// in the background hold it together, so neither outlives what it uses; the window sets Closing
// and lets go of it when it closes, without waiting for a request.
struct TMapBackground
{
    std::shared_ptr<TDEMReader> Reader;
    // the location-information requests: the geocoder for the address and the helper that
    // gathers the description (freed on the user-interface thread, see map.cpp)
    std::shared_ptr<TGeocoder> Geocoder;
    std::shared_ptr<TLocationInfoHelper> LocationInfo;
    std::atomic<bool> Closing{false};
};

class Tmaps : public QWidget
{
    Q_OBJECT
public:
    // ALocationSensor: the source of positions (taken over); null means the system's default
    // source, when there is one.
    explicit Tmaps(QWidget *AOwner = nullptr, QGeoPositionInfoSource *ALocationSensor = nullptr);
    ~Tmaps() override;

    // Reads the settings file again, applies it (source, cache, centre, zoom) and redraws the status line.
    void ReloadSettings();
    // Replaces the overlay of the points database ("DB: " + name) on the map. The window also
    // does this by itself, once, after any change of the database, and when it opens with an
    // overlay kept from an earlier session (see DatabaseChanged).
    void ShowDatabasePoints();
    // The full-data JSON (map settings, points database, user objects). False with a Russian
    // reason when the file cannot be written.
    bool ExportAllDataToJson(const QString &AFileName, QString *error = nullptr);
    // Reads a full-data file and replaces the map settings, the points database and the user
    // objects with its contents. The whole file is checked first: a file that cannot be read, is
    // not a full-data object, lacks a member or holds a malformed entry changes nothing and
    // returns false with the Russian reason.
    bool ImportAllDataFromJson(const QString &AFileName, QString *error = nullptr);
    // After the settings file and the objects file were replaced from outside (a restore made
    // from the settings window): both are read again and drawn.
    void ReloadRestoredData();

    // Polygons of the user layer, in layer order; the layer keeps owning them.
    QList<TUserPolygon *> GetPolygonObjects() const;
    // Takes ownership of a polygon not yet on the layer; one already on it is not added twice.
    void AddPolygonObject(TUserPolygon *APolygon);
    // A polygon on the layer is removed and freed; any other pointer is left alone.
    void RemovePolygonObject(TUserPolygon *APolygon);
    bool HasObject(const TUserObject *AObject) const;

    void UpdateCoordLabel();
    void BtnZoomInClick();
    void BtnZoomOutClick();
    void BtnCenterClick();
    void BtnObjectsClick();
    // "км": the kilometre grid on or off, kept in "map_settings.ini" at once.
    void BtnKmGridClick();
    // The download window's "Выделить на карте": the next drag over the map draws its area.
    void StartAreaPick(TFormAreaDownload *AForm);
    void EndAreaPick();
    // The one object manager of this window: made on first use, shown again (not a second one)
    // while it is open. It follows the user layer through the layer's callbacks.
    TFormObjectManager *ObjectManager();
    void ShowObjectManager();
    void MapShowContextMenu(const TGeoPoint &APoint);
    void ContextMenuItemClick(TMapContextMenu *ASender, TContextMenuItem AItem, const TGeoPoint &APoint);
    // The description of a point gathered on the shared worker pool and shown in a message box
    // (nothing when the lookup fails or the window closes first).
    void ShowLocationInfo(const TGeoPoint &APoint);

    // MBTiles files (MapMBTiles.cpp). OpenMBTiles shows the file's map instead of the network's
    // (until CloseMBTiles or the settings are applied again) and moves the view onto it when it
    // lies elsewhere; a file that cannot be used gives an error message and the map stays as it
    // was (false). ExportVisibleToMBTiles writes the visible area's cached tiles at the zoom levels
    // MBTilesExportZooms names into a file in the background and reports the result in a message.
    bool OpenMBTiles(const QString &AFileName);
    void CloseMBTiles();
    void ExportVisibleToMBTiles(const QString &AFileName);
    std::pair<int, int> MBTilesExportZooms() const;
    const std::shared_ptr<TMBTilesSource> &MBTiles() const { return FMBTiles; }
    bool MBTilesExportRunning() const { return FMBTilesExportRunning; }
    void MenuOpenMBTiles();
    void MenuExportMBTiles();

    // Milliseconds of a monotonic clock; tests put their own in place.
    void SetClock(std::function<qint64()> AClock)
    {
        FClock = std::move(AClock);
        FSeenSince = Now();   // the centre counts as just arrived on the new clock
    }
    // How long the centre must stay put before its elevation is asked for, and how long a
    // failed answer for the same centre stands before it is asked again.
    static constexpr int kElevationSettleMs = 400;
    static constexpr int kElevationRetryMs = 30000;

    // Whether the window was made through EnsureMaps: closed by the user, it hides and stays.
    bool KeptByApplication() const { return FKeptByApplication; }
    // The dialogs opened by the window and still open (they close when it closes or hides).
    QList<QWidget *> OpenDialogs() const;
    TMapContextMenu *ContextMenu() const { return FContextMenu.get(); }
    // The elevation requests started so far (local look-ups and online requests).
    int ElevationRequests() const { return FElevationRequests; }

    // Controls and state, in the order the window creates them.
    TMapControl *FMapControl = nullptr;
    QToolButton *FBtnZoomIn = nullptr;
    QToolButton *FBtnZoomOut = nullptr;
    QToolButton *FBtnCenter = nullptr;
    QToolButton *FBtnObjects = nullptr;
    QToolButton *FBtnKmGrid = nullptr;
    QWidget *FStatusBar = nullptr;
    QLabel *FLblCoord = nullptr;
    QLabel *FBusySign = nullptr;       // "⏳ …" while location information is on its way
    int FLocationInfoPending = 0;
    // Over the map while the user draws the area of a download: what to do, and "Отмена".
    QWidget *FAreaPickBar = nullptr;
    QPushButton *FBtnAreaPickCancel = nullptr;
    QWidget *FCrosshairCircle = nullptr;
    QString FSettingsFile;
    QString FCoordFormat = QStringLiteral("DD");
    QString FCoordType = QStringLiteral("Geographic");
    bool FUseCache = true;
    TGeoPoint FGPSLocation{0, 0};
    QTimer *FUpdateTimer = nullptr;
    TMapSourceType FMapSource = mstOSMStandard;
    double FLastCenterLat = 55.7558;
    double FLastCenterLon = 37.6176;
    int FLastZoom = 10;
    QGeoPositionInfoSource *FLocationSensor = nullptr;
    TCacheMode FCacheMode = cmCacheThenInternet;
    int FMemCacheMB = 64;
    int FDiskCacheMB = 512;
    int FCoordSystemIndex = 0;
    double FCurrentElevation = 0;   // 0: no value
    int FCurrentZone = 0;
    bool FIsElevRequestPending = false;
    bool FFormClosing = false;
    QString FUserObjectsFile;
    bool FShowUserObjects = true;
    TMapOptions FOptions;

protected:
    void resizeEvent(QResizeEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    friend Tmaps *EnsureMaps();
    void FormCreate(QGeoPositionInfoSource *ALocationSensor);
    void FormDestroy();
    void CreateControls();
    void LayoutButtons();
    void LoadSettings();
    void SaveSettings();
    void ApplySettings();
    void LoadUserObjects();
    void SaveUserObjects();
    void StartLocationSensor();
    void LocationSensor1LocationChanged(const QGeoPositionInfo &AInfo);
    void ImportAutosave();
    void UpdateElevation();
    void ElevationArrived(const TGeoPoint &APoint, double AElevation);
    // The description, or empty when there is none to show; AUnreachable: the service gave no
    // answer at all.
    void LocationInfoArrived(const QString &AText, bool AUnreachable);
    void ShowBusySign();
    void TrackDialog(QWidget *ADialog);
    qint64 Now() const;
    // A change of the points database: the overlay is drawn again once the change is over (a
    // restore of many points redraws once, not once a point).
    void DatabaseChanged();
    void ReplaceUserObjects(std::vector<std::unique_ptr<TUserObject>> &AObjects);

    bool FKeptByApplication = false;
    bool FDatabaseRedrawPending = false;
    std::shared_ptr<TMBTilesSource> FMBTiles;   // the open MBTiles file, if any
    bool FMBTilesExportRunning = false;
    std::unique_ptr<QGeoPositionInfo> FEarlyFix;
    std::shared_ptr<TMapBackground> FBackground;
    std::unique_ptr<TPostTarget> FResults;   // hands background answers to this window
    std::unique_ptr<TMapContextMenu> FContextMenu;
    QList<QPointer<QWidget>> FDialogs;
    QPointer<TFormObjectManager> FObjectManager;
    QPointer<TFormAreaDownload> FAreaPickForm;   // the download window waiting for a drawn area
    std::function<qint64()> FClock;
    int FElevationRequests = 0;
    // Where the elevation stands: the centre last seen and since when, the centre the shown
    // value (or the last failure) belongs to.
    TGeoPoint FSeenCenter{0, 0};
    qint64 FSeenSince = 0;
    TGeoPoint FElevationCenter{0, 0};
    bool FHasElevationCenter = false;
    qint64 FElevationAnsweredAt = 0;
};

// The application-wide reference to the map window.
Tmaps *maps();
// The registered map window, or a new one made for the application: hidden, not destroyed, when
// the user closes it, it stays registered until the application ends. Not shown here.
Tmaps *EnsureMaps();
