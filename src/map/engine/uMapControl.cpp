/*
 * Builds the map widget and turns user input into map actions. CreateComponents wires tile caches,
 * downloader, viewport, GPS, track, waypoints, measuring tools, user layer and km grid, each
 * handed pointers to objects made before it. paintEvent draws them in layers: the ground (with the
 * km grid baked into tile pictures when it is on), the overlay, the two measure tools, the user
 * layer, then the area-pick rectangle. A left press starts a pan and a single-shot long-press
 * timer. Release decides between long press, double click and single click by times from Now(),
 * while touch double taps come through a gesture recognizer registered once. While PickingArea()
 * holds, the mouse draws a rectangle instead of panning.
 */
#include "uMapControl.h"
#include "MapDraw.h"

#include "AtomicFile.h"
#include "Dialogs.h"
#include "MapClip.h"
#include "TextFile.h"
#include "MapErrors.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QGestureEvent>
#include <QGestureRecognizer>
#include <QGuiApplication>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QContextMenuEvent>
#include <QPointer>
#include <QStyleHints>
#include <QTouchEvent>
#include <QWheelEvent>
#include <cmath>

namespace {

// Checked per axis in mouseMoveEvent: a press at (100,100) moved to (103,105) turns into a drag,
// since y differs by 5.
constexpr int kMoveThreshold = 4;       // pixels before a press becomes a drag
// Two short releases less than this apart make a double click; it is also the window after a long
// press in which a following context menu event is ignored.
constexpr qint64 kDoubleClickMs = 300;
// Limit for both measure tools; the "25 точек" confirm texts in SingleClick repeat this number.
constexpr int kMeasureMaxPoints = 25;
// A pinch reports a scale factor; the viewport wants finger distances. Distances measured from
// this nominal start keep the ratio, which is all the zoom depends on.
constexpr double kPinchBaseDistance = 100.0;

// The first call starts the timer, so every later value counts from that first call.
qint64 monotonicMs()
{
    // A static local initialised by a lambda is set up once, and C++ makes that initialisation
    // thread-safe.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Offset so that "no tap yet" (time 0) lies far in the past.
    return timer.elapsed() + 1000000;
}

// Double tap on a touch screen: two short single-finger taps close in time and place, with the
// platform's own double-click interval and distance.
class TDoubleTapGesture : public QGesture
{
public:
    using QGesture::QGesture;
    QPointF Position;   // where the second tap landed, in target coordinates
    // LastType and LastTimestamp identify the last event handled, so that its second copy can be
    // dropped in recognize.
    QEvent::Type LastType = QEvent::None;
    quint64 LastTimestamp = 0;
    QGestureRecognizer::Result LastResult = QGestureRecognizer::Ignore;
};

class TDoubleTapRecognizer : public QGestureRecognizer
{
public:
    // Turns on touch events for a widget target, so that touches reach recognize at all.
    QGesture *create(QObject *target) override
    {
        if (auto *w = qobject_cast<QWidget *>(target))
            w->setAttribute(Qt::WA_AcceptTouchEvents);
        return new TDoubleTapGesture(target);
    }

    // Filters out non-pointer events and repeated deliveries, then lets Step drive the tap state
    // machine.
    Result recognize(QGesture *state, QObject *watched, QEvent *event) override
    {
        auto *g = static_cast<TDoubleTapGesture *>(state);
        if (!event || !event->isPointerEvent())
            return Ignore;
        // The gesture manager hands each touch over twice (for the window and for the widget,
        // as two event objects); a repeat has the same type and time stamp.
        const auto *pe = static_cast<QPointerEvent *>(event);
        if (event->type() == g->LastType && pe->timestamp() == g->LastTimestamp)
            return Ignore;
        g->LastType = event->type();
        g->LastTimestamp = pe->timestamp();
        g->LastResult = Step(g, watched, event);
        return g->LastResult;
    }

private:
    // Per watched object: a one-finger TouchBegin sets Taps 0, its TouchEnd sets Taps 1 and notes
    // time and place; a new TouchBegin soon and near enough sets Taps 2, and the TouchEnd after it
    // finishes the gesture.
    Result Step(TDoubleTapGesture *g, QObject *watched, QEvent *event)
    {
        // operator[] creates a fresh TapState for an object seen for the first time.
        TapState &s = FStates[watched];
        switch (event->type()) {
        case QEvent::TouchBegin: {
            const auto *te = static_cast<QTouchEvent *>(event);
            // A second finger means a pinch or pan, so the candidate tap is dropped and the
            // gesture cancelled.
            if (te->points().size() != 1) {
                s = TapState{};
                return CancelGesture;
            }
            const QPointF pos = te->points().first().position();
            const qint64 now = monotonicMs();
            const QStyleHints *hints = QGuiApplication::styleHints();
            // The place tolerance is four times the platform double-click distance, at least 20
            // px: a distance of 5 gives 20 px, a distance of 10 gives 40 px.
            const bool second = s.Taps == 1 && now - s.LastEnd <= hints->mouseDoubleClickInterval()
                                && QLineF(pos, s.LastPos).length() <= std::max(20, hints->mouseDoubleClickDistance() * 4);
            s.Taps = second ? 2 : 0;
            s.Down = pos;
            s.LastPos = pos;
            return MayBeGesture;
        }
        case QEvent::TouchUpdate: {
            const auto *te = static_cast<QTouchEvent *>(event);
            // A finger that slides more than twice the start-drag distance from where it landed is
            // no tap: with a start-drag distance of 10, 20 px is the limit.
            if (te->points().size() != 1
                || QLineF(te->points().first().position(), s.Down).length() > 2 * QGuiApplication::styleHints()->startDragDistance()) {
                s = TapState{};
                return CancelGesture;
            }
            return MayBeGesture;
        }
        case QEvent::TouchEnd: {
            const auto *te = static_cast<QTouchEvent *>(event);
            // An end event without points falls back to where the finger went down.
            const QPointF pos = te->points().isEmpty() ? s.Down : te->points().first().position();
            if (s.Taps == 2) {
                s = TapState{};
                g->Position = pos;
                // The hot spot is in global coordinates and is set only when the end event carries
                // a point.
                if (!te->points().isEmpty())
                    g->setHotSpot(te->points().first().globalPosition());
                return FinishGesture;
            }
            // Any end that did not finish a double tap becomes the first tap of a new pair.
            s.Taps = 1;
            s.LastEnd = monotonicMs();
            s.LastPos = pos;
            return MayBeGesture;
        }
        case QEvent::TouchCancel:
            s = TapState{};
            return CancelGesture;
        default:
            return Ignore;
        }
    }

    struct TapState {
        int Taps = 0;          // 0: none, 1: one tap ended, 2: the second is down
        qint64 LastEnd = 0;
        QPointF LastPos;
        QPointF Down;
    };
    // State per watched object, kept between events of separate taps.
    QHash<QObject *, TapState> FStates;
};

// Constants below are written as 0xAARRGGBB; 0x44000000 is black with alpha 0x44.
QColor argb(quint32 c)
{
    return QColor::fromRgba(c);
}

} // namespace

// Both grabGesture in the constructor and GestureEvent use this type, so registration happens
// once, on the first call.
Qt::GestureType TMapControl::DoubleTapGestureType()
{
    // The gesture framework takes ownership of the registered recognizer.
    static const Qt::GestureType type = QGestureRecognizer::registerRecognizer(new TDoubleTapRecognizer);
    return type;
}

// ---------------------------------------------------------------- overlay

TOverlayRenderer::TOverlayRenderer(TWaypointManager *AWaypointMgr, TTrackRecorder *ATracker)
    : FWaypointMgr(AWaypointMgr), FTracker(ATracker)
{
}

// From the first fix on, Render draws the position marker.
void TOverlayRenderer::UpdatePosition(const TTrackPoint &APoint)
{
    FCurrentPos = APoint.Position;
    FHasPosition = true;
}

// Later layers are drawn on top: the track under the waypoints, the position marker above both.
void TOverlayRenderer::Render(QPainter &ACanvas, const TMapViewport &AViewport)
{
    if (FShowTrack)
        RenderTrack(ACanvas, AViewport);
    if (FShowWaypoints)
        RenderWaypoints(ACanvas, AViewport);
    if (FHasPosition)
        RenderPosition(ACanvas, AViewport);
}

void TOverlayRenderer::RenderTrack(QPainter &ACanvas, const TMapViewport &AViewport)
{
    if (!FTracker)
        return;
    const auto &points = FTracker->Points();
    // A line needs two points; with fewer nothing is drawn.
    if (points.size() < 2)
        return;
    QPolygonF screen;
    screen.reserve(qsizetype(points.size()));
    for (const TTrackPoint &p : points)
        screen.append(AViewport.GeoToScreen(p.Position));
    // MapClip limits the polyline to the view rectangle; an empty path means no part of the track
    // is in view.
    const QPainterPath path = MapClip::PolylinePath(screen, MapClip::ViewRect(AViewport.State().ScreenSize));
    if (path.isEmpty())
        return;
    ACanvas.save();
    ACanvas.setRenderHint(QPainter::Antialiasing, true);
    ACanvas.setBrush(Qt::NoBrush);
    ACanvas.setOpacity(0.5);
    // A 5 px dark stroke at half opacity is drawn first, then the 3.5 px blue line over it, which
    // leaves a thin shadow at each side.
    ACanvas.setPen(QPen(argb(0x44000000), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    ACanvas.drawPath(path);
    ACanvas.setOpacity(1.0);
    ACanvas.setPen(QPen(argb(0xFF1565C0), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    ACanvas.drawPath(path);
    ACanvas.restore();
}

void TOverlayRenderer::RenderWaypoints(QPainter &ACanvas, const TMapViewport &AViewport)
{
    if (!FWaypointMgr)
        return;
    const double W = AViewport.State().ScreenSize.width(), H = AViewport.State().ScreenSize.height();
    const double r = 10;
    ACanvas.save();
    ACanvas.setRenderHint(QPainter::Antialiasing, true);
    for (const TWaypoint *wp : FWaypointMgr->Waypoints()) {
        const QPointF s = AViewport.GeoToScreen(wp->Position());
        const double x = s.x(), y = s.y();
        // Markers more than 10 px (one radius) outside the view are skipped; ones cut by the edge
        // are still drawn.
        if (x < -10 || x > W + 10 || y < -10 || y > H + 10)
            continue;
        ACanvas.setOpacity(0.4);
        ACanvas.setPen(Qt::NoPen);
        ACanvas.setBrush(argb(0x55000000));
        // The shadow disc is offset 1 px right and down from the marker.
        ACanvas.drawEllipse(QRectF(QPointF(x - r + 1, y - r + 1), QPointF(x + r + 1, y + r + 1)));
        ACanvas.setOpacity(1.0);
        ACanvas.setBrush(argb(wp->Color()));
        ACanvas.setPen(QPen(Qt::white, 2));
        ACanvas.drawEllipse(QPointF(x, y), r, r);
        const QString name = wp->Name();
        if (!name.isEmpty()) {
            // The marker itself shows only the first letter of the name, in upper case.
            MapDraw::SetFontSize(ACanvas, TouchScroll::kMinTextPx, true);
            ACanvas.setPen(Qt::white);
            ACanvas.drawText(QRectF(x - r, y - r, 2 * r, 2 * r), Qt::AlignCenter | Qt::TextDontClip,
                             name.left(1).toUpper());
            // From zoom 13 on, the full name is drawn under the marker in a 120 px wide box, with
            // a halo so it reads on any ground.
            if (AViewport.Zoom() >= 13) {
                MapDraw::SetFontSize(ACanvas, 12);
                MapDraw::HaloText(ACanvas, QRectF(QPointF(x - 60, y + 12), QPointF(x + 60, y + 30)),
                                  Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, name);
            }
        }
    }
    ACanvas.restore();
}

void TOverlayRenderer::RenderPosition(QPainter &ACanvas, const TMapViewport &AViewport)
{
    const QPointF s = AViewport.GeoToScreen(FCurrentPos);
    // A fixed 15 m radius turned into pixels: if MetersPerPixel gives 2 at this zoom and latitude,
    // the circle is 7.5 px, hidden under the 10 px dot.
    const double accuracy = 15.0 / MetersPerPixel(AViewport.Zoom(), FCurrentPos.Lat);
    ACanvas.save();
    ACanvas.setRenderHint(QPainter::Antialiasing, true);
    ACanvas.setPen(Qt::NoPen);
    ACanvas.setOpacity(0.5);
    ACanvas.setBrush(argb(0x220070C0));
    ACanvas.drawEllipse(s, accuracy, accuracy);
    ACanvas.setOpacity(0.7);
    ACanvas.setBrush(Qt::NoBrush);
    ACanvas.setPen(QPen(argb(0x660070C0), 1));
    ACanvas.drawEllipse(s, accuracy, accuracy);
    ACanvas.setOpacity(1.0);
    ACanvas.setPen(Qt::NoPen);
    ACanvas.setBrush(Qt::white);
    // The white 10 px disc under the blue 8 px one leaves a 2 px white ring.
    ACanvas.drawEllipse(s, 10, 10);
    ACanvas.setBrush(argb(0xFF1976D2));
    ACanvas.drawEllipse(s, 8, 8);
    ACanvas.restore();
}

// ---------------------------------------------------------------- control

TMapControl::TMapControl(QWidget *AOwner, const QString &ACacheDir)
    : QWidget(AOwner), FClock(monotonicMs)
{
    // The widget promises to paint every pixel itself, so Qt does not clear the background before
    // paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Without tracking, mouseMoveEvent comes only while a button is held.
    setMouseTracking(false);
    CreateComponents(ACacheDir);
    grabGesture(Qt::PinchGesture);
    grabGesture(Qt::PanGesture);
    grabGesture(DoubleTapGestureType());
    // our own timer rather than Qt's hold gesture: that one also fires for the mouse, so a held
    // button opened the menu twice
    FLongPressTimer = new QTimer(this);
    // Started at each left press; it fires once, kLongPressMs later.
    FLongPressTimer->setSingleShot(true);
    FLongPressTimer->setInterval(int(kLongPressMs));
    connect(FLongPressTimer, &QTimer::timeout, this, [this] {
        // The press may have become a drag, an area pick or an already shown menu by the time the
        // timer fires, so the state is checked again.
        if (FIsMouseDown && !FHasMoved && !FPickDragging && !FLongPressDone)
            LongPress(FMouseDownPoint);
    });
}

// True between a plain left press and the long press, a drag or the release.
bool TMapControl::LongPressPending() const
{
    return FLongPressTimer->isActive();
}

// Marks the press as done, so mouseMoveEvent and mouseReleaseEvent ignore the rest of it; the menu
// gets the geographic point under the press.
void TMapControl::LongPress(const QPointF &AScreen)
{
    FLongPressTimer->stop();
    FLongPressDone = true;
    FLongTapPoint = FViewport->ScreenToGeo(AScreen);
    if (OnShowContextMenu)
        OnShowContextMenu(FLongTapPoint);
}

void TMapControl::contextMenuEvent(QContextMenuEvent *AEvent)
{
    AEvent->accept();
    if (PickingArea())
        return;
    // the right click a pen's hold becomes when it is lifted: its menu is open already
    if (FLongPressDone && (FIsMouseDown || Now() - FLongPressReleasedAt <= kDoubleClickMs))
        return;
    // A right click or menu key opens the same menu; the time is noted so a second menu event
    // right after it is ignored.
    LongPress(AEvent->pos());
    FLongPressReleasedAt = Now();
}

TMapControl::~TMapControl() = default;

// Order matters: the downloader takes the cache manager, the viewport the downloader, the tracker
// the GPS service, and the overlay the waypoint manager and tracker.
void TMapControl::CreateComponents(const QString &ACacheDir)
{
    FCacheManager = std::make_unique<TTileCacheManager>();
    FCacheManager->AddLayer(std::make_shared<TMemoryTileCache>(256, 64));
    // An empty directory selects the disk cache's default root.
    const QString dir = ACacheDir.isEmpty() ? TDiskTileCache::DefaultRoot() : ACacheDir;
    FCacheManager->AddLayer(std::make_shared<TDiskTileCache>(dir));

    FDownloader = std::make_unique<TTileDownloader>(FCacheManager.get(), 4);

    FViewport = std::make_unique<TMapViewport>(FDownloader.get());
    // Any change the viewport reports leads to a repaint.
    FViewport->OnInvalidate = [this] { ViewportInvalidated(); };

    FGPSService = CreateDefaultGPSService();
    FTracker = std::make_unique<TTrackRecorder>(FGPSService.get());
    // Each GPS fix goes to the tracker, the overlay and a repaint through GPSLocationChanged.
    FGPSService->OnLocation = [this](const TTrackPoint &p) { GPSLocationChanged(p); };
    FWaypointMgr = std::make_unique<TWaypointManager>();
    FOverlay = std::make_unique<TOverlayRenderer>(FWaypointMgr.get(), FTracker.get());
    FMeasureTool = std::make_unique<TMeasureTool>(kMeasureMaxPoints);
    FAreaTool = std::make_unique<TAreaMeasureTool>(kMeasureMaxPoints);
    FUserLayer = std::make_unique<TUserObjectManager>();
    FKmGrid = std::make_unique<TKmGridOverlay>();
}

void TMapControl::ViewportInvalidated()
{
    Repaint();
}

// Falls back to monotonicMs when FClock is empty; the constructor sets it to monotonicMs.
qint64 TMapControl::Now() const
{
    return FClock ? FClock() : monotonicMs();
}

// ---------------------------------------------------------------- operations

void TMapControl::ZoomIn()
{
    // Listeners get the zoom the viewport reports after the step, not a computed one.
    FViewport->ZoomIn();
    if (OnZoomChanged)
        OnZoomChanged(FViewport->Zoom());
}

void TMapControl::ZoomOut()
{
    FViewport->ZoomOut();
    if (OnZoomChanged)
        OnZoomChanged(FViewport->Zoom());
}

void TMapControl::FlyTo(const TGeoPoint &APoint, int ATargetZoom)
{
    // A target of 0 or less keeps the current zoom; the zoom is set before the pan.
    if (ATargetZoom > 0)
        FViewport->SetZoom(ATargetZoom);
    FViewport->PanTo(APoint);
    // Reports APoint itself, unlike SetCenter, which reports the viewport's center.
    if (OnCenterChanged)
        OnCenterChanged(APoint);
}

void TMapControl::ReloadTiles()
{
    // Setting the current source again, then emptying the download queue, makes the viewport ask
    // for its tiles anew.
    FViewport->SetMapSource(FViewport->GetMapSource());
    FDownloader->ClearQueue();
    Repaint();
}

void TMapControl::SetCacheLimits(int AMemMB, int ADiskMB)
{
    FCacheManager->SetMemoryCacheLimits(256, AMemMB);
    FCacheManager->SetDiskCacheLimits(ADiskMB);
}

void TMapControl::SetCacheMode(TCacheMode AMode)
{
    FDownloader->SetCacheMode(AMode);
}

void TMapControl::SetHillshade(bool AVisible, double AOpacity)
{
    FViewport->SetHillshade(AVisible, AOpacity);
}

int TMapControl::Zoom() const
{
    return FViewport->Zoom();
}

void TMapControl::SetZoom(int AZoom)
{
    FViewport->SetZoom(AZoom);
    if (OnZoomChanged)
        OnZoomChanged(FViewport->Zoom());
}

TGeoPoint TMapControl::Center() const
{
    return FViewport->Center();
}

void TMapControl::SetCenter(const TGeoPoint &ACenter)
{
    FViewport->SetCenter(ACenter);
    if (OnCenterChanged)
        OnCenterChanged(FViewport->Center());
}

TMapSource TMapControl::MapSource() const
{
    return FViewport->GetMapSource();
}

void TMapControl::SetMapSource(const TMapSource &ASource)
{
    FViewport->SetMapSource(ASource);
}

void TMapControl::SetShowScaleBar(bool AValue)
{
    // Setting the same value again does nothing, not even a repaint.
    if (AValue == FShowScaleBar)
        return;
    FShowScaleBar = AValue;
    FViewport->SetShowScaleBar(AValue);
    Repaint();
}

void TMapControl::SetShowKmGrid(bool AValue)
{
    if (AValue == FShowKmGrid)
        return;
    FShowKmGrid = AValue;
    if (!AValue)
        FKmGrid->Invalidate();   // its tile pictures are not needed until it is on again
    Repaint();
}

void TMapControl::CenterOnGPS()
{
    // Without a fix this does nothing.
    if (FGPSService->HasFix())
        FViewport->SetCenter(FGPSService->LastPoint().Position);
}

void TMapControl::StartTracking()
{
    FTracker->StartRecording();
}

void TMapControl::StopTracking()
{
    FTracker->StopRecording();
}

bool TMapControl::IsTracking() const
{
    return FTracker->IsRecording();
}

bool TMapControl::ExportTrackAsGPX(const QString &AFileName)
{
    // The GPX text gets a UTF-8 byte order mark in front and is written through atomicWrite.
    const QByteArray bytes = TextFile::utf8Bom() + FTracker->ExportGPX(QStringLiteral("My Track")).toUtf8();
    QString error;
    // A failed write throws with the file name and the error text, so the method returns only
    // true.
    if (!atomicWrite(AFileName, bytes, &error))
        throw EMapEngineError(QStringLiteral("Не удалось записать файл трека %1: %2").arg(AFileName, error));
    return true;
}

TWaypoint *TMapControl::AddWaypoint(const TGeoPoint &APos, const QString &AName)
{
    TWaypoint *wp = FWaypointMgr->AddWaypoint(APos, AName);
    Repaint();
    return wp;
}

void TMapControl::RemoveWaypoint(TWaypoint *AWaypoint)
{
    FWaypointMgr->RemoveWaypoint(AWaypoint);
    Repaint();
}

int TMapControl::LoadGPX(const QString &AFileName)
{
    // Returns the count ImportGPX reports and repaints so the new waypoints appear.
    const int n = FWaypointMgr->ImportGPX(AFileName);
    Repaint();
    return n;
}

void TMapControl::SaveWaypointsGPX(const QString &AFileName)
{
    FWaypointMgr->ExportGPX(AFileName, {});
}

void TMapControl::ClearMeasurePoints()
{
    FMeasureTool->Clear();
    Repaint();
}

void TMapControl::CompleteAreaPolygon()
{
    // Closing needs at least three points and area mode.
    if (FInteractionMode != mimArea || FAreaTool->Count() <= 2)
        return;
    FAreaTool->ClosePolygon();
    Repaint();
}

void TMapControl::GPSLocationChanged(const TTrackPoint &APoint)
{
    FTracker->HandleLocation(APoint);
    FOverlay->UpdatePosition(APoint);
    Repaint();
}

// ---------------------------------------------------------------- painting

void TMapControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // One projection of the viewport's current state serves all layers of this paint.
    const TViewportProjection projection(*FViewport);
    // With the grid on and prepared, its lines go into each tile picture through the callback, its
    // labels above the ground, and the viewport's decorations above the labels.
    if (FShowKmGrid && FKmGrid->Prepare(projection)) {
        // the grid goes into the tiles' pictures (drawn once per tile), its labels over them
        FViewport->RenderGround(p, [this](const TTileCoord &ATile, const QImage &APicture) {
            return FKmGrid->TilePicture(ATile, APicture);
        });
        FKmGrid->RenderLabels(p);
        FViewport->RenderDecorations(p);
    } else {
        FViewport->Render(p);
    }
    FOverlay->Render(p, *FViewport);
    // SingleClick tests taps against FLastMeasureBinRect and FLastAreaBinRect, the rectangles
    // handed to the tools here.
    FMeasureTool->Render(&p, &projection, FLastMeasurePointScreen, FLastMeasureBinRect);
    // save and restore around the area tool keep painter state sane even if it throws halfway
    // through drawing.
    p.save();
    try {
        FAreaTool->Render(&p, &projection, FLastAreaPointScreen, FLastAreaBinRect);
    } catch (...) {
        // a drawing error of the area tool must not take the map down
    }
    p.restore();
    FUserLayer->Render(&p, &projection);
    // The pick rectangle is drawn last, over every other layer.
    if (FPickDragging && !FPickRect.isEmpty()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(QColor(0, 90, 200), 2));
        p.setBrush(QColor(0, 120, 215, 50));
        p.drawRect(FPickRect);
    }
}

// Stores the callback and clears any rectangle; the next left press then draws a rectangle instead
// of panning.
void TMapControl::StartAreaPick(TAreaPickedEvent ADone)
{
    FAreaPicked = std::move(ADone);
    FPickDragging = false;
    FPickRect = QRectF();
}

// Drops the callback and the press, so the next move or release of this press falls to the base
// class.
void TMapControl::CancelAreaPick()
{
    FAreaPicked = nullptr;
    FPickDragging = false;
    FPickRect = QRectF();
    FIsMouseDown = false;
    update();
}

void TMapControl::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    FViewport->Resize(width(), height());
}

// ---------------------------------------------------------------- mouse and wheel

void TMapControl::mousePressEvent(QMouseEvent *AEvent)
{
    // Other buttons go to the base class, which lets a right click become a context menu event.
    if (AEvent->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(AEvent);
        return;
    }
    FMouseDownPoint = AEvent->position();
    FMouseDownTime = Now();
    FIsMouseDown = true;
    FHasMoved = false;
    FLongPressDone = false;
    // Presses made from touch are marked so that a double tap is left to the double-tap gesture.
    FMouseFromTouch = AEvent->source() != Qt::MouseEventNotSynthesized;
    // In pick mode the press starts a rectangle; no pan and no long-press timer.
    if (PickingArea()) {
        FPickDragging = true;
        FPickStart = FMouseDownPoint;
        FPickRect = QRectF(FPickStart, FPickStart);
        return;
    }
    // The pan starts at the press point, but mouseMoveEvent forwards moves only after the
    // threshold is passed.
    FViewport->StartPan(FMouseDownPoint);
    FLongPressTimer->start();
}

void TMapControl::mouseMoveEvent(QMouseEvent *AEvent)
{
    if (!FIsMouseDown) {
        QWidget::mouseMoveEvent(AEvent);
        return;
    }
    const QPointF p = AEvent->position();
    if (FPickDragging) {
        // The rectangle is normalised for any drag direction and clipped to the widget.
        FPickRect = QRectF(FPickStart, p).normalized().intersected(QRectF(rect()));
        update();
        return;
    }
    if (FLongPressDone)
        return;   // the menu is open: the finger resting on the map moves nothing
    if (!FHasMoved && (std::abs(p.x() - FMouseDownPoint.x()) > kMoveThreshold || std::abs(p.y() - FMouseDownPoint.y()) > kMoveThreshold)) {
        FHasMoved = true;
        FLongPressTimer->stop();
    }
    // StartPan had the press point, UpdatePan gets the current one.
    if (FHasMoved)
        FViewport->UpdatePan(p);
}

void TMapControl::mouseReleaseEvent(QMouseEvent *AEvent)
{
    // Releases of other buttons, or of a press already taken over by CancelAreaPick, go to the
    // base class.
    if (AEvent->button() != Qt::LeftButton || !FIsMouseDown) {
        QWidget::mouseReleaseEvent(AEvent);
        return;
    }
    const QPointF p = AEvent->position();
    if (FPickDragging) {
        FPickDragging = false;
        FIsMouseDown = false;
        const QRectF r = QRectF(FPickStart, p).normalized().intersected(QRectF(rect()));
        FPickRect = QRectF();
        update();
        // A rectangle smaller than kMinPickPx on either side is dropped and the callback stays
        // set, so the user can drag again.
        if (r.width() >= kMinPickPx && r.height() >= kMinPickPx) {
            // The callback is taken out of the member before it runs, so a new StartAreaPick
            // inside it is not undone.
            const TAreaPickedEvent done = std::move(FAreaPicked);
            FAreaPicked = nullptr;
            done(FViewport->ScreenToGeo(r.topLeft()), FViewport->ScreenToGeo(r.bottomRight()));
        }
        return;
    }
    FViewport->EndPan();
    FIsMouseDown = false;
    FLongPressTimer->stop();
    const qint64 now = Now();
    const qint64 held = now - FMouseDownTime;
    // A release after a long press only records its time, which contextMenuEvent uses to ignore
    // the matching menu event.
    if (FLongPressDone) {
        FLongPressReleasedAt = now;
        return;
    }
    if (FHasMoved)
        return;
    const TGeoPoint geo = FViewport->ScreenToGeo(p);
    if (held >= kLongPressMs) {   // held long, but the timer had no chance to run
        LongPress(p);
        FLongPressReleasedAt = now;
        return;
    }
    // FLastTapTime moves on every short tap, so quick taps at 1000, 1200 and 1350 ms each count as
    // a double after the first.
    const bool isDouble = now - FLastTapTime < kDoubleClickMs;
    FLastTapTime = now;
    if (isDouble) {
        if (FMouseFromTouch)
            return;   // the double-tap gesture zooms
        // The geographic point was taken before the zoom, so the map zooms in centred on the
        // clicked spot.
        FViewport->ZoomIn();
        FViewport->SetCenter(geo);
        return;
    }
    SingleClick(p, geo);
}

void TMapControl::SingleClick(const QPointF &AScreen, const TGeoPoint &AGeo)
{
    switch (FInteractionMode) {
    case mimPan:
        if (OnMapTap)
            OnMapTap(AGeo);
        break;
    case mimAddWaypoint: {
        TWaypoint *wp = FWaypointMgr->AddWaypoint(AGeo, QString());
        if (OnWaypointAdded)
            OnWaypointAdded(wp);
        Repaint();
        break;
    }
    case mimMeasure:
        // A tap on the bin drawn by the tool clears it and goes back to pan mode.
        if (FMeasureTool->Count() >= 1 && FLastMeasureBinRect.contains(AScreen)) {
            ClearMeasurePoints();
            FInteractionMode = mimPan;
            Repaint();
            return;
        }
        // AddPoint returns false at the point limit; declining the dialog keeps the points and the
        // mode.
        if (!FMeasureTool->AddPoint(AGeo)) {
            if (Dialogs::confirm(this, QStringLiteral("Достигнут лимит в 25 точек. Очистить?"))) {
                ClearMeasurePoints();
                FInteractionMode = mimPan;
            }
        }
        Repaint();
        break;
    case mimArea:
        if (FAreaTool->Count() >= 1 && FLastAreaBinRect.contains(AScreen)) {
            FAreaTool->Clear();
            FInteractionMode = mimPan;
            Repaint();
            return;
        }
        bool added = true;
        // If AddPoint throws, added stays true, so no limit dialog appears.
        try {
            added = FAreaTool->AddPoint(AGeo);
        } catch (...) {
            // an area tool that cannot take the point leaves things as they are
        }
        if (!added) {
            if (Dialogs::confirm(this, QStringLiteral("Достигнут лимит в 25 точек. Очистить?"))) {
                FAreaTool->Clear();
                FInteractionMode = mimPan;
            }
        }
        Repaint();
        break;
    }
}

void TMapControl::wheelEvent(QWheelEvent *AEvent)
{
    // a wheel's notch is 120; a touchpad or a pinch on it sends many small parts of one: they add
    // up, and each whole notch is one level
    const int delta = AEvent->angleDelta().y() != 0 ? AEvent->angleDelta().y() : AEvent->angleDelta().x();
    AEvent->accept();
    FWheelRest += delta;
    // Parts of 40, 40 and 50 leave a rest of 130: one step, rest 10. Division truncates toward
    // zero, so -130 gives -1 step and a rest of -10.
    const int steps = FWheelRest / kWheelNotch;
    FWheelRest -= steps * kWheelNotch;
    if (steps == 0)
        return;
    for (int i = 0; i < std::abs(steps); ++i) {
        if (steps > 0)
            FViewport->ZoomIn();
        else
            FViewport->ZoomOut();
    }
    // One notice after all steps, with the final zoom.
    if (OnZoomChanged)
        OnZoomChanged(FViewport->Zoom());
}

// ---------------------------------------------------------------- touch gestures

bool TMapControl::event(QEvent *AEvent)
{
    // Gesture events go to GestureEvent; everything else takes the normal path.
    if (AEvent->type() == QEvent::Gesture)
        return GestureEvent(static_cast<QGestureEvent *>(AEvent));
    return QWidget::event(AEvent);
}

// One event may carry several gestures; each is handled and accepted, and the event counts as
// handled in every case.
bool TMapControl::GestureEvent(QGestureEvent *AEvent)
{
    if (auto *pinch = static_cast<QPinchGesture *>(AEvent->gesture(Qt::PinchGesture))) {
        // A total scale of 1.5 gives a distance of 150 against the start of 100, the same ratio
        // the viewport zooms by.
        GestureZoom(pinch->state(), kPinchBaseDistance * pinch->totalScaleFactor());
        AEvent->accept(pinch);
    }
    if (auto *pan = static_cast<QPanGesture *>(AEvent->gesture(Qt::PanGesture))) {
        // The pan's start point is the hot spot in widget coordinates minus the offset so far;
        // later points are that start plus the offset.
        if (pan->state() == Qt::GestureStarted)
            FGesturePanStart = mapFromGlobal(pan->hotSpot()) - pan->offset();
        GesturePan(pan->state(), FGesturePanStart + pan->offset());
        AEvent->accept(pan);
    }
    if (auto *tap = static_cast<TDoubleTapGesture *>(AEvent->gesture(DoubleTapGestureType()))) {
        // Only a finished double tap zooms; earlier states are just accepted.
        if (tap->state() == Qt::GestureFinished)
            GestureDoubleTap(tap->Position);
        AEvent->accept(tap);
    }
    return true;
}

void TMapControl::GestureZoom(Qt::GestureState AState, double ADistance)
{
    // Any pinch state stops a pending long press.
    FLongPressTimer->stop();   // two fingers: a pinch, not a hold
    if (AState == Qt::GestureStarted)
        FViewport->StartPinch(ADistance);
    else if (AState == Qt::GestureUpdated || AState == Qt::GestureFinished)
        FViewport->UpdatePinch(ADistance);
}

void TMapControl::GesturePan(Qt::GestureState AState, const QPointF &ALocation)
{
    FLongPressTimer->stop();
    // A cancelled pan ends the pan like a finished one.
    if (AState == Qt::GestureStarted)
        FViewport->StartPan(ALocation);
    else if (AState == Qt::GestureFinished || AState == Qt::GestureCanceled)
        FViewport->EndPan();
    else
        FViewport->UpdatePan(ALocation);
    // Listeners hear the center after every pan step, not only at its end.
    if (OnCenterChanged)
        OnCenterChanged(FViewport->Center());
}

void TMapControl::GestureDoubleTap(const QPointF &ALocation)
{
    // The point is taken before the zoom, so it stays the center afterwards.
    const TGeoPoint p = FViewport->ScreenToGeo(ALocation);
    FViewport->ZoomIn();
    FViewport->SetCenter(p);
    if (OnZoomChanged)
        OnZoomChanged(FViewport->Zoom());
}
