#include "TestSupport.h"
#include "uGisCalc.h"
#include "uZoneConvert42.h"
#include <proj.h>
#include <QRandomGenerator>
#include <cmath>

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

private:
    PJ_CONTEXT *FCtx = nullptr;
    PJ *FP = nullptr;
};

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
        QVERIFY2(std::fabs(x - 5975006.30) < 0.005, qPrintable(QString::number(x, 'f', 4)));
        QVERIFY2(std::fabs(y + 5500000 - 5532866.76) < 0.005, qPrintable(QString::number(y, 'f', 4)));
        double B2 = 0, L2 = 0;
        QVERIFY(PlaneToGeoGK(x, y, L0, B2, L2));
        QVERIFY(std::fabs(B2 * kRadToDeg - 53.9) < 1e-8);
        QVERIFY(std::fabs(L2 * kRadToDeg - 27.5) < 1e-8);

        double X2 = 0, Y2 = 0;
        QVERIFY(ConvertToNeighbourZone(x, y + 5500000, 1, X2, Y2));
        QVERIFY2(std::fabs(X2 - 5988922.78) < 0.005, qPrintable(QString::number(X2, 'f', 4)));
        QVERIFY2(std::fabs(Y2 - 6138633.75) < 0.005, qPrintable(QString::number(Y2, 'f', 4)));
        // and back into zone 5: the inverse from 5.5° off the central meridian is past the range
        // the series serve well, so it comes back within a few centimetres
        double X3 = 0, Y3 = 0;
        QVERIFY(ConvertToNeighbourZone(X2, Y2, 0, X3, Y3));
        QVERIFY2(std::fabs(X3 - x) < 0.05 && std::fabs(Y3 - (y + 5500000)) < 0.05,
                 qPrintable(QStringLiteral("%1 %2").arg(X3 - x).arg(Y3 - y - 5500000)));
    }

    void pointOnMeridianFeelsFloatRounding()
    {
        double x = 0, y = 0;
        GeoToPlaneGK(54 * kDegToRad, 27 * kDegToRad, ZoneCentralMeridian(5), x, y);
        QVERIFY2(std::fabs(y - (-0.05)) < 0.01, qPrintable(QString::number(y, 'f', 4)));
        GeoToPlaneGK(54 * kDegToRad, 27 * kDegToRad, 27 * kDegToRad, x, y);
        QVERIFY(std::fabs(y) < 1e-9);
    }

    void centralMeridian_data()
    {
        QTest::addColumn<int>("zone");
        QTest::addColumn<double>("degrees");
        QTest::newRow("1") << 1 << 3.0;
        QTest::newRow("5") << 5 << 27.0;
        QTest::newRow("7") << 7 << 39.0;
        QTest::newRow("32") << 32 << 189.0;
        QTest::newRow("60") << 60 << 357.0;
    }
    void centralMeridian()
    {
        QFETCH(int, zone);
        QFETCH(double, degrees);
        const double cm = ZoneCentralMeridian(zone);
        QCOMPARE(cm, double(float(degrees * kDegToRad)));
        QVERIFY(std::fabs(cm - degrees * kDegToRad) < 1e-7);
        if (zone == 5)
            QVERIFY(std::fabs(cm - 0.471238911151886) < 1e-15);
    }

    void zoneFromY_data()
    {
        QTest::addColumn<double>("Y");
        QTest::addColumn<int>("zone");
        QTest::newRow("zone 7") << 7412345.67 << 7;
        QTest::newRow("no zone digits") << 412345.0 << 0;
        QTest::newRow("zone 61") << 61500000.0 << 0;
        QTest::newRow("zone 60") << 60999999.0 << 60;
        QTest::newRow("zone 1 edge") << 1000000.0 << 1;
        QTest::newRow("negative") << -5500000.0 << 0;
        QTest::newRow("huge") << 1e300 << 0;
        QTest::newRow("NaN") << std::nan("") << 0;
    }
    void zoneFromY()
    {
        QFETCH(double, Y);
        QFETCH(int, zone);
        QCOMPARE(ZoneFromY(Y), zone);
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

    // The series equal an exact transverse Mercator evaluated at L0 + (L − L0)·k, where k is the
    // series' degree factor over π/180 (≈ 1 − 9.4e-7); at L itself the gap grows to decimetres.
    void forwardAgainstProj_data()
    {
        QTest::addColumn<int>("zone");
        QTest::newRow("zone 5") << 5;
        QTest::newRow("zone 7") << 7;
        QTest::newRow("zone 22") << 22;
        QTest::newRow("zone 60") << 60;
    }
    void forwardAgainstProj()
    {
        QFETCH(int, zone);
        const double L0 = ZoneCentralMeridian(zone);
        ProjTmerc tm(L0);
        QVERIFY2(tm.ok(), "PROJ refused the tmerc definition");
        double worstScaled = 0, worstPlainAt35 = 0;
        for (double lat = 35; lat <= 75.0001; lat += 2.5) {
            for (double dl = -3.5; dl <= 3.5001; dl += 0.25) {
                const double B = lat * kDegToRad, L = L0 + dl * kDegToRad;
                double x = 0, y = 0;
                GeoToPlaneGK(B, L, L0, x, y);
                const auto scaled = tm.fwd(B, L0 + (L - L0) * kScale);
                const double d = std::hypot(x - scaled.first, y - scaled.second);
                worstScaled = std::max(worstScaled, d);
                if (std::fabs(std::fabs(dl) - 3.5) < 1e-9) {
                    const auto plain = tm.fwd(B, L);
                    worstPlainAt35 = std::max(worstPlainAt35, std::hypot(x - plain.first, y - plain.second));
                }
            }
        }
        qInfo("zone %d: worst gap with scaled longitude %.4f mm, with plain longitude at 3.5° %.3f m", zone,
              worstScaled * 1000, worstPlainAt35);
        QVERIFY2(worstScaled < 0.001, qPrintable(QString::number(worstScaled)));
        QVERIFY2(worstPlainAt35 > 0.2 && worstPlainAt35 < 0.4, qPrintable(QString::number(worstPlainAt35)));
    }

    void roundTrip_data()
    {
        QTest::addColumn<double>("maxOffset");     // degrees from the central meridian
        QTest::addColumn<double>("tolDeg");        // angular tolerance
        QTest::addColumn<double>("tolMetres");     // ground tolerance
        QTest::newRow("within 1.5°") << 1.5 << 1e-8 << 0.002;
        QTest::newRow("within 3°") << 3.0 << 1e-7 << 0.005;
        QTest::newRow("within 3.5°") << 3.5 << 1e-7 << 0.007;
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
                const double ground = std::hypot((B2 - B) * 6.37e6, (L2 - L) * 6.39e6 * std::cos(B));
                worst = std::max(worst, ground);
                worstDeg = std::max(worstDeg, std::max(std::fabs(B2 - B), std::fabs(L2 - L)) * kRadToDeg);
            }
        }
        qInfo("±%.1f°: worst round trip %.3f mm, %.2e°", maxOffset, worst * 1000, worstDeg);
        QVERIFY2(worst < tolMetres, qPrintable(QString::number(worst)));
        QVERIFY2(worstDeg < tolDeg, qPrintable(QString::number(worstDeg)));
    }

    // The quick footpoint search meets the bisection's stopping rule and so lands within a few
    // 1e-15 rad (about 1e-8 m) of the bisection's midpoint; where no latitude meets the rule
    // (beyond the pole's arc) both give the same.
    void footpointMeetsStoppingRule()
    {
        QList<double> xs = {0.0, 1e-9, -1e-9, 1e-8, 5e-9, 1.0, -1.0, 5975006.3, -5975006.3, 10001965.0,
                            -10001965.0, 6.0e6 + 0.5e-8};
        QRandomGenerator rng(42);
        for (int i = 0; i < 50000; ++i)
            xs << (rng.generateDouble() * 2 - 1) * 1.0002e7;
        for (int i = 0; i < 2000; ++i)
            xs << rng.generateDouble() * 100;   // near the equator
        double worst = 0;
        for (double x : xs) {
            const double fast = FootpointLatitudeGK(x), slow = FootpointLatitudeGKBisection(x);
            if (std::fabs(x - MeridianArcGK(fast)) > 1e-8)
                QFAIL(qPrintable(QStringLiteral("x=%1 misses the rule").arg(x, 0, 'g', 17)));
            worst = std::max(worst, std::fabs(fast - slow));
        }
        QVERIFY2(worst < 4e-15, qPrintable(QString::number(worst)));
        for (double x : {10002500.0, 15000000.0, -19000000.0})
            QCOMPARE(FootpointLatitudeGK(x), FootpointLatitudeGKBisection(x));
        QVERIFY(std::isnan(FootpointLatitudeGK(std::nan(""))) == std::isnan(FootpointLatitudeGKBisection(std::nan(""))));
    }

    void inverseBeyondPole()
    {
        double B = 0, L = 0;
        PlaneToGeoGK(2.1e7, 0, ZoneCentralMeridian(5), B, L);
        QCOMPARE(B, std::numbers::pi / 2);
        PlaneToGeoGK(-2.1e7, 0, ZoneCentralMeridian(5), B, L);
        QCOMPARE(B, -std::numbers::pi / 2);
    }
};

KV_TEST_MAIN(TestGaussKruger)
#include "tst_gausskruger.moc"
