// Exchange files of user objects: round trips through every format, files that GDAL reads and
// writes, and hostile files that must end in a clear error.
#include "MapErrors.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "uGISFormats.h"
#include "uGeoFormats.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// Markup characters, double and single quotes and a comma, so every format's escaping is put to
// work.
const QString kPointName = QStringLiteral("КНП <&> \"1\", 'а'");
// An embedded newline, quotes and a comma; CSV has to quote this field and double its quotes.
const QString kPointDesc = QStringLiteral("строка 1\nстрока \"2\", конец");

// One of each kind: a point with awkward text, a closed polygon of 36 points, an open line of
// three, a sector and a ray (a line kind carrying its own centre).
TUserObjectList sampleObjects()
{
    TUserObjectList list;
    auto pt = std::make_unique<TUserPoint>();
    pt->SetName(kPointName);
    pt->SetDescription(kPointDesc);
    // Ten decimal places, checked to 1e-9 after each round trip.
    pt->SetPoint(TGeoPoint{55.7512345678, 37.6187654321});
    // Colour and hidden state come back only from CSV, GeoJSON and JSON; roundTrip checks them
    // just for those.
    pt->SetColor(0xFF00FF00u);
    pt->SetVisible(false);
    list.push_back(std::move(pt));

    auto poly = std::make_unique<TUserPolygon>();
    poly->SetName(QStringLiteral("Район"));
    QList<TGeoPoint> ring;
    for (int i = 0; i < 36; ++i)
        ring.append(TGeoPoint{55.0 + 0.01 * std::sin(i * M_PI / 18), 37.0 + 0.01 * std::cos(i * M_PI / 18)});
    poly->SetPoints(ring);
    list.push_back(std::move(poly));

    auto line = std::make_unique<TUserLine>();
    line->SetName(QStringLiteral("A"));
    // The negative longitude of the third point checks that the sign survives.
    line->SetPoints({TGeoPoint{54.1, 36.1}, TGeoPoint{54.2, 36.2}, TGeoPoint{54.3, -36.3}});
    list.push_back(std::move(line));

    auto sector = std::make_unique<TUserSector>();
    sector->SetName(QStringLiteral("Сектор"));
    sector->SetCenter(TGeoPoint{55.5, 37.5});
    sector->SetRadius(1000);
    list.push_back(std::move(sector));

    auto ray = std::make_unique<TUserRay>();
    ray->SetName(QStringLiteral("Луч"));
    ray->SetCenter(TGeoPoint{55.6, 37.6});
    // The ray's points are computed from its centre here; every format brings back two of them.
    ray->UpdatePoints();
    list.push_back(std::move(ray));
    return list;
}

// "Type name points closed" for each object, to compare whole results at once.
QStringList summary(const TUserObjectList &list)
{
    QStringList out;
    for (const auto &o : list) {
        QString s = o->TypeName() + QLatin1Char(' ') + o->Name();
        // The expected rows in roundTrip_data show that polygons and rays pass this cast and get
        // their point count and closed state as well.
        if (const auto *l = dynamic_cast<const TUserLine *>(o.get()))
            s += QStringLiteral(" %1 %2").arg(l->Points().size()).arg(l->Closed() ? "closed" : "open");
        out << s;
    }
    return out;
}

// Gives the first object with that exact name, or nullptr when there is none.
const TUserObject *findByName(const TUserObjectList &list, const QString &name)
{
    for (const auto &o : list)
        if (o->Name() == name)
            return o.get();
    return nullptr;
}

// Runs f and gives the message of the EAppError it throws, or "<no error>" when it throws nothing,
// so a comparison that fails prints a readable value; other exception types pass through.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EAppError &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// Runs a tool with a two-minute limit (120000 ms) and gives false on timeout; it is true only on a
// normal exit with code 0, and stdout is kept only when out is given.
bool runTool(const QString &tool, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(120000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

class TestFormats : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void jsonKeepsEveryField();
    void csvQuotesOnlyWhereNeeded();
    void xmlExportEscapes_data();
    void xmlExportEscapes();
    void gdalReadsOurFiles_data();
    void gdalReadsOurFiles();
    void hostileFiles_data();
    void hostileFiles();
    void oversizedCsvIsRefused();
    void refusedFormats_data();
    void refusedFormats();
    void safeFileName_data();
    void safeFileName();
    void copiesAreIndependent();
    void progressAndCancel();
};

// Each row lists, in order, what importing the exported sample gives back, summarised as in
// summary().
void TestFormats::roundTrip_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");
    const QString point = QStringLiteral("TUserPoint ") + kPointName;
    // GeoJSON turns the polygon into a closed line of 37 points, its first point repeated at the
    // end, and the sector into a point.
    QTest::newRow("GeoJSON") << "objects.geojson"
                             << QStringList{point, "TUserLine Район 37 closed", "TUserLine A 3 open",
                                            "TUserPoint Сектор", "TUserLine Луч 2 open"};
    // waypoints first, then tracks; the sector is left out
    QTest::newRow("GPX upper case") << "objects.GPX"
                                    << QStringList{point, "TUserLine Район 36 open", "TUserLine A 3 open",
                                                   "TUserLine Луч 2 open"};
    // the sector's placemark has no geometry
    QTest::newRow("KML") << "objects.kml"
                         << QStringList{point, "TUserLine Район 36 closed", "TUserLine A 3 open",
                                        "TUserLine Луч 2 open"};
    // Only the program's own JSON keeps the polygon, sector and ray types.
    QTest::newRow("JSON") << "objects.json"
                          << QStringList{point, "TUserPolygon Район 36 closed", "TUserLine A 3 open",
                                         "TUserSector Сектор", "TUserRay Луч 2 open"};
    // points first, then lines grouped by name
    QTest::newRow("CSV") << "objects.csv"
                         << QStringList{point, "TUserLine Район 36 open", "TUserLine A 3 open",
                                        "TUserLine Луч 2 open"};
}

void TestFormats::roundTrip()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    // CSV goes through TGISFormats and every other extension through TGeoFormats, both for export
    // and for import.
    const bool csv = file.endsWith(QLatin1String(".csv"));
    const TUserObjectList objects = sampleObjects();
    if (csv)
        TGISFormats::ExportObjects(path, objects);
    else
        TGeoFormats::ExportObjects(path, objects);
    const TUserObjectList back = csv ? TGISFormats::ImportObjects(path) : TGeoFormats::ImportObjects(path);
    QCOMPARE(summary(back), expected);

    // Every expected list starts with the point, so front() is safe to cast here.
    const auto *pt = dynamic_cast<const TUserPoint *>(back.front().get());
    QVERIFY(pt);
    KV_COMPARE_NEAR(pt->Point().Lat, 55.7512345678, 1e-9);
    KV_COMPARE_NEAR(pt->Point().Lon, 37.6187654321, 1e-9);
    const auto *a = dynamic_cast<const TUserLine *>(findByName(back, QStringLiteral("A")));
    QVERIFY(a);
    KV_COMPARE_NEAR(a->Points().at(2).Lat, 54.3, 1e-9);
    KV_COMPARE_NEAR(a->Points().at(2).Lon, -36.3, 1e-9);
    if (csv || file.endsWith(QLatin1String(".geojson")) || file.endsWith(QLatin1String(".json"))) {
        QCOMPARE(pt->Description(), kPointDesc);
        QCOMPARE(pt->Visible(), false);
        QCOMPARE(pt->Color(), 0xFF00FF00u);
    }
}

// Native JSON must start with a UTF-8 BOM, and each object, in the same order, must serialise
// identically after the round trip.
void TestFormats::jsonKeepsEveryField()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("all.json"));
    const TUserObjectList objects = sampleObjects();
    TGeoFormats::ExportObjects(path, objects);
    QVERIFY(TestSupport::readAll(path).startsWith(TextFile::utf8Bom()));
    const TUserObjectList back = TGeoFormats::ImportObjects(path);
    QCOMPARE(back.size(), objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        QCOMPARE(QString::fromStdString(back[i]->ToJson().dump()), QString::fromStdString(objects[i]->ToJson().dump()));
}

void TestFormats::csvQuotesOnlyWhereNeeded()
{
    const TUserObjectList objects = sampleObjects();
    // mid(3) drops the three bytes of the UTF-8 BOM; records are split on CRLF.
    const QString text = QString::fromUtf8(TGISFormats::ExportCsv(objects).mid(3));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.first(), QStringLiteral("Type,Name,Description,Lat,Lon,Order,Color,Visible"));
    // plain names stay bare, awkward ones are quoted with doubled quotes
    QVERIFY(text.contains(QStringLiteral("\r\nLine,A,,54.1000000000,36.1000000000,0,-16776961,True\r\n")));
    // The point's description keeps its raw newline inside quotes, so one record spans two
    // physical lines.
    QVERIFY(text.startsWith(QStringLiteral("Type,Name,Description,Lat,Lon,Order,Color,Visible\r\n"
                                           "Point,\"КНП <&> \"\"1\"\", 'а'\",\"строка 1\nстрока \"\"2\"\", конец\",")));
    // the reader honours quotes, also around a separator after spaces, and keeps text in quotes
    const QList<QStringList> rec = TGISFormats::SplitCsv(QStringLiteral(" a , \" b,\"\"c\"\" \" ,\r\n\r\nx"));
    QCOMPARE(rec.size(), 2);
    QCOMPARE(rec[0], (QStringList{"a", " b,\"c\" ", ""}));
    QCOMPARE(rec[1], QStringList{"x"});
}

void TestFormats::xmlExportEscapes_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("GPX") << "x.gpx";
    QTest::newRow("KML") << "x.kml";
}

void TestFormats::xmlExportEscapes()
{
    QFETCH(QString, file);
    TUserObjectList objects;
    auto pt = std::make_unique<TUserPoint>();
    // markup, an entity and a control character that XML cannot carry
    pt->SetName(QStringLiteral("</name><x>&amp;\x01]]>"));
    pt->SetPoint(TGeoPoint{1, 2});
    objects.push_back(std::move(pt));
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    TGeoFormats::ExportObjects(path, objects);
    // The file has to begin with an XML declaration and then parse with no error at all.
    QVERIFY(TestSupport::readAll(path).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QXmlStreamReader r(TestSupport::readAll(path));
    while (!r.atEnd())
        r.readNext();
    QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
    const TUserObjectList back = TGeoFormats::ImportObjects(path);
    QCOMPARE(back.size(), size_t(1));
    // On the way back only the control character is gone; "&amp;" returns as literal text.
    QCOMPARE(back[0]->Name(), QStringLiteral("</name><x>&amp;]]>"));
}

void TestFormats::gdalReadsOurFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QStringList>("layers");
    QTest::addColumn<int>("features");
    QTest::addColumn<int>("importedBack");
    // the sector: a point at 0, 0 in GeoJSON, left out of GPX, a placemark without geometry in KML
    QTest::newRow("GeoJSON") << "o.geojson" << "GeoJSON" << QStringList{} << 5 << 5;
    // GPX lists its layers explicitly, and the same list goes to ogr2ogr.
    QTest::newRow("GPX") << "o.gpx" << "GPX" << QStringList{"waypoints", "tracks"} << 4 << 4;
    // KML shows five features to GDAL, but the placemark without geometry is not imported, leaving
    // four.
    QTest::newRow("KML") << "o.kml" << "KML" << QStringList{} << 5 << 4;
}

void TestFormats::gdalReadsOurFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, driver);
    QFETCH(QStringList, layers);
    QFETCH(int, features);
    QFETCH(int, importedBack);
    if (QStandardPaths::findExecutable(QStringLiteral("ogrinfo")).isEmpty())
        QSKIP("GDAL's ogrinfo is not installed (scripts/setup.sh installs gdal-bin)");
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    const TUserObjectList objects = sampleObjects();
    TGeoFormats::ExportObjects(path, objects);

    QByteArray info;
    // -ro opens the file read-only and -al prints every layer with its features.
    QVERIFY(runTool(QStringLiteral("ogrinfo"), QStringList{"-ro", "-al", path} + layers, &info));
    const QString text = QString::fromUtf8(info);
    // ogrinfo starts each feature at the beginning of a line with "OGRFeature(", so counting those
    // lines counts the features.
    QCOMPARE(int(text.count(QRegularExpression(QStringLiteral("^OGRFeature\\("),
                                               QRegularExpression::MultilineOption))),
             features);
    for (const QString &name : {QStringLiteral("Район"), QStringLiteral("Луч"), QStringLiteral("A")})
        QVERIFY2(text.contains(QStringLiteral(" = ") + name + QLatin1Char('\n')), qPrintable(name));
    QVERIFY2(text.contains(kPointName), qPrintable(text.left(2000)));
    // WKT puts longitude before latitude, and all ten decimals must be written.
    QVERIFY(text.contains(QStringLiteral("POINT (37.6187654321 55.7512345678)")));

    // what GDAL writes from it comes back through our import
    const QString copy = dir.filePath(QStringLiteral("gdal_") + file);
    // GDAL rewrites the file in the same driver, and our import has to read GDAL's version.
    QVERIFY(runTool(QStringLiteral("ogr2ogr"), QStringList{"-f", driver, copy, path} + layers));
    const TUserObjectList back = TGeoFormats::ImportObjects(copy);
    QCOMPARE(int(back.size()), importedBack);
    const auto *pt = dynamic_cast<const TUserPoint *>(findByName(back, kPointName));
    QVERIFY(pt);
    KV_COMPARE_NEAR(pt->Point().Lat, 55.7512345678, 1e-9);
    const auto *a = dynamic_cast<const TUserLine *>(findByName(back, QStringLiteral("A")));
    QVERIFY(a);
    QCOMPARE(a->Points().size(), 3);
    KV_COMPARE_NEAR(a->Points().at(2).Lon, -36.3, 1e-9);
    const auto *area = dynamic_cast<const TUserLine *>(findByName(back, QStringLiteral("Район")));
    QVERIFY(area);
    // Only at least 36 points is required, since GDAL's copy may carry a closing point as well.
    QVERIFY(area->Points().size() >= 36);
}

void TestFormats::hostileFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // Each entity repeats the one before ten times: a is 10 characters, b is 100, and g would be
    // 10^7; the DOCTYPE has to be refused, naming the DTD, not expanded.
    const QByteArray bomb =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n<!ENTITY a \"aaaaaaaaaa\">\n"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n]>\n"
        "<gpx><wpt lat=\"1\" lon=\"2\"><name>&g;</name></wpt></gpx>\n";
    const QString dtd = QStringLiteral("объявление типа документа (DTD)");
    QTest::newRow("GPX entity bomb") << "b.gpx" << bomb << dtd;
    // The external entity is refused by that same DTD message.
    QTest::newRow("KML external entity")
        << "e.kml"
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE kml [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                      "<kml><Placemark><name>&x;</name><Point><coordinates>1,2</coordinates></Point></Placemark></kml>")
        << dtd;
    QTest::newRow("GPX truncated") << "t.gpx"
                                   << QByteArray("<?xml version=\"1.0\"?><gpx><wpt lat=\"1\" lon=\"2\"><name>a</na")
                                   << QStringLiteral("Файл GPX не является корректным XML");
    QTest::newRow("KML truncated")
        << "t.kml" << QByteArray("<kml><Document><Placemark><name>a</name><Point><coordinates>1,2</coordinates></Point>")
        << QStringLiteral("Файл KML не является корректным XML");
    QTest::newRow("KML without objects") << "n.kml" << QByteArray("<kml><Document/></kml>")
                                         << QStringLiteral("В файле KML нет объектов для импорта.");
    QTest::newRow("GPX not XML") << "x.gpx" << QByteArray("{\"gpx\": 1}")
                                 << QStringLiteral("Файл GPX не является корректным XML");
    QTest::newRow("GeoJSON unreadable") << "u.geojson" << QByteArray("{\"type\": \"FeatureCollection\", \"features\": [")
                                        << QStringLiteral("Файл GeoJSON не читается как JSON");
    QTest::newRow("GeoJSON not an object") << "a.geojson" << QByteArray("[1, 2]")
                                           << QStringLiteral("Файл GeoJSON должен содержать объект JSON");
    QTest::newRow("GeoJSON features a number") << "f.geojson" << QByteArray("{\"features\": 5}")
                                               << QStringLiteral("\"features\" должен быть массивом");
    QTest::newRow("GeoJSON feature a string") << "s.geojson" << QByteArray("{\"features\": [\"x\"]}")
                                              << QStringLiteral("Объект GeoJSON № 1 не является объектом JSON.");
    QTest::newRow("GeoJSON coordinates a string")
        << "c.geojson"
        << QByteArray("{\"features\": [{\"properties\": {\"name\": 5, \"color\": \"red\", \"visible\": \"yes\"},"
                      " \"geometry\": {\"type\": \"LineString\", \"coordinates\": \"1,2\"}}]}")
        << QStringLiteral("Объект GeoJSON № 1: \"coordinates\" должен быть массивом.");
    QTest::newRow("GeoJSON without properties")
        << "p.geojson" << QByteArray("{\"features\": [{\"geometry\": {\"type\": \"Point\", \"coordinates\": [1, 2]}}]}")
        << QStringLiteral("Объект GeoJSON № 1: нет члена \"properties\".");
    // 100000 nested '[' must end in the read error, like any other unreadable GeoJSON.
    QTest::newRow("GeoJSON deep nesting") << "d.geojson" << QByteArray(100000, '[')
                                          << QStringLiteral("Файл GeoJSON не читается как JSON");
    QTest::newRow("JSON not an array") << "o.json" << QByteArray("{\"type\": \"TUserPoint\"}")
                                       << QStringLiteral("Файл JSON должен содержать массив объектов.");
    // Only the word "points" is required in this message.
    QTest::newRow("JSON line without points") << "l.json" << QByteArray("[{\"type\": \"TUserLine\", \"points\": 3}]")
                                              << QStringLiteral("points");
    QTest::newRow("CSV open quote") << "q.csv" << QByteArray("Point,\"abc,d,1,2,0,0,True\r\n")
                                    << QStringLiteral("кавычки, открытые в строке 1, не закрыты");
    QTest::newRow("CSV bad boolean") << "b.csv" << QByteArray("Point,a,b,1,2,0,0,maybe\r\n")
                                     << QStringLiteral("значение видимости «maybe» не является логическим");
    // An empty file column means the path "missing.gpx", which is never written.
    QTest::newRow("missing file") << "" << QByteArray() << QStringLiteral("Файл не существует");
}

void TestFormats::hostileFiles()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(file.isEmpty() ? QStringLiteral("missing.gpx") : file);
    if (!file.isEmpty())
        QVERIFY(TestSupport::writeRaw(path, bytes));
    const bool csv = path.endsWith(QLatin1String(".csv"));
    // The import result is thrown away; only the message matters, and contains() lets it sit
    // inside a longer text.
    const QString error = errorOf([&] { csv ? TGISFormats::ImportObjects(path) : TGeoFormats::ImportObjects(path); });
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TestFormats::oversizedCsvIsRefused()
{
    // 100 MB of well-formed rows: refused by its size before anything is read
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    {
        // The inner block closes the file, flushing it, before the import reads it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray chunk;
        // The row is repeated until the chunk reaches 1 MiB; 100 such writes then reach 100 MiB,
        // beyond the 64 MB limit.
        while (chunk.size() < 1024 * 1024)
            chunk += "Point,Ориентир,,55.7500000000,37.6100000000,0,-16776961,True\r\n";
        for (qint64 written = 0; written < 100LL * 1024 * 1024; written += chunk.size())
            QCOMPARE(f.write(chunk), qint64(chunk.size()));
    }
    const QString error = errorOf([&] { TGISFormats::ImportObjects(path); });
    QVERIFY2(error.contains(QStringLiteral("слишком велик для импорта")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("не больше 64 МБ")), qPrintable(error));
}

void TestFormats::refusedFormats_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("exportError");
    QTest::addColumn<QString>("importError");
    QTest::newRow("GML") << "a.gml" << "Функция экспорта в GML еще не реализована"
                         << "Функция импорта из GML еще не реализована";
    QTest::newRow("OSM") << "a.OSM" << "Функция экспорта в OSM еще не реализована"
                         << "Функция импорта из OSM еще не реализована";
    QTest::newRow("Shapefile") << "a.shp"
                               << "Функция экспорта в Shapefile требует дополнительной библиотеки и пока не реализована"
                               << "Функция импорта из Shapefile пока не реализована";
    // The extension is echoed exactly as typed, in mixed case.
    QTest::newRow("txt as typed") << "a.TxT" << "Неподдерживаемый формат: .TxT" << "Неподдерживаемый формат: .TxT";
}

void TestFormats::refusedFormats()
{
    QFETCH(QString, file);
    QFETCH(QString, exportError);
    QFETCH(QString, importError);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    QCOMPARE(errorOf([&] { TGISFormats::ExportObjects(path, sampleObjects()); }), exportError);
    // A refused export must not leave a file behind.
    QVERIFY(!QFile::exists(path));
    // A one-byte file makes the import fail on its format, not on a missing file.
    QVERIFY(TestSupport::writeRaw(path, "x"));
    QCOMPARE(errorOf([&] { TGISFormats::ImportObjects(path); }), importError);
}

void TestFormats::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Точка 1" << "Точка 1";
    // Every reserved character becomes one underscore, so the result has the same length.
    QTest::newRow("reserved") << "a\\b/c:d*e?f\"g<h>i|j" << "a_b_c_d_e_f_g_h_i_j";
    QTest::newRow("control") << QStringLiteral("a\tb\nc\x7f") << "a_b_c_";
    // Dots stay while slashes go, so the result holds no directory separator.
    QTest::newRow("path escape") << "../../etc/passwd" << ".._.._etc_passwd";
    // An empty or all-blank name becomes "Object".
    QTest::newRow("empty") << "" << "Object";
    QTest::newRow("blank") << "   " << "Object";
}

void TestFormats::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(ObjectFormats::SafeFileName(name), expected);
}

void TestFormats::copiesAreIndependent()
{
    TUserObjectManager manager;
    TUserObjectList source = sampleObjects();
    // Add takes ownership, leaving the entries of source empty.
    for (auto &o : source)
        manager.Add(std::move(o));
    const TUserObjectList copies = ObjectFormats::CopyObjects(manager);
    QCOMPARE(copies.size(), size_t(manager.Count()));
    for (size_t i = 0; i < copies.size(); ++i) {
        // Distinct pointers with identical JSON.
        QVERIFY(copies[i].get() != manager.GetObjects()[i].get());
        QCOMPARE(QString::fromStdString(copies[i]->ToJson().dump()),
                 QString::fromStdString(manager.GetObjects()[i]->ToJson().dump()));
    }
    // the originals change (a paint moves a ray's points); the copies do not
    auto *ray = dynamic_cast<TUserRay *>(manager.GetObjects().back().get());
    const QList<TGeoPoint> before = dynamic_cast<const TUserLine *>(copies.back().get())->Points();
    ray->SetCenter(TGeoPoint{10, 10});
    ray->UpdatePoints();
    manager.GetObjects().front()->SetName(QStringLiteral("другое"));
    QCOMPARE(copies.front()->Name(), kPointName);
    // A tolerance of 0 means the copy's first ray point must match exactly.
    KV_COMPARE_NEAR(dynamic_cast<const TUserLine *>(copies.back().get())->Points().at(0).Lat, before.at(0).Lat, 0);
}

void TestFormats::progressAndCancel()
{
    TUserObjectList many;
    // A thousand objects give the progress callback enough steps for more than ten reports.
    for (int i = 0; i < 1000; ++i) {
        auto pt = std::make_unique<TUserPoint>();
        pt->SetName(QString::number(i));
        many.push_back(std::move(pt));
    }
    QTemporaryDir dir;
    for (const QString &file : {QStringLiteral("p.geojson"), QStringLiteral("p.gpx"), QStringLiteral("p.kml"),
                                QStringLiteral("p.json"), QStringLiteral("p.csv")}) {
        const QString path = dir.filePath(file);
        const bool csv = file.endsWith(QLatin1String(".csv"));
        // progress climbs to 100 without going back, on export and on import
        QList<int> seen;
        TFormatProgress progress;
        progress.OnProgress = [&](int p) { seen << p; };
        csv ? TGISFormats::ExportObjects(path, many, progress) : TGeoFormats::ExportObjects(path, many, progress);
        // Export progress must be reported more than ten times, never go down, and end at 100.
        QVERIFY2(seen.size() > 10 && seen.last() == 100 && std::is_sorted(seen.begin(), seen.end()), qPrintable(file));
        seen.clear();
        const TUserObjectList back = csv ? TGISFormats::ImportObjects(path, progress) : TGeoFormats::ImportObjects(path, progress);
        QCOMPARE(back.size(), many.size());
        QVERIFY2(seen.size() > 10 && seen.last() == 100 && std::is_sorted(seen.begin(), seen.end()), qPrintable(file));

        // a cancel raised half-way ends the export with an error and leaves the old file as it was
        const QByteArray old = TestSupport::readAll(path);
        std::atomic<bool> cancel{false};
        TFormatProgress cancelling;
        cancelling.Cancel = &cancel;
        // The flag is raised when progress reaches 50, so each run is cancelled half-way.
        cancelling.OnProgress = [&](int p) { if (p >= 50) cancel = true; };
        QCOMPARE(errorOf([&] { csv ? TGISFormats::ExportObjects(path, many, cancelling)
                                   : TGeoFormats::ExportObjects(path, many, cancelling); }),
                 QStringLiteral("Операция отменена."));
        // The cancelled export leaves the earlier file byte for byte as it was.
        QCOMPARE(TestSupport::readAll(path), old);
        // The flag is lowered again, so the import below is cancelled by its own progress reaching
        // 50.
        cancel = false;
        QCOMPARE(errorOf([&] { csv ? TGISFormats::ImportObjects(path, cancelling) : TGeoFormats::ImportObjects(path, cancelling); }),
                 QStringLiteral("Операция отменена."));
    }
}

KV_TEST_MAIN(TestFormats)
#include "tst_formats.moc"
