// Sun and moon positions against PyEphem over a spread of dates and places, the moon's lit
// fraction at new and full moon, local clock times in zones with odd minutes, and the two rise and
// set services served from loopback: their answers, their dates, errors, stalls and bad JSON.
#include "ServiceUrls.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "uAstronomy.h"
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimeZone>
#include <QUrlQuery>
#include <cmath>

using namespace Astronomy;

namespace {

// Returns the first of two fixed interpreter paths that exists, or an empty string when neither
// does. HasEphem treats the empty result as no PyEphem, so againstPyEphem skips instead of
// failing.
QString Python()
{
    // Debian's interpreter: the one that sees the python3-ephem package.
    for (const char *p : {"/usr/bin/python3", "/bin/python3"})
        if (QFile::exists(p))
            return p;
    return {};
}

// Angular difference folded into −180 … 180.
double AngleDiff(double a, double b)
{
    // std::fmod keeps the sign of a − b, so d starts in (−360, 360) and one fold each way is
    // enough: a = 350, b = 10 gives 340 and then −20; a = 10, b = 350 gives −340 and then 20.
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d < -180)
        d += 360;
    return d;
}

// One test moment in UTC with an observer's latitude and longitude in degrees, passed unchanged
// both to the local code and to the PyEphem script.
struct TCase {
    QDateTime Utc;
    double Lat, Lon;
};

// The step is 37 days, 7 hours and 1234 seconds. It is not a whole number of days, so the clock
// time drifts from case to case. The loop stops before the first moment in 2040.
QList<TCase> Cases()
{
    QList<TCase> out;
    const double places[][2] = {{55.7558, 37.6176}, {-33.87, 151.21}, {64.5, -147.7}, {0.1, -78.5},
                                {48.0, 2.0},         {-54.8, -68.3},  {35.0, 139.0}, {21.3, -157.9}};
    int i = 0;
    // A moment every 37 days and 7 hours from 1990 to 2040, so hours, seasons and lunar phases
    // all come round.
    for (QDateTime t(QDate(1990, 1, 3), QTime(2, 17, 31), Qt::UTC); t.date().year() < 2040;
         t = t.addSecs(qint64(37) * 86400 + 7 * 3600 + 1234), ++i) {
        // i % 8 rotates through the eight places, so neighbouring moments are also seen from
        // different latitudes, from −54.8 to 64.5.
        const auto &p = places[i % 8];
        out.append({t, p[0], p[1]});
    }
    return out;
}

// PyEphem's answers for every case: sun azimuth and altitude (no refraction), the moon's
// geocentric apparent right ascension and declination, all in degrees.
QList<QList<double>> EphemAnswers(const QList<TCase> &cases, QString &AError)
{
    // Each input line is the date, which holds a space, then latitude and longitude, so
    // rsplit(None, 2) takes off only the last two fields. The moon is built from a date alone,
    // with no observer, which is why g_ra and g_dec are geocentric. PyEphem's radians are printed
    // as degrees, four values per line, in input order.
    const char *script = R"PY(
import sys, math, ephem
for line in sys.stdin:
    d, lat, lon = line.rsplit(None, 2)
    o = ephem.Observer()
    o.lat, o.lon, o.elevation, o.pressure = lat, lon, 0, 0
    o.date = d
    s = ephem.Sun(o)
    m = ephem.Moon(ephem.Date(d))
    print(math.degrees(s.az), math.degrees(s.alt), math.degrees(m.g_ra), math.degrees(m.g_dec))
)PY";
    QProcess p;
    p.start(Python(), {"-c", script});
    if (!p.waitForStarted()) {
        AError = "python3 does not start";
        return {};
    }
    // The script gets one line per case in the order of cases, so output line i answers cases[i].
    // The date uses PyEphem's yyyy/MM/dd form and the coordinates carry six decimals.
    QByteArray in;
    for (const TCase &c : cases)
        in += c.Utc.toString("yyyy/MM/dd HH:mm:ss").toLatin1() + ' ' + QByteArray::number(c.Lat, 'f', 6) + ' '
              + QByteArray::number(c.Lon, 'f', 6) + '\n';
    p.write(in);
    // Closing stdin gives the script its end of input. Without it the loop over sys.stdin would
    // keep waiting, and the wait below would only end at its two-minute limit.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    // A non-zero exit, such as a failed import or an uncaught Python exception, returns no answers
    // and hands stderr back as the message againstPyEphem prints.
    if (p.exitCode() != 0) {
        AError = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QList<QList<double>> out;
    // The trailing newline leaves an empty last piece, which the blank-line check drops. print
    // separates its values with single spaces, so each row becomes four doubles.
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QList<double> v;
        for (const QByteArray &f : line.split(' '))
            v.append(f.toDouble());
        out.append(v);
    }
    return out;
}

// PyEphem counts as present only if the interpreter exists and importing ephem ends normally, with
// exit code 0, within 20 seconds.
bool HasEphem()
{
    if (Python().isEmpty())
        return false;
    QProcess p;
    p.start(Python(), {"-c", "import ephem"});
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray Json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Only status 200 gets the reason OK; any other status is sent with Internal Server Error.
TestHttpServer::Response JsonAnswer(const QByteArray &body, int status = 200)
{
    TestHttpServer::Response r;
    r.status = status;
    r.reason = status == 200 ? "OK" : "Internal Server Error";
    r.contentType = "application/json";
    r.body = body;
    return r;
}

// Open-Meteo's daily forecast as its documentation shows it, for one day.
QByteArray OpenMeteoDay(const QString &ADay, const QJsonValue &AMoonPhase, const QJsonValue &AMoonrise = "",
                        const QJsonValue &AMoonset = "")
{
    // Each daily field is a one-element array for ADay, with local times that carry no offset. An
    // empty rise or set falls back to the default time. toString() on a non-string value such as
    // null is also empty, so a null moonrise has to be written into the array afterwards, as
    // openMeteoNullRiseAndEmptyPhase does.
    QJsonObject daily{{"time", QJsonArray{ADay}},
                      {"sunrise", QJsonArray{ADay + "T08:55"}},
                      {"sunset", QJsonArray{ADay + "T15:57"}},
                      {"moonrise", QJsonArray{AMoonrise.toString().isEmpty() ? QJsonValue(ADay + "T11:02") : AMoonrise}},
                      {"moonset", QJsonArray{AMoonset.toString().isEmpty() ? QJsonValue(ADay + "T23:40") : AMoonset}},
                      {"moon_phase", QJsonArray{AMoonPhase}}};
    // The envelope gives a UTC offset of 10800 s, three hours. The tests read the sun and moon
    // times back exactly as written: 08:55 stays 08:55.
    QJsonObject root{{"latitude", 55.75},
                     {"longitude", 37.625},
                     {"generationtime_ms", 0.05},
                     {"utc_offset_seconds", 10800},
                     {"timezone", "Europe/Moscow"},
                     {"timezone_abbreviation", "MSK"},
                     {"elevation", 144.0},
                     {"daily_units", QJsonObject{{"time", "iso8601"}, {"sunrise", "iso8601"}}},
                     {"daily", daily}};
    return Json(root);
}

// Sunrise-Sunset's answer with formatted=0, as documented.
QByteArray SunriseSunsetDay(const QString &ARise, const QString &ASet)
{
    // Rise and set are the caller's strings, normally with +00:00 offsets; every other field is
    // fixed.
    QJsonObject results{{"sunrise", ARise},
                        {"sunset", ASet},
                        {"solar_noon", "2026-12-13T09:26:00+00:00"},
                        {"day_length", 25200},
                        {"civil_twilight_begin", "2026-12-13T05:10:00+00:00"},
                        {"civil_twilight_end", "2026-12-13T13:40:00+00:00"}};
    return Json(QJsonObject{{"results", results}, {"status", "OK"}, {"tz_id", "UTC"}});
}

// Reads one item from the text after the first '?': QueryValue("/json?lat=1&lng=2", "lng") is "2".
// A path without '?' gives an empty query, so every key reads as empty.
QString QueryValue(const QString &APath, const QString &AKey)
{
    const int q = APath.indexOf('?');
    return QUrlQuery(q < 0 ? QString() : APath.mid(q + 1)).queryItemValue(AKey);
}

} // namespace

// QtTest runs each private slot in turn and calls cleanup after every test function, once per data
// row, so a service base set by one test is reset before the next.
class TestAstronomy : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ServiceUrls::resetAll(); }

    void julianDayAndSunAtJ2000()
    {
        // The J2000 epoch itself, whose Julian day is exactly 2451545.0, so the comparison is
        // exact.
        const QDateTime j2000(QDate(2000, 1, 1), QTime(12, 0), Qt::UTC);
        QCOMPARE(JulianDay(j2000), 2451545.0);
        // milliseconds do not count, seconds do
        KV_COMPARE_NEAR(JulianDay(j2000.addMSecs(999)), 2451545.0, 1e-12);
        // Going back 12 hours to midnight and then 366 days gives 2451545 − 0.5 − 366 = 2451178.5.
        KV_COMPARE_NEAR(JulianDay(j2000.addSecs(-43200 - 86400 * 366)), 2451178.5, 1e-9);
        // The sun's place at that same instant, checked to a hundredth of a degree.
        const TEquatorial s = SunEquatorial(2451545.0);
        KV_COMPARE_NEAR(s.RightAscension, 281.29, 0.01);
        KV_COMPARE_NEAR(s.Declination, -23.03, 0.01);
    }

    void againstPyEphem()
    {
        if (!HasEphem())
            QSKIP("PyEphem (Debian python3-ephem) is not installed: ./scripts/setup.sh installs it");
        const QList<TCase> cases = Cases();
        QString err;
        const QList<QList<double>> ref = EphemAnswers(cases, err);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QCOMPARE(ref.size(), cases.size());
        // Each worst value keeps the largest error over all cases, so a single bad moment fails
        // the test.
        double worstSun = 0, worstRa = 0, worstDec = 0;
        for (int i = 0; i < cases.size(); ++i) {
            const TCase &c = cases[i];
            const double JD = JulianDay(c.Utc);
            const THorizontal sun = SunHorizontal(JD, c.Lat, c.Lon);
            const TMoonEquatorial moon = MoonEquatorial(JD);
            // azimuth measured along the horizon: its error shrinks with the cosine of the altitude
            const double dAz = std::abs(AngleDiff(sun.Azimuth, ref[i][0])) * std::cos(ref[i][1] * M_PI / 180);
            worstSun = std::max({worstSun, dAz, std::abs(sun.Altitude - ref[i][1])});
            // The right-ascension difference is scaled by the cosine of the moon's declination for
            // the same reason as azimuth, which turns it into an arc on the sky.
            worstRa = std::max(worstRa, std::abs(AngleDiff(moon.RightAscension, ref[i][2]))
                                            * std::cos(ref[i][3] * M_PI / 180));
            worstDec = std::max(worstDec, std::abs(moon.Declination - ref[i][3]));
        }
        qInfo("%d moments 1990-2040: worst sun %.4f deg, moon RA %.4f deg (on the sky), Dec %.4f deg",
              int(cases.size()), worstSun, worstRa, worstDec);
        // worstSun holds both the azimuth arc and the altitude error, so 0.05 degrees bounds each
        // of them.
        QVERIFY(worstSun < 0.05);
        // The truncated lunar series (terms down to 0.0003 deg), universal time read as dynamical time
        // (the moon moves about 35" in the minute between them) and no nutation: within 0.025 deg.
        QVERIFY(worstRa < 0.025);
        QVERIFY(worstDec < 0.025);
    }

    void sunOnTheMeridianStandsSouth()
    {
        // a place far north of the sun's declination, at the moment its hour angle is zero
        const double JD = 2460000.25;
        // JD 2460000.25 is 18:00 UTC, because Julian days begin at noon.
        const TEquatorial eq = SunEquatorial(JD);
        // This is Greenwich mean sidereal time in degrees. Setting the longitude to right
        // ascension minus this value makes the local sidereal time equal the sun's right
        // ascension, so the hour angle is zero.
        const double theta0 = NormalizeDegrees(280.46061837 + 360.98564736629 * (JD - 2451545.0));
        const double lon = AngleDiff(eq.RightAscension, theta0);
        const THorizontal h = Horizontal(JD, 55.0, lon, eq);
        // An azimuth of 180 is due south, so azimuth is counted from north. On the meridian, a
        // body south of the zenith stands at 90 − latitude + declination.
        KV_COMPARE_NEAR(h.Azimuth, 180.0, 1e-6);
        KV_COMPARE_NEAR(h.Altitude, 90.0 - 55.0 + eq.Declination, 1e-6);
    }

    void moonLitFraction_data()
    {
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<double>("lit");
        // new and full moons of 2000 and 2024 (published times, UTC)
        QTest::newRow("new 2000-01-06") << QDateTime(QDate(2000, 1, 6), QTime(18, 14), Qt::UTC) << 0.0;
        QTest::newRow("full 2000-01-21") << QDateTime(QDate(2000, 1, 21), QTime(4, 40), Qt::UTC) << 1.0;
        QTest::newRow("new 2024-04-08") << QDateTime(QDate(2024, 4, 8), QTime(18, 21), Qt::UTC) << 0.0;
        QTest::newRow("full 2024-09-18") << QDateTime(QDate(2024, 9, 18), QTime(2, 34), Qt::UTC) << 1.0;
    }
    void moonLitFraction()
    {
        QFETCH(QDateTime, utc);
        QFETCH(double, lit);
        // OpenMeteo points at a closed loopback port, so the moon comes only from local
        // computation. There are no rise or set times, and Phase is expected to equal the lit
        // fraction: 0 at new moon, 1 at full.
        ServiceUrls::setBase(ServiceUrls::OpenMeteo, QString("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
        const TMoonPosition m = CalcMoonPosition(55.75, 37.62, utc);
        KV_COMPARE_NEAR(m.Illumination, lit, 0.01);
        KV_COMPARE_NEAR(m.Phase, lit, 0.01);
        QVERIFY(!m.Moonrise.isValid() && !m.Moonset.isValid());
        // from the service's phase: a fraction of the month, 0 new, 0.5 full
        KV_COMPARE_NEAR(IlluminationOfPhase(0.0), 0.0, 1e-12);
        KV_COMPARE_NEAR(IlluminationOfPhase(0.5), 1.0, 1e-12);
        // The three points fit (1 − cos 2πp) / 2: a quarter of the month lights half the disc.
        KV_COMPARE_NEAR(IlluminationOfPhase(0.25), 0.5, 1e-12);
    }

    void localTimeUsesTheWholeOffset_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("offsetMin");
        QTest::newRow("India +05:30") << QByteArray("Asia/Kolkata") << 330;
        QTest::newRow("Nepal +05:45") << QByteArray("Asia/Kathmandu") << 345;
        QTest::newRow("Newfoundland -03:30") << QByteArray("America/St_Johns") << -210;
        QTest::newRow("UTC") << QByteArray("UTC") << 0;
    }
    void localTimeUsesTheWholeOffset()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, offsetMin);
        const QTimeZone tz(zone);
        // On failure the message is the zone name, for a system whose zone database lacks that
        // zone.
        QVERIFY2(tz.isValid(), zone.constData());
        const QDateTime local(QDate(2026, 1, 15), QTime(14, 20, 10), tz);
        // The expected offsets hold in mid-January, when none of these zones keeps summer time.
        QCOMPARE(local.offsetFromUtc(), offsetMin * 60);
        // Subtracting the whole offset from the wall clock gives the same instant in UTC: for
        // Kathmandu, 14:20:10 − 5:45 is 08:35:10. QTime::addSecs wraps at midnight without moving
        // the date, and no row here crosses midnight.
        const QDateTime utc(QDate(2026, 1, 15), QTime(14, 20, 10).addSecs(-offsetMin * 60), Qt::UTC);
        KV_COMPARE_NEAR(JulianDayOfLocal(local), JulianDay(utc), 1e-9);

        // Both services point at a closed port, so position must equal SunHorizontal for the UTC
        // instant to 1e-9, whichever form the local time came in.
        ServiceUrls::setBase(ServiceUrls::OpenMeteo, QString("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
        ServiceUrls::setBase(ServiceUrls::SunriseSunset, QString("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
        const TSunPosition s = CalcSunPosition(27.7, 85.3, local);
        const THorizontal ref = SunHorizontal(JulianDay(utc), 27.7, 85.3);
        KV_COMPARE_NEAR(s.Azimuth, ref.Azimuth, 1e-9);
        KV_COMPARE_NEAR(s.Elevation, ref.Altitude, 1e-9);
        // with both services unreachable there are no rise and set times
        QVERIFY(!s.Sunrise.isValid() && !s.Sunset.isValid());
    }

    void openMeteoAnswersForTheDateAsked()
    {
        TestHttpServer server;
        QStringList dates;
        // Each answer is built for the start_date it was asked for, so the returned times carry
        // the date the request named.
        server.route("/v1/forecast", [](const TestHttpServer::Request &r) {
            const QString day = QueryValue(r.path, "start_date");
            return JsonAnswer(OpenMeteoDay(day, 0.5));
        });
        // The Sunrise-Sunset path answers 500, so any times seen must come from the OpenMeteo
        // answer.
        server.route("/json", [](const TestHttpServer::Request &) { return JsonAnswer("{}", 500); });
        ServiceUrls::setBase(ServiceUrls::OpenMeteo, server.baseUrl());
        ServiceUrls::setBase(ServiceUrls::SunriseSunset, server.baseUrl());

        const QDateTime when(QDate(2025, 6, 21), QTime(22, 30), QTimeZone("Europe/Moscow"));
        const TSunPosition s = CalcSunPosition(55.75, 37.62, when);
        const TMoonPosition m = CalcMoonPosition(55.75, 37.62, when);
        // There is one request for the sun and one for the moon: the two calls do not share an
        // answer.
        QCOMPARE(server.requestCount(), 2);
        for (const QString &path : server.paths()) {
            // Coordinates go out with six decimals together with timezone=auto. Start and end date
            // are both the local day of the moment given.
            QVERIFY(path.startsWith("/v1/forecast?latitude=55.750000&longitude=37.620000&daily=sunrise,sunset,"
                                    "moonrise,moonset,moon_phase&timezone=auto"));
            QCOMPARE(QueryValue(path, "start_date"), QString("2025-06-21"));
            QCOMPARE(QueryValue(path, "end_date"), QString("2025-06-21"));
        }
        // The local times are taken as written, with no shift. A phase of 0.5 on the month scale
        // gives a fully lit disc.
        QCOMPARE(s.Sunrise.toString("yyyy-MM-dd hh:mm"), QString("2025-06-21 08:55"));
        QCOMPARE(s.Sunset.toString("hh:mm"), QString("15:57"));
        QCOMPARE(m.Moonrise.toString("hh:mm"), QString("11:02"));
        QCOMPARE(m.Moonset.toString("hh:mm"), QString("23:40"));
        KV_COMPARE_NEAR(m.Phase, 0.5, 1e-12);
        KV_COMPARE_NEAR(m.Illumination, 1.0, 1e-12);
        // The service request must carry a non-empty User-Agent.
        QVERIFY(!server.lastHeader("user-agent").isEmpty());
    }

    void openMeteoNullRiseAndEmptyPhase()
    {
        TestHttpServer server;
        server.route("/v1/forecast", [](const TestHttpServer::Request &) {
            // The route starts from a valid day and then breaks two fields: a null in the moonrise
            // array and an empty moon_phase array.
            QJsonObject o = QJsonDocument::fromJson(OpenMeteoDay("2026-12-13", 0.1)).object();
            QJsonObject d = o["daily"].toObject();
            d["moonrise"] = QJsonArray{QJsonValue::Null};
            d["moon_phase"] = QJsonArray{};
            o["daily"] = d;
            return JsonAnswer(Json(o));
        });
        ServiceUrls::setBase(ServiceUrls::OpenMeteo, server.baseUrl());
        const TMoonPosition m = CalcMoonPosition(55.75, 37.62, QDateTime(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC));
        // The null rise leaves only Moonrise invalid. The set time is still read, and the missing
        // phase reads as exactly 0.
        QVERIFY(!m.Moonrise.isValid());
        QCOMPARE(m.Moonset.toString("hh:mm"), QString("23:40"));
        QCOMPARE(m.Phase, 0.0);
    }

    void sunFallsBackToSunriseSunset_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("status 500") << QByteArray("500");
        QTest::newRow("malformed JSON") << QByteArray("malformed");
        QTest::newRow("no daily") << QByteArray("nodaily");
        QTest::newRow("wrong types") << QByteArray("types");
        QTest::newRow("empty sunrise") << QByteArray("empty");
        QTest::newRow("no moon_phase") << QByteArray("nophase");
    }
    void sunFallsBackToSunriseSunset()
    {
        QFETCH(QByteArray, kind);
        TestHttpServer server;
        // Every kind gives an answer the sun must refuse as a whole: an error status, cut-off
        // JSON, no daily object, a string where an array belongs, an empty sunrise array, or a
        // missing moon_phase while sunrise and sunset are intact.
        server.route("/v1/forecast", [kind](const TestHttpServer::Request &) {
            if (kind == "500")
                return JsonAnswer("{\"error\":true,\"reason\":\"boom\"}", 500);
            if (kind == "malformed")
                return JsonAnswer("{\"daily\": {\"sunrise\": [\"2026-12-13T08:55\"");
            if (kind == "nodaily")
                return JsonAnswer("{\"latitude\": 55.75}");
            QJsonObject o = QJsonDocument::fromJson(OpenMeteoDay("2026-12-13", 0.2)).object();
            QJsonObject d = o["daily"].toObject();
            if (kind == "types")
                d["sunrise"] = "2026-12-13T08:55";
            if (kind == "empty")
                d["sunrise"] = QJsonArray{};
            if (kind == "nophase")
                d.remove("moon_phase");
            o["daily"] = d;
            return JsonAnswer(Json(o));
        });
        QString asked;
        // The fallback answers in UTC with +00:00 offsets, so the local times below show the zone
        // shift.
        server.route("/json", [](const TestHttpServer::Request &) {
            return JsonAnswer(SunriseSunsetDay("2026-12-13T05:55:12+00:00", "2026-12-13T12:57:40+00:00"));
        });
        ServiceUrls::setBase(ServiceUrls::OpenMeteo, server.baseUrl());
        ServiceUrls::setBase(ServiceUrls::SunriseSunset, server.baseUrl());
        // Nepal: UTC + 5:45, the whole offset added to the service's UTC times
        const QDateTime when(QDate(2026, 12, 13), QTime(10, 0), QTimeZone("Asia/Kathmandu"));
        const TSunPosition s = CalcSunPosition(27.7, 85.3, when);
        // 05:55:12 + 5:45 = 11:40:12 and 12:57:40 + 5:45 = 18:42:40, shown to the minute.
        QCOMPARE(s.Sunrise.toString("yyyy-MM-dd hh:mm"), QString("2026-12-13 11:40"));
        QCOMPARE(s.Sunset.toString("hh:mm"), QString("18:42"));
        // The last request is the fallback, made after the OpenMeteo one. It carries six-decimal
        // coordinates, formatted=0 and the local date.
        const QString ssPath = server.paths().last();
        QVERIFY2(ssPath.startsWith("/json?lat=27.700000&lng=85.300000&formatted=0"), qPrintable(ssPath));
        QCOMPARE(QueryValue(ssPath, "date"), QString("2026-12-13"));
        // the moon does not take half an answer either
        const TMoonPosition m = CalcMoonPosition(27.7, 85.3, when);
        // No moonrise is taken from the refused answer, and the lit fraction must equal exactly
        // the one MoonEquatorial computes for the same instant.
        QVERIFY(!m.Moonrise.isValid());
        const TMoonEquatorial eq = MoonEquatorial(JulianDayOfLocal(when));
        QCOMPARE(m.Illumination, eq.Illumination);
    }

    void sunriseSunsetRefusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Each row breaks the Sunrise-Sunset answer one way: a good body with status 500, cut-off
        // JSON, numbers for times, words for times, or status INVALID_REQUEST inside an HTTP 200.
        QTest::newRow("500") << SunriseSunsetDay("2026-12-13T05:55:12+00:00", "2026-12-13T12:57:40+00:00") << 500;
        QTest::newRow("malformed") << QByteArray("{\"results\": {\"sunrise\": ") << 200;
        QTest::newRow("numbers") << QByteArray("{\"results\": {\"sunrise\": 5, \"sunset\": 6}}") << 200;
        QTest::newRow("not a time") << SunriseSunsetDay("dawn", "dusk") << 200;
        QTest::newRow("status INVALID_REQUEST") << QByteArray("{\"results\":\"\",\"status\":\"INVALID_REQUEST\"}") << 200;
    }
    void sunriseSunsetRefusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        TestHttpServer server;
        server.route("/json", [body, status](const TestHttpServer::Request &) { return JsonAnswer(body, status); });
        // OpenMeteo points at a path the server has no route for, so the sun must turn to the
        // fallback, which then refuses.
        ServiceUrls::setBase(ServiceUrls::OpenMeteo, server.url("/404"));
        ServiceUrls::setBase(ServiceUrls::SunriseSunset, server.baseUrl());
        const TSunPosition s = CalcSunPosition(55.75, 37.62, QDateTime(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC));
        QVERIFY(!s.Sunrise.isValid() && !s.Sunset.isValid());
        // Exactly two requests, one per service: a refused answer is not retried.
        QCOMPARE(server.requestCount(), 2);
    }

    void stalledServiceGivesUpAfterItsTimeOut()
    {
        TestHttpServer server;
        server.route("/json", [](const TestHttpServer::Request &) {
            return JsonAnswer(SunriseSunsetDay("2026-12-13T05:55:12+00:00", "2026-12-13T12:57:40+00:00"));
        });
        // The check below expects this OpenMeteo request to go unanswered until kServiceTimeoutMs
        // runs out, and only then the fallback to answer.
        ServiceUrls::setBase(ServiceUrls::OpenMeteo, server.url("/stall"));
        ServiceUrls::setBase(ServiceUrls::SunriseSunset, server.baseUrl());
        QElapsedTimer clock;
        clock.start();
        const TSunPosition s =
            CalcSunPosition(55.75, 37.62, QDateTime(QDate(2026, 12, 13), QTime(12, 0), QTimeZone("UTC")));
        // Qt's coarse timers may fire up to 5 % early
        QVERIFY2(clock.elapsed() >= kServiceTimeoutMs * 9 / 10, qPrintable(QString::number(clock.elapsed()) + " " + server.paths().join(" ")));
        // The zone is UTC, so the fallback's 05:55:12 comes back unshifted.
        QCOMPARE(s.Sunrise.toString("hh:mm"), QString("05:55"));
    }

    void magneticDeclination_data()
    {
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("decl");
        // The rows fit 10 + 0.05 × longitude clamped to ±25: 27.5 gives 10 + 1.375 = 11.375, 180
        // gives 19, and 400 would give 30, which is cut to 25.
        QTest::newRow("27.5") << 27.5 << 11.375;
        QTest::newRow("-180") << -180.0 << 1.0;
        QTest::newRow("180") << 180.0 << 19.0;
        QTest::newRow("clamped high") << 400.0 << 25.0;
        QTest::newRow("clamped low") << -800.0 << -25.0;
    }
    void magneticDeclination()
    {
        QFETCH(double, lon);
        QFETCH(double, decl);
        QCOMPARE(MagneticDeclination(lon), decl);
    }
};

KV_TEST_MAIN(TestAstronomy)
#include "tst_astronomy.moc"
