#include "TestSupport.h"
#include "uGeoMath.h"
#include <QtTest>
#include <cmath>

class TestGeoMath : public QObject
{
    Q_OBJECT
private slots:
    void tileOfPoint_data();
    void tileOfPoint();
    void tileXYIsSinglePrecision();
    void tileCorner_data();
    void tileCorner();
    void normalizeLon_data();
    void normalizeLon();
    void distanceAndDestination_data();
    void distanceAndDestination();
    void metersPerPixel_data();
    void metersPerPixel();
    void valueTypes();
    void bounds_data();
    void bounds();
};

void TestGeoMath::tileOfPoint_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::newRow("lat 89 clamped to top row") << 89.0 << 0.0 << 3 << 4 << 0;
    QTest::newRow("lat -89 clamped to bottom row") << -89.0 << 0.0 << 3 << 4 << 7;
    QTest::newRow("lon 180 clamped to last column") << 0.0 << 180.0 << 3 << 7 << 4;
    QTest::newRow("lon -180 first column") << 0.0 << -180.0 << 3 << 0 << 4;
    QTest::newRow("lon beyond 180 still clamped") << 10.0 << 200.0 << 2 << 3 << 1;
    QTest::newRow("lon below -180 clamped to 0") << 10.0 << -250.0 << 2 << 0 << 1;
    QTest::newRow("Moscow zoom 10") << 55.7558 << 37.6173 << 10 << 619 << 320;
    QTest::newRow("zoom 0 single tile") << 45.0 << 100.0 << 0 << 0 << 0;
    QTest::newRow("just below equator") << -0.0001 << 0.0 << 1 << 1 << 1;
}

void TestGeoMath::tileOfPoint()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(int, zoom);
    QFETCH(int, x);
    QFETCH(int, y);
    const TTileCoord t = GeoToTile(TGeoPoint::Create(lat, lon), zoom);
    QCOMPARE(t.X, x);
    QCOMPARE(t.Y, y);
    QCOMPARE(t.Z, zoom);
}

void TestGeoMath::tileXYIsSinglePrecision()
{
    // the fractional position is rounded to float: a point a millimetre away at zoom 19 lands on
    // the same float as its neighbour, and the result equals the float rounding of the formula
    const TGeoPoint p = TGeoPoint::Create(55.7558, 37.6173);
    const TTileXY xy = GeoToTileXY(p, 19);
    const double n = 524288.0;
    const double exactX = (37.6173 + 180.0) / 360.0 * n;
    QCOMPARE(xy.X, float(exactX));
    static_assert(std::is_same_v<decltype(xy.X), float>);
    // the latitude is clamped, the longitude is not wrapped
    QCOMPARE(GeoToTileXY(TGeoPoint::Create(0, 540), 0).X, 2.0f);
    QCOMPARE(GeoToTileXY(TGeoPoint::Create(90, 0), 0).Y, GeoToTileXY(TGeoPoint::Create(85.05112878, 0), 0).Y);
    QVERIFY(std::fabs(GeoToTileXY(TGeoPoint::Create(85.05112878, 0), 0).Y) < 1e-6f);
}

void TestGeoMath::tileCorner_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("z");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::newRow("world tile") << 0 << 0 << 0 << 85.0511287798066 << -180.0;
    QTest::newRow("centre at zoom 1") << 1 << 1 << 1 << 0.0 << 0.0;
    QTest::newRow("bottom edge zoom 2") << 0 << 4 << 2 << -85.0511287798066 << -180.0;
    QTest::newRow("zoom 3 tile 5,2") << 5 << 2 << 3 << 66.51326044311186 << 45.0;
}

void TestGeoMath::tileCorner()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, z);
    QFETCH(double, lat);
    QFETCH(double, lon);
    const TGeoPoint p = TileToGeo(TTileCoord::Create(x, y, z));
    QVERIFY2(std::fabs(p.Lat - lat) < 1e-9, qPrintable(QString::number(p.Lat, 'f', 12)));
    QVERIFY2(std::fabs(p.Lon - lon) < 1e-9, qPrintable(QString::number(p.Lon, 'f', 12)));
    // and back: the corner belongs to the tile itself (inside the clamped world)
    if (y < (1 << z)) {
        const TTileCoord t = GeoToTile(TGeoPoint::Create(p.Lat - 1e-7, p.Lon + 1e-7), z);
        QCOMPARE(t.X, x);
        QCOMPARE(t.Y, y);
    }
}

void TestGeoMath::normalizeLon_data()
{
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::newRow("540 -> 180") << 540.0 << 180.0;
    QTest::newRow("-190 -> 170") << -190.0 << 170.0;
    QTest::newRow("180 stays") << 180.0 << 180.0;
    QTest::newRow("-180 stays") << -180.0 << -180.0;
    QTest::newRow("181 -> -179") << 181.0 << -179.0;
    QTest::newRow("-540 -> -180") << -540.0 << -180.0;
    QTest::newRow("720.5 -> 0.5") << 720.5 << 0.5;
    QTest::newRow("huge value ends") << 3600000.0 + 10.0 << 10.0;
}

void TestGeoMath::normalizeLon()
{
    QFETCH(double, in);
    QFETCH(double, out);
    QCOMPARE(NormalizeLon(in), out);
}

void TestGeoMath::distanceAndDestination_data()
{
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lon1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lon2");
    QTest::addColumn<double>("metres");
    QTest::addColumn<double>("bearing");
    QTest::newRow("one degree along the equator") << 0.0 << 0.0 << 0.0 << 1.0 << 111319.49 << 90.0;
    QTest::newRow("one degree of meridian") << 0.0 << 0.0 << 1.0 << 0.0 << 111319.49 << 0.0;
    QTest::newRow("same point") << 55.0 << 37.0 << 55.0 << 37.0 << 0.0 << 0.0;
    QTest::newRow("due south") << 10.0 << 20.0 << 9.0 << 20.0 << 111319.49 << 180.0;
}

void TestGeoMath::distanceAndDestination()
{
    QFETCH(double, lat1);
    QFETCH(double, lon1);
    QFETCH(double, lat2);
    QFETCH(double, lon2);
    QFETCH(double, metres);
    QFETCH(double, bearing);
    const TGeoPoint a = TGeoPoint::Create(lat1, lon1);
    const TGeoPoint b = TGeoPoint::Create(lat2, lon2);
    QVERIFY(std::fabs(HaversineDistance(a, b) - metres) < 0.01);
    QVERIFY(std::fabs(HaversineDistance(b, a) - metres) < 0.01);
    const TGeoPoint d = DestinationPoint(a, metres, bearing);
    QVERIFY2(std::fabs(d.Lat - lat2) < 1e-7 && std::fabs(d.Lon - lon2) < 1e-7, qPrintable(d.ToString()));
}

void TestGeoMath::metersPerPixel_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("expected");
    QTest::newRow("zoom 0 equator") << 0 << 0.0 << 156543.03;
    QTest::newRow("zoom 0 lat 60 is half") << 0 << 60.0 << 78271.517;
    QTest::newRow("zoom 10 equator") << 10 << 0.0 << 152.87;
}

void TestGeoMath::metersPerPixel()
{
    QFETCH(int, zoom);
    QFETCH(double, lat);
    QFETCH(double, expected);
    QVERIFY2(std::fabs(MetersPerPixel(zoom, lat) - expected) < 0.01, qPrintable(QString::number(MetersPerPixel(zoom, lat), 'f', 4)));
}

void TestGeoMath::valueTypes()
{
    QCOMPARE(TTileCoord::Create(2345, 1234, 12).ToKey(), QStringLiteral("12/2345/1234"));
    QCOMPARE(TTileCoord::Create(0, 7, 3).ToKey(), QStringLiteral("3/0/7"));
    QCOMPARE(TGeoPoint::Create(55.7558, -37.6).ToString(), QStringLiteral("55.755800, -37.600000"));
    QVERIFY(TGeoPoint::Create(90, -180).IsValid());
    QVERIFY(TGeoPoint::Create(-90, 180).IsValid());
    QVERIFY(!TGeoPoint::Create(90.000001, 0).IsValid());
    QVERIFY(!TGeoPoint::Create(0, -180.000001).IsValid());
}

void TestGeoMath::bounds_data()
{
    QTest::addColumn<double>("north");
    QTest::addColumn<double>("south");
    QTest::addColumn<double>("east");
    QTest::addColumn<double>("west");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("contains");
    QTest::newRow("inside") << 60.0 << 50.0 << 40.0 << 30.0 << 55.0 << 35.0 << true << true;
    QTest::newRow("on the corner") << 60.0 << 50.0 << 40.0 << 30.0 << 60.0 << 30.0 << true << true;
    QTest::newRow("outside") << 60.0 << 50.0 << 40.0 << 30.0 << 49.9 << 35.0 << true << false;
    QTest::newRow("north below south") << 50.0 << 60.0 << 40.0 << 30.0 << 55.0 << 35.0 << false << false;
    QTest::newRow("across 180") << 10.0 << 0.0 << -170.0 << 170.0 << 5.0 << 175.0 << false << false;
}

void TestGeoMath::bounds()
{
    QFETCH(double, north);
    QFETCH(double, south);
    QFETCH(double, east);
    QFETCH(double, west);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(bool, valid);
    QFETCH(bool, contains);
    const TGeoBounds b = TGeoBounds::Create(north, south, east, west);
    QCOMPARE(b.IsValid(), valid);
    QCOMPARE(b.Contains(TGeoPoint::Create(lat, lon)), contains);
    QCOMPARE(b.Center(), TGeoPoint::Create((north + south) / 2, (east + west) / 2));
}

KV_TEST_MAIN(TestGeoMath)
#include "tst_geomath.moc"
