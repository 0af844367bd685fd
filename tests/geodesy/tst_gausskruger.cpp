#include "TestSupport.h"
#include "uGisCalc.h"
#include "uZoneConvert42.h"
#include <proj.h>
#include <QRandomGenerator>
#include <bit>
#include <cmath>
#include <limits>

// Forward series against PROJ's exact transverse Mercator (Poder/Engsager) on the same ellipsoid
// and the same central meridian.
class ProjTmerc
{
public:
    explicit ProjTmerc(double L0)
    {
        const QByteArray def = QStringLiteral("+proj=tmerc +ellps=krass +lat_0=0 +lon_0=%1 +k=1 +x_0=0 +y_0=0 "
                                              "+algo=poder_engsager")
                                   .arg(L0 * 180.0 / std::numbers::pi, 0, 'g', 17)
                                   .toLatin1();
        FCtx = proj_context_create();
        FP = proj_create(FCtx, def.constData());
    }
    ~ProjTmerc()
    {
        proj_destroy(FP);
        proj_context_destroy(FCtx);
    }
    bool ok() const { return FP != nullptr; }
    // (northing, easting) of B, L in radians
    std::pair<double, double> fwd(double B, double L) const
    {
        PJ_COORD c = proj_coord(L, B, 0, 0);
        c = proj_trans(FP, PJ_FWD, c);
        return {c.enu.n, c.enu.e};
    }
    // (B, L) in radians of a northing and an easting
    std::pair<double, double> inv(double x, double y) const
    {
        const PJ_COORD c = proj_trans(FP, PJ_INV, proj_coord(y, x, 0, 0));
        return {c.lp.phi, c.lp.lam};
    }

private:
    PJ_CONTEXT *FCtx = nullptr;
    PJ *FP = nullptr;
};

namespace {
// ground distance between two nearby geographic points given in radians, metres
double ground(double B1, double L1, double B2, double L2)
{
    return std::hypot((B2 - B1) * 6.37e6, (L2 - L1) * 6.39e6 * std::cos(B1));
}
}

class TestGaussKruger : public QObject
{
    Q_OBJECT

    // the scale the series apply to the longitude difference (their degree factor over π/180)
    static constexpr double kScale = 0.0174532761253727 / (std::numbers::pi / 180.0);

private slots:
    void workedPoint()
    {
        const double B = 53.9 * kDegToRad, L = 27.5 * kDegToRad, L0 = ZoneCentralMeridian(5);
        double x = 0, y = 0;
        QVERIFY(GeoToPlaneGK(B, L, L0, x, y));
        KV_COMPARE_NEAR(x, 5975006.30, 0.005);
        KV_COMPARE_NEAR(y + 5500000, 5532866.76, 0.005);
        double B2 = 0, L2 = 0;
        QVERIFY(PlaneToGeoGK(x, y, L0, B2, L2));
        KV_COMPARE_NEAR(B2 * kRadToDeg, 53.9, 1e-8);
        KV_COMPARE_NEAR(L2 * kRadToDeg, 27.5, 1e-8);

        double X2 = 0, Y2 = 0;
        QVERIFY(ConvertToNeighbourZone(x, y + 5500000, 1, X2, Y2));
        KV_COMPARE_NEAR(X2, 5988922.78, 0.005);
        KV_COMPARE_NEAR(Y2, 6138633.75, 0.005);
        // and back into zone 5: the inverse from 5.5° off the central meridian is past the range
        // the series serve well, so it comes back within a few centimetres
        double X3 = 0, Y3 = 0;
        QVERIFY(ConvertToNeighbourZone(X2, Y2, 0, X3, Y3));
        KV_COMPARE_NEAR(X3, x, 0.05);
        KV_COMPARE_NEAR(Y3, y + 5500000, 0.05);
    }

    void pointOnMeridianFeelsFloatRounding()
    {
        double x = 0, y = 0;
        GeoToPlaneGK(54 * kDegToRad, 27 * kDegToRad, ZoneCentralMeridian(5), x, y);
        KV_COMPARE_NEAR(y, -0.05, 0.01);
        GeoToPlaneGK(54 * kDegToRad, 27 * kDegToRad, 27 * kDegToRad, x, y);
        KV_COMPARE_NEAR(y, 0.0, 1e-9);
    }

    // The zone arithmetic of uZoneConvert42.h at its edges. "what" picks the function:
    // Y → ZoneFromY(in) == zone; lon → ZoneFromLongitude(in) == zone; easting → FullY(zone, in)
    // is read back as zone `expected` and gives the easting back within 1e-8 m; meridian →
    // ZoneCentralMeridian(zone) is the float of (6·zone − 3)° and lies `expected` rad from it.
    void zoneArithmetic_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<double>("in");
        QTest::addColumn<int>("zone");
        QTest::addColumn<double>("expected");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("Y 999 999.99 names no zone") << "Y" << 999999.99 << 0 << 0.0;
        QTest::newRow("Y 1 000 000 is zone 1") << "Y" << 1000000.0 << 1 << 0.0;
        QTest::newRow("Y 7 412 345.67 is zone 7") << "Y" << 7412345.67 << 7 << 0.0;
        QTest::newRow("Y without zone digits") << "Y" << 412345.0 << 0 << 0.0;
        QTest::newRow("Y 60 999 999 is zone 60") << "Y" << 60999999.0 << 60 << 0.0;
        QTest::newRow("Y 61 000 000 names no zone") << "Y" << 61000000.0 << 0 << 0.0;
        QTest::newRow("Y in zone 61") << "Y" << 61500000.0 << 0 << 0.0;
        QTest::newRow("Y negative") << "Y" << -5500000.0 << 0 << 0.0;
        QTest::newRow("Y huge") << "Y" << 1e300 << 0 << 0.0;
        QTest::newRow("Y NaN") << "Y" << std::nan("") << 0 << 0.0;
        QTest::newRow("Y infinite") << "Y" << inf << 0 << 0.0;
        QTest::newRow("Y minus infinity") << "Y" << -inf << 0 << 0.0;
        QTest::newRow("lon 0 is zone 1") << "lon" << 0.0 << 1 << 0.0;
        QTest::newRow("lon just below 6 is zone 1") << "lon" << std::nextafter(6.0, 0.0) << 1 << 0.0;
        QTest::newRow("lon 6 is zone 2") << "lon" << 6.0 << 2 << 0.0;
        QTest::newRow("lon 354 is zone 60") << "lon" << 354.0 << 60 << 0.0;
        QTest::newRow("lon 359.99 is zone 60") << "lon" << 359.99 << 60 << 0.0;
        QTest::newRow("lon 360 held to 60") << "lon" << 360.0 << 60 << 0.0;
        QTest::newRow("lon negative held to 1") << "lon" << -0.5 << 1 << 0.0;
        QTest::newRow("lon NaN gives 1") << "lon" << std::nan("") << 1 << 0.0;
        QTest::newRow("lon infinite held to 60") << "lon" << inf << 60 << 0.0;
        QTest::newRow("easting −123 456.789 in zone 1") << "easting" << -123456.789 << 1 << 1.0;
        QTest::newRow("easting 0 in zone 30") << "easting" << 0.0 << 30 << 30.0;
        QTest::newRow("easting 499 999.99 in zone 60") << "easting" << 499999.99 << 60 << 60.0;
        QTest::newRow("easting −499 999 in zone 5") << "easting" << -499999.0 << 5 << 5.0;
        QTest::newRow("easting beyond −500 km reads as the zone before") << "easting" << -500001.0 << 6 << 5.0;
        QTest::newRow("meridian of zone 1") << "meridian" << 3.0 << 1 << 1.4570e-9;
        QTest::newRow("meridian of zone 5") << "meridian" << 27.0 << 5 << 1.3113e-8;
        QTest::newRow("meridian of zone 7") << "meridian" << 39.0 << 7 << 1.8942e-8;
        QTest::newRow("meridian of zone 20, the farthest in 4 … 32") << "meridian" << 117.0 << 20 << 1.1643e-7;
        QTest::newRow("meridian of zone 30") << "meridian" << 177.0 << 30 << -9.2848e-8;
        QTest::newRow("meridian of zone 32") << "meridian" << 189.0 << 32 << -8.7020e-8;
        QTest::newRow("meridian of zone 58, the farthest") << "meridian" << 345.0 << 58 << 2.2716e-7;
        QTest::newRow("meridian of zone 60") << "meridian" << 357.0 << 60 << -5.4254e-9;
    }
    void zoneArithmetic()
    {
        QFETCH(QString, what);
        QFETCH(double, in);
        QFETCH(int, zone);
        QFETCH(double, expected);
        if (what == QLatin1String("Y")) {
            QCOMPARE(ZoneFromY(in), zone);
        } else if (what == QLatin1String("lon")) {
            QCOMPARE(ZoneFromLongitude(in), zone);
        } else if (what == QLatin1String("easting")) {
            const double Y = FullY(zone, in);
            QCOMPARE(ZoneFromY(Y), int(expected));
            KV_COMPARE_NEAR(EastingInZone(Y, zone), in, 1e-8);
            if (in == std::trunc(in))
                QCOMPARE(EastingInZone(Y, zone), in);   // whole metres come back exactly
        } else {
            const double cm = ZoneCentralMeridian(zone);
            QCOMPARE(cm, double(float(in * kDegToRad)));
            KV_COMPARE_NEAR(cm - in * kDegToRad, expected, 1e-11);
            if (zone == 5)
                QCOMPARE(cm, 0.47123891115188599);   // the worked value 0.471238911151886
        }
    }

    // No zone's rounded meridian lies farther from the exact one than zone 58's.
    void centralMeridianOffsetAtMost()
    {
        double worst = 0, worstIn4To32 = 0;
        for (int zone = 1; zone <= 60; ++zone) {
            const double off = std::fabs(ZoneCentralMeridian(zone) - (6.0 * zone - 3.0) * kDegToRad);
            worst = std::max(worst, off);
            if (zone >= 4 && zone <= 32)
                worstIn4To32 = std::max(worstIn4To32, off);
        }
        KV_COMPARE_NEAR(worst, 2.2716e-7, 1e-11);
        KV_COMPARE_NEAR(worstIn4To32, 1.1643e-7, 1e-11);
    }

    void neighbourFailures_data()
    {
        QTest::addColumn<double>("Y");
        QTest::addColumn<int>("direction");
        QTest::newRow("zone 1 westwards") << 1500000.0 << 0;
        QTest::newRow("zone 60 eastwards") << 60500000.0 << 1;
        QTest::newRow("invalid zone") << 412345.0 << 1;
        QTest::newRow("zone 61") << 61500000.0 << 0;
        QTest::newRow("direction 2") << 7412345.67 << 2;
    }
    void neighbourFailures()
    {
        QFETCH(double, Y);
        QFETCH(int, direction);
        double X2 = -1, Y2 = -1;
        QVERIFY(!ConvertToNeighbourZone(6000000, Y, static_cast<unsigned char>(direction), X2, Y2));
        QCOMPARE(X2, -1.0);
    }

    // The arc is the exact transverse Mercator's northing on the central meridian.
    void meridianArcAgainstProj()
    {
        ProjTmerc tm(0.5);
        QVERIFY2(tm.ok(), "PROJ refused the tmerc definition");
        double worst = 0;
        for (double lat = -90; lat <= 90.0001; lat += 0.25)
            worst = std::max(worst, std::fabs(MeridianArcGK(lat * kDegToRad) - tm.fwd(lat * kDegToRad, 0.5).first));
        qInfo("worst arc gap %.4f mm", worst * 1000);
        KV_COMPARE_NEAR(worst, 0.0, 0.0002);
    }

    // Both series against an exact transverse Mercator on the same meridian, 35° … 75° N, up to
    // `offset` degrees from it. The forward series equal it evaluated at L0 + (L − L0)·k, where k
    // is the series' degree factor over π/180 (≈ 1 − 9.4e-7); at L itself the gap grows to
    // decimetres, nearly all of it along the easting. The inverse is fed PROJ's plane point.
    void againstProj_data()
    {
        QTest::addColumn<int>("zone");
        QTest::addColumn<double>("offset");      // degrees from the central meridian
        QTest::addColumn<double>("plainLow");    // the forward gap at L reaches at least this
        QTest::addColumn<double>("plainHigh");   // and stays within this, metres
        QTest::addColumn<double>("northHigh");   // the northing's share of it
        QTest::addColumn<double>("inverseHigh"); // ground gap of the inverse, metres
        QTest::newRow("zone 7 within 1.5°") << 7 << 1.5 << 0.12 << 0.13 << 0.002 << 0.13;
        QTest::newRow("zone 7 within 3°") << 7 << 3.0 << 0.25 << 0.26 << 0.0082 << 0.26;
        QTest::newRow("zone 5 within 3.5°") << 5 << 3.5 << 0.29 << 0.31 << 0.012 << 0.31;
        QTest::newRow("zone 7 within 3.5°") << 7 << 3.5 << 0.29 << 0.31 << 0.012 << 0.31;
        QTest::newRow("zone 22 within 3.5°") << 22 << 3.5 << 0.29 << 0.31 << 0.012 << 0.31;
        QTest::newRow("zone 60 within 3.5°") << 60 << 3.5 << 0.29 << 0.31 << 0.012 << 0.31;
    }
    void againstProj()
    {
        QFETCH(int, zone);
        QFETCH(double, offset);
        QFETCH(double, plainLow);
        QFETCH(double, plainHigh);
        QFETCH(double, northHigh);
        QFETCH(double, inverseHigh);
        const double L0 = ZoneCentralMeridian(zone);
        ProjTmerc tm(L0);
        QVERIFY2(tm.ok(), "PROJ refused the tmerc definition");
        double worstScaled = 0, worstPlain = 0, worstNorth = 0, worstInverse = 0;
        for (double lat = 35; lat <= 75.0001; lat += 2.5) {
            for (double dl = -offset; dl <= offset + 1e-9; dl += offset / 14) {
                const double B = lat * kDegToRad, L = L0 + dl * kDegToRad;
                double x = 0, y = 0;
                GeoToPlaneGK(B, L, L0, x, y);
                const auto scaled = tm.fwd(B, L0 + (L - L0) * kScale);
                worstScaled = std::max(worstScaled, std::hypot(x - scaled.first, y - scaled.second));
                const auto plain = tm.fwd(B, L);
                worstPlain = std::max(worstPlain, std::hypot(x - plain.first, y - plain.second));
                worstNorth = std::max(worstNorth, std::fabs(x - plain.first));
                double B2 = 0, L2 = 0;
                PlaneToGeoGK(plain.first, plain.second, L0, B2, L2);
                worstInverse = std::max(worstInverse, ground(B, L, B2, L2));
            }
        }
        qInfo("zone %d within %.1f°: forward gap with scaled longitude %.4f mm, at the longitude itself %.4f m "
              "(northing %.4f m); inverse %.4f m",
              zone, offset, worstScaled * 1000, worstPlain, worstNorth, worstInverse);
        KV_COMPARE_NEAR(worstScaled, 0.0, 0.0002);
        KV_COMPARE_NEAR(worstPlain, (plainLow + plainHigh) / 2, (plainHigh - plainLow) / 2);
        KV_COMPARE_NEAR(worstNorth, 0.0, northHigh);
        KV_COMPARE_NEAR(worstInverse, 0.0, inverseHigh);
    }

    // Into the neighbouring zone the point lies 3 … 9° from the meridian it is projected on.
    void neighbourAgainstProj()
    {
        const int zone = 5;
        const ProjTmerc own(ZoneCentralMeridian(zone)), west(ZoneCentralMeridian(zone - 1)), east(ZoneCentralMeridian(zone + 1));
        QVERIFY2(own.ok() && west.ok() && east.ok(), "PROJ refused the tmerc definition");
        double worst = 0;
        for (double lat = 35; lat <= 75.0001; lat += 2.5) {
            for (double dl = -3; dl <= 3.0001; dl += 0.5) {
                double x = 0, y = 0;
                GeoToPlaneGK(lat * kDegToRad, ZoneCentralMeridian(zone) + dl * kDegToRad, ZoneCentralMeridian(zone), x, y);
                const auto [B, L] = own.inv(x, y);
                for (int direction : {0, 1}) {
                    double X2 = 0, Y2 = 0;
                    QVERIFY(ConvertToNeighbourZone(x, FullY(zone, y), static_cast<unsigned char>(direction), X2, Y2));
                    const auto exact = (direction ? east : west).fwd(B, L);
                    const int target = direction ? zone + 1 : zone - 1;
                    worst = std::max(worst, std::hypot(X2 - exact.first, EastingInZone(Y2, target) - exact.second));
                }
            }
        }
        qInfo("worst gap in the neighbour zone %.4f m", worst);
        KV_COMPARE_NEAR(worst, 0.0, 0.52);
    }

    void roundTrip_data()
    {
        QTest::addColumn<double>("maxOffset");     // degrees from the central meridian
        QTest::addColumn<double>("tolDeg");        // angular tolerance
        QTest::addColumn<double>("tolMetres");     // ground tolerance
        QTest::newRow("within 1.5°") << 1.5 << 1e-8 << 0.0011;
        QTest::newRow("within 3°") << 3.0 << 1e-7 << 0.0041;
        QTest::newRow("within 3.5°") << 3.5 << 1e-7 << 0.0057;
    }
    void roundTrip()
    {
        QFETCH(double, maxOffset);
        QFETCH(double, tolDeg);
        QFETCH(double, tolMetres);
        const double L0 = ZoneCentralMeridian(7);
        double worst = 0, worstDeg = 0;
        for (double lat = 35; lat <= 75.0001; lat += 1) {
            for (double dl = -maxOffset; dl <= maxOffset + 1e-9; dl += maxOffset / 10) {
                const double B = lat * kDegToRad, L = L0 + dl * kDegToRad;
                double x = 0, y = 0, B2 = 0, L2 = 0;
                GeoToPlaneGK(B, L, L0, x, y);
                PlaneToGeoGK(x, y, L0, B2, L2);
                worst = std::max(worst, ground(B, L, B2, L2));
                worstDeg = std::max(worstDeg, std::max(std::fabs(B2 - B), std::fabs(L2 - L)) * kRadToDeg);
            }
        }
        qInfo("±%.1f°: worst round trip %.3f mm, %.2e°", maxOffset, worst * 1000, worstDeg);
        KV_COMPARE_NEAR(worst, 0.0, tolMetres);
        KV_COMPARE_NEAR(worstDeg, 0.0, tolDeg);
    }

    // The quick footpoint search gives the bisection's own last midpoint, bit for bit, over the
    // whole range of northings: both hemispheres, near the equator and down to the smallest
    // numbers, near the pole's arc and past it (where the bisection ends on the pole), and around
    // the midpoints of the first halvings, where the root lies on a boundary of the search.
    void footpointIsTheBisectionsMidpoint()
    {
        const double pole = MeridianArcGK(std::numbers::pi / 2);
        QList<double> xs = {0.0, -0.0, 1e-300, -1e-300, std::numeric_limits<double>::denorm_min(), 1e-9, -1e-9, 1e-8,
                            5e-9, 2e-8, 1.0, -1.0, 5975006.3, -5975006.3, 10001965.0, -10001965.0,
                            6.0e6 + 0.5e-8, pole, -pole, std::nextafter(pole, 0.0), pole - 1e-8, pole + 1e-8,
                            pole + 1.0, 10002500.0, 15000000.0, -19000000.0, 1e300};
        for (double b : {std::numbers::pi / 4, std::numbers::pi / 8, 3 * std::numbers::pi / 8, 0.5, 1.0})
            for (double dx : {0.0, 1e-9, -1e-9, 1e-8, -1e-8, 3e-8, -3e-8})
                xs << MeridianArcGK(b) + dx << -MeridianArcGK(b) - dx;
        QRandomGenerator rng(42);
        for (int i = 0; i < 100000; ++i) {
            switch (i % 4) {
            case 0: case 1: xs << (rng.generateDouble() * 2 - 1) * 1.0003e7; break;        // the whole arc
            case 2: xs << (rng.generateDouble() * 2 - 1) * std::pow(10.0, rng.bounded(-12, 4)); break;   // near 0
            default: xs << std::copysign(pole - rng.generateDouble() * 2000, rng.generateDouble() - 0.5); break;
            }
        }
        int mismatches = 0;
        QString first;
        for (double x : xs) {
            const double fast = FootpointLatitudeGK(x), slow = FootpointLatitudeGKBisection(x);
            if (std::bit_cast<quint64>(fast) != std::bit_cast<quint64>(slow)) {
                if (mismatches++ == 0)
                    first = QStringLiteral("x=%1: %2 against %3").arg(x, 0, 'g', 17).arg(fast, 0, 'g', 17).arg(slow, 0, 'g', 17);
            }
        }
        QVERIFY2(mismatches == 0, qPrintable(QStringLiteral("%1 differ, first %2").arg(mismatches).arg(first)));
        // the bisection's own contract: within the stopping rule wherever a latitude meets it
        for (double x : {5975006.3, -1234567.891, 0.25, 10001000.0})
            QVERIFY(std::fabs(x - MeridianArcGK(FootpointLatitudeGK(x))) <= 1e-8);
        // beyond the pole's arc the search ends on the pole; NaN never leaves the equator
        QCOMPARE(FootpointLatitudeGKBisection(15000000.0), std::numbers::pi / 2);
        for (double nan : {std::nan(""), -std::nan("")}) {
            QCOMPARE(std::bit_cast<quint64>(FootpointLatitudeGK(nan)), std::bit_cast<quint64>(0.0));
            QCOMPARE(std::bit_cast<quint64>(FootpointLatitudeGKBisection(nan)), std::bit_cast<quint64>(0.0));
        }
    }

    void inverseBeyondPole()
    {
        double B = 0, L = 0;
        PlaneToGeoGK(2.1e7, 0, ZoneCentralMeridian(5), B, L);
        QCOMPARE(B, std::numbers::pi / 2);
        PlaneToGeoGK(-2.1e7, 0, ZoneCentralMeridian(5), B, L);
        QCOMPARE(B, -std::numbers::pi / 2);
        // a northing that is not a number is not refused: it lands on the equator
        PlaneToGeoGK(std::nan(""), 1000, ZoneCentralMeridian(5), B, L);
        QCOMPARE(B, 0.0);
        QVERIFY(std::isfinite(L));
    }
};

KV_TEST_MAIN(TestGaussKruger)
#include "tst_gausskruger.moc"
