/*
 * Tests the geocoder client against a local HTTP server whose "/api" route returns whatever JSON
 * the current test sets, so no real geocoding service is contacted. The static helpers are checked
 * first: place classification, parsing of search answers and URL building. Then the blocking and
 * background calls are run against that server for results, HTTP refusals and time-outs. The last
 * two tests check the process-wide request spacing across threads and instances, and destruction
 * of a geocoder whose requests are still hanging. Each test gets a fresh server from init(), and
 * cleanup() restores the service address table.
 */
#include "ServiceUrls.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "uGeocoder.h"
#include <QElapsedTimer>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Answers written from the shapes the Nominatim documentation shows for format=json.
const QByteArray kSearchMoscow = R"([
  {"place_id": 282714716, "licence": "Data © OpenStreetMap contributors, ODbL 1.0.",
   "osm_type": "relation", "osm_id": 2555133, "lat": "55.7505412", "lon": "37.6174782",
   "class": "place", "type": "city", "place_rank": 8, "importance": 0.8217346777066,
   "addresstype": "city", "name": "Москва",
   "display_name": "Москва, Центральный федеральный округ, Россия",
   "address": {"city": "Москва", "country": "Россия", "country_code": "ru"},
   "boundingbox": ["55.4913076", "55.9577717", "37.2905020", "37.9674277"]},
  {"place_id": 59150343, "licence": "Data © OpenStreetMap contributors", "osm_type": "way",
   "osm_id": 36856393, "lat": "55.7420", "lon": "37.6200", "class": "waterway", "type": "river",
   "place_rank": 22, "importance": "0.41", "addresstype": "river", "name": "",
   "display_name": "Москва-река, Москва, Россия",
   "boundingbox": ["55.70", "55.78", "37.30"]}
])";

const QByteArray kReverseRoad = R"({"place_id": 134140761,
  "licence": "Data © OpenStreetMap contributors, ODbL 1.0.",
  "osm_type": "way", "osm_id": 280940520, "lat": "55.7540", "lon": "37.6200",
  "class": "highway", "type": "primary", "place_rank": 26, "importance": 0.1,
  "addresstype": "road", "name": "Тверская улица",
  "display_name": "Тверская улица, Тверской район, Москва, Россия",
  "address": {"road": "Тверская улица", "city": "Москва", "country": "Россия"},
  "boundingbox": ["55.7530", "55.7550", "37.6100", "37.6300"]})";

const QByteArray kReverseSea = R"({"error": "Unable to geocode"})";

// Wraps a body as a JSON response; only 200 and 404 get their own reason phrase, and every other
// status is labelled as a server error.
TestHttpServer::Response json(const QByteArray &body, int status = 200)
{
    TestHttpServer::Response r;
    r.status = status;
    r.reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Internal Server Error";
    r.contentType = "application/json; charset=utf-8";
    r.body = body;
    return r;
}

// Catches what a blocking call throws: empty when it answered.
template <typename F>
QString thrownBy(F call)
{
    // Only EAppError is caught and turned into its message; any other exception escapes to the
    // test framework, and a call that returns normally yields an empty string.
    try {
        call();
    } catch (const EAppError &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

class TestGeocoder : public QObject
{
    Q_OBJECT
private slots:
    void init();
    // The service address table is global, so an override set by one test (as searchURL does)
    // would otherwise be seen by the next.
    void cleanup() { ServiceUrls::resetAll(); }

    void classifyPlace_data();
    void classifyPlace();
    void parseSearchResults_data();
    void parseSearchResults();
    void searchURL();

    void searchSync_data();
    void searchSync();
    void reverseGeocodeSync_data();
    void reverseGeocodeSync();
    void backgroundEvents_data();
    void backgroundEvents();

    void spacingAcrossThreadsAndInstances();
    void destroyWhileStalled();

private:
    // the answer the server gives to "/api/..." (set by each test)
    void answer(const QByteArray &body, int status = 200)
    {
        std::lock_guard<std::mutex> g(FLock);
        FAnswer = json(body, status);
    }

    // Rebuilt in init() for every test function, so request counts, paths and arrival times start
    // from zero each time.
    std::unique_ptr<TestHttpServer> FServer;
    // answer() on the test thread and the route handler both take this lock, so the handler never
    // copies a half-assigned response.
    std::mutex FLock;
    // The response the "/api" route hands back; the handler returns a copy while holding FLock.
    TestHttpServer::Response FAnswer;
};

void TestGeocoder::init()
{
    FServer = std::make_unique<TestHttpServer>();
    // Only "/api" is routed; tests that point the geocoder at "/stall" rely on requests there
    // hanging, as the later comments describe.
    FServer->route("/api", [this](const TestHttpServer::Request &) {
        std::lock_guard<std::mutex> g(FLock);
        return FAnswer;
    });
    // Default answer is an empty result array, so a test that never calls answer() still gets
    // valid JSON.
    answer("[]");
}

void TestGeocoder::classifyPlace_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<int>("kind");
    QTest::newRow("city") << "city" << "place" << int(pkCity);
    QTest::newRow("town") << "town" << "place" << int(pkTown);
    QTest::newRow("village") << "village" << "place" << int(pkVillage);
    QTest::newRow("hamlet") << "hamlet" << "place" << int(pkHamlet);
    QTest::newRow("highway") << "residential" << "highway" << int(pkStreet);
    // The type alone decides here: "city" gives pkCity even though the class is "boundary".
    QTest::newRow("city beats class") << "city" << "boundary" << int(pkCity);
    QTest::newRow("natural peak") << "peak" << "natural" << int(pkPeak);
    QTest::newRow("natural water") << "water" << "natural" << int(pkLake);
    QTest::newRow("natural wood") << "wood" << "natural" << int(pkOther);
    QTest::newRow("waterway") << "river" << "waterway" << int(pkRiver);
    QTest::newRow("place suburb") << "suburb" << "place" << int(pkOther);
    QTest::newRow("building") << "yes" << "building" << int(pkBuilding);
    QTest::newRow("amenity") << "cafe" << "amenity" << int(pkOther);
    // Matching is case-sensitive: "City" falls through to pkOther.
    QTest::newRow("case matters") << "City" << "place" << int(pkOther);
}

void TestGeocoder::classifyPlace()
{
    QFETCH(QString, type);
    QFETCH(QString, cls);
    QFETCH(int, kind);
    QCOMPARE(int(TGeocoder::ClassifyPlace(type, cls)), kind);
}

void TestGeocoder::parseSearchResults_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("error");
    QTest::newRow("two places") << kSearchMoscow << 2 << QString();
    QTest::newRow("empty array") << QByteArray("[]") << 0 << QString();
    // Unreadable or cut-off text is expected to give an empty list with no exception, unlike the
    // well-formed but wrongly shaped cases below.
    QTest::newRow("not JSON") << QByteArray("<html>Bad Gateway</html>") << 0 << QString();
    QTest::newRow("truncated") << kSearchMoscow.left(200) << 0 << QString();
    // A JSON object instead of an array is a hard error.
    QTest::newRow("object") << kReverseSea << 0 << "Ответ не является массивом JSON";
    QTest::newRow("no class") << QByteArray(R"([{"place_id": 1, "display_name": "A", "name": "A", "type": "city",
        "importance": 0.5, "boundingbox": []}])") << 0 << "В ответе сервера нет поля \"class\"";
    // A bare number in the array fails on "place_id", the first field the parser requires.
    QTest::newRow("element not object") << QByteArray("[1]") << 0 << "В ответе сервера нет поля \"place_id\"";
    QTest::newRow("name of wrong type") << QByteArray(R"([{"place_id": 1, "display_name": "A", "name": [],
        "type": "city", "class": "place", "importance": 0.5, "boundingbox": []}])")
                                        << 0 << "Поле \"name\" в ответе сервера имеет неверный тип";
}

void TestGeocoder::parseSearchResults()
{
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    QFETCH(QString, error);
    QList<TGeocoderResult> got;
    // got stays empty when the parse throws, so the size check below also covers the error rows.
    QCOMPARE(thrownBy([&] { got = TGeocoder::ParseSearchResults(body); }), error);
    QCOMPARE(got.size(), count);
    // Field values are checked only for the two-place answer.
    if (count != 2)
        return;
    const TGeocoderResult &city = got[0];
    QCOMPARE(city.PlaceID, qint64(282714716));
    QCOMPARE(city.DisplayName, QString("Москва, Центральный федеральный округ, Россия"));
    QCOMPARE(city.ShortName, QString("Москва"));
    QCOMPARE(city.Position.Lat, 55.7505412);
    QCOMPARE(city.Position.Lon, 37.6174782);
    QCOMPARE(city.BoundingBox.South, 55.4913076);
    QCOMPARE(city.BoundingBox.North, 55.9577717);
    QCOMPARE(city.BoundingBox.West, 37.2905020);
    QCOMPARE(city.BoundingBox.East, 37.9674277);
    QCOMPARE(int(city.Kind), int(pkCity));
    QCOMPARE(city.KindStr, QString("city"));
    QCOMPARE(city.Importance, 0.8217346777066);
    // an empty name shows the full line; a box of three numbers is no box; importance as text
    const TGeocoderResult &river = got[1];
    // The river has an empty name, so its short name falls back to the display name.
    QCOMPARE(river.ShortName, river.DisplayName);
    QCOMPARE(int(river.Kind), int(pkRiver));
    QCOMPARE(river.Importance, 0.41);
    // The river's box has three numbers, so every edge stays zero; its importance was the string
    // "0.41" and still reads as a number.
    QCOMPARE(river.BoundingBox.North, 0.0);
    QCOMPARE(river.BoundingBox.South, 0.0);
    QCOMPARE(river.BoundingBox.East, 0.0);
    QCOMPARE(river.BoundingBox.West, 0.0);
}

// Every value the caller gives is percent-encoded, so the server reads back exactly what was
// asked and nothing can add a parameter; the address in force comes from the service table.
void TestGeocoder::searchURL()
{
    TGeocoder g;
    // With no override the address comes from the service table's default for Nominatim.
    QCOMPARE(g.NominatimURL(), ServiceUrls::defaultBase(ServiceUrls::Nominatim));
    QVERIFY(g.NominatimURL().startsWith("https://"));
    g.SetNominatimURL("https://geo.example.org/nominatim/");
    // The trailing slash is dropped, so appending "/search" gives one slash.
    QCOMPARE(g.NominatimURL(), QString("https://geo.example.org/nominatim"));

    TGeocoderRequest req;
    req.Query = "Москва & Тверская=1";
    req.MaxResults = 3;
    req.Language = "ru";
    req.CountryCodes = "ru,by&limit=50";
    // The expected viewbox below (west, north, east, south) implies these arguments are read as
    // north, south, east, west.
    req.Bounds = TGeoBounds::Create(56.0, 55.5, 38.0, 37.25);
    req.UseBounds = true;
    const QUrl url(g.BuildSearchURL(req));
    QCOMPARE(url.path(), QString("/nominatim/search"));
    const QUrlQuery q(url);
    // "&" and "=" in the query must come back intact after full decoding, which shows they were
    // encoded rather than splitting the query.
    QCOMPARE(q.queryItemValue("q", QUrl::FullyDecoded), req.Query);
    QCOMPARE(q.queryItemValue("limit"), QString("3"));
    QCOMPARE(q.queryItemValue("accept-language"), QString("ru"));
    QCOMPARE(q.queryItemValue("countrycodes", QUrl::FullyDecoded), req.CountryCodes);
    // The "&limit=50" smuggled into CountryCodes must not add a second limit parameter.
    QCOMPARE(q.allQueryItemValues("limit").size(), 1);
    QCOMPARE(q.queryItemValue("viewbox"), QString("37.250000,56.000000,38.000000,55.500000"));
    QCOMPARE(q.queryItemValue("bounded"), QString("1"));

    // The reverse URL is compared as exact text: coordinates with seven decimals and a negative
    // longitude kept, and accept-language "ru" although no language was set for it.
    QCOMPARE(g.BuildReverseURL(TGeoPoint::Create(55.75, -37.6174782)),
             QString("https://geo.example.org/nominatim/reverse?lat=55.7500000&lon=-37.6174782"
                     "&format=json&accept-language=ru"));

    // on the wire: the default address routed to the loopback server, the query encoded, the
    // identifying user agent
    ServiceUrls::setBase(ServiceUrls::Nominatim, FServer->url("/api"));
    // Created after setBase, so it picks up the loopback address as its default without
    // SetNominatimURL.
    TGeocoder routed;
    answer(kSearchMoscow);
    QCOMPARE(routed.SearchSync("Москва Тверская улица", 5).size(), 2);
    const QStringList paths = FServer->paths();
    QCOMPARE(paths.size(), 1);
    const QString sent = paths[0];
    // The path as the server received it must be pure ASCII with no raw spaces.
    QVERIFY2(!sent.contains(' ') && sent.toLatin1() == sent.toUtf8(), qPrintable(sent));
    // The query's UTF-8 bytes are percent-encoded and the space becomes %20.
    QVERIFY2(sent.startsWith("/api/search?q=%D0%9C%D0%BE%D1%81%D0%BA%D0%B2%D0%B0%20"), qPrintable(sent));
    const QUrlQuery onWire(QUrl(FServer->url(sent)));
    QCOMPARE(onWire.queryItemValue("q", QUrl::FullyDecoded), QString("Москва Тверская улица"));
    QCOMPARE(onWire.queryItemValue("accept-language"), QString("ru"));
    QCOMPARE(onWire.queryItemValue("limit"), QString("5"));
    // The request must carry the client's user agent string exactly.
    QCOMPARE(FServer->lastHeader("user-agent"), TGeocoder::UserAgent().toUtf8());
    QVERIFY(TGeocoder::UserAgent().startsWith("Kelvora/1.0 (geocoder; "));
    QVERIFY(TGeocoder::UserAgent().endsWith(QLatin1String(TGeocoder::kContact) + ")"));
}

void TestGeocoder::searchSync_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("error");
    QTest::newRow("results") << "/api" << kSearchMoscow << 200 << 2 << QString();
    QTest::newRow("HTTP 500") << "/api" << QByteArray("Internal error") << 500 << 0
                              << "HTTP error 500: Internal error";
    // "/stall" never answers, so the 300 ms set below produces the time-out message that names 0.3
    // s.
    QTest::newRow("stall") << "/stall" << QByteArray() << 200 << 0 << "Сервер не ответил за 0.3 с";
}

// The blocking search: results, the status and text of a refusal, and the time-out every call
// has (a stalled server does not hold the caller for ever).
void TestGeocoder::searchSync()
{
    QFETCH(QString, prefix);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, count);
    QFETCH(QString, error);
    answer(body, status);
    TGeocoder g;
    // A new geocoder starts with the default time-out before the test shortens it.
    QCOMPARE(g.TimeoutMs(), TGeocoder::kDefaultTimeoutMs);
    g.SetNominatimURL(FServer->url(prefix));
    g.SetTimeoutMs(300);
    QList<TGeocoderResult> got;
    QCOMPARE(thrownBy([&] { got = g.SearchSync("Москва", 10); }), error);
    QCOMPARE(got.size(), count);
}

void TestGeocoder::reverseGeocodeSync_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("error");
    QTest::newRow("address") << "/api" << kReverseRoad << 200
                             << "Тверская улица, Тверской район, Москва, Россия" << QString();
    // A 404 and unreadable text are expected to give an empty result without an exception.
    QTest::newRow("404") << "/api" << QByteArray("Not found") << 404 << QString() << QString();
    QTest::newRow("malformed") << "/api" << QByteArray(R"({"display_name": "Тве)") << 200 << QString()
                               << QString();
    // The service's error object has no display_name, and that missing field raises.
    QTest::newRow("point at sea") << "/api" << kReverseSea << 200 << QString()
                                  << "В ответе сервера нет поля \"display_name\"";
    QTest::newRow("stall") << "/stall" << QByteArray() << 200 << QString() << "Сервер не ответил за 0.3 с";
}

// The blocking reverse lookup keeps the asked point, reads the four members, gives an empty
// address for a refusal or unreadable text, and raises for the service's error object and when
// the server is silent past the time-out.
void TestGeocoder::reverseGeocodeSync()
{
    QFETCH(QString, prefix);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, display);
    QFETCH(QString, error);
    answer(body, status);
    TGeocoder g;
    g.SetNominatimURL(FServer->url(prefix));
    g.SetTimeoutMs(300);
    const TGeoPoint p = TGeoPoint::Create(55.7558, 37.6173);
    TGeocoderResult got;
    // Preset to a value other than pkOther so the empty-address rows prove the call overwrote it.
    got.Kind = pkCity;
    QCOMPARE(thrownBy([&] { got = g.ReverseGeocodeSync(p); }), error);
    // Even for the stalled row exactly one request reached the server, with the point formatted to
    // seven decimals.
    QCOMPARE(FServer->requestCount(), 1);
    QVERIFY2(FServer->paths()[0].endsWith("/reverse?lat=55.7558000&lon=37.6173000&format=json&accept-language=ru"),
             qPrintable(FServer->paths()[0]));
    if (!error.isEmpty())
        return;
    QCOMPARE(got.DisplayName, display);
    QCOMPARE(got.Position, p);
    // An empty address still keeps the asked point and resets the kind to pkOther.
    if (display.isEmpty()) {
        QCOMPARE(int(got.Kind), int(pkOther));
        return;
    }
    QCOMPARE(got.ShortName, QString("Тверская улица"));
    QCOMPARE(got.KindStr, QString("primary"));
    QCOMPARE(int(got.Kind), int(pkStreet));
}

void TestGeocoder::backgroundEvents_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("error");
    QTest::newRow("search results") << "Search" << "/api" << kSearchMoscow << 200 << 2 << QString();
    // In the background call an empty array is reported through OnError rather than as an empty
    // result list.
    QTest::newRow("search nothing") << "Search" << "/api" << QByteArray("[]") << 200 << 0 << "Ничего не найдено";
    QTest::newRow("search 500") << "Search" << "/api" << QByteArray("down") << 500 << 0
                                << "Ошибка геокодирования: HTTP error 500: down";
    // The expected texts differ by call: Search and the stall of SearchEx carry the geocoding
    // prefix, the SearchEx 404 reads "HTTP 404: gone" without it.
    QTest::newRow("searchEx 404") << "SearchEx" << "/api" << QByteArray("gone") << 404 << 0 << "HTTP 404: gone";
    QTest::newRow("searchEx stall") << "SearchEx" << "/stall" << QByteArray() << 200 << 0
                                    << "Ошибка геокодирования: Сервер не ответил за 0.3 с";
    QTest::newRow("reverse address") << "Reverse" << "/api" << kReverseRoad << 200 << 1 << QString();
    QTest::newRow("reverse 404") << "Reverse" << "/api" << QByteArray() << 404 << 0 << "Адрес не найден";
    QTest::newRow("reverse at sea") << "Reverse" << "/api" << kReverseSea << 200 << 0
                                    << "Ошибка обратного геокодирования: В ответе сервера нет поля \"display_name\"";
}

// Each background call ends in exactly one event, raised on the thread that owns the geocoder.
void TestGeocoder::backgroundEvents()
{
    QFETCH(QString, call);
    QFETCH(QString, prefix);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, count);
    QFETCH(QString, error);
    answer(body, status);
    TGeocoder g;
    g.SetNominatimURL(FServer->url(prefix));
    g.SetTimeoutMs(300);
    int events = 0;
    bool onOwnerThread = true;
    QList<TGeocoderResult> results;
    QString errorText;
    g.OnResults = [&](const QList<TGeocoderResult> &r) {
        ++events;
        // thread() is the test object's thread, which also created g, so this checks that the
        // handlers run there.
        onOwnerThread = onOwnerThread && QThread::currentThread() == thread();
        results = r;
    };
    g.OnError = [&](const QString &e) {
        ++events;
        onOwnerThread = onOwnerThread && QThread::currentThread() == thread();
        errorText = e;
    };
    if (call == "Search") {
        g.Search("Москва", 5);
    } else if (call == "SearchEx") {
        TGeocoderRequest req;
        req.Query = "Москва";
        req.MaxResults = 5;
        req.CountryCodes = "ru";
        g.SearchEx(req);
    } else {
        g.ReverseGeocode(TGeoPoint::Create(55.7558, 37.6173));
    }
    // Waits up to 8 s for the first event while spinning the event loop, which is what lets queued
    // events arrive.
    QTRY_COMPARE_WITH_TIMEOUT(events, 1, 8000);
    // A short extra wait gives a second, unwanted event time to show up before the count is
    // checked again.
    QTest::qWait(50);
    QCOMPARE(events, 1);
    QVERIFY(onOwnerThread);
    QCOMPARE(errorText, error);
    QCOMPARE(results.size(), count);
    QCOMPARE(FServer->lastHeader("user-agent"), TGeocoder::UserAgent().toUtf8());
    // SearchEx must pass its country codes through to the query string.
    if (call == "SearchEx")
        QVERIFY(FServer->paths()[0].contains("&countrycodes=ru"));
    if (call == "Reverse" && count == 1)
        QCOMPARE(results[0].Position, TGeoPoint::Create(55.7558, 37.6173));
}

// One request per 1.1 s for the whole process: two threads on one geocoder and a second geocoder
// asking at the same moment are sent one after another, as the server sees them arrive.
void TestGeocoder::spacingAcrossThreadsAndInstances()
{
    answer(kReverseRoad);
    TGeocoder a;
    TGeocoder b;
    a.SetNominatimURL(FServer->url("/api"));
    b.SetNominatimURL(FServer->url("/api"));
    // one call first, so every later one must wait for a turn
    QCOMPARE(a.ReverseGeocodeSync(TGeoPoint::Create(55.0, 37.0)).ShortName, QString("Тверская улица"));
    // Both threads share instance a while b asks from the main thread, so three requests compete
    // for the next turn.
    std::thread t1([&] { a.ReverseGeocodeSync(TGeoPoint::Create(55.1, 37.1)); });
    std::thread t2([&] { a.ReverseGeocodeSync(TGeoPoint::Create(55.2, 37.2)); });
    b.ReverseGeocodeSync(TGeoPoint::Create(55.3, 37.3));
    t1.join();
    t2.join();
    // Four arrivals: the first call plus the three concurrent ones.
    QList<qint64> at = FServer->arrivalsMs();
    QCOMPARE(at.size(), 4);
    // Arrival order differs from start order, so only the sorted gaps are checked.
    std::sort(at.begin(), at.end());
    // the client sends on its turn (1.1 s apart); on a loaded machine the arrival of one request
    // may lag its send, so the server only holds it to the service's own rule: never two requests
    // within one second
    const qint64 jitterMs = qint64(TGeocoder::kMinIntervalSec * 1000) - 1000;
    // The jitter makes the bound exactly 1000 ms for any interval: with the 1.1 s interval the
    // jitter is 100 ms and 1100 - 100 = 1000.
    for (int i = 1; i < at.size(); ++i)
        QVERIFY2(at[i] - at[i - 1] >= qint64(TGeocoder::kMinIntervalSec * 1000) - jitterMs,
                 qPrintable(QString("arrivals %1 and %2 ms").arg(at[i - 1]).arg(at[i])));
}

// The owner destroys the geocoder while its requests hang: the destructor does not wait, a blocking
// call on another thread ends cancelled instead of running into its 10 s time-out, and no event
// reaches the handlers afterwards.
void TestGeocoder::destroyWhileStalled()
{
    // Held in a unique_ptr so the owner thread can destroy it mid-request with reset().
    auto g = std::make_unique<TGeocoder>();
    g->SetNominatimURL(FServer->url("/stall"));
    int events = 0;
    g->OnResults = [&](const QList<TGeocoderResult> &) { ++events; };
    g->OnError = [&](const QString &) { ++events; };
    // The background request hangs on "/stall"; its handlers only count events, so any late event
    // shows up.
    g->ReverseGeocode(TGeoPoint::Create(55.0, 37.0));
    QString blockingError;
    // The blocking thread keeps a raw pointer because the unique_ptr is reset while that thread is
    // still inside ReverseGeocodeSync.
    TGeocoder *raw = g.get();
    QElapsedTimer clock;
    clock.start();
    std::thread blocking([&, raw] {
        blockingError = thrownBy([&] { raw->ReverseGeocodeSync(TGeoPoint::Create(55.1, 37.1)); });
    });
    // both requests are on the server (the second after its 1.1 s turn) and hang there
    QTRY_COMPARE_WITH_TIMEOUT(FServer->requestCount(), 2, 8000);
    // Destroys the geocoder while both requests are still hanging on the server.
    g.reset();
    blocking.join();
    QCOMPARE(blockingError, QString("Запрос отменён"));
    // The blocking call must end well before the default time-out would fire.
    QVERIFY2(clock.elapsed() < TGeocoder::kDefaultTimeoutMs, qPrintable(QString::number(clock.elapsed())));
    // Gives any queued event time to be delivered before checking that none came.
    QTest::qWait(200);
    QCOMPARE(events, 0);
}

KV_TEST_MAIN(TestGeocoder)
#include "tst_geocoder.moc"
