/*
 * Checks the SK-63 sheet convertor through its static decoders and its shared instance. Hex row
 * patterns become rows of cells (0 empty, 1 covered, 2 marked), and a key's mask string of
 * pattern:count tokens becomes a region mask. GeoToPlane turns a geographic point in radians into
 * placements, each with a region letter, zone, zone width, central meridian, grid cell and plane
 * point. Placements are held to figures worked out by hand, to PROJ's transverse Mercator built
 * from the region's key, and to the key table's own arithmetic. The WGS84 plane wrapper is
 * compared with the convertor's first placement, and the shared instance is checked to be one
 * object across threads.
 */
#include "TestSupport.h"
#include "uCk63.h"
#include "uGisCalc.h"
#include <proj.h>
#include <QThread>
#include <atomic>
#include <cmath>

namespace {
// Builds the convertor's input from degrees: latitude and longitude in radians, height 0;
// placements are compared with this same point through geoPoint, so both sides must come from this
// helper.
T3DPoint geoDeg(double lat, double lon) { return T3DPoint(lat * kDegToRad, lon * kDegToRad, 0); }
}

class TestCk63 : public QObject
{
    Q_OBJECT

private slots:
    void decodeRow_data()
    {
        // Each hex digit yields four cells, bit 0 first, and digits are read from the last one
        // back. For "3C", C (bits 2 and 3) gives 0011 and then 3 (bits 0 and 1) gives 1100, hence
        // 00111100. A marked row writes 2 where a bit is set; a lower-case digit adds no cells.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("cells");
        QTest::newRow("bit 0 first") << "1" << false << "1000";
        QTest::newRow("bit 3 last") << "8" << false << "0001";
        QTest::newRow("last digit first") << "10" << false << "00001000";
        QTest::newRow("marked") << "F0" << true << "00002222";
        QTest::newRow("lower case skipped") << "f1" << false << "1000";
        QTest::newRow("mixed") << "3C" << false << "00111100";
    }
    void decodeRow()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, marked);
        QFETCH(QString, cells);
        const TRowMask row = TCk63Convertor::DecodeMaskRow(pattern, marked);
        // Cells are small integers, so each is printed as one digit and the row is compared as a
        // string.
        QString got;
        for (unsigned char c : row)
            got += QString::number(c);
        QCOMPARE(got, cells);
    }

    void buildMaskTokens()
    {
        TCk63Key key = Ck63Keys()[0];
        // Tokens are pattern:count, with a trailing * marking the rows, and count repeats the row.
        // F:2 gives rows 0 and 1; 7FF decodes to eleven cells, is cut to six and marked; 1:1 gives
        // row 3. The tokens bad, 3:0 and 1:x give none.
        key.cols = 6;
        key.rows = 9;
        key.Mask = "F:2 bad 7FF:1* 3:0 1:x 1:1";
        const TRegionMask m = TCk63Convertor::BuildRegionMask(key);
        QCOMPARE(m.size(), size_t(4));   // "bad", ":0" and ":x" add nothing
        QCOMPARE(m[0], TRowMask({1, 1, 1, 1, 0, 0}));            // zero-padded to 6 cells
        QCOMPARE(m[2], TRowMask({2, 2, 2, 2, 2, 2}));            // cut to 6 cells, marked
        QCOMPARE(m[3], TRowMask({1, 0, 0, 0, 0, 0}));
        // With no columns no row can be built, so the mask is empty whatever the pattern says.
        key.cols = 0;
        QVERIFY(TCk63Convertor::BuildRegionMask(key).empty());
    }

    void regionMasks_data()
    {
        QTest::addColumn<QString>("region");
        // The number of rows each region's mask holds; N, O and Z have keys but build no rows.
        QTest::addColumn<int>("rowsBuilt");
        QTest::newRow("A") << "A" << 19;
        QTest::newRow("C") << "C" << 36;
        QTest::newRow("D") << "D" << 29;
        QTest::newRow("H") << "H" << 27;
        QTest::newRow("J") << "J" << 96;
        QTest::newRow("K") << "K" << 24;
        QTest::newRow("L") << "L" << 104;
        QTest::newRow("Q") << "Q" << 57;
        QTest::newRow("S") << "S" << 60;
        QTest::newRow("N covers nothing") << "N" << 0;
        QTest::newRow("O covers nothing") << "O" << 0;
        QTest::newRow("Z covers nothing") << "Z" << 0;
    }
    void regionMasks()
    {
        QFETCH(QString, region);
        QFETCH(int, rowsBuilt);
        const char r = region.at(0).toLatin1();
        const TRegionMask &m = Ck63Convertor().Mask(r);
        QCOMPARE(int(m.size()), rowsBuilt);
        // Keys are indexed by letter from A, and every row built must be exactly the key's column
        // count wide.
        const int cols = Ck63Keys()[r - 'A'].cols;
        for (const TRowMask &row : m)
            QCOMPARE(int(row.size()), cols);
    }

    void regionAFirstRowAndMarks()
    {
        // Krassovsky's semi-major axis and squared eccentricity as the convertor holds them,
        // compared exactly.
        QCOMPARE(Ck63Convertor().Krassovsky().a, 6378245.0);
        QCOMPARE(Ck63Convertor().Krassovsky().es, 0.00669342162296504);
        const TRegionMask &a = Ck63Convertor().Mask('A');
        // Region A's first row is 24 covered cells with none marked.
        QCOMPARE(a.front(), TRowMask(24, 1));
        // C's last nine rows are marked; 7FFFFFC000 sets cells 14 … 38
        const TRegionMask &c = Ck63Convertor().Mask('C');
        QCOMPARE(int(c.back()[13]), 0);
        QCOMPARE(int(c.back()[14]), 2);
        QCOMPARE(int(c.back()[38]), 2);
        QCOMPARE(int(c.back()[39]), 0);
        // Row 26 comes just before C's last nine rows (27 … 35 of its 36), so the same cell holds
        // a plain 1 there.
        QCOMPARE(int(c[26][14]), 1);
    }

    void placements_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("region");
        QTest::addColumn<int>("zone");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("cm");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        // The columns are the expected region, zone number, zone width in degrees, central
        // meridian in degrees, and the grid cell's row and column.
        QTest::newRow("53.9 N 27.5 E") << 53.9 << 27.5 << "C" << 4 << 3 << 27.95 << 7 << 17;
        QTest::newRow("59.93 N 30.31 E") << 59.93 << 30.31 << "C" << 5 << 3 << 30.95 << 25 << 22;
        QTest::newRow("56 N 92.9 E") << 56.0 << 92.9 << "L" << 4 << 6 << 93.5166666667 << 26 << 35;
        QTest::newRow("Kamchatka") << 53.0 << 158.65 << "J" << 1 << 6 << 158.4666666667 << 30 << 30;
    }
    void placements()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, region);
        QFETCH(int, zone);
        QFETCH(int, width);
        QFETCH(double, cm);
        QFETCH(int, row);
        QFETCH(int, col);
        const TPointParams ps = Ck63Convertor().GeoToPlane(geoDeg(lat, lon));
        // These points lie in exactly one region, so exactly one placement is expected.
        QCOMPARE(ps.size(), size_t(1));
        const TPointParam &p = ps.front();
        QCOMPARE(QString(QChar(p.Region)), region);
        QCOMPARE(int(p.nZone), zone);
        QCOMPARE(int(p.zWidth), width);
        KV_COMPARE_NEAR(p.CM, cm, 1e-9);
        QCOMPARE(int(p.Row), row);
        QCOMPARE(int(p.Col), col);
        QCOMPARE(p.geoPoint, geoDeg(lat, lon));
        // the plane point: Y carries the zone and the region's false easting
        const TCk63Key &key = Ck63Keys()[p.Region - 'A'];
        // Removing the zone's millions and the region's dY (kept in kilometres) leaves the signed
        // offset from the central meridian.
        const double easting = p.pPoint.Y - zone * 1000000.0 - key.dY * 1000;
        // The bound is half the zone width at 111 320 m per degree of longitude, shrunk by
        // cos(lat), plus a metre. For a 3° zone at 53.9° N that is 1.5 · 111 320 · 0.589 ≈ 98 400
        // m.
        KV_COMPARE_NEAR(easting, 0.0, width / 2.0 * 111320 * std::cos(lat * kDegToRad) + 1);
        // The offset's sign follows the side of the meridian: a point west of cm has a negative
        // offset.
        QVERIFY((easting < 0) == (lon < cm));
        // X between 5 000 and 7 000 km, a plausible northing for these latitudes.
        QVERIFY(p.pPoint.X > 5.0e6 && p.pPoint.X < 7.0e6);
    }

    // The projection against PROJ's exact transverse Mercator with the zone's meridian taken as is
    // plus the region's offsets: at the series' scaled longitude difference within a millimetre,
    // at the longitude itself within the series' own figures (0.13 m up to 1.5° off, 0.26 m up
    // to 3°).
    void projectionAgainstProj_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("plainHigh");
        QTest::newRow("3° zone, C") << 53.9 << 27.5 << 0.13;
        QTest::newRow("3° zone, C, its eastern edge") << 59.93 << 32.44 << 0.13;
        QTest::newRow("6° zone, L") << 56.0 << 92.9 << 0.26;
        QTest::newRow("6° zone, J, its western edge") << 53.0 << 155.5 << 0.26;
    }
    void projectionAgainstProj()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, plainHigh);
        const TPointParams ps = Ck63Convertor().GeoToPlane(geoDeg(lat, lon));
        QCOMPARE(ps.size(), size_t(1));
        const TPointParam &p = ps.front();
        const TCk63Key &key = Ck63Keys()[p.Region - 'A'];
        // The false easting is the zone's millions plus the region's dY in kilometres, and the
        // false northing is its dX. The meridian is printed to 17 digits so PROJ receives the same
        // double.
        const QByteArray def = QStringLiteral("+proj=tmerc +ellps=krass +lat_0=0 +lon_0=%1 +k=1 +x_0=%2 +y_0=%3 +algo=poder_engsager")
                                   .arg(p.CM, 0, 'g', 17)
                                   .arg(p.nZone * 1000000.0 + key.dY * 1000, 0, 'f', 3)
                                   .arg(key.dX, 0, 'g', 17)
                                   .toLatin1();
        PJ *pj = proj_create(PJ_DEFAULT_CTX, def.constData());
        QVERIFY(pj);
        // k scales the longitude's difference from the central meridian. Moving the point to CM +
        // (lon − CM)·k before PROJ projects it lets the first pair of checks meet the convertor
        // within a millimetre.
        const double k = 0.0174532761253727 / (std::numbers::pi / 180.0);
        const double scaledLon = (p.CM + (lon - p.CM) * k) * kDegToRad;
        const PJ_COORD c = proj_trans(pj, PJ_FWD, proj_coord(scaledLon, lat * kDegToRad, 0, 0));
        // The unscaled longitude shows how far the convertor lands from the exact projection,
        // bounded by plainHigh.
        const PJ_COORD plain = proj_trans(pj, PJ_FWD, proj_coord(lon * kDegToRad, lat * kDegToRad, 0, 0));
        proj_destroy(pj);
        // PROJ's northing is the plane X and its easting the plane Y.
        KV_COMPARE_NEAR(c.enu.n, p.pPoint.X, 0.001);
        KV_COMPARE_NEAR(c.enu.e, p.pPoint.Y, 0.001);
        KV_COMPARE_NEAR(std::hypot(plain.enu.n - p.pPoint.X, plain.enu.e - p.pPoint.Y), 0.0, plainHigh);
    }

    // Every angle of the keys is a whole number of arc-minutes, and dX is minus dB arc-minutes of
    // meridian at the equator, a(1 − e²)·π/10 800 each, in every region but U, whose dX holds
    // 100 km more.
    void keyValues()
    {
        // a(1 − e²)·π/10 800 with Krassovsky's values, about 1842.94 m.
        const double arcMinute = 6378245.0 * (1 - 0.00669342162296504) * std::numbers::pi / 10800;
        KV_COMPARE_NEAR(arcMinute, 1842.9375807555, 1e-9);
        for (const TCk63Key &key : Ck63Keys()) {
            // An angle made of whole arc-minutes gives a whole number when multiplied by 60, so
            // each is checked within 1e-6 of one.
            for (double degrees : {key.CM, key.B0, key.L0})
                KV_COMPARE_NEAR(degrees * 60, std::round(degrees * 60), 1e-6);
            // A zero tolerance: dB must be an integer exactly.
            KV_COMPARE_NEAR(key.dB, std::round(key.dB), 0.0);
            const double expected = -key.dB * arcMinute - (key.Region == 'U' ? 100000.0 : 0.0);
            KV_COMPARE_NEAR(key.dX, expected, 1e-8);
        }
    }

    void noPlacement_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        // Each of these points lies in no region's mask, or is not a number; the convertor then
        // returns no placement at all.
        QTest::newRow("southern") << -10.0 << 30.0;
        QTest::newRow("western") << 50.0 << -5.0;
        QTest::newRow("origin") << 0.0 << 0.0;
        QTest::newRow("arctic") << 85.0 << 30.0;
        QTest::newRow("atlantic") << 50.0 << 5.0;
        QTest::newRow("inside a grid, outside its mask") << 35.0 << 51.5;
        QTest::newRow("NaN") << std::nan("") << 30.0;
    }
    void noPlacement()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QVERIFY(Ck63Convertor().GeoToPlane(geoDeg(lat, lon)).empty());
    }

    // Region J's first zone is centred on 158.47° E, yet its grid starts at 143.47° E. Zones are
    // sought only eastwards, so a point west of 155.47° E finds none: such a placement is left
    // out instead of being projected onto a meridian 21 zones away (X ≈ 23 million).
    void westOfFirstZoneDropped_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("regions");
        QTest::newRow("Iturup") << 45.0 << 147.5 << "";
        QTest::newRow("Paramushir") << 50.3 << 155.3 << "";
        QTest::newRow("G keeps its placement") << 46.8 << 144.0 << "G";
    }
    void westOfFirstZoneDropped()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, regions);
        // J's grid does cover these cells
        const TCk63Key &j = Ck63Keys()['J' - 'A'];
        // J's grid has three rows per degree of latitude and two columns per degree of longitude,
        // counted from the key's B0 and L0.
        const int row = int((lat - j.B0) * 3), col = int((lon - j.L0) * 2);
        QVERIFY(Ck63Convertor().Mask('J')[row][col] != 0);

        const TPointParams ps = Ck63Convertor().GeoToPlane(geoDeg(lat, lon));
        QString got;
        for (const TPointParam &p : ps) {
            got += QChar(p.Region);
            // Any placement kept must lie within half its zone's width of its meridian and have a
            // plausible X.
            KV_COMPARE_NEAR(lon, p.CM, p.zWidth / 2.0);
            QVERIFY(p.pPoint.X > 4.0e6 && p.pPoint.X < 7.0e6);
        }
        QCOMPARE(got, regions);
    }

    void sk63Plane()
    {
        // The WGS84 wrapper must equal two separate steps, bit for bit: conversion to SK-63
        // geography, then the convertor's first placement.
        const TPlaneCoord p = WGS84ToSK63Plane(53.9, 27.5);
        QCOMPARE(p.Zone, 4);
        QCOMPARE(int(p.Y / 1000000), 4);
        const TGeoCoord g = ConvertGeo(CreateWGS84System(), CreateSK63GeoSystem(), 53.9, 27.5, 0);
        const TPointParam first = Ck63Convertor().GeoToPlane(geoDeg(g.Lat, g.Lon)).front();
        QCOMPARE(p.X, first.pPoint.X);
        QCOMPARE(p.Y, first.pPoint.Y);
        // A point with no placement gives zero in all three fields.
        const TPlaneCoord none = WGS84ToSK63Plane(45.0, 147.5);
        QCOMPARE(none.X, 0.0);
        QCOMPARE(none.Y, 0.0);
        QCOMPARE(none.Zone, 0);
    }

    void sharedInstanceBuiltOnce()
    {
        // The slots are atomic because four threads write them and the main thread reads them
        // after wait().
        std::atomic<const TCk63Convertor *> seen[4] = {};
        QList<QThread *> threads;
        for (int i = 0; i < 4; ++i)
            threads << QThread::create([&seen, i] { seen[i] = &Ck63Convertor(); });
        for (QThread *t : threads)
            t->start();
        for (QThread *t : threads) {
            t->wait();
            delete t;
        }
        for (auto &s : seen)
            QCOMPARE(s.load(), &Ck63Convertor());
    }
};

// Main of the executable: TestSupport's scratch environment, then the application object, then the
// process number format, before the tests run.
KV_TEST_MAIN(TestCk63)
#include "tst_ck63.moc"
