#include "TestSupport.h"
#include "uCk63.h"
#include "uCoordConvert.h"
#include "uCoordTransform.h"
#include "uExactDatum.h"
#include "uGisCalc.h"
#include "uZoneConvert42.h"
#include <proj.h>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

// ground distance between two nearby geographic points given in degrees, metres (longitudes may
// be on different branches)
double groundDeg(double lat1, double lon1, double lat2, double lon2)
{
    const double dLon = std::remainder(lon2 - lon1, 360.0);
    return std::hypot((lat2 - lat1) * kDegToRad * 6.37e6, dLon * kDegToRad * 6.39e6 * std::cos(lat1 * kDegToRad));
}

// One PROJ object, freed with its context.
class Proj
{
public:
    explicit Proj(const char *definition)
        : FCtx(proj_context_create()), FP(proj_create(FCtx, definition))
    {
    }
    // EPSG source CRS → EPSG target CRS, PROJ's choice of operation (for a projection alone there
    // is only one)
    Proj(const char *src, const char *dst)
        : FCtx(proj_context_create()), FP(proj_create_crs_to_crs(FCtx, src, dst, nullptr))
    {
    }
    ~Proj()
    {
        proj_destroy(FP);
        proj_context_destroy(FCtx);
    }
    Proj(const Proj &) = delete;
    Proj &operator=(const Proj &) = delete;
    PJ *get() const { return FP; }
    bool ok() const { return FP != nullptr; }
    PJ_COORD trans(PJ_DIRECTION dir, double a, double b, double c = 0) const
    {
        return proj_trans(FP, dir, proj_coord(a, b, c, 0));
    }

private:
    PJ_CONTEXT *FCtx = nullptr;
    PJ *FP = nullptr;
};

// The state transformation as PROJ keeps it: input and output latitude, longitude in degrees.
const char *const kEpsg5044 = "urn:ogc:def:coordinateOperation:EPSG::5044";

// The grid over Russia: 42° … 78° N every 4°, 20° … 190° E every 5° (zones 4 … 32).
struct TGridPoint { double lat, lon; };
std::vector<TGridPoint> russiaGrid()
{
    std::vector<TGridPoint> v;
    for (double lat = 42; lat <= 78; lat += 4)
        for (double lon = 20; lon <= 190; lon += 5)
            v.push_back({lat, lon + 0.37});   // off the zone edges
    return v;
}

// The switch on for one scope, off again after it (also when a check fails).
struct TExactOn
{
    TExactOn() { ExactDatum::SetEnabled(true); }
    ~TExactOn() { ExactDatum::SetEnabled(false); }
};

} // namespace

class TestExactDatum : public QObject
{
    Q_OBJECT

private slots:
    void init() { ExactDatum::SetEnabled(false); }

    // The operation PROJ holds under EPSG 5044 carries the parameters built in.
    void parametersAreEpsg5044()
    {
        Proj op(kEpsg5044);
        QVERIFY(op.ok());
        PJ_PROJ_INFO info = proj_pj_info(op.get());
        const QString def = QString::fromLatin1(info.definition);
        for (const char *part : {"x=23.57", "y=-140.95", "z=-79.8", "rx=0", "ry=-0.35", "rz=-0.79", "s=-0.22",
                                 "convention=coordinate_frame", "ellps=krass", "ellps=WGS84"})
            QVERIFY2(def.contains(QLatin1String(part)), part);
        QCOMPARE(ExactDatum::Label(), QStringLiteral("ГОСТ Р 51794-2008"));
    }

    // Geographic SK-42 ↔ WGS84 against PROJ's EPSG:5044 over the grid, both ways.
    void geographicAgainstProj()
    {
        Proj op(kEpsg5044);
        QVERIFY(op.ok());
        double worstFwd = 0, worstInv = 0;
        for (const TGridPoint &g : russiaGrid()) {
            // SK-42 → WGS84
            const PJ_COORD w = op.trans(PJ_FWD, g.lat, g.lon);
            const TGeoCoord ours = ExactDatum::SK42ToWGS84(g.lat, g.lon, 0);
            worstFwd = std::max(worstFwd, groundDeg(w.v[0], w.v[1], ours.Lat, ours.Lon));
            QVERIFY(std::fabs(ours.Lon - g.lon) < 0.01);   // on the input's branch beyond 180°
            // WGS84 → SK-42
            const PJ_COORD k = op.trans(PJ_INV, g.lat, g.lon);
            const TGeoCoord back = ExactDatum::WGS84ToSK42(g.lat, g.lon, 0);
            worstInv = std::max(worstInv, groundDeg(k.v[0], k.v[1], back.Lat, back.Lon));
        }
        qInfo("EPSG:5044 worst: SK-42 -> WGS84 %.2e m, WGS84 -> SK-42 %.2e m", worstFwd, worstInv);
        QVERIFY(worstFwd < 1e-6);
        QVERIFY(worstInv < 1e-6);
    }

    // The height: PROJ's EPSG:5044 keeps the input height, so the three-dimensional form is checked
    // against the same steps without that: cartesian, Helmert, cartesian back.
    void heightAgainstProj_data()
    {
        QTest::addColumn<double>("h");
        QTest::newRow("sea level") << 0.0;
        QTest::newRow("mountain") << 4500.0;
        QTest::newRow("below the ellipsoid") << -400.0;
        QTest::newRow("aircraft") << 12000.0;
    }
    void heightAgainstProj()
    {
        QFETCH(double, h);
        Proj op("+proj=pipeline +step +proj=cart +ellps=krass +step +proj=helmert +x=23.57 +y=-140.95 +z=-79.8 "
                "+rx=0 +ry=-0.35 +rz=-0.79 +s=-0.22 +convention=coordinate_frame +step +inv +proj=cart +ellps=WGS84");
        QVERIFY(op.ok());
        double worst = 0, worstH = 0;
        for (const TGridPoint &g : russiaGrid()) {
            const PJ_COORD p = op.trans(PJ_FWD, g.lon * kDegToRad, g.lat * kDegToRad, h);
            const TGeoCoord ours = ExactDatum::SK42ToWGS84(g.lat, g.lon, h);
            worstH = std::max(worstH, std::fabs(ours.H - p.lpz.z));
            worst = std::max(worst, groundDeg(p.lpz.phi * kRadToDeg, p.lpz.lam * kRadToDeg, ours.Lat, ours.Lon));
            const PJ_COORD q = op.trans(PJ_INV, g.lon * kDegToRad, g.lat * kDegToRad, h);
            const TGeoCoord back = ExactDatum::WGS84ToSK42(g.lat, g.lon, h);
            worstH = std::max(worstH, std::fabs(back.H - q.lpz.z));
            worst = std::max(worst, groundDeg(q.lpz.phi * kRadToDeg, q.lpz.lam * kRadToDeg, back.Lat, back.Lon));
        }
        qInfo("h %.0f m: worst %.2e m in position, %.2e m in height", h, worst, worstH);
        // PROJ's cartesian → geodetic step strays by micrometres at aircraft heights (ours closes
        // its round trip within nanometres there, geocentricRoundTrip)
        QVERIFY(worst < 1e-5);
        QVERIFY(worstH < 1e-5);
    }

    // The plane forms against PROJ: WGS84 → SK-42 by EPSG:5044, then the EPSG projected CRS
    // "Pulkovo 1942 / Gauss-Kruger zone n" (28400 + n) from SK-42 geographic; and back.
    void planeAgainstProj()
    {
        Proj datum(kEpsg5044);
        QVERIFY(datum.ok());
        double worstFwd = 0, worstInv = 0;
        int zonesSeen = 0, lastZone = 0;
        std::map<int, std::unique_ptr<Proj>> zoneCrs;
        for (const TGridPoint &g : russiaGrid()) {
            const TPlaneCoord ours = ExactDatum::WGS84ToSK42Plane(g.lat, g.lon);
            QVERIFY(ours.Zone >= 4 && ours.Zone <= 32);
            if (ours.Zone != lastZone) {
                ++zonesSeen;
                lastZone = ours.Zone;
            }
            std::unique_ptr<Proj> &proj = zoneCrs[ours.Zone];
            if (!proj) {
                const QByteArray crs = QByteArray("EPSG:") + QByteArray::number(28400 + ours.Zone);
                proj = std::make_unique<Proj>("EPSG:4284", crs.constData());
                QVERIFY2(proj->ok(), crs.constData());
            }
            const PJ_COORD sk = datum.trans(PJ_INV, g.lat, g.lon);
            const PJ_COORD xy = proj->trans(PJ_FWD, sk.v[0], sk.v[1]);   // northing, easting
            worstFwd = std::max(worstFwd, std::hypot(ours.X - xy.v[0], ours.Y - xy.v[1]));
            // PROJ's plane point back to WGS84, by ours and by PROJ (the SK-42 height is 0 on the
            // way back as on the way there: the plane keeps none)
            const TGeoCoord back = ExactDatum::SK42PlaneToWGS84(xy.v[0], xy.v[1], ours.Zone);
            const PJ_COORD skBack = proj->trans(PJ_INV, xy.v[0], xy.v[1]);
            const PJ_COORD wBack = datum.trans(PJ_FWD, skBack.v[0], skBack.v[1]);
            worstInv = std::max(worstInv, groundDeg(wBack.v[0], wBack.v[1], back.Lat, back.Lon));
        }
        qInfo("Gauss-Kruger after EPSG:5044 worst: forward %.2e m, inverse %.2e m", worstFwd, worstInv);
        QVERIFY(zonesSeen >= 29);
        QVERIFY(worstFwd < 1e-6);
        QVERIFY(worstInv < 1e-6);
    }

    // The projection alone against PROJ's exact transverse Mercator on Krassovsky, also far from
    // the meridian (neighbour-zone use) and in zone 60 (a western longitude).
    void projectionAgainstProj_data()
    {
        QTest::addColumn<int>("zone");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("offset");   // degrees from the meridian
        QTest::newRow("zone 4 on the meridian") << 4 << 54.0 << 0.0;
        QTest::newRow("zone 7, 3 deg east") << 7 << 42.0 << 3.0;
        QTest::newRow("zone 12, 3 deg west") << 12 << 60.0 << -3.0;
        QTest::newRow("zone 20, 9 deg east") << 20 << 50.0 << 9.0;
        QTest::newRow("zone 31 past 180") << 31 << 66.0 << 2.5;
        QTest::newRow("zone 32, 2.9 deg west") << 32 << 65.0 << -2.9;
        QTest::newRow("zone 60") << 60 << 45.0 << -1.5;
        QTest::newRow("zone 15 at 78 N") << 15 << 78.0 << 2.7;
        QTest::newRow("equator, 3 deg") << 10 << 0.0 << 3.0;
    }
    void projectionAgainstProj()
    {
        QFETCH(int, zone);
        QFETCH(double, lat);
        QFETCH(double, offset);
        const double lon0 = 6.0 * zone - 3.0;
        const QByteArray def = QStringLiteral("+proj=tmerc +ellps=krass +lat_0=0 +lon_0=%1 +k=1 +x_0=%2 +y_0=0 "
                                              "+algo=poder_engsager")
                                   .arg(lon0, 0, 'g', 17)
                                   .arg(FullY(zone, 0.0), 0, 'f', 1)
                                   .toLatin1();
        Proj tm(def.constData());
        QVERIFY(tm.ok());
        const double lon = lon0 + offset;
        const PJ_COORD p = tm.trans(PJ_FWD, lon * kDegToRad, lat * kDegToRad);
        const TPlaneCoord ours = ExactDatum::SK42GeoToPlane(lat, lon > 180 ? lon - 360 : lon, zone);
        QCOMPARE(ours.Zone, zone);
        KV_COMPARE_NEAR(ours.X, p.enu.n, 1e-6);
        KV_COMPARE_NEAR(ours.Y, p.enu.e, 1e-6);
        const TGeoCoord back = ExactDatum::SK42PlaneToGeo(p.enu.n, p.enu.e, zone);
        QVERIFY(groundDeg(lat, lon, back.Lat, back.Lon) < 1e-6);
        KV_COMPARE_NEAR(back.Lon, lon, 1e-6);   // on the meridian's branch
    }

    // The zone is the SK-42 longitude's, a western one taken plus 360°.
    void zoneOfLongitude_data()
    {
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("zone");
        QTest::newRow("27 E") << 27.5 << 5;
        QTest::newRow("179.9 E") << 179.9 << 30;
        QTest::newRow("-170 (190 E)") << -170.0 << 32;
        QTest::newRow("190 E") << 190.0 << 32;
        QTest::newRow("-3 (357 E)") << -3.0 << 60;
    }
    void zoneOfLongitude()
    {
        QFETCH(double, lon);
        QFETCH(int, zone);
        const TPlaneCoord p = ExactDatum::SK42GeoToPlane(60, lon);
        QCOMPARE(p.Zone, zone);
        QCOMPARE(ZoneFromY(p.Y), zone);
        QVERIFY(std::fabs(EastingInZone(p.Y, zone)) < 200000);
    }

    void roundTrips()
    {
        double worstGeo = 0, worstPlane = 0, worstH = 0, worstAgain = 0, worstProjection = 0;
        for (const TGridPoint &g : russiaGrid()) {
            const TGeoCoord k = ExactDatum::WGS84ToSK42(g.lat, g.lon, 250);
            const TGeoCoord w = ExactDatum::SK42ToWGS84(k.Lat, k.Lon, k.H);
            worstGeo = std::max(worstGeo, groundDeg(g.lat, g.lon, w.Lat, w.Lon));
            worstH = std::max(worstH, std::fabs(w.H - 250));
            const TPlaneCoord p = ExactDatum::WGS84ToSK42Plane(g.lat, g.lon);
            const TGeoCoord b = ExactDatum::SK42PlaneToWGS84(p.X, p.Y, p.Zone);
            worstPlane = std::max(worstPlane, groundDeg(g.lat, g.lon, b.Lat, b.Lon));
            const TPlaneCoord again = ExactDatum::WGS84ToSK42Plane(b.Lat, b.Lon);
            QCOMPARE(again.Zone, p.Zone);
            worstAgain = std::max(worstAgain, std::hypot(again.X - p.X, again.Y - p.Y));
            // the projection alone, both ways
            const TGeoCoord k0 = ExactDatum::SK42PlaneToGeo(p.X, p.Y, p.Zone);
            const TPlaneCoord p0 = ExactDatum::SK42GeoToPlane(k0.Lat, k0.Lon, p.Zone);
            worstProjection = std::max(worstProjection, std::hypot(p0.X - p.X, p0.Y - p.Y));
        }
        qInfo("round trips worst: geographic %.2e m (height %.2e m); projection %.2e m; through the plane %.2e m "
              "on the ground, %.2e m in the plane",
              worstGeo, worstH, worstProjection, worstPlane, worstAgain);
        // the inverse undoes the rotation by its transpose (as PROJ does), exact to the square of
        // the angles: tens of micrometres
        QVERIFY(worstGeo < 1e-4);
        QVERIFY(worstH < 1e-4);
        QVERIFY(worstProjection < 1e-6);
        // the plane keeps no height: the SK-42 height the way there gives is 0 on the way back,
        // which moves the point by millimetres (PROJ's two-dimensional EPSG:5044 does the same)
        QVERIFY(worstPlane < 3e-3);
        QVERIFY(worstAgain < 3e-3);
    }

    // Geocentric ↔ geodetic on both ellipsoids, from below the ground to orbit heights.
    void geocentricRoundTrip_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("es");
        QTest::newRow("Krassovsky") << 6378245.0 << 0.00669342162296504;
        QTest::newRow("WGS 84") << 6378137.0 << 0.00669437999014111;
    }
    void geocentricRoundTrip()
    {
        QFETCH(double, a);
        QFETCH(double, es);
        double worst = 0, worstH = 0;
        for (double lat = -89.99; lat <= 90; lat += 7.31)
            for (double h : {-1000.0, 0.0, 250.0, 9000.0, 100000.0, 1e6, 1e7}) {
                const T3DPoint c = ExactDatum::GeodeticToGeocentric(lat * kDegToRad, 1.1, h, a, es);
                const T3DPoint g = ExactDatum::GeocentricToGeodetic(c.X, c.Y, c.Z, a, es);
                // Bowring's start worsens with the height: one refinement is enough on the ground
                const double along = std::fabs(g.B() - lat * kDegToRad) * (a + h);
                QVERIFY2(along < (h <= 1e6 ? 2e-8 : 1e-6), qPrintable(QStringLiteral("%1 %2").arg(lat).arg(h)));
                worst = std::max(worst, h <= 1e5 ? along : 0.0);
                worstH = std::max(worstH, std::fabs(g.H() - h));
                KV_COMPARE_NEAR(g.L(), 1.1, 1e-15);
            }
        qInfo("geocentric round trip worst up to 100 km: %.2e m along the meridian; %.2e m in height", worst,
              worstH);
        QVERIFY(worst < 2e-9);
        QVERIFY(worstH < 1e-8);
    }

    void notFinite()
    {
        const double nan = std::nan("");
        const TPlaneCoord p = ExactDatum::WGS84ToSK42Plane(nan, 27);
        QCOMPARE(p.Zone, 0);
        QCOMPARE(p.X, 0.0);
        QCOMPARE(ExactDatum::SK42GeoToPlane(55, 27, 0).Zone, 0);
        QCOMPARE(ExactDatum::SK42GeoToPlane(55, 27, 61).Zone, 0);
        const TGeoCoord g = ExactDatum::SK42PlaneToWGS84(6e6, 5.5e6, 0);
        QCOMPARE(g.Lat, 0.0);
        QCOMPARE(g.Lon, 0.0);
        QVERIFY(std::isnan(ExactDatum::SK42ToWGS84(nan, 27).Lat));
        // a latitude beyond the pole is no position: the trigonometry would make one up
        for (double lat : {90.5, -91.0, 1e307}) {
            const TGeoCoord w = ExactDatum::WGS84ToSK42(lat, 27, 0);
            QVERIFY(std::isnan(w.Lat) && std::isnan(w.Lon) && std::isnan(w.H));
            QVERIFY(std::isnan(ExactDatum::SK42ToWGS84(lat, 27, 0).Lat));
            QCOMPARE(ExactDatum::WGS84ToSK42Plane(lat, 27).Zone, 0);
            QCOMPARE(ExactDatum::SK42GeoToPlane(lat, 27).Zone, 0);
        }
        // the poles themselves are
        QVERIFY(ExactDatum::WGS84ToSK42(90, 27, 0).Lat > 89.99);   // the shift moves it off the pole
        QCOMPARE(ExactDatum::SK42GeoToPlane(-90, 27).Zone, 5);
    }

    // Off by default; with it off the map and service conversions give what they always gave,
    // with it on the state transformation's results, which lie metres away.
    void switchChangesTheMapConversions()
    {
        QVERIFY(!ExactDatum::Enabled());
        const TCoordSystem wgs = CreateWGS84System(), sk42 = CreateSK42GeoSystem(), sk63 = CreateSK63GeoSystem(),
                           pz90 = CreatePZ90System();
        const double lat = 55.75, lon = 37.62;
        // with the switch off: the three translations, bit for bit
        const T3DPoint oldShift =
            TransformDatum(T3DPoint(lat * kDegToRad, lon * kDegToRad, 0), ellWGS84, ellKrass, {-23.92, 141.27, 80.9});
        const TGeoCoord offGeo = ConvertGeo(wgs, sk42, lat, lon, 0);
        QCOMPARE(offGeo.Lat, oldShift.B() * kRadToDeg);
        QCOMPARE(offGeo.Lon, oldShift.L() * kRadToDeg);
        double B = 0, L = 0;
        QVERIFY(PlaneToGeoGK(6183000, EastingInZone(7410000, 7), ZoneCentralMeridian(7), B, L));
        const TGeoCoord offBack = SK42PlaneToWGS84(6183000, 7410000, 7);
        const TGeoCoord offBackExpected = ConvertGeo(sk42, wgs, B * kRadToDeg, L * kRadToDeg, 0);
        QCOMPARE(offBack.Lat, offBackExpected.Lat);
        QCOMPARE(offBack.Lon, offBackExpected.Lon);
        const TPlaneCoord offPlane = WGS84ToSK42Plane(lat, lon);
        const TPlaneCoord off63 = WGS84ToSK63Plane(lat, lon);
        const TGeoCoord offPz = ConvertGeo(pz90, sk42, lat, lon, 0);

        TExactOn on;
        const TGeoCoord onGeo = ConvertGeo(wgs, sk42, lat, lon, 0);
        const TGeoCoord exact = ExactDatum::WGS84ToSK42(lat, lon, 0);
        QCOMPARE(onGeo.Lat, exact.Lat);
        QCOMPARE(onGeo.Lon, exact.Lon);
        QCOMPARE(onGeo.H, exact.H);
        const double moved = groundDeg(offGeo.Lat, offGeo.Lon, onGeo.Lat, onGeo.Lon);
        qInfo("Moscow: the three translations lie %.2f m from the state transformation", moved);
        QVERIFY(moved > 1.0);
        // SK-63 is SK-42's datum; PZ-90 is taken as WGS84
        const TGeoCoord on63 = ConvertGeo(wgs, sk63, lat, lon, 0);
        QCOMPARE(on63.Lat, exact.Lat);
        const TGeoCoord onPz = ConvertGeo(pz90, sk42, lat, lon, 0);
        QCOMPARE(onPz.Lat, exact.Lat);
        QVERIFY(groundDeg(offPz.Lat, offPz.Lon, onPz.Lat, onPz.Lon) > 1.0);
        const TGeoCoord onBackGeo = ConvertGeo(sk42, wgs, exact.Lat, exact.Lon, exact.H);
        QVERIFY(groundDeg(lat, lon, onBackGeo.Lat, onBackGeo.Lon) < 1e-4);
        // WGS84 ↔ WGS84 and WGS84 ↔ PZ-90 stay untouched
        const TGeoCoord same = ConvertGeo(wgs, pz90, lat, lon, 10);
        QCOMPARE(same.Lat, lat);
        QCOMPARE(same.H, 10.0);

        const TPlaneCoord onPlane = WGS84ToSK42Plane(lat, lon);
        const TPlaneCoord exactPlane = ExactDatum::WGS84ToSK42Plane(lat, lon);
        QCOMPARE(onPlane.X, exactPlane.X);
        QCOMPARE(onPlane.Y, exactPlane.Y);
        QCOMPARE(onPlane.Zone, 7);
        QVERIFY(std::hypot(onPlane.X - offPlane.X, onPlane.Y - offPlane.Y) > 1.0);
        const TGeoCoord onBack = SK42PlaneToWGS84(6183000, 7410000, 7);
        const TGeoCoord exactBack = ExactDatum::SK42PlaneToWGS84(6183000, 7410000, 7);
        QCOMPARE(onBack.Lat, exactBack.Lat);
        QCOMPARE(onBack.Lon, exactBack.Lon);
        QVERIFY(groundDeg(offBack.Lat, offBack.Lon, onBack.Lat, onBack.Lon) > 1.0);
        const TPlaneCoord on63Plane = WGS84ToSK63Plane(lat, lon);
        QVERIFY(std::hypot(on63Plane.X - off63.X, on63Plane.Y - off63.Y) > 1.0);
    }

    void switchOffRestoresTheOldResults()
    {
        const TPlaneCoord before = WGS84ToSK42Plane(61.3, 73.4);
        ExactDatum::SetEnabled(true);
        const TPlaneCoord during = WGS84ToSK42Plane(61.3, 73.4);
        ExactDatum::SetEnabled(false);
        const TPlaneCoord after = WGS84ToSK42Plane(61.3, 73.4);
        QVERIFY(during.X != before.X);
        QCOMPARE(after.X, before.X);
        QCOMPARE(after.Y, before.Y);
    }

    // The service conversion: with the switch on, the state transformation against PROJ (the
    // plane point through EPSG:5044 and the zone's EPSG projected CRS), heights included.
    void serviceConversion()
    {
        const QString dec = QStringLiteral("Градусы (десятичные)");
        const QString wgsName = QStringLiteral("WGS84"), skName = QStringLiteral("СК-42");
        const T3DPoint in(53.9, 27.56, 200);
        const T3DPoint off = ConvertCoordinates(wgsName, skName, in, dec);
        TExactOn on;
        const T3DPoint sk = ConvertCoordinates(wgsName, skName, in, dec);
        QVERIFY(std::hypot(sk.X - off.X, sk.Y - off.Y) > 1.0);
        QCOMPARE(ZoneFromY(sk.Y), 5);
        Proj datum(kEpsg5044);
        Proj proj("EPSG:4284", "EPSG:28405");
        QVERIFY(datum.ok() && proj.ok());
        const PJ_COORD k = datum.trans(PJ_INV, 53.9, 27.56, 200);
        const PJ_COORD xy = proj.trans(PJ_FWD, k.v[0], k.v[1]);
        KV_COMPARE_NEAR(sk.X, xy.v[0], 1e-6);
        KV_COMPARE_NEAR(sk.Y, xy.v[1], 1e-6);
        const TGeoCoord h = ExactDatum::WGS84ToSK42(53.9, 27.56, 200);
        QCOMPARE(sk.Z, h.H);
        // and back, to the start
        const T3DPoint w = ConvertCoordinates(skName, wgsName, sk, dec);
        KV_COMPARE_NEAR(w.B() * kRadToDeg, 53.9, 1e-9);
        KV_COMPARE_NEAR(w.L() * kRadToDeg, 27.56, 1e-9);
        KV_COMPARE_NEAR(w.H(), 200, 1e-4);
        // the failures stay what they were
        bool threw = false;
        try {
            ConvertCoordinates(skName, wgsName, T3DPoint(6e6, 412345, 0), dec);
        } catch (const EGeodesyError &e) {
            threw = true;
            QCOMPARE(e.Message(), QStringLiteral("Некорректная координата Y СК-42"));
        }
        QVERIFY(threw);
    }
};

KV_TEST_MAIN(TestExactDatum)
#include "tst_exactdatum.moc"
