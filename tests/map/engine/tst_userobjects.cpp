// User objects: JSON form, the user-objects file, geometry of sectors, rays and boundaries,
// drawing rules (visibility, labels, notices) and ownership in the manager.
#include "MapErrors.h"
#include "ServiceUrls.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "uMapControl.h"
#include "TextFile.h"
#include "uUserObjects.h"
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Returns the initial great-circle bearing from a to b in degrees clockwise from north. atan2
// gives -180..180, so adding 360 and taking fmod maps it to [0, 360). For example, a due-south
// target gives atan2(0, negative) = π, which is 180, and a due-east target on the equator gives
// π/2, which is 90.
double bearing(const TGeoPoint &a, const TGeoPoint &b)
{
    const double k = std::numbers::pi / 180, f1 = a.Lat * k, f2 = b.Lat * k, dl = (b.Lon - a.Lon) * k;
    const double th = std::atan2(std::sin(dl) * std::cos(f2), std::cos(f1) * std::sin(f2) - std::sin(f1) * std::cos(f2) * std::cos(dl));
    return std::fmod(th / k + 360, 360);
}
// Collects the keys in the order the object's own iteration yields them, so keyOrder checks the
// order in which ToJson wrote them, not only that they are present.
QStringList keysOf(const OJson &j)
{
    QStringList out;
    for (auto it = j.begin(); it != j.end(); ++it)
        out << QString::fromStdString(it.key());
    return out;
}
// A white canvas. The drawing checks count any pixel that is not exactly white as ink, so the
// background must be pure white.
QImage blank(int w = 400, int h = 400)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    return img;
}
// Counts exact non-white pixels, so even faint antialiased edge pixels count as drawn.
int nonWhite(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) != qRgb(255, 255, 255);
    return n;
}
// Counts pixels whose red, green and blue each lie within tol of c, ignoring alpha. A tol of 0
// means an exact RGB match.
int countNear(const QImage &img, QRgb c, int tol)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            n += std::abs(qRed(p) - qRed(c)) <= tol && std::abs(qGreen(p) - qGreen(c)) <= tol && std::abs(qBlue(p) - qBlue(c)) <= tol;
        }
    return n;
}
// A pale map-like tile: paper colour, a faint grid and a few "roads", as a tile server would send.
QByteArray paleTile(const QString &path)
{
    // Hashing the request path makes each tile look different, while the same path always yields
    // the same image.
    const QByteArray h = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Md5);
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(QColor(242, 239, 233));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(225, 221, 212), 1));
    for (int i = 0; i < 256; i += 32) {
        p.drawLine(i, 0, i, 256);
        p.drawLine(0, i, 256, i);
    }
    p.setPen(QPen(QColor(255, 255, 255), 7));
    // Each hash byte read as quint8 gives a coordinate from 0 to 255, inside the 256-pixel tile.
    p.drawLine(0, quint8(h[0]), 256, quint8(h[1]));
    p.setPen(QPen(QColor(170, 211, 223), 5));
    p.drawLine(quint8(h[2]), 0, quint8(h[3]), 256);
    // The % 200 keeps the 40 × 28 block's corner at 199 or less, so most of the block falls on the
    // tile.
    p.fillRect(QRect(quint8(h[4]) % 200, quint8(h[5]) % 200, 40, 28), QColor(217, 208, 201));
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Encoded as PNG to match the image/png content type the tile route sends.
    img.save(&buf, "PNG");
    return bytes;
}

// A point that sets *gone when it is destroyed, so managerOwnership can see exactly when the
// manager deletes it. The flag must outlive the object.
struct Tracked : TUserPoint {
    bool *gone;
    explicit Tracked(bool *g) : gone(g) {}
    ~Tracked() override { *gone = true; }
};
}

// Each slot with a matching _data slot runs once per row added there, and reads the row through
// QFETCH.
class TestUserObjects : public QObject
{
    Q_OBJECT
private slots:
    void defaultPointRoundTrip();
    void keyOrder_data();
    void keyOrder();
    void readRules_data();
    void readRules();
    void lineWithoutPointsIsAnError();
    void allKindsSurviveTheFile();
    void importRules();
    void hostileFiles_data();
    void hostileFiles();
    void sectorSweep_data();
    void sectorSweep();
    void rayAndBoundaryGeometry_data();
    void rayAndBoundaryGeometry();
    void labelAnchor();
    void labelsFromZoom13_data();
    void labelsFromZoom13();
    void invisibleDrawsNothing();
    void unsetCentreNotice();
    void managerOwnership();
    void sceneOnTheMapControl();
    void crossingObjectsPaintAsUnclipped_data();
    void crossingObjectsPaintAsUnclipped();
    void hugeObjectAtHighZoom_data();
    void hugeObjectAtHighZoom();
};

// Writes a default point with Cyrillic text and quotes in its name, then reads it back through the
// text form and compares every default field.
void TestUserObjects::defaultPointRoundTrip()
{
    TUserPoint p;
    p.SetName(QStringLiteral("КНП-1 \"Сосна\""));
    const OJson j = p.ToJson();
    QCOMPARE(j["color"].get<std::uint64_t>(), 4278190335ull);
    // create_time is written in ISO form with a trailing Z.
    QVERIFY(QString::fromStdString(j["create_time"].get<std::string>()).endsWith(QLatin1Char('Z')));
    TUserPoint q;
    // Parsing the dumped string, not the OJson itself, puts escaping and number formatting through
    // the round trip.
    q.FromJson(OJson::parse(j.dump()));
    QCOMPARE(q.Name(), p.Name());
    QCOMPARE(q.Color(), 4278190335u);
    QCOMPARE(q.Icon(), 0);
    QVERIFY(q.Visible());
    QCOMPARE(q.CreateTime(), p.CreateTime());   // to the millisecond, local clock
    // QDateTime equality compares instants only. Comparing the ISO strings also catches a change
    // in time spec or lost milliseconds.
    QCOMPARE(q.CreateTime().toString(Qt::ISODateWithMs), p.CreateTime().toString(Qt::ISODateWithMs));
}

void TestUserObjects::keyOrder_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("keys");
    // Every kind starts with these six keys in this order. Line kinds add points and closed, and
    // ray and boundary add their centre fields after those.
    const QStringList base{"type", "name", "description", "color", "visible", "create_time"};
    const QStringList line = base + QStringList{"points", "closed"};
    QTest::newRow("point") << "TUserPoint" << base + QStringList{"lat", "lon", "icon"};
    QTest::newRow("line") << "TUserLine" << line;
    QTest::newRow("polygon") << "TUserPolygon" << line;
    QTest::newRow("sector") << "TUserSector" << base + QStringList{"center_lat", "center_lon", "radius", "start_angle", "end_angle"};
    const QStringList ray = line + QStringList{"center_lat", "center_lon", "direction", "length", "infinite"};
    QTest::newRow("ray") << "TUserRay" << ray;
    QTest::newRow("boundary") << "TUserBoundary" << ray;
}

void TestUserObjects::keyOrder()
{
    QFETCH(QString, type);
    QFETCH(QStringList, keys);
    auto o = TUserObject::CreateByTypeName(type);
    QVERIFY(o);
    const OJson j = o->ToJson();
    QCOMPARE(keysOf(j), keys);
    QCOMPARE(QString::fromStdString(j["type"].get<std::string>()), type);
    // Centred lines are line kinds as well, so a fresh one already carries the two-point list that
    // Render later overwrites.
    if (type == QLatin1String("TUserRay") || type == QLatin1String("TUserBoundary")) {
        // never painted: two points at (0, 0), open, infinite, 50 km
        QCOMPARE(QString::fromStdString(j["points"].dump()), QStringLiteral("[[0.0,0.0],[0.0,0.0]]"));
        QCOMPARE(j["infinite"].get<bool>(), true);
        QCOMPARE(j["length"].get<double>(), 50000.0);
        QCOMPARE(j["closed"].get<bool>(), false);
    }
    if (type == QLatin1String("TUserPolygon"))
        QCOMPARE(j["closed"].get<bool>(), true);
}

void TestUserObjects::readRules_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expect");   // what the object reads back as, in a short form
    // Each expect string uses the format that readRules builds for that kind of object, with p0…
    // entries only where the row lists them.
    QTest::newRow("polygon without closed is open")
        << R"({"type":"TUserPolygon","points":[[1,2],[3,4],[5,6]]})" << "closed=0 n=3";
    // Numeric strings are parsed. The bare 7 and the one-element [1] each give 0,0, and the
    // unparsable "x" gives 0 while "1e3" gives 1000.
    QTest::newRow("mixed point entries")
        << R"({"type":"TUserLine","points":[[53.5,27.25],["53.5","27.25"],7,["x","1e3"],[1]]})"
        << "closed=0 n=5 p0=53.5,27.25 p1=53.5,27.25 p2=0,0 p3=0,1000 p4=0,0";
    QTest::newRow("missing colour is opaque black") << R"({"type":"TUserPoint"})" << "color=4278190080 visible=1 icon=0 lat=0";
    // 4294967301.4 rounds to 4294967301, which is 2^32 + 5. Keeping 32 bits leaves 5.
    QTest::newRow("colour rounded and kept in 32 bits")
        << R"({"type":"TUserPoint","color":4294967301.4,"visible":false})" << "color=5 visible=0 icon=0 lat=0";
    // -1 wraps to 2^32 − 1 = 4294967295, and icon 3.6 rounds to 4.
    QTest::newRow("negative colour wraps") << R"({"type":"TUserPoint","color":-1,"icon":3.6})" << "color=4294967295 visible=1 icon=4 lat=0";
    QTest::newRow("colour as text is ignored") << R"({"type":"TUserPoint","color":"red","lat":"55"})" << "color=4278190080 visible=1 icon=0 lat=0";
    // The sector ignores the radius given as the string "1000" and keeps 0, unlike line points,
    // which accept numeric strings.
    QTest::newRow("sector keeps values not given as numbers")
        << R"({"type":"TUserSector","center_lat":55.5,"radius":"1000","end_angle":90})" << "sector 55.5,0 r=0 a=0..90";
    QTest::newRow("ray keeps defaults for missing keys")
        << R"({"type":"TUserRay","points":[],"center_lon":37.25,"infinite":false})" << "ray 0,37.25 dir=0 len=50000 inf=0";
    // A colour of 1e300 reads as 0, an icon of 1e300 is clamped to INT_MAX (2147483647), and a
    // latitude of 1e308 is kept as it is.
    QTest::newRow("huge numbers do not break the reader")
        << R"({"type":"TUserPoint","color":1e300,"icon":1e300,"lat":1e308})" << "color=0 visible=1 icon=2147483647 lat=1e+308";
}

void TestUserObjects::readRules()
{
    QFETCH(QString, json);
    QFETCH(QString, expect);
    const OJson j = OJson::parse(json.toStdString());
    auto o = TUserObject::CreateByTypeName(QString::fromStdString(j["type"].get<std::string>()));
    QVERIFY(o);
    o->FromJson(j);
    QString got;
    // The order of the casts matters. Centred lines also pass the TUserLine cast, so they must be
    // tried first, or rays would print as plain lines.
    if (auto *p = dynamic_cast<TUserPoint *>(o.get()))
        got = QStringLiteral("color=%1 visible=%2 icon=%3 lat=%4").arg(p->Color()).arg(int(p->Visible())).arg(p->Icon()).arg(p->Point().Lat);
    else if (auto *r = dynamic_cast<TUserCenteredLine *>(o.get()))
        got = QStringLiteral("ray %1,%2 dir=%3 len=%4 inf=%5").arg(r->Center().Lat).arg(r->Center().Lon).arg(r->Direction()).arg(r->Length()).arg(int(r->Infinite()));
    else if (auto *l = dynamic_cast<TUserLine *>(o.get())) {
        got = QStringLiteral("closed=%1 n=%2").arg(int(l->Closed())).arg(l->Points().size());
        // Point coordinates are added only when the row expects them, so rows that give only a
        // count stay short.
        if (expect.contains(QLatin1String("p0")))
            for (int i = 0; i < l->Points().size(); ++i)
                got += QStringLiteral(" p%1=%2,%3").arg(i).arg(l->Points()[i].Lat).arg(l->Points()[i].Lon);
    } else if (auto *s = dynamic_cast<TUserSector *>(o.get()))
        got = QStringLiteral("sector %1,%2 r=%3 a=%4..%5").arg(s->Center().Lat).arg(s->Center().Lon).arg(s->Radius()).arg(s->StartAngle()).arg(s->EndAngle());
    QCOMPARE(got, expect);
}

// An import stops with an error at the first bad entry, and entries read before it stay in the
// manager.
void TestUserObjects::lineWithoutPointsIsAnError()
{
    TUserObjectManager m;
    // The boundary has no points key. The trailing point is never reached, so only the first point
    // is added.
    const QString text = QStringLiteral(R"([{"type":"TUserPoint","name":"a"},{"type":"TUserBoundary","name":"b"},{"type":"TUserPoint"}])");
    try {
        m.ImportFromJsonText(text);
        QFAIL("no error");
    } catch (const EMapEngineError &e) {
        QVERIFY(e.Message().contains(QStringLiteral("points")));
        // The message names the missing key and the object's name in «» quotes.
        QVERIFY(e.Message().contains(QStringLiteral("«b»")));
    }
    QCOMPARE(m.Count(), 1);   // what was read before stays
    // The non-object entry 5 also throws, after the point before it has been added, so the count
    // goes from 1 to 2.
    QVERIFY_THROWS_EXCEPTION(EMapEngineError, m.ImportFromJsonText(QStringLiteral(R"([{"type":"TUserPoint"}, 5])")));
    QCOMPARE(m.Count(), 2);
}

void TestUserObjects::allKindsSurviveTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("user_objects.json"));
    TUserObjectManager m;
    auto *pt = new TUserPoint;
    // These coordinates carry more digits than a double holds, to check that writing keeps full
    // double precision.
    pt->SetPoint(TGeoPoint{55.123456789012345, 37.000000000000001});
    pt->SetIcon(4);
    pt->SetName(QStringLiteral("Ориентир 7"));
    pt->SetColor(0x80FF8000u);
    m.Add(pt);
    auto *pg = new TUserPolygon;
    // 0.1 + 0.2 is not exactly 0.3, so an exact comparison after reading back shows that no digits
    // were lost.
    pg->SetPoints({TGeoPoint{1.1, 2.2}, TGeoPoint{3.3, 4.4}, TGeoPoint{-5.5, 0.1 + 0.2}});
    // CRLF and quotes in the description must survive escaping.
    pg->SetDescription(QStringLiteral("строка 1\r\nстрока 2 \"кавычки\""));
    m.Add(pg);
    auto *sec = new TUserSector;
    sec->SetCenter(TGeoPoint{54, 28});
    sec->SetRadius(1234.5);
    sec->SetStartAngle(-30);
    sec->SetEndAngle(45.25);
    m.Add(sec);
    auto *ray = new TUserRay;
    ray->SetCenter(TGeoPoint{54.5, 28.5});
    ray->SetDirection(123.4);
    ray->SetInfinite(false);
    ray->SetLength(777);
    ray->SetVisible(false);
    m.Add(ray);
    auto *b = new TUserBoundary;
    b->SetCenter(TGeoPoint{54.6, 28.6});
    m.Add(b);
    // An empty default line is stored too, and it reads back, which the count of 6 below confirms.
    m.Add(new TUserLine);
    QVERIFY(m.ExportToJsonFile(path));

    QByteArray bytes;
    QVERIFY(TextFile::readBytes(path, bytes));
    // The file starts with a UTF-8 BOM.
    QVERIFY(bytes.startsWith(TextFile::utf8Bom()));
    QVERIFY(bytes.contains("\n  {\n    \"type\": \"TUserPoint\""));   // 2-space indent
    QVERIFY(bytes.contains("Ориентир 7"));                              // UTF-8, not \u escapes

    TUserObjectManager back;
    QVERIFY(back.ImportFromJsonFile(path));
    QCOMPARE(back.Count(), 6);
    // Comparing the full dumps checks every field of every object, and their order, at once.
    QCOMPARE(QString::fromStdString(back.ToJsonArray().dump()), QString::fromStdString(m.ToJsonArray().dump()));
    QCOMPARE(static_cast<TUserPoint *>(back.GetAllObjects()[0])->Point().Lat, 55.123456789012345);
    QCOMPARE(static_cast<TUserPolygon *>(back.GetAllObjects()[1])->Points()[2].Lon, 0.1 + 0.2);
    // Index 3 is the ray, so the file keeps the order in which objects were added, and the ray
    // keeps its hidden state.
    QVERIFY(dynamic_cast<TUserRay *>(back.GetAllObjects()[3]));
    QVERIFY(!back.GetAllObjects()[3]->Visible());
}

void TestUserObjects::importRules()
{
    QTemporaryDir dir;
    TUserObjectManager m;
    // A missing file gives false, not an exception.
    QVERIFY(!m.ImportFromJsonFile(dir.filePath(QStringLiteral("missing.json"))));
    m.Add(new TUserPoint);
    m.Add(new TUserSector);
    const QString path = dir.filePath(QStringLiteral("o.json"));
    m.ExportToJsonFile(path);
    QVERIFY(m.ImportFromJsonFile(path));
    // Each import appends: 2 added by hand, plus 2 and 2 from the two imports, makes 6. Index 4 is
    // the first object of the second import.
    QVERIFY(m.ImportFromJsonFile(path));
    QCOMPARE(m.Count(), 6);   // appended, never cleared first
    QCOMPARE(m.GetAllObjects()[4]->TypeName(), QStringLiteral("TUserPoint"));
    // unknown and wrong-case types are skipped
    QVERIFY(m.ImportFromJsonText(QStringLiteral(R"([{"type":"TUserCircle"},{"type":"tuserpoint"},{"name":"x"},{"type":"TUserPoint"}])")));
    QCOMPARE(m.Count(), 7);
}

void TestUserObjects::hostileFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("count");
    // Truncated JSON fails even with a valid BOM in front.
    QTest::newRow("truncated") << QByteArray("\xEF\xBB\xBF[{\"type\":\"TUserPoint\",\"lat\":5") << false << 0;
    // The top level must be an array. A lone object is rejected.
    QTest::newRow("top-level object") << QByteArray("{\"type\":\"TUserPoint\"}") << false << 0;
    QTest::newRow("empty file") << QByteArray() << false << 0;
    QTest::newRow("binary junk") << QByteArray("\x00\xFF\xFE\x01garbage", 11) << false << 0;
    // nesting beyond JsonFile::MaxDepth makes the whole file unreadable, even inside one entry
    QTest::newRow("deep nesting inside an entry")
        << QByteArray("[{\"type\":\"TUserPoint\",\"x\":") + QByteArray(100000, '[') + QByteArray(100000, ']') + "}]" << false << 0;
    // 62 brackets inside the entry's object, inside the array, stay within the depth limit and are
    // accepted.
    QTest::newRow("nesting up to the limit inside an entry")
        << QByteArray("[{\"type\":\"TUserPoint\",\"x\":") + QByteArray(62, '[') + QByteArray(62, ']') + "}]" << true << 1;
    QTest::newRow("deep nesting as entries") << QByteArray(100000, '[') + QByteArray(100000, ']') << false << 0;
    // A literal 1e999 overflows double and makes the whole file unreadable.
    QTest::newRow("number beyond double") << QByteArray("[{\"type\":\"TUserLine\",\"points\":[[1e999,-1e999],[1,2]]}]") << false << 0;
    // 1e308 is finite, and "1e999" as a string does not fail the file, so the line is read.
    QTest::newRow("huge but finite") << QByteArray("[{\"type\":\"TUserLine\",\"points\":[[1e308,-1e308],[\"1e999\",2]]}]") << true << 1;
    QTest::newRow("empty array") << QByteArray("[]") << true << 0;
}

// Writes the raw bytes, imports them, and accepts either false or an exception, but only on rows
// that expect failure.
void TestUserObjects::hostileFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, result);
    QFETCH(int, count);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.json"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    TUserObjectManager m;
    // r stays false when the import throws, so the QCOMPARE below still holds for failing rows.
    bool r = false;
    try {
        r = m.ImportFromJsonFile(path);
    } catch (const EMapEngineError &) {
        QVERIFY(!result);   // an error is acceptable only where a failure is expected
    }
    QCOMPARE(r, result);
    QCOMPARE(m.Count(), count);
    // whatever was read draws without trouble
    QImage img = blank(100, 100);
    QPainter p(&img);
    MercatorProjection proj(TGeoPoint{1, 2}, 14, QSizeF(100, 100));
    // Whatever partial state the import left must still render without trouble.
    m.Render(&p, &proj);
}

void TestUserObjects::sectorSweep_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("secondBearing");
    // The arc has 37 points, that is 36 equal steps. A 350 → 10 sweep turns 340°
    // counter-clockwise, so the second point is at 350 − 340/36 ≈ 340.56.
    QTest::newRow("350 → 10 turns counter-clockwise through south") << 350.0 << 10.0 << 350.0 - 340.0 / 36;
    QTest::newRow("10 → 350 turns clockwise through south") << 10.0 << 350.0 << 10.0 + 340.0 / 36;
    // 90/36 = 2.5° per step.
    QTest::newRow("0 → 90 quarter") << 0.0 << 90.0 << 2.5;
}

void TestUserObjects::sectorSweep()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, secondBearing);
    TUserSector s;
    s.SetCenter(TGeoPoint{55, 37});
    s.SetRadius(3000);
    s.SetStartAngle(start);
    s.SetEndAngle(end);
    const auto arc = s.ArcPoints();
    // Every arc point must lie on the radius to within 1 cm.
    QCOMPARE(arc.size(), 37);
    for (const auto &p : arc)
        KV_COMPARE_NEAR(HaversineDistance(s.Center(), p), 3000, 0.01);
    // Adding 360 and taking fmod maps the start to [0, 360), to match bearing().
    KV_COMPARE_NEAR(bearing(s.Center(), arc[0]), std::fmod(start + 360, 360), 1e-6);
    KV_COMPARE_NEAR(bearing(s.Center(), arc[1]), secondBearing, 1e-6);
    KV_COMPARE_NEAR(bearing(s.Center(), arc[36]), std::fmod(end + 360, 360), 1e-6);
    if (std::fabs(end - start) == 340)
        KV_COMPARE_NEAR(bearing(s.Center(), arc[18]), 180, 1e-6);   // the middle of the sweep is due south
}

void TestUserObjects::rayAndBoundaryGeometry_data()
{
    QTest::addColumn<bool>("boundary");
    QTest::addColumn<bool>("infinite");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("drawn");
    // A finite ray shorter than 2 km is drawn 2 km long, and an infinite one is drawn 150 km long
    // whatever its length is set to.
    QTest::newRow("finite ray 500 m drawn 2 km") << false << false << 500.0 << 2000.0;
    QTest::newRow("finite ray 7 km") << false << false << 7000.0 << 7000.0;
    QTest::newRow("infinite ray 150 km") << false << true << 500.0 << 150000.0;
    QTest::newRow("boundary 10 km") << true << false << 10000.0 << 10000.0;
    QTest::newRow("infinite boundary") << true << true << 10.0 << 150000.0;
}

void TestUserObjects::rayAndBoundaryGeometry()
{
    QFETCH(bool, boundary);
    QFETCH(bool, infinite);
    QFETCH(double, length);
    QFETCH(double, drawn);
    std::unique_ptr<TUserCenteredLine> o;
    if (boundary)
        o = std::make_unique<TUserBoundary>();
    else
        o = std::make_unique<TUserRay>();
    const TGeoPoint c{48.5, 35.25};
    o->SetCenter(c);
    o->SetDirection(60);
    o->SetInfinite(infinite);
    o->SetLength(length);
    QImage img = blank();
    QPainter p(&img);
    MercatorProjection proj(c, 12, QSizeF(400, 400));
    // Points stay at their defaults until Render computes them from centre, direction and length.
    o->Render(&p, &proj);   // painting recomputes the points
    const auto pts = o->Points();
    QCOMPARE(pts.size(), 2);
    // The tolerance is 0.1 % of the drawn length.
    KV_COMPARE_NEAR(HaversineDistance(pts[0], pts[1]), drawn, 1e-3 * drawn);
    if (boundary) {
        // A boundary is centred on its centre: each end lies half the length away, pts[1] along
        // the direction (60) and pts[0] opposite it (60 + 180 = 240).
        KV_COMPARE_NEAR(HaversineDistance(c, pts[0]), drawn / 2, 0.01);
        KV_COMPARE_NEAR(HaversineDistance(c, pts[1]), drawn / 2, 0.01);
        KV_COMPARE_NEAR(bearing(c, pts[1]), 60, 1e-6);
        KV_COMPARE_NEAR(bearing(c, pts[0]), 240, 1e-6);
    } else {
        // A ray starts exactly at its centre and runs along the direction.
        QCOMPARE(pts[0].Lat, c.Lat);
        KV_COMPARE_NEAR(bearing(c, pts[1]), 60, 1e-6);
    }
    const OJson j = o->ToJson();
    // ToJson writes the points computed by the last Render.
    QCOMPARE(j["points"][1][0].get<double>(), pts[1].Lat);   // the file carries the painted points
}

void TestUserObjects::labelAnchor()
{
    TUserLine l;
    // With no points the anchor falls back to latitude 0.
    QCOMPARE(l.GetLabelAnchor().Lat, 0.0);
    l.SetPoints({TGeoPoint{5, 1}, TGeoPoint{2, 7}, TGeoPoint{2, 9}, TGeoPoint{3, 3}});
    // The latitudes are 5, 2, 2 and 3. The lowest, 2, first occurs at (2, 7), so its longitude of
    // 7 is the anchor.
    QCOMPARE(l.GetLabelAnchor().Lon, 7.0);   // lowest latitude, first on a tie
    QCOMPARE(l.GetLabelOffset(), QPointF(0, 20));
    TUserSector s;
    s.SetCenter(TGeoPoint{4, 4});
    QCOMPARE(s.GetLabelAnchor().Lat, 4.0);
    QCOMPARE(s.GetLabelOffset(), QPointF(0, 0));
    QCOMPARE(TUserPoint::IconGlyph(4), QStringLiteral("💧"));
    // Icon numbers without their own glyph fall back to ●.
    QCOMPARE(TUserPoint::IconGlyph(9), QStringLiteral("●"));
}

void TestUserObjects::labelsFromZoom13_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("label");
    QTest::newRow("zoom 12") << 12 << false;
    QTest::newRow("zoom 13") << 13 << true;
    QTest::newRow("zoom 17") << 17 << true;
}

// On a mid-grey canvas the label draws a white box and black text. The slice is only 5 m across,
// so it cannot account for either.
void TestUserObjects::labelsFromZoom13()
{
    QFETCH(int, zoom);
    QFETCH(bool, label);
    TUserSector s;   // a sector's label sits on its centre, inside the filled slice
    s.SetName(QStringLiteral("Сектор"));
    s.SetCenter(TGeoPoint{55, 37});
    s.SetRadius(5);   // tiny: the slice hides under the label box
    s.SetEndAngle(10);
    QImage img = blank(200, 200);
    img.fill(QColor(100, 100, 100));
    QPainter p(&img);
    MercatorProjection proj(TGeoPoint{55, 37}, zoom, QSizeF(200, 200));
    s.Render(&p, &proj);
    p.end();
    // the label box is 100 × 20 around the centre: its corner is lightened by the white box
    const QRgb corner = img.pixel(52, 92);
    QCOMPARE(qRed(corner) > 180, label);
    QCOMPARE(countNear(img, qRgb(0, 0, 0), 60) > 10, label);   // black text
}

// Each kind gets geometry that would paint and a name, and is then hidden. Nothing at all may
// reach the canvas.
void TestUserObjects::invisibleDrawsNothing()
{
    std::vector<std::unique_ptr<TUserObject>> all;
    for (const char *t : {"TUserPoint", "TUserLine", "TUserPolygon", "TUserSector", "TUserRay", "TUserBoundary"})
        all.push_back(TUserObject::CreateByTypeName(QString::fromLatin1(t)));
    QImage img = blank();
    QPainter p(&img);
    MercatorProjection proj(TGeoPoint{55, 37}, 14, QSizeF(400, 400));
    for (auto &o : all) {
        o->SetName(QStringLiteral("Имя"));
        o->SetVisible(false);
        // Centred lines need a centre away from (0, 0), or they would paint the unset-centre
        // notice instead.
        if (auto *r = dynamic_cast<TUserCenteredLine *>(o.get()))
            r->SetCenter(TGeoPoint{55, 37});
        // Plain lines and polygons get two points. Centred lines are excluded because Render
        // computes their points.
        if (auto *l = dynamic_cast<TUserLine *>(o.get()); l && !dynamic_cast<TUserCenteredLine *>(o.get()))
            l->SetPoints({TGeoPoint{55, 37}, TGeoPoint{55.001, 37.001}});
        if (auto *pt = dynamic_cast<TUserPoint *>(o.get()))
            pt->SetPoint(TGeoPoint{55, 37});
        o->Render(&p, &proj);
    }
    p.end();
    QCOMPARE(nonWhite(img), 0);
    // and made visible again, each of them draws
    for (auto &o : all) {
        QImage one = blank();
        QPainter q(&one);
        o->SetVisible(true);
        // A sector's default radius is 0, so it is given 100 m and a 90° sweep to have something
        // to draw.
        if (auto *s = dynamic_cast<TUserSector *>(o.get())) {
            s->SetCenter(TGeoPoint{55, 37});
            s->SetRadius(100);
            s->SetEndAngle(90);
        }
        o->Render(&q, &proj);
        q.end();
        // Each kind is drawn alone, so a failure names the kind that drew fewer than 51 pixels.
        QVERIFY2(nonWhite(one) > 50, qPrintable(o->TypeName()));
    }
}

// A ray or boundary with its centre left at (0, 0) paints a yellow notice box instead of its line,
// and computes no geometry.
void TestUserObjects::unsetCentreNotice()
{
    TUserBoundary b;
    TUserRay r;
    MercatorProjection proj(TGeoPoint{55, 37}, 14, QSizeF(400, 400));
    for (TUserCenteredLine *o : {static_cast<TUserCenteredLine *>(&b), static_cast<TUserCenteredLine *>(&r)}) {
        QImage img = blank();
        QPainter p(&img);
        o->Render(&p, &proj);
        p.end();
        // The box is pure yellow from at least (22, 22) to (318, 58) and has ended by (322, 62).
        QCOMPARE(img.pixel(22, 22), qRgb(255, 255, 0));
        QCOMPARE(img.pixel(318, 58), qRgb(255, 255, 0));
        QCOMPARE(img.pixel(322, 62), qRgb(255, 255, 255));
        QVERIFY(countNear(img, qRgb(0, 0, 0), 80) > 40);   // the notice text
        QCOMPARE(o->Points()[1].Lat, 0.0);                  // geometry not computed
    }
}

void TestUserObjects::managerOwnership()
{
    bool g1 = false, g2 = false, g3 = false;
    {
        TUserObjectManager m;
        // Add returns the object it took, so the caller can later pass it to Remove.
        auto *a = m.Add(new Tracked(&g1));
        m.Add(new Tracked(&g2));
        m.Add(new Tracked(&g3));
        auto snapshot = m.GetAllObjects();
        QCOMPARE(snapshot.size(), 3);
        m.Remove(a);
        // Remove deletes the object at once and leaves the others alone.
        QVERIFY(g1 && !g2 && !g3);
        QCOMPARE(m.GetObjects().size(), size_t(2));
        // The remaining objects keep their order: the old second object is now first.
        QCOMPARE(m.GetAllObjects().first(), snapshot[1]);
    }
    QVERIFY(g2 && g3);   // freed with the manager
    TUserObjectManager m;
    bool g4 = false;
    m.Add(new Tracked(&g4));
    // Clear deletes every object, as the manager's destructor does.
    m.Clear();
    QVERIFY(g4);
    QCOMPARE(m.Count(), 0);
}

// The whole picture on the real map control at 410 × 650, tiles from a loopback tile server:
// user objects of every kind, both measuring tools and a track recorded from the simulator.
void TestUserObjects::sceneOnTheMapControl()
{
    TestHttpServer srv;
    // Every request to this route gets a PNG tile built from its path.
    srv.route(QStringLiteral("/"), [](const TestHttpServer::Request &r) {
        TestHttpServer::Response resp;
        resp.contentType = "image/png";
        resp.body = paleTile(r.path);
        return resp;
    });
    // The tile URL must point at the loopback server before the map control is built.
    ServiceUrls::setBase(ServiceUrls::TileOsm, srv.baseUrl());
    QTemporaryDir cache;
    // A fresh temporary cache directory starts empty, so every tile has to come from the server.
    TMapControl map(nullptr, cache.path());
    map.resize(410, 650);
    const TGeoPoint c{55.7558, 37.6173};
    map.SetZoom(14);
    map.SetCenter(c);
    map.show();
    QVERIFY(QTest::qWaitForWindowExposed(&map));
    QCOMPARE(map.Viewport()->State().ScreenSize, QSizeF(410, 650));
    // Places objects by screen pixel, converted through the viewport. It needs the sized, centred
    // viewport that the exposure wait and the size check ensure.
    auto at = [&](double x, double y) { return map.Viewport()->ScreenToGeo(QPointF(x, y)); };

    auto *sim = dynamic_cast<TWindowsGPSSimulator *>(map.GPSService());
    QVERIFY(sim);
    sim->SetSimulationPeriod(5);
    map.StartTracking();
    // 73 recorded points are the 72 steps of the simulated track plus its start. The wait gives up
    // after 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(map.Tracker()->Points().size() >= 73, 10000);
    map.StopTracking();

    auto *pt = new TUserPoint;
    pt->SetName(QStringLiteral("КНП-1"));
    pt->SetPoint(at(185, 135));
    pt->SetIcon(1);
    pt->SetColor(0xFFD32F2Fu);
    map.UserLayer()->Add(pt);
    auto *pg = new TUserPolygon;
    pg->SetName(QStringLiteral("Район"));
    pg->SetPoints({at(20, 115), at(115, 100), at(135, 185), at(35, 205)});
    pg->SetColor(0xFF388E3Cu);
    map.UserLayer()->Add(pg);
    auto *sec = new TUserSector;
    sec->SetName(QStringLiteral("Сектор ОП"));
    sec->SetCenter(at(330, 150));
    sec->SetRadius(600);
    sec->SetStartAngle(180);
    sec->SetEndAngle(250);
    sec->SetColor(0xFFF57C00u);
    map.UserLayer()->Add(sec);
    auto *ray = new TUserRay;
    ray->SetName(QStringLiteral("Луч"));
    ray->SetCenter(at(45, 215));
    ray->SetDirection(172);
    ray->SetInfinite(false);
    ray->SetLength(700);   // drawn at least 2 km long
    ray->SetColor(0xFF7B1FA2u);
    map.UserLayer()->Add(ray);
    auto *bd = new TUserBoundary;
    bd->SetName(QStringLiteral("Рубеж «Север»"));
    bd->SetCenter(at(240, 60));
    bd->SetDirection(80);
    bd->SetInfinite(false);
    bd->SetLength(1400);
    bd->SetColor(0xFFC62828u);
    map.UserLayer()->Add(bd);

    map.MeasureTool()->AddPoint(at(140, 450));
    map.MeasureTool()->AddPoint(at(200, 560));
    map.MeasureTool()->AddPoint(at(330, 585));
    for (const QPointF &s : {QPointF(300, 400), QPointF(395, 410), QPointF(390, 485), QPointF(310, 470)})
        map.AreaTool()->AddPoint(at(s.x(), s.y()));
    map.AreaTool()->ClosePolygon();

    // every tile of the screen has arrived and been decoded
    auto everyTileDecoded = [&] {
        const auto tiles = map.Viewport()->GetVisibleTiles();
        return std::all_of(tiles.begin(), tiles.end(), [&](const TVisibleTile &t) { return map.Viewport()->HasBitmap(t.Tile); });
    };
    // A 410 × 650 view can touch a 3 × 4 block of 256-pixel tiles, which is the 12 bitmaps waited
    // for. The wait also needs the downloader idle and gives up after 15 s.
    QTRY_VERIFY_WITH_TIMEOUT(map.Downloader()->PendingCount() == 0 && map.Viewport()->BitmapCount() >= 12 && everyTileDecoded(), 15000);
    const QImage img = map.grab().toImage();
    // KV_SCENE_PNG may set where the picture is saved. Otherwise it goes to the temporary
    // directory.
    const QString out = qEnvironmentVariable("KV_SCENE_PNG", QDir::temp().filePath(QStringLiteral("objects_scene.png")));
    QVERIFY(img.save(out));
    qInfo("scene saved to %s", qPrintable(out));

    QCOMPARE(img.size(), QSize(410, 650));
    const TMapViewport &vp = *map.Viewport();
    // In the 17 × 17 square round the point, more than 80 of the 289 pixels must be strongly red.
    int red = 0;   // the point's red disc round its white glyph
    const QPoint pc = vp.GeoToScreen(pt->Point()).toPoint();
    for (int y = pc.y() - 8; y <= pc.y() + 8; ++y)
        for (int x = pc.x() - 8; x <= pc.x() + 8; ++x)
            red += qRed(img.pixel(x, y)) > 180 && qGreen(img.pixel(x, y)) < 90;
    QVERIFY2(red > 80, qPrintable(QString::number(red)));
    const QRgb paper = img.pixel(300, 300);
    // Neither placeholder grey may show where a tile should be.
    QVERIFY(paper != qRgb(0xD3, 0xD3, 0xD3) && paper != qRgb(0xF5, 0xF5, 0xF5));   // a tile, not a placeholder
    // (350, 450) lies inside the area tool's corners, which span x 300..395 and y 400..485.
    const QRgb areaInside = img.pixel(350, 450);
    QVERIFY(qBlue(areaInside) > qRed(areaInside));   // the closed area is filled blue
    QVERIFY(map.AreaTool()->Area() > 0);
    QVERIFY(map.Tracker()->Stats().TotalDistance > 2000);   // most of a 72-step ellipse of ~2.6 km
}

KV_TEST_MAIN(TestUserObjects)
// Objects that cross the view's edges, painted into a small view, look as the middle of a view
// three times as big in which they lie whole (and nothing is cut): cutting to the view with its
// margin shows no pen end or join at the edge and leaves the fill where it was.
void TestUserObjects::crossingObjectsPaintAsUnclipped_data()
{
    QTest::addColumn<QString>("kind");
    // One row per kind of object, each crossing the edges of the small view.
    for (const char *k : {"polygon", "line", "sector", "ray", "boundary"})
        QTest::newRow(k) << QString::fromLatin1(k);
    // the small view inside, one edge just beyond the view's left side: its pen shows at the edge
    QTest::newRow("polygon round the view, an edge close by") << QStringLiteral("close");
}

// The same object is painted into a 200 × 200 view and a 600 × 600 view with the same centre and
// zoom, so the small view equals the big view's middle 200 × 200.
void TestUserObjects::crossingObjectsPaintAsUnclipped()
{
    QFETCH(QString, kind);
    const TGeoPoint c{55.75, 37.60};
    auto at = [&c](double dLat, double dLon) { return TGeoPoint{c.Lat + dLat, c.Lon + dLon}; };
    std::unique_ptr<TUserObject> obj;
    // a point given in pixels of the small 200 × 200 view (zoom 14, centre c)
    auto pixel = [&c](double x, double y) {
        const TTilePos centre = GeoToTilePos(c, 14);
        return TilePosToGeo(centre.X + (x - 100) / 256.0, centre.Y + (y - 100) / 256.0, 14);
    };
    if (kind == QLatin1String("close")) {
        auto poly = std::make_unique<TUserPolygon>();
        // In the big view this rectangle spans x 199.2..520 and y 50..530, so it lies wholly
        // inside it. In the small view its left edge sits just outside the view.
        poly->SetPoints({pixel(-0.8, -150), pixel(320, -150), pixel(320, 330), pixel(-0.8, 330)});
        obj = std::move(poly);
    } else if (kind == QLatin1String("polygon") || kind == QLatin1String("line")) {
        auto line = kind == QLatin1String("polygon") ? std::make_unique<TUserPolygon>() : std::make_unique<TUserLine>();
        line->SetPoints(kind == QLatin1String("polygon")
                            ? QList<TGeoPoint>{at(-0.011, -0.02), at(0.003, 0.019), at(0.010, -0.005)}
                            : QList<TGeoPoint>{at(-0.010, -0.018), at(0.002, -0.001), at(-0.002, 0.004), at(0.009, 0.018)});
        obj = std::move(line);
    } else if (kind == QLatin1String("sector")) {
        auto sector = std::make_unique<TUserSector>();
        sector->SetCenter(at(0, -0.004));
        sector->SetRadius(800);
        sector->SetStartAngle(30);
        sector->SetEndAngle(200);
        obj = std::move(sector);
    } else {
        std::unique_ptr<TUserCenteredLine> line;
        if (kind == QLatin1String("ray"))
            line = std::make_unique<TUserRay>();
        else
            line = std::make_unique<TUserBoundary>();
        line->SetCenter(kind == QLatin1String("ray") ? at(0.002, -0.012) : c);
        line->SetDirection(kind == QLatin1String("ray") ? 100 : 30);
        line->SetInfinite(false);
        line->SetLength(1500);
        obj = std::move(line);
    }
    obj->SetColor(0xC0D02030u);

    auto paint = [&obj, &c](int size) {
        QImage img = blank(size, size);
        QPainter p(&img);
        const MercatorProjection proj(c, 14, QSizeF(size, size));
        obj->Render(&p, &proj);
        return img;
    };
    // The big view's area beyond the middle acts as margin, so the object is painted there uncut.
    const QImage big = paint(600), small = paint(200);
    // the object lies whole inside the big view, margin included, and crosses the small one's edges
    const QImage frame = big.copy(0, 0, 600, 600);
    int outerInk = 0, edgeInk = 0;
    // Any ink on the big view's outer ring would mean the object is not wholly inside it, and the
    // comparison would be meaningless.
    for (int i = 0; i < 600; ++i)
        for (const QPoint &q : {QPoint(i, 0), QPoint(i, 599), QPoint(0, i), QPoint(599, i)})
            outerInk += frame.pixel(q) != qRgb(255, 255, 255);
    for (int i = 0; i < 200; ++i)
        for (const QPoint &q : {QPoint(i, 0), QPoint(i, 199), QPoint(0, i), QPoint(199, i)})
            edgeInk += small.pixel(q) != qRgb(255, 255, 255);
    QCOMPARE(outerInk, 0);
    // Ink on the small view's border proves the object really crosses its edges.
    QVERIFY(edgeInk > 0);
    // The cut ends are new points on the same lines; the rasterizer's fixed-point rounding of them
    // may move an antialiased edge pixel by a level or two, never more. A pen end or join showing
    // at the view's edge, or a fill that strays, differs by far more than that.
    const QImage middle = big.copy(200, 200, 200, 200);
    int worst = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const QRgb a = small.pixel(x, y), b = middle.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    // No channel of any pixel may differ by more than 2 levels between the small view and the big
    // view's middle.
    QVERIFY2(worst <= 2, qPrintable(QStringLiteral("a pixel differs by %1 levels").arg(worst)));
}

// A triangle 28° across seen at high zoom: the view inside it is its fill colour all over, and a
// view beside it stays blank.
void TestUserObjects::hugeObjectAtHighZoom_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("inside");   // the view's centre inside the triangle
    for (int z : {14, 18, 19}) {
        QTest::addRow("zoom %d, inside", z) << z << true;
        QTest::addRow("zoom %d, beside", z) << z << false;
    }
}

// The corners span latitudes 40..68 and longitudes 30..58. The view centre (50, 44) lies deep
// inside, far from every edge, and (50, 29.5) lies west of the westmost corner, so it is outside.
void TestUserObjects::hugeObjectAtHighZoom()
{
    QFETCH(int, zoom);
    QFETCH(bool, inside);
    TUserPolygon tri;
    tri.SetPoints({TGeoPoint{40, 30}, TGeoPoint{68, 44}, TGeoPoint{40, 58}});
    tri.SetColor(0xFF2060C0u);
    QImage img = blank(120, 80);
    {
        QPainter p(&img);
        const MercatorProjection proj(inside ? TGeoPoint{50, 44} : TGeoPoint{50, 29.5}, zoom, QSizeF(120, 80));
        tri.Render(&p, &proj);
    }
    // The expected pixel comes from painting the same colour with alpha 0x4C over white. When the
    // view is beside the triangle it stays white.
    QImage fill = blank(1, 1);
    if (inside) {
        QPainter p(&fill);
        p.fillRect(QRectF(0, 0, 1, 1), TUserObject::WithAlpha(tri.Color(), 0x4C));
    }
    // Tolerance 0: every pixel must match exactly, so any edge, gap or outline in the view fails.
    QCOMPARE(countNear(img, fill.pixel(0, 0), 0), img.width() * img.height());
}

#include "tst_userobjects.moc"
