/*
 * Checks elevation reading from SRTM height files and from online services. Height files are built
 * in temporary folders from height functions, loaded into TDEMTile and TDEMReader, and read back
 * for extent, sample order, bilinear blending against gdallocationinfo, voids and directory load
 * order. The online tests point every elevation service at a loopback TestHttpServer to check each
 * provider's request and answer shape, that only successes are remembered, key handling,
 * time-outs, cancelling and concurrent callers. The profile tests cover sampling along polylines,
 * sample counts, ascent and descent, and the high point. initTestCase writes the shared N53E027
 * tile into FDir once, and cleanup resets the service bases after every test.
 */
#include "ServiceUrls.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "uDEMReader.h"
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

namespace {

// Stands for no answer. Expected NaN values are checked with sameOrBothNaN or std::isnan, since
// NaN never equals itself.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Samples per side of a 3-arc-second tile: 3600 / 3 + 1 = 1201, so both edge lines of the degree
// are sampled.
constexpr int N3 = 1201;

using THeights = std::function<int16_t(int col, int row)>;

// An SRTM file as the survey publishes it: N × N big-endian signed heights, rows from the north.
QByteArray hgtBytes(int n, const THeights &h)
{
    // Rows are written from the north. Each height is cast to uint16_t so its two's-complement
    // bits survive, and the high byte goes first: −500 is 0xFE0C and goes out as FE, then 0C.
    QByteArray out(qsizetype(n) * n * 2, Qt::Uninitialized);
    char *p = out.data();
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            const auto v = static_cast<uint16_t>(h(col, row));
            *p++ = char(v >> 8);
            *p++ = char(v & 0xFF);
        }
    return out;
}

// Negative heights and heights above 255 both occur, so sign and byte order show.
int16_t pattern(int col, int row)
{
    // For non-negative col and row the value lies in −500 … 2499. At (0,0), (600,600) and
    // (1200,1200) it is −500, because 7 × col + 13 × row is then a multiple of 3000.
    return int16_t((col * 7 + row * 13) % 3000 - 500);
}

// Sample (col, row) of a 3-arc-second tile with south-west corner (west, south).
TGeoPoint samplePoint(double west, double south, double col, double row)
{
    // Row 0 is the northern edge at south + 1, and each step is 1/1200 degree: samplePoint(27, 53,
    // 600, 600) is latitude 53.5, longitude 27.5. A fractional col or row gives a point between
    // samples.
    return TGeoPoint{south + 1.0 - row / 1200.0, west + col / 1200.0};
}

// gdallocationinfo's reading of the file at each point (nearest sample), or an empty list.
QList<double> gdalValues(const QString &file, const QList<TGeoPoint> &points, QString *log)
{
    // With -valonly the tool prints only the value, and with -wgs84 it reads longitude before
    // latitude, so the input lines put longitude first. Any line that is not a number, or a count
    // that differs from the points given, returns an empty list, with the tool's output and errors
    // in *log for the failure message.
    QProcess p;
    p.start(QStringLiteral("gdallocationinfo"), {QStringLiteral("-valonly"), QStringLiteral("-wgs84"), file});
    if (!p.waitForStarted(30000)) {
        *log = QStringLiteral("gdallocationinfo did not start");
        return {};
    }
    QByteArray input;
    for (const TGeoPoint &pt : points)
        input += QByteArray::number(pt.Lon, 'f', 12) + ' ' + QByteArray::number(pt.Lat, 'f', 12) + '\n';
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    const QByteArray out = p.readAllStandardOutput();
    *log = QString::fromUtf8(out + p.readAllStandardError());
    QList<double> values;
    for (const QByteArray &line : out.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        bool ok = false;
        values << line.trimmed().toDouble(&ok);
        if (!ok)
            return {};
    }
    return values.size() == points.size() ? values : QList<double>{};
}

bool sameOrBothNaN(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

TElevationPoint sample(double elevation)
{
    TElevationPoint p;
    p.Elevation = elevation;
    return p;
}

// Builds a profile with only Elevation and Distance set, 100 m apart starting at 0, for the
// statistics and high-point tests.
QList<TElevationPoint> profileOf(const QList<double> &elevations)
{
    QList<TElevationPoint> out;
    double d = 0;
    for (double e : elevations) {
        TElevationPoint p = sample(e);
        p.Distance = d;
        d += 100;
        out << p;
    }
    return out;
}

TestHttpServer::Response json(const QByteArray &body, int status = 200)
{
    TestHttpServer::Response r;
    r.status = status;
    // Any status other than 200 is sent with the reason Error.
    r.reason = status == 200 ? "OK" : "Error";
    r.contentType = "application/json";
    r.body = body;
    return r;
}

// The five online elevation services, so a test can point all of their bases at one server.
const ServiceUrls::Service kServices[] = {ServiceUrls::ElevationOpenElevation, ServiceUrls::ElevationOpenTopoData,
                                          ServiceUrls::ElevationGoogle, ServiceUrls::ElevationHere,
                                          ServiceUrls::ElevationTomTom};

} // namespace

// FDir lives as long as the test object, so files written into it, FPattern3 among them, stay for
// every test function.
class TestDEMReader : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    QString FPattern3;   // N53E027.hgt filled with pattern()

    // Writes the tile into FDir. An empty return means the write failed, and callers check isEmpty
    // before loading.
    QString writeHgt(const QString &name, int n, const THeights &h)
    {
        const QString path = FDir.filePath(name);
        if (!TestSupport::writeRaw(path, hgtBytes(n, h)))
            return {};
        return path;
    }

private slots:
    void initTestCase();
    void cleanup();

    void loadsFiles_data();
    void loadsFiles();
    void oneArcSecondGrid();
    void matchesGdal_data();
    void matchesGdal();
    void voidNeighbours_data();
    void voidNeighbours();
    void directoryAndLoadOrder();
    void sourceOff();

    void online_data();
    void online();
    void keyedProviderWithoutKeyMakesNoRequest_data();
    void keyedProviderWithoutKeyMakesNoRequest();
    void keyStaysOneQueryValue_data();
    void keyStaysOneQueryValue();
    void stallAndRefusalGiveNaN();
    void cancelEndsRequestInFlight();
    void concurrentRequests();

    void sampleProfileFollowsPolyline_data();
    void sampleProfileFollowsPolyline();
    void sampleCounts_data();
    void sampleCounts();
    void calcStats_data();
    void calcStats();
    void findHighPoint_data();
    void findHighPoint();
};

// Runs once before any test function, so FPattern3 is ready for every test that loads it.
void TestDEMReader::initTestCase()
{
    QVERIFY(FDir.isValid());
    FPattern3 = writeHgt(QStringLiteral("N53E027.hgt"), N3, pattern);
    QVERIFY(!FPattern3.isEmpty());
}

void TestDEMReader::cleanup()
{
    ServiceUrls::resetAll();
}

// ---- height files ------------------------------------------------------------------------------

void TestDEMReader::loadsFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");    // -1: no file at all
    QTest::addColumn<bool>("loads");
    QTest::addColumn<double>("west");
    QTest::addColumn<double>("south");

    // Only a file of exactly kHGT3Bytes loads; one byte more or less is refused. The expected west
    // and south come from the name, and names whose digits cannot be read, or that are too short,
    // still load at west 0 and south 0.
    const qint64 full = TDEMTile::kHGT3Bytes;
    QTest::newRow("N53E027") << "N53E027.hgt" << full << true << 27.0 << 53.0;
    QTest::newRow("S34W071") << "S34W071.hgt" << full << true << -71.0 << -34.0;
    // Case is ignored in the name: s01e179 gives south −1 and west 179.
    QTest::newRow("lower case") << "s01e179.hgt" << full << true << 179.0 << -1.0;
    QTest::newRow("unreadable digits") << "NXXE0Y7.hgt" << full << true << 0.0 << 0.0;
    QTest::newRow("short name") << "tile.hgt" << full << true << 0.0 << 0.0;
    QTest::newRow("one byte short") << "N10E010.hgt" << full - 1 << false << 0.0 << 0.0;
    QTest::newRow("one byte over") << "N10E010.hgt" << full + 1 << false << 0.0 << 0.0;
    QTest::newRow("half") << "N10E010.hgt" << full / 2 << false << 0.0 << 0.0;
    QTest::newRow("empty") << "N10E010.hgt" << qint64(0) << false << 0.0 << 0.0;
    QTest::newRow("missing") << "N10E010.hgt" << qint64(-1) << false << 0.0 << 0.0;
}

// Each file is loaded into a tile that already holds N53E027: a refused file leaves it empty.
void TestDEMReader::loadsFiles()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(bool, loads);
    QFETCH(double, west);
    QFETCH(double, south);

    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (size >= 0) {
        QByteArray bytes = hgtBytes(N3, pattern);
        // resize cuts the pattern short or pads it with 0x01 bytes, so only the length differs
        // from a good file.
        bytes.resize(size, '\x01');
        QVERIFY(TestSupport::writeRaw(path, bytes));
    }
    TDEMTile tile;
    // The tile first holds good data, so a refused load must also clear it: HasData, Format and
    // Covers all report empty afterwards.
    QVERIFY(tile.LoadHGT(FPattern3));
    QCOMPARE(tile.LoadHGT(path), loads);
    QCOMPARE(tile.HasData(), loads);
    if (!loads) {
        QCOMPARE(tile.Format(), dfUnknown);
        QVERIFY(!tile.Covers(TGeoPoint{53.5, 27.5}));
        QVERIFY(!tile.Covers(TGeoPoint{0, 0}));
        QVERIFY(std::isnan(tile.GetElevation(TGeoPoint{0, 0})));   // an empty tile has no extent
        // The reader refuses the same file and keeps no tile for it.
        TDEMReader reader(dir.path());
        QVERIFY(!reader.LoadHGT(path));
        QCOMPARE(reader.Tiles().size(), size_t(0));
        return;
    }
    QCOMPARE(tile.Format(), dfHGT3);
    // The corners are reached through coordinates, so the checks below tie the name's west and
    // south to the sample grid.
    QCOMPARE(tile.NCols(), N3);
    QCOMPARE(tile.NRows(), N3);
    QCOMPARE(tile.West(), west);
    QCOMPARE(tile.South(), south);
    // the corners are inside, a step beyond each edge is not
    QVERIFY(tile.Covers(TGeoPoint{south, west}));
    QVERIFY(tile.Covers(TGeoPoint{south + 1, west + 1}));
    QVERIFY(!tile.Covers(TGeoPoint{south - 1e-9, west + 0.5}));
    QVERIFY(!tile.Covers(TGeoPoint{south + 1 + 1e-9, west + 0.5}));
    QVERIFY(!tile.Covers(TGeoPoint{south + 0.5, west - 1e-9}));
    QVERIFY(!tile.Covers(TGeoPoint{south + 0.5, west + 1 + 1e-9}));
    // north-west corner is the file's first sample, south-east its last
    QCOMPARE(tile.GetElevation(TGeoPoint{south + 1, west}), double(pattern(0, 0)));
    QCOMPARE(tile.GetElevation(TGeoPoint{south, west + 1}), double(pattern(1200, 1200)));
}

// A 1-arc-second file is known by its length alone (a sparse file of zeros with three heights).
void TestDEMReader::oneArcSecondGrid()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("N45E010.hgt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // QFile::resize fills the new length with zero bytes, so every sample except the three
        // written below is 0.
        QVERIFY(f.resize(TDEMTile::kHGT1Bytes));
        const auto put = [&f](int col, int row, int16_t v) {
            const char b[2] = {char(uint16_t(v) >> 8), char(uint16_t(v) & 0xFF)};
            // A 1-arc-second row holds 3601 two-byte samples, so sample (col, row) starts at byte
            // (row × 3601 + col) × 2.
            return f.seek((qint64(row) * 3601 + col) * 2) && f.write(b, 2) == 2;
        };
        QVERIFY(put(0, 0, 4807));          // north-west corner
        QVERIFY(put(3600, 3600, -12));     // south-east corner
        QVERIFY(put(1800, 1800, 1000));    // the middle
    }
    TDEMReader reader(dir.path());
    QVERIFY(reader.LoadHGT(path));
    const TDEMTile &t = *reader.Tiles().front();
    QCOMPARE(t.Format(), dfHGT1);
    QCOMPARE(t.NCols(), 3601);
    KV_COMPARE_NEAR(t.CellSize(), 1.0 / 3600, 1e-15);
    // These are exact sample points: latitude 46 at the west edge is row 0, col 0, and (45, 11) is
    // the last sample.
    KV_COMPARE_NEAR(reader.GetElevation(TGeoPoint{46, 10}), 4807, 1e-9);
    KV_COMPARE_NEAR(reader.GetElevation(TGeoPoint{45, 11}), -12, 1e-9);
    KV_COMPARE_NEAR(reader.GetElevation(TGeoPoint{45.5, 10.5}), 1000, 1e-6);
    // half a cell east of the middle: half of 1000 and a zero
    KV_COMPARE_NEAR(reader.GetElevation(TGeoPoint{45.5, 10.5 + 0.5 / 3600}), 500, 1e-6);
}

void TestDEMReader::matchesGdal_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("west");
    QTest::addColumn<double>("south");
    QTest::newRow("N53E027") << "N53E027.hgt" << 27.0 << 53.0;
    QTest::newRow("S34W071") << "S34W071.hgt" << -71.0 << -34.0;
}

// GDAL reads the same file: heights at the samples agree, and a point between samples is the
// bilinear blend of the four samples GDAL reads around it.
void TestDEMReader::matchesGdal()
{
    QFETCH(QString, name);
    QFETCH(double, west);
    QFETCH(double, south);
#if defined(__SANITIZE_THREAD__)
    QSKIP("the thread sanitizer cannot start child processes: gdallocationinfo is run in the normal build");
#endif
    if (QStandardPaths::findExecutable(QStringLiteral("gdallocationinfo")).isEmpty())
        QSKIP("gdallocationinfo (gdal-bin) is not installed");
    // N53E027 reuses the tile from initTestCase; S34W071 is written with the same pattern.
    const QString path = name == QLatin1String("N53E027.hgt") ? FPattern3 : writeHgt(name, N3, pattern);
    QVERIFY(!path.isEmpty());
    TDEMReader reader(FDir.path());
    QVERIFY(reader.LoadHGT(path));

    // samples: the four corners, the four edges, and scattered ones
    QList<QPair<int, int>> cells = {{0, 0}, {1200, 0}, {0, 1200}, {1200, 1200}, {600, 0}, {0, 600}, {1200, 600}, {600, 1200}};
    // A fixed seed gives the same 40 random samples and 30 in-between points on every run.
    std::mt19937 rnd(11);
    std::uniform_int_distribution<int> any(0, 1200);
    for (int i = 0; i < 40; ++i)
        cells << qMakePair(any(rnd), any(rnd));
    QList<TGeoPoint> atSamples;
    for (const auto &c : cells)
        atSamples << samplePoint(west, south, c.first, c.second);
    QString log;
    const QList<double> gdal = gdalValues(path, atSamples, &log);
    QVERIFY2(!gdal.isEmpty(), qPrintable(log));
    for (int i = 0; i < atSamples.size(); ++i) {
        QCOMPARE(gdal[i], double(pattern(cells[i].first, cells[i].second)));   // GDAL and the writer agree
        KV_COMPARE_NEAR(reader.GetElevation(atSamples[i]), gdal[i], 1e-6);
    }

    // points between samples: GDAL gives the four neighbours, the blend is ours
    std::uniform_real_distribution<double> frac(0.02, 0.98);
    std::uniform_int_distribution<int> inner(0, 1199);
    QList<TGeoPoint> between;
    QList<TGeoPoint> corners;
    QList<QPair<double, double>> fractions;
    for (int i = 0; i < 30; ++i) {
        const int col = inner(rnd);
        const int row = inner(rnd);
        const double fx = frac(rnd);
        const double fy = frac(rnd);
        between << samplePoint(west, south, col + fx, row + fy);
        fractions << qMakePair(fx, fy);
        // Four neighbours per point, in the order z00 (col, row), z10 (col + 1, row), z01 (col,
        // row + 1), z11 (col + 1, row + 1), so answers 4i … 4i + 3 belong to point i.
        corners << samplePoint(west, south, col, row) << samplePoint(west, south, col + 1, row)
                << samplePoint(west, south, col, row + 1) << samplePoint(west, south, col + 1, row + 1);
    }
    const QList<double> z = gdalValues(path, corners, &log);
    QVERIFY2(!z.isEmpty(), qPrintable(log));
    for (int i = 0; i < between.size(); ++i) {
        const double fx = fractions[i].first;
        const double fy = fractions[i].second;
        const double z00 = z[4 * i], z10 = z[4 * i + 1], z01 = z[4 * i + 2], z11 = z[4 * i + 3];
        // fx weights eastward along a row and fy weights southward down the rows. With fx = 0.25
        // and fy = 0.5 the result is (0.75 z00 + 0.25 z10) / 2 + (0.75 z01 + 0.25 z11) / 2.
        const double expected = (z00 * (1 - fx) + z10 * fx) * (1 - fy) + (z01 * (1 - fx) + z11 * fx) * fy;
        KV_COMPARE_NEAR(reader.GetElevation(between[i]), expected, 1e-6);
    }
    // half-way between four samples in both directions: their average
    const double avg = (z[0] + z[1] + z[2] + z[3]) / 4;
    // z[0] … z[3] are the first point's neighbours. corners[0] and corners[2] differ by one row,
    // and corners[0] and corners[1] by one column.
    const TGeoPoint mid = TGeoPoint{(corners[0].Lat + corners[2].Lat) / 2, (corners[0].Lon + corners[1].Lon) / 2};
    KV_COMPARE_NEAR(reader.GetElevation(mid), avg, 1e-6);
}

void TestDEMReader::voidNeighbours_data()
{
    QTest::addColumn<int>("mask");   // bit 0: z00 void, bit 1: z10, bit 2: z01, bit 3: z11
    // All 16 combinations of the four void bits, each row named after the samples it voids.
    for (int mask = 0; mask < 16; ++mask)
        QTest::newRow(qPrintable(QStringLiteral("voids %1%2%3%4")
                                     .arg(mask & 1 ? "z00 " : "", mask & 2 ? "z10 " : "", mask & 4 ? "z01 " : "",
                                          mask & 8 ? "z11" : "")))
            << mask;
}

// Around (col 60·k + 10, row 50) the block k has the voids of mask k; z00..z11 = 100..400.
void TestDEMReader::voidNeighbours()
{
    QFETCH(int, mask);
    // static keeps the path across data rows, so the file is written on the first row only and
    // reused by the other 15.
    static QString path;
    if (path.isEmpty()) {
        path = writeHgt(QStringLiteral("N10E020.hgt"), N3, [](int col, int row) -> int16_t {
            // Outside the 2 × 2 block at columns 10–11 and rows 50–51 of the first 16 groups of 60
            // columns, every height is a plain 7.
            if (row < 50 || row > 51 || col % 60 < 10 || col % 60 > 11 || col / 60 > 15)
                return 7;
            const int k = col / 60;
            // index runs 0 … 3 for z00, z10, z01, z11. Block k voids sample index when bit index
            // of k is set, so block 5 (binary 0101) voids z00 and z01.
            const int index = (col % 60 - 10) + 2 * (row - 50);   // z00, z10, z01, z11
            return (k >> index) & 1 ? TDEMTile::kVoid : int16_t(100 * (index + 1));
        });
    }
    QVERIFY(!path.isEmpty());
    TDEMTile tile;
    QVERIFY(tile.LoadHGT(path));
    // The point is a quarter cell east and half a cell south of z00 in block mask, giving weights
    // 0.75/0.25 across and 0.5/0.5 down.
    const TGeoPoint p = samplePoint(20, 10, 60 * mask + 10 + 0.25, 50 + 0.5);
    const double z[4] = {100, 200, 300, 400};
    double expected = NaN;
    // With no voids the blend is (75 + 50) × 0.5 + (225 + 100) × 0.5 = 225. With any void, the
    // expected height is the first sample not void in the order z00, z10, z01, z11. So mask 5
    // expects 200, and mask 15, all void, expects NaN.
    if (mask == 0)
        expected = (z[0] * 0.75 + z[1] * 0.25) * 0.5 + (z[2] * 0.75 + z[3] * 0.25) * 0.5;
    else
        for (int i = 0; i < 4; ++i)
            if (!((mask >> i) & 1)) {
                expected = z[i];
                break;
            }
    const double got = tile.GetElevation(p);
    if (std::isnan(expected))
        QVERIFY2(std::isnan(got), qPrintable(QString::number(got)));
    else
        KV_COMPARE_NEAR(got, expected, 1e-9);
}

void TestDEMReader::directoryAndLoadOrder()
{
    QTemporaryDir dir;
    const QByteArray good = hgtBytes(N3, pattern);
    const QByteArray flat = hgtBytes(N3, [](int, int) -> int16_t { return 555; });
    QVERIFY(TestSupport::writeRaw(dir.filePath("N53E027.hgt"), good));
    QVERIFY(TestSupport::writeRaw(dir.filePath("N54E027.HGT"), flat));
    QVERIFY(TestSupport::writeRaw(dir.filePath("N55E027.hgt"), good.left(good.size() - 2)));   // truncated
    QVERIFY(TestSupport::writeRaw(dir.filePath("broken.hgt"), QByteArray("not a height file")));
    QVERIFY(TestSupport::writeRaw(dir.filePath("N56E027.dat"), good));                         // not "*.hgt"
    QVERIFY(QDir(dir.path()).mkpath("sub"));
    QVERIFY(TestSupport::writeRaw(dir.filePath("sub/N57E027.hgt"), good));                     // not searched

    TDEMReader reader(dir.path());
    // Two files load: both the .hgt and the upper-case .HGT name are taken. The truncated and the
    // broken file are listed as refused by name only. The .dat file and the one in sub are not
    // looked at, so they are not listed.
    QCOMPARE(reader.LoadDirectory(dir.path()), 2);
    QCOMPARE(reader.Tiles().size(), size_t(2));
    QStringList refused = reader.RefusedFiles();
    refused.sort();
    QCOMPARE(refused, QStringList({"N55E027.hgt", "broken.hgt"}));
    QVERIFY(reader.HasDataAt(TGeoPoint{53.5, 27.5}));
    QVERIFY(reader.HasDataAt(TGeoPoint{54.5, 27.5}));
    QVERIFY(!reader.HasDataAt(TGeoPoint{55.5, 27.5}));
    QVERIFY(!reader.HasDataAt(TGeoPoint{57.5, 27.5}));
    // N54E027 is the flat 555 tile, so this point reads the second file.
    QCOMPARE(reader.GetElevation(TGeoPoint{54.5, 27.5}), 555.0);
    // on the shared edge the tile loaded first (by name) answers
    QCOMPARE(reader.GetElevation(TGeoPoint{54, 27}), double(pattern(0, 0)));

    // overlapping tiles: the first one loaded wins
    QTemporaryDir other;
    QVERIFY(TestSupport::writeRaw(other.filePath("N53E027.hgt"), flat));
    QVERIFY(reader.LoadHGT(other.filePath("N53E027.hgt")));
    // The second N53E027 load succeeds and adds a tile, yet the point still reads the pattern's
    // −500 rather than 555.
    QCOMPARE(reader.GetElevation(TGeoPoint{53.5, 27.5}), double(pattern(600, 600)));

    // a missing folder loads nothing and forgets the refusals of the last one
    QCOMPARE(reader.LoadDirectory(dir.filePath("nowhere")), 0);
    QVERIFY(reader.RefusedFiles().isEmpty());
    // Tiles loaded earlier stay: the two from the folder and the overlapping one make three.
    QCOMPARE(reader.Tiles().size(), size_t(3));
}

void TestDEMReader::sourceOff()
{
    TDEMReader reader(FDir.path());
    QVERIFY(reader.LoadHGT(FPattern3));
    const TGeoPoint p{53.5, 27.5};
    // The loaded tile covers the point, so every source except dsOff answers from it.
    for (TDEMSource s : {dsLocalOnly, dsOnlineOnly, dsLocalThenOnline}) {
        reader.SetDEMSource(s);
        QCOMPARE(reader.GetElevation(p), double(pattern(600, 600)));
    }
    // dsOff makes lookups give NaN, while HasDataAt still reports the tile.
    reader.SetDEMSource(dsOff);
    QVERIFY(std::isnan(reader.GetElevation(p)));
    QVERIFY(reader.HasDataAt(p));
}

// ---- online services ---------------------------------------------------------------------------

void TestDEMReader::online_data()
{
    QTest::addColumn<int>("provider");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("expected");   // NaN: no answer
    QTest::addColumn<QString>("request");   // path and query the service is asked

    // The expected request paths carry coordinates with six decimals. The key K1 goes in whichever
    // items each keyed provider uses, both app_id and app_code for HERE.
    const QString oe = "/api/v1/lookup?locations=53.900000,27.566667";
    const QString otd = "/v1/srtm90m?locations=53.900000,27.566667";
    const QString google = "/maps/api/elevation/json?locations=53.900000,27.566667&key=K1";
    const QString here = "/2/height?lat=53.900000&lon=27.566667&app_id=K1&app_code=K1";
    const QString tomtom = "/elevation/1/point?key=K1&lat=53.900000&lon=27.566667";

    QTest::newRow("Open-Elevation") << int(odpOpenElevation)
        << QByteArray(R"({"results": [{"latitude": 53.9, "longitude": 27.566667, "elevation": 215}]})") << 200 << 215.0 << oe;
    QTest::newRow("OpenTopoData") << int(odpOpenTopoData)
        << QByteArray(R"({"results": [{"dataset": "srtm90m", "elevation": 214.5, "location": {"lat": 53.9, "lng": 27.566667}}], "status": "OK"})")
        << 200 << 214.5 << otd;
    QTest::newRow("Google") << int(odpGoogle)
        << QByteArray(R"({"results": [{"elevation": 1608.637939453125, "location": {"lat": 39.7391536, "lng": -104.9847034}, "resolution": 4.771975994110107}], "status": "OK"})")
        << 200 << 1608.637939453125 << google;
    QTest::newRow("HERE") << int(odpHere) << QByteArray(R"({"height": -12.25})") << 200 << -12.25 << here;
    QTest::newRow("TomTom") << int(odpTomTom) << QByteArray(R"({"value": 98.0})") << 200 << 98.0 << tomtom;

    // Each failure row gives NaN: missing or null elevation, wrong JSON types, an error status in
    // the body, a value under another provider's name, broken or empty JSON, and any HTTP status
    // but 200, even 202 or 500 with a usable body.
    QTest::newRow("empty results") << int(odpOpenElevation) << QByteArray(R"({"results": []})") << 200 << NaN << oe;
    QTest::newRow("no data: null") << int(odpOpenTopoData)
        << QByteArray(R"({"results": [{"dataset": "srtm90m", "elevation": null, "location": {"lat": 53.9, "lng": 27.566667}}], "status": "OK"})")
        << 200 << NaN << otd;
    QTest::newRow("elevation as text") << int(odpOpenElevation) << QByteArray(R"({"results": [{"elevation": "215"}]})") << 200 << NaN << oe;
    QTest::newRow("elevation as bool") << int(odpOpenElevation) << QByteArray(R"({"results": [{"elevation": true}]})") << 200 << NaN << oe;
    QTest::newRow("results not a list") << int(odpOpenElevation) << QByteArray(R"({"results": {"elevation": 215}})") << 200 << NaN << oe;
    QTest::newRow("result not an object") << int(odpOpenElevation) << QByteArray(R"({"results": [215]})") << 200 << NaN << oe;
    QTest::newRow("Google refused") << int(odpGoogle)
        << QByteArray(R"({"error_message": "The provided API key is invalid.", "results": [], "status": "REQUEST_DENIED"})")
        << 200 << NaN << google;
    QTest::newRow("TomTom without value") << int(odpTomTom) << QByteArray(R"({"error": "bad"})") << 200 << NaN << tomtom;
    QTest::newRow("HERE height elsewhere") << int(odpHere) << QByteArray(R"({"value": 5})") << 200 << NaN << here;
    QTest::newRow("malformed JSON") << int(odpOpenElevation) << QByteArray(R"({"results": [{"elevation": 215})") << 200 << NaN << oe;
    QTest::newRow("JSON array") << int(odpTomTom) << QByteArray(R"([{"value": 98}])") << 200 << NaN << tomtom;
    QTest::newRow("empty body") << int(odpOpenElevation) << QByteArray() << 200 << NaN << oe;
    QTest::newRow("HTTP 500 with an answer") << int(odpOpenElevation)
        << QByteArray(R"({"results": [{"elevation": 215}]})") << 500 << NaN << oe;
    QTest::newRow("HTTP 404") << int(odpTomTom) << QByteArray(R"({"value": 98})") << 404 << NaN << tomtom;
    QTest::newRow("HTTP 202") << int(odpHere) << QByteArray(R"({"height": 1})") << 202 << NaN << here;
}

// An answer is read from the service's own shape and remembered; a failure gives NaN, is not
// remembered, and the next call asks again.
void TestDEMReader::online()
{
    QFETCH(int, provider);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(double, expected);
    QFETCH(QString, request);

    TestHttpServer srv;
    // The test expects this route to serve whichever path the provider asks, with this row's body
    // and status.
    srv.route("/", [&](const TestHttpServer::Request &) { return json(body, status); });
    for (auto s : kServices)
        ServiceUrls::setBase(s, srv.baseUrl());

    TDEMReader reader(FDir.path());
    // The key is set for every row; the Open-Elevation and OpenTopoData paths carry none.
    reader.SetOnlineProvider(TOnlineDEMProvider(provider));
    reader.SetAPIKey("K1");
    const TGeoPoint p{53.9, 27.566667};
    // No tile is loaded and nothing is remembered yet, so the local lookup starts at NaN.
    QVERIFY(std::isnan(reader.GetElevation(p)));
    const double got = reader.GetElevationOnline(p);
    QVERIFY2(sameOrBothNaN(got, expected), qPrintable(QString::number(got)));
    QCOMPARE(srv.paths(), QStringList{request});
    // The request must carry exactly this User-Agent.
    QCOMPARE(srv.lastHeader("user-agent"), QByteArray("Kelvora/1.0 (DEM reader)"));

    const double again = reader.GetElevationOnline(p);
    QVERIFY(sameOrBothNaN(again, expected));
    // A success is answered from memory the second time, for one request in all; a failure asks
    // again, making two.
    QCOMPARE(srv.requestCount(), std::isnan(expected) ? 2 : 1);
    // the local lookup sees what was remembered, at that coordinate only
    QVERIFY(sameOrBothNaN(reader.GetElevation(p), expected));
    // A longitude 1e-6 degrees away is not served from what was remembered.
    QVERIFY(std::isnan(reader.GetElevation(TGeoPoint{53.9, 27.566668})));
}

void TestDEMReader::keyedProviderWithoutKeyMakesNoRequest_data()
{
    QTest::addColumn<int>("provider");
    QTest::newRow("Google") << int(odpGoogle);
    QTest::newRow("HERE") << int(odpHere);
    QTest::newRow("TomTom") << int(odpTomTom);
}

void TestDEMReader::keyedProviderWithoutKeyMakesNoRequest()
{
    QFETCH(int, provider);
    TestHttpServer srv;
    // The body holds the answer shape of all three providers, so whichever reads it gets 1.
    srv.route("/", [](const TestHttpServer::Request &) { return json(R"({"results": [{"elevation": 1}], "height": 1, "value": 1})"); });
    for (auto s : kServices)
        ServiceUrls::setBase(s, srv.baseUrl());
    TDEMReader reader(FDir.path());
    reader.SetOnlineProvider(TOnlineDEMProvider(provider));
    // First no key set at all, then an explicitly empty key: neither makes a request.
    QVERIFY(std::isnan(reader.GetElevationOnline(TGeoPoint{53.9, 27.5})));
    reader.SetAPIKey(QString());
    QVERIFY(std::isnan(reader.GetElevationOnline(TGeoPoint{53.9, 27.5})));
    QCOMPARE(srv.requestCount(), 0);
    // the same reader with a key does ask
    reader.SetAPIKey("k");
    QCOMPARE(reader.GetElevationOnline(TGeoPoint{53.9, 27.5}), 1.0);
    QCOMPARE(srv.requestCount(), 1);
}

void TestDEMReader::keyStaysOneQueryValue_data()
{
    QTest::addColumn<int>("provider");
    QTest::addColumn<QStringList>("keyItems");   // the query items that carry the key
    QTest::addColumn<QStringList>("otherItems");
    QTest::newRow("Google") << int(odpGoogle) << QStringList{"key"} << QStringList{"locations"};
    QTest::newRow("HERE") << int(odpHere) << QStringList{"app_id", "app_code"} << QStringList{"lat", "lon"};
    QTest::newRow("TomTom") << int(odpTomTom) << QStringList{"key"} << QStringList{"lat", "lon"};
}

// A key holding the query's own delimiters reaches the service as one value and adds nothing.
void TestDEMReader::keyStaysOneQueryValue()
{
    QFETCH(int, provider);
    QFETCH(QStringList, keyItems);
    QFETCH(QStringList, otherItems);
    TestHttpServer srv;
    srv.route("/", [](const TestHttpServer::Request &) { return json(R"({"results": [{"elevation": 7}], "height": 7, "value": 7})"); });
    for (auto s : kServices)
        ServiceUrls::setBase(s, srv.baseUrl());
    // The key mixes query delimiters, a fragment mark, plus, space, slash, a percent escape and
    // non-ASCII letters.
    const QString key = QStringLiteral("a&lat=0&lon=0#frag+b c/%41=ключ;");
    TDEMReader reader(FDir.path());
    reader.SetOnlineProvider(TOnlineDEMProvider(provider));
    reader.SetAPIKey(key);
    QCOMPARE(reader.GetElevationOnline(TGeoPoint{53.9, 27.566667}), 7.0);
    QCOMPARE(srv.requestCount(), 1);
    const QString path = srv.paths().first();
    // A raw '#' would end the query at a fragment, so it must arrive encoded.
    QVERIFY2(!path.contains('#'), qPrintable(path));
    // Parsing the fully encoded query splits only at the real '&' and '='. The names must
    // therefore be exactly the key items and the coordinate items, with no extra lat or lon taken
    // from inside the key.
    const QUrlQuery q(QUrl(srv.url(path)).query(QUrl::FullyEncoded));
    QStringList names;
    for (const auto &item : q.queryItems())
        names << item.first;
    QStringList expectedNames = keyItems + otherItems;
    names.sort();
    expectedNames.sort();
    QCOMPARE(names, expectedNames);
    for (const QString &k : keyItems)
        QCOMPARE(q.queryItemValue(k, QUrl::FullyDecoded), key);
    if (otherItems.contains("lat")) {
        QCOMPARE(q.queryItemValue("lat"), QString("53.900000"));
        QCOMPARE(q.queryItemValue("lon"), QString("27.566667"));
    }
}

void TestDEMReader::stallAndRefusalGiveNaN()
{
    TestHttpServer srv;
    srv.route("/", [](const TestHttpServer::Request &) {
        TestHttpServer::Response r;
        r.stall = true;
        return r;
    });
    ServiceUrls::setBase(ServiceUrls::ElevationOpenElevation, srv.baseUrl());
    TDEMReader reader(FDir.path());
    // A 1-second time-out. Finishing in under half of kDefaultTimeoutMs shows the set value is
    // used rather than the default.
    reader.SetTimeoutMs(1000);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(std::isnan(reader.GetElevationOnline(TGeoPoint{1, 2})));
    QVERIFY2(clock.elapsed() < TDEMReader::kDefaultTimeoutMs / 2, qPrintable(QString::number(clock.elapsed())));
    // a stall is not remembered either: the next call asks again
    QVERIFY(std::isnan(reader.GetElevationOnline(TGeoPoint{1, 2})));
    QCOMPARE(srv.requestCount(), 2);

    // A closed port refuses the connection, which also gives NaN.
    ServiceUrls::setBase(ServiceUrls::ElevationOpenElevation,
                         QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
    QVERIFY(std::isnan(reader.GetElevationOnline(TGeoPoint{1, 2})));
}

// Closing the map: a request stalled at the service ends at once, later ones never go out.
void TestDEMReader::cancelEndsRequestInFlight()
{
    TestHttpServer srv;
    srv.route("/", [](const TestHttpServer::Request &) {
        TestHttpServer::Response r;
        r.stall = true;
        return r;
    });
    ServiceUrls::setBase(ServiceUrls::ElevationOpenElevation, srv.baseUrl());
    TDEMReader reader(FDir.path());   // the full 10 s time-out
    std::atomic_bool done{false};
    double result = 0;
    // The worker blocks in GetElevationOnline. Meanwhile the main thread waits, processing events,
    // until the server has seen the request, so the cancel hits a request in flight.
    std::thread worker([&] {
        result = reader.GetElevationOnline(TGeoPoint{1, 2});
        done = true;
    });
    QTRY_COMPARE_WITH_TIMEOUT(srv.requestCount(), 1, 5000);
    QElapsedTimer clock;
    clock.start();
    reader.CancelRequests();
    // The worker must return within half of kDefaultTimeoutMs, well before its own time-out would
    // end it.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), TDEMReader::kDefaultTimeoutMs / 2);
    worker.join();
    QVERIFY(clock.elapsed() < TDEMReader::kDefaultTimeoutMs / 2);
    QVERIFY(std::isnan(result));
    // After CancelRequests a new point gets NaN without any request: the count stays 1.
    QVERIFY(std::isnan(reader.GetElevationOnline(TGeoPoint{3, 4})));
    QCOMPARE(srv.requestCount(), 1);
}

// Several background tasks at once: each gets its own point's answer and all are remembered.
void TestDEMReader::concurrentRequests()
{
    TestHttpServer srv;
    // A 5 ms delay on each answer makes requests from different threads overlap.
    srv.setDelayMs(5);
    srv.route("/", [](const TestHttpServer::Request &req) {
        // The path is given a scheme and host so QUrl parses its query. Each answer is ten times
        // the asked latitude, so 13 comes back as 130.000 and a mixed-up answer shows.
        const QUrlQuery q(QUrl("http://h" + req.path).query());
        const double lat = q.queryItemValue("locations").section(',', 0, 0).toDouble();
        return json(QByteArray(R"({"results": [{"elevation": )") + QByteArray::number(lat * 10, 'f', 3) + "}]}");
    });
    ServiceUrls::setBase(ServiceUrls::ElevationOpenElevation, srv.baseUrl());
    TDEMReader reader(FDir.path());
    constexpr int kThreads = 6;
    constexpr int kPoints = 12;
    std::atomic_int wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPoints; ++i) {
                const int k = (i + t) % kPoints;   // each point asked by every thread, in a different order
                const double v = reader.GetElevationOnline(TGeoPoint{10.0 + k, 20.0});
                if (std::abs(v - (10.0 + k) * 10) > 1e-9)
                    ++wrong;
            }
        });
    for (auto &th : threads)
        th.join();
    QCOMPARE(wrong.load(), 0);
    // Every point ends up remembered with its own value.
    for (int k = 0; k < kPoints; ++k)
        QCOMPARE(reader.GetElevation(TGeoPoint{10.0 + k, 20.0}), (10.0 + k) * 10);
    // There is at least one request per point, and at most one per call, 72 in all, when several
    // threads ask for a point before its answer is remembered.
    QVERIFY(srv.requestCount() >= kPoints);
    QVERIFY(srv.requestCount() <= kThreads * kPoints);
}

// ---- profiles ----------------------------------------------------------------------------------

void TestDEMReader::sampleProfileFollowsPolyline_data()
{
    QTest::addColumn<bool>("repeatCorner");
    QTest::newRow("L shape") << false;
    QTest::newRow("L shape, corner given twice") << true;
}

// Over a tile whose heights rise evenly to the east and the north (bilinear is exact there), an
// L-shaped line north then east: samples lie on the right leg, evenly spaced, with their heights.
void TestDEMReader::sampleProfileFollowsPolyline()
{
    QFETCH(bool, repeatCorner);
    static QString path;
    if (path.isEmpty())
        path = writeHgt(QStringLiteral("N40E030.hgt"), N3, [](int col, int row) { return int16_t(col - row); });
    TDEMReader reader(FDir.path());
    QVERIFY(reader.LoadHGT(path));
    // a to b runs north along longitude 30.2; b to c runs east along latitude 40.5.
    const TGeoPoint a{40.2, 30.2}, b{40.5, 30.2}, c{40.5, 30.6};
    QList<TGeoPoint> line{a, b, c};
    // The repeated corner adds a zero-length leg, which must change neither distances nor
    // positions.
    if (repeatCorner)
        line = {a, b, b, c};
    const double leg1 = HaversineDistance(a, b);
    const double total = leg1 + HaversineDistance(b, c);
    const int n = 101;
    const QList<TElevationPoint> prof = reader.SampleProfile(line, n);
    QCOMPARE(prof.size(), n);
    QCOMPARE(prof.first().Distance, 0.0);
    KV_COMPARE_NEAR(prof.last().Distance, total, 1e-6);
    KV_COMPARE_NEAR(prof.last().Latitude, c.Lat, 1e-12);
    KV_COMPARE_NEAR(prof.last().Longitude, c.Lon, 1e-12);
    for (int j = 0; j < n; ++j) {
        const TElevationPoint &s = prof[j];
        KV_COMPARE_NEAR(s.Distance, total * j / (n - 1), 1e-6);
        // The small tolerance puts a sample at the corner itself on the second leg, where latitude
        // equals b's.
        if (s.Distance < leg1 - 1e-6) {
            QCOMPARE(s.Longitude, a.Lon);
            KV_COMPARE_NEAR(s.Latitude, a.Lat + (b.Lat - a.Lat) * s.Distance / leg1, 1e-12);
        } else {
            KV_COMPARE_NEAR(s.Latitude, b.Lat, 1e-12);
            KV_COMPARE_NEAR(s.Longitude, b.Lon + (c.Lon - b.Lon) * (s.Distance - leg1) / (total - leg1), 1e-12);
        }
        // col = (lon − 30) × 1200 and row = (41 − lat) × 1200, so at a the height is 240 − 960 =
        // −720.
        const double h = (s.Longitude - 30) * 1200 - (41 - s.Latitude) * 1200;
        KV_COMPARE_NEAR(s.Elevation, h, 1e-6);
    }
}

void TestDEMReader::sampleCounts_data()
{
    QTest::addColumn<double>("metres");
    QTest::addColumn<int>("autoSamples");
    // The rows fit one sample per 100 m, rounded, at least 50 and at most 2000. 12.36 km gives
    // 123.6, rounded to 124, and the 10 for 1 km rises to 50. The 0.5 m line gets none.
    QTest::newRow("1 km") << 1000.0 << 50;
    QTest::newRow("12.36 km") << 12360.0 << 124;
    QTest::newRow("12.34 km") << 12340.0 << 123;
    QTest::newRow("199.9 km") << 199900.0 << 1999;
    QTest::newRow("500 km") << 500000.0 << 2000;
    QTest::newRow("0.5 m") << 0.5 << 0;
}

void TestDEMReader::sampleCounts()
{
    QFETCH(double, metres);
    QFETCH(int, autoSamples);
    TDEMReader reader(FDir.path());
    const TGeoPoint a{50, 30};
    // A point metres away on bearing 60, so the last sample's distance must equal metres.
    const TGeoPoint b = DestinationPoint(a, metres, 60);
    const QList<TElevationPoint> prof = reader.SampleProfileAuto({a, b});
    QCOMPARE(prof.size(), autoSamples);
    if (autoSamples > 0) {
        KV_COMPARE_NEAR(prof.last().Distance, metres, 1e-6);
        QVERIFY(std::isnan(prof.first().Elevation));   // no tile, nothing remembered
    }
    // A fixed count of 10 gives nothing only on the 0.5 m line. A count of 1, or a single point,
    // always gives nothing.
    QCOMPARE(reader.SampleProfile({a, b}, 10).isEmpty(), autoSamples == 0);
    QVERIFY(reader.SampleProfile({a, b}, 1).isEmpty());
    QVERIFY(reader.SampleProfile({a}, 10).isEmpty());
    QVERIFY(reader.SampleProfileAuto({a}).isEmpty());
}

void TestDEMReader::calcStats_data()
{
    QTest::addColumn<QList<double>>("elevations");
    QTest::addColumn<double>("minE");
    QTest::addColumn<double>("maxE");
    QTest::addColumn<double>("ascent");
    QTest::addColumn<double>("descent");
    QTest::addColumn<double>("startE");
    QTest::addColumn<double>("endE");
    // Steps under 1 m are not summed, even two of 0.8 m in one direction. In the up and down row,
    // 5 m up, then 2 m and 13.5 m down make 15.5, and the 0.5 m rise is dropped. A step touching a
    // void is skipped, so 100, void, 110, 120 climbs 10 m. Start and end take the first and last
    // sample as they are, NaN included. All voids give 0 for minimum and maximum. An empty profile
    // keeps DBL_MAX and −DBL_MAX and starts and ends at 0.
    QTest::newRow("steps under 1 m") << QList<double>{100, 100.8, 101.6} << 100.0 << 101.6 << 0.0 << 0.0 << 100.0 << 101.6;
    QTest::newRow("up and down") << QList<double>{100, 105, 103, 103.5, 90} << 90.0 << 105.0 << 5.0 << 15.5 << 100.0 << 90.0;
    QTest::newRow("void between") << QList<double>{100, NaN, 110, 120} << 100.0 << 120.0 << 10.0 << 0.0 << 100.0 << 120.0;
    QTest::newRow("void at the ends") << QList<double>{NaN, 50, 48, NaN} << 48.0 << 50.0 << 0.0 << 2.0 << NaN << NaN;
    QTest::newRow("all void") << QList<double>{NaN, NaN} << 0.0 << 0.0 << 0.0 << 0.0 << NaN << NaN;
    QTest::newRow("below sea level") << QList<double>{-20, -30} << -30.0 << -20.0 << 0.0 << 10.0 << -20.0 << -30.0;
    QTest::newRow("empty") << QList<double>{} << DBL_MAX << -DBL_MAX << 0.0 << 0.0 << 0.0 << 0.0;
}

void TestDEMReader::calcStats()
{
    QFETCH(QList<double>, elevations);
    QFETCH(double, minE);
    QFETCH(double, maxE);
    QFETCH(double, ascent);
    QFETCH(double, descent);
    QFETCH(double, startE);
    QFETCH(double, endE);
    const TElevationStats s = TDEMReader::CalcStats(profileOf(elevations));
    QCOMPARE(s.MinElevation, minE);
    QCOMPARE(s.MaxElevation, maxE);
    KV_COMPARE_NEAR(s.TotalAscent, ascent, 1e-9);
    KV_COMPARE_NEAR(s.TotalDescent, descent, 1e-9);
    QVERIFY(sameOrBothNaN(s.StartElevation, startE));
    QVERIFY(sameOrBothNaN(s.EndElevation, endE));
}

void TestDEMReader::findHighPoint_data()
{
    QTest::addColumn<QList<double>>("elevations");
    QTest::addColumn<int>("index");   // -1: none
    // Ties keep the first and voids are skipped. With no real height, the result is a point with
    // NaN elevation and with distance and coordinates at 0.
    QTest::newRow("tie keeps the first") << QList<double>{5, 9, 3, 9} << 1;
    QTest::newRow("voids skipped") << QList<double>{NaN, -4, NaN, -2} << 3;
    QTest::newRow("all void") << QList<double>{NaN, NaN} << -1;
    QTest::newRow("empty") << QList<double>{} << -1;
}

void TestDEMReader::findHighPoint()
{
    QFETCH(QList<double>, elevations);
    QFETCH(int, index);
    QList<TElevationPoint> prof = profileOf(elevations);
    // Distinct coordinates for each sample let the check tell which sample was returned.
    for (int i = 0; i < prof.size(); ++i) {
        prof[i].Latitude = 10 + i;
        prof[i].Longitude = 20 + i;
    }
    const TElevationPoint hp = TDEMReader::FindHighPoint(prof);
    if (index < 0) {
        QVERIFY(std::isnan(hp.Elevation));
        QCOMPARE(hp.Distance, 0.0);
        QCOMPARE(hp.Latitude, 0.0);
        QCOMPARE(hp.Longitude, 0.0);
    } else {
        QCOMPARE(hp.Elevation, prof[index].Elevation);
        QCOMPARE(hp.Distance, prof[index].Distance);
        QCOMPARE(hp.Latitude, prof[index].Latitude);
    }
}

KV_TEST_MAIN(TestDEMReader)
#include "tst_demreader.moc"
