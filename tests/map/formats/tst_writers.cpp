// The writers of the exchange files on their own: the GPX of the recorded track, of the waypoints
// and of the user objects, byte for byte; the KML and GeoJSON of the waypoints and of the objects;
// the characters XML cannot carry.
#include "GeoReaders.h"
#include "GeoWriters.h"
#include "TestSupport.h"
#include "TextFile.h"

namespace {

// T0 is in UTC, so every time written from it ends in Z and gpxReadsBack can compare it with the
// time read back.
const QDateTime T0(QDate(2024, 5, 1), QTime(10, 0, 0), Qt::UTC);

// Elevation, time and speed stay unset unless given. The expected files then leave out ele, time
// and speed for that vertex.
TGeoVertex at(double lat, double lon, std::optional<double> ele = std::nullopt, const QDateTime &time = {},
              std::optional<double> speed = std::nullopt)
{
    return TGeoVertex{TGeoPoint{lat, lon}, ele, time, speed};
}

// parts holds one vertex list per segment or ring: {{}} is one empty part and {} is no part at
// all.
TGeoFeature feature(TGeoKind kind, const QString &name, QList<QList<TGeoVertex>> parts, const QString &desc = {})
{
    TGeoFeature f;
    f.Kind = kind;
    f.Name = name;
    f.Description = desc;
    f.Parts = std::move(parts);
    return f;
}

// What each of the three GPX files we write is given: the recorded track, the waypoints, the
// user objects (a sector among them, which has no geometry).
QByteArray gpx(const QString &set)
{
    if (set == QLatin1String("track")) {
        TGpxWriter w(TGpxOptions::Track());
        // The metadata time is two hours after T0. The < in the name is escaped to &lt; in both
        // name elements.
        w.Metadata(QStringLiteral("Марш <1>"), T0.addSecs(7200));
        w.Add(feature(TGeoKind::Track, QStringLiteral("Марш <1>"),
                      {{at(55, 37, 212.5, T0, 1.25), at(55.001, 37.0001, std::nullopt, T0.addSecs(10))}}));
        // One empty part: with the Track options it is written as a trkseg with an explicit end
        // tag.
        w.Add(feature(TGeoKind::Track, QStringLiteral("Пусто"), {{}}));
        return w.Finish();
    }
    if (set == QLatin1String("waypoints")) {
        TGpxWriter w(TGpxOptions::Waypoints());
        // The \x01 in the name is dropped from the output, while & and the quotes are escaped.
        // gpxReadsBack expects the name without it.
        w.Add(feature(TGeoKind::Point, QStringLiteral("КНП & \"2\"\x01"), {{at(53.123456789012, 27.987654321098, 212.25, T0)}},
                      QStringLiteral("у опушки")));
        w.Add(feature(TGeoKind::Point, QStringLiteral("WP-2"), {{at(-33.5, -70.25, std::nullopt, T0.addSecs(1))}}));
        return w.Finish();
    }
    // Any set other than "track" and "waypoints" gets the Objects options.
    TGpxWriter w(TGpxOptions::Objects());
    w.Add(feature(TGeoKind::Point, QStringLiteral("КНП"), {{at(55.7512345678, 37.6187654321)}}));
    // A None feature with no parts: the expected objects file has no trace of it.
    w.Add(feature(TGeoKind::None, QStringLiteral("Сектор"), {}));
    // The polygon's ring comes out as a trk with ten-decimal coordinates.
    w.Add(feature(TGeoKind::Polygon, QStringLiteral("Район"), {{at(55, 37), at(55.1, 37.2)}}));
    // The empty part of this line is written self-closed as <trkseg/>, unlike the track set.
    w.Add(feature(TGeoKind::Line, QStringLiteral("пустая"), {{}}));
    return w.Finish();
}

} // namespace

class TestWriters : public QObject
{
    Q_OBJECT
private slots:
    void gpxOptionSets_data();
    void gpxOptionSets();
    void gpxReadsBack();
    void kmlOptionSets_data();
    void kmlOptionSets();
    void geoJsonMemberOrder_data();
    void geoJsonMemberOrder();
    void cleanText_data();
    void cleanText();
};

void TestWriters::gpxOptionSets_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QByteArray>("expected");
    // indent 2, shortest numbers, namespace with its schema, metadata, an empty segment with its
    // end tag, no byte-order mark (the caller adds it)
    QTest::newRow("track") << "track"
                           << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="Kelvora" xmlns="http://www.topografix.com/GPX/1/1" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd">
  <metadata>
    <name>Марш &lt;1&gt;</name>
    <time>2024-05-01T12:00:00Z</time>
  </metadata>
  <trk>
    <name>Марш &lt;1&gt;</name>
    <trkseg>
      <trkpt lat="55" lon="37">
        <ele>212.5</ele>
        <time>2024-05-01T10:00:00Z</time>
        <speed>1.25</speed>
      </trkpt>
      <trkpt lat="55.001" lon="37.0001">
        <time>2024-05-01T10:00:10Z</time>
      </trkpt>
    </trkseg>
  </trk>
  <trk>
    <name>Пусто</name>
    <trkseg></trkseg>
  </trk>
</gpx>
)");
    // byte-order mark, indent 2, shortest numbers, the namespace; desc and ele only when given
    QTest::newRow("waypoints") << "waypoints"
                               << TextFile::utf8Bom() + QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="Kelvora" xmlns="http://www.topografix.com/GPX/1/1">
  <wpt lat="53.123456789012" lon="27.987654321098">
    <name>КНП &amp; &quot;2&quot;</name>
    <desc>у опушки</desc>
    <ele>212.25</ele>
    <time>2024-05-01T10:00:00Z</time>
  </wpt>
  <wpt lat="-33.5" lon="-70.25">
    <name>WP-2</name>
    <time>2024-05-01T10:00:01Z</time>
  </wpt>
</gpx>
)");
    // indent 4, ten decimals, no namespace, an empty desc, a polygon's ring as a track, an empty
    // segment self-closed, the sector left out
    QTest::newRow("objects") << "objects"
                             << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="Kelvora">
    <wpt lat="55.7512345678" lon="37.6187654321">
        <name>КНП</name>
        <desc></desc>
    </wpt>
    <trk>
        <name>Район</name>
        <trkseg>
            <trkpt lat="55.0000000000" lon="37.0000000000"/>
            <trkpt lat="55.1000000000" lon="37.2000000000"/>
        </trkseg>
    </trk>
    <trk>
        <name>пустая</name>
        <trkseg/>
    </trk>
</gpx>
)");
}

void TestWriters::gpxOptionSets()
{
    QFETCH(QString, set);
    QFETCH(QByteArray, expected);
    // Compared byte for byte, so indentation, element order and the byte-order mark all count.
    QCOMPARE(gpx(set), expected);
}

void TestWriters::gpxReadsBack()
{
    // what the waypoint file says comes back through our reader, time and elevation included
    FormatFiles::TProgressTracker none;
    // The waypoint file starts with a byte-order mark, and the reader has to accept it.
    const TGeoFileContents c = TGpxReader().Read(gpx(QStringLiteral("waypoints")), none);
    QCOMPARE(c.Features.size(), 2);
    const TGeoVertex *v = c.Features[0].Vertex();
    // Vertex() returns a pointer and may be null, so it is checked before use.
    QVERIFY(v);
    // The name comes back with the escapes undone and without the dropped \x01.
    QCOMPARE(c.Features[0].Name, QStringLiteral("КНП & \"2\""));
    // Compared exactly: the shortest form written for 53.123456789012 has to read back as the same
    // double.
    QCOMPARE(v->Position.Lat, 53.123456789012);
    QCOMPARE(*v->Elevation, 212.25);
    QCOMPARE(v->Time, T0);
    const TGeoFileContents t = TGpxReader().Read(gpx(QStringLiteral("track")), none);
    // The empty track still counts, so two features come back.
    QCOMPARE(t.Features.size(), 2);
    // The second vertex of the first segment keeps its time, T0 plus ten seconds.
    QCOMPARE(t.Features[0].Parts.first().at(1).Time, T0.addSecs(10));
}

void TestWriters::kmlOptionSets_data()
{
    QTest::addColumn<bool>("waypoints");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("waypoints") << true << TextFile::utf8Bom() + QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2">
  <Document>
    <name>Kelvora Waypoints</name>
    <Placemark>
      <name>КНП</name>
      <description>у опушки</description>
      <Point>
        <coordinates>27.5,53.9,0</coordinates>
      </Point>
    </Placemark>
  </Document>
</kml>
)");
    // ten decimals, no document name, a polygon's outer ring, a placemark without geometry
    QTest::newRow("objects") << false << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2">
    <Document>
        <Placemark>
            <name>Район</name>
            <Polygon>
                <outerBoundaryIs>
                    <LinearRing>
                        <coordinates>37.0000000000,55.0000000000 37.2000000000,55.1000000000 </coordinates>
                    </LinearRing>
                </outerBoundaryIs>
            </Polygon>
        </Placemark>
        <Placemark>
            <name>Сектор</name>
        </Placemark>
    </Document>
</kml>
)");
}

void TestWriters::kmlOptionSets()
{
    QFETCH(bool, waypoints);
    QFETCH(QByteArray, expected);
    TKmlWriter w(waypoints ? TKmlOptions::Waypoints() : TKmlOptions::Objects());
    if (waypoints) {
        // The elevation 0.0 is given, so the coordinates end in ",0". KML writes longitude before
        // latitude.
        w.Add(feature(TGeoKind::Point, QStringLiteral("КНП"), {{at(53.9, 27.5, 0.0)}}, QStringLiteral("у опушки")));
    } else {
        w.Add(feature(TGeoKind::Polygon, QStringLiteral("Район"), {{at(55, 37), at(55.1, 37.2)}}));
        // A None feature becomes a Placemark with only its name.
        w.Add(feature(TGeoKind::None, QStringLiteral("Сектор"), {}));
    }
    QCOMPARE(w.Finish(), expected);
}

void TestWriters::geoJsonMemberOrder_data()
{
    QTest::addColumn<bool>("objects");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("waypoints") << false
                               << QByteArray(R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":{"type":"Point","coordinates":[27.5,53.9,210.0]},"properties":{"name":"КНП","description":""}}]})");
    // the polygon's ring closed by its first position; the sector at [0, 0]
    QTest::newRow("objects") << true
                             << QByteArray(R"({"type":"FeatureCollection","features":[{"properties":{"name":"КНП","description":"","color":4278190335,"visible":false,"type":"TUserPoint"},"type":"Feature","geometry":{"type":"Point","coordinates":[27.5,53.9,210.0]}},{"properties":{"name":"Район","description":""},"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[37.0,55.0],[37.2,55.1],[37.0,55.0]]]}},{"properties":{"name":"Сектор","description":""},"type":"Feature","geometry":{"type":"Point","coordinates":[0,0]}}]})");
}

void TestWriters::geoJsonMemberOrder()
{
    QFETCH(bool, objects);
    QFETCH(QByteArray, expected);
    TGeoJsonWriter w(objects ? TGeoJsonOptions::Objects() : TGeoJsonOptions::Waypoints());
    TGeoFeature point = feature(TGeoKind::Point, QStringLiteral("КНП"), {{at(53.9, 27.5, 210.0)}});
    if (objects) {
        // 0xFF0000FF is 4278190335 in decimal, the "color" value in the expected properties.
        point.Color = 0xFF0000FFu;
        point.Visible = false;
        point.ObjectType = QStringLiteral("TUserPoint");
    }
    w.Add(point);
    if (objects) {
        w.Add(feature(TGeoKind::Polygon, QStringLiteral("Район"), {{at(55, 37), at(55.1, 37.2)}}));
        w.Add(feature(TGeoKind::None, QStringLiteral("Сектор"), {}));
    }
    // Finish takes the objects flag, and the next line checks that only the objects text starts
    // with a byte-order mark.
    const QByteArray text = w.Finish(objects);
    QCOMPARE(text.startsWith(TextFile::utf8Bom()), objects);
    OJson doc;
    QVERIFY(JsonFile::parse(TextFile::decode(text), doc));
    // The text is compared after a parse and a dump. The expectation spells the member order and
    // number forms of the dumped document, such as 27.5 and 210.0.
    QCOMPARE(QByteArray::fromStdString(doc.dump()), expected);
}

void TestWriters::cleanText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The literal is split after \x1f so that "b" is not swallowed into the hex escape. Tab, LF
    // and CR survive; \x01 and \x1f are removed.
    QTest::newRow("control characters") << QStringLiteral("a\x01\x1f" "b\tc\nd\re") << QStringLiteral("ab\tc\nd\re");
    // A valid surrogate pair, one character outside the basic plane, is kept whole.
    QTest::newRow("surrogate pair kept") << QString::fromUtf16(u"a\U0001F600b") << QString::fromUtf16(u"a\U0001F600b");
    // A high surrogate with no low one after it, and a low one standing alone, are both removed.
    QTest::newRow("lone surrogates") << QString::fromUtf16(u"a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00)
                                     << QStringLiteral("ab");
    // U+FFFE and U+FFFF are removed as non-characters.
    QTest::newRow("non-characters") << QStringLiteral("a") + QChar(0xFFFE) + QChar(0xFFFF) + QStringLiteral("b")
                                    << QStringLiteral("ab");
}

void TestWriters::cleanText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TXmlFileWriter::CleanText(text), expected);
}

KV_TEST_MAIN(TestWriters)
#include "tst_writers.moc"
