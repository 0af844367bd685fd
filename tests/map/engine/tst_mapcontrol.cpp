#include "TestSupport.h"
#include "MapTestTiles.h"
#include "uMapControl.h"
#include "Dialogs.h"
#include "MapDraw.h"
#include "MapErrors.h"
#include "uUserObjects.h"
#include "ServiceUrls.h"
#include "TestHttpServer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPointingDevice>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

// A control at the window size of the map form, with a clock the test moves by hand.
struct ControlRig {
    QTemporaryDir cacheDir;
    TMapControl ctl{nullptr, cacheDir.path()};
    qint64 clock = 5'000'000;
    int taps = 0, menus = 0, zoomEvents = 0, centreEvents = 0;
    int lastZoom = -1;
    TGeoPoint lastTap, lastMenu;

    explicit ControlRig(bool show = true)
    {
        ctl.SetCacheMode(cmCacheOnly);
        ctl.SetClock([this] { return clock; });
        ctl.OnMapTap = [this](const TGeoPoint &p) { ++taps; lastTap = p; };
        ctl.OnShowContextMenu = [this](const TGeoPoint &p) { ++menus; lastMenu = p; };
        ctl.OnZoomChanged = [this](int z) { ++zoomEvents; lastZoom = z; };
        ctl.OnCenterChanged = [this](const TGeoPoint &) { ++centreEvents; };
        ctl.resize(410, 650);
        if (show) {
            ctl.show();
            QVERIFY(QTest::qWaitForWindowExposed(&ctl));
        }
    }
    // press, optional moves, release after heldMs of the test clock
    void click(QPoint at, qint64 heldMs = 80, QList<QPoint> moves = {})
    {
        QTest::mousePress(&ctl, Qt::LeftButton, {}, at);
        for (const QPoint &m : moves)
            QTest::mouseMove(&ctl, m);
        clock += heldMs;
        QTest::mouseRelease(&ctl, Qt::LeftButton, {}, moves.isEmpty() ? at : moves.last());
    }
};

// Both coordinates of a point within eps degrees (a failure prints the values).
#define COMPARE_GEO_NEAR(actual, expected, eps)                \
    do {                                                       \
        KV_COMPARE_NEAR((actual).Lat, (expected).Lat, (eps));  \
        KV_COMPARE_NEAR((actual).Lon, (expected).Lon, (eps));  \
    } while (false)

// A tile server on loopback answering "/<z>/<x>/<y>.png" with the test tiles of the given
// colour scheme. The tiles are made beforehand on this thread; the server only hands them out.
struct TileServer {
    TestHttpServer http;
    QHash<QString, QByteArray> tiles;

    TileServer(const QVector<TVisibleTile> &wanted, int variant)
    {
        for (const TVisibleTile &t : wanted)
            tiles.insert(QStringLiteral("/%1/%2/%3.png").arg(t.Tile.Z).arg(t.Tile.X).arg(t.Tile.Y), MapTestTiles::png(t.Tile, variant));
        const auto *table = &tiles;
        http.route(QStringLiteral("/"), [table](const TestHttpServer::Request &r) {
            TestHttpServer::Response resp;
            const auto it = table->constFind(r.path);
            if (it == table->constEnd()) {
                resp.status = 404;
                resp.reason = "Not Found";
                return resp;
            }
            resp.contentType = "image/png";
            resp.body = *it;
            return resp;
        });
    }
};

bool allVisibleDrawn(TMapViewport &v)
{
    for (const TVisibleTile &t : v.GetVisibleTiles())
        if (!v.HasBitmap(t.Tile))
            return false;
    return true;
}

} // namespace

class TestMapControl : public QObject
{
    Q_OBJECT
private slots:
    void mouseClickDragAndLongPress_data();
    void mouseClickDragAndLongPress();
    void doubleClick_data();
    void doubleClick();
    void rightButtonOpensTheMenu();
    void attributionWrittenOnce_data();
    void attributionWrittenOnce();
    void mapTextNeverUnder11Px();
    void longPressOpensTheMenuOnce_data();
    void longPressOpensTheMenuOnce();
    void wheel_data();
    void wheel();
    void zoomAndCentreProperties();
    void gestures();
    void touchDoubleTapZoomsOnce();
    void showScaleBarRepaintsOnlyOnChange();
    void tilesFromLoopbackServerFillTheView();
    void tilesOfThePreviousSourceAreNotDrawn();
    void measureModeClicksAndClearButton_data();
    void measureModeClicksAndClearButton();
    void measureLimitAsksToClear_data();
    void measureLimitAsksToClear();
    void completeAreaPolygonNeedsAreaModeAndThreePoints();
    void waypointModeAndOverlay();
    void gpsPositionAndTrack();
};

void TestMapControl::mouseClickDragAndLongPress_data()
{
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<int>("heldMs");
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("menus");
    QTest::addColumn<QPoint>("centreShift");   // how far the map moved under the pointer
    const QPoint at(200, 300);
    QTest::newRow("click") << QList<QPoint>{} << 80 << 1 << 0 << QPoint();
    QTest::newRow("3 px drag is a click") << QList<QPoint>{at + QPoint(3, -3)} << 80 << 1 << 0 << QPoint();
    QTest::newRow("4 px is still a click") << QList<QPoint>{at + QPoint(4, 4)} << 80 << 1 << 0 << QPoint();
    QTest::newRow("5 px drag pans, no click") << QList<QPoint>{at + QPoint(5, 0)} << 80 << 0 << 0 << QPoint(5, 0);
    QTest::newRow("drag back and forth pans from the press point")
        << QList<QPoint>{at + QPoint(2, 0), at + QPoint(40, 10), at + QPoint(30, -20)} << 80 << 0 << 0 << QPoint(30, -20);
    QTest::newRow("long press 600 ms: menu only") << QList<QPoint>{} << 600 << 0 << 1 << QPoint();
    QTest::newRow("500 ms is a long press") << QList<QPoint>{} << 500 << 0 << 1 << QPoint();
    QTest::newRow("499 ms is a click") << QList<QPoint>{} << 499 << 1 << 0 << QPoint();
    QTest::newRow("long drag is a pan, not a menu") << QList<QPoint>{at + QPoint(0, 50)} << 900 << 0 << 0 << QPoint(0, 50);
}

void TestMapControl::mouseClickDragAndLongPress()
{
    QFETCH(QList<QPoint>, moves);
    QFETCH(int, heldMs);
    QFETCH(int, taps);
    QFETCH(int, menus);
    QFETCH(QPoint, centreShift);
    ControlRig rig;
    const QPoint at(200, 300);
    const TGeoPoint underPointer = rig.ctl.Viewport()->ScreenToGeo(at);
    const TGeoPoint underRelease = rig.ctl.Viewport()->ScreenToGeo(moves.isEmpty() ? at : moves.last());
    const TGeoPoint centre = rig.ctl.Center();
    rig.click(at, heldMs, moves);
    QCOMPARE(rig.taps, taps);
    QCOMPARE(rig.menus, menus);
    QCOMPARE(rig.zoomEvents, 0);
    QCOMPARE(rig.centreEvents, 0);   // dragging with the mouse raises no event
    if (taps)   // a click is where the button came up
        COMPARE_GEO_NEAR(rig.lastTap, underRelease, 1e-9);
    if (menus)
        COMPARE_GEO_NEAR(rig.lastMenu, underRelease, 1e-9);
    if (centreShift.isNull()) {
        COMPARE_GEO_NEAR(rig.ctl.Center(), centre, 1e-9);
    } else {
        // the point that was under the press is now under the release point
        const QPointF p = rig.ctl.Viewport()->GeoToScreen(underPointer);
        KV_COMPARE_NEAR(p.x(), (at + centreShift).x(), 1e-6);
        KV_COMPARE_NEAR(p.y(), (at + centreShift).y(), 1e-6);
    }
    QVERIFY(!rig.ctl.Viewport()->IsPanning());
}

void TestMapControl::doubleClick_data()
{
    QTest::addColumn<int>("gapMs");     // from the first release to the second release
    QTest::addColumn<bool>("isDouble");
    QTest::newRow("200 ms: double") << 200 << true;
    QTest::newRow("299 ms: double") << 299 << true;
    QTest::newRow("300 ms: two clicks") << 300 << false;
    QTest::newRow("1 s: two clicks") << 1000 << false;
}

void TestMapControl::doubleClick()
{
    QFETCH(int, gapMs);
    QFETCH(bool, isDouble);
    ControlRig rig;
    const QPoint first(150, 250), second(160, 255);
    const int zoom = rig.ctl.Zoom();
    rig.click(first, 50);
    const TGeoPoint secondGeo = rig.ctl.Viewport()->ScreenToGeo(second);
    rig.clock += gapMs - 50;
    rig.click(second, 50);
    if (isDouble) {
        QCOMPARE(rig.taps, 1);                     // the first click was a single click
        QCOMPARE(rig.ctl.Zoom(), zoom + 1);
        COMPARE_GEO_NEAR(rig.ctl.Center(), secondGeo, 1e-9);
        QCOMPARE(rig.zoomEvents, 0);               // no event for a mouse double click
    } else {
        QCOMPARE(rig.taps, 2);
        QCOMPARE(rig.ctl.Zoom(), zoom);
    }
}

// The right button (a mouse's, or a pen's barrel button) opens the menu where it was pressed and
// neither pans nor taps, even when dragged.
void TestMapControl::rightButtonOpensTheMenu()
{
    // through the window, as the platform delivers it: the press or release of the right button
    // becomes a context-menu event, whichever the platform's rule
    ControlRig rig;
    QWindow *window = rig.ctl.windowHandle();
    const TGeoPoint centre = rig.ctl.Center();
    const TGeoPoint pressed = rig.ctl.Viewport()->ScreenToGeo(QPointF(100, 100));
    QTest::mousePress(window, Qt::RightButton, {}, QPoint(100, 100));
    QTest::mouseRelease(window, Qt::RightButton, {}, QPoint(100, 100));
    QCOMPARE(rig.menus, 1);
    COMPARE_GEO_NEAR(rig.lastMenu, pressed, 1e-9);
    rig.clock += 2000;
    QTest::mousePress(window, Qt::RightButton, {}, QPoint(100, 100));
    QTest::mouseMove(window, QPoint(200, 200));
    rig.clock += 900;
    QTest::mouseRelease(window, Qt::RightButton, {}, QPoint(200, 200));
    QCOMPARE(rig.menus, 2);
    QCOMPARE(rig.taps, 0);
    COMPARE_GEO_NEAR(rig.ctl.Center(), centre, 1e-9);
}

void TestMapControl::attributionWrittenOnce_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("shown");
    QTest::newRow("(c)") << "(c) OpenStreetMap contributors" << "© OpenStreetMap contributors";
    QTest::newRow("(C)") << "(C) Esri" << "© Esri";
    QTest::newRow("©") << "© OpenTopoMap" << "© OpenTopoMap";
    QTest::newRow("none") << "MBTiles: район" << "© MBTiles: район";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("sign only") << " (c) " << "";
}

void TestMapControl::attributionWrittenOnce()
{
    QFETCH(QString, source);
    QFETCH(QString, shown);
    QCOMPARE(MapDraw::AttributionText(source), shown);
}

namespace {

// A paint device that draws nothing and keeps every text handed to it with its pixel size.
class TTextSpy : public QPaintDevice
{
public:
    struct Text {
        QString Value;
        int Px;
    };
    QList<Text> Texts;

    QPaintEngine *paintEngine() const override { return &FEngine; }

protected:
    int metric(PaintDeviceMetric AMetric) const override
    {
        switch (AMetric) {
        case PdmWidth: return 410;
        case PdmHeight: return 650;
        case PdmWidthMM: return 108;
        case PdmHeightMM: return 172;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class TEngine : public QPaintEngine
    {
    public:
        explicit TEngine(TTextSpy *ASpy) : QPaintEngine(QPaintEngine::AllFeatures), FSpy(ASpy) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        void drawTextItem(const QPointF &, const QTextItem &AItem) override
        {
            FSpy->Texts.append({AItem.text(), AItem.font().pixelSize()});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        TTextSpy *FSpy;
    };
    mutable TEngine FEngine{this};
};

} // namespace

// Every text the map draws over the tiles (scale, attribution, waypoint initial and label, object
// labels, measure labels) is at least 11 px, and the attribution carries one copyright sign.
void TestMapControl::mapTextNeverUnder11Px()
{
    ControlRig rig;
    rig.ctl.SetMapSource(MapSourceTable().value(mstOSMStandard));
    rig.ctl.SetInteractionMode(mimAddWaypoint);
    const QPoint at(205, 325);
    rig.click(at);
    rig.ctl.FlyTo(rig.ctl.Viewport()->ScreenToGeo(at), 14);
    auto point = std::make_unique<TUserPoint>();
    point->SetPoint(rig.ctl.Viewport()->ScreenToGeo(QPointF(100, 200)));
    point->SetName(QStringLiteral("КНП-1"));
    point->SetVisible(true);
    rig.ctl.UserLayer()->Add(std::move(point));
    rig.ctl.SetInteractionMode(mimMeasure);
    rig.clock += 1000;
    rig.click(QPoint(60, 500));
    rig.clock += 1000;
    rig.click(QPoint(300, 560));

    TTextSpy spy;
    rig.ctl.render(&spy);
    QStringList drawn;
    for (const TTextSpy::Text &t : spy.Texts) {
        drawn << t.Value;
        QVERIFY2(t.Px >= 11, qPrintable(QStringLiteral("«%1» at %2 px").arg(t.Value).arg(t.Px)));
    }
    const auto count = [&](const QString &AText) {
        return std::count_if(drawn.cbegin(), drawn.cend(), [&](const QString &d) { return d.contains(AText); });
    };
    QVERIFY2(count(QStringLiteral("WP-1")) >= 1, qPrintable(drawn.join(u'|')));
    QVERIFY2(count(QStringLiteral("КНП-1")) >= 1, qPrintable(drawn.join(u'|')));
    QVERIFY2(count(QStringLiteral(" м")) + count(QStringLiteral(" км")) >= 2, qPrintable(drawn.join(u'|')));
    QVERIFY2(count(QStringLiteral("© OpenStreetMap contributors")) >= 1, qPrintable(drawn.join(u'|')));
    QCOMPARE(count(QStringLiteral("(c)")), 0);
    QCOMPARE(count(QStringLiteral("© ©")), 0);
}

namespace {

// A pen as the platform hands it to a widget that takes no tablet events: mouse events of the
// stylus device.
const QPointingDevice *penDevice()
{
    static const QPointingDevice pen(QStringLiteral("test pen"), 4711, QInputDevice::DeviceType::Stylus,
                                     QPointingDevice::PointerType::Pen, QInputDevice::Capability::Position, 1, 2);
    return &pen;
}

void sendPen(QWidget *AWidget, QEvent::Type AType, Qt::MouseButton AButton, QPoint AAt)
{
    QMouseEvent e(AType, AAt, AWidget->mapToGlobal(AAt), AButton,
                  AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(AButton), {}, penDevice());
    QApplication::sendEvent(AWidget, &e);
}

} // namespace

void TestMapControl::longPressOpensTheMenuOnce_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("mouse") << "mouse";
    QTest::newRow("finger") << "finger";
    QTest::newRow("pen") << "pen";
    // Windows turns a held pen into a right click when it is lifted
    QTest::newRow("pen, then the platform's right click") << "pen+right";
}

// A press held still opens the menu while it is held, exactly once: not again on release, not
// from the right click a lifted pen makes, and the next tap is an ordinary tap.
void TestMapControl::longPressOpensTheMenuOnce()
{
    QFETCH(QString, input);
    ControlRig rig;
    QPointingDevice *touch = QTest::createTouchDevice();
    const QPoint at(220, 330), rest = at + QPoint(8, 3);
    const TGeoPoint held = rig.ctl.Viewport()->ScreenToGeo(at);
    const TGeoPoint centre = rig.ctl.Center();
    if (input == QLatin1String("mouse"))
        QTest::mousePress(&rig.ctl, Qt::LeftButton, {}, at);
    else if (input == QLatin1String("finger"))
        QTest::touchEvent(&rig.ctl, touch).press(0, at);
    else
        sendPen(&rig.ctl, QEvent::MouseButtonPress, Qt::LeftButton, at);
    QVERIFY(rig.ctl.LongPressPending());
    QCOMPARE(rig.menus, 0);
    QTRY_COMPARE(rig.menus, 1);   // while still held
    COMPARE_GEO_NEAR(rig.lastMenu, held, 1e-9);
    rig.clock += 900;
    // the finger resting on the screen moves a little, then lets go
    if (input == QLatin1String("mouse")) {
        QTest::mouseMove(&rig.ctl, rest);
        QTest::mouseRelease(&rig.ctl, Qt::LeftButton, {}, rest);
    } else if (input == QLatin1String("finger")) {
        QTest::touchEvent(&rig.ctl, touch).move(0, rest);
        QTest::touchEvent(&rig.ctl, touch).release(0, rest);
    } else {
        sendPen(&rig.ctl, QEvent::MouseMove, Qt::NoButton, rest);
        sendPen(&rig.ctl, QEvent::MouseButtonRelease, Qt::LeftButton, rest);
    }
    if (input == QLatin1String("pen+right")) {
        rig.clock += 50;
        sendPen(&rig.ctl, QEvent::MouseButtonPress, Qt::RightButton, rest);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, rest, rig.ctl.mapToGlobal(rest));
        QApplication::sendEvent(&rig.ctl, &menu);
        sendPen(&rig.ctl, QEvent::MouseButtonRelease, Qt::RightButton, rest);
    }
    QCoreApplication::processEvents();
    QCOMPARE(rig.menus, 1);
    QCOMPARE(rig.taps, 0);
    QVERIFY(!rig.ctl.LongPressPending());
    COMPARE_GEO_NEAR(rig.ctl.Center(), centre, 1e-9);   // nothing panned under the menu

    rig.clock += 2000;
    rig.click(QPoint(100, 120));
    QCOMPARE(rig.taps, 1);
    QCOMPARE(rig.menus, 1);
    QVERIFY(!rig.ctl.LongPressPending());
}

void TestMapControl::wheel_data()
{
    QTest::addColumn<QList<int>>("deltas");   // the angle deltas of the events, in order
    QTest::addColumn<int>("startZoom");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("zoomEvents");
    QTest::newRow("a notch up zooms in") << QList<int>{120} << 10 << 11 << 1;
    QTest::newRow("a notch down zooms out") << QList<int>{-120} << 10 << 9 << 1;
    QTest::newRow("zero does nothing") << QList<int>{0} << 10 << 10 << 0;
    QTest::newRow("two notches in one event") << QList<int>{240} << 10 << 12 << 1;
    // a touchpad: many small parts of a notch make one level, not one each
    QTest::newRow("eight parts of 15") << QList<int>{15, 15, 15, 15, 15, 15, 15, 15} << 10 << 11 << 1;
    QTest::newRow("parts short of a notch") << QList<int>{40, 40, 30} << 10 << 10 << 0;
    QTest::newRow("back and forth") << QList<int>{90, -60, 90} << 10 << 11 << 1;
    QTest::newRow("up at 19 stays") << QList<int>{120} << 19 << 19 << 1;
    QTest::newRow("down at 1 stays") << QList<int>{-120} << 1 << 1 << 1;
}

void TestMapControl::wheel()
{
    QFETCH(QList<int>, deltas);
    QFETCH(int, startZoom);
    QFETCH(int, expected);
    QFETCH(int, zoomEvents);
    ControlRig rig;
    rig.ctl.Viewport()->SetZoom(startZoom);
    const QPointF pos(100, 100);
    for (int delta : deltas) {
        QWheelEvent ev(pos, rig.ctl.mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(&rig.ctl, &ev);
        QVERIFY(ev.isAccepted());
    }
    QCOMPARE(rig.ctl.Zoom(), expected);
    QCOMPARE(rig.zoomEvents, zoomEvents);
    if (zoomEvents)
        QCOMPARE(rig.lastZoom, expected);
}

void TestMapControl::zoomAndCentreProperties()
{
    ControlRig rig(false);
    rig.ctl.SetZoom(30);
    QCOMPARE(rig.ctl.Zoom(), 19);
    QCOMPARE(rig.lastZoom, 19);
    rig.ctl.SetCenter(TGeoPoint::Create(48.5, 35.1));
    QCOMPARE(rig.centreEvents, 1);
    QCOMPARE(rig.ctl.Center(), TGeoPoint::Create(48.5, 35.1));
    // FlyTo: zoom, centre and one centre event, no zoom event
    rig.zoomEvents = 0;
    rig.ctl.FlyTo(TGeoPoint::Create(50, 30), 7);
    QCOMPARE(rig.ctl.Zoom(), 7);
    QCOMPARE(rig.ctl.Center(), TGeoPoint::Create(50, 30));
    QCOMPARE(rig.centreEvents, 2);
    QCOMPARE(rig.zoomEvents, 0);
    // a source change through the property reaches the viewport
    rig.ctl.SetMapSource(MapSourceTable().value(mstTopoOSM));
    QCOMPARE(rig.ctl.MapSource().CacheDir, QStringLiteral("opentopomap"));
    // ReloadTiles keeps the source and drops the queue
    const int gen = rig.ctl.Downloader()->Generation();
    rig.ctl.ReloadTiles();
    QCOMPARE(rig.ctl.MapSource().CacheDir, QStringLiteral("opentopomap"));
    QVERIFY(rig.ctl.Downloader()->Generation() >= gen + 2);
}

void TestMapControl::gestures()
{
    ControlRig rig(false);
    // pinch: each doubling of the distance is one level
    rig.ctl.GestureZoom(Qt::GestureStarted, 100);
    rig.ctl.GestureZoom(Qt::GestureUpdated, 400);
    QCOMPARE(rig.ctl.Zoom(), 12);
    rig.ctl.GestureZoom(Qt::GestureFinished, 141);
    QCOMPARE(rig.ctl.Zoom(), 10);
    // pan: every report raises a centre event; the map follows the fingers
    const TGeoPoint grabbed = rig.ctl.Viewport()->ScreenToGeo(QPointF(100, 100));
    rig.ctl.GesturePan(Qt::GestureStarted, QPointF(100, 100));
    rig.ctl.GesturePan(Qt::GestureUpdated, QPointF(150, 120));
    rig.ctl.GesturePan(Qt::GestureUpdated, QPointF(180, 160));
    rig.ctl.GesturePan(Qt::GestureFinished, QPointF(180, 160));
    QCOMPARE(rig.centreEvents, 4);
    const QPointF now = rig.ctl.Viewport()->GeoToScreen(grabbed);
    KV_COMPARE_NEAR(now.x(), 180, 1e-6);
    KV_COMPARE_NEAR(now.y(), 160, 1e-6);
    QVERIFY(!rig.ctl.Viewport()->IsPanning());
    // double tap: zoom in on the tapped point, with a zoom event
    const TGeoPoint tapped = rig.ctl.Viewport()->ScreenToGeo(QPointF(50, 60));
    rig.zoomEvents = 0;
    rig.ctl.GestureDoubleTap(QPointF(50, 60));
    QCOMPARE(rig.ctl.Zoom(), 11);
    COMPARE_GEO_NEAR(rig.ctl.Center(), tapped, 1e-9);
    QCOMPARE(rig.zoomEvents, 1);
    QCOMPARE(rig.lastZoom, 11);
}

void TestMapControl::touchDoubleTapZoomsOnce()
{
    // Two quick taps on a touch screen: the double-tap gesture zooms in once; the mouse events
    // the platform makes of the touches must not zoom a second time.
    ControlRig rig;
    QPointingDevice *touch = QTest::createTouchDevice();
    const QPoint at(200, 320);
    const TGeoPoint geo = rig.ctl.Viewport()->ScreenToGeo(at);
    for (int i = 0; i < 2; ++i) {
        QTest::touchEvent(&rig.ctl, touch).press(0, at);
        QTest::touchEvent(&rig.ctl, touch).release(0, at);
        rig.clock += 100;
    }
    QTRY_COMPARE(rig.zoomEvents, 1);
    QCOMPARE(rig.ctl.Zoom(), 11);
    COMPARE_GEO_NEAR(rig.ctl.Center(), geo, 1e-6);
    QTest::qWait(50);
    QCOMPARE(rig.ctl.Zoom(), 11);
}

void TestMapControl::showScaleBarRepaintsOnlyOnChange()
{
    ControlRig rig(false);
    QVERIFY(rig.ctl.ShowScaleBar());
    QVERIFY(rig.ctl.Viewport()->ShowScaleBar());
    rig.ctl.SetShowScaleBar(false);
    QVERIFY(!rig.ctl.Viewport()->ShowScaleBar());
    // the bar is gone from the picture: its white bar area shows the map again
    const QImage without = rig.ctl.grab().toImage();
    rig.ctl.SetShowScaleBar(true);
    const QImage with = rig.ctl.grab().toImage();
    with.save(QStringLiteral("/tmp/kv_map_control_empty_410x650.png"));   // nothing cached: placeholders
    double bar = 0;
    rig.ctl.Viewport()->ScaleBarMeters(&bar);
    const QPoint inBar(40 + int(bar / 2), 650 - 32 + 3);
    QCOMPARE(with.pixelColor(inBar), QColor(Qt::white));
    QVERIFY(without.pixelColor(inBar) != QColor(Qt::white));
}

void TestMapControl::tilesFromLoopbackServerFillTheView()
{
    ControlRig rig;
    rig.ctl.SetZoom(13);
    TileServer server(rig.ctl.Viewport()->GetVisibleTiles(), 0);
    ServiceUrls::setBase(ServiceUrls::TileOsm, server.http.baseUrl());
    rig.ctl.SetCacheMode(cmCacheThenInternet);
    rig.ctl.update();
    QTRY_VERIFY_WITH_TIMEOUT(allVisibleDrawn(*rig.ctl.Viewport()), 30000);
    const QImage shot = rig.ctl.grab().toImage();
    shot.save(QDir::temp().filePath(QStringLiteral("kv_map_control_410x650.png")));
    shot.save(QStringLiteral("/tmp/kv_map_control_410x650.png"));
    // every tile fetched once: the pending set and the cache keep repaints from asking again
    const QVector<TVisibleTile> visible = rig.ctl.Viewport()->GetVisibleTiles();
    QCOMPARE(server.http.requestCount(), visible.size());
    QCOMPARE(rig.ctl.Viewport()->DecodeCount(), qint64(visible.size()));
    // the picture shows the server's tiles where they belong (above the scale bar and credit)
    for (int y = 5; y < 600; y += 37)
        for (int x = 3; x < 410; x += 41) {
            const QPoint p(x, y);
            const TTileCoord t = MapTestTiles::tileAt(*rig.ctl.Viewport(), p);
            QCOMPARE(shot.pixelColor(p), MapTestTiles::expectedPixel(*rig.ctl.Viewport(), t, p));
        }
    // the bytes went to both cache layers
    QByteArray bytes;
    QVERIFY(rig.ctl.CacheManager()->TryGet(visible.first().Tile, QStringLiteral("osm_standard"), bytes));
    QVERIFY(QFileInfo::exists(rig.cacheDir.filePath(QStringLiteral("osm_standard/13/%1/%2.tile").arg(visible.first().Tile.X).arg(visible.first().Tile.Y))));
    // the layers on top, for a look at the whole picture
    rig.ctl.AddWaypoint(rig.ctl.Viewport()->ScreenToGeo(QPointF(120, 140)), QStringLiteral("Наблюдательный пункт"));
    rig.ctl.SetInteractionMode(mimMeasure);
    rig.click(QPoint(80, 420));
    rig.clock += 1000;
    rig.click(QPoint(330, 300));
    rig.ctl.SetHillshade(true, 0.15);
    rig.ctl.grab().save(QStringLiteral("/tmp/kv_map_control_layers_410x650.png"));
    QCOMPARE(rig.ctl.MeasureTool()->Count(), 2);
    ServiceUrls::resetAll();
}

void TestMapControl::tilesOfThePreviousSourceAreNotDrawn()
{
    // Tiles still downloading when the source changes arrive afterwards for the old source: they
    // go to the tile cache under that source, but the map of the new source must not show them.
    ControlRig rig;
    rig.ctl.SetZoom(12);
    const QVector<TVisibleTile> wanted = rig.ctl.Viewport()->GetVisibleTiles();
    TileServer osm(wanted, 0), topo(wanted, 1);
    osm.http.setDelayMs(300);
    topo.http.setDelayMs(2500);
    ServiceUrls::setBase(ServiceUrls::TileOsm, osm.http.baseUrl());
    ServiceUrls::setBase(ServiceUrls::TileOpenTopoMap, topo.http.baseUrl());
    rig.ctl.SetCacheMode(cmCacheThenInternet);
    // the arrivals of the old source, counted on their way to the viewport
    QSet<QString> osmArrived;
    const TTileReadyEvent toViewport = rig.ctl.Downloader()->OnTileReady;
    rig.ctl.Downloader()->OnTileReady = [&](const TTileCoord &t, const QByteArray &d, const QImage &p, const QString &dir) {
        if (dir == QStringLiteral("osm_standard"))
            osmArrived.insert(t.ToKey());
        toViewport(t, d, p, dir);
    };
    rig.ctl.Viewport()->RefreshTiles();                       // OSM requests go out
    QTRY_VERIFY(osm.http.requestCount() >= 1);                 // and some are on their way
    rig.ctl.SetMapSource(MapSourceTable().value(mstTopoOSM));
    // the OSM answers come back and are stored under the OSM source ...
    QList<TTileCoord> osmCached;
    auto countOsmCached = [&] {
        osmCached.clear();
        for (const TVisibleTile &t : wanted) {
            QByteArray b;
            if (rig.ctl.CacheManager()->TryGet(t.Tile, QStringLiteral("osm_standard"), b))
                osmCached.append(t.Tile);
        }
        return osmCached.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(countOsmCached() >= 1, 10000);
    QTRY_VERIFY(osmArrived.size() >= countOsmCached());   // and handed to the viewport
    // ... but the map of the new source holds no picture of them (the new source's own
    // answers take 2.5 s)
    QTRY_VERIFY(topo.http.requestCount() >= 1);   // its downloads are under way
    for (const TTileCoord &t : osmCached)
        QVERIFY2(!rig.ctl.Viewport()->HasBitmap(t), qPrintable(t.ToKey()));
    const QImage shot = rig.ctl.grab().toImage();
    for (const TVisibleTile &t : wanted) {
        const QPoint p = (t.DestRect.topLeft() + QPointF(200, 200)).toPoint();
        if (QRect(0, 0, 410, 600).contains(p))
            QVERIFY(shot.pixelColor(p) != MapTestTiles::expectedPixel(*rig.ctl.Viewport(), t.Tile, p, 0));
    }
    // the new source's own tiles do arrive and are drawn
    QTRY_VERIFY_WITH_TIMEOUT(allVisibleDrawn(*rig.ctl.Viewport()), 30000);
    const QImage done = rig.ctl.grab().toImage();
    const QPoint c(205, 300);
    QCOMPARE(done.pixelColor(c), MapTestTiles::expectedPixel(*rig.ctl.Viewport(), MapTestTiles::tileAt(*rig.ctl.Viewport(), c), c, 1));
    ServiceUrls::resetAll();
}

int toolCount(TMapControl &c, TMapInteractionMode mode)
{
    return mode == mimMeasure ? c.MeasureTool()->Count() : c.AreaTool()->Count();
}

void TestMapControl::measureModeClicksAndClearButton_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("distance") << int(mimMeasure);
    QTest::newRow("area") << int(mimArea);
}

void TestMapControl::measureModeClicksAndClearButton()
{
    QFETCH(int, mode);
    const auto m = TMapInteractionMode(mode);
    ControlRig rig;
    rig.ctl.SetInteractionMode(m);
    rig.click(QPoint(100, 100));
    rig.clock += 1000;
    rig.click(QPoint(250, 400));
    rig.clock += 1000;
    QCOMPARE(toolCount(rig.ctl, m), 2);
    QCOMPARE(rig.taps, 0);   // tool clicks are not map taps
    rig.ctl.repaint();       // the tool reports where its clear button is drawn
    // the clear button is the 12 × 12 square just above the last point
    rig.click(QPoint(250, 400 - 11));
    QCOMPARE(toolCount(rig.ctl, m), 0);
    QCOMPARE(rig.ctl.InteractionMode(), mimPan);
    // with no points a click there is an ordinary click of the mode
    rig.ctl.SetInteractionMode(m);
    rig.clock += 1000;
    rig.click(QPoint(250, 400 - 11));
    QCOMPARE(toolCount(rig.ctl, m), 1);
    // a long press still opens the menu, whatever the mode
    rig.clock += 1000;
    rig.click(QPoint(300, 300), 600);
    QCOMPARE(rig.menus, 1);
    QCOMPARE(toolCount(rig.ctl, m), 1);
}

void TestMapControl::measureLimitAsksToClear_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("yes");
    QTest::newRow("distance, No keeps") << int(mimMeasure) << false;
    QTest::newRow("distance, Yes clears") << int(mimMeasure) << true;
    QTest::newRow("area, No keeps") << int(mimArea) << false;
    QTest::newRow("area, Yes clears") << int(mimArea) << true;
}

void TestMapControl::measureLimitAsksToClear()
{
    QFETCH(int, mode);
    QFETCH(bool, yes);
    const auto m = TMapInteractionMode(mode);
    ControlRig rig(false);
    Dialogs::DialogScript script;
    script.answers = {yes ? Dialogs::Answer::Yes : Dialogs::Answer::No};
    rig.ctl.SetInteractionMode(m);
    for (int i = 0; i < 25; ++i) {
        rig.click(QPoint(20 + i * 14, 100 + (i % 5) * 60));
        rig.clock += 1000;
    }
    QCOMPARE(toolCount(rig.ctl, m), 25);
    QVERIFY(script.shown.isEmpty());
    rig.click(QPoint(300, 600));
    QCOMPARE(script.texts(QStringLiteral("confirm")), QStringList{QStringLiteral("Достигнут лимит в 25 точек. Очистить?")});
    QCOMPARE(toolCount(rig.ctl, m), yes ? 0 : 25);
    QCOMPARE(rig.ctl.InteractionMode(), yes ? mimPan : m);
}

void TestMapControl::completeAreaPolygonNeedsAreaModeAndThreePoints()
{
    ControlRig rig(false);
    for (const TGeoPoint &p : {TGeoPoint::Create(55.70, 37.60), TGeoPoint::Create(55.71, 37.60)})
        rig.ctl.AreaTool()->AddPoint(p);
    rig.ctl.SetInteractionMode(mimArea);
    rig.ctl.CompleteAreaPolygon();
    QVERIFY(!rig.ctl.AreaTool()->Closed());   // two points
    rig.ctl.AreaTool()->AddPoint(TGeoPoint::Create(55.71, 37.61));
    rig.ctl.SetInteractionMode(mimPan);
    rig.ctl.CompleteAreaPolygon();
    QVERIFY(!rig.ctl.AreaTool()->Closed());   // not in area mode
    rig.ctl.SetInteractionMode(mimArea);
    rig.ctl.CompleteAreaPolygon();
    QVERIFY(rig.ctl.AreaTool()->Closed());
    QVERIFY(rig.ctl.AreaTool()->Area() > 0);
}

void TestMapControl::waypointModeAndOverlay()
{
    ControlRig rig;
    QList<TWaypoint *> added;
    rig.ctl.OnWaypointAdded = [&](TWaypoint *w) { added.append(w); };
    rig.ctl.SetInteractionMode(mimAddWaypoint);
    const QPoint at(205, 325);
    const TGeoPoint geo = rig.ctl.Viewport()->ScreenToGeo(at);
    rig.click(at);
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first()->Name(), QStringLiteral("WP-1"));
    COMPARE_GEO_NEAR(added.first()->Position(), geo, 1e-9);
    QCOMPARE(rig.ctl.WaypointMgr()->Waypoints().size(), 1);
    QCOMPARE(rig.taps, 0);
    // the marker is drawn in the waypoint's colour; its label only from zoom 13
    rig.ctl.FlyTo(geo, 12);
    const QRect labelBox(205 - 60, 325 + 12, 120, 18);
    QImage shot = rig.ctl.grab().toImage();
    QCOMPARE(shot.pixelColor(205 - 7, 325), QColor::fromRgba(added.first()->Color()));
    const QImage noLabel = shot.copy(labelBox);
    rig.ctl.SetZoom(13);
    shot = rig.ctl.grab().toImage();
    QVERIFY(shot.copy(labelBox) != noLabel);
    // removing it clears the map again
    rig.ctl.RemoveWaypoint(added.first());
    QCOMPARE(rig.ctl.WaypointMgr()->Waypoints().size(), 0);
}

void TestMapControl::gpsPositionAndTrack()
{
    ControlRig rig(false);
    QVERIFY(!rig.ctl.Overlay()->HasPosition());
    const TGeoPoint centre = rig.ctl.Center();
    rig.ctl.CenterOnGPS();   // no fix yet: nothing happens
    QCOMPARE(rig.ctl.Center(), centre);
    // positions reach the overlay and, while recording, the track
    // recording without starting the simulator: the test hands the positions in itself
    rig.ctl.Tracker()->ResumeRecording();
    const QDateTime t0 = QDateTime::currentDateTime();
    rig.ctl.GPSLocationChanged(TTrackPoint::Create(TGeoPoint::Create(55.75, 37.61), 150, 2, t0));
    rig.ctl.GPSLocationChanged(TTrackPoint::Create(TGeoPoint::Create(55.76, 37.62), 151, 2, t0.addSecs(10)));
    rig.ctl.Tracker()->PauseRecording();
    QVERIFY(rig.ctl.Overlay()->HasPosition());
    QCOMPARE(rig.ctl.Overlay()->CurrentPos(), TGeoPoint::Create(55.76, 37.62));
    QCOMPARE(rig.ctl.Tracker()->Points().size(), 2);
    rig.ctl.SetZoom(14);
    rig.ctl.SetCenter(TGeoPoint::Create(55.755, 37.615));
    const QImage shot = rig.ctl.grab().toImage();
    const QPointF pos = rig.ctl.Viewport()->GeoToScreen(TGeoPoint::Create(55.76, 37.62));
    QCOMPARE(shot.pixelColor(pos.toPoint()), QColor(0x19, 0x76, 0xD2));   // the position dot
    const QPointF mid = (rig.ctl.Viewport()->GeoToScreen(TGeoPoint::Create(55.75, 37.61)) + pos) / 2;
    QCOMPARE(shot.pixelColor(mid.toPoint()), QColor(0x15, 0x65, 0xC0));  // the track line
    // the track file is UTF-8 with a byte-order mark
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("track.gpx"));
    QVERIFY(rig.ctl.ExportTrackAsGPX(file));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF<?xml"));
    QVERIFY(bytes.contains("<name>My Track</name>"));
    // a file that cannot be written (here: a folder stands in its place) is reported to the caller
    QVERIFY_THROWS_EXCEPTION(EMapEngineError, rig.ctl.ExportTrackAsGPX(dir.path()));
}


KV_TEST_MAIN(TestMapControl)
#include "tst_mapcontrol.moc"
