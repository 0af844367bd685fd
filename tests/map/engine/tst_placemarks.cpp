// Waypoints and routes: naming, proximity, the GPX / KML / GeoJSON / CSV readers against good, broken
// and hostile files, and the GPX / KML / GeoJSON exports read back by us and by GDAL's ogrinfo.
#include "MapErrors.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "uPlacemarks.h"
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

namespace {
// Resolves a name inside the placemarks fixture folder through TestSupport::fixturePath; the file
// need not exist, since several rows test a missing file.
QString fx(const QString &name)
{
    return TestSupport::fixturePath(QStringLiteral("placemarks/") + name);
}
// Joins waypoint names with '|' in list order, so one string comparison checks both names and
// order; an empty manager gives an empty string.
QString names(const TWaypointManager &m)
{
    QStringList out;
    for (const TWaypoint *w : m.Waypoints())
        out << w->Name();
    return out.join(QLatin1Char('|'));
}
// Feature counts per layer as ogrinfo reports them; empty when ogrinfo is not installed.
QMap<QString, int> ogrCounts(const QString &path, QString *log)
{
    QMap<QString, int> out;
    // With no ogrinfo on PATH an empty map is returned and log is left untouched.
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("ogrinfo"));
    if (exe.isEmpty())
        return out;
    QProcess p;
    // -ro opens read-only, -al covers every layer and -so prints only the summary, which holds the
    // "Layer name:" and "Feature Count:" lines parsed below.
    p.start(exe, {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-so"), path});
    // A run that has not finished after 60 s also returns an empty map, so the caller's layer
    // lookup fails instead of hanging.
    if (!p.waitForFinished(60000))
        return out;
    *log = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    static const QRegularExpression layer(QStringLiteral("^Layer name: (.+)$"), QRegularExpression::MultilineOption);
    static const QRegularExpression count(QStringLiteral("^Feature Count: (\\d+)$"), QRegularExpression::MultilineOption);
    // Each Feature Count is credited to the last layer name seen; a count before any layer name
    // would land under the empty key.
    QString current;
    for (const QString &line : log->split(QLatin1Char('\n'))) {
        // Lines are trimmed first so the anchored ^…$ patterns still match indented lines and
        // lines ending in \r.
        auto m = layer.match(line.trimmed());
        if (m.hasMatch())
            current = m.captured(1);
        auto c = count.match(line.trimmed());
        if (c.hasMatch())
            out[current] = c.captured(1).toInt();
    }
    // A non-zero exit status is stored under the extra key "!exit" next to whatever counts were
    // parsed, so the caller can fail and show the full log.
    if (p.exitCode() != 0)
        out[QStringLiteral("!exit")] = p.exitCode();
    return out;
}
}

// Qt Test case for TWaypointManager: each private slot is one test, and each slot ending in _data
// supplies the rows QTest runs the slot of the same name with.
class TestPlacemarks : public QObject
{
    Q_OBJECT
private slots:
    void defaultNamesAndIds();
    void findNearbyAndRoutes();
    void gpxImport_data();
    void gpxImport();
    void gpxImportContent();
    void gpxDeepAndLong();
    void gpxElementRules();
    void brokenXmlSaysWhere_data();
    void brokenXmlSaysWhere();
    void geoJsonImport_data();
    void geoJsonImport();
    void kmlImport_data();
    void kmlImport();
    void csvImport_data();
    void csvImport();
    void exportsReadBack();
    void exportLayout();
    void exportsOpenInOgrinfo_data();
    void exportsOpenInOgrinfo();
    void exportToUnwritablePlace();
};

void TestPlacemarks::defaultNamesAndIds()
{
    TWaypointManager m;
    m.AddWaypoint(TGeoPoint{1, 1}, QString());
    m.AddWaypoint(TGeoPoint{1, 2}, QString());
    auto *named = m.AddWaypoint(TGeoPoint{1, 3}, QStringLiteral("Ориентир"));
    m.AddWaypoint(TGeoPoint{1, 4}, QString());
    // Unnamed waypoints take WP- plus their id, and the named third waypoint still uses up id 3,
    // so the next unnamed one is WP-4, not WP-3.
    QCOMPARE(names(m), QStringLiteral("WP-1|WP-2|Ориентир|WP-4"));
    QCOMPARE(named->Id(), 3);
    QCOMPARE(named->Color(), 0xFF1565C0u);
    m.Clear();
    QCOMPARE(m.Waypoints().size(), 0);
    QCOMPARE(m.AddWaypoint(TGeoPoint{1, 1}, QString())->Name(), QStringLiteral("WP-5"));   // the counter goes on
    auto *w = m.Waypoints().first();
    w->SetElevation(12.5);
    w->SetIcon(wiCamp);
    // Clone gives an owned copy, held in unique_ptr so it is freed; the checks show the id and
    // creation time are carried over rather than renewed.
    std::unique_ptr<TWaypoint> c(w->Clone());
    QCOMPARE(c->Name(), w->Name());
    QCOMPARE(c->Id(), w->Id());
    QCOMPARE(c->Elevation(), 12.5);
    QCOMPARE(c->Icon(), wiCamp);
    QCOMPARE(c->CreatedAt(), w->CreatedAt());
    // RemoveWaypoint is given the manager's own pointer; w is not used after this call.
    m.RemoveWaypoint(w);
    QCOMPARE(m.Waypoints().size(), 0);
}

void TestPlacemarks::findNearbyAndRoutes()
{
    TWaypointManager m;
    auto *a = m.AddWaypoint(TGeoPoint{55, 37}, QStringLiteral("a"));
    m.AddWaypoint(TGeoPoint{55.001, 37}, QStringLiteral("b"));    // 111 m north
    auto *c = m.AddWaypoint(TGeoPoint{55, 37}, QStringLiteral("c"));
    // Radius 0 still finds points at exactly the same position, returned in insertion order: a
    // before c.
    QCOMPARE(m.FindNearby(TGeoPoint{55, 37}, 0), (QList<TWaypoint *>{a, c}));
    // b lies 0.001° of latitude away, about 111.2 m, so a 111 m radius leaves it out and 112 m
    // takes it in.
    QCOMPARE(m.FindNearby(TGeoPoint{55, 37}, 111).size(), 2);
    QCOMPARE(m.FindNearby(TGeoPoint{55, 37}, 112).size(), 3);

    TRoute *r = m.AddRoute(QStringLiteral("Марш"));
    QCOMPARE(r->Color(), 0xFF2E7D32u);
    QCOMPARE(r->TotalDistance(), 0.0);
    // An empty route's bounds are inverted (north -90, south 90, east -180, west 180), so min/max
    // updates let the first point set every edge.
    const TGeoBounds empty = r->GetBounds();
    QVERIFY(empty.North == -90 && empty.South == 90 && empty.East == -180 && empty.West == 180);
    r->AddPoint(TGeoPoint{0, 0});
    r->AddPoint(TGeoPoint{0, 1});
    r->AddPoint(TGeoPoint{-1, 1});
    // Two legs of one degree each: 0°→1° longitude along the equator, then 0°→-1° latitude;
    // 111319.49 m is one degree on a 6378137 m sphere, within 0.1 m.
    KV_COMPARE_NEAR(r->TotalDistance(), 2 * 111319.49, 0.1);
    const TGeoBounds b = r->GetBounds();
    QVERIFY(b.North == 0 && b.South == -1 && b.East == 1 && b.West == 0);
    m.RemoveRoute(r);
    QCOMPARE(m.Routes().size(), 0);
}

void TestPlacemarks::gpxImport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("error");   // part of the message when the import must fail
    QTest::newRow("waypoints and tracks") << "basic.gpx" << 9 << "";
    // A missing or empty file returns 0 without throwing; only malformed XML and entity
    // declarations throw.
    QTest::newRow("missing file") << "nothing-here.gpx" << 0 << "";
    QTest::newRow("empty file") << "empty.gpx" << 0 << "";
    QTest::newRow("names behind a namespace prefix") << "prefixed.gpx" << 1 << "";
    QTest::newRow("truncated") << "truncated.gpx" << 0 << "не является корректным XML";
    // The expected fragment is a word stem, so any inflected form of it in the message matches.
    QTest::newRow("billion laughs") << "billion_laughs.gpx" << 0 << "сущност";
    QTest::newRow("external entity") << "external_entity.gpx" << 0 << "сущност";
}

void TestPlacemarks::gpxImport()
{
    QFETCH(QString, file);
    QFETCH(int, count);
    QFETCH(QString, error);
    TWaypointManager m;
    QElapsedTimer t;
    t.start();
    // A row without an error fails if an exception reaches the catch; a row with one fails if the
    // import returns normally.
    try {
        QCOMPARE(m.ImportGPX(fx(file)), count);
        QVERIFY2(error.isEmpty(), "an error was expected");
    } catch (const EMapEngineError &e) {
        QVERIFY2(!error.isEmpty(), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(error), qPrintable(e.Message()));
        QCOMPARE(m.Waypoints().size(), 0);   // nothing half-imported
        QCOMPARE(m.Routes().size(), 0);
    }
    // Every row, the entity-expansion ones included, must finish within 5 s.
    QVERIFY(t.elapsed() < 5000);
    for (const TWaypoint *w : m.Waypoints())
        QVERIFY(!w->Name().contains(QLatin1String("root:")));   // no file content leaks in
}

void TestPlacemarks::gpxImportContent()
{
    TWaypointManager m;
    // A route already in the manager moves imported tracks to index 1 onward, and the default
    // track names then start at Track-1 instead of Track-0.
    m.AddRoute(QStringLiteral("existing"));
    QCOMPARE(m.ImportGPX(fx(QStringLiteral("basic.gpx"))), 9);
    QCOMPARE(names(m), QStringLiteral("КНП & \"Берёза\"|WP-2|no latitude"));
    const TWaypoint *w = m.Waypoints()[0];
    QCOMPARE(w->Position().Lat, 53.9);
    QCOMPARE(w->Position().Lon, 27.5667);
    QCOMPARE(w->Elevation(), 220.5);
    QCOMPARE(w->Description(), QStringLiteral("у опушки"));
    QCOMPARE(m.Waypoints()[1]->Elevation(), 0.0);   // unreadable elevation
    // A missing latitude reads as 0, but the waypoint is still imported.
    QCOMPARE(m.Waypoints()[2]->Position().Lat, 0.0);
    QCOMPARE(m.Routes().size(), 4);
    QCOMPARE(m.Routes()[1]->Name(), QStringLiteral("Track-1"));   // one route existed before
    QCOMPARE(m.Routes()[1]->Points().size(), 3);                  // both segments, (0, 0) kept
    QCOMPARE(m.Routes()[1]->Points()[0].Lat, 0.0);
    QCOMPARE(m.Routes()[2]->Name(), QStringLiteral("Track-2"));
    QCOMPARE(m.Routes()[3]->Name(), QStringLiteral("Марш"));
    QCOMPARE(m.Routes()[3]->Points().size(), 2);                   // unreadable latitude counts as 0

    TWaypointManager fresh;   // an empty manager names its first unnamed tracks Track-0, Track-1
    QFile f(fx(QStringLiteral("basic.gpx")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // ImportGPXFromStream reads from any open QIODevice and returns the same count as ImportGPX
    // does for the same file.
    QCOMPARE(fresh.ImportGPXFromStream(&f), 9);
    QCOMPARE(fresh.Routes()[0]->Name(), QStringLiteral("Track-0"));
    QCOMPARE(fresh.Routes()[1]->Name(), QStringLiteral("Track-1"));
}

void TestPlacemarks::gpxDeepAndLong()
{
    // 200 000 nested elements inside a waypoint and a name of 2 MB: read without trouble
    QByteArray doc = "<gpx><wpt lat=\"50\" lon=\"30\"><extensions>";
    // The deep nesting sits inside extensions, which the reader has to get past however deep they
    // go.
    doc += QByteArray("<a>").repeated(200000) + QByteArray("</a>").repeated(200000);
    doc += "</extensions><name>" + QByteArray(2 * 1024 * 1024, 'x') + "</name></wpt>";
    // 1e400 overflows a double, and NaN and inf are not finite; per the expected count of 1, these
    // two waypoints are not added.
    doc += "<wpt lat=\"1e400\" lon=\"-1e400\"/><wpt lat=\"NaN\" lon=\"inf\"/></gpx>";
    QBuffer buf(&doc);
    QVERIFY(buf.open(QIODevice::ReadOnly));
    TWaypointManager m;
    QElapsedTimer t;
    t.start();
    QCOMPARE(m.ImportGPXFromStream(&buf), 1);   // unreadable numbers are 0 and (0, 0) is skipped
    QVERIFY(t.elapsed() < 10000);
    // The 2 MiB name arrives whole, neither cut short nor refused.
    QCOMPARE(m.Waypoints()[0]->Name().size(), 2 * 1024 * 1024);
}

void TestPlacemarks::gpxElementRules()
{
    // the first name and elevation count; a waypoint counts only as a child of the root; routes,
    // points outside a segment and points inside points are not read
    TWaypointManager m;
    // 3 matches the one waypoint plus the two track points checked below.
    QCOMPARE(m.ImportGPX(fx(QStringLiteral("nesting.gpx"))), 3);
    QCOMPARE(names(m), QStringLiteral("first name wins"));
    QCOMPARE(m.Waypoints()[0]->Elevation(), 5.0);
    QCOMPARE(m.Waypoints()[0]->Description(), QString());
    QCOMPARE(m.Routes().size(), 1);
    QCOMPARE(m.Routes()[0]->Name(), QStringLiteral("t"));
    QCOMPARE(m.Routes()[0]->Points(), (QList<TGeoPoint>{TGeoPoint{1, 2}, TGeoPoint{5, 6}}));
}

void TestPlacemarks::brokenXmlSaysWhere_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("message");   // what the message starts with
    QTest::addColumn<QString>("where");     // what it ends with
    // Every XML failure message starts with this fixed prefix; rows that also name the fault
    // append the fault's own wording to it.
    const QString gpx = QStringLiteral("Файл GPX не является корректным XML: ");
    const QString kml = QStringLiteral("Файл KML не является корректным XML: ");
    QTest::newRow("GPX: end tag of another element")
        << "gpx" << QByteArray("<gpx>\n  <wpt lat=\"1\" lon=\"2\">\n    <name>a</wpt>\n</gpx>\n")
        << gpx + "нарушена разметка XML" << "(строка 3, столбец 17)";
    QTest::newRow("GPX: a second root")
        << "gpx" << QByteArray("<gpx>\n  <wpt lat=\"1\" lon=\"2\"/>\n</gpx>\n<gpx/>\n") << gpx << "(строка 4, столбец 6)";
    QTest::newRow("GPX: cut inside a track")
        << "gpx" << QByteArray("<gpx>\n<trk><trkseg>\n<trkpt lat=\"1\" lon=\"2\"/>\n<trkpt lat=\"3") << gpx << "(строка 4, столбец 13)";
    QTest::newRow("KML: an element inside the coordinates")
        << "kml" << QByteArray("<kml>\n<Placemark><Point>\n<coordinates>1,2<b/></coordinates>\n</Point></Placemark></kml>")
        << kml + "неожиданный элемент" << "(строка 3, столбец 20)";
    QTest::newRow("KML: cut inside a folder")
        << "kml" << QByteArray("<kml><Document>\n<Folder>\n<Placemark><name>cut</name>") << kml << "(строка 3, столбец 27)";
    // The refusal carries no line and column, so 'where' just repeats the end of the message.
    QTest::newRow("GPX: entities refused, no place given")
        << "gpx" << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [ <!ENTITY a \"b\"> ]>\n<gpx><wpt lat=\"1\" lon=\"2\"><name>&a;</name></wpt></gpx>")
        << "Файл GPX содержит объявление типа документа (DTD) или сущности; такие файлы не загружаются." << "не загружаются.";
}

void TestPlacemarks::brokenXmlSaysWhere()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, document);
    QFETCH(QString, message);
    QFETCH(QString, where);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.") + format);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(document);
    f.close();
    TWaypointManager m;
    try {
        // Either reader must throw; reaching QFAIL means the broken document was accepted.
        format == QLatin1String("gpx") ? m.ImportGPX(path) : m.ImportKML(path);
        QFAIL("the file was read as good");
    } catch (const EMapEngineError &e) {
        QVERIFY2(e.Message().startsWith(message), qPrintable(e.Message()));
        QVERIFY2(e.Message().endsWith(where), qPrintable(e.Message()));
        // the reader's own English reasons never reach the user
        QString rest = e.Message();
        // The format names are the only Latin letters allowed; once they are removed, any
        // remaining A–Z or a–z means untranslated parser text got through.
        for (const char *word : {"GPX", "KML", "XML", "DTD"})
            rest.remove(QLatin1String(word));
        QVERIFY2(!rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(e.Message()));
    }
    QCOMPARE(m.Waypoints().size(), 0);   // the records before the fault are not applied
    QCOMPARE(m.Routes().size(), 0);
}

void TestPlacemarks::geoJsonImport_data()
{
    QTest::addColumn<QString>("file");
    // A partly bad file keeps the features read before the fault and still throws, so 'added' and
    // 'names' describe what remains after the error.
    QTest::addColumn<int>("added");     // waypoints in the manager afterwards
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("names");
    QTest::newRow("points only") << "basic.geojson" << 2 << "" << "ОП-2|WP-2";
    QTest::newRow("text coordinates") << "text_coords.geojson" << 1 << "не являются числами" << "first";
    QTest::newRow("missing properties") << "no_properties.geojson" << 1 << "properties" << "first";
    QTest::newRow("missing features") << "no_features.geojson" << 0 << "features" << "";
    QTest::newRow("truncated") << "truncated.geojson" << 0 << "повреждён" << "";
    // A top-level array is neither an error nor a source of points: 0 and no exception, and a
    // missing file behaves the same way.
    QTest::newRow("top level array") << "array.geojson" << 0 << "" << "";
    QTest::newRow("missing file") << "none.geojson" << 0 << "" << "";
}

void TestPlacemarks::geoJsonImport()
{
    QFETCH(QString, file);
    QFETCH(int, added);
    QFETCH(QString, error);
    QFETCH(QString, names);
    TWaypointManager m;
    try {
        // When an error is expected, this comparison is never reached; the waypoint count below
        // checks what was kept.
        QCOMPARE(m.ImportGeoJSON(fx(file)), added);
        QVERIFY2(error.isEmpty(), "an error was expected");
    } catch (const EMapEngineError &e) {
        QVERIFY2(!error.isEmpty() && e.Message().contains(error), qPrintable(e.Message()));
    }
    QCOMPARE(m.Waypoints().size(), added);
    // "::names" selects the helper from the anonymous namespace, because the local QString 'names'
    // hides it.
    QCOMPARE(::names(m), names);
    if (file == QLatin1String("basic.geojson")) {
        QCOMPARE(m.Waypoints()[0]->Description(), QStringLiteral("огневая"));
        QCOMPARE(m.Waypoints()[0]->Position().Lat, 53.9);
        QCOMPARE(m.Waypoints()[0]->Position().Lon, 27.5667);
        QCOMPARE(m.Waypoints()[0]->Elevation(), 210.0);
    }
}

void TestPlacemarks::kmlImport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");   // name@lat,lon,ele|…
    QTest::addColumn<QString>("error");
    // KML stores lon,lat[,altitude] (see exportLayout); the expected strings list lat first, and a
    // missing altitude reads as 0.
    QTest::newRow("points in folders") << "folders.kml" << "ОП-1@53.91,27.55,205|WP-2@54.2,28.1,0" << "";
    // the last name counts, a later coordinates element overrides, placemarks count at any depth
    // and in any namespace, but not inside a placemark or a geometry collection
    QTest::newRow("element rules") << "nesting.kml" << "last name wins@5,4,3|outer@8,7,0|deep@12,11,13|any namespace@18,17,0" << "";
    QTest::newRow("truncated") << "truncated.kml" << "" << "не является корректным XML";
    QTest::newRow("billion laughs") << "billion_laughs.kml" << "" << "сущност";
    // A GPX file is well-formed XML with no placemarks, so the KML reader adds nothing and does
    // not throw.
    QTest::newRow("GPX is not KML") << "basic.gpx" << "" << "";
    QTest::newRow("empty") << "empty.gpx" << "" << "";
    QTest::newRow("missing") << "none.kml" << "" << "";
}

void TestPlacemarks::kmlImport()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QFETCH(QString, error);
    TWaypointManager m;
    try {
        // The return value is ignored here; the waypoint list itself is compared instead.
        m.ImportKML(fx(file));
        QVERIFY2(error.isEmpty(), "an error was expected");
    } catch (const EMapEngineError &e) {
        QVERIFY2(!error.isEmpty() && e.Message().contains(error), qPrintable(e.Message()));
    }
    QStringList got;
    for (const TWaypoint *w : m.Waypoints())
        got << QStringLiteral("%1@%2,%3,%4").arg(w->Name()).arg(w->Position().Lat).arg(w->Position().Lon).arg(w->Elevation());
    QCOMPARE(got.join(QLatin1Char('|')), expected);
    if (file == QLatin1String("folders.kml"))
        QCOMPARE(m.Waypoints()[0]->Description(), QStringLiteral("<b>батарея</b>"));
}

void TestPlacemarks::csvImport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("lat");
    QTest::addColumn<int>("lon");
    QTest::addColumn<int>("name");
    QTest::addColumn<bool>("skipHeader");
    QTest::addColumn<QString>("expected");   // name@lat,lon|…
    // Header row skipped; the expected list holds the rows that became waypoints, in file order.
    QTest::newRow("mixed separators") << "basic.csv" << 0 << 1 << 2 << true
                                      << "Пост@53.9,27.56|27@53,9|НП Север@54,27.7|tail@56,38";
    // With no name column, every added row gets a default name, WP-1 to WP-5, numbered in the
    // order the rows were added.
    QTest::newRow("no name column") << "basic.csv" << 0 << 1 << -1 << false
                                    << "WP-1@53.9,27.56|WP-2@53,9|WP-3@54,27.7|WP-4@55.1,37.2|WP-5@56,38";
    // The pole row has 91 in column 0: read as a latitude it is out of range and missing from the
    // rows above, but swapped it becomes a longitude and is accepted.
    QTest::newRow("columns swapped") << "basic.csv" << 1 << 0 << 2 << true
                                     << "Пост@27.56,53.9|27@9,53|НП Север@27.7,54|tail@38,56|pole@38,91";
    // The same first row, stored in a Windows-1251 file, must give the same Cyrillic name.
    QTest::newRow("ANSI file") << "cp1251.csv" << 0 << 1 << 2 << true << "Пост@53.9,27.56";
    // A missing file adds nothing and does not throw.
    QTest::newRow("missing file") << "none.csv" << 0 << 1 << 2 << true << "";
}

void TestPlacemarks::csvImport()
{
    QFETCH(QString, file);
    QFETCH(int, lat);
    QFETCH(int, lon);
    QFETCH(int, name);
    QFETCH(bool, skipHeader);
    QFETCH(QString, expected);
    TWaypointManager m;
    const int n = m.ImportCSV(fx(file), lat, lon, name, skipHeader);
    QStringList got;
    for (const TWaypoint *w : m.Waypoints())
        got << QStringLiteral("%1@%2,%3").arg(w->Name()).arg(w->Position().Lat).arg(w->Position().Lon);
    QCOMPARE(got.join(QLatin1Char('|')), expected);
    // The return value must equal the number of waypoints added, here into an empty manager.
    QCOMPARE(n, int(m.Waypoints().size()));
}

void TestPlacemarks::exportsReadBack()
{
    QTemporaryDir dir;
    TWaypointManager m;
    // The name has every XML-special character, and the description has a newline and "]]>", which
    // would close a CDATA section early, so each writer's escaping is exercised.
    auto *a = m.AddWaypoint(TGeoPoint{53.123456789012, 27.987654321098}, QStringLiteral("КНП <1> & \"2\""));
    a->SetDescription(QStringLiteral("строка\nвторая ]]> <b>"));
    a->SetElevation(212.25);
    // b has no name and gets the default WP-2, which is written and read back as an ordinary name.
    auto *b = m.AddWaypoint(TGeoPoint{-33.5, -70.25}, QString());
    // \x01 is not allowed in XML 1.0 text, so the GPX writer has to drop it (see the check below).
    m.AddWaypoint(TGeoPoint{10, 10}, QStringLiteral("bad\x01" "char"));

    const QString gpx = dir.filePath(QStringLiteral("w.gpx"));
    QVERIFY(m.ExportGPX(gpx));
    TWaypointManager g;
    QCOMPARE(g.ImportGPX(gpx), 3);
    QCOMPARE(g.Waypoints()[0]->Name(), a->Name());
    QCOMPARE(g.Waypoints()[0]->Description(), a->Description());
    // Twelve fractional digits survive the round trip, so the writer keeps full precision.
    QCOMPARE(g.Waypoints()[0]->Position().Lat, 53.123456789012);
    QCOMPARE(g.Waypoints()[0]->Elevation(), 212.25);
    QCOMPARE(g.Waypoints()[1]->Name(), QStringLiteral("WP-2"));
    QCOMPARE(g.Waypoints()[2]->Name(), QStringLiteral("badchar"));   // a control character is left out

    const QString geo = dir.filePath(QStringLiteral("w.geojson"));
    // ExportGeoJSON returns the written text as well as writing the file.
    const QString text = m.ExportGeoJSON(geo, {b, a});   // exactly these, in this order
    QVERIFY(text.startsWith(QStringLiteral("{\n  \"type\": \"FeatureCollection\"")));
    TWaypointManager j;
    QCOMPARE(j.ImportGeoJSON(geo), 2);
    QCOMPARE(j.Waypoints()[0]->Position().Lon, -70.25);
    QCOMPARE(j.Waypoints()[1]->Name(), a->Name());
    QCOMPARE(j.Waypoints()[1]->Description(), a->Description());
    // An empty path with no list still returns text holding all three waypoints; each feature adds
    // one "\"Feature\"" token, while "FeatureCollection" does not match it.
    QCOMPARE(m.ExportGeoJSON(QString()).count(QStringLiteral("\"Feature\"")), 3);

    const QString kml = dir.filePath(QStringLiteral("w.kml"));
    // Only a and b are written, so the KML import reads back exactly 2.
    QVERIFY(m.ExportKML(kml, {a, b}));
    TWaypointManager k;
    QCOMPARE(k.ImportKML(kml), 2);
    QCOMPARE(k.Waypoints()[0]->Name(), a->Name());
    QCOMPARE(k.Waypoints()[0]->Description(), a->Description());
    QCOMPARE(k.Waypoints()[0]->Elevation(), 212.25);
    QCOMPARE(k.Waypoints()[1]->Position().Lat, -33.5);
}

void TestPlacemarks::exportLayout()
{
    QTemporaryDir dir;
    TWaypointManager m;
    auto *w = m.AddWaypoint(TGeoPoint{53.9, 27.5}, QStringLiteral("Ноль"));
    // A fixed local time makes the <time> element predictable.
    w->SetCreatedAt(QDateTime(QDate(2024, 5, 1), QTime(14, 3, 9)));
    const QString gpx = dir.filePath(QStringLiteral("z.gpx")), kml = dir.filePath(QStringLiteral("z.kml"));
    m.ExportGPX(gpx);
    m.ExportKML(kml);
    QByteArray g, k;
    QVERIFY(TextFile::readBytes(gpx, g) && TextFile::readBytes(kml, k));
    // readBytes returns the raw bytes, byte order mark included, which these startsWith checks
    // rely on.
    QVERIFY(g.startsWith(TextFile::utf8Bom() + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    QVERIFY(k.startsWith(TextFile::utf8Bom() + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    QVERIFY(g.endsWith("</gpx>\n") && k.endsWith("</kml>\n"));
    QVERIFY(!g.contains("<ele>") && !g.contains("<desc>"));   // zero elevation, no description
    QVERIFY(g.contains("<gpx version=\"1.1\" creator=\"Kelvora\" xmlns=\"http://www.topografix.com/GPX/1/1\">"));
    // Two spaces of indent per level, and coordinates are printed without trailing zeros.
    QVERIFY(g.contains("\n  <wpt lat=\"53.9\" lon=\"27.5\">\n    <name>Ноль</name>\n"));
    // the GPX time is UTC: the local creation time converted
    const QString utc = QDateTime(QDate(2024, 5, 1), QTime(14, 3, 9)).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
    QVERIFY2(g.contains(("<time>" + utc + "</time>").toUtf8()), g.constData());
    // KML coordinates are lon,lat,altitude, and a zero elevation is still written as 0, while GPX
    // leaves out <ele>.
    QVERIFY(k.contains("<coordinates>27.5,53.9,0</coordinates>"));
    QVERIFY(k.contains("<name>Kelvora Waypoints</name>"));
    QVERIFY(k.contains("xmlns=\"http://www.opengis.net/kml/2.2\""));
    QVERIFY(!k.contains("<description>"));
}

void TestPlacemarks::exportsOpenInOgrinfo_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("layer");
    // Layer names as GDAL reports them: "waypoints" for GPX, the <name> of the KML container (see
    // exportLayout), and the file's base name for GeoJSON.
    QTest::newRow("GPX") << "gpx" << "waypoints";
    QTest::newRow("KML") << "kml" << "Kelvora Waypoints";
    QTest::newRow("GeoJSON") << "geojson" << "w";
}

void TestPlacemarks::exportsOpenInOgrinfo()
{
    QFETCH(QString, format);
    QFETCH(QString, layer);
#if defined(__SANITIZE_THREAD__)
    QSKIP("the thread sanitizer cannot start child processes: ogrinfo is run in the normal build");
#endif
    if (QStandardPaths::findExecutable(QStringLiteral("ogrinfo")).isEmpty())
        QSKIP("ogrinfo (gdal-bin) is not installed: the exported files cannot be checked by GDAL here");
    QTemporaryDir dir;
    TWaypointManager m;
    // Even indices get names full of XML-special characters, odd ones get default names, index 3
    // gets a description with & and <, and elevations rise in steps of 10.5.
    for (int i = 0; i < 7; ++i) {
        auto *w = m.AddWaypoint(TGeoPoint{53.9 + i * 0.01, 27.5 - i * 0.02}, i % 2 ? QString() : QStringLiteral("Точка <%1> & \"к\"").arg(i));
        w->SetElevation(i * 10.5);
        if (i == 3)
            w->SetDescription(QStringLiteral("описание & <тег>"));
    }
    const QString path = dir.filePath(QStringLiteral("w.") + format);
    if (format == QLatin1String("gpx"))
        m.ExportGPX(path);
    else if (format == QLatin1String("kml"))
        m.ExportKML(path);
    else
        m.ExportGeoJSON(path);
    QString log;
    const auto counts = ogrCounts(path, &log);
    // A non-zero exit fails with ogrinfo's output; a missing layer gives -1, which also fails
    // against 7.
    QVERIFY2(!counts.contains(QStringLiteral("!exit")), qPrintable(log));
    QVERIFY2(counts.value(layer, -1) == 7, qPrintable(log));
}

void TestPlacemarks::exportToUnwritablePlace()
{
    TWaypointManager m;
    m.AddWaypoint(TGeoPoint{1, 1}, QString());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plain-file"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString bad = file + QStringLiteral("/w.gpx");   // a file cannot hold a folder
    // ExportGPX and ExportKML usually report through a bool, yet a path that cannot be opened has
    // to throw EMapEngineError, and so does ExportGeoJSON.
    QVERIFY_THROWS_EXCEPTION(EMapEngineError, m.ExportGPX(bad));
    QVERIFY_THROWS_EXCEPTION(EMapEngineError, m.ExportKML(bad));
    QVERIFY_THROWS_EXCEPTION(EMapEngineError, m.ExportGeoJSON(bad));
}

KV_TEST_MAIN(TestPlacemarks)
#include "tst_placemarks.moc"
