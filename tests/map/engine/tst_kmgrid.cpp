// The SK-42 kilometre grid: lines drawn where SK42PlaneToWGS84 puts the grid nodes (read back from
// the pixels of a picture), the step for the scale, the edge labels and the node cache.
#include "TestSupport.h"
#include "uCoordTransform.h"
#include "uGeoMath.h"
#include "uKmGrid.h"
#include "uMapViewport.h"
#include "uTileCache.h"
#include "uTileDownloader.h"
#include "uZoneConvert42.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <cmath>
#include <memory>
#include <optional>

namespace {

constexpr int kW = 600, kH = 400;
// nodes closer than this to an edge are not read from the picture (labels live there)
constexpr double kInset = 50;

struct Expected {
    int Zone = 0;
    double Step = 0;   // metres
    TGeoPoint Centre;
};

Expected expectedFor(const TGeoPoint &centre, int stepKm)
{
    return {WGS84ToSK42Plane(centre.Lat, centre.Lon).Zone, stepKm * 1000.0, centre};
}

// Where the grid point (X, Y) of the zone belongs on screen: SK42PlaneToWGS84, its longitude on
// the centre's side of 180°, then the projection.
QPointF expectedScreen(const Expected &e, const IMapProjection &proj, double X, double Y)
{
    const TGeoCoord g = SK42PlaneToWGS84(X, Y, e.Zone);
    return proj.GeoToScreen(TGeoPoint{g.Lat, e.Centre.Lon + std::remainder(g.Lon - e.Centre.Lon, 360.0)});
}

double darkness(const QImage &img, int x, int y)
{
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height())
        return 0;
    return 255.0 - qGray(img.pixel(x, y));
}

// The middle of the dark pixels of row y between x0 and x1 (pixel centres at i + 0.5).
std::optional<double> rowCentre(const QImage &img, int y, int x0, int x1)
{
    double s = 0, sw = 0;
    for (int x = x0; x <= x1; ++x) {
        const double w = darkness(img, x, y);
        s += w * (x + 0.5);
        sw += w;
    }
    if (sw < 100)
        return std::nullopt;
    return s / sw;
}
std::optional<double> columnCentre(const QImage &img, int x, int y0, int y1)
{
    double s = 0, sw = 0;
    for (int y = y0; y <= y1; ++y) {
        const double w = darkness(img, x, y);
        s += w * (y + 0.5);
        sw += w;
    }
    if (sw < 100)
        return std::nullopt;
    return s / sw;
}

// A straight fit v = a + b·d through (d, v) pairs.
bool fitLine(const QVector<QPointF> &pts, double &a, double &b)
{
    if (pts.size() < 4)
        return false;
    double sd = 0, sv = 0, sdd = 0, sdv = 0;
    for (const QPointF &p : pts) {
        sd += p.x();
        sv += p.y();
        sdd += p.x() * p.x();
        sdv += p.x() * p.y();
    }
    const double n = pts.size(), den = n * sdd - sd * sd;
    b = (n * sdv - sd * sv) / den;
    a = (sv - b * sd) / n;
    return true;
}

// The crossing of the two drawn lines near P, read from the picture: the near-vertical line from
// the rows above and below P, the near-horizontal one from the columns left and right of it.
std::optional<QPointF> drawnCrossing(const QImage &img, const QPointF &P)
{
    const int px = int(std::floor(P.x())), py = int(std::floor(P.y()));
    QVector<QPointF> vert, horiz;
    for (int d = -16; d <= 16; ++d) {
        if (std::abs(d) < 6)
            continue;
        if (auto x = rowCentre(img, py + d, px - 12, px + 12))
            vert.append(QPointF(py + d + 0.5 - P.y(), *x - P.x()));
        if (auto y = columnCentre(img, px + d, py - 12, py + 12))
            horiz.append(QPointF(px + d + 0.5 - P.x(), *y - P.y()));
    }
    double av, bv, ah, bh;
    if (!fitLine(vert, av, bv) || !fitLine(horiz, ah, bh))
        return std::nullopt;
    // x − P.x = av + bv·(y − P.y), y − P.y = ah + bh·(x − P.x)
    const double dx = (av + bv * ah) / (1 - bv * bh);
    const double dy = ah + bh * dx;
    return P + QPointF(dx, dy);
}

QImage renderGrid(TKmGridOverlay &grid, const IMapProjection &proj)
{
    QImage img(kW, kH, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    grid.Render(p, proj);
    return img;
}

QImage whiteTile()
{
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// A projection moved by a few pixels: where the ground puts the tiles (on whole pixels).
class ShiftedProjection : public IMapProjection
{
public:
    ShiftedProjection(const IMapProjection &AFrom, const QPointF &AShift) : FFrom(AFrom), FShift(AShift) {}
    QPointF GeoToScreen(const TGeoPoint &APoint) const override { return FFrom.GeoToScreen(APoint) + FShift; }
    TGeoPoint ScreenToGeo(const QPointF &AScreen) const override { return FFrom.ScreenToGeo(AScreen - FShift); }
    int Zoom() const override { return FFrom.Zoom(); }
    QSizeF ScreenSize() const override { return FFrom.ScreenSize(); }

private:
    const IMapProjection &FFrom;
    QPointF FShift;
};

// The map's own viewport over white tiles held in memory (no network), painted the way the map
// control paints with the grid on: the grid through the tiles' pictures, then the labels.
struct TileRig {
    TTileCacheManager cache;
    std::unique_ptr<TTileDownloader> downloader;
    std::unique_ptr<TMapViewport> viewport;
    QRectF covered;   // where the tiles lie on screen
    QPointF shift;    // the tiles' whole-pixel places less their exact ones

    TileRig(const TGeoPoint &centre, int zoom)
    {
        cache.AddLayer(std::make_shared<TMemoryTileCache>(512, 256));
        downloader = std::make_unique<TTileDownloader>(&cache, 1);
        downloader->SetCacheMode(cmCacheOnly);
        viewport = std::make_unique<TMapViewport>(downloader.get());
        viewport->SetZoom(zoom);
        viewport->SetCenter(centre);
        viewport->Resize(kW, kH);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        whiteTile().save(&buf, "PNG");
        for (const TVisibleTile &t : viewport->GetVisibleTiles()) {
            cache.Put(t.Tile, viewport->GetMapSource().CacheDir, png);
            const QRectF r = t.DestRect;
            const QPointF whole(std::floor(r.x() + 0.5), std::floor(r.y() + 0.5));
            shift = whole - r.topLeft();
            covered |= QRectF(whole, r.size());
        }
        viewport->RefreshTiles();
    }
    ~TileRig() { viewport.reset(); }

    QImage render(TKmGridOverlay &grid)
    {
        QImage img(kW, kH, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        const TViewportProjection projection(*viewport);
        if (grid.Prepare(projection)) {
            viewport->RenderGround(p, [&grid](const TTileCoord &t, const QImage &pic) { return grid.TilePicture(t, pic); });
            grid.RenderLabels(p);
        }
        return img;
    }
};

} // namespace

class TestKmGrid : public QObject
{
    Q_OBJECT

private slots:
    void stepForScale_data()
    {
        QTest::addColumn<double>("mpp");
        QTest::addColumn<int>("step");
        QTest::newRow("1 km at 5 m/px") << 5.0 << 1;
        QTest::newRow("1 km just 48 px") << 1000.0 / 48.0 << 1;
        QTest::newRow("2 km just under 48 px for 1") << 20.9 << 2;
        QTest::newRow("5 km") << 43.0 << 5;
        QTest::newRow("10 km") << 172.0 << 10;
        QTest::newRow("10 km just 48 px") << 10000.0 / 48.0 << 10;
        QTest::newRow("none beyond 10 km") << 210.0 << 0;
        QTest::newRow("none for nonsense") << 0.0 << 0;
    }
    void stepForScale()
    {
        QFETCH(double, mpp);
        QFETCH(int, step);
        QCOMPARE(TKmGridOverlay::StepKmFor(mpp), step);
    }

    void labelTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("two");
        QTest::addColumn<QString>("full");
        QTest::newRow("X") << 6065000.0 << "65" << "6065";
        QTest::newRow("Y with zone") << 7412000.0 << "12" << "7412";
        QTest::newRow("leading zero") << 7405000.0 << "05" << "7405";
        QTest::newRow("hundred") << 27300000.0 << "00" << "27300";
        QTest::newRow("not quite whole") << 6064999.9999 << "65" << "6065";
    }
    void labelTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, two);
        QFETCH(QString, full);
        QCOMPARE(TKmGridOverlay::LabelText(value, false), two);
        QCOMPARE(TKmGridOverlay::LabelText(value, true), full);
    }

    // Every grid node inside the picture is drawn within 0.5 px of where SK42PlaneToWGS84 and the
    // projection put it, the lines between the nodes keep within 0.5 px of the true line, and the
    // middle of every cell is clear (no line of a finer step).
    void drawnNodesMatchGeodesy_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("stepKm");
        QTest::addColumn<int>("zone");
        QTest::addColumn<bool>("tiles");   // drawn through the map's tiles, as the map control does
        for (const bool tiles : {false, true}) {
            const char *way = tiles ? ", tiles" : "";
            QTest::addRow("Moscow 1 km%s", way) << 55.75 << 37.62 << 14 << 1 << 7 << tiles;
            QTest::addRow("Moscow 2 km%s", way) << 55.75 << 37.62 << 12 << 2 << 7 << tiles;
            QTest::addRow("Moscow 5 km%s", way) << 55.75 << 37.62 << 11 << 5 << 7 << tiles;
            QTest::addRow("Moscow 10 km%s", way) << 55.75 << 37.62 << 9 << 10 << 7 << tiles;
            QTest::addRow("east edge of zone 7, across 42 E%s", way) << 55.0 << 41.97 << 11 << 5 << 7 << tiles;
            QTest::addRow("west edge of zone 7, across 36 E%s", way) << 53.0 << 36.02 << 12 << 2 << 7 << tiles;
            QTest::addRow("zone 8 across 42 E%s", way) << 55.0 << 42.03 << 10 << 5 << 8 << tiles;
            QTest::addRow("Kamchatka 1 km%s", way) << 53.02 << 158.65 << 13 << 1 << 27 << tiles;
            QTest::addRow("Kamchatka 5 km%s", way) << 53.02 << 158.65 << 10 << 5 << 27 << tiles;
            QTest::addRow("Chukotka across 180 from the west%s", way) << 65.0 << 179.95 << 10 << 5 << 30 << tiles;
            QTest::addRow("Chukotka across 180 from the east%s", way) << 65.0 << -179.95 << 11 << 2 << 31 << tiles;
            QTest::addRow("Novaya Zemlya 1 km%s", way) << 73.5 << 55.0 << 12 << 1 << 10 << tiles;
            QTest::addRow("Novaya Zemlya 10 km%s", way) << 73.5 << 55.0 << 8 << 10 << 10 << tiles;
        }
    }
    void drawnNodesMatchGeodesy()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, zoom);
        QFETCH(int, stepKm);
        QFETCH(int, zone);
        QFETCH(bool, tiles);
        const TGeoPoint centre{lat, lon};
        const MercatorProjection mercator(centre, zoom, QSizeF(kW, kH));
        TKmGridOverlay grid;
        QImage img;
        QRectF inner(kInset, kInset, kW - 2 * kInset, kH - 2 * kInset);
        std::unique_ptr<TileRig> rig;
        std::unique_ptr<TViewportProjection> viewProjection;
        std::unique_ptr<ShiftedProjection> shifted;
        if (tiles) {
            rig = std::make_unique<TileRig>(centre, zoom);
            img = rig->render(grid);
            // the lines move with the tiles they are drawn in; where there are no tiles (east of
            // 180°, say) there is no map and no grid
            viewProjection = std::make_unique<TViewportProjection>(*rig->viewport);
            shifted = std::make_unique<ShiftedProjection>(*viewProjection, rig->shift);
            inner &= rig->covered.adjusted(20, 20, -20, -20);
            QVERIFY(grid.TileRenders() > 0);
        } else {
            img = renderGrid(grid, mercator);
        }
        const IMapProjection &proj = tiles ? static_cast<const IMapProjection &>(*shifted) : mercator;
        QCOMPARE(grid.Zone(), zone);
        QCOMPARE(grid.StepKm(), stepKm);

        const Expected e = expectedFor(centre, stepKm);
        QCOMPARE(e.Zone, zone);
        const TPlaneCoord c = WGS84ToSK42Plane(lat, lon);
        const int n = int(std::ceil(std::max(kW, kH) / 40.0)) + 2;
        const int ic = int(std::floor(c.X / e.Step)), jc = int(std::floor(c.Y / e.Step));
        int checkedNodes = 0, checkedBetween = 0, checkedCells = 0;
        for (int i = ic - n; i <= ic + n; ++i) {
            for (int j = jc - n; j <= jc + n; ++j) {
                const double X = i * e.Step, Y = j * e.Step;
                const QPointF P = expectedScreen(e, proj, X, Y);
                if (!inner.contains(P))
                    continue;
                const auto drawn = drawnCrossing(img, P);
                QVERIFY2(drawn, qPrintable(QStringLiteral("no crossing drawn at X %1 Y %2 (%3, %4)")
                                               .arg(X, 0, 'f', 0).arg(Y, 0, 'f', 0).arg(P.x()).arg(P.y())));
                const double off = std::hypot(drawn->x() - P.x(), drawn->y() - P.y());
                QVERIFY2(off <= 0.5, qPrintable(QStringLiteral("crossing X %1 Y %2 drawn %3 px off (%4, %5) vs (%6, %7)")
                                                    .arg(X, 0, 'f', 0).arg(Y, 0, 'f', 0).arg(off)
                                                    .arg(drawn->x()).arg(drawn->y()).arg(P.x()).arg(P.y())));
                ++checkedNodes;
                // between this node and the next ones: a quarter, a half and three quarters along
                for (double t : {0.25, 0.5, 0.75}) {
                    const QPointF onY = expectedScreen(e, proj, X + t * e.Step, Y);   // on the line Y = const
                    if (inner.contains(onY)) {
                        const int row = int(std::floor(onY.y()));
                        const auto x = rowCentre(img, row, int(onY.x()) - 12, int(onY.x()) + 12);
                        QVERIFY(x);
                        // the row's centre belongs to the row's middle, half a pixel below its top
                        const QPointF onRow = expectedScreen(e, proj, X + t * e.Step, Y);
                        const double slope = (expectedScreen(e, proj, X + e.Step, Y).x() - expectedScreen(e, proj, X, Y).x())
                                             / (expectedScreen(e, proj, X + e.Step, Y).y() - expectedScreen(e, proj, X, Y).y());
                        const double expectX = onRow.x() + slope * (row + 0.5 - onRow.y());
                        QVERIFY2(std::fabs(*x - expectX) <= 0.5,
                                 qPrintable(QStringLiteral("line Y %1 at X %2: %3 px off").arg(Y, 0, 'f', 0)
                                                .arg(X + t * e.Step, 0, 'f', 0).arg(*x - expectX)));
                        ++checkedBetween;
                    }
                    const QPointF onX = expectedScreen(e, proj, X, Y + t * e.Step);   // on the line X = const
                    if (inner.contains(onX)) {
                        const int col = int(std::floor(onX.x()));
                        const auto y = columnCentre(img, col, int(onX.y()) - 12, int(onX.y()) + 12);
                        QVERIFY(y);
                        const double slope = (expectedScreen(e, proj, X, Y + e.Step).y() - expectedScreen(e, proj, X, Y).y())
                                             / (expectedScreen(e, proj, X, Y + e.Step).x() - expectedScreen(e, proj, X, Y).x());
                        const double expectY = onX.y() + slope * (col + 0.5 - onX.x());
                        QVERIFY2(std::fabs(*y - expectY) <= 0.5,
                                 qPrintable(QStringLiteral("line X %1 at Y %2: %3 px off").arg(X, 0, 'f', 0)
                                                .arg(Y + t * e.Step, 0, 'f', 0).arg(*y - expectY)));
                        ++checkedBetween;
                    }
                }
                // the middle of the cell north-east of the node is clear
                const QPointF mid = expectedScreen(e, proj, X + e.Step / 2, Y + e.Step / 2);
                if (inner.contains(mid)) {
                    double dark = 0;
                    for (int dy = -3; dy <= 3; ++dy)
                        for (int dx = -3; dx <= 3; ++dx)
                            dark += darkness(img, int(mid.x()) + dx, int(mid.y()) + dy);
                    QVERIFY2(dark == 0, qPrintable(QStringLiteral("something drawn in the middle of a cell at (%1, %2)")
                                                       .arg(mid.x()).arg(mid.y())));
                    ++checkedCells;
                }
            }
        }
        // the view holds enough of the grid for the checks to mean something
        QVERIFY2(checkedNodes >= 2, qPrintable(QString::number(checkedNodes)));
        QVERIFY(checkedBetween >= 4);
        QVERIFY(checkedCells >= 1);
    }

    // Labels: the two digits of the line's kilometres, all of them on the first label of each
    // edge, centred on the line where it passes the label's band, inside the view and clear of the
    // margins; the left and right edges carry X, the top and bottom Y with its zone.
    void labelsAtTheEdges_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("zoom");
        QTest::newRow("Moscow 2 km") << 55.75 << 37.62 << 12;
        QTest::newRow("Kamchatka 1 km") << 53.02 << 158.65 << 13;
        QTest::newRow("across 180") << 65.0 << 179.95 << 10;
    }
    void labelsAtTheEdges()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, zoom);
        const TGeoPoint centre{lat, lon};
        const MercatorProjection proj(centre, zoom, QSizeF(kW, kH));
        TKmGridOverlay grid;
        const QMarginsF margins(0, 40, 0, 18);
        grid.SetLabelMargins(margins);
        renderGrid(grid, proj);
        const Expected e = expectedFor(centre, grid.StepKm());
        QVERIFY(grid.StepKm() > 0);
        const QRectF area(margins.left(), margins.top(), kW - margins.left() - margins.right(),
                          kH - margins.top() - margins.bottom());

        int perEdge[4] = {0, 0, 0, 0};
        for (const TKmGridLabel &l : grid.Labels()) {
            ++perEdge[l.Edge];
            QCOMPARE(l.IsX, l.Edge == kgeLeft || l.Edge == kgeRight);
            QCOMPARE(l.Full, perEdge[l.Edge] == 1);   // the first of its edge, in reading order
            const qint64 km = qint64(std::llround(l.Value / 1000.0));
            QCOMPARE(std::fmod(l.Value, e.Step), 0.0);
            QCOMPARE(l.Text, l.Full ? QString::number(km) : QStringLiteral("%1").arg(km % 100, 2, 10, QLatin1Char('0')));
            if (!l.IsX)
                QCOMPARE(ZoneFromY(l.Value), e.Zone);
            QVERIFY(area.contains(l.Rect));
            // the anchor lies on the line: between the line's two nodes around it
            double best = 1e9;
            const TPlaneCoord c = WGS84ToSK42Plane(lat, lon);
            const double along0 = std::floor((l.IsX ? c.Y : c.X) / e.Step) * e.Step;
            for (int k = -40; k <= 40; ++k) {
                const double a = along0 + k * e.Step, b = a + e.Step;
                const QPointF p = l.IsX ? expectedScreen(e, proj, l.Value, a) : expectedScreen(e, proj, a, l.Value);
                const QPointF q = l.IsX ? expectedScreen(e, proj, l.Value, b) : expectedScreen(e, proj, b, l.Value);
                // distance from the anchor to the segment p–q
                const QPointF d = q - p;
                const double t = std::clamp(QPointF::dotProduct(l.Anchor - p, d) / QPointF::dotProduct(d, d), 0.0, 1.0);
                const QPointF f = p + d * t;
                best = std::min(best, std::hypot(l.Anchor.x() - f.x(), l.Anchor.y() - f.y()));
            }
            QVERIFY2(best <= 0.5, qPrintable(QStringLiteral("%1 label off its line by %2 px").arg(l.Text).arg(best)));
            // centred on the line across the edge, next to the edge along it
            switch (l.Edge) {
            case kgeTop:
                KV_COMPARE_NEAR(l.Rect.center().x(), l.Anchor.x(), 1e-9);
                QVERIFY(l.Rect.top() - area.top() < 6);
                break;
            case kgeBottom:
                KV_COMPARE_NEAR(l.Rect.center().x(), l.Anchor.x(), 1e-9);
                QVERIFY(area.bottom() - l.Rect.bottom() < 6);
                break;
            case kgeLeft:
                KV_COMPARE_NEAR(l.Rect.center().y(), l.Anchor.y(), 1e-9);
                QVERIFY(l.Rect.left() - area.left() < 6);
                break;
            case kgeRight:
                KV_COMPARE_NEAR(l.Rect.center().y(), l.Anchor.y(), 1e-9);
                QVERIFY(area.right() - l.Rect.right() < 6);
                break;
            }
        }
        for (int edge = 0; edge < 4; ++edge)
            QVERIFY2(perEdge[edge] >= 2, qPrintable(QStringLiteral("edge %1 has %2 labels").arg(edge).arg(perEdge[edge])));
        // no two labels on top of each other
        const auto &labels = grid.Labels();
        for (int a = 0; a < labels.size(); ++a)
            for (int b = a + 1; b < labels.size(); ++b)
                QVERIFY(!labels[a].Rect.intersects(labels[b].Rect));
        // each line labelled on an edge crosses that edge's band where the label says
        for (const TKmGridLabel &l : labels) {
            const bool found = std::any_of(grid.Lines().begin(), grid.Lines().end(), [&](const TKmGridLine &line) {
                return line.IsX == l.IsX && line.Value == l.Value;
            });
            QVERIFY(found);
        }
    }

    // The nodes are worked out once for a view and reused while the map pans a little; the
    // lines move with the map.
    void nodesCachedWhileTheViewStays()
    {
        const TGeoPoint centre{55.75, 37.62};
        TKmGridOverlay grid;
        renderGrid(grid, MercatorProjection(centre, 12, QSizeF(kW, kH)));
        const int first = grid.NodeComputations();
        QCOMPARE(first, 1);
        const QPolygonF before = grid.Lines().front().Screen;
        renderGrid(grid, MercatorProjection(centre, 12, QSizeF(kW, kH)));
        QCOMPARE(grid.NodeComputations(), first);
        // 20 pixels to the east
        const MercatorProjection panned(centre, 12, QSizeF(kW, kH));
        const TGeoPoint east = panned.ScreenToGeo(QPointF(kW / 2.0 + 20, kH / 2.0));
        renderGrid(grid, MercatorProjection(east, 12, QSizeF(kW, kH)));
        QCOMPARE(grid.NodeComputations(), first);
        // a point of the first line drawn before is drawn 20 pixels further west now
        const QPointF was = before[before.size() / 2];
        bool moved = false;
        for (const TKmGridLine &line : grid.Lines())
            for (const QPointF &p : line.Screen)
                moved = moved || (std::fabs(p.x() - (was.x() - 20)) < 1e-6 && std::fabs(p.y() - was.y()) < 1e-6);
        QVERIFY(moved);
        // another zoom needs other nodes; Invalidate forgets them
        renderGrid(grid, MercatorProjection(centre, 14, QSizeF(kW, kH)));
        QCOMPARE(grid.NodeComputations(), first + 1);
        grid.Invalidate();
        renderGrid(grid, MercatorProjection(centre, 14, QSizeF(kW, kH)));
        QCOMPARE(grid.NodeComputations(), first + 2);
    }

    // Through the tiles: each tile's picture with the grid is drawn once and kept while the view
    // stays or pans; a tile whose own picture changed, or after Invalidate, is drawn again; the
    // tile's own picture is never drawn into.
    void tilePicturesDrawnOnce()
    {
        TileRig rig({55.75, 37.62}, 12);
        TKmGridOverlay grid;
        const QImage first = rig.render(grid);
        const int drawn = grid.TileRenders();
        QVERIFY(drawn >= 4);
        QCOMPARE(rig.render(grid), first);
        rig.viewport->StartPan(QPointF(300, 200));
        rig.viewport->UpdatePan(QPointF(291, 207));
        const QImage panned = rig.render(grid);
        rig.viewport->EndPan();
        QCOMPARE(grid.TileRenders(), drawn);
        QVERIFY(panned != first);
        // the panned picture is the first one moved by the pan
        QCOMPARE(panned.copy(60, 60, 400, 250), first.copy(69, 53, 400, 250));

        const TTileCoord tile = rig.viewport->GetVisibleTiles()[5].Tile;
        const QImage own = whiteTile();
        const QImage withGrid = grid.TilePicture(tile, own);
        QCOMPARE(grid.TileRenders(), drawn + 1);
        QCOMPARE(own, whiteTile());
        QCOMPARE(withGrid.size(), QSize(256, 256));
        QCOMPARE(grid.TilePicture(tile, own).cacheKey(), withGrid.cacheKey());
        // a picture of another size is drawn at the tile's size, a transparent one stays so
        // between the lines
        QImage big(512, 512, QImage::Format_ARGB32);
        big.fill(Qt::transparent);
        const QImage fromBig = grid.TilePicture(tile, big);
        QCOMPARE(fromBig.size(), QSize(256, 256));
        QVERIFY(fromBig.hasAlphaChannel());
        int clear = 0, marked = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                (qAlpha(fromBig.pixel(x, y)) == 0 ? clear : marked)++;
        QVERIFY2(clear > 40000 && marked > 500, qPrintable(QStringLiteral("%1 %2").arg(clear).arg(marked)));

        grid.Invalidate();
        QCOMPARE(grid.KeptTilePictures(), 0);
        const int again = grid.TileRenders();
        QCOMPARE(rig.render(grid), panned);   // the view stayed where the pan left it
        QVERIFY(grid.TileRenders() >= again + drawn - 3);

        // only what a couple of paints draw is kept
        for (int x = 0; x < 300; ++x)
            grid.TilePicture(TTileCoord::Create(2400 + x, 1300, 12), own);
        rig.render(grid);
        rig.render(grid);
        QVERIFY2(grid.KeptTilePictures() <= 64, qPrintable(QString::number(grid.KeptTilePictures())));
        const int before = grid.TileRenders();
        rig.render(grid);
        QCOMPARE(grid.TileRenders(), before);

        // no grid in the view: the tile's own picture comes back
        TKmGridOverlay none;
        QVERIFY(!none.Prepare(MercatorProjection({55.75, 37.62}, 6, QSizeF(kW, kH))));
        QCOMPARE(none.TilePicture(tile, own).cacheKey(), own.cacheKey());
    }

    // Too wide a view for a kilometre grid, or a view beyond the zones: nothing is drawn.
    void noGridWhereItMeansNothing_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<int>("zoom");
        QTest::newRow("zoom 6") << 55.75 << 6;
        QTest::newRow("near the pole") << 85.0 << 14;
    }
    void noGridWhereItMeansNothing()
    {
        QFETCH(double, lat);
        QFETCH(int, zoom);
        TKmGridOverlay grid;
        const QImage img = renderGrid(grid, MercatorProjection({lat, 37.62}, zoom, QSizeF(kW, kH)));
        QCOMPARE(grid.StepKm() * grid.Zone(), 0);
        QVERIFY(grid.Lines().isEmpty());
        QImage white(kW, kH, QImage::Format_ARGB32);
        white.fill(Qt::white);
        QCOMPARE(img, white);
    }
};

QTEST_MAIN(TestKmGrid)
#include "tst_kmgrid.moc"
