#include "TestSupport.h"
#include "uCoordConvert.h"
#include "uCoordTransform.h"
#include "uGisCalc.h"
#include <cmath>

namespace {
// ground distance between two nearby geographic points given in degrees, metres
double groundDeg(double lat1, double lon1, double lat2, double lon2)
{
    return std::hypot((lat2 - lat1) * kDegToRad * 6.37e6, (lon2 - lon1) * kDegToRad * 6.39e6 * std::cos(lat1 * kDegToRad));
}
}

class TestCoordTransform : public QObject
{
    Q_OBJECT

private slots:
    // At B = L = 0 the shift is plain geometry: north by dZ, east by dY, up by dX.
    void datumShiftGeometry()
    {
        const T3DPoint p = TransformDatum(T3DPoint(0, 0, 10), ellWGS84, ellKrass, {-23.92, 141.27, 80.9});
        QVERIFY(std::fabs(p.B() - 80.9 / 6378137.0) < 1e-15);
        QVERIFY(std::fabs(p.L() - 141.27 / 6378137.0) < 1e-15);
        QVERIFY(std::fabs(p.H() - (10 - 23.92)) < 1e-9);
        // the source ellipsoid carries the shift: the same numbers on Krassovsky differ
        const T3DPoint k = TransformDatum(T3DPoint(0, 0, 10), ellKrass, ellWGS84, {-23.92, 141.27, 80.9});
        QVERIFY(std::fabs(k.L() - 141.27 / 6378245.0) < 1e-15);
    }

    void datumShiftLeavesAlone_data()
    {
        QTest::addColumn<double>("B");
        QTest::addColumn<int>("src");
        QTest::addColumn<int>("dst");
        QTest::newRow("north pole") << std::numbers::pi / 2 << int(ellWGS84) << int(ellKrass);
        QTest::newRow("south pole") << -std::numbers::pi / 2 << int(ellKrass) << int(ellWGS84);
        QTest::newRow("near the pole") << std::numbers::pi / 2 - 5e-6 << int(ellWGS84) << int(ellKrass);
        QTest::newRow("no source ellipsoid") << 0.9 << int(ellNone) << int(ellKrass);
        QTest::newRow("no destination ellipsoid") << 0.9 << int(ellWGS84) << int(ellNone);
    }
    void datumShiftLeavesAlone()
    {
        QFETCH(double, B);
        QFETCH(int, src);
        QFETCH(int, dst);
        const T3DPoint in(B, 0.5, 100);
        QCOMPARE(TransformDatum(in, TEllpsType(src), TEllpsType(dst), {28, -130, -95}), in);
    }

    void convertGeoIdentities_data()
    {
        QTest::addColumn<QString>("to");
        QTest::newRow("WGS84") << "WGS84";
        QTest::newRow("PZ-90") << "PZ-90";
    }
    void convertGeoIdentities()
    {
        QFETCH(QString, to);
        const TCoordSystem dst = to == QLatin1String("WGS84") ? CreateWGS84System() : CreatePZ90System();
        const TGeoCoord g = ConvertGeo(CreateWGS84System(), dst, 53.9, 27.56, 200);
        QVERIFY(std::fabs(g.Lat - 53.9) < 1e-12 && std::fabs(g.Lon - 27.56) < 1e-12);
        QCOMPARE(g.H, 200.0);
    }

    void namedSystems()
    {
        QCOMPARE(CreateSK42GeoSystem().Name, QStringLiteral("СК-42 (геогр.)"));
        QCOMPARE(CreateSK63GeoSystem().Name, QStringLiteral("СК-63 (геогр.)"));
        QCOMPARE(CreateSK42GeoSystem().Ellipsoid.Name, QStringLiteral("Красовского"));
        QCOMPARE(EllipsoidKindOf(CreateSK63GeoSystem()), ellKrass);
        QCOMPARE(EllipsoidKindOf(CreatePZ90System()), ellPZ90);
        TCoordSystem other = CreateSK42GeoSystem();
        other.Name = QStringLiteral("МСК");
        QCOMPARE(EllipsoidKindOf(other), ellNone);
        // an unknown system shifts nothing
        const TGeoCoord g = ConvertGeo(other, CreateWGS84System(), 50, 30, 0);
        QVERIFY(std::fabs(g.Lat - 50) < 1e-12 && std::fabs(g.Lon - 30) < 1e-12);
    }

    void convertGeoRoundTrip_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::newRow("Minsk") << 53.9 << 27.56;
        QTest::newRow("far east") << 43.1 << 131.9;
        QTest::newRow("south-west") << -33.9 << -70.6;
        QTest::newRow("north") << 68.97 << 33.07;
    }
    void convertGeoRoundTrip()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        const TGeoCoord sk = ConvertGeo(CreateWGS84System(), CreateSK42GeoSystem(), lat, lon, 0);
        // the shift itself is some 100-150 m on the ground
        const double moved = groundDeg(lat, lon, sk.Lat, sk.Lon);
        QVERIFY2(moved > 20 && moved < 200, qPrintable(QString::number(moved)));
        const TGeoCoord back = ConvertGeo(CreateSK42GeoSystem(), CreateWGS84System(), sk.Lat, sk.Lon, sk.H);
        QVERIFY2(groundDeg(lat, lon, back.Lat, back.Lon) < 0.01, qPrintable(QString::number(groundDeg(lat, lon, back.Lat, back.Lon))));
        QVERIFY(std::fabs(back.H) < 0.01);
    }

    void sk42Plane_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("zone");
        QTest::newRow("zone 5") << 53.9 << 27.56 << 5;
        QTest::newRow("zone 7") << 55.75 << 37.62 << 7;
        QTest::newRow("zone 1") << 50.0 << 2.0 << 1;
        QTest::newRow("zone 60") << 65.0 << 359.0 << 60;
        QTest::newRow("west of Greenwich → zone 60") << 51.5 << -0.5 << 60;
        QTest::newRow("170° W → zone 32") << 65.0 << -170.0 << 32;
    }
    void sk42Plane()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, zone);
        const TPlaneCoord p = WGS84ToSK42Plane(lat, lon);
        QCOMPARE(p.Zone, zone);
        QCOMPARE(int(p.Y / 1000000), zone);
        QVERIFY2(std::fabs(p.Y - zone * 1000000.0 - 500000) < 250000, qPrintable(QString::number(p.Y, 'f', 2)));
        QVERIFY(p.X > 5.0e6 && p.X < 7.5e6);
        const TGeoCoord g = SK42PlaneToWGS84(p.X, p.Y, p.Zone);
        const double lonBack = g.Lon > 180 ? g.Lon - 360 : g.Lon;
        const double lonIn = lon > 180 ? lon - 360 : lon;
        QVERIFY2(groundDeg(lat, lonIn, g.Lat, lonBack) < 0.01, qPrintable(QString::number(groundDeg(lat, lonIn, g.Lat, lonBack))));
    }

    void sk42PlaneRejectsNonFinite()
    {
        const TPlaneCoord p = WGS84ToSK42Plane(std::nan(""), 27);
        QCOMPARE(p.X, 0.0);
        QCOMPARE(p.Y, 0.0);
        QCOMPARE(p.Zone, 0);
    }

    // ---- the service conversion ----------------------------------------------------------------

    void serviceErrors_data()
    {
        QTest::addColumn<double>("Y");
        QTest::newRow("no zone digits") << 412345.0;
        QTest::newRow("zone 61") << 61500000.0;
        QTest::newRow("negative") << -5500000.0;
    }
    void serviceErrors()
    {
        QFETCH(double, Y);
        try {
            ConvertCoordinates(QStringLiteral("СК-42"), QStringLiteral("WGS84"), T3DPoint(6000000, Y, 0), QStringLiteral("Метры"));
            QFAIL("no error raised");
        } catch (const EGeodesyError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Некорректная координата Y СК-42"));
        }
    }

    void serviceFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("expectLat");
        QTest::addColumn<double>("expectLon");
        QTest::newRow("decimal degrees") << "Градусы (десятичные)" << 53.9 << 27.56 << 53.9 * kDegToRad << 27.56 * kDegToRad;
        QTest::newRow("dms as degrees") << "Градусы-минуты-секунды" << 53.9 << 27.56 << 53.9 * kDegToRad << 27.56 * kDegToRad;
        QTest::newRow("radians") << "Радианы" << 0.9 << 0.5 << 0.9 << 0.5;
    }
    void serviceFormats()
    {
        QFETCH(QString, format);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, expectLat);
        QFETCH(double, expectLon);
        const T3DPoint r = ConvertCoordinates(QStringLiteral("WGS84"), QStringLiteral("WGS84"), T3DPoint(lat, lon, 200), format);
        QCOMPARE(r.B(), expectLat);
        QCOMPARE(r.L(), expectLon);
        QCOMPARE(r.H(), 200.0);
    }

    void serviceRoundTrip_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("zone");
        QTest::newRow("zone 5") << 53.9 << 27.56 << 5;
        QTest::newRow("zone 8") << 48.5 << 44.6 << 8;
        QTest::newRow("zone 22") << 43.1 << 131.9 << 22;
    }
    void serviceRoundTrip()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, zone);
        const QString deg = QStringLiteral("Градусы (десятичные)");
        const T3DPoint sk = ConvertCoordinates(QStringLiteral("WGS84"), QStringLiteral("СК-42"), T3DPoint(lat, lon, 200), deg);
        QCOMPARE(int(sk.Y / 1000000), zone);
        // (28, −130, −95) brings the height down by roughly a hundred metres, not by zero
        QVERIFY(std::fabs(sk.Z - 200) > 10);
        const T3DPoint w = ConvertCoordinates(QStringLiteral("СК-42"), QStringLiteral("WGS84"), sk, QStringLiteral("Метры"));
        const double d = groundDeg(lat, lon, w.B() * kRadToDeg, w.L() * kRadToDeg);
        QVERIFY2(d < 0.01, qPrintable(QString::number(d)));
        QVERIFY(std::fabs(w.H() - 200) < 0.01);
        // the map's conversion uses another shift; both land within some tens of metres
        const TPlaneCoord map = WGS84ToSK42Plane(lat, lon);
        QVERIFY(std::hypot(map.X - sk.X, map.Y - sk.Y) < 40);
    }

    // A western longitude: its zone comes from longitude + 360°, and so must its projection,
    // otherwise the point lands 360° away from its central meridian (X ≈ −1.16e9 m).
    void serviceWesternLongitude_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::newRow("170° W") << 65.0 << -170.0;
        QTest::newRow("just west of Greenwich") << 51.5 << -0.3;
        QTest::newRow("west coast") << 40.0 << -123.0;
    }
    void serviceWesternLongitude()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        const QString deg = QStringLiteral("Градусы (десятичные)");
        const T3DPoint west = ConvertCoordinates(QStringLiteral("WGS84"), QStringLiteral("СК-42"), T3DPoint(lat, lon, 0), deg);
        const T3DPoint east = ConvertCoordinates(QStringLiteral("WGS84"), QStringLiteral("СК-42"), T3DPoint(lat, lon + 360, 0), deg);
        QVERIFY2(west.X > 4.0e6 && west.X < 7.5e6, qPrintable(QString::number(west.X, 'g', 12)));
        QVERIFY(std::fabs(west.X - east.X) < 1e-6 && std::fabs(west.Y - east.Y) < 1e-6);
        QVERIFY(std::fabs(std::fmod(west.Y, 1000000.0) - 500000) < 250000);
        // and the inverse brings it back (as longitude + 360°)
        const T3DPoint back = ConvertCoordinates(QStringLiteral("СК-42"), QStringLiteral("WGS84"), west, QStringLiteral("Метры"));
        QVERIFY(groundDeg(lat, lon + 360, back.B() * kRadToDeg, back.L() * kRadToDeg) < 0.01);
    }

    void serviceOtherNames()
    {
        const T3DPoint in(1, 2, 3);
        QCOMPARE(ConvertCoordinates(QStringLiteral("МСК"), QStringLiteral("WGS84"), in, QString()), in);
        QCOMPARE(ConvertCoordinates(QStringLiteral("WGS84"), QStringLiteral("МСК"), in, QStringLiteral("Радианы")), in);
    }
};

KV_TEST_MAIN(TestCoordTransform)
#include "tst_coordtransform.moc"
