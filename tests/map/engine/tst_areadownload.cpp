/*
 * Tests TAreaDownload, which turns a geographic area and a zoom span into tile ranges and fetches
 * those tiles into a tile cache. The static helpers are checked on their own: ranges and counts,
 * the area of a view, the average tile size and the refusal for sources that forbid bulk
 * downloads. The download tests run jobs against a local TestHttpServer into a CacheRig with a
 * memory layer and a disk layer. watch() copies what a job reports through OnProgress and
 * OnFinished into a Run, and each test waits with QTRY until Run.finished is set. The last test
 * fills a map's cache and then draws the area with no server at all.
 */
#include "TestSupport.h"
#include "MapTestTiles.h"
#include "HttpClient.h"
#include "TestHttpServer.h"
#include "uAreaDownload.h"
#include "uMapControl.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// A disk cache as the map has it (a memory layer in front), in a folder of its own.
struct CacheRig {
    // Declared before disk because members are built in declaration order: the temporary folder
    // must exist when disk's initializer asks it for a path.
    QTemporaryDir dir;
    TTileCacheManager cache;
    std::shared_ptr<TDiskTileCache> disk = std::make_shared<TDiskTileCache>(dir.filePath("TileCache"));
    CacheRig()
    {
        cache.AddLayer(std::make_shared<TMemoryTileCache>(64, 16));
        cache.AddLayer(disk);
    }
    // Looks only for the disk layer's file, so a tile held in memory alone does not count. The key
    // comes from MakeKey with the source's CacheDir.
    bool onDisk(const TMapSource &s, const TTileCoord &t) const
    {
        return QFileInfo::exists(disk->KeyToPath(TTileCacheManager::MakeKey(t, s.CacheDir)));
    }
};

// The kind becomes the first path segment, which the server's routes tell apart. The template has
// no file extension.
TMapSource loopSource(const TestHttpServer &srv, const QString &kind)
{
    return MakeCustomSource(kind, srv.url("/" + kind + "/{z}/{x}/{y}"), 0, 19);
}

// Expands ranges into tiles, both ends included, row by row. A tile lying in two ranges would
// appear twice.
QList<TTileCoord> tilesOf(const QVector<TTileRange> &ranges)
{
    QList<TTileCoord> out;
    for (const TTileRange &r : ranges)
        for (int y = r.Y1; y <= r.Y2; ++y)
            for (int x = r.X1; x <= r.X2; ++x)
                out.append(TTileCoord::Create(x, y, r.Z));
    return out;
}

// A job run to its end; what it reported.
struct Run {
    // Stays aoRunning until OnFinished fires.
    TAreaOutcome outcome = aoRunning;
    // Both callbacks write it, so after the end it holds the final figures.
    TAreaProgress last;
    int progressCalls = 0;
    bool finished = false;
};

// The lambdas hold run by reference, so run must outlive every callback the job makes.
void watch(TAreaDownload &job, Run &run)
{
    job.OnProgress = [&run](const TAreaProgress &p) {
        run.last = p;
        ++run.progressCalls;
    };
    job.OnFinished = [&run](TAreaOutcome o, const TAreaProgress &p) {
        run.outcome = o;
        run.last = p;
        run.finished = true;
    };
}

// Moscow, a rectangle of about 12 x 11 km
const TGeoBounds kMoscow = TGeoBounds::Create(55.8, 55.7, 37.7, 37.5);

// Every tile on screen has its picture (the view also asks for a margin of tiles around the
// screen, which lie outside the area).
bool screenDrawn(TMapViewport &v)
{
    // A tile counts as soon as its screen rectangle meets the widget area, even by a pixel.
    const QRectF screen(QPointF(0, 0), v.ScreenSize());
    for (const TVisibleTile &t : v.GetVisibleTiles())
        if (v.TileScreenRect(t.Tile).intersects(screen) && !v.HasBitmap(t.Tile))
            return false;
    return true;
}

} // namespace

class TestAreaDownload : public QObject
{
    Q_OBJECT
private slots:
    void tileCounts_data();
    void tileCounts();
    void acrossTheMeridianTwoBlocks();
    void viewArea_data();
    void viewArea();
    void averageTileSize();
    void policyRefusal_data();
    void policyRefusal();
    void refusedJobSendsNothing();
    void downloadsEveryTileOnceWithAgentAndPause();
    void resumesAfterCancel();
    void undecodableAnswersAreNotCached();
    void stopsWhenTheServerIsGone();
    void cacheOnlyModePaintsTheAreaWithoutServer();
};

// Counts worked out by hand from the tile formulas: x = (lon + 180) / 360 · 2^z,
// y = (1 − asinh(tan φ) / π) / 2 · 2^z; a tile only touched at its edge is not part of the area.
void TestAreaDownload::tileCounts_data()
{
    QTest::addColumn<double>("north");
    QTest::addColumn<double>("south");
    QTest::addColumn<double>("west");
    QTest::addColumn<double>("east");
    QTest::addColumn<int>("zoomFrom");
    QTest::addColumn<int>("zoomTo");
    QTest::addColumn<qint64>("count");
    // 1 + 4 + 16
    QTest::newRow("whole world 0-2") << 89.0 << -89.0 << -180.0 << 180.0 << 0 << 2 << qint64(21);
    // north-west quarter, edges on tile edges: 1 + 1 + 4 + 16
    QTest::newRow("quarter on tile edges 0-3") << kMercatorMaxLat << 0.0 << -180.0 << 0.0 << 0 << 3 << qint64(22);
    // The same 22 tiles come back, so a reversed zoom span is accepted.
    QTest::newRow("zooms given backwards") << kMercatorMaxLat << 0.0 << -180.0 << 0.0 << 3 << 0 << qint64(22);
    // z10: x 618.67 … 619.24, y 319.88 … 320.39 -> 2 x 2
    QTest::newRow("Moscow z10") << 55.8 << 55.7 << 37.5 << 37.7 << 10 << 10 << qint64(4);
    // z11: 2 x 2; z12: x 2474.7 … 2476.9, y 1279.5 … 1281.5 -> 3 x 3
    QTest::newRow("Moscow z10-12") << 55.8 << 55.7 << 37.5 << 37.7 << 10 << 12 << qint64(4 + 4 + 9);
    // a point-sized box still needs its one tile
    QTest::newRow("tiny box z15") << 55.75001 << 55.75 << 37.6 << 37.60001 << 15 << 15 << qint64(1);
    // across 180°: z0 1; z1 the two blocks meet (2 x 2); z2 columns 3 and 0, rows 1..2; z3
    // columns 7 and 0, rows 3..4
    QTest::newRow("across 180 z0-3") << 10.0 << -10.0 << 170.0 << -170.0 << 0 << 3 << qint64(1 + 4 + 4 + 4);
    QTest::newRow("Chukotka across 180 z6") << 67.0 << 64.0 << 175.0 << -175.0 << 6 << 6
                                            << qint64(2 * 3);   // x 63 | 0, y 15.8 … 17.1 -> 15..17
    // 89.9 is cut to the Mercator limit, which is row 0. At zoom 2, longitude 90 gives x = 3
    // exactly, an edge only touched, so column 2 alone remains: one tile.
    QTest::newRow("north above the Mercator edge") << 89.9 << 84.0 << 0.0 << 90.0 << 2 << 2 << qint64(1);
    // Each of these invalid areas, a NaN edge included, gives a count of 0.
    QTest::newRow("north not above south") << 55.7 << 55.8 << 37.5 << 37.7 << 10 << 12 << qint64(0);
    QTest::newRow("no width") << 55.8 << 55.7 << 37.5 << 37.5 << 10 << 12 << qint64(0);
    QTest::newRow("latitude out of range") << 95.0 << 55.7 << 37.5 << 37.7 << 10 << 12 << qint64(0);
    QTest::newRow("not a number") << qQNaN() << 55.7 << 37.5 << 37.7 << 10 << 12 << qint64(0);
}

void TestAreaDownload::tileCounts()
{
    QFETCH(double, north);
    QFETCH(double, south);
    QFETCH(double, west);
    QFETCH(double, east);
    QFETCH(int, zoomFrom);
    QFETCH(int, zoomTo);
    QFETCH(qint64, count);
    // Create takes north, south, east, west, while the table's columns run west before east.
    const QVector<TTileRange> ranges = TAreaDownload::TileRanges(TGeoBounds::Create(north, south, east, west), zoomFrom, zoomTo);
    QCOMPARE(TAreaDownload::TileCount(ranges), count);
    // every tile of the ranges is a real tile and none is counted twice
    QSet<QString> keys;
    for (const TTileCoord &t : tilesOf(ranges)) {
        QVERIFY(t.X >= 0 && t.Y >= 0 && t.X < (1 << t.Z) && t.Y < (1 << t.Z));
        keys.insert(t.ToKey());
    }
    QCOMPARE(qint64(keys.size()), count);
}

void TestAreaDownload::acrossTheMeridianTwoBlocks()
{
    // At zoom 3, longitude 170 gives x = 350/360 · 8 ≈ 7.78 and −170 gives ≈ 0.22. Latitudes 10
    // and −10 give y ≈ 3.78 and 4.22.
    const QVector<TTileRange> r = TAreaDownload::TileRanges(TGeoBounds::Create(10, -10, -170, 170), 3, 3);
    QCOMPARE(r.size(), 2);
    // The block from the west edge up to 180° comes first, then the block starting at −180°.
    QCOMPARE(r[0].X1, 7);
    QCOMPARE(r[0].X2, 7);
    QCOMPARE(r[1].X1, 0);
    QCOMPARE(r[1].X2, 0);
    for (const TTileRange &b : r) {
        QCOMPARE(b.Y1, 3);
        QCOMPARE(b.Y2, 4);
    }
}

void TestAreaDownload::viewArea_data()
{
    QTest::addColumn<double>("nwLat");
    QTest::addColumn<double>("nwLon");
    QTest::addColumn<double>("seLat");
    QTest::addColumn<double>("seLon");
    QTest::addColumn<double>("north");
    QTest::addColumn<double>("south");
    QTest::addColumn<double>("west");
    QTest::addColumn<double>("east");
    // ViewArea takes the NW and SE screen corners as points, latitude first.
    QTest::newRow("plain") << 55.8 << 37.5 << 55.7 << 37.7 << 55.8 << 55.7 << 37.5 << 37.7;
    // Longitudes past ±180 are reduced: 190 becomes −170 and −190 becomes 170.
    QTest::newRow("past 180 east") << 10.0 << 170.0 << -10.0 << 190.0 << 10.0 << -10.0 << 170.0 << -170.0;
    QTest::newRow("past 180 west") << 10.0 << -190.0 << -10.0 << -170.0 << 10.0 << -10.0 << 170.0 << -170.0;
    // An east edge on 180 stays 180, while a west edge on 180 becomes −180, so neither box wraps.
    QTest::newRow("ends on 180") << 10.0 << 170.0 << -10.0 << 180.0 << 10.0 << -10.0 << 170.0 << 180.0;
    QTest::newRow("starts on 180") << 10.0 << 180.0 << -10.0 << 190.0 << 10.0 << -10.0 << -180.0 << -170.0;
    // A view wider than the world covers every longitude, and its latitudes are cut to
    // ±kMercatorMaxLat.
    QTest::newRow("wider than the world") << 89.0 << -300.0 << -89.0 << 300.0 << kMercatorMaxLat << -kMercatorMaxLat
                                          << -180.0 << 180.0;
}

void TestAreaDownload::viewArea()
{
    QFETCH(double, nwLat);
    QFETCH(double, nwLon);
    QFETCH(double, seLat);
    QFETCH(double, seLon);
    QFETCH(double, north);
    QFETCH(double, south);
    QFETCH(double, west);
    QFETCH(double, east);
    const TGeoBounds b = TAreaDownload::ViewArea({nwLat, nwLon}, {seLat, seLon});
    KV_COMPARE_NEAR(b.North, north, 1e-9);
    KV_COMPARE_NEAR(b.South, south, 1e-9);
    KV_COMPARE_NEAR(b.West, west, 1e-9);
    KV_COMPARE_NEAR(b.East, east, 1e-9);
    // Whatever the input, the result must pass IsValidArea.
    QVERIFY(TAreaDownload::IsValidArea(b));
}

void TestAreaDownload::averageTileSize()
{
    CacheRig rig;
    const TMapSource png = MakeCustomSource("a", "http://h/{z}/{x}/{y}.png", 0, 19);
    bool fromCache = true;
    // With nothing cached for the source, the estimate is a typical size chosen by format, and
    // fromCache is cleared.
    QCOMPARE(TAreaDownload::AverageTileBytes(&rig.cache, png, &fromCache), TAreaDownload::kTypicalPngBytes);
    QVERIFY(!fromCache);
    // The satellite entry from the table gets the JPEG figure.
    TMapSource jpg = MapSourceTable().value(mstSatellite);
    QCOMPARE(TAreaDownload::AverageTileBytes(&rig.cache, jpg, &fromCache), TAreaDownload::kTypicalJpgBytes);
    rig.cache.Put(TTileCoord::Create(1, 1, 3), png.CacheDir, QByteArray(1000, 'x'));
    rig.cache.Put(TTileCoord::Create(2, 1, 3), png.CacheDir, QByteArray(3000, 'x'));
    rig.cache.Put(TTileCoord::Create(2, 1, 4), png.CacheDir, QByteArray(5000, 'x'));
    rig.cache.Put(TTileCoord::Create(2, 1, 4), "other", QByteArray(90000, 'x'));   // another source
    // (1000 + 3000 + 5000) / 3 = 3000. The 90 000-byte tile under another CacheDir is left out.
    QCOMPARE(TAreaDownload::AverageTileBytes(&rig.cache, png, &fromCache), qint64(3000));
    QVERIFY(fromCache);
}

void TestAreaDownload::policyRefusal_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("refused");
    // The limit is inclusive: 20 000 tiles pass and 20 001 are refused.
    QTest::newRow("OSM at the limit") << int(mstOSMStandard) << qint64(20000) << false;
    QTest::newRow("OSM above") << int(mstOSMStandard) << qint64(20001) << true;
    QTest::newRow("Humanitarian above") << int(mstHumanitarian) << qint64(50000) << true;
    QTest::newRow("CyclOSM above") << int(mstCyclOSM) << qint64(20001) << true;
    QTest::newRow("OpenTopoMap above") << int(mstTopoOSM) << qint64(20001) << true;
    QTest::newRow("OpenRailwayMap above") << int(mstOpenRailwayMap) << qint64(20001) << true;
    // Imagery, Carto and custom sources pass even a million tiles.
    QTest::newRow("Esri imagery, many") << int(mstSatellite) << qint64(1000000) << false;
    QTest::newRow("Carto, many") << int(mstCartoDBVoyager) << qint64(1000000) << false;
    QTest::newRow("custom, many") << int(mstCustom) << qint64(1000000) << false;
}

void TestAreaDownload::policyRefusal()
{
    QFETCH(int, source);
    QFETCH(qint64, count);
    QFETCH(bool, refused);
    // A custom source is built by hand rather than taken from the table.
    const TMapSource s = source == mstCustom ? MakeCustomSource("Своя", "http://h/{z}/{x}/{y}.png", 0, 19)
                                             : MapSourceTable().value(TMapSourceType(source));
    const QString text = TAreaDownload::PolicyRefusal(s, count);
    QCOMPARE(!text.isEmpty(), refused);
    if (refused) {
        // The text must name the source in guillemets, state the limit with a non-breaking space,
        // give the count as CountText writes it, and include the reason BulkDownloadForbidden
        // returns.
        QVERIFY2(text.contains(QStringLiteral("«%1»").arg(s.Name)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("не более 20\u00A0000")), qPrintable(text));
        QVERIFY2(text.contains(TAreaDownload::CountText(count)), qPrintable(text));
        QString reason;
        QVERIFY(TAreaDownload::BulkDownloadForbidden(s, &reason));
        QVERIFY(text.contains(reason));
    }
}

void TestAreaDownload::refusedJobSendsNothing()
{
    TestHttpServer srv;
    CacheRig rig;
    TMapSource osm = MapSourceTable().value(mstOSMStandard);
    // The OSM entry keeps its policy but points at the local server, so any request that got
    // through would be counted.
    osm.URLTemplate = srv.url("/png/{z}/{x}/{y}");
    const QVector<TTileRange> ranges = TAreaDownload::TileRanges(kMoscow, 10, 18);   // 25 850 tiles
    QVERIFY(TAreaDownload::TileCount(ranges) > TAreaDownload::kPolicyTileLimit);
    TAreaDownload job(&rig.cache, osm, ranges, 1);
    Run run;
    watch(job, run);
    // Start returns the refusal text instead of starting the job.
    QVERIFY(job.Start().contains(QStringLiteral("не разрешает массовую загрузку")));
    QVERIFY(!job.IsRunning());
    // Gives any stray request or callback time to arrive. The server must see nothing, and
    // OnFinished is not called for a refused job.
    QTest::qWait(300);
    QCOMPARE(srv.requestCount(), 0);
    QVERIFY(!run.finished);
}

void TestAreaDownload::downloadsEveryTileOnceWithAgentAndPause()
{
    TestHttpServer srv;
    CacheRig rig;
    const TMapSource s = loopSource(srv, "png");
    const QVector<TTileRange> ranges = TAreaDownload::TileRanges(kMoscow, 10, 12);
    const QList<TTileCoord> tiles = tilesOf(ranges);
    QCOMPARE(tiles.size(), 17);
    // One worker, so requests run strictly one after another.
    TAreaDownload job(&rig.cache, s, ranges, 1, {3000, 3000});
    Run run;
    watch(job, run);
    QCOMPARE(job.Start(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(run.finished, 60000);
    QCOMPARE(run.outcome, aoCompleted);
    QCOMPARE(run.last.Total, qint64(17));
    QCOMPARE(run.last.Downloaded, qint64(17));
    QCOMPARE(run.last.Skipped + run.last.Failed, qint64(0));
    // At least one progress report per tile.
    QVERIFY(run.progressCalls >= 17);
    // each tile asked for once, stored whole on disk
    QCOMPARE(srv.requestCount(), 17);
    for (const TTileCoord &t : tiles) {
        const QString path = QString("/png/%1/%2/%3").arg(t.Z).arg(t.X).arg(t.Y);
        QCOMPARE(srv.requestCount(path), 1);
        QVERIFY(rig.onDisk(s, t));
        QFile f(rig.disk->KeyToPath(TTileCacheManager::MakeKey(t, s.CacheDir)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The disk file must equal the server's answer byte for byte.
        QCOMPARE(f.readAll(), TestHttpServer::pngTile(path));
    }
    // The requests carried HttpClient's default User-Agent.
    QCOMPARE(srv.lastHeader("user-agent"), HttpClient::defaultUserAgent().toUtf8());
    // one worker: the pause lies between an answer and the next request
    const QList<qint64> at = srv.arrivalsMs();
    for (int i = 1; i < at.size(); ++i)
        QVERIFY2(at[i] - at[i - 1] >= TTileDownloader::kPauseMs - 1,
                 qPrintable(QString("requests %1 and %2 only %3 ms apart").arg(i - 1).arg(i).arg(at[i] - at[i - 1])));
}

void TestAreaDownload::resumesAfterCancel()
{
    TestHttpServer srv;
    CacheRig rig;
    const TMapSource s = loopSource(srv, "png");
    // 4 + 4 + 9 + 25 = 42 tiles.
    const QVector<TTileRange> ranges = TAreaDownload::TileRanges(kMoscow, 10, 13);   // 4 + 4 + 9 + 25
    const QList<TTileCoord> tiles = tilesOf(ranges);
    const qint64 total = tiles.size();
    QVERIFY(total > 20);
    Run first;
    {
        // Two workers. The job lives only in this block, so it is destroyed before the checks
        // below.
        TAreaDownload job(&rig.cache, s, ranges, 2, {3000, 3000});
        watch(job, first);
        // Replaces the OnProgress set by watch so the job cancels itself at the sixth download.
        // The checks below allow more than six to land.
        job.OnProgress = [&](const TAreaProgress &p) {
            first.last = p;
            if (p.Downloaded == 6)
                job.Cancel();
        };
        QCOMPARE(job.Start(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(first.finished, 60000);
        QCOMPARE(first.outcome, aoCancelled);
    }
    QVERIFY(first.last.Downloaded >= 6);
    QVERIFY(first.last.Downloaded < total);
    QStringList stored;
    // The files on disk, not the progress count, decide what the second run should skip.
    for (const TTileCoord &t : tiles)
        if (rig.onDisk(s, t))
            stored << QString("/png/%1/%2/%3").arg(t.Z).arg(t.X).arg(t.Y);
    QVERIFY(stored.size() >= 6 && stored.size() < total);
    // cancelled means stopped: nothing more arrives at the server
    const int afterCancel = srv.requestCount();
    // After cancelling, no further request may reach the server.
    QTest::qWait(400);
    QCOMPARE(srv.requestCount(), afterCancel);

    // Clears the log so the counts below belong to the second run only.
    srv.resetLog();
    TAreaDownload again(&rig.cache, s, ranges, 2, {3000, 3000});
    Run second;
    watch(again, second);
    QCOMPARE(again.Start(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(second.finished, 60000);
    QCOMPARE(second.outcome, aoCompleted);
    // Tiles found on disk are skipped and the rest are downloaded; the two add up to total.
    QCOMPARE(second.last.Skipped, qint64(stored.size()));
    QCOMPARE(second.last.Downloaded, total - stored.size());
    // only the rest was asked for
    QCOMPARE(srv.requestCount(), int(total - stored.size()));
    for (const QString &p : srv.paths())
        QVERIFY2(!stored.contains(p), qPrintable(p));
    for (const TTileCoord &t : tiles)
        QVERIFY(rig.onDisk(s, t));

    // a third run finds everything and sends nothing
    srv.resetLog();
    // No pause argument here, so the constructor's default applies.
    TAreaDownload third(&rig.cache, s, ranges, 2);
    Run done;
    watch(third, done);
    QCOMPARE(third.Start(), QString());
    QTRY_VERIFY(done.finished);
    QCOMPARE(done.outcome, aoCompleted);
    QCOMPARE(done.last.Skipped, total);
    // A run that finds every tile cached sends nothing and reports all of them as skipped.
    QCOMPARE(srv.requestCount(), 0);
}

void TestAreaDownload::undecodableAnswersAreNotCached()
{
    TestHttpServer srv;
    // odd columns: a picture; even columns: "image/png" bytes that are no picture; row 320 of
    // zoom 10: not found
    srv.route("/mix/", [](const TestHttpServer::Request &r) {
        // value() yields an empty string for a missing part, so a short path matches none of the
        // cases below.
        const QStringList p = r.path.split('/');   // "", "mix", z, x, y
        TestHttpServer::Response resp;
        resp.contentType = "image/png";
        // Zoom 10's tiles lie in rows 319 and 320, so one of its two rows fails outright.
        if (p.value(2) == "10" && p.value(4) == "320") {
            resp.status = 404;
            resp.reason = "Not Found";
        } else if (p.value(3).toInt() % 2 == 0) {
            // Declared image/png, but the bytes only begin like a PNG and cannot be decoded.
            resp.body = QByteArray("\x89PNG\r\n\x1a\n not really", 20);
        } else {
            resp.body = TestHttpServer::pngTile(r.path);
        }
        return resp;
    });
    CacheRig rig;
    const TMapSource s = loopSource(srv, "mix");
    const QVector<TTileRange> ranges = TAreaDownload::TileRanges(kMoscow, 10, 12);
    TAreaDownload job(&rig.cache, s, ranges, 2, {3000, 3000});
    Run run;
    watch(job, run);
    QCOMPARE(job.Start(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(run.finished, 60000);
    // Failed tiles do not change the outcome: the job still completes.
    QCOMPARE(run.outcome, aoCompleted);
    qint64 good = 0;
    for (const TTileCoord &t : tilesOf(ranges)) {
        // A tile is stored only if its column is odd and it lies outside zoom 10's row 320.
        const bool served = t.X % 2 == 1 && !(t.Z == 10 && t.Y == 320);
        QCOMPARE(rig.onDisk(s, t), served);
        good += served;
    }
    QCOMPARE(run.last.Downloaded, good);
    // 17 tiles in all (4 + 4 + 9). Every tile not stored counts as failed, whether it got a 404 or
    // undecodable bytes.
    QCOMPARE(run.last.Failed, 17 - good);
    QVERIFY(good > 0 && good < 17);
    QVERIFY(!job.LastError().isEmpty());
}

void TestAreaDownload::stopsWhenTheServerIsGone()
{
    CacheRig rig;
    // Nothing listens on closedPort, so every request fails to connect.
    const TMapSource s =
        MakeCustomSource("gone", QString("http://127.0.0.1:%1/png/{z}/{x}/{y}").arg(TestHttpServer::closedPort()), 0, 19);
    const QVector<TTileRange> ranges = TAreaDownload::TileRanges(kMoscow, 10, 14);
    const qint64 total = TAreaDownload::TileCount(ranges);
    // Enough tiles that the job cannot run out of work before the failure limit is reached.
    QVERIFY(total > TAreaDownload::kMaxFailuresInRow + TAreaDownload::kWindow);
    TAreaDownload job(&rig.cache, s, ranges, 2, {2000, 2000});
    Run run;
    watch(job, run);
    QCOMPARE(job.Start(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(run.finished, 60000);
    QCOMPARE(run.outcome, aoStopped);
    // Failed stops at exactly kMaxFailuresInRow, even with two workers.
    QCOMPARE(run.last.Failed, qint64(TAreaDownload::kMaxFailuresInRow));
    QCOMPARE(run.last.Downloaded, qint64(0));
    QVERIFY(!job.LastError().isEmpty());
    QVERIFY(!job.IsRunning());
}

// The area of a view, downloaded at its zoom and the next, is drawn whole afterwards by a map in
// the cache-only mode, the server gone.
void TestAreaDownload::cacheOnlyModePaintsTheAreaWithoutServer()
{
    QTemporaryDir cacheDir;
    const TGeoPoint centre = TGeoPoint::Create(55.75, 37.62);
    const int zoom = 13;
    QVector<TTileRange> ranges;
    TGeoBounds area;
    {
        // A probe map in cache-only mode fetches nothing and only measures the view; its screen
        // corners give the area.
        TMapControl probe(nullptr, cacheDir.path());
        probe.SetCacheMode(cmCacheOnly);
        probe.resize(410, 650);
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        probe.SetCenter(centre);
        probe.SetZoom(zoom);
        const TGeoPoint nw = probe.Viewport()->ScreenToGeo(QPointF(0, 0));
        const TGeoPoint se = probe.Viewport()->ScreenToGeo(QPointF(410, 650));
        // NW gives north and west, SE gives south and east, passed in Create's order north, south,
        // east, west.
        area = TGeoBounds::Create(nw.Lat, se.Lat, se.Lon, nw.Lon);
    }
    // Tiles are fetched at the view's zoom and the next one.
    ranges = TAreaDownload::TileRanges(area, zoom, zoom + 1);
    const QList<TTileCoord> tiles = tilesOf(ranges);
    {
        QHash<QString, QByteArray> served;   // made here, only handed out by the server's thread
        for (const TTileCoord &t : tiles)
            served.insert(QString("/%1/%2/%3.png").arg(t.Z).arg(t.X).arg(t.Y), MapTestTiles::png(t));
        TestHttpServer srv;
        srv.route("/", [&served](const TestHttpServer::Request &r) {
            TestHttpServer::Response resp;
            resp.contentType = "image/png";
            resp.body = served.value(r.path);
            // Any path outside the area gets a 404.
            if (resp.body.isEmpty()) {
                resp.status = 404;
                resp.reason = "Not Found";
            }
            return resp;
        });
        TMapControl online(nullptr, cacheDir.path());   // the map whose cache the job fills
        online.SetCacheMode(cmCacheOnly);
        TMapSource osm = MapSourceTable().value(mstOSMStandard);
        osm.URLTemplate = srv.url("/{z}/{x}/{y}.png");
        // The job writes through the map's own CacheManager into cacheDir, in the layout the later
        // maps read.
        TAreaDownload job(online.CacheManager(), osm, ranges, 2, {3000, 3000});
        Run run;
        watch(job, run);
        QCOMPARE(job.Start(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(run.finished, 60000);
        QCOMPARE(run.outcome, aoCompleted);
        // Every tile of the ranges must have been downloaded.
        QCOMPARE(run.last.Downloaded, qint64(tiles.size()));
    }
    // no server from here on
    for (int z : {zoom, zoom + 1}) {
        // A fresh map per zoom over the same directory, sized and centred like the probe.
        TMapControl ctl(nullptr, cacheDir.path());
        ctl.SetCacheMode(cmCacheOnly);
        ctl.resize(410, 650);
        ctl.SetCenter(centre);
        ctl.SetZoom(z);
        ctl.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ctl));
        // Waits until every on-screen tile has its bitmap before grabbing the widget.
        QTRY_VERIFY(screenDrawn(*ctl.Viewport()));
        const QImage shot = ctl.grab().toImage();
        // at the downloaded zoom every pixel comes from the area's tiles; one zoom in, the view is
        // the middle of the area
        for (int y = 5; y < 600; y += 37)
            for (int x = 3; x < 410; x += 41) {
                const QPoint p(x, y);
                // tileAt looks at the pixel's centre, so a point on a tile edge goes to the tile
                // its pixel lies in.
                const TTileCoord t = MapTestTiles::tileAt(*ctl.Viewport(), p);
                // Both sides use variant 0, the default that MapTestTiles::png used for the served
                // tiles.
                QCOMPARE(shot.pixelColor(p), MapTestTiles::expectedPixel(*ctl.Viewport(), t, p));
            }
    }
}

KV_TEST_MAIN(TestAreaDownload)
#include "tst_areadownload.moc"
