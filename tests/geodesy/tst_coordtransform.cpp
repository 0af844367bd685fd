/*
 * Checks the datum shifts and plane conversions between WGS84, SK-42, PZ-90 and UTM against hand
 * geometry, round trips and PROJ. ProjOp owns one PROJ operation built from a definition string.
 * The helper functions build those strings: the abridged Molodensky shift that keeps WGS84, the
 * geocentric translation from WGS84 to Krassovsky, and either one followed by a zone's transverse
 * Mercator. Several checks sweep a latitude–longitude grid, record the worst ground distance
 * (measured by groundDeg) and bound it. The map functions are checked with the shift (−23.92,
 * 141.27, 80.9) and ConvertCoordinates with (−28, 130, 95); the service's formats, errors and
 * unknown names come last.
 */
#include "TestSupport.h"
#include "uCoordConvert.h"
#include "uCoordTransform.h"
#include "uGisCalc.h"
#include "uZoneConvert42.h"
#include <proj.h>
#include <cmath>
#include <map>
#include <memory>

namespace {
// ground distance between two nearby geographic points given in degrees, metres
double groundDeg(double lat1, double lon1, double lat2, double lon2)
{
    // A flat approximation meant for points close together: Δlat in radians times 6.37e6 m to the
    // north, and Δlon times 6.39e6 m shrunk by cos(lat1) to the east. 0.001° of latitude comes to
    // about 111.2 m.
    return std::hypot((lat2 - lat1) * kDegToRad * 6.37e6, (lon2 - lon1) * kDegToRad * 6.39e6 * std::cos(lat1 * kDegToRad));
}

// A PROJ operation from a definition; geographic sides in degrees, plane sides (northing, easting).
class ProjOp
{
public:
    // proj_create gives null for a definition PROJ refuses. ok() reports that, and callers check
    // it before calling geo() or plane().
    explicit ProjOp(const QString &definition)
        : FP(proj_create(PJ_DEFAULT_CTX, definition.toLatin1().constData()))
    {
    }
    ~ProjOp() { proj_destroy(FP); }
    // Copies are deleted because the destructor frees FP; two owners would free it twice.
    ProjOp(const ProjOp &) = delete;
    ProjOp &operator=(const ProjOp &) = delete;
    bool ok() const { return FP != nullptr; }
    // geographic → geographic: (lat, lon, h)
    TGeoCoord geo(double lat, double lon, double h) const
    {
        // PROJ takes longitude first, in radians. The result comes back as phi, lam and z in
        // radians, and the angles are turned back into degrees.
        const PJ_COORD c = proj_trans(FP, PJ_FWD, proj_coord(lon * kDegToRad, lat * kDegToRad, h, 0));
        return {c.lpz.phi * kRadToDeg, c.lpz.lam * kRadToDeg, c.lpz.z};
    }
    // geographic → plane: (X, Y)
    TDoublePoint plane(double lat, double lon) const
    {
        const PJ_COORD c = proj_trans(FP, PJ_FWD, proj_coord(lon * kDegToRad, lat * kDegToRad, 0, 0));
        // Northing goes to X and easting to Y, the program's plane order.
        return {c.enu.n, c.enu.e};
    }

private:
    PJ *FP = nullptr;
};

// The translations (WGS84 → SK-42) as a PROJ parameter list.
QString shiftParams(const char *prefix, double dX, double dY, double dZ)
{
    // The prefix "d" gives dx, dy and dz for molodensky, and an empty prefix gives x, y and z for
    // helmert. Seventeen significant digits keep each double as it is.
    return QStringLiteral("+%1x=%2 +%1y=%3 +%1z=%4")
        .arg(QLatin1String(prefix))
        .arg(dX, 0, 'g', 17)
        .arg(dY, 0, 'g', 17)
        .arg(dZ, 0, 'g', 17);
}

// What PROJ does for a datum shift by the abridged Molodensky formulas without a change of
// ellipsoid, and for the rigorous geocentric translation between WGS84 and Krassovsky.
QString molodenskyDef(double dX, double dY, double dZ)
{
    // With da = df = 0 both sides stay WGS84, so only the translation is applied.
    return QStringLiteral("+proj=molodensky +ellps=WGS84 %1 +da=0 +df=0 +abridged").arg(shiftParams("d", dX, dY, dZ));
}
QString geocentricDef(double dX, double dY, double dZ)
{
    // Cartesian on WGS84, then the translation, then back to geography on Krassovsky. Unlike
    // molodenskyDef, the ellipsoid changes here.
    return QStringLiteral("+proj=pipeline +step +proj=cart +ellps=WGS84 +step +proj=helmert %1 "
                          "+step +inv +proj=cart +ellps=krass")
        .arg(shiftParams("", dX, dY, dZ));
}
// The same followed by the exact transverse Mercator of a zone, on its float-rounded meridian
// (the same work as ours) or on its exact one (the standard work).
QString planeDef(bool standard, double dX, double dY, double dZ, int zone)
{
    // The standard path uses the exact meridian 6·zone − 3 degrees (27° for zone 5). The other
    // path converts the program's ZoneCentralMeridian from radians back to degrees, so PROJ sees
    // the same rounded value.
    const double lon0 = standard ? 6.0 * zone - 3.0 : ZoneCentralMeridian(zone) * kRadToDeg;
    // The geocentric definition loses its leading "+proj=pipeline +step " so its steps nest in
    // this pipeline. The false easting is FullY of the zone at offset 0, printed to 0.1 m.
    return QStringLiteral("+proj=pipeline +step %1 +step +proj=tmerc +ellps=krass +lat_0=0 +lon_0=%2 +k=1 "
                          "+x_0=%3 +y_0=0 +algo=poder_engsager")
        .arg(standard ? geocentricDef(dX, dY, dZ).mid(QStringLiteral("+proj=pipeline +step ").size())
                      : molodenskyDef(dX, dY, dZ))
        .arg(lon0, 0, 'g', 17)
        .arg(FullY(zone, 0.0), 0, 'f', 1);
}
}

class TestCoordTransform : public QObject
{
    Q_OBJECT

private slots:
    // At B = L = 0 the shift is plain geometry: north by dZ, east by dY, up by dX.
    void datumShiftGeometry()
    {
        // At B = L = 0 the geocentric X axis points up, Y east and Z north, so each component
        // moves one coordinate. B moves by 80.9/a, L by 141.27/a, and H by −23.92, from 10 to
        // −13.92.
        const T3DPoint p = TransformDatum(T3DPoint(0, 0, 10), ellWGS84, ellKrass, {-23.92, 141.27, 80.9});
        KV_COMPARE_NEAR(p.B(), 80.9 / 6378137.0, 1e-15);
        KV_COMPARE_NEAR(p.L(), 141.27 / 6378137.0, 1e-15);
        KV_COMPARE_NEAR(p.H(), 10 - 23.92, 1e-9);
        // the source ellipsoid carries the shift: the same numbers on Krassovsky differ
        const T3DPoint k = TransformDatum(T3DPoint(0, 0, 10), ellKrass, ellWGS84, {-23.92, 141.27, 80.9});
        KV_COMPARE_NEAR(k.L(), 141.27 / 6378245.0, 1e-15);
    }

    void datumShiftLeavesAlone_data()
    {
        QTest::addColumn<double>("B");
        QTest::addColumn<int>("src");
        QTest::addColumn<int>("dst");
        // Both poles, a point 5e-6 rad short of the pole, and ellNone on either side: in each case
        // the point comes back exactly as given.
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
        // Even with a non-zero shift, these inputs must come out unchanged.
        QCOMPARE(TransformDatum(in, TEllpsType(src), TEllpsType(dst), {28, -130, -95}), in);
    }

    // The shift against PROJ over 35° … 75° N, 20° … 179° E, for the shifts of the map window
    // (GOST translations) and of the service task (EPSG 1254), WGS84 → SK-42.
    void datumShiftAgainstProj_data()
    {
        QTest::addColumn<double>("dX");
        QTest::addColumn<double>("dY");
        QTest::addColumn<double>("dZ");
        QTest::addColumn<double>("molodenskyHigh");   // ground, metres
        QTest::addColumn<double>("geocentricLow");    // ground, metres
        QTest::addColumn<double>("geocentricHigh");
        QTest::addColumn<double>("roundTripHigh");    // ground, metres
        // The bounds for each shift: Molodensky's ground error, the band of the geocentric gap,
        // and the round trip.
        QTest::newRow("map") << -23.92 << 141.27 << 80.9 << 0.69 << 2.6 << 2.73 << 0.014;
        QTest::newRow("service") << -28.0 << 130.0 << 95.0 << 0.69 << 2.6 << 2.73 << 0.014;
    }
    void datumShiftAgainstProj()
    {
        QFETCH(double, dX);
        QFETCH(double, dY);
        QFETCH(double, dZ);
        QFETCH(double, molodenskyHigh);
        QFETCH(double, geocentricLow);
        QFETCH(double, geocentricHigh);
        QFETCH(double, roundTripHigh);
        const ProjOp molodensky(molodenskyDef(dX, dY, dZ)), geocentric(geocentricDef(dX, dY, dZ));
        // PROJ's refusal of either definition stops the test before any point is compared.
        QVERIFY2(molodensky.ok() && geocentric.ok(), "PROJ refused a definition");
        // lowGeocentricH starts high so that the first point sets it.
        double worstMolodensky = 0, worstMolodenskyH = 0, worstGeocentric = 0, lowGeocentricH = 1e9,
               highGeocentricH = 0, worstRoundTrip = 0;
        // The limits 75.0001 and 179.0001 keep the last latitude and longitude despite rounding in
        // the repeated += steps: 81 latitudes by 160 longitudes.
        for (double lat = 35; lat <= 75.0001; lat += 0.5) {
            for (double lon = 20; lon <= 179.0001; lon += 1) {
                const T3DPoint in(lat * kDegToRad, lon * kDegToRad, 0);
                const T3DPoint ours = TransformDatum(in, ellWGS84, ellKrass, {dX, dY, dZ});
                const double oLat = ours.B() * kRadToDeg, oLon = ours.L() * kRadToDeg;
                // Both PROJ operations start from the same WGS84 point as the program.
                const TGeoCoord m = molodensky.geo(lat, lon, 0), g = geocentric.geo(lat, lon, 0);
                worstMolodensky = std::max(worstMolodensky, groundDeg(m.Lat, m.Lon, oLat, oLon));
                worstMolodenskyH = std::max(worstMolodenskyH, std::fabs(m.H - ours.H()));
                worstGeocentric = std::max(worstGeocentric, groundDeg(g.Lat, g.Lon, oLat, oLon));
                lowGeocentricH = std::min(lowGeocentricH, ours.H() - g.H);
                highGeocentricH = std::max(highGeocentricH, ours.H() - g.H);
                // The opposite shift, from Krassovsky back to WGS84, must return within
                // roundTripHigh of the start.
                const T3DPoint back = TransformDatum(ours, ellKrass, ellWGS84, {-dX, -dY, -dZ});
                worstRoundTrip = std::max(worstRoundTrip, groundDeg(lat, lon, back.B() * kRadToDeg, back.L() * kRadToDeg));
            }
        }
        // The worst figures are printed whether or not the bounds below hold.
        qInfo("Molodensky without the change of ellipsoid %.3f m (height %.2e m), geocentric translation "
              "%.3f m (height %.2f … %.2f m higher), round trip %.4f m",
              worstMolodensky, worstMolodenskyH, worstGeocentric, lowGeocentricH, highGeocentricH, worstRoundTrip);
        KV_COMPARE_NEAR(worstMolodensky, 0.0, molodenskyHigh);
        KV_COMPARE_NEAR(worstMolodenskyH, 0.0, 0.001);
        // The centre and half-width of a band: the geocentric gap must lie between geocentricLow
        // and geocentricHigh (2.6 … 2.73 m), not just below a limit.
        KV_COMPARE_NEAR(worstGeocentric, (geocentricLow + geocentricHigh) / 2, (geocentricHigh - geocentricLow) / 2);
        // the change of ellipsoid left out: Δa = 108 m and the flattening's share
        KV_COMPARE_NEAR(lowGeocentricH, 109.9, 1.1);
        KV_COMPARE_NEAR(highGeocentricH, 109.9, 1.1);
        KV_COMPARE_NEAR(worstRoundTrip, 0.0, roundTripHigh);
    }

    // The map window's translations are those of GOST R 51794-2001 (EPSG 1267) without its
    // rotations and scale.
    void sk42ShiftAgainstFullGostSet()
    {
        // The reverse direction, from SK-42 on Krassovsky to WGS84: the translations with opposite
        // signs, plus rotations and a scale, as a coordinate-frame Helmert.
        const ProjOp full(QStringLiteral("+proj=pipeline +step +proj=cart +ellps=krass +step +proj=helmert "
                                         "+x=23.92 +y=-141.27 +z=-80.9 +rx=0 +ry=-0.35 +rz=-0.82 +s=-0.12 "
                                         "+convention=coordinate_frame +step +inv +proj=cart +ellps=WGS84"));
        QVERIFY2(full.ok(), "PROJ refused the definition");
        double worst = 0;
        for (double lat = 35; lat <= 75.0001; lat += 0.5) {
            for (double lon = 20; lon <= 179.0001; lon += 1) {
                // The program's SK-42 to WGS84 conversion applies the translations alone.
                const TGeoCoord ours = ConvertGeo(CreateSK42GeoSystem(), CreateWGS84System(), lat, lon, 0);
                const TGeoCoord f = full.geo(lat, lon, 0);
                worst = std::max(worst, groundDeg(f.Lat, f.Lon, ours.Lat, ours.Lon));
            }
        }
        qInfo("translations alone against the full set: %.2f m", worst);
        // Leaving out the rotations and scale must account for 19.4 … 24.6 m over the grid.
        KV_COMPARE_NEAR(worst, 22.0, 2.6);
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
        // Conversion to WGS84 itself or to PZ-90 must keep latitude and longitude within 1e-12°
        // and the height exactly.
        const TCoordSystem dst = to == QLatin1String("WGS84") ? CreateWGS84System() : CreatePZ90System();
        const TGeoCoord g = ConvertGeo(CreateWGS84System(), dst, 53.9, 27.56, 200);
        KV_COMPARE_NEAR(g.Lat, 53.9, 1e-12);
        KV_COMPARE_NEAR(g.Lon, 27.56, 1e-12);
        QCOMPARE(g.H, 200.0);
    }

    void namedSystems()
    {
        QCOMPARE(CreateSK42GeoSystem().Name, QStringLiteral("СК-42 (геогр.)"));
        QCOMPARE(CreateSK63GeoSystem().Name, QStringLiteral("СК-63 (геогр.)"));
        QCOMPARE(CreateSK42GeoSystem().Ellipsoid.Name, QStringLiteral("Красовского"));
        // The ellipsoid kind is read from the system. A copy of SK-42 renamed to МСК reports none
        // although its ellipsoid is unchanged.
        QCOMPARE(EllipsoidKindOf(CreateSK63GeoSystem()), ellKrass);
        QCOMPARE(EllipsoidKindOf(CreatePZ90System()), ellPZ90);
        TCoordSystem other = CreateSK42GeoSystem();
        other.Name = QStringLiteral("МСК");
        QCOMPARE(EllipsoidKindOf(other), ellNone);
        // an unknown system shifts nothing
        const TGeoCoord g = ConvertGeo(other, CreateWGS84System(), 50, 30, 0);
        KV_COMPARE_NEAR(g.Lat, 50.0, 1e-12);
        KV_COMPARE_NEAR(g.Lon, 30.0, 1e-12);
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
        // Points in both hemispheres and on both sides of Greenwich: the forward shift followed by
        // the reverse must come back within 1 cm and to height 0.
        const TGeoCoord sk = ConvertGeo(CreateWGS84System(), CreateSK42GeoSystem(), lat, lon, 0);
        // the shift itself is some 100-150 m on the ground
        const double moved = groundDeg(lat, lon, sk.Lat, sk.Lon);
        // 110 ± 90 m: the shift must move the point 20 … 200 m, which shows it was applied.
        KV_COMPARE_NEAR(moved, 110.0, 90.0);
        const TGeoCoord back = ConvertGeo(CreateSK42GeoSystem(), CreateWGS84System(), sk.Lat, sk.Lon, sk.H);
        KV_COMPARE_NEAR(groundDeg(lat, lon, back.Lat, back.Lon), 0.0, 0.01);
        KV_COMPARE_NEAR(back.H, 0.0, 0.01);
    }

    void sk42Plane_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("zone");
        QTest::newRow("zone 5") << 53.9 << 27.56 << 5;
        QTest::newRow("zone 7") << 55.75 << 37.62 << 7;
        // The rows agree with zone = floor(lon/6) + 1, after a western longitude gains 360°. So
        // −170° becomes 190° and zone 32, while 359° and −0.5° both give zone 60.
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
        // Y's millions repeat the zone.
        QCOMPARE(int(p.Y / 1000000), zone);
        // The easting must lie within 250 km of the 500 km line: zone·1e6 + 250 000 … 750 000.
        KV_COMPARE_NEAR(p.Y, zone * 1000000.0 + 500000, 250000);
        QVERIFY(p.X > 5.0e6 && p.X < 7.5e6);
        // The inverse is given the zone found on the way in.
        const TGeoCoord g = SK42PlaneToWGS84(p.X, p.Y, p.Zone);
        // Longitudes above 180° are taken back into −180 … 180 so that groundDeg compares like
        // with like.
        const double lonBack = g.Lon > 180 ? g.Lon - 360 : g.Lon;
        const double lonIn = lon > 180 ? lon - 360 : lon;
        KV_COMPARE_NEAR(groundDeg(lat, lonIn, g.Lat, lonBack), 0.0, 0.01);
    }

    // The plane conversions against PROJ over 35° … 75° N, 20° … 180° E: doing the same work
    // (abridged Molodensky without the change of ellipsoid, exact transverse Mercator on the same
    // float-rounded meridian) and the standard work (geocentric translation between the
    // ellipsoids, exact transverse Mercator on the zone's exact meridian). The inverse is fed
    // PROJ's plane point and compared with where PROJ started.
    void sk42PlaneAgainstProj_data()
    {
        QTest::addColumn<bool>("service");     // ConvertCoordinates rather than the map's functions
        QTest::addColumn<bool>("standard");
        QTest::addColumn<double>("forwardHigh");   // metres
        QTest::addColumn<double>("inverseHigh");   // ground, metres
        QTest::newRow("map, same work") << false << false << 0.69 << 0.69;
        QTest::newRow("map, standard work") << false << true << 2.83 << 2.83;
        QTest::newRow("service, same work") << true << false << 0.62 << 0.62;
        QTest::newRow("service, standard work") << true << true << 2.83 << 2.83;
    }
    void sk42PlaneAgainstProj()
    {
        QFETCH(bool, service);
        QFETCH(bool, standard);
        QFETCH(double, forwardHigh);
        QFETCH(double, inverseHigh);
        // The service path uses the shift (−28, 130, 95) and the map path (−23.92, 141.27, 80.9),
        // each matched by its own PROJ definition.
        const double dX = service ? -28.0 : -23.92, dY = service ? 130.0 : 141.27, dZ = service ? 95.0 : 80.9;
        const QString degrees = QStringLiteral("Градусы (десятичные)");
        // One PROJ operation per zone, built on first use; it is held through unique_ptr because
        // ProjOp cannot be copied.
        std::map<int, std::unique_ptr<ProjOp>> zones;
        double worstForward = 0, worstInverse = 0;
        for (double lat = 35; lat <= 75.0001; lat += 0.5) {
            for (double lon = 20; lon <= 179.9; lon += 0.37) {
                double X = 0, Y = 0;
                if (service) {
                    // The service takes decimal degrees here and returns the plane point in X and
                    // Y.
                    const T3DPoint p = ConvertCoordinates(QStringLiteral("WGS84"), QStringLiteral("СК-42"), T3DPoint(lat, lon, 0), degrees);
                    X = p.X;
                    Y = p.Y;
                } else {
                    const TPlaneCoord p = WGS84ToSK42Plane(lat, lon);
                    X = p.X;
                    Y = p.Y;
                }
                // The zone is taken from the program's own Y, so PROJ projects in the same zone.
                const int zone = ZoneFromY(Y);
                auto &op = zones[zone];
                if (!op) {
                    op = std::make_unique<ProjOp>(planeDef(standard, dX, dY, dZ, zone));
                    // A refusal here returns from the whole test, leaving the rest of the grid
                    // unchecked.
                    QVERIFY2(op->ok(), "PROJ refused a definition");
                }
                const TDoublePoint exact = op->plane(lat, lon);
                // The forward error is the plane distance between PROJ's point and the program's.
                worstForward = std::max(worstForward, std::hypot(exact.X - X, exact.Y - Y));
                double backLat = 0, backLon = 0;
                if (service) {
                    // The inverse starts from PROJ's plane point in metres and returns B and L in
                    // radians.
                    const T3DPoint b = ConvertCoordinates(QStringLiteral("СК-42"), QStringLiteral("WGS84"),
                                                          T3DPoint(exact.X, exact.Y, 0), QStringLiteral("Метры"));
                    backLat = b.B() * kRadToDeg;
                    backLon = b.L() * kRadToDeg;
                } else {
                    const TGeoCoord b = SK42PlaneToWGS84(exact.X, exact.Y, zone);
                    backLat = b.Lat;
                    backLon = b.Lon;
                }
                // The inverse error is the ground distance back to where PROJ started.
                worstInverse = std::max(worstInverse, groundDeg(lat, lon, backLat, backLon));
            }
        }
        qInfo("forward %.3f m, inverse %.3f m", worstForward, worstInverse);
        KV_COMPARE_NEAR(worstForward, 0.0, forwardHigh);
        KV_COMPARE_NEAR(worstInverse, 0.0, inverseHigh);
    }

    // The two shifts put the same point apart by their difference.
    void mapAndServiceShiftsApart()
    {
        double low = 1e9, high = 0;
        for (double lat = 35; lat <= 75.0001; lat += 0.5) {
            for (double lon = 20; lon <= 179.9; lon += 0.37) {
                const T3DPoint s = ConvertCoordinates(QStringLiteral("WGS84"), QStringLiteral("СК-42"), T3DPoint(lat, lon, 0),
                                                      QStringLiteral("Градусы (десятичные)"));
                const TPlaneCoord m = WGS84ToSK42Plane(lat, lon);
                if (m.Zone != ZoneFromY(s.Y))
                    continue;   // a point the two shifts put on either side of a zone edge
                // In the same zone the plane distance is the difference between the two shifts
                // alone, and it must stay within 11 … 19 m.
                const double d = std::hypot(m.X - s.X, m.Y - s.Y);
                low = std::min(low, d);
                high = std::max(high, d);
            }
        }
        qInfo("map and service %.2f … %.2f m apart", low, high);
        KV_COMPARE_NEAR(low, 15.0, 4.0);
        KV_COMPARE_NEAR(high, 15.0, 4.0);
    }

    void sk42PlaneRejectsNonFinite()
    {
        // A NaN latitude gives zero in all three fields rather than a NaN point.
        const TPlaneCoord p = WGS84ToSK42Plane(std::nan(""), 27);
        QCOMPARE(p.X, 0.0);
        QCOMPARE(p.Y, 0.0);
        QCOMPARE(p.Zone, 0);
    }

    // ---- UTM --------------------------------------------------------------------------------------

    void utmZones_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("zone");
        QTest::newRow("Moscow") << 55.7558 << 37.6176 << 37;
        // Longitudes past 180° wrap, so 190° is zone 2. The Norway and Svalbard exceptions move a
        // point's zone. Beyond 84° N or 80° S, or for NaN, the zone is 0.
        QTest::newRow("west edge of zone 1") << 10.0 << -180.0 << 1;
        QTest::newRow("east edge of zone 60") << -10.0 << 179.999 << 60;
        QTest::newRow("longitude past 180") << 10.0 << 190.0 << 2;
        QTest::newRow("Bergen, 32V not 31V") << 60.39 << 5.32 << 32;
        QTest::newRow("south of the Norway exception") << 55.9 << 5.32 << 31;
        QTest::newRow("Svalbard 33X") << 78.2 << 15.6 << 33;
        QTest::newRow("Svalbard 37X") << 80.0 << 35.0 << 37;
        QTest::newRow("beyond 84 N") << 84.5 << 10.0 << 0;
        QTest::newRow("beyond 80 S") << -80.5 << 10.0 << 0;
        QTest::newRow("not a number") << std::nan("") << 10.0 << 0;
    }
    void utmZones()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, zone);
        QCOMPARE(UtmZoneOf(lat, lon), zone);
        // The zone finder and the full conversion must agree.
        QCOMPARE(WGS84ToUTM(lat, lon).Zone, zone);
    }

    // PROJ's exact transverse Mercator for the same zone (PROJ picks no zone of its own).
    void utmAgainstProj_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::newRow("Moscow") << 55.7558 << 37.6176;
        QTest::newRow("equator on the meridian") << 0.0 << 33.0;
        QTest::newRow("zone edge, south") << -33.5 << 150.0;
        QTest::newRow("84 N, 3 deg off the meridian") << 84.0 << 36.0;
        QTest::newRow("80 S") << -80.0 << -70.5;
        QTest::newRow("Bergen in widened 32V") << 60.39 << 3.1;
        QTest::newRow("Svalbard 9 deg off 33X") << 79.0 << 9.01;
        QTest::newRow("across 180, zone 60") << -41.0 << 179.99;
    }
    void utmAgainstProj()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        const TUtmCoord u = WGS84ToUTM(lat, lon);
        QVERIFY(u.Zone > 0);
        // PROJ is given the program's own zone, and +south for southern latitudes, so only the
        // projection is compared, within a millimetre.
        const ProjOp proj(QStringLiteral("+proj=utm +zone=%1 %2 +ellps=WGS84").arg(u.Zone).arg(lat < 0 ? "+south" : ""));
        QVERIFY(proj.ok());
        const TDoublePoint ne = proj.plane(lat, lon);
        KV_COMPARE_NEAR(u.Northing, ne.X, 0.001);
        KV_COMPARE_NEAR(u.Easting, ne.Y, 0.001);
        // The north flag is set from latitude 0 upwards.
        QCOMPARE(u.North, lat >= 0);
    }

    // ---- the service conversion ----------------------------------------------------------------

    void serviceErrors_data()
    {
        QTest::addColumn<double>("Y");
        // 412 345 has no zone millions, 61 500 000 names zone 61, and a negative Y names none.
        // Each must raise EGeodesyError with the same message.
        QTest::newRow("no zone digits") << 412345.0;
        QTest::newRow("zone 61") << 61500000.0;
        QTest::newRow("negative") << -5500000.0;
    }
    void serviceErrors()
    {
        QFETCH(double, Y);
        try {
            ConvertCoordinates(QStringLiteral("СК-42"), QStringLiteral("WGS84"), T3DPoint(6000000, Y, 0), QStringLiteral("Метры"));
            // Reached only when ConvertCoordinates returned without throwing.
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
        // Both degree formats, the DMS name included, take these values as decimal degrees and
        // return radians. Radians pass through, and the height is kept.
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
        // WGS84 on both sides isolates the format handling from any shift.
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
        // The inverse takes the service's own plane point, with its height, in metres.
        const T3DPoint w = ConvertCoordinates(QStringLiteral("СК-42"), QStringLiteral("WGS84"), sk, QStringLiteral("Метры"));
        KV_COMPARE_NEAR(groundDeg(lat, lon, w.B() * kRadToDeg, w.L() * kRadToDeg), 0.0, 0.01);
        KV_COMPARE_NEAR(w.H(), 200.0, 0.01);
        // the map's conversion uses another shift; both land within some tens of metres
        const TPlaneCoord map = WGS84ToSK42Plane(lat, lon);
        // The map's shift lands within 40 m of the service's.
        KV_COMPARE_NEAR(std::hypot(map.X - sk.X, map.Y - sk.Y), 0.0, 40);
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
        // The same point given 360° further east must give the same plane point within 1e-6 m.
        const T3DPoint east = ConvertCoordinates(QStringLiteral("WGS84"), QStringLiteral("СК-42"), T3DPoint(lat, lon + 360, 0), deg);
        // On failure the message carries X to 12 digits, showing how far off it landed.
        QVERIFY2(west.X > 4.0e6 && west.X < 7.5e6, qPrintable(QString::number(west.X, 'g', 12)));
        KV_COMPARE_NEAR(west.X, east.X, 1e-6);
        KV_COMPARE_NEAR(west.Y, east.Y, 1e-6);
        // The easting must lie within 250 km of the zone's 500 km line.
        KV_COMPARE_NEAR(std::fmod(west.Y, 1000000.0), 500000.0, 250000);
        // and the inverse brings it back (as longitude + 360°)
        const T3DPoint back = ConvertCoordinates(QStringLiteral("СК-42"), QStringLiteral("WGS84"), west, QStringLiteral("Метры"));
        // The inverse returns longitude + 360°, so the start is compared in that form.
        KV_COMPARE_NEAR(groundDeg(lat, lon + 360, back.B() * kRadToDeg, back.L() * kRadToDeg), 0.0, 0.01);
    }

    void serviceOtherNames()
    {
        const T3DPoint in(1, 2, 3);
        // МСК on either side, with any format including an empty one, returns the point unchanged.
        QCOMPARE(ConvertCoordinates(QStringLiteral("МСК"), QStringLiteral("WGS84"), in, QString()), in);
        QCOMPARE(ConvertCoordinates(QStringLiteral("WGS84"), QStringLiteral("МСК"), in, QStringLiteral("Радианы")), in);
    }
};

// Main of the executable, built the same way as every test executable through TestSupport.
KV_TEST_MAIN(TestCoordTransform)
#include "tst_coordtransform.moc"
