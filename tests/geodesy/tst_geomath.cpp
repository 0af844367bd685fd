/*
 * Checks the geodesy helpers as data-driven Qt tests: point-to-tile conversion and its clamping,
 * the float and double tile positions, tile corners and their round trip, longitude normalisation,
 * spherical distance and destination, metres per pixel, and the small value types. Two tests
 * compare against PROJ: the tile position against its Web-Mercator projection, and spherical
 * distances against WGS84 geodesics. In both, the worst gap is printed with qInfo before it is
 * checked. Each _data slot fills the table that the slot of the same name reads row by row with
 * QFETCH.
 */
#include "TestSupport.h"
#include "uGeoMath.h"
#include <geodesic.h>
#include <proj.h>
#include <QtTest>
#include <algorithm>
#include <cmath>

class TestGeoMath : public QObject
{
    Q_OBJECT
private slots:
    void tileOfPoint_data();
    void tileOfPoint();
    void tileXYIsSinglePrecision();
    void tilePosAgainstProj();
    void tileCorner_data();
    void tileCorner();
    void normalizeLon_data();
    void normalizeLon();
    void distanceAndDestination_data();
    void distanceAndDestination();
    void sphereAgainstGeodesics();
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
    // At zoom 3 the grid is 8 × 8, and longitude 0 gives column 8 · 180/360 = 4. Latitudes past
    // the Mercator limit land in row 0 or row 7, never outside the grid.
    QTest::newRow("lat 89 clamped to top row") << 89.0 << 0.0 << 3 << 4 << 0;
    QTest::newRow("lat -89 clamped to bottom row") << -89.0 << 0.0 << 3 << 4 << 7;
    // Longitude 180 gives x = 8 exactly, one past the last column, so it is clamped to 7.
    // Longitude −180 gives 0 and needs no clamping.
    QTest::newRow("lon 180 clamped to last column") << 0.0 << 180.0 << 3 << 7 << 4;
    QTest::newRow("lon -180 first column") << 0.0 << -180.0 << 3 << 0 << 4;
    // At zoom 2, longitude 200 gives x = 380/360 · 4 ≈ 4.22, clamped to 3, and −250 gives ≈ −0.78,
    // clamped to 0. Latitude 10 gives y = (1 − asinh(tan 10°)/π)/2 · 4 ≈ 1.89, which is row 1.
    QTest::newRow("lon beyond 180 still clamped") << 10.0 << 200.0 << 2 << 3 << 1;
    QTest::newRow("lon below -180 clamped to 0") << 10.0 << -250.0 << 2 << 0 << 1;
    QTest::newRow("Moscow zoom 10") << 55.7558 << 37.6173 << 10 << 619 << 320;
    QTest::newRow("zoom 0 single tile") << 45.0 << 100.0 << 0 << 0 << 0;
    // At zoom 1 the equator is the boundary y = 1, so a point just south of it has y slightly
    // above 1 and falls in row 1.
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
    // 2^19, the number of tiles across the world at zoom 19.
    const double n = 524288.0;
    const double exactX = (37.6173 + 180.0) / 360.0 * n;
    // Exact equality: X must be float(exactX), the double result rounded once to float.
    QCOMPARE(xy.X, float(exactX));
    static_assert(std::is_same_v<decltype(xy.X), float>);
    // the latitude is clamped, the longitude is not wrapped
    QCOMPARE(GeoToTileXY(TGeoPoint::Create(0, 540), 0).X, 2.0f);
    // Latitude 90 is clamped to the Mercator limit, so it gets the Y of 85.05112878°, which is the
    // top edge, Y ≈ 0.
    QCOMPARE(GeoToTileXY(TGeoPoint::Create(90, 0), 0).Y, GeoToTileXY(TGeoPoint::Create(85.05112878, 0), 0).Y);
    KV_COMPARE_NEAR(GeoToTileXY(TGeoPoint::Create(85.05112878, 0), 0).Y, 0.0, 1e-6);
}

// The double-precision tile position is PROJ's Web-Mercator (on the sphere of 6 378 137 m) in
// units of the world's width, counted from its north-west corner.
void TestGeoMath::tilePosAgainstProj()
{
    PJ *wm = proj_create(PJ_DEFAULT_CTX, "+proj=webmerc +datum=WGS84");
    QVERIFY(wm);
    double worst = 0;
    // The grid steps 0.37° and 0.53° and stays inside the latitude limit, so clamping never enters
    // the comparison.
    for (double lat = -85; lat <= 85; lat += 0.37) {
        for (double lon = -180; lon <= 180; lon += 0.53) {
            // PROJ takes the angles in radians here. Its x grows east and its y north, which is
            // why X = x/C + 0.5 and Y = 0.5 − y/C.
            const PJ_COORD c = proj_trans(wm, PJ_FWD, proj_coord(lon * std::numbers::pi / 180, lat * std::numbers::pi / 180, 0, 0));
            const TTilePos t = GeoToTilePos(TGeoPoint::Create(lat, lon), 0);
            worst = std::max({worst, std::fabs(t.X - (c.xy.x / kEarthCircumference + 0.5)),
                              std::fabs(t.Y - (0.5 - c.xy.y / kEarthCircumference))});
        }
    }
    proj_destroy(wm);
    qInfo("worst gap %.2e of the world's width", worst);
    KV_COMPARE_NEAR(worst, 0.0, 6e-15);
}

void TestGeoMath::tileCorner_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("z");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    // TileToGeo returns the north-west corner, so tile 0/0/0 starts at the Mercator limit and
    // longitude −180.
    QTest::newRow("world tile") << 0 << 0 << 0 << 85.0511287798066 << -180.0;
    QTest::newRow("centre at zoom 1") << 1 << 1 << 1 << 0.0 << 0.0;
    // Row 4 at zoom 2 is one past the last row, and its corner is the southern limit. The round
    // trip below skips such rows.
    QTest::newRow("bottom edge zoom 2") << 0 << 4 << 2 << -85.0511287798066 << -180.0;
    // lon = 5/8 · 360 − 180 = 45; lat = atan(sinh(π(1 − 2 · 2/8))) = atan(sinh(π/2)) ≈ 66.513.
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
    KV_COMPARE_NEAR(p.Lat, lat, 1e-9);
    KV_COMPARE_NEAR(p.Lon, lon, 1e-9);
    // and back: the corner belongs to the tile itself (inside the clamped world)
    if (y < (1 << z)) {
        // Moving 1e-7° south and east steps off the corner, which is shared with the neighbouring
        // tiles, into this tile's interior.
        const TTileCoord t = GeoToTile(TGeoPoint::Create(p.Lat - 1e-7, p.Lon + 1e-7), z);
        QCOMPARE(t.X, x);
        QCOMPARE(t.Y, y);
    }
}

void TestGeoMath::normalizeLon_data()
{
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    // ±180 and its odd multiples keep the sign of the input (540 → 180, −540 → −180), while 181
    // wraps to −179.
    QTest::newRow("540 -> 180") << 540.0 << 180.0;
    QTest::newRow("-190 -> 170") << -190.0 << 170.0;
    QTest::newRow("180 stays") << 180.0 << 180.0;
    QTest::newRow("-180 stays") << -180.0 << -180.0;
    QTest::newRow("181 -> -179") << 181.0 << -179.0;
    QTest::newRow("-540 -> -180") << -540.0 << -180.0;
    QTest::newRow("720.5 -> 0.5") << 720.5 << 0.5;
    // 3 600 000 is 10 000 full turns. QCOMPARE demands exactly 10, so the reduction may leave no
    // rounding error.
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
    // 111 319.49 m is one degree of a 40 075 016.69 m circle (2π · 6 378 137 / 360). On the sphere
    // a degree of meridian is just as long.
    QTest::newRow("one degree along the equator") << 0.0 << 0.0 << 0.0 << 1.0 << 111319.49 << 90.0;
    QTest::newRow("one degree of meridian") << 0.0 << 0.0 << 1.0 << 0.0 << 111319.49 << 0.0;
    // Zero distance: the destination must come back as the start itself.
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
    KV_COMPARE_NEAR(HaversineDistance(a, b), metres, 0.01);
    // Measured both ways, so the distance must be symmetric.
    KV_COMPARE_NEAR(HaversineDistance(b, a), metres, 0.01);
    // Walking the distance along the bearing from a must reach b within 1e-7°.
    const TGeoPoint d = DestinationPoint(a, metres, bearing);
    KV_COMPARE_NEAR(d.Lat, lat2, 1e-7);
    KV_COMPARE_NEAR(d.Lon, lon2, 1e-7);
}

// Distances on the sphere against WGS84 geodesics (PROJ's geod) from every latitude in every
// direction: at most 0.34 % shorter (north-south near the poles) and 0.68 % longer (north-south
// near the equator); east-west along the equator they agree.
void TestGeoMath::sphereAgainstGeodesics()
{
    geod_geodesic g;
    // WGS84's semi-major axis and flattening.
    geod_init(&g, 6378137, 1 / 298.257223563);
    // Both start on the wrong side of any real ratio, so the first sample sets them both.
    double low = 1, high = -1;
    for (double lat = -89; lat <= 89; lat += 1) {
        // Half a circle of azimuths suffices: from longitude 0, the other half mirrors these
        // across the meridian on both models.
        for (double azimuth = 0; azimuth < 180; azimuth += 5) {
            for (double metres : {1.0, 1000.0, 100000.0}) {
                double lat2 = 0, lon2 = 0, azimuth2 = 0;
                geod_direct(&g, lat, 0, azimuth, metres, &lat2, &lon2, &azimuth2);
                // Sphere over ellipsoid minus one, so the ratio is negative where the sphere
                // measures shorter.
                const double ratio = HaversineDistance(TGeoPoint::Create(lat, 0), TGeoPoint::Create(lat2, lon2)) / metres - 1;
                low = std::min(low, ratio);
                high = std::max(high, ratio);
            }
        }
    }
    qInfo("sphere against geodesics: %.4f %% … %.4f %%", low * 100, high * 100);
    KV_COMPARE_NEAR(low, -0.00335, 0.00005);
    KV_COMPARE_NEAR(high, 0.00675, 0.00005);
    double lat2 = 0, lon2 = 0, azimuth2 = 0;
    // On the equator the ellipsoid's radius is its semi-major axis, which equals the sphere's
    // radius, so 100 km due east agree to 1e-9 m.
    geod_direct(&g, 0, 0, 90, 100000, &lat2, &lon2, &azimuth2);
    KV_COMPARE_NEAR(HaversineDistance(TGeoPoint::Create(0, 0), TGeoPoint::Create(lat2, lon2)), 100000.0, 1e-9);
}

void TestGeoMath::metersPerPixel_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("expected");
    // 156 543.03 is 40 075 016.69 m over 256 pixels. The value scales with cos(lat), so 60° halves
    // it, and zoom 10 divides it by 1024 to give 152.87.
    QTest::newRow("zoom 0 equator") << 0 << 0.0 << 156543.03;
    QTest::newRow("zoom 0 lat 60 is half") << 0 << 60.0 << 78271.517;
    QTest::newRow("zoom 10 equator") << 10 << 0.0 << 152.87;
}

void TestGeoMath::metersPerPixel()
{
    QFETCH(int, zoom);
    QFETCH(double, lat);
    QFETCH(double, expected);
    KV_COMPARE_NEAR(MetersPerPixel(zoom, lat), expected, 0.01);
}

void TestGeoMath::valueTypes()
{
    // Keys run zoom/x/y, with no padding.
    QCOMPARE(TTileCoord::Create(2345, 1234, 12).ToKey(), QStringLiteral("12/2345/1234"));
    QCOMPARE(TTileCoord::Create(0, 7, 3).ToKey(), QStringLiteral("3/0/7"));
    // Latitude first, then longitude, each with six decimals.
    QCOMPARE(TGeoPoint::Create(55.7558, -37.6).ToString(), QStringLiteral("55.755800, -37.600000"));
    // The limits ±90 and ±180 are themselves valid; anything past them is not.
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
    // Create takes north, south, east, west in that order. A point on an edge or corner counts as
    // inside.
    QTest::newRow("inside") << 60.0 << 50.0 << 40.0 << 30.0 << 55.0 << 35.0 << true << true;
    QTest::newRow("on the corner") << 60.0 << 50.0 << 40.0 << 30.0 << 60.0 << 30.0 << true << true;
    QTest::newRow("outside") << 60.0 << 50.0 << 40.0 << 30.0 << 49.9 << 35.0 << true << false;
    QTest::newRow("north below south") << 50.0 << 60.0 << 40.0 << 30.0 << 55.0 << 35.0 << false << false;
    // West lying east of east, an area across 180°, is not valid and contains nothing.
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
    // Center is the plain mean of the edges, even for invalid boxes: across 180 it gives longitude
    // 0.
    QCOMPARE(b.Center(), TGeoPoint::Create((north + south) / 2, (east + west) / 2));
}

KV_TEST_MAIN(TestGeoMath)
#include "tst_geomath.moc"
