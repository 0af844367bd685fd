#include "TestSupport.h"
#include "MapTestTiles.h"
#include "TestHttpServer.h"
#include "uMapViewport.h"
#include "uTileCache.h"
#include "uTileDownloader.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

// The viewport on a real downloader whose cache is filled by the test: every tile it asks for is
// answered from memory, nothing goes to the network (cache-only mode).
struct ViewportRig {
    TTileCacheManager cache;
    std::shared_ptr<TMemoryTileCache> memory = std::make_shared<TMemoryTileCache>(4096, 512);
    std::unique_ptr<TTileDownloader> downloader;
    std::unique_ptr<TMapViewport> viewport;
    int invalidations = 0;

    explicit ViewportRig(bool cacheOnly = true)
    {
        cache.AddLayer(memory);
        downloader = std::make_unique<TTileDownloader>(&cache, 1);
        if (cacheOnly)
            downloader->SetCacheMode(cmCacheOnly);
        viewport = std::make_unique<TMapViewport>(downloader.get());
        viewport->OnInvalidate = [this] { ++invalidations; };
    }
    ~ViewportRig()
    {
        viewport.reset();   // before the downloader, as the control does
    }
    // Puts a coloured tile for every tile of the given zoom around the view into the cache.
    void fillAround(int zoom, const QString &sourceDir, int margin = 12)
    {
        const TTileCoord c = GeoToTile(viewport->Center(), zoom);
        const int n = 1 << zoom;
        for (int y = std::max(0, c.Y - margin); y <= std::min(n - 1, c.Y + margin); ++y)
            for (int x = std::max(0, c.X - margin); x <= std::min(n - 1, c.X + margin); ++x)
                cache.Put(TTileCoord::Create(x, y, zoom), sourceDir, MapTestTiles::png(TTileCoord::Create(x, y, zoom)));
    }
    QImage render()
    {
        const QSize size = viewport->State().ScreenSize.toSize();
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::magenta);
        QPainter p(&img);
        viewport->Render(p);
        return img;
    }
    QString sourceDir() const { return viewport->GetMapSource().CacheDir; }
};

QImage solid(QColor c)
{
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

class TestViewport : public QObject
{
    Q_OBJECT
private slots:
    void projectionRoundTrip_data();
    void projectionRoundTrip();
    void neighbouringTilesMeetAtHighZoom();
    void visibleTiles_data();
    void visibleTiles();
    void zoomIsClampedAndSameZoomKeepsPictures_data();
    void zoomIsClampedAndSameZoomKeepsPictures();
    void panMovesFromTheStart();
    void panStopsAtMercatorLimit();
    void pinch_data();
    void pinch();
    void scaleBar_data();
    void scaleBar();
    void renderDrawsTilesPlaceholdersAndBackground();
    void renderVeilAndAttribution();
    void arrivalsOfOtherZoomOrSourceAreNotDrawn();
    void panDoesNotDecodeAgain();
    void picturesStayBoundedWhilePanning();
    void pictureCacheKeepsTheScreenAndDropsTheLongestAway();
    void decodeTilePicture_data();
    void decodeTilePicture();
    void droppedPicturesAreDecodedInto();
    void undecodableBytesLeavePlaceholder_data();
    void undecodableBytesLeavePlaceholder();
    void cutTileInTheCacheIsFetchedAgain();
    void tilesThatLeftTheViewAreNotFetched();
};

void TestViewport::projectionRoundTrip_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("sx");
    QTest::addColumn<double>("sy");
    QTest::newRow("moscow z10") << 55.7558 << 37.6173 << 10 << 17.0 << 600.0;
    QTest::newRow("equator z3") << 0.0 << 0.0 << 3 << 0.0 << 0.0;
    QTest::newRow("south west z12") << -33.9 << -70.6 << 12 << 799.0 << 1.0;
    QTest::newRow("far east z19") << 64.5 << 177.25 << 19 << 400.5 << 299.25;
    QTest::newRow("north z1") << 80.0 << -120.0 << 1 << 100.0 << 500.0;
}

void TestViewport::projectionRoundTrip()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(int, zoom);
    QFETCH(double, sx);
    QFETCH(double, sy);
    ViewportRig rig;
    rig.viewport->SetCenter(TGeoPoint::Create(lat, lon));
    rig.viewport->SetZoom(zoom);
    // the centre is the middle of the 800 × 600 screen
    const QPointF c = rig.viewport->GeoToScreen(TGeoPoint::Create(lat, lon));
    KV_COMPARE_NEAR(c.x(), 400, 1e-6);
    KV_COMPARE_NEAR(c.y(), 300, 1e-6);
    // screen → geo → screen returns to the same pixel, also at zoom 19
    const TGeoPoint g = rig.viewport->ScreenToGeo(QPointF(sx, sy));
    const QPointF back = rig.viewport->GeoToScreen(g);
    KV_COMPARE_NEAR(back.x(), sx, 1e-4);
    KV_COMPARE_NEAR(back.y(), sy, 1e-4);
    // one tile width to the right is 360 / 2^zoom degrees of longitude
    const TGeoPoint right = rig.viewport->ScreenToGeo(QPointF(400 + 256, 300));
    KV_COMPARE_NEAR(right.Lon, lon + 360.0 / (1 << zoom), 1e-9);
}

void TestViewport::neighbouringTilesMeetAtHighZoom()
{
    // Positions kept in single precision would be off by up to 8 pixels at zoom 19.
    ViewportRig rig;
    rig.viewport->SetCenter(TGeoPoint::Create(55.75581234, 37.61734567));
    rig.viewport->SetZoom(19);
    const QVector<TVisibleTile> tiles = rig.viewport->GetVisibleTiles();
    QVERIFY(tiles.size() > 4);
    for (int i = 1; i < tiles.size(); ++i) {
        const TVisibleTile &a = tiles[i - 1], &b = tiles[i];
        if (a.Tile.Y != b.Tile.Y)
            continue;
        QCOMPARE(b.Tile.X, a.Tile.X + 1);
        KV_COMPARE_NEAR(b.DestRect.left(), a.DestRect.right(), 1e-6);
    }
    // a tile's corner is where GeoToScreen puts the tile's north-west corner
    const TVisibleTile &t = tiles[tiles.size() / 2];
    const QPointF corner = rig.viewport->GeoToScreen(TileToGeo(t.Tile));
    KV_COMPARE_NEAR(corner.x(), t.DestRect.x(), 1e-3);
    KV_COMPARE_NEAR(corner.y(), t.DestRect.y(), 1e-3);
}

void TestViewport::visibleTiles_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QRect>("range");   // tile columns and rows listed, inclusive
    QTest::addColumn<bool>("covers");   // the world fills the whole screen
    // z10 Moscow: the centre is at tile position (619.0003, 320.1050)
    QTest::newRow("moscow 410x650") << 55.7558 << 37.6173 << 10 << 410 << 650 << QRect(QPoint(617, 317), QPoint(620, 322)) << true;
    QTest::newRow("zoom 1 whole world") << 0.0 << 0.0 << 1 << 1920 << 1080 << QRect(QPoint(0, 0), QPoint(1, 1)) << false;
    QTest::newRow("zoom 2 corner clamp") << 80.0 << -170.0 << 2 << 400 << 400 << QRect(QPoint(0, 0), QPoint(1, 2)) << false;
    QTest::newRow("east edge z3") << 10.0 << 179.9 << 3 << 300 << 300 << QRect(QPoint(6, 2), QPoint(7, 5)) << false;
    QTest::newRow("z16 1920x1080") << 48.8566 << 2.3522 << 16 << 1920 << 1080 << QRect(QPoint(33191, 22543), QPoint(33200, 22549)) << true;
}

void TestViewport::visibleTiles()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(int, zoom);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QRect, range);
    QFETCH(bool, covers);
    ViewportRig rig;
    rig.viewport->Resize(w, h);
    rig.viewport->SetCenter(TGeoPoint::Create(lat, lon));
    rig.viewport->SetZoom(zoom);
    const QVector<TVisibleTile> tiles = rig.viewport->GetVisibleTiles();
    QCOMPARE(tiles.size(), range.width() * range.height());
    // row by row from the top, left to right
    int i = 0;
    const int midX = (range.left() + range.right()) / 2, midY = (range.top() + range.bottom()) / 2;
    for (int y = range.top(); y <= range.bottom(); ++y)
        for (int x = range.left(); x <= range.right(); ++x, ++i) {
            QCOMPARE(tiles[i].Tile, TTileCoord::Create(x, y, zoom));
            QCOMPARE(tiles[i].Priority, std::abs(x - midX) + std::abs(y - midY));
            QCOMPARE(tiles[i].DestRect.size(), QSizeF(256, 256));
            QVERIFY(!tiles[i].Loaded);   // empty cache, cache-only mode
        }
    // the tiles really cover the screen
    QRectF covered;
    for (const TVisibleTile &t : tiles)
        covered |= t.DestRect;
    if (covers)
        QVERIFY(covered.contains(QRectF(0, 0, w, h)));
}

void TestViewport::zoomIsClampedAndSameZoomKeepsPictures_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("expected");
    QTest::newRow("25 → 19") << 25 << 19;
    QTest::newRow("0 → 1") << 0 << 1;
    QTest::newRow("-5 → 1") << -5 << 1;
    QTest::newRow("12") << 12 << 12;
}

void TestViewport::zoomIsClampedAndSameZoomKeepsPictures()
{
    QFETCH(int, asked);
    QFETCH(int, expected);
    ViewportRig rig;
    rig.viewport->SetZoom(asked);
    QCOMPARE(rig.viewport->Zoom(), expected);
    rig.fillAround(expected, rig.sourceDir(), 4);
    rig.viewport->RefreshTiles();
    const int pictures = rig.viewport->BitmapCount();
    QVERIFY(pictures > 0);
    const int generation = rig.downloader->Generation();
    const int invalidations = rig.invalidations;
    rig.viewport->SetZoom(asked);   // the zoom in effect again: nothing happens
    QCOMPARE(rig.viewport->BitmapCount(), pictures);
    QCOMPARE(rig.downloader->Generation(), generation);
    QCOMPARE(rig.invalidations, invalidations);
    // a real change drops the pictures and the queue
    rig.viewport->SetZoom(expected == 19 ? 18 : expected + 1);
    QCOMPARE(rig.viewport->BitmapCount(), 0);
    QCOMPARE(rig.downloader->Generation(), generation + 1);
    QCOMPARE(rig.invalidations, invalidations + 1);
}

void TestViewport::panMovesFromTheStart()
{
    ViewportRig rig;
    rig.viewport->SetCenter(TGeoPoint::Create(50.0, 30.0));
    rig.viewport->SetZoom(8);
    rig.viewport->StartPan(QPointF(100, 100));
    rig.viewport->UpdatePan(QPointF(180, 140));     // an intermediate step
    rig.viewport->UpdatePan(QPointF(356, 100));     // 256 px to the right of the start
    KV_COMPARE_NEAR(rig.viewport->Center().Lon, 30.0 - 360.0 / 256, 1e-9);
    KV_COMPARE_NEAR(rig.viewport->Center().Lat, 50.0, 1e-9);
    rig.viewport->EndPan();
    rig.viewport->UpdatePan(QPointF(0, 0));         // not panning: ignored
    KV_COMPARE_NEAR(rig.viewport->Center().Lon, 30.0 - 360.0 / 256, 1e-9);
    // dragging across the date line wraps the longitude
    rig.viewport->SetCenter(TGeoPoint::Create(0, 179.0));
    rig.viewport->StartPan(QPointF(0, 0));
    rig.viewport->UpdatePan(QPointF(-256, 0));
    KV_COMPARE_NEAR(rig.viewport->Center().Lon, 179.0 + 360.0 / 256 - 360.0, 1e-9);
}

void TestViewport::panStopsAtMercatorLimit()
{
    ViewportRig rig;
    rig.viewport->SetCenter(TGeoPoint::Create(84.0, 0));
    rig.viewport->SetZoom(3);
    rig.viewport->StartPan(QPointF(0, 0));
    rig.viewport->UpdatePan(QPointF(0, 5000));
    QCOMPARE(rig.viewport->Center().Lat, 85.05112878);
    rig.viewport->UpdatePan(QPointF(0, -50000));
    QCOMPARE(rig.viewport->Center().Lat, -85.05112878);
}

void TestViewport::pinch_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("now");
    QTest::addColumn<int>("delta");
    QTest::newRow("100 → 400: +2") << 100.0 << 400.0 << 2;
    QTest::newRow("100 → 141: stays") << 100.0 << 141.0 << 0;
    QTest::newRow("100 → 142: +1") << 100.0 << 142.0 << 1;
    QTest::newRow("200 → 50: -2") << 200.0 << 50.0 << -2;
    QTest::newRow("start below 1 ignored") << 0.5 << 400.0 << 0;
    QTest::newRow("huge clamps at 19") << 10.0 << 1e9 << 9;
}

void TestViewport::pinch()
{
    QFETCH(double, start);
    QFETCH(double, now);
    QFETCH(int, delta);
    ViewportRig rig;
    const TGeoPoint centre = rig.viewport->Center();
    rig.viewport->StartPinch(start);
    rig.viewport->UpdatePinch(now);
    QCOMPARE(rig.viewport->Zoom(), 10 + delta);
    QCOMPARE(rig.viewport->Center(), centre);
}

void TestViewport::scaleBar_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("meters");
    QTest::addColumn<double>("pixels");
    QTest::addColumn<QString>("text");
    QTest::newRow("equator z10") << 0.0 << 10 << 10000.0 << 65.42 << QStringLiteral("10 км");
    QTest::newRow("lat 60 z10") << 60.0 << 10 << 5000.0 << 65.42 << QStringLiteral("5 км");
    QTest::newRow("equator z19") << 0.0 << 19 << 20.0 << 66.98 << QStringLiteral("20 м");
    QTest::newRow("equator z1: 1000 km") << 0.0 << 1 << 1e6 << 12.78 << QStringLiteral("1000 км");
    QTest::newRow("equator z14") << 0.0 << 14 << 1000.0 << 104.67 << QStringLiteral("1 км");
}

void TestViewport::scaleBar()
{
    QFETCH(double, lat);
    QFETCH(int, zoom);
    QFETCH(double, meters);
    QFETCH(double, pixels);
    QFETCH(QString, text);
    ViewportRig rig;
    rig.viewport->SetCenter(TGeoPoint::Create(lat, 20));
    rig.viewport->SetZoom(zoom);
    double bar = 0;
    QCOMPARE(rig.viewport->ScaleBarMeters(&bar), meters);
    KV_COMPARE_NEAR(bar, pixels, 0.01);
    QVERIFY(bar <= 120);
    QCOMPARE(TMapViewport::ScaleBarText(meters), text);
}

void TestViewport::renderDrawsTilesPlaceholdersAndBackground()
{
    ViewportRig rig;
    rig.viewport->Resize(410, 650);
    rig.viewport->SetZoom(2);
    rig.viewport->SetCenter(TGeoPoint::Create(0, 0));
    // only tile (1, 1) is in the cache
    const TTileCoord known = TTileCoord::Create(1, 1, 2);
    rig.cache.Put(known, rig.sourceDir(), MapTestTiles::png(known));
    const QImage img = rig.render();    // the paint finds the bytes, decodes and draws them
    QVERIFY(rig.viewport->HasBitmap(known));
    const QRectF r = rig.viewport->TileScreenRect(known);
    QCOMPARE(img.pixel((r.center() + QPointF(40, 40)).toPoint()), MapTestTiles::colour(known).rgb());
    // tile (2, 1) is missing: placeholder fill inside, grey outline on its edge
    const QRectF missing = rig.viewport->TileScreenRect(TTileCoord::Create(2, 1, 2));
    QCOMPARE(img.pixel((missing.center()).toPoint()), qRgb(0xF5, 0xF5, 0xF5));
    // below the world (y > 4 tiles) only the background shows
    rig.viewport->SetCenter(TGeoPoint::Create(-84, 0));
    const QImage low = rig.render();
    QCOMPARE(low.pixelColor(205, 640 - 40), QColor(0xD3, 0xD3, 0xD3));
}

void TestViewport::renderVeilAndAttribution()
{
    ViewportRig rig;
    rig.viewport->Resize(410, 650);
    rig.viewport->SetZoom(5);
    rig.fillAround(5, rig.sourceDir(), 3);
    rig.viewport->RefreshTiles();
    const QImage plain = rig.render();
    const QPoint mid(205, 200);
    rig.viewport->SetHillshade(true, 0.5);
    const QImage veiled = rig.render();
    const QColor a = plain.pixelColor(mid), b = veiled.pixelColor(mid);
    KV_COMPARE_NEAR(b.red(), a.red() / 2, 2);
    KV_COMPARE_NEAR(b.green(), a.green() / 2, 2);
    rig.viewport->SetHillshade(false, 7);
    QCOMPARE(rig.viewport->HillshadeOpacity(), 1.0);

    // the attribution box sits in the bottom-right corner; a source without one draws none
    const QPoint inBox(410 - 6, 650 - 4);
    TMapSource custom = MakeCustomSource(QStringLiteral("local"), QStringLiteral("http://127.0.0.1:1/{z}/{x}/{y}.png"), 0, 19);
    QVERIFY(custom.Attribution.isEmpty());
    rig.viewport->SetMapSource(custom);
    rig.fillAround(5, custom.CacheDir, 3);
    rig.viewport->RefreshTiles();
    rig.viewport->SetShowScaleBar(false);
    const QImage bare = rig.render();
    rig.viewport->SetMapSource(MapSourceTable().value(mstOSMStandard));
    rig.viewport->RefreshTiles();
    const QImage credited = rig.render();
    // same tiles under both (the test tiles do not depend on the source)
    QCOMPARE(bare.pixelColor(mid), credited.pixelColor(mid));
    QCOMPARE(bare.pixelColor(inBox), MapTestTiles::expectedPixel(*rig.viewport, MapTestTiles::tileAt(*rig.viewport, inBox), inBox));
    QVERIFY(credited.pixelColor(inBox) != bare.pixelColor(inBox));   // whitish box over the tile
}

void TestViewport::arrivalsOfOtherZoomOrSourceAreNotDrawn()
{
    ViewportRig rig;
    rig.viewport->SetZoom(6);
    const TTileCoord here = GeoToTile(rig.viewport->Center(), 6);
    const QByteArray bytes = MapTestTiles::png(here);
    // another zoom: ignored, no repaint
    int before = rig.invalidations;
    rig.viewport->TileArrivedFrom(TTileCoord::Create(here.X, here.Y, 7), bytes, rig.sourceDir());
    QCOMPARE(rig.invalidations, before);
    QCOMPARE(rig.viewport->BitmapCount(), 0);
    QCOMPARE(rig.viewport->DecodeCount(), 0);
    // a tile still on its way when the source changed: the old source's picture must not
    // appear on the new map
    rig.viewport->TileArrivedFrom(here, bytes, QStringLiteral("opentopomap"));
    QCOMPARE(rig.invalidations, before);
    QVERIFY(!rig.viewport->HasBitmap(here));
    QCOMPARE(rig.viewport->DecodeCount(), 0);
    // the current source and zoom: decoded and repainted
    rig.viewport->TileArrivedFrom(here, bytes, rig.sourceDir());
    QCOMPARE(rig.invalidations, before + 1);
    QVERIFY(rig.viewport->HasBitmap(here));
    QCOMPARE(rig.viewport->DecodeCount(), 1);
    // from the downloader the picture comes decoded: it is stored as it is, the same bytes again
    // change nothing
    const TTileCoord next = TTileCoord::Create(here.X + 1, here.Y, 6);
    const QByteArray nextBytes = MapTestTiles::png(next);
    const QImage picture = DecodeTilePicture(nextBytes);
    rig.viewport->TileArrivedFrom(next, nextBytes, picture, rig.sourceDir());
    QCOMPARE(rig.invalidations, before + 2);
    QCOMPARE(rig.viewport->Pictures().Pictures({TMapViewport::BitmapKey(next)}).front().constBits(), picture.constBits());
    rig.viewport->TileArrivedFrom(next, QByteArray(nextBytes.constData(), nextBytes.size()), rig.sourceDir());
    QCOMPARE(rig.viewport->DecodeCount(), 2);
}

void TestViewport::panDoesNotDecodeAgain()
{
    ViewportRig rig;
    rig.viewport->Resize(1920, 1080);
    rig.viewport->SetZoom(12);
    rig.fillAround(12, rig.sourceDir(), 10);
    rig.render();
    rig.render();
    const qint64 first = rig.viewport->DecodeCount();
    const int onScreen = rig.viewport->BitmapCount();
    QCOMPARE(first, qint64(onScreen));
    QCOMPARE(first, qint64(rig.viewport->GetVisibleTiles().size()));
    // small pan steps that stay within the same tiles: no decoding at all
    rig.viewport->StartPan(QPointF(960, 540));
    for (int i = 1; i <= 10; ++i) {
        rig.viewport->UpdatePan(QPointF(960 + i, 540 + i));
        rig.render();
    }
    QCOMPARE(rig.viewport->DecodeCount(), first);
    // a pan of one tile brings one new column: only that column is decoded
    rig.viewport->UpdatePan(QPointF(960 + 256 + 10, 540 + 10));
    rig.render();
    const qint64 added = rig.viewport->DecodeCount() - first;
    QVERIFY2(added > 0 && added <= 7, qPrintable(QString::number(added)));   // at most one column of 7
    // the same bytes handed back through a fresh array (a disk read) are not decoded either
    rig.memory->Clear();
    rig.fillAround(12, rig.sourceDir(), 10);
    const qint64 now = rig.viewport->DecodeCount();
    rig.viewport->RefreshTiles();
    rig.render();
    QCOMPARE(rig.viewport->DecodeCount(), now);
}

void TestViewport::picturesStayBoundedWhilePanning()
{
    ViewportRig rig;
    rig.viewport->Resize(410, 650);
    rig.viewport->SetZoom(9);
    rig.viewport->SetCenter(TGeoPoint::Create(50, 10));
    rig.fillAround(9, rig.sourceDir(), 30);
    rig.render();
    const int capacity = rig.viewport->BitmapCapacity();
    QVERIFY(capacity >= 3 * rig.viewport->GetVisibleTiles().size());
    rig.viewport->StartPan(QPointF(0, 0));
    int most = 0;
    for (int step = 1; step <= 60; ++step) {   // about 15 screens to the east
        rig.viewport->UpdatePan(QPointF(-step * 100, 0));
        rig.render();
        most = std::max(most, rig.viewport->BitmapCount());
    }
    QVERIFY2(most <= capacity, qPrintable(QStringLiteral("%1 > %2").arg(most).arg(capacity)));
    // what is on screen is always kept
    for (const TVisibleTile &t : rig.viewport->GetVisibleTiles())
        QVERIFY(rig.viewport->HasBitmap(t.Tile));
}

void TestViewport::undecodableBytesLeavePlaceholder_data()
{
    // bytes in the tile cache that are no whole picture: drawn as a placeholder, never as a
    // picture with a grey or missing part
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray png = MapTestTiles::png(TTileCoord::Create(1, 2, 4));
    const QByteArray jpg = MapTestTiles::encode(MapTestTiles::image(TTileCoord::Create(1, 2, 4)), "JPEG");
    QTest::newRow("html") << QByteArray("<html>not a tile</html>");
    QTest::newRow("png cut in half") << png.left(png.size() / 2);
    QTest::newRow("png without its end chunk") << png.left(png.size() - 12);
    QTest::newRow("jpeg cut in half") << jpg.left(jpg.size() / 2);
    QTest::newRow("jpeg without its end marker") << jpg.left(jpg.size() - 2);
}

void TestViewport::undecodableBytesLeavePlaceholder()
{
    QFETCH(QByteArray, bytes);
    ViewportRig rig;
    rig.viewport->Resize(410, 650);
    rig.viewport->SetZoom(4);
    const TTileCoord here = GeoToTile(rig.viewport->Center(), 4);
    rig.cache.Put(here, rig.sourceDir(), bytes);
    rig.render();
    const QImage img = rig.render();
    QVERIFY(!rig.viewport->HasBitmap(here));
    QCOMPARE(img.pixelColor(rig.viewport->TileScreenRect(here).center().toPoint()), QColor(0xF5, 0xF5, 0xF5));
    // and the bytes are gone from the tile cache: not decoded on every paint, not kept for good
    QByteArray left;
    QVERIFY(!rig.cache.TryGet(here, rig.sourceDir(), left));
    QCOMPARE(rig.viewport->DecodeCount(), 1);
}

// A cut tile in the disk cache (left there by a version that let one in) is not there for good:
// the map downloads the tile again and draws it.
void TestViewport::cutTileInTheCacheIsFetchedAgain()
{
    TestHttpServer srv;
    QTemporaryDir dir;
    auto disk = std::make_shared<TDiskTileCache>(dir.path());
    ViewportRig rig(false);
    rig.cache.AddLayer(disk);
    rig.viewport->Resize(410, 650);
    const TMapSource src = MakeCustomSource(QStringLiteral("loop"), srv.url(QStringLiteral("/jpg/{z}/{x}/{y}")), 0, 19);
    const TTileCoord here = GeoToTile(rig.viewport->Center(), 11);
    const QString path = QStringLiteral("/jpg/%1/%2/%3").arg(here.Z).arg(here.X).arg(here.Y);
    const QByteArray whole = TestHttpServer::jpgTile(path);
    disk->Put(TTileCacheManager::MakeKey(here, src.CacheDir), whole.left(whole.size() / 2));
    rig.viewport->SetMapSource(src);
    rig.viewport->SetZoom(11);
    QTRY_VERIFY_WITH_TIMEOUT(rig.viewport->HasBitmap(here), 10000);
    QCOMPARE(srv.requestCount(path), 1);
    QByteArray cached;
    QVERIFY(disk->TryGet(TTileCacheManager::MakeKey(here, src.CacheDir), cached));
    QCOMPARE(cached, whole);
}

void TestViewport::pictureCacheKeepsTheScreenAndDropsTheLongestAway()
{
    TPictureStock::Shared().Clear();
    TTilePictureCache cache;
    auto put = [&cache](quint64 key) { cache.Put(key, solid(QColor::fromHsv(int(key * 40 % 360), 200, 200)), QByteArray::number(key)); };
    cache.ShowOnly({1, 2, 3}, 4);
    for (quint64 k : {1, 2, 3})
        put(k);
    QCOMPARE(cache.OffScreenCount(), 0);
    cache.ShowOnly({4, 5}, 4);   // 1, 2 and 3 leave the screen, in that order
    QCOMPARE(cache.DropOrder(), (std::vector<quint64>{1, 2, 3}));
    put(4);
    put(5);   // five pictures, room for four: the one away longest goes
    QVERIFY(!cache.Has(1));
    QCOMPARE(cache.Count(), 4);
    QCOMPARE(TPictureStock::Shared().Count(), 1);   // its buffer waits for the next decode
    // 2 comes back on screen and is kept whatever happens; 4 and 5 leave after 3
    std::vector<bool> held;
    cache.ShowOnly({2, 6}, 4, &held);
    QCOMPARE(held, (std::vector<bool>{true, false}));
    QCOMPARE(cache.DropOrder(), (std::vector<quint64>{3, 4, 5}));
    put(6);
    QCOMPARE(cache.DropOrder(), (std::vector<quint64>{4, 5}));
    QVERIFY(cache.Has(2) && cache.Has(6) && !cache.Has(3));
    // replacing a picture off screen makes it the newest there
    put(4);
    QCOMPARE(cache.DropOrder(), (std::vector<quint64>{5, 4}));
    // with no room at all only what is off screen goes
    cache.ShowOnly({2, 6, 7}, 0);
    QCOMPARE(cache.Count(), 2);
    QVERIFY(cache.Has(2) && cache.Has(6));
    QVERIFY(cache.HoldsBytes(2, QByteArray::number(2)));
    QVERIFY(!cache.HoldsBytes(2, QByteArray::number(3)));
    cache.Clear();
    QCOMPARE(cache.Count(), 0);
    QCOMPARE(TPictureStock::Shared().Count(), 7);   // all it let go: 1, 3, both pictures of 4, 5, 2 and 6
}

void TestViewport::decodeTilePicture_data()
{
    // Every tile decodes to RGB32 when all its pixels are opaque and to premultiplied ARGB32
    // otherwise, with the pixels Qt's own conversion gives.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    const QImage rgb = MapTestTiles::image(TTileCoord::Create(3, 4, 5));
    QImage translucent = rgb.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 256; y += 2)
        for (int x = 0; x < 256; x += 3)
            translucent.setPixelColor(x, y, QColor(x, y, 90, (x + y) % 256));
    QTest::newRow("png") << MapTestTiles::encode(rgb) << int(QImage::Format_RGB32);
    QTest::newRow("png with an opaque alpha channel") << MapTestTiles::encode(rgb.convertToFormat(QImage::Format_ARGB32))
                                                     << int(QImage::Format_RGB32);
    QTest::newRow("png with see-through pixels") << MapTestTiles::encode(translucent) << int(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("palette png") << MapTestTiles::encode(rgb.convertToFormat(QImage::Format_Indexed8)) << int(QImage::Format_RGB32);
    QTest::newRow("palette png with see-through entries")
        << MapTestTiles::encode(translucent.convertToFormat(QImage::Format_Indexed8)) << int(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("jpeg") << MapTestTiles::encode(rgb, "JPEG") << int(QImage::Format_RGB32);
    QTest::newRow("grey jpeg") << MapTestTiles::encode(rgb.convertToFormat(QImage::Format_Grayscale8), "JPEG")
                               << int(QImage::Format_RGB32);
    // some encoders and servers pad a whole JPEG after its end marker; decoders accept it
    QTest::newRow("jpeg padded after its end marker") << MapTestTiles::encode(rgb, "JPEG") + QByteArray(16, '\0')
                                                       << int(QImage::Format_RGB32);
}

void TestViewport::decodeTilePicture()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    const QImage expected = QImage::fromData(bytes).convertToFormat(QImage::Format(format));
    QVERIFY(!expected.isNull());
    for (bool fromStock : {false, true}) {
        TPictureStock::Shared().Clear();
        if (fromStock)   // a buffer left over from another picture, in the other format
            TPictureStock::Shared().Give(solid(Qt::red).convertToFormat(QImage::Format_ARGB32_Premultiplied));
        const QImage got = DecodeTilePicture(bytes);
        QCOMPARE(int(got.format()), format);
        QCOMPARE(got, expected);
    }
}

// Pictures the viewport lets go are decoded into again: a view that replaces its tiles (a zoom
// change here) allocates no new pictures while the stock has buffers.
void TestViewport::droppedPicturesAreDecodedInto()
{
    TPictureStock::Shared().Clear();
    ViewportRig rig;
    rig.viewport->Resize(410, 650);
    rig.viewport->SetZoom(9);
    rig.fillAround(9, rig.sourceDir(), 4);
    rig.fillAround(10, rig.sourceDir(), 5);
    rig.viewport->RefreshTiles();
    QSet<const uchar *> before;
    for (const TVisibleTile &t : rig.viewport->GetVisibleTiles())
        before.insert(rig.viewport->Pictures().Pictures({TMapViewport::BitmapKey(t.Tile)}).front().constBits());
    const int shown = before.size();
    QVERIFY(shown >= 20 && shown <= TPictureStock::kCapacity);
    rig.viewport->SetZoom(10);   // drops every picture of zoom 9, then decodes those of zoom 10
    const QVector<TVisibleTile> now = rig.viewport->GetVisibleTiles();
    int reused = 0;
    for (const TVisibleTile &t : now) {
        QVERIFY(rig.viewport->HasBitmap(t.Tile));
        reused += before.contains(rig.viewport->Pictures().Pictures({TMapViewport::BitmapKey(t.Tile)}).front().constBits());
    }
    QCOMPARE(reused, std::min(shown, int(now.size())));
    const QImage img = rig.render();   // and they show the new tiles
    const QPoint p(205, 300);
    QCOMPARE(img.pixelColor(p), MapTestTiles::expectedPixel(*rig.viewport, MapTestTiles::tileAt(*rig.viewport, p), p));
}

// The viewport tells the downloader what it shows: a view dragged away before the only worker
// got to its tiles has them dropped, and the new view is fetched nearest its middle first.
void TestViewport::tilesThatLeftTheViewAreNotFetched()
{
    TestHttpServer srv;
    srv.setDelayMs(300);
    ViewportRig rig(false);
    rig.viewport->Resize(410, 650);
    rig.viewport->SetMapSource(MakeCustomSource(QStringLiteral("loop"), srv.url(QStringLiteral("/png/{z}/{x}/{y}")), 0, 19));
    rig.viewport->SetZoom(12);
    QTRY_COMPARE_WITH_TIMEOUT(srv.requestCount(), 1, 3000);   // the only worker is held by one tile
    rig.viewport->StartPan(QPointF(0, 0));
    rig.viewport->UpdatePan(QPointF(-256 * 20, 0));   // twenty tiles east: nothing of the first view is left
    rig.viewport->EndPan();
    srv.setDelayMs(0);
    const QVector<TVisibleTile> second = rig.viewport->GetVisibleTiles();
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(second.cbegin(), second.cend(),
                                         [&](const TVisibleTile &t) { return rig.viewport->HasBitmap(t.Tile); }),
                             20000);
    QCOMPARE(srv.requestCount(), 1 + second.size());
    QCOMPARE(rig.downloader->PendingCount(), 0);
    // after the one under way, the middle of the new view came first
    const QStringList paths = srv.paths();
    int middle = 0;
    for (int i = 1; i < second.size(); ++i)
        if (second[i].Priority < second[middle].Priority)
            middle = i;
    const TTileCoord m = second[middle].Tile;
    QCOMPARE(paths.at(1), QStringLiteral("/png/%1/%2/%3").arg(m.Z).arg(m.X).arg(m.Y));
}

KV_TEST_MAIN(TestViewport)
#include "tst_viewport.moc"
