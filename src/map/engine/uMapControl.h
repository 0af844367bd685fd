#pragma once
// The map control: owns and wires the whole map engine (tile cache, downloader, viewport, GPS
// service and track recorder, waypoints, overlay, measurement tools, user objects), turns mouse,
// wheel and touch input into panning, zooming, taps and long presses, and paints every layer.
#include "uGeoMath.h"
#include "uMapViewport.h"
#include "uTileCache.h"
#include "uTileDownloader.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>

#include "uAreaMeasureTool.h"
#include "uGPSTracker.h"
#include "uKmGrid.h"
#include "uMeasureTool.h"
#include "uPlacemarks.h"
#include "uUserObjects.h"

class QTimer;
class QGestureEvent;

enum TMapInteractionMode { mimPan, mimAddWaypoint, mimMeasure, mimArea };

// Paints the recorded track, the waypoints and the current-position marker.
class TOverlayRenderer
{
public:
    TOverlayRenderer(TWaypointManager *AWaypointMgr, TTrackRecorder *ATracker);

    void Render(QPainter &ACanvas, const TMapViewport &AViewport);
    void UpdatePosition(const TTrackPoint &APoint);

    bool ShowWaypoints() const { return FShowWaypoints; }
    void SetShowWaypoints(bool AValue) { FShowWaypoints = AValue; }
    bool ShowTrack() const { return FShowTrack; }
    void SetShowTrack(bool AValue) { FShowTrack = AValue; }
    bool HasPosition() const { return FHasPosition; }
    TGeoPoint CurrentPos() const { return FCurrentPos; }

private:
    void RenderTrack(QPainter &ACanvas, const TMapViewport &AViewport);
    void RenderWaypoints(QPainter &ACanvas, const TMapViewport &AViewport);
    void RenderPosition(QPainter &ACanvas, const TMapViewport &AViewport);

    TWaypointManager *FWaypointMgr;
    TTrackRecorder *FTracker;
    bool FShowWaypoints = true;
    bool FShowTrack = true;
    TGeoPoint FCurrentPos;
    bool FHasPosition = false;
};

using TWaypointAddedEvent = std::function<void(TWaypoint *AWaypoint)>;

using TMapTapEvent = std::function<void(const TGeoPoint &AGeoPoint)>;
using TZoomChangedEvent = std::function<void(int AZoom)>;
using TCenterChangedEvent = std::function<void(const TGeoPoint &ACenter)>;
using TShowContextMenuEvent = std::function<void(const TGeoPoint &APoint)>;
using TAreaPickedEvent = std::function<void(const TGeoPoint &ANorthWest, const TGeoPoint &ASouthEast)>;

class TMapControl : public QWidget
{
    Q_OBJECT
public:
    // ACacheDir: the disk layer's root; empty means the default under the temporary folder.
    explicit TMapControl(QWidget *AOwner = nullptr, const QString &ACacheDir = QString());
    ~TMapControl() override;

    void ZoomIn();
    void ZoomOut();
    void FlyTo(const TGeoPoint &APoint, int ATargetZoom = 0);
    void ReloadTiles();
    void SetCacheLimits(int AMemMB, int ADiskMB);
    void SetCacheMode(TCacheMode AMode);
    void SetHillshade(bool AVisible, double AOpacity);

    void CenterOnGPS();
    void StartTracking();
    void StopTracking();
    bool IsTracking() const;
    // The recorded track as GPX; EMapEngineError when the file cannot be written.
    bool ExportTrackAsGPX(const QString &AFileName);
    TWaypoint *AddWaypoint(const TGeoPoint &APos, const QString &AName);
    void RemoveWaypoint(TWaypoint *AWaypoint);
    // Waypoint files through uPlacemarks: EMapEngineError for a file that cannot be read or written.
    int LoadGPX(const QString &AFileName);
    void SaveWaypointsGPX(const QString &AFileName);
    void ClearMeasurePoints();
    void CompleteAreaPolygon();
    void GPSLocationChanged(const TTrackPoint &APoint);

    TUserObjectManager *UserLayer() const { return FUserLayer.get(); }
    TTrackRecorder *Tracker() const { return FTracker.get(); }
    TWaypointManager *WaypointMgr() const { return FWaypointMgr.get(); }
    TGPSServiceBase *GPSService() const { return FGPSService.get(); }
    TMeasureTool *MeasureTool() const { return FMeasureTool.get(); }
    TAreaMeasureTool *AreaTool() const { return FAreaTool.get(); }
    TOverlayRenderer *Overlay() const { return FOverlay.get(); }
    TWaypointAddedEvent OnWaypointAdded;

    // Properties.
    int Zoom() const;
    void SetZoom(int AZoom);
    TGeoPoint Center() const;
    void SetCenter(const TGeoPoint &ACenter);
    TMapSource MapSource() const;
    void SetMapSource(const TMapSource &ASource);
    TMapInteractionMode InteractionMode() const { return FInteractionMode; }
    void SetInteractionMode(TMapInteractionMode AMode) { FInteractionMode = AMode; }
    bool ShowScaleBar() const { return FShowScaleBar; }
    void SetShowScaleBar(bool AValue);
    // The SK-42 kilometre grid, drawn over the tiles and under everything else (off at first).
    bool ShowKmGrid() const { return FShowKmGrid; }
    void SetShowKmGrid(bool AValue);
    TKmGridOverlay *KmGrid() const { return FKmGrid.get(); }
    TMapViewport *Viewport() const { return FViewport.get(); }
    TTileDownloader *Downloader() const { return FDownloader.get(); }
    TTileCacheManager *CacheManager() const { return FCacheManager.get(); }
    TGeoPoint LongTapPoint() const { return FLongTapPoint; }
    // A press held still for kLongPressMs opens the long-tap menu while it is held: once per
    // press, from a finger, the mouse or a pen alike. The right button (the mouse's, or the one a
    // pen held on a Windows tablet turns into) opens it at once; the right click the platform
    // makes when a pen whose hold already opened the menu is lifted opens nothing more.
    static constexpr qint64 kLongPressMs = 500;
    bool LongPressPending() const;

    // Picking an area: the next drag over the map draws a rectangle instead of moving the map, and
    // on release ADone gets its corners (north-west, south-east) and the map pans again. A drag
    // shorter than kMinPickPx either way is taken back; the long-tap menu waits meanwhile.
    static constexpr double kMinPickPx = 16.0;
    void StartAreaPick(TAreaPickedEvent ADone);
    void CancelAreaPick();
    bool PickingArea() const { return bool(FAreaPicked); }
    QRectF PickRect() const { return FPickRect; }

    TMapTapEvent OnMapTap;
    TZoomChangedEvent OnZoomChanged;
    TCenterChangedEvent OnCenterChanged;
    TShowContextMenuEvent OnShowContextMenu;

    // Milliseconds of a monotonic clock; tests put a clock of their own in place.
    void SetClock(std::function<qint64()> AClock) { FClock = std::move(AClock); }

    // Touch gestures, as delivered by the gesture events (positions in control coordinates).
    void GestureZoom(Qt::GestureState AState, double ADistance);
    void GesturePan(Qt::GestureState AState, const QPointF &ALocation);
    void GestureDoubleTap(const QPointF &ALocation);

    static Qt::GestureType DoubleTapGestureType();

protected:
    bool event(QEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void wheelEvent(QWheelEvent *AEvent) override;
    void contextMenuEvent(QContextMenuEvent *AEvent) override;

private:
    void CreateComponents(const QString &ACacheDir);
    void ViewportInvalidated();
    bool GestureEvent(QGestureEvent *AEvent);
    void Repaint() { update(); }
    qint64 Now() const;
    void SingleClick(const QPointF &AScreen, const TGeoPoint &AGeo);
    void LongPress(const QPointF &AScreen);

    // Owned parts, freed in reverse order of declaration (user layer first, cache manager last).
    std::unique_ptr<TTileCacheManager> FCacheManager;
    std::unique_ptr<TTileDownloader> FDownloader;
    std::unique_ptr<TMapViewport> FViewport;
    std::unique_ptr<TWaypointManager> FWaypointMgr;
    std::unique_ptr<TGPSServiceBase> FGPSService;
    std::unique_ptr<TTrackRecorder> FTracker;
    std::unique_ptr<TOverlayRenderer> FOverlay;
    std::unique_ptr<TMeasureTool> FMeasureTool;
    std::unique_ptr<TAreaMeasureTool> FAreaTool;
    std::unique_ptr<TUserObjectManager> FUserLayer;
    std::unique_ptr<TKmGridOverlay> FKmGrid;

    TMapInteractionMode FInteractionMode = mimPan;
    qint64 FLastTapTime = 0;
    QPointF FMouseDownPoint;
    bool FIsMouseDown = false;
    bool FHasMoved = false;
    bool FMouseFromTouch = false;
    qint64 FMouseDownTime = 0;
    static constexpr int kWheelNotch = 120;   // angle delta of one notch of a mouse wheel
    int FWheelRest = 0;                        // parts of a notch not yet turned into a level
    QTimer *FLongPressTimer = nullptr;
    bool FLongPressDone = false;       // this press (or the last one) has opened the menu
    qint64 FLongPressReleasedAt = 0;   // when that press ended
    bool FShowScaleBar = true;
    bool FShowKmGrid = false;
    QRectF FLastMeasureBinRect;
    QPointF FLastMeasurePointScreen;
    QRectF FLastAreaBinRect;
    QPointF FLastAreaPointScreen;
    TGeoPoint FLongTapPoint;
    QPointF FGesturePanStart;
    std::function<qint64()> FClock;
    TAreaPickedEvent FAreaPicked;
    bool FPickDragging = false;
    QPointF FPickStart;
    QRectF FPickRect;
};
