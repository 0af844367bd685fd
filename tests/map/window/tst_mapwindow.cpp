/*
 * Tests the map window Tmaps through the same calls its menus, buttons and files use. Each test
 * builds a window through MapRig. That window has a clock frozen at one value and a tile cache
 * that never goes to the network. init and cleanup wipe the documents folder and the points
 * database around every test, and cleanup also deletes any window that maps() still reports.
 * initTestCase points every outside service at a closed loopback port. ElevationService and
 * LocationServices briefly point one or more services at a loopback TestHttpServer that returns
 * fixed answers. Dialogs::DialogScript feeds the file and yes/no answers and records every dialog
 * shown, so the tests compare texts instead of waiting for a user.
 */
#include "SilentSensor.h"
#include "TestSupport.h"
#include "AppPaths.h"
#include "Dialogs.h"
#include "IniFile.h"
#include "JsonFile.h"
#include "ServiceUrls.h"
#include "uFormAreaDownload.h"
#include "uFormAstronomy.h"
#include "TestHttpServer.h"
#include "map.h"
#include "uFormAddWaypoint.h"
#include "uFormShape.h"
#include "uFormSpecial.h"
#include "uFormObjectManager.h"
#include "ObjectDialog.h"
#include <QSpinBox>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include "uCoordTransform.h"
#include "uExactDatum.h"
#include "Numbers.h"
#include "uPointsManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGeoPositionInfo>
#include <QNmeaPositionInfoSource>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QElapsedTimer>
#include <QtEndian>
#include <QTimer>
#include <QToolButton>
#include <QLabel>
#include <QtTest>
#include <memory>

using TestSupport::silentSensor;

namespace {

// Every path below resolves through AppPaths::documentsFile, so the tests read and write exactly
// the files the window itself uses, not copies in a test folder.
QString docs(const QString &name) { return AppPaths::documentsFile(name); }
QString settingsFile() { return docs(QStringLiteral("map_settings.ini")); }
QString autosaveFile() { return docs(QStringLiteral("Kelvora_autosave.json")); }
QString objectsFile() { return docs(QStringLiteral("Kelvora/user_objects.json")); }
QString pointsFile() { return docs(QStringLiteral("points.json")); }

// Every file the map window reads or writes, gone; the points database empty on its own file.
void cleanDocuments()
{
    // Both the documents folder and its Kelvora subfolder are emptied, because the settings and
    // autosave live in the first and the user objects file in the second.
    for (const QString &dir : {AppPaths::documentsDir(), AppPaths::documentsDir() + QStringLiteral("/Kelvora")})
        TestSupport::cleanFolder(dir);
    // Height files under Kelvora/DEM are cleared as well, so a flat height file written by one
    // elevation test cannot answer for the centre in the next one.
    TestSupport::cleanFolder(AppPaths::documentsDir() + QStringLiteral("/Kelvora/DEM"), true);
    // The singleton is pointed at points.json before ClearPoints, so the clear works on this
    // test's file and not on whatever file an earlier test left it on; the file is then removed so
    // the next window finds no points on disk.
    TPointsManager::GetInstance().SetFileName(pointsFile());
    TPointsManager::GetInstance().ClearPoints();
    QFile::remove(pointsFile());
}

// A map window with a clock that stands still unless the test moves it, so the centre never
// "settles" and no elevation is asked for behind the test's back.
struct MapRig {
    // A fixed time in milliseconds that only the test advances (rig.clock += …). It is declared
    // before map, so the window, destroyed first, can still call the clock lambda while it closes.
    qint64 clock = 1'000'000;
    std::unique_ptr<Tmaps> map;
    // With no sensor given, the silent sensor is used, so no fix ever arrives unless a test passes
    // its own QNmeaPositionInfoSource.
    explicit MapRig(QGeoPositionInfoSource *sensor = nullptr)
        : map(std::make_unique<Tmaps>(nullptr, sensor ? sensor : silentSensor()))
    {
        // The window reads time only through this lambda; the elevation tests move the centre
        // "settled" by adding Tmaps::kElevationSettleMs to clock, not by sleeping.
        map->SetClock([this] { return clock; });
        // Cache-only mode keeps the tile downloader from asking for anything while the window is
        // shown.
        map->FMapControl->SetCacheMode(cmCacheOnly);
    }
};

// Each call writes a new settings file from scratch, replacing the previous one; the [Interface]
// Style key is written by default so the tests can check that the window never drops a section it
// does not own. QVERIFY inside this void helper only returns from the helper on failure; the test
// itself carries on.
void writeIni(const QList<QPair<QString, QString>> &mapKeys, bool withInterface = true)
{
    IniFile ini;
    if (withInterface)
        ini.writeString(QStringLiteral("Interface"), QStringLiteral("Style"), QStringLiteral("Dark"));
    for (const auto &kv : mapKeys)
        ini.writeString(QStringLiteral("Map"), kv.first, kv.second);
    QVERIFY(ini.saveAs(settingsFile()));
}

// Output of a PROJ command-line tool for one line of input, split into numbers.
QList<double> runProj(const QString &program, const QStringList &args, const QString &input)
{
    // Runs a PROJ command-line tool (cct or proj) as the reference for the coordinate tests; it
    // must be on PATH, or the caller's "gave no answer" check fails.
    QProcess p;
    p.start(program, args);
    // An empty list for a program that will not start; the caller requires at least two numbers,
    // so a missing tool fails the test instead of passing it.
    if (!p.waitForStarted(10000))
        return {};
    // One input line; closing the write channel ends the tool's input so it prints its answer and
    // exits.
    p.write(input.toLatin1() + "\n");
    p.closeWriteChannel();
    p.waitForFinished(30000);
    QList<double> values;
    // Every whitespace-separated token becomes a number: cct answers "lon lat h t", so four
    // values, while proj answers "easting northing", so two.
    for (const QString &part : QString::fromLatin1(p.readAllStandardOutput()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        values.append(part.toDouble());
    return values;
}

// The numbers of a status-line text, in order.
QList<double> numbersIn(const QString &text)
{
    QList<double> values;
    // Picks signed integers and decimals in order, so "X: 6182333 м, Y: 7413333 м" gives {6182333,
    // 7413333}. A DM text would give four numbers (degrees and minutes), which is why the PROJ
    // test only reads labels in DD or metres and cuts the text before the "[" that holds the zone
    // number.
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("-?\\d+(\\.\\d+)?")).globalMatch(text);
    while (it.hasNext())
        values.append(it.next().captured(0).toDouble());
    return values;
}

// A PointsDB entry of full-data JSON. Zone is taken from the millions of Y, as in SK-42 plane
// coordinates: y = 7410000 gives Zone 7.
OJson pointJson(int id, int type, const char *name, double x, double y)
{
    OJson o = OJson::object();
    o["ID"] = id;
    o["PointType"] = type;
    o["Name"] = name;
    o["X"] = x;
    o["Y"] = y;
    o["Height"] = 120.5;
    o["Zone"] = int(y / 1e6);
    return o;
}

// A three-vertex polygon in its own JSON form, taken from TUserPolygon::ToJson so the shape always
// matches what the layer writes.
OJson polygonJson(const char *name)
{
    TUserPolygon p;
    p.SetName(QString::fromUtf8(name));
    p.SetPoints({{55.70, 37.50}, {55.80, 37.50}, {55.80, 37.70}});
    return p.ToJson();
}

// The MapSettings member in full-data order. CacheMode 1 and CoordFormat "DM" are what
// importSkipsUnknownKinds expects to find after import: cmCacheOnly and "DM". LastCenterLat,
// LastCenterLon and LastZoom are non-default values.
OJson settingsJson(int zoom)
{
    OJson s = OJson::object();
    s["MapSource"] = 0;
    s["CacheMode"] = 1;
    s["MemCacheMB"] = 32;
    s["DiskCacheMB"] = 256;
    s["UseCache"] = true;
    s["CoordFormat"] = "DM";
    s["CoordSystemIndex"] = 3;
    s["LastCenterLat"] = 54.5;
    s["LastCenterLon"] = 36.25;
    s["LastZoom"] = zoom;
    s["ShowUserObjects"] = true;
    return s;
}

// A complete full-data document with one point and one polygon. The tests name these "A" for
// autosave contents and "B" for the window's own files, so a name shows which source was loaded.
OJson fullData(const char *pointName, const char *objectName, int zoom)
{
    OJson root = OJson::object();
    root["MapSettings"] = settingsJson(zoom);
    root["PointsDB"] = OJson::array({pointJson(1, ptKNP, pointName, 6180000, 7410000)});
    root["UserObjects"] = OJson::array({polygonJson(objectName)});
    return root;
}

// setFileTime needs an open file, hence the ReadWrite open; it sets modification times only, and
// the autosave tests use it to decide which copy counts as newer.
void setModified(const QString &path, const QDateTime &when)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Names in the layer's order, so comparisons also check where the database overlay is placed
// relative to other objects.
QStringList objectNames(const Tmaps &map)
{
    QStringList names;
    for (const auto &o : map.FMapControl->UserLayer()->GetObjects())
        names << o->Name();
    return names;
}

// Names in the points manager's order.
QStringList pointNames()
{
    QStringList names;
    for (const TPointRecord &p : TPointsManager::GetInstance().GetAllPoints())
        names << p.Name;
    return names;
}

// An SRTM height file of 3 arc-seconds, every sample the same height.
void writeFlatHgt(const QString &path, qint16 height)
{
    // Creates Kelvora/DEM on the first write, since cleanDocuments may have removed it.
    QDir().mkpath(QFileInfo(path).path());
    // 3 arc-second tiles have 1201 × 1201 samples (1200 steps across one degree, plus the edge),
    // two bytes each: 2,884,802 bytes.
    QByteArray bytes(1201 * 1201 * 2, Qt::Uninitialized);
    // SRTM samples are big-endian signed 16-bit, so 150 is stored as the bytes 0x00 0x96 whatever
    // the host byte order is.
    const qint16 be = qToBigEndian(height);
    for (int i = 0; i < 1201 * 1201; ++i)
        memcpy(bytes.data() + 2 * i, &be, 2);
    QVERIFY(TestSupport::writeRaw(path, bytes));
}

// The elevation service on loopback, answering as Open-Elevation does, failing, or stalling.
struct ElevationService {
    // A loopback server that answers every elevation request in the Open-Elevation JSON form, or
    // with a 500, or not at all when stall is set.
    TestHttpServer http;
    explicit ElevationService(int status, double elevation = 0, bool stall = false)
    {
        http.route(QStringLiteral("/"), [=](const TestHttpServer::Request &) {
            TestHttpServer::Response r;
            // A stalled response holds the connection open, which closingDuringStalledElevation
            // uses to check that the window does not wait for the request's time-out.
            r.stall = stall;
            r.status = status;
            r.reason = status == 200 ? "OK" : "Internal Server Error";
            r.contentType = "application/json";
            // A 200 answer carries a single result whose elevation is the value given; latitude
            // and longitude in it are 0 and not compared by any test.
            r.body = status == 200 ? QStringLiteral("{\"results\": [{\"latitude\": 0, \"longitude\": 0, \"elevation\": %1}]}")
                                          .arg(elevation).toUtf8()
                                   : QByteArray("{\"error\": \"internal\"}");
            return r;
        });
        // Points the window's elevation requests at this server for as long as the object lives.
        ServiceUrls::setBase(ServiceUrls::ElevationOpenElevation, http.baseUrl());
    }
    ~ElevationService()
    {
        // Points the elevation URL back to the closed port, as initTestCase left it, so later
        // tests cannot reach a server that no longer exists.
        ServiceUrls::setBase(ServiceUrls::ElevationOpenElevation, QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
    }
};

// Nominatim's reverse lookup and Open-Meteo's daily times on loopback, answering as their
// documentation shows (or, with AAtSea, Nominatim finding nothing); Sunrise-Sunset out of reach.
struct LocationServices {
    // Nominatim and Open-Meteo share one loopback server on different paths; with AAtSea the
    // reverse lookup answers with Nominatim's "Unable to geocode" error body.
    TestHttpServer http;
    explicit LocationServices(bool AAtSea = false)
    {
        http.route(QStringLiteral("/reverse"), [AAtSea](const TestHttpServer::Request &) {
            TestHttpServer::Response r;
            r.contentType = "application/json";
            r.body = AAtSea ? QByteArray(R"({"error": "Unable to geocode"})")
                            : QByteArray(R"({"place_id": 7, "osm_type": "way", "osm_id": 8, "lat": "55.7539",
                                 "lon": "37.6208", "class": "place", "type": "square", "name": "Красная площадь",
                                 "display_name": "Красная площадь, Москва, Россия",
                                 "address": {"city": "Москва", "country": "Россия"}})");
            return r;
        });
        http.route(QStringLiteral("/v1/forecast"), [](const TestHttpServer::Request &) {
            TestHttpServer::Response r;
            r.contentType = "application/json";
            // One day of daily times; moonset is null and moon_phase 0.25, which the astronomy
            // window shows as 50 % illumination (a quarter of the cycle, half the disc lit).
            r.body = R"({"timezone": "Europe/Moscow", "daily": {"time": ["2026-12-13"],
                "sunrise": ["2026-12-13T08:55"], "sunset": ["2026-12-13T15:57"], "moonrise": ["2026-12-13T10:20"],
                "moonset": [null], "moon_phase": [0.25]}})";
            return r;
        });
        ServiceUrls::setBase(ServiceUrls::Nominatim, http.baseUrl());
        ServiceUrls::setBase(ServiceUrls::OpenMeteo, http.baseUrl());
        // Sunrise-Sunset gets the closed port, so every sun time in the tests comes from the
        // Open-Meteo answer above.
        ServiceUrls::setBase(ServiceUrls::SunriseSunset, QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
    }
    ~LocationServices()
    {
        // Background lookups run on the global thread pool; waiting for them before the URLs are
        // reset means no worker still talks to this server while it is destroyed.
        QThreadPool::globalInstance()->waitForDone();
        const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort());
        ServiceUrls::setBase(ServiceUrls::Nominatim, closed);
        ServiceUrls::setBase(ServiceUrls::OpenMeteo, closed);
    }
};

// Everything after "Высота: " in the status line: "—" when unknown, "…" while a request is
// pending, or a number of metres.
QString elevationPart(const Tmaps &m) { return m.FLblCoord->text().section(QStringLiteral("Высота: "), 1); }

} // namespace

class TestMapWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests, so no tile, elevation, geocoder or sun/moon request from any
    // test reaches the internet.
    void initTestCase()
    {
        // nothing of these tests reaches the internet: tiles, elevation, geocoder, sun and moon go to a
        // closed port
        const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort());
        ServiceUrls::setBase(ServiceUrls::TileOsm, closed);
        ServiceUrls::setBase(ServiceUrls::ElevationOpenElevation, closed);
        for (auto service : {ServiceUrls::Nominatim, ServiceUrls::OpenMeteo, ServiceUrls::SunriseSunset})
            ServiceUrls::setBase(service, closed);
    }

    void init() { cleanDocuments(); }
    // Deletes a window that a test left open (EnsureMaps or a window opened by the tests) before
    // cleaning, so the files it writes when closing are removed as well.
    void cleanup()
    {
        if (Tmaps *m = maps())
            delete m;
        cleanDocuments();
    }

    // ---- settings ----------------------------------------------------------------------------

    void noSettingsFileOpensAtDefaults()
    {
        MapRig rig;
        Tmaps &m = *rig.map;
        KV_COMPARE_NEAR(m.FMapControl->Center().Lat, 55.7558, 1e-9);
        KV_COMPARE_NEAR(m.FMapControl->Center().Lon, 37.6176, 1e-9);
        QCOMPARE(m.FMapControl->Zoom(), 10);
        QCOMPARE(m.FMapControl->MapSource().SourceType, mstOSMStandard);
        QCOMPARE(m.FCacheMode, cmCacheThenInternet);
        QCOMPARE(m.FMemCacheMB, 64);
        QCOMPARE(m.FDiskCacheMB, 512);
        QCOMPARE(m.FCoordFormat, QStringLiteral("DD"));
        QCOMPARE(m.FCoordSystemIndex, 0);
        QCOMPARE(m.windowTitle(), QStringLiteral("Карта"));
    }

    // What the window writes at close keeps the other section, reads back the same, and holds
    // the centre and zoom the map had.
    void settingsRoundTripKeepsInterface()
    {
        // One value for each key, each different from its default, so every field the window
        // loaded can be told apart from a default.
        writeIni({{"CoordFormat", "DMS"}, {"CoordType", "Polar"}, {"UseCache", "0"}, {"MapSource", "3"},
                  {"CacheMode", "2"}, {"MemCacheMB", "100"}, {"DiskCacheMB", "900"},
                  {"CoordSystemIndex", "4"}, {"ShowUserObjects", "0"}});
        {
            MapRig rig;
            Tmaps &m = *rig.map;
            QCOMPARE(m.FCoordFormat, QStringLiteral("DMS"));
            QCOMPARE(m.FCoordType, QStringLiteral("Polar"));
            QCOMPARE(m.FUseCache, false);
            QCOMPARE(m.FMapControl->MapSource().SourceType, mstTopoOSM);
            QCOMPARE(m.FCacheMode, cmInternetOnly);
            QCOMPARE(m.FMemCacheMB, 100);
            QCOMPARE(m.FDiskCacheMB, 900);
            QCOMPARE(m.FCoordSystemIndex, 4);
            QCOMPARE(m.FShowUserObjects, false);
            // 48.125 and 44.5 are exact binary fractions (48 + 1/8, 44 + 1/2), so the written text
            // can be compared as a string without rounding noise.
            m.FMapControl->SetCenter({48.125, 44.5});
            m.FMapControl->SetZoom(13);
        }
        IniFile ini(settingsFile());
        QCOMPARE(ini.readString(QStringLiteral("Interface"), QStringLiteral("Style")), QStringLiteral("Dark"));
        // The file keeps [Interface] from writeIni before the [Map] section the window rewrites.
        QCOMPARE(ini.sections(), (QStringList{QStringLiteral("Interface"), QStringLiteral("Map")}));
        QCOMPARE(ini.readString(QStringLiteral("Map"), QStringLiteral("LastCenterLat")), QStringLiteral("48.125"));
        QCOMPARE(ini.readString(QStringLiteral("Map"), QStringLiteral("LastCenterLon")), QStringLiteral("44.5"));
        QCOMPARE(ini.readString(QStringLiteral("Map"), QStringLiteral("LastZoom")), QStringLiteral("13"));
        QCOMPARE(ini.readString(QStringLiteral("Map"), QStringLiteral("UseCache")), QStringLiteral("0"));
        // A second window reads the file the first one wrote, so writing and reading are checked
        // as a pair.
        MapRig again;
        QCOMPARE(again.map->FMapControl->Zoom(), 13);
        KV_COMPARE_NEAR(again.map->FMapControl->Center().Lat, 48.125, 1e-9);
        QCOMPARE(again.map->FCoordFormat, QStringLiteral("DMS"));
        QCOMPARE(again.map->FDiskCacheMB, 900);
    }

    // Each row corrupts one key; every other key is absent, so the whole read must equal
    // TMapSettings' defaults.
    void garbageSettingsFallBack_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("zoom not a number") << "LastZoom" << "ten";
        QTest::newRow("zoom beyond any source") << "LastZoom" << "99";
        QTest::newRow("latitude beyond the pole") << "LastCenterLat" << "91";
        QTest::newRow("latitude with a comma") << "LastCenterLat" << "55,1";
        QTest::newRow("latitude not finite") << "LastCenterLat" << "nan";
        QTest::newRow("longitude beyond 180") << "LastCenterLon" << "500";
        QTest::newRow("cache mode unknown") << "CacheMode" << "7";
        QTest::newRow("memory cache negative") << "MemCacheMB" << "-5";
        QTest::newRow("memory cache zero") << "MemCacheMB" << "0";
        QTest::newRow("disk cache text") << "DiskCacheMB" << "много";
        QTest::newRow("system not a number") << "CoordSystemIndex" << "3x";
        QTest::newRow("show objects neither") << "ShowUserObjects" << "maybe";
        QTest::newRow("source not a number") << "MapSource" << "osm";
    }
    void garbageSettingsFallBack()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        writeIni({{key, value}});
        IniFile ini(settingsFile());
        // Read is called directly on the file, then a window is opened on it, so both the parser
        // and what the window does with its result are covered.
        const TMapSettings read = TMapSettings::Read(ini);
        const TMapSettings defaults;
        QCOMPARE(read.LastZoom, defaults.LastZoom);
        QCOMPARE(read.LastCenterLat, defaults.LastCenterLat);
        QCOMPARE(read.LastCenterLon, defaults.LastCenterLon);
        QCOMPARE(read.CacheMode, defaults.CacheMode);
        QCOMPARE(read.MemCacheMB, defaults.MemCacheMB);
        QCOMPARE(read.DiskCacheMB, defaults.DiskCacheMB);
        QCOMPARE(read.CoordSystemIndex, defaults.CoordSystemIndex);
        QCOMPARE(read.ShowUserObjects, defaults.ShowUserObjects);
        QCOMPARE(read.MapSource, defaults.MapSource);
        // and the window opens on them
        MapRig rig;
        // Zoom 10, centre 55.7558 and 64 MB are the same defaults noSettingsFileOpensAtDefaults
        // checks.
        QCOMPARE(rig.map->FMapControl->Zoom(), 10);
        KV_COMPARE_NEAR(rig.map->FMapControl->Center().Lat, 55.7558, 1e-9);
        QCOMPARE(rig.map->FMemCacheMB, 64);
    }

    // Every key of [Map] goes through one list: written and read back whole, carried by the
    // full-data object in that format's order (CoordType not carried), and compared as written.
    void settingsKeysListedOnce()
    {
        // Every field is set to a non-default value, so a field that Write or Read skips is caught
        // by same().
        TMapSettings s;
        s.CoordFormat = QStringLiteral("DMS");
        s.CoordType = QStringLiteral("Polar");
        s.UseCache = false;
        s.MapSource = 5;
        s.LastCenterLat = -33.25;
        s.LastCenterLon = 151.125;
        s.LastZoom = 17;
        s.CacheMode = cmInternetOnly;
        s.MemCacheMB = 128;
        s.DiskCacheMB = 2048;
        s.CoordSystemIndex = 6;
        s.ShowUserObjects = false;
        // withType makes CoordType optional because the full-data JSON does not carry it.
        const auto same = [](const TMapSettings &a, const TMapSettings &b, bool withType) {
            return a.CoordFormat == b.CoordFormat && (!withType || a.CoordType == b.CoordType)
                   && a.UseCache == b.UseCache && a.MapSource == b.MapSource && a.LastCenterLat == b.LastCenterLat
                   && a.LastCenterLon == b.LastCenterLon && a.LastZoom == b.LastZoom && a.CacheMode == b.CacheMode
                   && a.MemCacheMB == b.MemCacheMB && a.DiskCacheMB == b.DiskCacheMB
                   && a.CoordSystemIndex == b.CoordSystemIndex && a.ShowUserObjects == b.ShowUserObjects;
        };
        IniFile ini;
        s.Write(ini);
        // Write lists the twelve [Map] keys in this order; the ini round trip keeps all of them.
        QCOMPARE(ini.keys(QStringLiteral("Map")),
                 (QStringList{"CoordFormat", "CoordType", "UseCache", "MapSource", "LastCenterLat", "LastCenterLon",
                              "LastZoom", "CacheMode", "MemCacheMB", "DiskCacheMB", "CoordSystemIndex",
                              "ShowUserObjects"}));
        QVERIFY(same(TMapSettings::Read(ini), s, true));

        // The full-data object lists the eleven carried keys in its own order, different from the
        // ini order, and without CoordType.
        const OJson carried = s.ToFullDataJson();
        QStringList order;
        for (auto it = carried.begin(); it != carried.end(); ++it)
            order << QString::fromStdString(it.key());
        QCOMPARE(order, (QStringList{"MapSource", "CacheMode", "MemCacheMB", "DiskCacheMB", "UseCache", "CoordFormat",
                                     "CoordSystemIndex", "LastCenterLat", "LastCenterLon", "LastZoom",
                                     "ShowUserObjects"}));
        QString error;
        QVERIFY2(TMapSettings::CheckFullDataJson(carried, error), qPrintable(error));
        IniFile restored;
        // Restoring from the JSON leaves CoordType at its default, which the next checks confirm.
        TMapSettings::WriteFullDataJson(restored, carried);
        QVERIFY(same(TMapSettings::Read(restored), s, false));
        QCOMPARE(TMapSettings::Read(restored).CoordType, TMapSettings().CoordType);
        QVERIFY(TMapSettings::SameAsFullDataJson(restored, carried));
        // Changing one key after the restore must make SameAsFullDataJson false, so the comparison
        // is not vacuously true.
        restored.writeInteger(QStringLiteral("Map"), QStringLiteral("LastZoom"), 3);
        QVERIFY(!TMapSettings::SameAsFullDataJson(restored, carried));

        OJson wrongKind = carried;
        // UseCache as the integer 1 where a boolean is expected is rejected, and the error names
        // the key.
        wrongKind["UseCache"] = 1;
        QVERIFY(!TMapSettings::CheckFullDataJson(wrongKind, error));
        QVERIFY2(error.contains(QStringLiteral("UseCache")), qPrintable(error));
    }

    void settingsEdgeValues()
    {
        // any non-zero integer is true; a source missing from the table shows OpenStreetMap;
        // zeros leave the map's own centre and zoom
        writeIni({{"UseCache", "2"}, {"MapSource", "17"}, {"LastCenterLat", "0"}, {"LastCenterLon", "0"}, {"LastZoom", "0"}});
        MapRig rig;
        QCOMPARE(rig.map->FUseCache, true);
        QCOMPARE(rig.map->FMapControl->MapSource().SourceType, mstOSMStandard);
        QVERIFY(rig.map->FMapControl->Center().Lat != 0);
        QVERIFY(rig.map->FMapControl->Zoom() > 0);
    }

    void reloadSettingsReturnsToStoredCentre()
    {
        // In DM, 50.5 shows as 50° 30.000′ because 0.5 × 60 = 30; the same holds for 30.5.
        writeIni({{"LastCenterLat", "50.5"}, {"LastCenterLon", "30.5"}, {"LastZoom", "9"}, {"CoordFormat", "DM"}});
        MapRig rig;
        rig.map->FMapControl->SetCenter({40, 20});
        rig.map->FMapControl->SetZoom(14);
        // ReloadSettings reads the file again and moves the view back onto the stored centre and
        // zoom, replacing the pan and zoom done just before.
        rig.map->ReloadSettings();
        KV_COMPARE_NEAR(rig.map->FMapControl->Center().Lat, 50.5, 1e-9);
        QCOMPARE(rig.map->FMapControl->Zoom(), 9);
        QVERIFY(rig.map->FLblCoord->text().startsWith(QStringLiteral("Координаты: 50° 30.000′ N, 30° 30.000′ E")));
    }

    // ---- the status line ---------------------------------------------------------------------

    void statusLineGeographic_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("expected");
        // The worked figures of the rows: DM 0.7558 × 60 = 45.348′ and 0.6176 × 60 = 37.056′; DMS
        // 0.348 × 60 = 20.88″ and 0.056 × 60 = 3.36″.
        const double lat = 55.7558, lon = 37.6176;
        QTest::newRow("WGS84 DD") << 0 << "DD" << "Geographic" << lat << lon
                                  << "Координаты: 55.755800, 37.617600 [WGS84] | Зум: 10 | Высота: —";
        QTest::newRow("lower-case dd reads as DD") << 0 << "dd" << "Geographic" << lat << lon
                                  << "Координаты: 55.755800, 37.617600 [WGS84] | Зум: 10 | Высота: —";
        QTest::newRow("WGS84 DM") << 0 << "DM" << "Geographic" << lat << lon
                                  << "Координаты: 55° 45.348′ N, 37° 37.056′ E [WGS84] | Зум: 10 | Высота: —";
        QTest::newRow("WGS84 DMS") << 0 << "DMS" << "Geographic" << lat << lon
                                   << "Координаты: 55°45'20.88\" N, 37°37'3.36\" E [WGS84] | Зум: 10 | Высота: —";
        // The DM row expects absolute degrees, 33° 30.000′ and 70° 15.000′, with the same
        // hemisphere letters as the rows above, while the DD row below keeps the minus signs.
        QTest::newRow("south and west as absolute values") << 0 << "DM" << "Geographic" << -33.5 << -70.25
                                   << "Координаты: 33° 30.000′ N, 70° 15.000′ E [WGS84] | Зум: 10 | Высота: —";
        QTest::newRow("DD keeps the sign") << 0 << "DD" << "Geographic" << -33.5 << -70.25
                                   << "Координаты: -33.500000, -70.250000 [WGS84] | Зум: 10 | Высота: —";
        QTest::newRow("polar suffix") << 0 << "DD" << "Polar" << lat << lon
                                   << "Координаты: 55.755800, 37.617600 (полярные) [WGS84] | Зум: 10 | Высота: —";
        QTest::newRow("rectangular suffix") << 5 << "DD" << "Rectangular" << lat << lon
                                   << "Координаты: 55.755800, 37.617600 (прямоугольные) [PZ-90] | Зум: 10 | Высота: —";
        // A system index past the table shows no bracket at all, not an empty one.
        QTest::newRow("index outside the table") << 9 << "DD" << "Geographic" << lat << lon
                                   << "Координаты: 55.755800, 37.617600 | Зум: 10 | Высота: —";
        // UTM only covers latitudes up to 84° N, so a point at 84.5° keeps degrees in the label
        // and names the system without a zone.
        QTest::newRow("UTM beyond 84 N stays in degrees") << 6 << "DD" << "Geographic" << 84.5 << 10.0
                                   << "Координаты: 84.500000, 10.000000 [UTM (WGS84, метры)] | Зум: 10 | Высота: —";
    }
    void statusLineGeographic()
    {
        QFETCH(int, system);
        QFETCH(QString, format);
        QFETCH(QString, type);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, expected);
        // Every row opens a new window on its own settings, so format, type and system are read
        // the way a user's file would be read.
        writeIni({{"CoordSystemIndex", QString::number(system)}, {"CoordFormat", format}, {"CoordType", type}});
        MapRig rig;
        rig.map->FMapControl->SetCenter({lat, lon});
        // The label is refreshed after SetCenter before it is read.
        rig.map->UpdateCoordLabel();
        QCOMPARE(rig.map->FLblCoord->text(), expected);
    }

    // The systems whose figures come from a datum shift or a projection, against PROJ.
    void statusLineAgainstProj_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<double>("tolerance");   // in the label's units
        // Three PROJ steps: WGS84 geodetic to Cartesian, a three-parameter Helmert shift (x, y,
        // z), then back to geodetic on the Krassovsky ellipsoid.
        const QString toKrass = QStringLiteral("+proj=pipeline +step +proj=cart +ellps=WGS84 +step +proj=helmert +x=%1 +y=%2 +z=%3 "
                                               "+step +inv +proj=cart +ellps=krass");
        const QString sk42 = toKrass.arg(-23.92).arg(141.27).arg(80.9);
        // the label's 6 decimals; our shift leaves out the change of ellipsoid (2.7 m, 3e-5°)
        QTest::newRow("SK-42 geographic") << 1 << 55.7558 << 37.6176 << "cct" << sk42 << " [СК-42 (геогр.)] |" << 4e-5;
        QTest::newRow("SK-63 geographic") << 2 << 47.2 << 39.7 << "cct" << toKrass.arg(-24).arg(141).arg(81) << " [СК-63 (геогр.)] |" << 4e-5;
        // whole metres on the zone's exact meridian: within 2.83 m plus the rounding
        QTest::newRow("SK-42 metres, zone 7") << 3 << 55.7558 << 37.6176 << "cct"
            << sk42 + QStringLiteral(" +step +proj=tmerc +ellps=krass +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0")
            << " [СК-42 (метры)] (зона 7) |" << 3.5;
        QTest::newRow("SK-42 metres, zone 35") << 3 << 43.25 << 205.5 << "cct"
            << sk42 + QStringLiteral(" +step +proj=tmerc +ellps=krass +lat_0=0 +lon_0=207 +k=1 +x_0=35500000 +y_0=0")
            << " [СК-42 (метры)] (зона 35) |" << 3.5;
        // floor((37.6176 + 180) / 6) + 1 = 37. PROJ prints four decimals, and the label's whole
        // metres lie within 0.5 of them; 0.51 leaves a hair for the difference of method.
        QTest::newRow("UTM Moscow") << 6 << 55.7558 << 37.6176 << "proj"
            << QStringLiteral("+proj=utm +zone=37 +ellps=WGS84") << " [UTM (WGS84, метры)] (зона 37N) |" << 0.51;
        // floor((18.4 + 180) / 6) + 1 = 34, south of the equator, so PROJ needs +south and the
        // label ends in S.
        QTest::newRow("UTM south") << 6 << -33.9 << 18.4 << "proj"
            << QStringLiteral("+proj=utm +zone=34 +south +ellps=WGS84") << " [UTM (WGS84, метры)] (зона 34S) |" << 0.51;
        // By longitude alone Bergen falls in zone 31 (floor(185.32 / 6) + 1); the Norway exception
        // of band V moves it to 32, which the label must follow.
        QTest::newRow("UTM Bergen 32V") << 6 << 60.39 << 5.32 << "proj"
            << QStringLiteral("+proj=utm +zone=32 +ellps=WGS84") << " [UTM (WGS84, метры)] (зона 32N) |" << 0.51;
    }
    void statusLineAgainstProj()
    {
        QFETCH(int, system);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, program);
        QFETCH(QString, definition);
        QFETCH(QString, suffix);
        QFETCH(double, tolerance);
        writeIni({{"CoordSystemIndex", QString::number(system)}});
        MapRig rig;
        // a longitude past 180 stays where it is for the SK-42 zones beyond 30
        rig.map->FMapControl->SetCenter({lat, lon > 180 ? lon - 360 : lon});
        rig.map->UpdateCoordLabel();
        const QString text = rig.map->FLblCoord->text();
        QVERIFY2(text.contains(suffix), qPrintable(text));
        // Cutting at "[" keeps the two coordinates and drops the zone number and zoom, which would
        // otherwise be picked up by numbersIn.
        const QString coords = text.section(QLatin1Char('['), 0, 0);
        const QList<double> shown = numbersIn(coords);
        QCOMPARE(shown.size(), 2);
        // cct takes -d 9 for nine decimals; proj takes -f %.4f for its number format; the pipeline
        // or projection definition follows as separate arguments.
        const QStringList args = program == QLatin1String("cct")
                                     ? (QStringList{QStringLiteral("-d"), QStringLiteral("9")} + definition.split(QLatin1Char(' ')))
                                     : (QStringList{QStringLiteral("-f"), QStringLiteral("%.4f")} + definition.split(QLatin1Char(' ')));
        const double lonIn = rig.map->FMapControl->Center().Lon;
        // Input is "lon lat 0 0" (height and time zero for cct); proj reads only the first two.
        const QList<double> oracle = runProj(program, args, QStringLiteral("%1 %2 0 0").arg(lonIn, 0, 'f', 9).arg(lat, 0, 'f', 9));
        QVERIFY2(oracle.size() >= 2, qPrintable(program + QStringLiteral(" gave no answer")));
        // the label: latitude, longitude or X (north), Y (east); PROJ: longitude, latitude or
        // easting, northing
        KV_COMPARE_NEAR(shown[0], oracle[1], tolerance);
        KV_COMPARE_NEAR(shown[1], oracle[0], tolerance);
    }

    void statusLineSk63Metres()
    {
        // SK-63 metres has no PROJ row; the label's shape is checked instead: whole metres for X
        // and Y, a zone number, and FCurrentZone set above zero.
        writeIni({{"CoordSystemIndex", "4"}});
        MapRig rig;
        rig.map->FMapControl->SetCenter({55.7558, 37.6176});
        rig.map->UpdateCoordLabel();
        const QString text = rig.map->FLblCoord->text();
        QVERIFY2(QRegularExpression(QStringLiteral("^Координаты: X: \\d+ м, Y: \\d+ м \\[СК-63 \\(метры\\)\\] \\(зона \\d+\\) \\| Зум: 10 \\| Высота: —$"))
                     .match(text).hasMatch(), qPrintable(text));
        QVERIFY(rig.map->FCurrentZone > 0);
    }

    // The exact datum option of [Map]: taken when the window reads its settings and again on
    // ReloadSettings; the status line of SK-42 and SK-63 names the transformation and shows its
    // figures, the other systems stay as they were.
    void statusLineExactDatum_data()
    {
        // Each row lists the exact bracket for system and transformation; the SK-63 metres row
        // stops before the zone number, which the test does not fix.
        QTest::addColumn<int>("system");
        QTest::addColumn<QString>("bracket");
        QTest::newRow("SK-42 geographic") << 1 << " [СК-42 (геогр.), ГОСТ Р 51794-2008] |";
        QTest::newRow("SK-63 geographic") << 2 << " [СК-63 (геогр.), ГОСТ Р 51794-2008] |";
        QTest::newRow("SK-42 metres") << 3 << " [СК-42 (метры), ГОСТ Р 51794-2008] (зона 7) |";
        QTest::newRow("SK-63 metres") << 4 << " [СК-63 (метры), ГОСТ Р 51794-2008] (зона ";
        QTest::newRow("WGS84") << 0 << " [WGS84] |";
        QTest::newRow("PZ-90") << 5 << " [PZ-90] |";
        QTest::newRow("UTM") << 6 << " [UTM (WGS84, метры)] (зона 37N) |";
    }
    void statusLineExactDatum()
    {
        QFETCH(int, system);
        QFETCH(QString, bracket);
        const double lat = 55.7558, lon = 37.6176;
        // Writes the settings with the ExactSK42 switch, keeping the same centre so the on and off
        // labels describe one point.
        const auto settings = [&](const char *exact) {
            writeIni({{"CoordSystemIndex", QString::number(system)}, {"LastCenterLat", QString::number(lat)},
                      {"LastCenterLon", QString::number(lon)}, {"ExactSK42", QLatin1String(exact)}});
        };
        settings("1");
        MapRig rig;
        // ExactDatum's switch is process-wide, set from the settings the window reads while it is
        // built.
        QVERIFY(ExactDatum::Enabled());
        rig.map->UpdateCoordLabel();
        const QString on = rig.map->FLblCoord->text();
        QVERIFY2(on.contains(bracket), qPrintable(on));
        // For SK-42 metres and geographic, the shown figures must equal ExactDatum's own results
        // at the label's precision: %.0f metres and %.6f degrees.
        if (system == 3) {
            const TPlaneCoord p = ExactDatum::WGS84ToSK42Plane(lat, lon);
            QVERIFY2(on.startsWith(Numbers::fmt("Координаты: X: %.0f м, Y: %.0f м [", p.X, p.Y)), qPrintable(on));
        } else if (system == 1) {
            const TGeoCoord g = ExactDatum::WGS84ToSK42(lat, lon, 0);
            QVERIFY2(on.startsWith(Numbers::fmt("Координаты: %.6f, %.6f [", g.Lat, g.Lon)), qPrintable(on));
        }

        settings("0");
        rig.map->ReloadSettings();
        QVERIFY(!ExactDatum::Enabled());
        const QString off = rig.map->FLblCoord->text();
        QVERIFY2(!off.contains(QStringLiteral("ГОСТ")), qPrintable(off));
        // For SK-42 and SK-63 (1 to 4) the figures move by metres when the switch goes off; WGS84,
        // PZ-90 and UTM do not use the switch, so their label must be identical.
        if (system >= 1 && system <= 4)   // the figures move by metres
            QVERIFY2(off.section(QLatin1Char('['), 0, 0) != on.section(QLatin1Char('['), 0, 0), qPrintable(off));
        else
            QCOMPARE(off, on);
        // and on again without reopening the window
        settings("1");
        // Turning the switch back on through ReloadSettings must give back exactly the first
        // label, without a new window.
        rig.map->ReloadSettings();
        QVERIFY(ExactDatum::Enabled());
        QCOMPARE(rig.map->FLblCoord->text(), on);
        // Resets the process-wide switch so later rows and tests start with it off, whatever
        // happened above.
        ExactDatum::SetEnabled(false);
    }

    // The points of the database land where the state transformation puts them while it is on.
    void databasePointsFollowExactDatum()
    {
        // The same plane point as the other database tests: zone 7, X 6182332.655, Y 7413333.042.
        TPointsManager &db = TPointsManager::GetInstance();
        db.RestorePoint({1, ptKNP, QStringLiteral("КНП-1"), 6182332.655, 7413333.042, 150, 7});
        // The WGS84 position without the exact datum, kept to show the overlay really moved.
        const TGeoCoord old = SK42PlaneToWGS84(6182332.655, 7413333.042, 7);
        writeIni({{"ExactSK42", "1"}});
        MapRig rig;
        // The overlay is built while the switch, read from the settings, is on; the switch is then
        // reset so no other test inherits it.
        rig.map->ShowDatabasePoints();
        ExactDatum::SetEnabled(false);
        const TGeoCoord exact = ExactDatum::SK42PlaneToWGS84(6182332.655, 7413333.042, 7);
        const TUserPoint *knp = nullptr;
        for (const auto &o : rig.map->FMapControl->UserLayer()->GetObjects())
            if (o->Name() == QStringLiteral("DB: КНП-1"))
                knp = dynamic_cast<const TUserPoint *>(o.get());
        QVERIFY(knp);
        QCOMPARE(knp->Point().Lat, exact.Lat);
        QCOMPARE(knp->Point().Lon, exact.Lon);
        // Degrees become metres with about 111 km per degree of latitude and 62 km per degree of
        // longitude (111 km × cos 56°); the shift must exceed one metre.
        const double moved = std::hypot((exact.Lat - old.Lat) * 111000, (exact.Lon - old.Lon) * 62000);
        QVERIFY2(moved > 1.0, qPrintable(QString::number(moved)));
    }

    // ---- elevation of the centre -------------------------------------------------------------

    void elevationFromLoadedTilesFirst()
    {
        // N55E037 covers 55–56° N and 37–38° E, so it holds the default centre 55.7558, 37.6176.
        writeFlatHgt(docs(QStringLiteral("Kelvora/DEM/N55E037.hgt")), 150);
        // The service answers 999, so a shown 150 proves the height came from the file and not
        // from the network.
        ElevationService service(200, 999);
        MapRig rig;
        Tmaps &m = *rig.map;
        m.UpdateCoordLabel();
        // At the frozen clock the centre is not yet settled, so nothing is looked up.
        QCOMPARE(elevationPart(m), QStringLiteral("—"));   // not settled yet
        QCOMPARE(m.ElevationRequests(), 0);
        // Exactly the settle time later the centre counts as settled and the lookup runs.
        rig.clock += Tmaps::kElevationSettleMs;
        m.UpdateCoordLabel();
        QCOMPARE(elevationPart(m), QStringLiteral("150 м"));
        QCOMPARE(service.http.requestCount(), 0);
        // and only once for a centre that stays
        for (int i = 0; i < 10; ++i) {
            rig.clock += 200;
            m.UpdateCoordLabel();
        }
        QCOMPARE(m.ElevationRequests(), 1);
    }

    void damagedHeightFileRefusedWithMessage()
    {
        writeFlatHgt(docs(QStringLiteral("Kelvora/DEM/N55E037.hgt")), 150);
        const QString cut = docs(QStringLiteral("Kelvora/DEM/N56E037.hgt"));
        // 1201 × 600 × 2 = 1,441,200 bytes, about half of a full file; the file is refused by its
        // size.
        QVERIFY(TestSupport::writeRaw(cut, QByteArray(1201 * 600 * 2, '\x01')));   // cut short
        Dialogs::DialogScript script;
        MapRig rig;
        // Reported once, while the window is built, with the file's name; the whole N55E037 file
        // is still loaded.
        QCOMPARE(script.texts(QStringLiteral("error")),
                 QStringList{QStringLiteral("Файлы высот не загружены (файл повреждён или не того размера): N56E037.hgt")});
        rig.clock += Tmaps::kElevationSettleMs;
        rig.map->UpdateCoordLabel();
        QCOMPARE(elevationPart(*rig.map), QStringLiteral("150 м"));   // the whole file still serves
    }

    void elevationOnlineWhereNoTile()
    {
        // No height file exists, so the centre's height must come from the service.
        ElevationService service(200, 187);
        MapRig rig;
        Tmaps &m = *rig.map;
        rig.clock += Tmaps::kElevationSettleMs;
        m.UpdateCoordLabel();
        // "…" is shown while the request is pending, then the answer replaces it.
        QCOMPARE(elevationPart(m), QStringLiteral("…"));
        QTRY_COMPARE(elevationPart(m), QStringLiteral("187 м"));
        QCOMPARE(service.http.requestCount(), 1);
        // The request carries the centre with six decimals, "lat,lon".
        QVERIFY(service.http.paths().first().contains(QStringLiteral("55.755800,37.617600")));
    }

    // A failed answer shows "—" and is asked again only after the centre moved and settled, or
    // after a pause: not on every refresh of the status line.
    void failedElevationNotAskedInALoop()
    {
        // Every answer is a 500, so each attempt fails.
        ElevationService service(500);
        MapRig rig;
        Tmaps &m = *rig.map;
        rig.clock += Tmaps::kElevationSettleMs;
        m.UpdateCoordLabel();
        // The first attempt finishes and the label shows "—", not a number.
        QTRY_VERIFY(!m.FIsElevRequestPending);
        QCOMPARE(elevationPart(m), QStringLiteral("—"));
        // 25 refreshes of 200 ms is five seconds of status-line updates; none may send another
        // request or show "nan".
        for (int i = 0; i < 25; ++i) {   // five seconds of refreshes
            rig.clock += 200;
            m.UpdateCoordLabel();
            QCoreApplication::processEvents();
            QVERIFY(!m.FLblCoord->text().contains(QStringLiteral("nan"), Qt::CaseInsensitive));
        }
        QTRY_VERIFY(!m.FIsElevRequestPending);
        QCOMPARE(service.http.requestCount(), 1);

        // Moving the centre restarts the settle wait, so the immediate refresh still sends
        // nothing.
        m.FMapControl->SetCenter({55.8, 37.7});
        m.UpdateCoordLabel();   // moving: not yet
        QCOMPARE(service.http.requestCount(), 1);
        QVERIFY(!m.FIsElevRequestPending);
        rig.clock += Tmaps::kElevationSettleMs;
        m.UpdateCoordLabel();   // settled
        QTRY_COMPARE(service.http.requestCount(), 2);
        QTRY_VERIFY(!m.FIsElevRequestPending);

        // With the centre unmoved, the retry pause alone allows a third attempt.
        rig.clock += Tmaps::kElevationRetryMs;   // the pause
        m.UpdateCoordLabel();
        QTRY_COMPARE(service.http.requestCount(), 3);
        QTRY_VERIFY(!m.FIsElevRequestPending);
        QCOMPARE(elevationPart(m), QStringLiteral("—"));
    }

    // Closing while the service keeps silent: the window goes at once, the request ends without
    // waiting for its time-out, and its answer reaches nothing.
    void closingDuringStalledElevation()
    {
        ElevationService service(200, 0, true);
        MapRig rig;
        rig.clock += Tmaps::kElevationSettleMs;
        rig.map->UpdateCoordLabel();
        // The request is pending in the window before the server has seen it; the next line waits
        // for it to arrive.
        QVERIFY(rig.map->FIsElevRequestPending);
        QTRY_COMPARE(service.http.requestCount(), 1);   // the request hangs at the service
        QElapsedTimer closing;
        closing.start();
        // Destroys the window, which writes the autosave, while the request still hangs.
        rig.map.reset();
        // Five seconds is half the time-out, so passing shows the close does not wait for the
        // request.
        QVERIFY2(closing.elapsed() < 5000, qPrintable(QString::number(closing.elapsed())));   // the service's time-out is 10 s
        QVERIFY(QFileInfo::exists(autosaveFile()));
        // the worker ends well before its time-out; whatever it posted is dropped
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QCoreApplication::processEvents();
        // Posted events from the worker are delivered after the window is gone; maps() staying
        // null shows nothing recreated or reached a window.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!maps());
    }

    // ---- buttons -----------------------------------------------------------------------------

    // The kilometre grid: off without its key; "км" turns it on and off, writing only its key at
    // once (the file's other keys and sections stay); the next window opens as it was left. The
    // button is a full touch target beside the others and covers none of them at 360 px.
    void kmGridButtonKeepsItsKey()
    {
        // A [Map] key from before, to check the grid button rewrites only its own key.
        writeIni({{"MapSource", "3"}});
        {
            MapRig rig;
            Tmaps &m = *rig.map;
            // 360 × 640 is the narrowest size the layout checks use.
            m.resize(360, 640);
            m.show();
            QVERIFY(QTest::qWaitForWindowExposed(&m));
            QVERIFY(!m.FMapControl->ShowKmGrid());
            QVERIFY(!m.FBtnKmGrid->isChecked());
            QCOMPARE(m.FBtnKmGrid->text(), QStringLiteral("км"));
            // 44 px both ways, the touch-target size the other buttons also have.
            QVERIFY(m.FBtnKmGrid->width() >= 44 && m.FBtnKmGrid->height() >= 44);
            QVERIFY(m.rect().contains(m.FBtnKmGrid->geometry()));
            // The grid button must not overlap the zoom, centre or objects buttons, or the status
            // bar.
            for (QWidget *other : {static_cast<QWidget *>(m.FBtnZoomIn), static_cast<QWidget *>(m.FBtnZoomOut),
                                   static_cast<QWidget *>(m.FBtnCenter), static_cast<QWidget *>(m.FBtnObjects),
                                   m.FStatusBar})
                QVERIFY(!m.FBtnKmGrid->geometry().intersects(other->geometry()));

            QTest::mouseClick(m.FBtnKmGrid, Qt::LeftButton);
            QVERIFY(m.FMapControl->ShowKmGrid());
            QVERIFY(m.FBtnKmGrid->isChecked());
            {
                IniFile ini(settingsFile());
                // The toggle writes ShowKmGrid as "1" right away, keeping MapSource and the
                // Interface section.
                QCOMPARE(ini.readString(QStringLiteral("Map"), QStringLiteral("ShowKmGrid")), QStringLiteral("1"));
                QCOMPARE(ini.readString(QStringLiteral("Map"), QStringLiteral("MapSource")), QStringLiteral("3"));
                QCOMPARE(ini.readString(QStringLiteral("Interface"), QStringLiteral("Style")), QStringLiteral("Dark"));
                // written at once, not at close: the view's keys are not there yet
                QVERIFY(!ini.valueExists(QStringLiteral("Map"), QStringLiteral("LastZoom")));
            }
            // the grid is painted: the control's picture changes when it comes on
            m.FMapControl->SetZoom(12);
            m.FMapControl->SetCenter({55.75, 37.62});
            const QImage with = m.FMapControl->grab().toImage();
            QCOMPARE(m.FMapControl->KmGrid()->StepKm(), 2);
            QVERIFY(!m.FMapControl->KmGrid()->Lines().isEmpty());
            // its labels stay clear of the status line and the buttons
            for (const TKmGridLabel &l : m.FMapControl->KmGrid()->Labels()) {
                // Labels start below the status bar, which sits at the top of the window (y 0 in
                // buttonsWhereDesigned).
                QVERIFY(l.Rect.top() >= m.FStatusBar->height());
                for (QWidget *b : {static_cast<QWidget *>(m.FBtnZoomIn), static_cast<QWidget *>(m.FBtnZoomOut),
                                   static_cast<QWidget *>(m.FBtnCenter), static_cast<QWidget *>(m.FBtnObjects),
                                   static_cast<QWidget *>(m.FBtnKmGrid)})
                    QVERIFY(!l.Rect.intersects(QRectF(b->geometry())));
            }

            // A second click turns the grid off; the repainted control must differ from the
            // grabbed picture with the grid.
            QTest::mouseClick(m.FBtnKmGrid, Qt::LeftButton);
            QVERIFY(!m.FMapControl->ShowKmGrid());
            QVERIFY(!m.FBtnKmGrid->isChecked());
            QVERIFY(m.FMapControl->grab().toImage() != with);
            QCOMPARE(IniFile(settingsFile()).readString(QStringLiteral("Map"), QStringLiteral("ShowKmGrid")),
                     QStringLiteral("0"));
            // A third click leaves the grid on, so the window closes with ShowKmGrid "1" for the
            // next window to read.
            QTest::mouseClick(m.FBtnKmGrid, Qt::LeftButton);
        }
        MapRig rig;
        QVERIFY(rig.map->FMapControl->ShowKmGrid());
        QVERIFY(rig.map->FBtnKmGrid->isChecked());
    }

    void buttonsWhereDesigned()
    {
        MapRig rig;
        Tmaps &m = *rig.map;
        m.resize(410, 650);
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        // In a 410 × 650 window the right-hand column sits at x 358, so 358 + 44 = 402 leaves an 8
        // px margin; rows step 52 px (44 + 8): 442, 494, 546.
        QCOMPARE(m.FBtnZoomIn->geometry(), QRect(358, 442, 44, 44));
        QCOMPARE(m.FBtnZoomOut->geometry(), QRect(358, 494, 44, 44));
        QCOMPARE(m.FBtnCenter->geometry(), QRect(358, 546, 44, 44));
        QCOMPARE(m.FBtnObjects->geometry(), QRect(8, 546, 44, 44));
        // The 12 px crosshair at (199, 319) is centred on (205, 325), half of 410 × 650.
        QCOMPARE(m.FCrosshairCircle->geometry(), QRect(199, 319, 12, 12));
        QVERIFY(m.FStatusBar->height() >= 40);
        QCOMPARE(m.FStatusBar->y(), 0);
        // the status line fits: at 360 px it wraps rather than running off the window
        m.resize(360, 640);
        m.UpdateCoordLabel();
        // heightForWidth no higher than the label's height means the wrapped text fits at 360 px.
        QVERIFY(m.FLblCoord->heightForWidth(m.FLblCoord->width()) <= m.FLblCoord->height());
        // Either a pixel size of at least 11 or a point size of at least 8, whichever the font was
        // set in.
        QVERIFY(m.FLblCoord->font().pixelSize() >= 11 || m.FLblCoord->font().pointSizeF() >= 8);

        // In, then out twice: one step below the starting zoom.
        const int zoom = m.FMapControl->Zoom();
        QTest::mouseClick(m.FBtnZoomIn, Qt::LeftButton);
        QCOMPARE(m.FMapControl->Zoom(), zoom + 1);
        QTest::mouseClick(m.FBtnZoomOut, Qt::LeftButton);
        QTest::mouseClick(m.FBtnZoomOut, Qt::LeftButton);
        QCOMPARE(m.FMapControl->Zoom(), zoom - 1);
        // The trailing space stops "Зум: 9" from also matching "Зум: 9x".
        QVERIFY(m.FLblCoord->text().contains(QStringLiteral("Зум: %1 ").arg(zoom - 1)));

        Dialogs::DialogScript script;
        const TGeoPoint before = m.FMapControl->Center();
        QTest::mouseClick(m.FBtnCenter, Qt::LeftButton);
        // With no fix yet, the centre button shows this one message and leaves the view where it
        // was.
        QCOMPARE(script.texts(), QStringList{QStringLiteral("GPS координаты ещё не получены. Проверьте разрешения и включите геолокацию.")});
        QCOMPARE(m.FMapControl->Center().Lat, before.Lat);
        const int shown = script.shown.size();
        // The objects button opens the object manager and shows no dialog.
        QTest::mouseClick(m.FBtnObjects, Qt::LeftButton);
        QVERIFY(m.ObjectManager()->isVisible());   // the object manager, no message
        QCOMPARE(script.shown.size(), shown);
    }

    // ---- position ----------------------------------------------------------------------------

    // A recorded NMEA log played through Qt's NMEA source: a fix, the fix lost, a jump.
    void positionFromNmeaLog()
    {
        // SimulationMode replays the log at its recorded timestamps; the log is a child of the
        // source and goes with it.
        auto *source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
        auto *log = new QFile(TestSupport::fixturePath(QStringLiteral("nmea/fix-lost-jump.nmea")), source);
        QVERIFY(log->open(QIODevice::ReadOnly));
        source->setDevice(log);
        QList<QGeoCoordinate> delivered;
        // Every position the source delivers is recorded, to compare against the track and to show
        // the lost fix is never delivered.
        connect(source, &QGeoPositionInfoSource::positionUpdated, this,
                [&delivered](const QGeoPositionInfo &i) { delivered.append(i.coordinate()); });
        MapRig rig(source);
        Tmaps &m = *rig.map;
        // Recording starts before any fix arrives, so the track can be compared with every
        // delivered fix.
        m.FMapControl->Tracker()->ResumeRecording();   // a track, as the recorder keeps it
        m.FMapControl->SetZoom(11);

        // The first fix can take many seconds in replay, hence 20 s.
        QTRY_VERIFY_WITH_TIMEOUT(m.FGPSLocation.Lat != 0, 20000);
        KV_COMPARE_NEAR(m.FGPSLocation.Lat, 55.7558, 1e-6);
        KV_COMPARE_NEAR(m.FGPSLocation.Lon, 37.6176, 1e-6);
        QVERIFY(m.FMapControl->Overlay()->HasPosition());

        // the jump, past the lost fix
        QTRY_VERIFY_WITH_TIMEOUT(m.FGPSLocation.Lat > 59, 20000);
        KV_COMPARE_NEAR(m.FGPSLocation.Lat, 59.9386, 1e-6);
        KV_COMPARE_NEAR(m.FGPSLocation.Lon, 30.3141, 1e-6);
        // A lost fix must not arrive as a coordinate; every delivered one is valid and north of
        // 55°.
        for (const QGeoCoordinate &c : delivered)   // the lost fix never came through as a place
            QVERIFY(c.isValid() && c.latitude() > 55);
        KV_COMPARE_NEAR(m.FMapControl->Overlay()->CurrentPos().Lat, 59.9386, 1e-6);
        const QList<TTrackPoint> &track = m.FMapControl->Tracker()->Points();
        // every fix the source delivered is in the track (the log opens with a lost fix, so the
        // first one comes after the recorder was switched on)
        QVERIFY(delivered.size() >= 2);
        QCOMPARE(track.size(), delivered.size());
        KV_COMPARE_NEAR(track.first().Position.Lat, 55.7558, 1e-6);
        // The first track point takes its elevation, 156 m, from the log itself.
        KV_COMPARE_NEAR(track.first().Elevation, 156.0, 1e-9);
        KV_COMPARE_NEAR(track.last().Position.Lat, 59.9386, 1e-6);

        // "C" now centres on the fix and zooms in to 15
        QTest::mouseClick(m.FBtnCenter, Qt::LeftButton);
        KV_COMPARE_NEAR(m.FMapControl->Center().Lat, 59.9386, 1e-6);
        KV_COMPARE_NEAR(m.FMapControl->Center().Lon, 30.3141, 1e-6);
        QCOMPARE(m.FMapControl->Zoom(), 15);
    }

    // A source that answers while it starts (Qt's NMEA source does, for a log opening with a
    // fix): the fix arrives before the map exists and is shown once it does.
    void fixWhileTheWindowIsMade()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("start.nmea"));
        const QByteArray all = TestSupport::readAll(TestSupport::fixturePath(QStringLiteral("nmea/fix-lost-jump.nmea")));
        QByteArray fixFirst;
        // Only the sentences stamped 12:00:00.00 and 12:00:01.00 UTC are kept, so the new log
        // starts with a fix that the source delivers as soon as it starts.
        for (const QByteArray &line : all.split('\n'))
            if (line.contains(",120000.00,") || line.contains(",120001.00,"))
                fixFirst += line + '\n';
        QVERIFY(TestSupport::writeRaw(log, fixFirst));
        auto *source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
        auto *file = new QFile(log, source);
        QVERIFY(file->open(QIODevice::ReadOnly));
        source->setDevice(file);
        MapRig rig(source);
        // The fix is delivered while Tmaps is still being built; the overlay must show it once the
        // window exists.
        QTRY_VERIFY(rig.map->FMapControl->Overlay()->HasPosition());
        KV_COMPARE_NEAR(rig.map->FGPSLocation.Lat, 55.7558, 1e-6);
    }

    // ---- the database points -----------------------------------------------------------------

    void databasePointsReplacedNotDoubled()
    {
        TPointsManager &db = TPointsManager::GetInstance();
        // Four points in zone 7, one of each type; the fifth has zone 0 and is expected to get no
        // map object.
        db.RestorePoint({1, ptKNP, QStringLiteral("КНП-1"), 6182332.655, 7413333.042, 150, 7});
        db.RestorePoint({2, ptOP, QStringLiteral("ОП-1"), 6170000, 7400000, 140, 7});
        db.RestorePoint({3, ptLandmark, QStringLiteral("Ориентир"), 6175000, 7405000, 130, 7});
        db.RestorePoint({4, ptTarget, QStringLiteral("Цель"), 6190000, 7420000, 120, 7});
        db.RestorePoint({5, ptTarget, QStringLiteral("Без зоны"), 6190000, 420000, 120, 0});
        MapRig rig;
        Tmaps &m = *rig.map;
        // "DB:своя" has the overlay prefix but no database record, so the overlay rebuild removes
        // it.
        auto mine = std::make_unique<TUserPoint>();
        mine->SetName(QStringLiteral("DB:своя"));
        m.FMapControl->UserLayer()->Add(std::move(mine));
        auto kept = std::make_unique<TUserPoint>();
        // Lower-case "db:" is not the overlay prefix, so this object stays.
        kept->SetName(QStringLiteral("db: не наша"));   // the prefix is case-sensitive
        m.FMapControl->UserLayer()->Add(std::move(kept));

        // Two calls in a row: the second replaces the first overlay, so each point appears once.
        m.ShowDatabasePoints();
        m.ShowDatabasePoints();
        // The kept object stays first; the four database points follow in database order, and the
        // zone-0 point is left out.
        QCOMPARE(objectNames(m), (QStringList{QStringLiteral("db: не наша"), QStringLiteral("DB: КНП-1"), QStringLiteral("DB: ОП-1"),
                                              QStringLiteral("DB: Ориентир"), QStringLiteral("DB: Цель")}));
        struct Look { TAlphaColor color; int icon; };
        // Colour and icon expected for KNP, OP, landmark and target, in the database order; the
        // colours are ARGB, such as 0xFFFF0000 for opaque red.
        const Look looks[] = {{0xFFFF0000u, 1}, {0xFF0000FFu, 0}, {0xFF008000u, 3}, {0xFFFFA500u, 5}};
        const auto &objects = m.FMapControl->UserLayer()->GetObjects();
        for (int i = 0; i < 4; ++i) {
            // Index i + 1 skips the kept object at position 0.
            const auto *p = dynamic_cast<const TUserPoint *>(objects[size_t(i) + 1].get());
            QVERIFY(p);
            QCOMPARE(p->Color(), looks[i].color);
            QCOMPARE(p->Icon(), looks[i].icon);
            QVERIFY(p->Visible());
            // back to the database's plane point
            const TPointRecord &rec = db.GetAllPoints()[i];
            // Converting the shown point back to the plane must land within 0.5 m of the stored X
            // and Y.
            const TPlaneCoord back = WGS84ToSK42Plane(p->Point().Lat, p->Point().Lon);
            KV_COMPARE_NEAR(back.X, rec.X, 0.5);
            KV_COMPARE_NEAR(back.Y, rec.Y, 0.5);
        }
        // the first point lies where PROJ puts it (the status-line test's same plane point)
        const auto *knp = dynamic_cast<const TUserPoint *>(objects[1].get());
        // 5e-5° is about five metres of latitude, enough for the plain datum shift against PROJ's
        // position of the same point.
        KV_COMPARE_NEAR(knp->Point().Lat, 55.7558, 5e-5);
        KV_COMPARE_NEAR(knp->Point().Lon, 37.6176, 5e-5);
    }

    // The overlay follows the database: after a change (once for many), and at opening when the
    // objects file kept an overlay of an earlier session; a map without one gets none at opening.
    void databaseOverlayFollowsChanges()
    {
        TPointsManager &db = TPointsManager::GetInstance();
        db.RestorePoint({1, ptKNP, QStringLiteral("КНП-1"), 6182332.655, 7413333.042, 150, 7});
        // Only the overlay's objects, those named with the "DB:" prefix.
        const auto overlay = [](const Tmaps &m) {
            QStringList names;
            for (const QString &n : objectNames(m))
                if (n.startsWith(QLatin1String("DB:")))
                    names << n;
            return names;
        };
        {
            MapRig rig;
            QCoreApplication::processEvents();
            // This map never showed the overlay before, so none is built at opening.
            QVERIFY(overlay(*rig.map).isEmpty());   // never shown: none at opening
            int added = 0;
            // Counts objects added to the layer, to show how many the rebuild adds.
            rig.map->FMapControl->UserLayer()->OnAdded = [&added](TUserObject *) { ++added; };
            // Points 2 to 40 make 39 changes; with KNP-1 the database holds 40.
            for (int i = 2; i <= 40; ++i)
                db.RestorePoint({i, ptTarget, QStringLiteral("Цель %1").arg(i), 6182000.0 + i, 7413000, 0, 7});
            QTRY_COMPARE(overlay(*rig.map).size(), 40);
            // Exactly 40 additions: the 39 changes cause one rebuild that adds each point once.
            QCOMPARE(added, 40);   // forty changes, one redraw
            // Deleting one record removes its object at the next rebuild: 39 left, and KNP-1 is
            // gone.
            db.DeletePoint(1);
            QTRY_COMPARE(overlay(*rig.map).size(), 39);
            QVERIFY(!overlay(*rig.map).contains(QStringLiteral("DB: КНП-1")));
        }   // closing keeps the overlay in the objects file

        // The objects file now holds the overlay of the closed session; the database is changed to
        // a single new point before the next window opens.
        db.ClearPoints();
        db.RestorePoint({7, ptOP, QStringLiteral("ОП-новая"), 6170000, 7400000, 140, 7});
        MapRig again;
        // The kept overlay makes the new window rebuild from the database, so only the new point
        // shows and the 39 old ones are gone.
        QTRY_COMPARE(overlay(*again.map), QStringList{QStringLiteral("DB: ОП-новая")});
    }

    // ---- polygons ----------------------------------------------------------------------------

    void polygonApi()
    {
        MapRig rig;
        Tmaps &m = *rig.map;
        // Created with new and handed to the map; the layer owns it from then on, and the test
        // never deletes it.
        auto *poly = new TUserPolygon;
        poly->SetName(QStringLiteral("Район 1"));
        poly->SetPoints({{55.70, 37.50}, {55.80, 37.50}, {55.80, 37.70}});
        m.AddPolygonObject(poly);
        // Adding the same pointer twice leaves one object, not two.
        m.AddPolygonObject(poly);   // already there: still one
        auto point = std::make_unique<TUserPoint>();
        m.FMapControl->UserLayer()->Add(std::move(point));
        QCOMPARE(m.GetPolygonObjects(), QList<TUserPolygon *>{poly});
        QCOMPARE(m.FMapControl->UserLayer()->Count(), 2);
        QVERIFY(m.HasObject(poly));
        // Adding a polygon saves the objects file at once.
        QVERIFY(TestSupport::readAll(objectsFile()).contains("Район 1"));

        // A polygon that is not on the layer; removing it, or nullptr, must leave both objects in
        // place.
        TUserPolygon foreign;   // never on the layer: left alone
        m.RemovePolygonObject(&foreign);
        m.RemovePolygonObject(nullptr);
        QCOMPARE(m.FMapControl->UserLayer()->Count(), 2);

        m.RemovePolygonObject(poly);
        QVERIFY(!m.HasObject(poly));
        QVERIFY(m.GetPolygonObjects().isEmpty());
        QVERIFY(!TestSupport::readAll(objectsFile()).contains("Район 1"));
        // After the first removal poly has been freed; this call may only compare the address, and
        // the count stays 1.
        m.RemovePolygonObject(poly);   // a pointer already freed is only compared, never used
        QCOMPARE(m.FMapControl->UserLayer()->Count(), 1);
    }

    // ---- full data ---------------------------------------------------------------------------

    void exportImportRoundTrip()
    {
        // Fractional X, Y and height, and a name with guillemets, so the export/import round trip
        // is checked to the last digit.
        TPointsManager::GetInstance().RestorePoint({7, ptOP, QStringLiteral("ОП «Север»"), 6180000.5, 7410000.25, 99.5, 7});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("backup.json"));
        QByteArray objectsBefore;
        {
            MapRig rig;
            auto *poly = new TUserPolygon;
            poly->SetName(QStringLiteral("Район"));
            poly->SetPoints({{55.7, 37.5}, {55.8, 37.5}, {55.8, 37.7}});
            rig.map->AddPolygonObject(poly);
            rig.map->FMapControl->SetCenter({51.5, 46.0});
            QString error;
            // Exported while the window is open, with a moved centre and one polygon.
            QVERIFY2(rig.map->ExportAllDataToJson(file, &error), qPrintable(error));
            // The objects array as text, compared byte for byte after the import.
            objectsBefore = QByteArray::fromStdString(rig.map->FMapControl->UserLayer()->ToJsonArray().dump());
        }
        const QByteArray bytes = TestSupport::readAll(file);
        // The file starts with the UTF-8 byte-order mark (EF BB BF) and four-space indentation,
        // with either CRLF or LF line ends.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF{\r\n    \"MapSettings\"") || bytes.startsWith("\xEF\xBB\xBF{\n    \"MapSettings\""));
        OJson root;
        QVERIFY(JsonFile::read(file, root));
        QStringList members;
        for (auto it = root.begin(); it != root.end(); ++it)
            members << QString::fromStdString(it.key());
        // Exactly the three members, in this order.
        QCOMPARE(members, (QStringList{"MapSettings", "PointsDB", "UserObjects"}));
        QStringList keys;
        for (auto it = root["MapSettings"].begin(); it != root["MapSettings"].end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys, (QStringList{"MapSource", "CacheMode", "MemCacheMB", "DiskCacheMB", "UseCache", "CoordFormat",
                                    "CoordSystemIndex", "LastCenterLat", "LastCenterLon", "LastZoom", "ShowUserObjects"}));

        // everything changed, then restored from the file
        cleanDocuments();
        TPointsManager::GetInstance().RestorePoint({1, ptKNP, QStringLiteral("другая"), 1, 2, 3, 0});
        MapRig rig;
        QString error;
        // The import restores the points, the objects and the saved centre.
        QVERIFY2(rig.map->ImportAllDataFromJson(file, &error), qPrintable(error));
        QCOMPARE(pointNames(), QStringList{QStringLiteral("ОП «Север»")});
        const TPointRecord p = TPointsManager::GetInstance().GetAllPoints().first();
        QCOMPARE(p.ID, 7);
        QCOMPARE(p.X, 6180000.5);
        QCOMPARE(p.Y, 7410000.25);
        // The restored objects serialise to exactly the bytes they had before the export.
        QCOMPARE(QByteArray::fromStdString(rig.map->FMapControl->UserLayer()->ToJsonArray().dump()), objectsBefore);
        KV_COMPARE_NEAR(rig.map->FMapControl->Center().Lat, 51.5, 1e-9);
    }

    void importRefusesWholeFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        // Each row breaks a copy of the same valid document in one place, and reason is a word the
        // error must contain.
        OJson noPoints = fullData("A", "A", 7);
        noPoints.erase("PointsDB");
        OJson noObjects = fullData("A", "A", 7);
        noObjects.erase("UserObjects");
        OJson badPoint = fullData("A", "A", 7);
        // A second point is appended and its Zone removed, so the first point is valid and only
        // the second is not.
        badPoint["PointsDB"].push_back(pointJson(2, ptOP, "B", 1, 2));
        badPoint["PointsDB"][1].erase("Zone");
        OJson badSetting = fullData("A", "A", 7);
        badSetting["MapSettings"]["LastZoom"] = "семь";
        OJson badObject = fullData("A", "A", 7);
        OJson broken = polygonJson("сломан");
        broken.erase("points");
        badObject["UserObjects"].push_back(broken);
        QTest::newRow("no PointsDB") << QByteArray::fromStdString(noPoints.dump()) << "PointsDB";
        QTest::newRow("no UserObjects") << QByteArray::fromStdString(noObjects.dump()) << "UserObjects";
        QTest::newRow("point without Zone") << QByteArray::fromStdString(badPoint.dump()) << "Zone";
        QTest::newRow("zoom as text") << QByteArray::fromStdString(badSetting.dump()) << "LastZoom";
        QTest::newRow("polygon without points") << QByteArray::fromStdString(badObject.dump()) << "points";
        QTest::newRow("array, not an object") << QByteArray("[1, 2]") << "объектом";
        // A truncated document; the empty reason matches any error text, but the file name is
        // still required.
        QTest::newRow("not JSON") << QByteArray("{\"MapSettings\": ") << "";
    }
    void importRefusesWholeFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        // The window's own state, a point, zoom 12 and a polygon, which a refused import must
        // leave as it is.
        TPointsManager::GetInstance().RestorePoint({1, ptKNP, QStringLiteral("своя"), 6180000, 7410000, 1, 7});
        writeIni({{"LastZoom", "12"}});
        MapRig rig;
        auto *poly = new TUserPolygon;
        poly->SetName(QStringLiteral("своя фигура"));
        rig.map->AddPolygonObject(poly);
        const QString file = docs(QStringLiteral("restore.json"));
        QVERIFY(TestSupport::writeRaw(file, text));
        // The settings file's bytes before the import; a refused import must not rewrite it at
        // all.
        const QByteArray iniBefore = TestSupport::readAll(settingsFile());

        QString error;
        // The whole file is refused: no point, object or setting from it is taken.
        QVERIFY(!rig.map->ImportAllDataFromJson(file, &error));
        QVERIFY2(error.contains(reason) && error.contains(QStringLiteral("restore.json")), qPrintable(error));
        QCOMPARE(pointNames(), QStringList{QStringLiteral("своя")});
        QCOMPARE(objectNames(*rig.map), QStringList{QStringLiteral("своя фигура")});
        QCOMPARE(TestSupport::readAll(settingsFile()), iniBefore);
        QCOMPARE(rig.map->FMapControl->Zoom(), 12);

        // A missing file fails with a non-empty error as well.
        QVERIFY(!rig.map->ImportAllDataFromJson(docs(QStringLiteral("missing.json")), &error));
        QVERIFY(!error.isEmpty());
    }

    void importSkipsUnknownKinds()
    {
        OJson data = fullData("A", "первая", 7);
        // An object with only a type the layer does not know.
        OJson odd = OJson::object();
        odd["type"] = "TUserCircle";
        data["UserObjects"].push_back(odd);
        // A valid polygon after the unknown one, so the import is shown to go on past it.
        data["UserObjects"].push_back(polygonJson("вторая"));
        const QString file = docs(QStringLiteral("restore.json"));
        QVERIFY(JsonFile::write(file, data, 4, true));
        MapRig rig;
        QString error;
        QVERIFY2(rig.map->ImportAllDataFromJson(file, &error), qPrintable(error));
        // The unknown object is skipped and the two polygons keep their order.
        QCOMPARE(objectNames(*rig.map), (QStringList{QStringLiteral("первая"), QStringLiteral("вторая")}));
        // The settings arrive as settingsJson wrote them: zoom 7, DM and cmCacheOnly.
        QCOMPARE(rig.map->FMapControl->Zoom(), 7);
        QCOMPARE(rig.map->FCoordFormat, QStringLiteral("DM"));
        QCOMPARE(rig.map->FCacheMode, cmCacheOnly);
    }

    // Opening the map never takes a member of the autosave over a newer file of its own.
    void autosaveNeverRevertsNewerFiles_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("own");   // "newer", "older", "missing"
        QTest::addColumn<bool>("fromAutosave");
        // Nine rows: each of the three members is newer, older or missing in its own file.
        for (const char *member : {"settings", "points", "objects"}) {
            QTest::addRow("%s newer", member) << member << "newer" << false;
            QTest::addRow("%s older", member) << member << "older" << true;
            QTest::addRow("%s missing", member) << member << "missing" << true;
        }
    }
    void autosaveNeverRevertsNewerFiles()
    {
        QFETCH(QString, member);
        QFETCH(QString, own);
        QFETCH(bool, fromAutosave);
        // own files: "B" everywhere, zoom 12
        writeIni({{"LastZoom", "12"}});
        TPointsManager::GetInstance().RestorePoint({1, ptKNP, QStringLiteral("B"), 6180000, 7410000, 1, 7});
        {
            // The objects file is written through a separate layer, since no window exists yet.
            TUserObjectManager layer;
            auto p = std::make_unique<TUserPolygon>();
            p->SetName(QStringLiteral("B"));
            layer.Add(std::move(p));
            QDir().mkpath(QFileInfo(objectsFile()).path());
            QVERIFY(layer.ExportToJsonFile(objectsFile()));
        }
        QVERIFY(JsonFile::write(autosaveFile(), fullData("A", "A", 7), 4, true));
        // The autosave is dated an hour back.
        const QDateTime saved = QDateTime::currentDateTime().addSecs(-3600);
        setModified(autosaveFile(), saved);
        const QString ownFile = member == QLatin1String("settings") ? settingsFile()
                                : member == QLatin1String("points") ? pointsFile() : objectsFile();
        for (const QString &f : {settingsFile(), pointsFile(), objectsFile()})
            setModified(f, saved.addSecs(60));   // the others are newer and stay
        if (own == QLatin1String("older"))
            setModified(ownFile, saved.addSecs(-60));
        else if (own == QLatin1String("missing"))
            QVERIFY(QFile::remove(ownFile));
        // The points manager keeps its points in memory and must read the changed file again.
        if (member == QLatin1String("points"))
            TPointsManager::GetInstance().Reload();

        Dialogs::DialogScript script;
        MapRig rig;
        // Choosing between the autosave and the own files shows no error.
        QVERIFY(script.texts(QStringLiteral("error")).isEmpty());
        const QString expected = fromAutosave ? QStringLiteral("A") : QStringLiteral("B");
        // Zoom 7 only when settings come from the autosave; in the other rows the settings file
        // stays newer and zoom stays 12.
        if (member == QLatin1String("settings"))
            QCOMPARE(rig.map->FMapControl->Zoom(), fromAutosave ? 7 : 12);
        else
            QCOMPARE(rig.map->FMapControl->Zoom(), 12);
        QCOMPARE(pointNames(), QStringList{member == QLatin1String("points") ? expected : QStringLiteral("B")});
        QCOMPARE(objectNames(*rig.map), QStringList{member == QLatin1String("objects") ? expected : QStringLiteral("B")});
    }

    void invalidAutosaveReportedOnce_data()
    {
        // Each row is an autosave that fails to load: a missing field, the wrong root type, or
        // cut-off text.
        QTest::addColumn<QByteArray>("text");
        OJson badPoint = fullData("A", "A", 7);
        badPoint["PointsDB"][0].erase("Name");
        OJson badObject = fullData("A", "A", 7);
        badObject["UserObjects"][0].erase("points");
        QTest::newRow("point without a name") << QByteArray::fromStdString(badPoint.dump());
        QTest::newRow("polygon without points") << QByteArray::fromStdString(badObject.dump());
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("cut short") << QByteArray("{\"MapSettings\": {");
    }
    void invalidAutosaveReportedOnce()
    {
        QFETCH(QByteArray, text);
        writeIni({{"LastZoom", "12"}});
        TPointsManager::GetInstance().RestorePoint({1, ptKNP, QStringLiteral("B"), 6180000, 7410000, 1, 7});
        QVERIFY(TestSupport::writeRaw(autosaveFile(), text));
        // Dated an hour ahead, so the autosave would be chosen over every own file if it were
        // readable.
        setModified(autosaveFile(), QDateTime::currentDateTime().addSecs(3600));   // newer than all
        Dialogs::DialogScript script;
        MapRig rig;
        // Exactly one error naming the autosave file, and no other dialog.
        QCOMPARE(script.texts(QStringLiteral("error")).size(), 1);
        QVERIFY(script.texts(QStringLiteral("error")).first().contains(QStringLiteral("Kelvora_autosave.json")));
        QCOMPARE(script.shown.size(), 1);
        // The own files are used: zoom 12 and point "B".
        QCOMPARE(rig.map->FMapControl->Zoom(), 12);
        QCOMPARE(pointNames(), QStringList{QStringLiteral("B")});
        // the unreadable file is kept before the close writes a new autosave
        const QStringList kept = QDir(AppPaths::documentsDir()).entryList({QStringLiteral("Kelvora_autosave.json.bad-*")});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(TestSupport::readAll(AppPaths::documentsDir() + QLatin1Char('/') + kept.first()), text);
    }

    // The autosave written at close comes back at the next opening.
    void closeWritesAutosaveAndFiles()
    {
        {
            MapRig rig;
            auto *poly = new TUserPolygon;
            poly->SetName(QStringLiteral("Р-1"));
            rig.map->AddPolygonObject(poly);
            rig.map->FMapControl->SetZoom(8);
        }
        QVERIFY(QFileInfo::exists(autosaveFile()));
        QVERIFY(QFileInfo::exists(objectsFile()));
        QVERIFY(QFileInfo::exists(settingsFile()));
        OJson root;
        QVERIFY(JsonFile::read(autosaveFile(), root));
        // The autosave keeps the zoom the window had when it closed, 8, and its one polygon.
        QCOMPARE(root["MapSettings"]["LastZoom"].get<int>(), 8);
        QCOMPARE(root["UserObjects"].size(), size_t(1));
        MapRig again;
        QCOMPARE(objectNames(*again.map), QStringList{QStringLiteral("Р-1")});
        QCOMPARE(again.map->FMapControl->Zoom(), 8);
    }

    void damagedObjectsFileKept()
    {
        QDir().mkpath(QFileInfo(objectsFile()).path());
        // A polygon without "points", which the objects loader refuses.
        const QByteArray damaged = "[{\"type\": \"TUserPolygon\", \"name\": \"x\"}]";
        QVERIFY(TestSupport::writeRaw(objectsFile(), damaged));
        Dialogs::DialogScript script;
        {
            MapRig rig;
            // One error at opening, starting with the objects loading message; the layer stays
            // empty.
            QCOMPARE(script.texts(QStringLiteral("error")).size(), 1);
            QVERIFY(script.lastText().startsWith(QStringLiteral("Ошибка загрузки объектов: ")));
            QCOMPARE(rig.map->FMapControl->UserLayer()->Count(), 0);
        }
        // The damaged file is kept beside the objects file as user_objects.json.bad-<suffix>,
        // holding exactly the damaged bytes.
        const QStringList kept = QDir(QFileInfo(objectsFile()).path()).entryList({QStringLiteral("user_objects.json.bad-*")});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(TestSupport::readAll(QFileInfo(objectsFile()).path() + QLatin1Char('/') + kept.first()), damaged);
    }

    // ---- long tap ----------------------------------------------------------------------------

    void longTapDialogAddsItsObject_data()
    {
        // Each row picks a menu item, and type is the TypeName the object it creates must have.
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("type");
        QTest::newRow("waypoint") << int(cmAddWaypoint) << "TUserPoint";
        QTest::newRow("figure") << int(cmDrawShape) << "TUserPolygon";
        QTest::newRow("tactical object: sector") << int(cmDrawSpecial) << "TUserSector";
    }
    void longTapDialogAddsItsObject()
    {
        QFETCH(int, item);
        QFETCH(QString, type);
        MapRig rig;
        Tmaps &m = *rig.map;
        m.resize(410, 650);
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        // The map control gets its own clock, separate from the rig's, so the press length can be
        // set without changing the elevation clock.
        qint64 tapClock = 1000;
        m.FMapControl->SetClock([&tapClock] { return tapClock; });
        // (205, 325) is the middle of the 410 × 650 window, so the tapped point is the map's
        // centre.
        const QPoint at(205, 325);
        QTest::mousePress(m.FMapControl, Qt::LeftButton, {}, at);
        // 700 ms between press and release counts as a long press and opens the context menu.
        tapClock += 700;   // held: a long press
        QTest::mouseRelease(m.FMapControl, Qt::LeftButton, {}, at);
        QVERIFY(m.ContextMenu());
        QVERIFY(m.ContextMenu()->Form());
        const TGeoPoint tapped = m.ContextMenu()->Point();
        KV_COMPARE_NEAR(tapped.Lat, m.FMapControl->Center().Lat, 1e-3);

        // Each item opens one dialog, listed by OpenDialogs.
        m.ContextMenu()->ItemClick(TContextMenuItem(item));
        QCOMPARE(m.OpenDialogs().size(), 1);
        QPointer<QWidget> dialog = m.OpenDialogs().first();
        QVERIFY(dialog->isVisible());
        const QString objectName = QStringLiteral("Объект %1").arg(item);
        // The three dialogs have different types, each with a name field; the special-object
        // dialog also needs the sector type chosen.
        if (auto *w = dynamic_cast<TFormAddWaypoint *>(dialog.data()))
            w->FEdtName->setText(objectName);
        else if (auto *f = dynamic_cast<TFormShape *>(dialog.data()))
            f->FEdtName->setText(objectName);
        else if (auto *sp = dynamic_cast<TFormSpecial *>(dialog.data())) {
            sp->FEdtName->setText(objectName);
            sp->FCBoxType->setCurrentIndex(stSector);
        } else
            QFAIL("not one of the three dialogs");
        // All three derive from TObjectDialog, whose OK button adds the object.
        dynamic_cast<TObjectDialog *>(dialog.data())->FBtnOk->click();
        // The dialog deletes itself after closing; QPointer turns null when it does.
        QTRY_VERIFY(dialog.isNull());   // frees itself when closed
        QCOMPARE(m.FMapControl->UserLayer()->Count(), 1);
        const TUserObject *added = m.FMapControl->UserLayer()->GetObjects().front().get();
        QCOMPARE(added->TypeName(), type);
        QCOMPARE(added->Name(), objectName);
        const TGeoPoint anchor = added->GetLabelAnchor();
        // The new object's label anchor lies within 0.1° of the tapped point.
        QVERIFY(std::abs(anchor.Lat - tapped.Lat) < 0.1 && std::abs(anchor.Lon - tapped.Lon) < 0.1);
        // The object is written to the objects file as soon as it is added.
        QVERIFY(TestSupport::readAll(objectsFile()).contains(objectName.toUtf8()));   // saved at once
    }

    // The long-tap item opens the map's one object manager, listing the layer.
    void menuItemOpensObjectManager()
    {
        Dialogs::DialogScript script;
        MapRig rig;
        rig.map->FMapControl->UserLayer()->Add(std::make_unique<TUserPoint>());
        // Opens the context menu at a point, as a long tap would.
        rig.map->MapShowContextMenu({55.75, 37.61});
        rig.map->ContextMenu()->ItemClick(cmManageObjects);
        TFormObjectManager *manager = rig.map->ObjectManager();
        QVERIFY(manager->isVisible());
        // The manager lists as many objects as the layer holds.
        QCOMPARE(manager->ObjectCount(), rig.map->FMapControl->UserLayer()->Count());
        QVERIFY(script.texts().isEmpty());
    }

    // "ℹ️ Информация о местности": the description gathered in the background from a loopback
    // Nominatim and Open-Meteo, shown in one message box; nothing once the window has gone.
    void locationInformation()
    {
        LocationServices services;
        Dialogs::DialogScript script;
        MapRig rig;
        rig.map->MapShowContextMenu({55.7539, 37.6208});
        rig.map->ContextMenu()->ItemClick(cmLocationInfo);
        QTRY_COMPARE_WITH_TIMEOUT(script.shown.size(), 1, 15000);
        QCOMPARE(script.shown.first().kind, QStringLiteral("message"));
        // The message lines are joined with CRLF.
        const QStringList lines = script.lastText().split(QStringLiteral("\r\n"));
        // Address from the Nominatim answer, sunrise and sunset and the moon phase from
        // Open-Meteo, height 0 m with no height file or elevation answer; declination and
        // vegetation come from the window's own data.
        QCOMPARE(lines, (QStringList{QStringLiteral("Координаты: 55.753900, 37.620800"),
                                     QStringLiteral("Адрес: Красная площадь, Москва, Россия"),
                                     QStringLiteral("Высота: 0 м"),
                                     QStringLiteral("Магнитное склонение: 11.9°"),
                                     QStringLiteral("Растительность: Смешанный лес"),
                                     QStringLiteral("Восход: 08:55  Закат: 15:57"),
                                     QStringLiteral("Фаза луны: 0.25")}));
        QVERIFY(rig.map->OpenDialogs().isEmpty());

        // the window closes while the next request waits for its answer
        services.http.setDelayMs(400);
        const int before = services.http.requestCount();
        rig.map->MapShowContextMenu({55.76, 37.62});
        rig.map->ContextMenu()->ItemClick(cmLocationInfo);
        // Waits until the new request has reached the server.
        QTRY_VERIFY(services.http.requestCount() > before);
        rig.map.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        // The late answer reaches no window, so still only the first message has been shown.
        QCOMPARE(script.shown.size(), 1);
    }

    void locationInformationFailingLookupShowsNothing()
    {
        // Nominatim answers "Unable to geocode".
        LocationServices services(true);
        Dialogs::DialogScript script;
        MapRig rig;
        rig.map->MapShowContextMenu({10.0, -30.0});
        rig.map->ContextMenu()->ItemClick(cmLocationInfo);
        QTRY_VERIFY(services.http.requestCount() > 0);
        QThreadPool::globalInstance()->waitForDone();
        // The busy sign disappears once the lookup fails, and no message is shown.
        QTRY_VERIFY(!rig.map->FBusySign->isVisible());
        QVERIFY(script.shown.isEmpty());
    }

    // Without a network: a busy sign while the request runs, then a message that says so.
    void locationInformationOffline()
    {
        // Nominatim is pointed at the closed port again here, so this test does not depend on what
        // an earlier test left.
        ServiceUrls::setBase(ServiceUrls::Nominatim, QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
        Dialogs::DialogScript script;
        MapRig rig;
        rig.map->resize(360, 640);
        rig.map->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.map.get()));
        rig.map->MapShowContextMenu({55.7539, 37.6208});
        rig.map->ContextMenu()->ItemClick(cmLocationInfo);
        // The busy sign is visible as soon as the item is clicked, before any answer.
        QVERIFY(rig.map->FBusySign && rig.map->FBusySign->isVisible());
        const QRect sign = rig.map->FBusySign->geometry();
        QVERIFY(rig.map->rect().contains(sign));
        // The sign sits inside the window and below the status bar.
        QVERIFY(sign.top() >= rig.map->FStatusBar->geometry().bottom());
        QTRY_COMPARE_WITH_TIMEOUT(script.shown.size(), 1, 15000);
        QCOMPARE(script.shown.first().kind, QStringLiteral("error"));
        // The offline failure is an error whose text starts with "Нет связи с сервисом.", and the
        // busy sign is hidden again.
        QVERIFY2(script.lastText().startsWith(QStringLiteral("Нет связи с сервисом.")), qPrintable(script.lastText()));
        QVERIFY(!rig.map->FBusySign->isVisible());
    }

    // "🌞 Положение светил" opens the astronomy window for the tapped point; it goes with the map.
    void astronomyWindow()
    {
        LocationServices services;
        Dialogs::DialogScript script;
        MapRig rig;
        rig.map->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.map.get()));
        rig.map->MapShowContextMenu({55.7539, 37.6208});
        rig.map->ContextMenu()->ItemClick(cmAstronomy);
        QCOMPARE(rig.map->OpenDialogs().size(), 1);
        QPointer<TFormAstronomy> form = dynamic_cast<TFormAstronomy *>(rig.map->OpenDialogs().first());
        QVERIFY(form);
        QVERIFY(form->isVisible());
        // The astronomy window opens for the tapped point.
        QCOMPARE(form->Location(), (TGeoPoint{55.7539, 37.6208}));
        // Sunrise is taken from the Open-Meteo forecast answer: 08:55.
        QTRY_COMPARE_WITH_TIMEOUT(form->FLblSunRise->text(), QStringLiteral("Восход: 08:55"), 10000);
        QCOMPARE(form->FLblMoonIllum->text(), QStringLiteral("Освещённость: 50%"));
        form->FBtnClose->click();
        // Closing the window frees it.
        QTRY_VERIFY(form.isNull());   // closing frees it

        rig.map->MapShowContextMenu({55.7539, 37.6208});
        rig.map->ContextMenu()->ItemClick(cmAstronomy);
        form = dynamic_cast<TFormAstronomy *>(rig.map->OpenDialogs().first());
        // Closing the map also closes and frees the astronomy window it opened.
        QVERIFY(rig.map->close());
        QTRY_VERIFY(form.isNull());
        QVERIFY(script.shown.isEmpty());
    }

    // "📥 Скачать район…": a window for the part of the map in view, from the map's zoom, on the
    // map's source and tile cache; it closes with the map.
    void downloadAreaOfTheView()
    {
        Dialogs::DialogScript script;
        MapRig rig;
        rig.map->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.map.get()));
        rig.map->FMapControl->SetCenter({55.75, 37.62});
        rig.map->FMapControl->SetZoom(12);
        rig.map->MapShowContextMenu({55.7539, 37.6208});
        rig.map->ContextMenu()->ItemClick(cmDownloadArea);
        QCOMPARE(rig.map->OpenDialogs().size(), 1);
        QPointer<TFormAreaDownload> form = dynamic_cast<TFormAreaDownload *>(rig.map->OpenDialogs().first());
        QVERIFY(form);
        QVERIFY(form->isVisible());
        const TMapViewport *view = rig.map->FMapControl->Viewport();
        // The view's corners in geographic coordinates, compared with the form's area to 1e-9.
        const TGeoPoint nw = view->ScreenToGeo(QPointF(0, 0));
        const TGeoPoint se = view->ScreenToGeo(QPointF(rig.map->FMapControl->width(), rig.map->FMapControl->height()));
        KV_COMPARE_NEAR(form->Area().North, nw.Lat, 1e-9);
        KV_COMPARE_NEAR(form->Area().West, nw.Lon, 1e-9);
        KV_COMPARE_NEAR(form->Area().South, se.Lat, 1e-9);
        KV_COMPARE_NEAR(form->Area().East, se.Lon, 1e-9);
        // The view centre 55.75 lies between the area's north and south edges.
        QVERIFY(form->Area().North > 55.75 && form->Area().South < 55.75);
        // The download starts at the map's zoom, 12.
        QCOMPARE(form->FZoomFrom->value(), 12);
        QVERIFY(form->FLblSource->text().contains(rig.map->FMapControl->MapSource().Name));
        // the tiles the map itself shows at that zoom are part of the count
        qint64 atZoom = 0;
        // The tiles of the area at zoom 12 only, the zoom the map shows.
        for (const TTileRange &r : TAreaDownload::TileRanges(form->Area(), 12, 12))
            atZoom += r.Count();
        // At least four tiles cover the view at zoom 12.
        QVERIFY(atZoom >= 4);
        // The form's total counts more zooms than 12, so it is larger than the zoom-12 share.
        QVERIFY(form->TileCount() > atZoom);
        QVERIFY(rig.map->close());
        QTRY_VERIFY(form.isNull());
        QVERIFY(script.shown.isEmpty());
    }

    // "Выделить на карте" in the download window: the window steps aside, a bar says what to do,
    // a drag over the map draws the area instead of moving the map, and the window comes back
    // with that area and its count; "Отмена" on the bar brings it back unchanged, and a drag too
    // short to mean an area is taken back.
    void downloadAreaDrawnOnTheMap()
    {
        Dialogs::DialogScript script;
        MapRig rig;
        Tmaps &m = *rig.map;
        m.resize(410, 650);
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        m.FMapControl->SetCenter({55.75, 37.62});
        m.FMapControl->SetZoom(12);
        m.MapShowContextMenu({55.75, 37.62});
        m.ContextMenu()->ItemClick(cmDownloadArea);
        QPointer<TFormAreaDownload> form = dynamic_cast<TFormAreaDownload *>(m.OpenDialogs().first());
        QVERIFY(form);
        // The area and count the form starts with, for checking that cancelling changes neither.
        const TGeoBounds visible = form->Area();
        const qint64 visibleCount = form->TileCount();
        QVERIFY(form->FBtnPickArea->isVisible());
        QVERIFY(form->FBtnPickArea->height() >= 44);

        // "Отмена" on the bar: back as it was
        QTest::mouseClick(form->FBtnPickArea, Qt::LeftButton);
        QVERIFY(!form->isVisible());
        QVERIFY(m.FAreaPickBar->isVisible());
        QVERIFY(m.FMapControl->PickingArea());
        QVERIFY(m.FAreaPickBar->geometry().top() >= m.FStatusBar->geometry().bottom());
        QVERIFY(m.FBtnAreaPickCancel->height() >= 44);
        // Cancel on the bar brings the form back with the same count and area.
        QTest::mouseClick(m.FBtnAreaPickCancel, Qt::LeftButton);
        QVERIFY(form->isVisible());
        QVERIFY(!m.FAreaPickBar->isVisible());
        QVERIFY(!m.FMapControl->PickingArea());
        QCOMPARE(form->TileCount(), visibleCount);
        QCOMPARE(form->Area().North, visible.North);

        // a drag: the rectangle, not a pan
        QTest::mouseClick(form->FBtnPickArea, Qt::LeftButton);
        QWidget *map = m.FMapControl;
        const TGeoPoint centre = m.FMapControl->Center();
        const TMapViewport *view = m.FMapControl->Viewport();
        // The expected corners are read before the drag, while the view is still the same.
        const TGeoPoint nw = view->ScreenToGeo(QPointF(100, 150)), se = view->ScreenToGeo(QPointF(300, 420));
        // too short: nothing yet
        QTest::mousePress(map, Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseMove(map, QPoint(208, 206));
        QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(208, 206));
        QVERIFY(m.FMapControl->PickingArea());
        QVERIFY(!form->isVisible());
        // from the south-east corner up to the north-west one
        QTest::mousePress(map, Qt::LeftButton, {}, QPoint(300, 420));
        QTest::mouseMove(map, QPoint(200, 300));
        QTest::mouseMove(map, QPoint(100, 150));
        QCOMPARE(m.FMapControl->PickRect(), QRectF(QPointF(100, 150), QPointF(300, 420)));
        QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(100, 150));
        QVERIFY(!m.FMapControl->PickingArea());
        QVERIFY(!m.FAreaPickBar->isVisible());
        QVERIFY(form->isVisible());
        // The view has not moved: in picking mode the drag draws the rectangle instead of panning.
        QCOMPARE(m.FMapControl->Center().Lat, centre.Lat);
        QCOMPARE(m.FMapControl->Center().Lon, centre.Lon);
        KV_COMPARE_NEAR(form->Area().North, nw.Lat, 1e-9);
        KV_COMPARE_NEAR(form->Area().West, nw.Lon, 1e-9);
        KV_COMPARE_NEAR(form->Area().South, se.Lat, 1e-9);
        KV_COMPARE_NEAR(form->Area().East, se.Lon, 1e-9);
        QVERIFY(form->FLblArea->text().startsWith(QStringLiteral("Выделенный район:")));
        // The form's count is recomputed for the chosen area over its zoom range, and is smaller
        // than the visible area's count.
        QCOMPARE(form->TileCount(), TAreaDownload::TileCount(TAreaDownload::TileRanges(
                                        form->Area(), form->FZoomFrom->value(), form->FZoomTo->value())));
        QVERIFY(form->TileCount() < visibleCount);

        // the map pans again
        QTest::mousePress(map, Qt::LeftButton, {}, QPoint(200, 300));
        QTest::mouseMove(map, QPoint(230, 330));
        QTest::mouseMove(map, QPoint(260, 360));
        QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(260, 360));
        QVERIFY(m.FMapControl->Center().Lat != centre.Lat);

        QVERIFY(m.close());
        QTRY_VERIFY(form.isNull());
        QVERIFY(script.shown.isEmpty());
    }

    // Closing the map closes what it opened, without asking about typed input, and takes no
    // object from a dialog it closed.
    void closingTheMapClosesItsDialogs()
    {
        Dialogs::DialogScript script;
        MapRig rig;
        Tmaps &m = *rig.map;
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        m.MapShowContextMenu({55.75, 37.61});
        // Two dialogs from two long taps, one for a waypoint and one for a figure.
        m.ContextMenu()->ItemClick(cmAddWaypoint);
        m.MapShowContextMenu({55.76, 37.62});
        m.ContextMenu()->ItemClick(cmDrawShape);
        QCOMPARE(m.OpenDialogs().size(), 2);
        QPointer<QWidget> first = m.OpenDialogs().first();
        QPointer<QWidget> second = m.OpenDialogs().last();
        // Text typed into the first dialog; closing the map must not ask about it.
        dynamic_cast<TFormAddWaypoint *>(first.data())->FEdtName->setText(QStringLiteral("набрано"));
        QVERIFY(m.close());
        // Both dialogs are freed, no confirmation was shown, and no object was added from them.
        QTRY_VERIFY(first.isNull() && second.isNull());
        QVERIFY(script.texts(QStringLiteral("confirm")).isEmpty());
        QVERIFY(!m.ContextMenu());
        QCOMPARE(m.FMapControl->UserLayer()->Count(), 0);
    }


    // ---- one map window ----------------------------------------------------------------------

    void ensureMapsKeepsOneWindow()
    {
        // Starts with no map window registered.
        QVERIFY(!maps());
        Tmaps *first = EnsureMaps();
        QVERIFY(first);
        QCOMPARE(maps(), first);
        // A second call returns the same window.
        QCOMPARE(EnsureMaps(), first);
        QVERIFY(!first->isVisible());
        // The window made by EnsureMaps is kept by the application and starts hidden.
        QVERIFY(first->KeptByApplication());
        first->show();
        QVERIFY(QTest::qWaitForWindowExposed(first));
        QPointer<Tmaps> guard(first);
        QVERIFY(first->close());
        // Delivers any pending deleteLater, so guard staying non-null shows close only hid the
        // window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard);   // hidden, not destroyed
        QVERIFY(!first->isVisible());
        QCOMPARE(maps(), first);
        // A kept window is only removed by deleting it, after which maps() returns null.
        delete first;
        QVERIFY(!maps());
    }

    void windowOfItsOwnClearsOnlyItself()
    {
        // A window made directly, not through EnsureMaps, registers itself as maps() and clears
        // that only on its own destruction.
        MapRig a;
        QCOMPARE(maps(), a.map.get());
        a.map.reset();
        QVERIFY(!maps());
    }
};

KV_TEST_MAIN(TestMapWindow)
#include "tst_mapwindow.moc"
