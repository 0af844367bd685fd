// Distance and area tools: point limit, legs, labels, closing, area on the sphere, drawing.
#include "TestSupport.h"
#include "uAreaMeasureTool.h"
#include "uMeasureTool.h"
#include <QImage>
#include <QPainter>
#include <cmath>
#include <numbers>

namespace {
constexpr double R = 6378137.0;
// Area of the lat/lon box [lat0, lat0 + d] × [0, d] on the sphere, edges along parallels.
double boxArea(double lat0, double d)
{
    // Degrees to radians: the band between two parallels has area R²·Δλ·(sin φ1 − sin φ0), so for
    // lat0 = 0, d = 0.01 this gives about 1239202.9 m².
    const double k = std::numbers::pi / 180;
    return R * R * d * k * (std::sin((lat0 + d) * k) - std::sin(lat0 * k));
}
// Four corners in order SW, SE, NE, NW, going counterclockwise seen from above, with sides d
// degrees long.
QList<TGeoPoint> square(double lat0, double lon0, double d)
{
    return {TGeoPoint{lat0, lon0}, TGeoPoint{lat0, lon0 + d}, TGeoPoint{lat0 + d, lon0 + d}, TGeoPoint{lat0 + d, lon0}};
}
// Counts pixels whose red, green and blue each differ from c by strictly less than tol, so tol = 1
// matches only the exact color.
int countColor(const QImage &img, QRgb c, int tol = 40)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (std::abs(qRed(p) - qRed(c)) < tol && std::abs(qGreen(p) - qGreen(c)) < tol && std::abs(qBlue(p) - qBlue(c)) < tol)
                ++n;
        }
    return n;
}
}

class TestMeasure : public QObject
{
    Q_OBJECT
private slots:
    void distanceText_data();
    void distanceText();
    void pointLimit();
    void distanceLegs();
    void closeNeedsThreePoints();
    void closeAndReopen();
    void sphericalArea_data();
    void sphericalArea();
    void areaIndependentOfOrientationAndWrap();
    void renderEmptyAndHidden();
    void renderOnePoint();
    void renderLegsAndFill();
};

void TestMeasure::distanceText_data()
{
    QTest::addColumn<double>("meters");
    QTest::addColumn<QString>("text");
    // Values under 1000 are rounded to whole meters. 999.6 stays on the meter branch but still
    // prints as 1000, and 1000 itself switches to kilometers with two decimals.
    QTest::newRow("short") << 12.4 << "12 м";
    QTest::newRow("999.6 rounds to 1000 м") << 999.6 << "1000 м";
    QTest::newRow("exactly 1 km") << 1000.0 << "1.00 км";
    QTest::newRow("km two decimals") << 12345.0 << "12.35 км";
    QTest::newRow("zero") << 0.0 << "0 м";
}

void TestMeasure::distanceText()
{
    QFETCH(double, meters);
    QFETCH(QString, text);
    QCOMPARE(MeasureDraw::DistanceText(meters), text);
}

// Fills both tools to their limit of 25 and closes the polygon before the extra point, so a
// refused add can be checked not to change the count, the legs, the closed state or the area.
void TestMeasure::pointLimit()
{
    TMeasureTool m(25);
    TAreaMeasureTool a(25);
    for (int i = 0; i < 25; ++i) {
        QVERIFY(m.AddPoint(TGeoPoint{55.0 + i * 0.001, 37.0}));
        // Longitude alternates by 0.001° so the ring is a zigzag and not a straight line, giving a
        // nonzero area to compare against.
        QVERIFY(a.AddPoint(TGeoPoint{55.0 + i * 0.001, 37.0 + (i % 2) * 0.001}));
    }
    a.ClosePolygon();
    const double area = a.Area();
    QVERIFY(!m.AddPoint(TGeoPoint{1, 1}));
    QVERIFY(!a.AddPoint(TGeoPoint{1, 1}));
    QCOMPARE(m.Count(), 25);
    // An open path of n points has n − 1 legs.
    QCOMPARE(m.Segments().size(), 24);
    QCOMPARE(a.Count(), 25);
    QVERIFY(a.Closed());   // a refused point does not reopen the polygon
    QCOMPARE(a.Area(), area);
    QCOMPARE(m.MaxPoints(), 25);
}

void TestMeasure::distanceLegs()
{
    TMeasureTool m(25);
    QVERIFY(!m.Visible());
    m.AddPoint(TGeoPoint{0, 0});
    QVERIFY(m.Visible());
    QCOMPARE(m.Segments().size(), 0);
    m.AddPoint(TGeoPoint{0, 1});
    m.AddPoint(TGeoPoint{1, 1});
    QCOMPARE(m.Segments().size(), 2);
    // One degree of longitude on the equator, about R·π/180 = 111319.49 m.
    KV_COMPARE_NEAR(m.Segments()[0].Distance, 111319.49, 0.01);
    QCOMPARE(m.Segments()[1].StartPoint.Lon, 1.0);
    QCOMPARE(m.Segments()[1].EndPoint.Lat, 1.0);
    m.Clear();
    QCOMPARE(m.Count(), 0);
    QCOMPARE(m.Segments().size(), 0);
    QVERIFY(!m.Visible());
}

// With only two points ClosePolygon has no effect. Area and perimeter stay 0, and only the single
// open leg is listed.
void TestMeasure::closeNeedsThreePoints()
{
    TAreaMeasureTool a(25);
    a.AddPoint(TGeoPoint{0, 0});
    a.AddPoint(TGeoPoint{0, 0.01});
    a.ClosePolygon();
    QVERIFY(!a.Closed());
    QCOMPARE(a.Area(), 0.0);
    QCOMPARE(a.Perimeter(), 0.0);
    QCOMPARE(a.Segments().size(), 1);
}

void TestMeasure::closeAndReopen()
{
    TAreaMeasureTool a(25);
    a.AddPoint(TGeoPoint{0, 0});
    a.AddPoint(TGeoPoint{0, 0.01});
    a.AddPoint(TGeoPoint{0.01, 0.01});
    a.ClosePolygon();
    QVERIFY(a.Closed());
    QCOMPARE(a.Segments().size(), 3);
    double sum = 0;
    // For the area tool Segments holds plain leg lengths, and once the polygon is closed Perimeter
    // is their sum.
    for (double d : a.Segments())
        sum += d;
    QCOMPARE(a.Perimeter(), sum);
    // The third leg is the closing leg, running from the last point back to the first.
    KV_COMPARE_NEAR(a.Segments()[2], HaversineDistance(TGeoPoint{0.01, 0.01}, TGeoPoint{0, 0}), 1e-9);
    const double area = a.Area();
    // A right triangle covering half of the 0.01° box at the equator.
    KV_COMPARE_NEAR(area, boxArea(0, 0.01) / 2, 1.0);
    // Adding a point reopens the polygon and drops the closing leg, while the area keeps its last
    // closed value.
    a.AddPoint(TGeoPoint{0.01, 0});
    QVERIFY(!a.Closed());
    QCOMPARE(a.Segments().size(), 3);   // three open legs, no closing leg
    QCOMPARE(a.Area(), area);           // kept until the next close
    a.ClosePolygon();
    QCOMPARE(a.Segments().size(), 4);
    // With the fourth corner, closing again gives the full box.
    KV_COMPARE_NEAR(a.Area(), boxArea(0, 0.01), 1.0);
    a.Clear();
    QVERIFY(!a.Closed() && !a.Visible());
    QCOMPARE(a.Area(), 0.0);
    QCOMPARE(a.Perimeter(), 0.0);
}

void TestMeasure::sphericalArea_data()
{
    QTest::addColumn<QList<TGeoPoint>>("ring");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");
    // The fixed value agrees with boxArea(0, 0.01).
    QTest::newRow("0.01° square at the equator") << square(0, 0, 0.01) << 1239202.9 << 1.0;
    QTest::newRow("0.01° square at 60°") << square(60, 30, 0.01) << boxArea(60, 0.01) << 1.0;
    // The box from −45° to −44.99° mirrors the one from 44.99° to 45°, and it spans longitudes
    // 179.995 to 180.005, so it checks that the crossing is handled.
    QTest::newRow("0.01° square at -45° near the date line")
        << square(-45, 179.995, 0.01) << boxArea(44.99, 0.01) << 1.0;
    // Three points 90° apart enclose one eighth of the sphere, 4πR²/8 = πR²/2.
    QTest::newRow("octant of the sphere") << QList<TGeoPoint>{TGeoPoint{0, 0}, TGeoPoint{0, 90}, TGeoPoint{90, 0}}
                                          << std::numbers::pi * R * R / 2 << 1.0;
    // The tolerance is relative, 2e-4 of the expected value, since a 1° square is large enough for
    // the tool's edges and the parallels of boxArea to differ measurably.
    QTest::newRow("1° square at 55°") << square(55, 37, 1.0) << boxArea(55, 1.0) << boxArea(55, 1.0) * 2e-4;
    // Three collinear points on the equator enclose nothing.
    QTest::newRow("degenerate line") << QList<TGeoPoint>{TGeoPoint{0, 0}, TGeoPoint{0, 1}, TGeoPoint{0, 2}} << 0.0 << 1e-6;
}

void TestMeasure::sphericalArea()
{
    QFETCH(QList<TGeoPoint>, ring);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    TAreaMeasureTool a(25);
    for (const auto &p : ring)
        QVERIFY(a.AddPoint(p));
    a.ClosePolygon();
    KV_COMPARE_NEAR(a.Area(), expected, tolerance);
}

void TestMeasure::areaIndependentOfOrientationAndWrap()
{
    QList<TGeoPoint> ring = square(60, 30, 0.01);
    // Reversing the ring turns it clockwise, so an equal result shows the sign of the orientation
    // is dropped.
    const double ccw = TAreaMeasureTool::SphericalArea(ring);
    std::reverse(ring.begin(), ring.end());
    QCOMPARE(TAreaMeasureTool::SphericalArea(ring), ccw);
    // half of the equatorial value at 60°, within the curvature across the square
    KV_COMPARE_NEAR(ccw / 1239202.9, 0.5, 2e-4);
    // the same square written across the date line with longitudes beyond ±180
    const double a1 = TAreaMeasureTool::SphericalArea(square(10, 179.995, 0.01));
    // −180.005 is the same meridian as 179.995, so both rings describe one square.
    const double a2 = TAreaMeasureTool::SphericalArea(square(10, -180.005, 0.01));
    KV_COMPARE_NEAR(a1, a2, 1e-3);
}

void TestMeasure::renderEmptyAndHidden()
{
    QImage img(200, 200, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    MercatorProjection proj(TGeoPoint{55, 37}, 14, QSizeF(200, 200));
    QPointF last(5, 5);
    QRectF bin(1, 1, 5, 5);
    TMeasureTool m(25);
    // Even with nothing to draw, Render resets both out-parameters to zero, and the empty
    // rectangle contains no point.
    m.Render(&p, &proj, last, bin);
    QCOMPARE(bin, QRectF(0, 0, 0, 0));
    QCOMPARE(last, QPointF(0, 0));
    QVERIFY(!bin.contains(QPointF(0, 0)) && !bin.contains(QPointF(100, 100)));
    m.AddPoint(TGeoPoint{55, 37});
    // A hidden tool with a point still draws nothing.
    m.SetVisible(false);
    m.Render(&p, &proj, last, bin);
    QCOMPARE(bin, QRectF(0, 0, 0, 0));
    TAreaMeasureTool a(25);
    a.AddPoint(TGeoPoint{55, 37});
    a.Render(&p, nullptr, last, bin);   // no viewport: nothing drawn
    QCOMPARE(bin, QRectF(0, 0, 0, 0));
    p.end();
    // With tol = 1 only pure white counts, so every pixel must be untouched.
    QCOMPARE(countColor(img, qRgb(255, 255, 255), 1), 200 * 200);
}

void TestMeasure::renderOnePoint()
{
    QImage img(200, 200, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The projection is centered on the only point, so it lands at the middle (100, 100) of the
    // 200×200 image.
    MercatorProjection proj(TGeoPoint{55, 37}, 14, QSizeF(200, 200));
    TMeasureTool m(25);
    m.AddPoint(TGeoPoint{55, 37});
    QPointF last;
    QRectF bin;
    m.Render(&p, &proj, last, bin);
    p.end();
    KV_COMPARE_NEAR(last.x(), 100, 1e-6);
    KV_COMPARE_NEAR(last.y(), 100, 1e-6);
    // The clear-button rectangle is a 12×12 box above the point, 6 px to each side of x = 100 and
    // ending at y = 95.
    QCOMPARE(bin, QRectF(QPointF(94, 83), QPointF(106, 95)));
    QVERIFY(countColor(img, qRgb(0x8A, 0x2B, 0xE2), 30) > 60);   // the disc
    // no line and no label: no violet pixel farther than the disc radius
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const QRgb px = img.pixel(x, y);
            // Any violet pixel must lie within the disc around the center, which rules out legs
            // and distance labels for a single point.
            if (std::abs(qRed(px) - 0x8A) < 30 && std::abs(qGreen(px) - 0x2B) < 30 && std::abs(qBlue(px) - 0xE2) < 30)
                QVERIFY(std::hypot(x + 0.5 - 100, y + 0.5 - 100) < 7.5);
        }
    int red = 0;   // the clear button: translucent red around a white "X"
    for (int y = 83; y < 95; ++y)
        for (int x = 94; x < 106; ++x) {
            const QRgb px = img.pixel(x, y);
            red += qRed(px) > 200 && qGreen(px) < 160 && qBlue(px) < 160;
        }
    QVERIFY2(red > 40, qPrintable(QString::number(red)));
}

void TestMeasure::renderLegsAndFill()
{
    QImage img(300, 300, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Centered on the middle of the 0.01° square, so the whole ring fits in view.
    MercatorProjection proj(TGeoPoint{55.005, 37.005}, 15, QSizeF(300, 300));
    TAreaMeasureTool a(25);
    for (const auto &g : square(55, 37, 0.01))
        a.AddPoint(g);
    QPointF last;
    QRectF bin;
    a.Render(&p, &proj, last, bin);
    p.end();
    const QPointF c = proj.GeoToScreen(TGeoPoint{55.005, 37.005});
    // While the polygon is open, the center of the square stays white.
    QCOMPARE(img.pixel(c.toPoint()), qRgb(255, 255, 255));   // open: no fill
    // Orange pixels come from the drawn legs.
    QVERIFY(countColor(img, qRgb(0xFF, 0x8C, 0x00), 30) > 300);
    // The last point is the fourth corner (55.01, 37), the final one added by square.
    QCOMPARE(last, proj.GeoToScreen(TGeoPoint{55.01, 37}));

    img.fill(Qt::white);
    a.ClosePolygon();
    QPainter p2(&img);
    a.Render(&p2, &proj, last, bin);
    p2.end();
    // Offset from the center so the sample lies inside the fill but away from any leg or label.
    const QRgb in = img.pixel(c.toPoint() + QPoint(20, 20));
    QVERIFY(qBlue(in) > qRed(in) + 20);   // translucent blue fill inside
}

KV_TEST_MAIN(TestMeasure)
#include "tst_measure.moc"
