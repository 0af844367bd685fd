// The place description for the map's information message: the address from a loopback
// Nominatim, the terrain height from a local height file, sun and moon from a loopback
// Open-Meteo, the magnetic declination and the vegetation; a failing reverse lookup fails it.
#include "ServiceUrls.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "uDEMReader.h"
#include "uGeocoder.h"
#include "uLocationInfo.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cmath>

namespace {

// A 3-arc-second height file whose every post stands AHeight metres high.
QByteArray FlatHgt(qint16 AHeight)
{
    // A tile is 1201 by 1201 posts of two bytes each, so the array holds 1201 * 1201 * 2 =
    // 2,884,802 bytes, all of them overwritten by the loop.
    constexpr int n = 1201;
    QByteArray out(qsizetype(n) * n * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < qsizetype(n) * n; ++i) {
        // Each post is written high byte first; for 156 the pair is 0x00, 0x9C, and every post
        // gets the same pair, so any point inside the tile reads back 156.
        out[2 * i] = char(quint16(AHeight) >> 8);
        out[2 * i + 1] = char(quint16(AHeight) & 0xFF);
    }
    return out;
}

// The status is left at the Response default; lookupWithoutAnAddress sets it afterwards when a row
// needs 500.
TestHttpServer::Response Json(const QByteArray &body)
{
    TestHttpServer::Response r;
    r.contentType = "application/json";
    r.body = body;
    return r;
}

} // namespace

class TestLocationInfo : public QObject
{
    Q_OBJECT

private slots:
    // The service base URLs are shared by the whole process, so each test points them at its own
    // loopback server and cleanup puts them back, leaving no later test with a dead port.
    void cleanup() { ServiceUrls::resetAll(); }

    void gathersEveryPart()
    {
        QTemporaryDir dir;
        // The name N55E037 places the tile under the queried point 55.7539, 37.6208; LoadDirectory
        // returning 1 shows that exactly this one file was taken as a tile.
        QVERIFY(TestSupport::writeRaw(dir.filePath("N55E037.hgt"), FlatHgt(156)));
        auto dem = std::make_shared<TDEMReader>(dir.path());
        QCOMPARE(dem->LoadDirectory(dir.path()), 1);

        TestHttpServer server;
        // The reply has both a display_name and an address object; the expected Address below is
        // the display_name text in full.
        server.route("/reverse", [](const TestHttpServer::Request &) {
            return Json(R"({"place_id": 1, "licence": "Data © OpenStreetMap contributors", "osm_type": "way",
                "osm_id": 2, "lat": "55.7539", "lon": "37.6208", "class": "place", "type": "square", "name": "Красная площадь",
                "display_name": "Красная площадь, Тверской район, Москва, Россия",
                "address": {"road": "Красная площадь", "city": "Москва", "country": "Россия", "country_code": "ru"},
                "boundingbox": ["55.75", "55.76", "37.61", "37.62"]})");
        });
        server.route("/v1/forecast", [](const TestHttpServer::Request &) {
            // One day of sun and moon times plus a moon_phase of 0.9; this single route answers
            // both forecast requests the helper makes.
            QJsonObject daily{{"time", QJsonArray{"2026-12-13"}},       {"sunrise", QJsonArray{"2026-12-13T08:55"}},
                              {"sunset", QJsonArray{"2026-12-13T15:57"}}, {"moonrise", QJsonArray{"2026-12-13T04:10"}},
                              {"moonset", QJsonArray{"2026-12-13T14:02"}}, {"moon_phase", QJsonArray{0.9}}};
            return Json(QJsonDocument(QJsonObject{{"timezone", "Europe/Moscow"}, {"daily", daily}}).toJson());
        });
        // Nominatim and Open-Meteo both go to the one loopback server, and the geocoder is given
        // the same URL on its own.
        ServiceUrls::setBase(ServiceUrls::Nominatim, server.baseUrl());
        ServiceUrls::setBase(ServiceUrls::OpenMeteo, server.baseUrl());
        TGeocoder geocoder;
        geocoder.SetNominatimURL(server.baseUrl());
        TLocationInfoHelper helper(dem, &geocoder);

        const TGeoPoint p{55.7539, 37.6208};
        // Noon with an explicit zone, so the expected sun position below is computed from exactly
        // the moment the helper gets.
        const QDateTime now(QDate(2026, 12, 13), QTime(12, 0), QTimeZone("Europe/Moscow"));
        const TLocationInfo info = helper.GetInfo(p, now);
        QCOMPARE(info.Point, p);
        QCOMPARE(info.Address, QString("Красная площадь, Тверской район, Москва, Россия"));
        KV_COMPARE_NEAR(info.Elevation, 156.0, 1e-9);
        QCOMPARE(info.Sun.Sunrise.toString("hh:mm"), QString("08:55"));
        QCOMPARE(info.Moon.Moonset.toString("hh:mm"), QString("14:02"));
        // Illumination comes from the phase as (1 - cos 2πφ) / 2; for φ = 0.9 that is (1 - cos
        // 324°) / 2 ≈ (1 - 0.809) / 2 ≈ 0.095.
        KV_COMPARE_NEAR(info.Moon.Illumination, (1 - std::cos(2 * M_PI * 0.9)) / 2, 1e-12);
        // The stub reply carries no sun elevation, so it is checked against Astronomy for the same
        // Julian day and point.
        const Astronomy::THorizontal sun =
            Astronomy::SunHorizontal(Astronomy::JulianDayOfLocal(now), p.Lat, p.Lon);
        KV_COMPARE_NEAR(info.Sun.Elevation, sun.Altitude, 1e-9);
        // The expected declination is longitude / 20 + 10, here 37.6208 / 20 + 10 = 11.88104.
        KV_COMPARE_NEAR(info.MagneticDeclination, 37.6208 / 20 + 10, 1e-12);
        QCOMPARE(info.Vegetation, QString("Смешанный лес"));
        // No source here supplies land cover or weather, so both stay empty rather than failing
        // the description.
        QVERIFY(info.LandCover.isEmpty());
        QVERIFY(info.Weather.Condition.isEmpty());
        // The address is looked up once, while the forecast route is asked twice.
        QCOMPARE(server.paths().filter(QRegularExpression("^/reverse\\?")).size(), 1);
        QCOMPARE(server.paths().filter(QRegularExpression("^/v1/forecast\\?")).size(), 2);   // sun, then moon
        // outside every height file there is no height
        ServiceUrls::setBase(ServiceUrls::OpenMeteo, QString("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
        ServiceUrls::setBase(ServiceUrls::SunriseSunset, QString("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
        // Point 48, 2 lies outside the only tile, N55E037, so the height is NaN rather than zero.
        QVERIFY(std::isnan(helper.GetInfo({48.0, 2.0}, now).Elevation));
    }

    // An answer without an address fails the whole description; no answer leaves the address empty.
    void lookupWithoutAnAddress_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("fails");
        // Only the reply that parses but says it found nothing makes GetInfo throw; a 500 and a
        // cut-off JSON body leave the address empty instead.
        QTest::newRow("nothing at sea") << QByteArray(R"({"error": "Unable to geocode"})") << 200 << true;
        QTest::newRow("server error") << QByteArray("oops") << 500 << false;
        QTest::newRow("malformed") << QByteArray(R"({"display_name": )") << 200 << false;
    }
    void lookupWithoutAnAddress()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, fails);
        TestHttpServer server;
        // The handler runs later, on each request, so body and status are captured by value.
        server.route("/reverse", [body, status](const TestHttpServer::Request &) {
            TestHttpServer::Response r = Json(body);
            r.status = status;
            return r;
        });
        ServiceUrls::setBase(ServiceUrls::Nominatim, server.baseUrl());
        ServiceUrls::setBase(ServiceUrls::OpenMeteo, server.baseUrl());
        // The sunrise service is unreachable in every row; the forecast requests counted below go
        // to the loopback server.
        ServiceUrls::setBase(ServiceUrls::SunriseSunset, QString("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
        TGeocoder geocoder;
        geocoder.SetNominatimURL(server.baseUrl());
        // With no height reader the elevation has no source at all.
        TLocationInfoHelper helper(nullptr, &geocoder);
        const QRegularExpression forecast("^/v1/forecast\\?");
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(EGeocoderError, helper.GetInfo({0.0, -30.0}));
            // The throw comes before any forecast request, so the server saw none.
            QCOMPARE(server.paths().filter(forecast).size(), 0);   // nothing more was asked
        } else {
            const TLocationInfo info = helper.GetInfo({0.0, -30.0});
            QVERIFY(info.Address.isEmpty());
            QVERIFY(std::isnan(info.Elevation));   // no elevation reader
            // Without an address both forecast requests still go out.
            QCOMPARE(server.paths().filter(forecast).size(), 2);
        }
    }
};

KV_TEST_MAIN(TestLocationInfo)
#include "tst_locationinfo.moc"
