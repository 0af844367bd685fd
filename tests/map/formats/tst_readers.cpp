// The readers of the exchange files on their own: each format into records from a small fixture,
// the one DTD rule for GPX and KML, broken XML with its line and column, empty input, features
// that cannot be read, and the delimited-text layouts.
#include "GeoReaders.h"
#include "TestSupport.h"
#include <QFile>

namespace {

// Reads a fixture from the placemarks folder. When the file cannot be opened it returns a marker
// text instead of nothing, so a missing fixture shows up in the comparison as a reader fault or a
// wrong summary, not as empty input.
QByteArray fixture(const QString &name)
{
    QFile f(TestSupport::fixturePath(QStringLiteral("placemarks/") + name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing fixture>");
}

// Prints ten significant digits in 'g' form. So 27.5667 stays as written, a whole 55 prints as 55,
// and 1e300 prints as 1e+300, which is how the expectations spell such values.
QString number(double v) { return QString::number(v, 'g', 10); }

// One line per feature: "Kind:name|description [lat,lon,ele@time …] [next part]" and the flags.
QStringList summary(const TGeoFileContents &c)
{
    // Indexed by int(f.Kind), so this order has to follow the TGeoKind values from 0 to 5.
    static const char *kinds[] = {"None", "Point", "Line", "Polygon", "Track", "Route"};
    QStringList out;
    for (const TGeoFeature &f : c.Features) {
        // An empty name leaves nothing after the colon, as in "Point: [54.1,28.2]".
        QString s = QLatin1String(kinds[int(f.Kind)]) + QLatin1Char(':') + f.Name;
        // The bar and the description appear only for a non-empty description, so an empty one and
        // a missing one look the same here.
        if (!f.Description.isEmpty())
            s += QLatin1Char('|') + f.Description;
        // Each part becomes one bracketed group. A track with two segments shows two groups, and a
        // feature with no parts shows none, as "None:bad" does.
        for (const auto &part : f.Parts) {
            QStringList vertices;
            for (const TGeoVertex &v : part) {
                QString t = number(v.Position.Lat) + QLatin1Char(',') + number(v.Position.Lon);
                // Elevation is optional: an absent one adds nothing, while a present zero prints
                // as ",0".
                if (v.Elevation)
                    t += QLatin1Char(',') + number(*v.Elevation);
                // The time is converted to UTC before printing, so it always ends in Z whatever
                // zone the reader attached.
                if (v.Time.isValid())
                    t += QLatin1Char('@') + v.Time.toUTC().toString(Qt::ISODate);
                vertices << t;
            }
            s += QStringLiteral(" [") + vertices.join(QLatin1Char(' ')) + QLatin1Char(']');
        }
        // Marks a feature read from inside a collection geometry, as in "in a collection [4,3]
        // multi" among the KML rules.
        if (f.InCollection)
            s += QStringLiteral(" multi");
        // Prints the colour in hex without padding, so 0xFF0000FF gives c=ff0000ff and a zero
        // colour gives c=0.
        if (f.Color)
            s += QStringLiteral(" c=%1").arg(*f.Color, 0, 16);
        if (f.Visible)
            s += QStringLiteral(" v=%1").arg(int(*f.Visible));
        // Features from the JSON array reader carry their source object. Only its "type" member is
        // shown, for example native=TUserPoint.
        if (!f.Native.is_null())
            s += QStringLiteral(" native=") + JsonFile::str(f.Native, "type");
        out << s;
    }
    // The contents' flags come after all features, so an expectation lists them last.
    if (c.Empty)
        out << QStringLiteral("empty");
    // A fault is reported without throwing. The reader keeps the features read before it, and the
    // summary ends with its message, as the unreadableFeature rows show.
    if (c.Fault)
        out << QStringLiteral("fault: ") + c.Fault->Message();
    return out;
}

// Picks the reader by the data row's format tag. The tag is not a file extension, which is how
// "objects.csv" and "columns.csv" name two CSV layouts.
TGeoFileContents readAs(const QString &format, const QByteArray &bytes)
{
    // No one watches this tracker; only the result of Read matters.
    FormatFiles::TProgressTracker none;
    if (format == QLatin1String("gpx"))
        return TGpxReader().Read(bytes, none);
    if (format == QLatin1String("kml"))
        return TKmlReader().Read(bytes, none);
    if (format == QLatin1String("geojson"))
        return TGeoJsonReader().Read(bytes, none);
    if (format == QLatin1String("json"))
        return TJsonArrayReader().Read(bytes, none);
    // The layout with the Type column, as in the program's own object files.
    if (format == QLatin1String("objects.csv"))
        return TCsvReader(TCsvLayout::Objects()).Read(bytes, none);
    // as the waypoints read a delimited text: latitude, longitude, name, a header
    return TCsvReader(TCsvLayout::Columns(0, 1, 2, true)).Read(bytes, none);
}

// Returns the message of an EFormatError thrown while reading, optionally copying the exception
// out so the caller can check its place. When nothing is thrown it returns a marker that no
// expected message equals, so the comparison fails with readable output.
QString errorOf(const QString &format, const QByteArray &bytes, EFormatError *out = nullptr)
{
    try {
        readAs(format, bytes);
    } catch (const EFormatError &e) {
        if (out)
            *out = e;
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

class TestReaders : public QObject
{
    Q_OBJECT
private slots:
    void fixtures_data();
    void fixtures();
    void dtdRefused_data();
    void dtdRefused();
    void brokenXmlSaysWhere_data();
    void brokenXmlSaysWhere();
    void emptyInput_data();
    void emptyInput();
    void unreadableFeature_data();
    void unreadableFeature();
    void deepNesting();
    void csvText_data();
    void csvText();
};

void TestReaders::fixtures_data()
{
    // format selects the reader through readAs, file is looked up under placemarks, and expected
    // is the exact list of summary lines.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");
    // waypoints, then routes, then tracks; every segment; a coordinate that does not read is 0,
    // an elevation that does not read is none
    QTest::newRow("GPX") << "gpx" << "basic.gpx"
                         << QStringList{"Point:КНП & \"Берёза\"|у опушки [53.9,27.5667,220.5]",
                                        "Point:Null Island [0,0]",
                                        "Point: [54.1,28.2]",
                                        "Point:beyond the pole [95,28.2]",
                                        "Point:no latitude [0,28.3]",
                                        "Route:route is not read [1,1]",
                                        "Track: [0,0@2024-05-01T10:00:00Z 53.91,27.57] [53.92,27.58]",
                                        "Track: [53.93,27.59]",
                                        "Track:Марш [0,27 53.94,27.6]"};
    // the first name and elevation; only the root's children, only trkpt in a segment
    QTest::newRow("GPX element rules") << "gpx" << "nesting.gpx"
                                       << QStringList{"Point:first name wins [10,20,5]", "Route:route [1,1]",
                                                      "Track:t [1,2 5,6]"};
    // The point is expected as from an unprefixed file, so a namespace prefix on the elements
    // changes nothing in what is read.
    QTest::newRow("GPX behind a namespace prefix") << "gpx" << "prefixed.gpx" << QStringList{"Point:prefixed [50,30]"};
    // placemarks in folders; a geometry whose coordinates do not read is none
    QTest::newRow("KML") << "kml" << "folders.kml"
                         << QStringList{"Point:ОП-1|<b>батарея</b> [53.91,27.55,205]", "Line:line [2,1 4,3]",
                                        "Point: [54.2,28.1]", "None:bad", "None:huge", "Point:pole [95,20]"};
    // the last name; a later coordinates element corrects the point but keeps its elevation; a
    // placemark inside a placemark is not one of its own; any depth, any namespace
    QTest::newRow("KML element rules") << "kml" << "nesting.kml"
                                       << QStringList{"Point:last name wins|abc [5,4,3]", "Point:outer [8,7]",
                                                      "Point:in a collection [4,3] multi", "None:not numbers",
                                                      "Point:deep [12,11,13]", "Point:any namespace [18,17]"};
    // null geometry and a position of one member give no geometry
    QTest::newRow("GeoJSON") << "geojson" << "basic.geojson"
                             << QStringList{"Point:ОП-2|огневая [53.9,27.5667,210]", "Point: [54,28]",
                                            "Line:line [2,1 4,3]", "None:no geometry", "None:short",
                                            "Point:far away [54,1e+300]"};
    // Elements of a JSON array become features with no kind and no geometry, keeping only their
    // source object. An unknown type such as TUnknown is kept all the same.
    QTest::newRow("JSON array") << "json" << "objects.json"
                                << QStringList{"None: native=TUserPoint", "None: native=TUserSector",
                                               "None: native=TUnknown"};
    // points in order, then the lines by name; an unknown type and a short row are left out
    QTest::newRow("CSV of objects") << "objects.csv" << "objects.csv"
                                    << QStringList{"Point:КНП, \"1\"|у опушки [53.9,27.5] c=ff0000ff v=1",
                                                   "None:no place c=0 v=1",
                                                   "Line:Марш [54.1,28.1 54.2,28.2] c=ffff0000 v=0"};
    // any of , ; tab; quotes honoured; a separator ending a row opens no field
    QTest::newRow("CSV by columns") << "columns.csv" << "basic.csv"
                                    << QStringList{"Point:Пост [53.9,27.56]", "Point:27 [53,9]",
                                                   "Point:НП \"Север\" [54,27.7]", "None:bad",
                                                   "Point:tail [56,38]", "Point:pole [91,38]", "None:huge"};
}

void TestReaders::fixtures()
{
    QFETCH(QString, format);
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    // The whole list is compared, so the order of features, their count and every flag must match.
    QCOMPARE(summary(readAs(format, fixture(file))), expected);
}

void TestReaders::dtdRefused_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    // Both bodies refer to &a;. The "undeclared entity" rows use a body with no declaration at
    // all, so they test the reference on its own.
    const QByteArray gpxBody = "<gpx><wpt lat=\"1\" lon=\"2\"><name>&a;</name></wpt></gpx>";
    const QByteArray kmlBody = "<kml><Placemark><name>&a;</name><Point><coordinates>1,2</coordinates></Point></Placemark></kml>";
    QTest::newRow("GPX internal entity") << "gpx" << "<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY a \"b\">]>" + gpxBody;
    QTest::newRow("GPX external entity") << "gpx" << fixture(QStringLiteral("external_entity.gpx"));
    QTest::newRow("GPX entity bomb") << "gpx" << fixture(QStringLiteral("billion_laughs.gpx"));
    // Even a DOCTYPE that declares no entity is refused.
    QTest::newRow("GPX bare DOCTYPE") << "gpx" << QByteArray("<!DOCTYPE gpx><gpx><wpt lat=\"1\" lon=\"2\"/></gpx>");
    // An entity reference with no DTD anywhere gets the same refusal as a declared one, not a
    // markup error.
    QTest::newRow("GPX undeclared entity") << "gpx" << gpxBody;
    QTest::newRow("KML internal entity") << "kml" << "<?xml version=\"1.0\"?><!DOCTYPE kml [<!ENTITY a \"b\">]>" + kmlBody;
    QTest::newRow("KML external entity")
        << "kml" << "<?xml version=\"1.0\"?><!DOCTYPE kml [<!ENTITY a SYSTEM \"file:///etc/passwd\">]>" + kmlBody;
    QTest::newRow("KML entity bomb") << "kml" << fixture(QStringLiteral("billion_laughs.kml"));
    QTest::newRow("KML bare DOCTYPE")
        << "kml" << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE kml SYSTEM \"kml.dtd\"><kml/>");
    // A reference inside an attribute value is caught the same way as one in text.
    QTest::newRow("KML undeclared entity in an attribute") << "kml" << QByteArray("<kml><Placemark id=\"&a;\"/></kml>");
}

void TestReaders::dtdRefused()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    // e starts with an empty message, so HasPlace can be read after errorOf even if no exception
    // was copied in.
    EFormatError e(QString{});
    // The message names the format in capitals, so "gpx" gives GPX.
    QCOMPARE(errorOf(format, bytes, &e),
             QStringLiteral("Файл %1 содержит объявление типа документа (DTD) или сущности; такие файлы не загружаются.")
                 .arg(format.toUpper()));
    // The refusal carries no line or column, unlike the markup faults in brokenXmlSaysWhere.
    QVERIFY(!e.HasPlace());
}

void TestReaders::brokenXmlSaysWhere_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::newRow("GPX: end tag of another element")
        << "gpx" << QByteArray("<gpx>\n  <wpt lat=\"1\" lon=\"2\">\n    <name>a</wpt>\n</gpx>\n") << "нарушена разметка XML" << 3 << 17;
    QTest::newRow("GPX: cut inside a track")
        << "gpx" << QByteArray("<gpx>\n<trk><trkseg>\n<trkpt lat=\"1\" lon=\"2\"/>\n<trkpt lat=\"3")
        << "документ обрывается раньше своего конца" << 4 << 13;
    QTest::newRow("GPX: not XML") << "gpx" << QByteArray("{\"gpx\": 1}") << "нарушена разметка XML" << 1 << 1;
    // An element inside coordinates is a fault of its own kind, reported in the same XML message
    // with its place.
    QTest::newRow("KML: an element inside the coordinates")
        << "kml" << QByteArray("<kml>\n<Placemark><Point>\n<coordinates>1,2<b/></coordinates>\n</Point></Placemark></kml>")
        << "неожиданный элемент" << 3 << 20;
    QTest::newRow("KML: a second root after the placemarks")
        << "kml" << QByteArray("<kml><Placemark><name>a</name></Placemark></kml>\n<kml/>") << "нарушена разметка XML" << 2 << 6;
}

void TestReaders::brokenXmlSaysWhere()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fault);
    QFETCH(int, line);
    QFETCH(int, column);
    EFormatError e(QString{});
    const QString message = errorOf(format, bytes, &e);
    // The place is checked on the exception fields as well as in the text, where it appears as
    // "(строка N, столбец M)".
    QCOMPARE(e.Line(), qint64(line));
    QCOMPARE(e.Column(), qint64(column));
    QCOMPARE(message, QStringLiteral("Файл %1 не является корректным XML: %2 (строка %3, столбец %4)")
                          .arg(format.toUpper(), fault).arg(line).arg(column));
}

void TestReaders::emptyInput_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");   // for whoever takes the empty input as an error
    QTest::newRow("GPX without a byte") << "gpx" << QByteArray()
                                        << "Файл GPX не является корректным XML: документ обрывается раньше своего конца (строка 1, столбец 0)";
    QTest::newRow("KML with a declaration only")
        << "kml" << QByteArray("<?xml version=\"1.0\"?>\n<!-- nothing -->\n")
        << "Файл KML не является корректным XML: документ обрывается раньше своего конца (строка 3, столбец 0)";
    // A top-level JSON array is treated as empty input too, with a message asking for an object.
    QTest::newRow("GeoJSON array") << "geojson" << QByteArray("[1, 2]")
                                   << "Файл GeoJSON должен содержать объект JSON (FeatureCollection).";
}

void TestReaders::emptyInput()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Empty input does not throw. The reader returns contents flagged Empty, with no features and
    // a Fault holding the text a caller would show.
    const TGeoFileContents c = readAs(format, bytes);
    QVERIFY(c.Empty);
    QVERIFY(c.Features.isEmpty());
    QVERIFY(c.Fault);
    QCOMPARE(c.Fault->Message(), reason);
}

void TestReaders::unreadableFeature_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");   // the features before the fault, then the fault
    // GeoJSON puts longitude first, so coordinates [2,1] come back as lat 1, lon 2, shown as
    // [1,2].
    const QByteArray good = R"({"type":"Feature","geometry":{"type":"Point","coordinates":[2,1]},"properties":{"name":"a"}})";
    // Builds good, bad, good. The expectations hold only the first good feature, so reading stops
    // at the bad one and the third is not returned. The message counts features from one, so the
    // bad one is № 2.
    auto collection = [&](const QByteArray &second) { return "{\"features\":[" + good + "," + second + "," + good + "]}"; };
    QTest::newRow("GeoJSON: not an object") << "geojson" << collection("5")
                                            << QStringList{"Point:a [1,2]", "fault: Объект GeoJSON № 2 не является объектом JSON."};
    QTest::newRow("GeoJSON: no geometry") << "geojson" << collection(R"({"properties":{}})")
                                          << QStringList{"Point:a [1,2]", "fault: Объект GeoJSON № 2: нет члена \"geometry\"."};
    QTest::newRow("GeoJSON: no properties")
        << "geojson" << collection(R"({"geometry":null})")
        << QStringList{"Point:a [1,2]", "fault: Объект GeoJSON № 2: нет члена \"properties\"."};
    QTest::newRow("GeoJSON: text coordinates in a line")
        << "geojson" << collection(R"({"properties":{},"geometry":{"type":"LineString","coordinates":[[1,2],["3",4]]}})")
        << QStringList{"Point:a [1,2]", "fault: Объект GeoJSON № 2: координаты не являются числами."};
    QTest::newRow("GeoJSON: coordinates not an array")
        << "geojson" << collection(R"({"properties":{},"geometry":{"type":"Polygon","coordinates":7}})")
        << QStringList{"Point:a [1,2]", "fault: Объект GeoJSON № 2: \"coordinates\" должен быть массивом."};
    // After the number, the third element {} is never reached and gives no feature.
    QTest::newRow("JSON array: a number") << "json" << QByteArray(R"([{"type":"TUserPoint"}, 5, {}])")
                                          << QStringList{"None: native=TUserPoint", "fault: Элемент № 2 файла JSON не является объектом."};
}

void TestReaders::unreadableFeature()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QCOMPARE(summary(readAs(format, bytes)), expected);
}

void TestReaders::deepNesting()
{
    // 200 000 elements deep around a placemark and inside a waypoint: read without recursion
    const int depth = 200000;
    // 200 000 Folder levels wrap one placemark. The coordinates 30,50 must still come out as lat
    // 50, lon 30.
    const QByteArray kml = "<kml>" + QByteArray("<Folder>").repeated(depth)
                           + "<Placemark><name>deep</name><Point><coordinates>30,50</coordinates></Point></Placemark>"
                           + QByteArray("</Folder>").repeated(depth) + "</kml>";
    QCOMPARE(summary(readAs(QStringLiteral("kml"), kml)), QStringList{"Point:deep [50,30]"});
    // Deep unknown elements inside extensions are passed over, and the name that follows them is
    // still taken.
    const QByteArray gpx = "<gpx><wpt lat=\"50\" lon=\"30\"><extensions>" + QByteArray("<a>").repeated(depth)
                           + QByteArray("</a>").repeated(depth) + "</extensions><name>deep</name></wpt></gpx>";
    QCOMPARE(summary(readAs(QStringLiteral("gpx"), gpx)), QStringList{"Point:deep [50,30]"});
}

void TestReaders::csvText_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    // An empty error means the row expects a summary. Otherwise reading must throw exactly this
    // message.
    QTest::addColumn<QString>("error");
    // a quoted field keeps its separators and line breaks; the header row of our own files is
    // recognised by its "Type"
    QTest::newRow("quotes across lines")
        << "objects.csv"
        << QByteArray("Type,Name,Description,Lat,Lon,Order,Color,Visible\r\nPoint,\"a;b,\nc\",,1,2,0,0,false\r\n")
        << QStringList{"Point:a;b,\nc [1,2] c=0 v=0"} << "";
    // With no header, the first row is read as data. Colour 1 prints as c=1 and visibility 1 as
    // v=1.
    QTest::newRow("no header") << "objects.csv" << QByteArray("Point,a,,1,2,0,1,1\n")
                               << QStringList{"Point:a [1,2] c=1 v=1"} << "";
    // "True" on the first row is accepted. The second row's value fails, the record is numbered
    // from one, and nothing is returned.
    QTest::newRow("visibility not a truth value")
        << "objects.csv" << QByteArray("Point,a,,1,2,0,0,True\r\nPoint,b,,1,2,0,0,может быть\r\n") << QStringList{}
        << "Файл CSV: в записи № 2 значение видимости «может быть» не является логическим (True/False или число).";
    QTest::newRow("quote left open") << "columns.csv" << QByteArray("lat;lon;name\n53.9;27.5;\"Пост\n54;28;next\n")
                                     << QStringList{} << "Файл CSV оборван: кавычки, открытые в строке 2, не закрыты.";
}

void TestReaders::csvText()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QFETCH(QString, error);
    if (error.isEmpty())
        QCOMPARE(summary(readAs(format, bytes)), expected);
    else
        QCOMPARE(errorOf(format, bytes), error);
}

KV_TEST_MAIN(TestReaders)
#include "tst_readers.moc"
