// Cutting overlay geometry to the view: polygons keep every inside point's winding, polylines keep
// every inside piece of every segment, and what lies wholly inside comes back untouched.
#include "MapClip.h"
#include "TestSupport.h"
#include <QPainterPath>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {

// The 200 × 100 view that every clip call and every sample grid in these tests uses: x runs 0 to
// 200 and y runs 0 to 100.
const QRectF kRect(0, 0, 200, 100);

// The check includes the sides and reaches eps past them, so a clipped point computed on a side
// with rounding error still passes. For example, x = 200 + 1e-10 is accepted with the default eps
// of 1e-9.
bool inRect(const QPointF &p, const QRectF &r, double eps = 1e-9)
{
    return p.x() >= r.left() - eps && p.x() <= r.right() + eps && p.y() >= r.top() - eps && p.y() <= r.bottom() + eps;
}

// Projects p onto the line through a and b and clamps the parameter t to [0, 1], so the nearest
// point stays on the segment. If a equals b, the length is zero, t is 0, and the result is the
// distance to a. Example: p = (5, 5), a = (0, 0), b = (10, 0) gives t = 0.5, q = (5, 0) and a
// distance of 5.
double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0.0;
    const QPointF q = a + t * d;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

// Builds a closed path with the given fill rule, so contains() answers by even-odd or nonzero
// winding as asked.
QPainterPath closedPath(const QPolygonF &poly, Qt::FillRule rule)
{
    QPainterPath path;
    path.setFillRule(rule);
    path.addPolygon(poly);
    // Joins the last vertex back to the first, even when the polygon does not repeat its first
    // point.
    path.closeSubpath();
    return path;
}

} // namespace

class TestMapClip : public QObject
{
    Q_OBJECT
private slots:
    void polygonKeepsTheInside_data()
    {
        QTest::addColumn<QPolygonF>("polygon");
        QTest::addColumn<bool>("empty");   // nothing of it reaches the inside
        QTest::newRow("wholly inside") << QPolygonF{{10, 10}, {190, 20}, {100, 90}} << false;
        QTest::newRow("across the left side") << QPolygonF{{-50, 10}, {60, 50}, {-50, 90}} << false;
        QTest::newRow("over a corner") << QPolygonF{{-40, -40}, {40, -40}, {40, 40}, {-40, 40}} << false;
        // This row and the next check that coordinates far larger than the view still clip to a
        // result that fills the whole grid.
        QTest::newRow("around the whole rectangle") << QPolygonF{{-1e3, -1e3}, {1e3, -1e3}, {0, 1e3}} << false;
        QTest::newRow("millions of pixels across") << QPolygonF{{-5e6, -4e6}, {6e6, -3e6}, {1e5, 7e6}} << false;
        QTest::newRow("wholly outside") << QPolygonF{{300, 10}, {400, 10}, {350, 90}} << true;
        QTest::newRow("around a corner, outside it") << QPolygonF{{-10, -10}, {-5, 150}, {250, -5}, {260, -20}} << false;
        QTest::newRow("concave, crossing the top twice")
            << QPolygonF{{20, -50}, {180, -50}, {180, 60}, {140, 60}, {140, -20}, {60, -20}, {60, 60}, {20, 60}} << false;
        // Self-intersecting outlines cover different areas under the two fill rules, so the
        // winding check below is a real test for each rule.
        QTest::newRow("bow tie crossing itself") << QPolygonF{{-30, -30}, {230, 130}, {230, -30}, {-30, 130}} << false;
        QTest::newRow("star winding twice") << QPolygonF{{100, -60}, {160, 160}, {-20, 20}, {220, 20}, {40, 160}} << false;
        QTest::newRow("vertices on the sides") << QPolygonF{{0, 50}, {100, 0}, {200, 50}, {100, 100}} << false;
        // The point with a NaN x is dropped from the polygon that the result is compared against,
        // so the clip must skip it and keep the remaining triangle.
        QTest::newRow("a not-finite point left out")
            << QPolygonF{{10, 10}, {std::numeric_limits<double>::quiet_NaN(), 5}, {190, 20}, {100, 90}} << false;
    }
    void polygonKeepsTheInside()
    {
        QFETCH(QPolygonF, polygon);
        QFETCH(bool, empty);
        const QPolygonF clipped = MapClip::ClipPolygon(polygon, kRect);
        QCOMPARE(clipped.isEmpty(), empty);
        for (const QPointF &p : clipped)
            QVERIFY2(inRect(p, kRect), qPrintable(QStringLiteral("%1, %2").arg(p.x()).arg(p.y())));
        // Only x is tested, which is enough here because the one non-finite point in the data has
        // a NaN x.
        QPolygonF finitePoints;
        for (const QPointF &p : polygon)
            if (std::isfinite(p.x()))
                finitePoints << p;
        // every point inside has the same winding before and after, under either fill rule
        for (Qt::FillRule rule : {Qt::OddEvenFill, Qt::WindingFill}) {
            const QPainterPath before = closedPath(finitePoints, rule), after = closedPath(clipped, rule);
            int inside = 0;
            // The samples sit at half-pixel offsets in steps of 3, never on a side. That gives 67
            // columns (0.5 to 198.5) and 34 rows (0.5 to 99.5), so 2278 points are checked per
            // fill rule.
            for (double y = 0.5; y < 100; y += 3)
                for (double x = 0.5; x < 200; x += 3) {
                    const bool was = before.contains(QPointF(x, y));
                    QVERIFY2(after.contains(QPointF(x, y)) == was,
                             qPrintable(QStringLiteral("(%1, %2), rule %3").arg(x).arg(y).arg(int(rule))));
                    inside += was;
                }
            // Ties the data's empty flag to the grid: a non-empty clip must have had at least one
            // sample inside the original polygon.
            QCOMPARE(inside == 0, empty);
        }
        // wholly inside: the very same points
        if (kRect.contains(finitePoints.boundingRect()))
            QCOMPARE(clipped, finitePoints);
    }

    void polylineKeepsTheInsidePieces_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<QPolygonF>("line");
        QTest::addColumn<QList<QPolygonF>>("runs");
        QTest::newRow("wholly inside") << QPolygonF{{10, 10}, {50, 80}, {190, 5}}
                                       << QList<QPolygonF>{{{10, 10}, {50, 80}, {190, 5}}};
        QTest::newRow("straight through") << QPolygonF{{-100, 50}, {300, 50}} << QList<QPolygonF>{{{0, 50}, {200, 50}}};
        // Each side of the excursion is cut at y = 0, which gives two separate runs instead of one
        // run along the top edge.
        QTest::newRow("out and back in")
            << QPolygonF{{100, 50}, {100, -50}, {150, -50}, {150, 50}}
            << QList<QPolygonF>{{{100, 50}, {100, 0}}, {{150, 0}, {150, 50}}};
        QTest::newRow("in from outside, on inside") << QPolygonF{{-100, 20}, {100, 20}, {100, 80}}
                                                    << QList<QPolygonF>{{{0, 20}, {100, 20}, {100, 80}}};
        // The segment lies on x + y = 10, so it enters the view at (0, 10) and leaves at (10, 0).
        QTest::newRow("across a corner") << QPolygonF{{-50, 60}, {60, -50}} << QList<QPolygonF>{{{0, 10}, {10, 0}}};
        QTest::newRow("wholly outside") << QPolygonF{{-10, -10}, {-10, 300}, {300, 300}} << QList<QPolygonF>{};
        QTest::newRow("millions of pixels long") << QPolygonF{{-4e6, 50}, {4e6, 50}} << QList<QPolygonF>{{{0, 50}, {200, 50}}};
        // A NaN point ends one run and starts the next; no segment is drawn to or from it.
        QTest::newRow("a not-finite point breaks the line")
            << QPolygonF{{10, 10}, {20, 20}, {nan, nan}, {30, 30}, {40, 40}}
            << QList<QPolygonF>{{{10, 10}, {20, 20}}, {{30, 30}, {40, 40}}};
    }
    void polylineKeepsTheInsidePieces()
    {
        QFETCH(QPolygonF, line);
        QFETCH(QList<QPolygonF>, runs);
        const QList<QPolygonF> got = MapClip::ClipPolyline(line, kRect);
        // The number of runs, the length of each run and every coordinate must all match,
        // coordinates to within 1e-9.
        QCOMPARE(got.size(), runs.size());
        for (int i = 0; i < runs.size(); ++i) {
            QCOMPARE(got[i].size(), runs[i].size());
            for (int k = 0; k < runs[i].size(); ++k) {
                KV_COMPARE_NEAR(got[i][k].x(), runs[i][k].x(), 1e-9);
                KV_COMPARE_NEAR(got[i][k].y(), runs[i][k].y(), 1e-9);
            }
        }
    }

    // Pseudo-random polylines against sampling: every sample of a segment inside the rectangle
    // lies on a run, every run lies on the line and inside the rectangle.
    void polylineAgainstSampling()
    {
        // A fixed seed makes all 200 trials the same on every run. The 32-bit multiply and add
        // wrap modulo 2^32, and the top 24 bits divided by 2^24 give a fraction in [0, 1).
        quint32 seed = 7;
        auto rnd = [&seed](double lo, double hi) {
            seed = seed * 1664525u + 1013904223u;
            return lo + (hi - lo) * double(seed >> 8) / double(1u << 24);
        };
        for (int trial = 0; trial < 200; ++trial) {
            QPolygonF line;
            for (int i = 0; i < 6; ++i)
                line << QPointF(rnd(-150, 350), rnd(-100, 200));
            const QList<QPolygonF> runs = MapClip::ClipPolyline(line, kRect);
            auto onRuns = [&](const QPointF &p) {
                for (const QPolygonF &r : runs)
                    for (int k = 0; k + 1 < r.size(); ++k)
                        if (distanceToSegment(p, r[k], r[k + 1]) < 1e-6)
                            return true;
                return false;
            };
            auto onLine = [&](const QPointF &p) {
                for (int k = 0; k + 1 < line.size(); ++k)
                    if (distanceToSegment(p, line[k], line[k + 1]) < 1e-6)
                        return true;
                return false;
            };
            // Checks 51 evenly spaced samples per segment, endpoints included.
            for (int k = 0; k + 1 < line.size(); ++k)
                for (int s = 0; s <= 50; ++s) {
                    const QPointF p = line[k] + (line[k + 1] - line[k]) * (s / 50.0);
                    // Shrinking the view by 1e-6 leaves out samples on the sides, where rounding
                    // could put a point on either side.
                    if (kRect.adjusted(1e-6, 1e-6, -1e-6, -1e-6).contains(p))
                        QVERIFY2(onRuns(p), qPrintable(QStringLiteral("trial %1, segment %2").arg(trial).arg(k)));
                }
            // The converse check: every run vertex must be inside the view and lie on one of the
            // input segments.
            for (const QPolygonF &r : runs)
                for (const QPointF &p : r) {
                    QVERIFY(inRect(p, kRect, 1e-6));
                    QVERIFY(onLine(p));
                }
        }
    }

    // A view wholly inside a polygon and away from its outline is drawn as one rectangle.
    void coversTheRectangle_data()
    {
        QTest::addColumn<QPolygonF>("polygon");
        QTest::addColumn<bool>("covers");
        QTest::newRow("around it") << QPolygonF{{-1e3, -1e3}, {1e3, -1e3}, {0, 1e3}} << true;
        QTest::newRow("around it, millions of pixels") << QPolygonF{{-5e6, -4e6}, {6e6, -3e6}, {1e5, 7e6}} << true;
        // The same triangle with its vertices in reverse order, so coverage must not depend on
        // orientation.
        QTest::newRow("around it, other way round") << QPolygonF{{0, 1e3}, {1e3, -1e3}, {-1e3, -1e3}} << true;
        QTest::newRow("a corner inside it") << QPolygonF{{-1e3, -1e3}, {1e3, -1e3}, {100, 50}} << false;
        QTest::newRow("an edge through it") << QPolygonF{{-1e3, -1e3}, {1e3, -1e3}, {1e3, 40}, {-1e3, 60}} << false;
        // The outline runs along the top side, so the view touches the outline and does not count
        // as covered.
        QTest::newRow("an edge along a side") << QPolygonF{{-1e3, 0}, {1e3, 0}, {0, 1e3}} << false;
        QTest::newRow("beside it") << QPolygonF{{300, 10}, {400, 10}, {350, 90}} << false;
        QTest::newRow("inside it") << QPolygonF{{10, 10}, {190, 20}, {100, 90}} << false;
        // a star wound twice round the rectangle: even, so not filled there
        QTest::newRow("wound twice round it")
            << QPolygonF{{100, -1e3}, {800, 1e3}, {-900, -300}, {1100, -300}, {-600, 1e3}} << false;
        // Two points enclose no area, so nothing can be covered.
        QTest::newRow("too few points") << QPolygonF{{-1e3, -1e3}, {1e3, 1e3}} << false;
    }
    void coversTheRectangle()
    {
        QFETCH(QPolygonF, polygon);
        QFETCH(bool, covers);
        QCOMPARE(MapClip::Covers(polygon, kRect), covers);
        if (covers) {   // then every point of the rectangle is filled
            // Even-odd fill is used, so a region wound twice would show as unfilled and fail this
            // check.
            const QPainterPath path = closedPath(polygon, Qt::OddEvenFill);
            // A grid every 10 px including the sides and corners gives 21 × 11 = 231 points, all
            // of which must be filled.
            for (double y = 0; y <= 100; y += 10)
                for (double x = 0; x <= 200; x += 10)
                    QVERIFY(path.contains(QPointF(x, y)));
        }
    }
};

KV_TEST_MAIN(TestMapClip)
#include "tst_mapclip.moc"
