#include "ServiceUrls.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "uTileDownloader.h"
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>
#include <thread>

namespace {

struct Arrival {
    TTileCoord tile;
    QByteArray data;
    QImage picture;
    QString sourceDir;
};

struct Failure {
    TTileCoord tile;
    QString error;
};

// A cache stack as the map builds it, a downloader on it and a record of what arrives.
struct Rig {
    QTemporaryDir dir;
    std::shared_ptr<TMemoryTileCache> mem = std::make_shared<TMemoryTileCache>(256, 64);
    std::shared_ptr<TDiskTileCache> disk = std::make_shared<TDiskTileCache>(dir.filePath("TileCache"));
    TTileCacheManager cache;
    std::unique_ptr<TTileDownloader> dl;
    QList<Arrival> ready;
    QList<Failure> failed;

    explicit Rig(int workers = 4, HttpClient::Timeouts t = {2000, 2000})
    {
        cache.AddLayer(mem);
        cache.AddLayer(disk);
        dl = std::make_unique<TTileDownloader>(&cache, workers, t);
        dl->OnTileReady = [this](const TTileCoord &tile, const QByteArray &d, const QImage &p, const QString &src) {
            ready.append({tile, d, p, src});
        };
        dl->OnTileError = [this](const TTileCoord &tile, const QString &e) { failed.append({tile, e}); };
    }
};

TMapSource loopSource(const TestHttpServer &srv, const QString &kind, const QString &name = QString())
{
    return MakeCustomSource(name.isEmpty() ? kind : name, srv.url("/" + kind + "/{z}/{x}/{y}"), 0, 19);
}

QString tilePath(const QString &kind, const TTileCoord &t)
{
    return QString("/%1/%2/%3/%4").arg(kind).arg(t.Z).arg(t.X).arg(t.Y);
}

TTileRequest request(int x, int priority = 0)
{
    TTileRequest r;
    r.Tile = TTileCoord::Create(x, 0, 10);
    r.Priority = priority;
    return r;
}

// The columns of the tiles the queue hands out, until it has none.
QList<int> drain(TTileRequestQueue &q)
{
    QList<int> out;
    TTileRequest r;
    while (q.Pop(r, 0) == TTileRequestQueue::prOk) {
        out << r.Tile.X;
        q.Done(r);
    }
    return out;
}

// Serves "/cut<kind>/..." as the built-in "/<kind>/..." tile cut to its first half: the body of
// an answer whose connection broke off, sent with a matching length.
void routeCutTiles(TestHttpServer &srv)
{
    for (const QString &kind : {QStringLiteral("png"), QStringLiteral("jpg")}) {
        srv.route("/cut" + kind + "/", [kind](const TestHttpServer::Request &r) {
            TestHttpServer::Response resp;
            const QString path = "/" + kind + r.path.mid(4 + kind.size());
            const QByteArray whole = kind == "png" ? TestHttpServer::pngTile(path) : TestHttpServer::jpgTile(path);
            resp.contentType = kind == "png" ? "image/png" : "image/jpeg";
            resp.body = whole.left(whole.size() / 2);
            return resp;
        });
    }
}

} // namespace

class TestTileDownloader : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ServiceUrls::resetAll(); }
    void sourceTable();
    void buildTileUrl_data();
    void buildTileUrl();
    void customSourceDir_data();
    void customSourceDir();
    void queueServesNewestViewFirst();
    void queueDropsWhatLeftTheViewAndFreesItsKey();
    void fullQueueDropsItsOldestAndNeverWaits();
    void queueKeepsATakenKeyUntilAnswered();
    void downloadStoresAndReports_data();
    void downloadStoresAndReports();
    void builtInSourceReachesLoopback();
    void workerPausesBetweenRequests();
    void sameTileIsQueuedOnce();
    void tilesOfTheNewestViewAreFetchedFirst();
    void requestingNeverWaitsOnAFullQueue();
    void clearQueueDropsOlderRequests();
    void cacheModes_data();
    void cacheModes();
    void errorsAreReportedAndNotCached_data();
    void errorsAreReportedAndNotCached();
    void tileOfOldSourceSaysWhichSource();
    void destroyWhileIdleIsQuick();
    void destroyDuringStalledDownloadIsQuick();
    void queuedEventsDieWithTheDownloader();
};

void TestTileDownloader::sourceTable()
{
    const auto &table = MapSourceTable();
    QCOMPARE(table.size(), 17);
    QVERIFY(!table.contains(mstCustom));
    QSet<QString> dirs;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const TMapSource &s = it.value();
        QCOMPARE(s.SourceType, it.key());
        QVERIFY2(s.URLTemplate.startsWith("https://"), qPrintable(s.URLTemplate));
        QVERIFY(s.URLTemplate.contains("{z}") && s.URLTemplate.contains("{x}") && s.URLTemplate.contains("{y}"));
        const bool esri = s.URLTemplate.contains("/ArcGIS/rest/services/");
        QCOMPARE(s.URLTemplate.indexOf("{y}") < s.URLTemplate.indexOf("{x}"), esri);
        QVERIFY(s.TileFormat == "png" || s.TileFormat == "jpg");
        dirs.insert(s.CacheDir);
    }
    QCOMPARE(dirs.size(), 17);
    QCOMPARE(table[mstTopoOSM].CacheDir, QStringLiteral("opentopomap"));
    QCOMPARE(table[mstOSMStandard].Name, QStringLiteral("OpenStreetMap"));
    QCOMPARE(table[mstOSMStandard].Attribution, QStringLiteral("(c) OpenStreetMap contributors"));
    QCOMPARE(table[mstStamenWatercolor].TileFormat, QStringLiteral("jpg"));
    QCOMPARE(table[mstTopoOSM].MaxZoom, 17);
    QVERIFY(table[mstOpenMapSurferGrayscale].URLTemplate.endsWith("/openmapsurfer/tiles/roadsg/webmercator/{z}/{x}/{y}.png"));
}

void TestTileDownloader::buildTileUrl_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<int>("z");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("url");
    QTest::newRow("Esri row before column")
        << MapSourceTable()[mstSatellite].URLTemplate << 3 << 5 << 2
        << ServiceUrls::defaultBase(ServiceUrls::TileEsri) + "/ArcGIS/rest/services/World_Imagery/MapServer/tile/3/2/5";
    QTest::newRow("osm z/x/y") << MapSourceTable()[mstOSMStandard].URLTemplate << 12 << 2345 << 1234
                               << ServiceUrls::defaultBase(ServiceUrls::TileOsm) + "/12/2345/1234.png";
    QTest::newRow("flipped row") << "https://h/{z}/{x}/{-y}.png" << 3 << 1 << 2 << "https://h/3/1/5.png";
    QTest::newRow("every placeholder, repeated") << "https://h/{z}/{x}/{y}?z={z}&r={-y}" << 0 << 0 << 0
                                                 << "https://h/0/0/0?z=0&r=0";
    QTest::newRow("no leading zeros") << "https://h/{z}/{x}/{y}" << 20 << 1048575 << 7 << "https://h/20/1048575/7";
}

void TestTileDownloader::buildTileUrl()
{
    QFETCH(QString, templ);
    QFETCH(int, z);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, url);
    TMapSource s;
    s.URLTemplate = templ;
    QCOMPARE(BuildTileURL(s, TTileCoord::Create(x, y, z)), url);
}

void TestTileDownloader::customSourceDir_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dir");
    QTest::newRow("plain") << "My map" << "custom_My map";
    QTest::newRow("cyrillic kept") << "Карта штаба" << "custom_Карта штаба";
    QTest::newRow("climbing out") << "../../etc" << "custom_.._.._etc";
    QTest::newRow("windows separators and drive") << "C:\\Windows\\x" << "custom_C__Windows_x";
    QTest::newRow("reserved characters") << "a*b?c\"d<e>f|g" << "custom_a_b_c_d_e_f_g";
    QTest::newRow("trailing dots") << "name.." << "custom_name";
}

void TestTileDownloader::customSourceDir()
{
    QFETCH(QString, name);
    QFETCH(QString, dir);
    const TMapSource s = MakeCustomSource(name, "https://h/{z}/{x}/{y}.png", 2, 15);
    QCOMPARE(s.CacheDir, dir);
    QCOMPARE(s.Name, name);
    QCOMPARE(s.SourceType, mstCustom);
    QCOMPARE(s.MinZoom, 2);
    QCOMPARE(s.MaxZoom, 15);
    QCOMPARE(s.TileFormat, QStringLiteral("png"));
    QVERIFY(s.Attribution.isEmpty());
    // the tile lands one level below the cache root, whatever the name
    QTemporaryDir tmp;
    TDiskTileCache disk(tmp.filePath("root"));
    const QString path = disk.KeyToPath(TTileCacheManager::MakeKey(TTileCoord::Create(1, 2, 3), s.CacheDir));
    QCOMPARE(QFileInfo(path).absoluteDir().absolutePath(),
             QDir(tmp.filePath("root")).absoluteFilePath(s.CacheDir + "/3/1"));
}

void TestTileDownloader::queueServesNewestViewFirst()
{
    TTileRequestQueue q(16);
    // one view: nearest the middle first, equals in the order they came
    QCOMPARE(q.Push(request(1, 2)), TTileRequestQueue::puQueued);
    QCOMPARE(q.Push(request(2, 0)), TTileRequestQueue::puQueued);
    QCOMPARE(q.Push(request(3, 1)), TTileRequestQueue::puQueued);
    QCOMPARE(q.Push(request(4, 0)), TTileRequestQueue::puQueued);
    QCOMPARE(q.Push(request(2, 5)), TTileRequestQueue::puPending);   // asked again: still one request
    QCOMPARE(q.Count(), 4);
    QCOMPARE(drain(q), (QList<int>{4, 3, 1, 2}));   // 2 took its new priority
    // a newer view goes before an older one whatever the priorities; what the newer view asks
    // for again moves with it
    for (int x = 10; x < 13; ++x)
        q.Push(request(x, 0));
    q.NewView();
    q.Push(request(20, 3));
    q.Push(request(11, 4));
    q.Push(request(21, 1));
    TTileRequest r;
    QCOMPARE(q.Pop(r, 0), TTileRequestQueue::prOk);
    QCOMPARE(r.Tile.X, 21);
    QCOMPARE(r.View, q.View());
    q.Done(r);
    QCOMPARE(drain(q), (QList<int>{20, 11}));   // 10 and 12 were not asked for again
    QCOMPARE(q.DroppedCount(), 2);
    // Pop waits for a request, up to its time-out, and ends on shutdown
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(q.Pop(r, 200), TTileRequestQueue::prTimeout);
    QVERIFY(timer.elapsed() >= 150);
    q.Shutdown();
    QCOMPARE(q.Pop(r, 5000), TTileRequestQueue::prShutdown);
    QCOMPARE(q.Push(request(1)), TTileRequestQueue::puShutdown);
}

void TestTileDownloader::queueDropsWhatLeftTheViewAndFreesItsKey()
{
    TTileRequestQueue q(16);
    for (int x = 0; x < 5; ++x)
        q.Push(request(x));
    QCOMPARE(q.PendingCount(), 5);
    q.NewView();   // the view moved on: it asks for tile 3 only (renewing, as the downloader does)
    QVERIFY(q.Renew(request(3)));
    QVERIFY(!q.Renew(request(9)));   // not pending: renewing queues nothing
    QCOMPARE(q.Count(), 5);
    TTileRequest r;
    QCOMPARE(q.Pop(r, 0), TTileRequestQueue::prOk);
    QCOMPARE(r.Tile.X, 3);
    // the others were dropped when the worker took its request, and their keys freed with them
    QCOMPARE(q.Count(), 0);
    QCOMPARE(q.PendingCount(), 1);   // tile 3, being downloaded
    QCOMPARE(q.DroppedCount(), 4);
    QCOMPARE(q.Push(request(0)), TTileRequestQueue::puQueued);   // the tile can be asked for again
    QCOMPARE(q.Push(request(3)), TTileRequestQueue::puPending);
    QCOMPARE(q.PendingCount(), 2);
}

void TestTileDownloader::fullQueueDropsItsOldestAndNeverWaits()
{
    TTileRequestQueue q(4);
    for (int x = 0; x < 4; ++x)
        q.Push(request(x));
    q.NewView();
    q.Push(request(2));   // now of the newest view: older than none
    // full: each push returns at once and drops the oldest waiting request, older views first
    QCOMPARE(q.Push(request(4)), TTileRequestQueue::puQueued);
    QCOMPARE(q.Push(request(5)), TTileRequestQueue::puQueued);
    QCOMPARE(q.Count(), 4);
    QCOMPARE(q.DroppedCount(), 2);
    QCOMPARE(q.PendingCount(), 4);
    // 0 and 1 went; their keys are free, so 0 is queued again (pushing out 3, the last of the old view)
    QCOMPARE(q.Push(request(0)), TTileRequestQueue::puQueued);
    QCOMPARE(q.DroppedCount(), 3);
    QCOMPARE(drain(q), (QList<int>{2, 4, 5, 0}));
}

void TestTileDownloader::queueKeepsATakenKeyUntilAnswered()
{
    TTileRequestQueue q(8);
    q.Push(request(7));
    TTileRequest taken;
    QCOMPARE(q.Pop(taken, 0), TTileRequestQueue::prOk);
    q.NewView();   // a view that moved on does not drop what is being downloaded
    QCOMPARE(q.Push(request(7)), TTileRequestQueue::puPending);
    QCOMPARE(q.PendingCount(), 1);
    q.Done(taken);
    QCOMPARE(q.PendingCount(), 0);
    QCOMPARE(q.Push(request(7)), TTileRequestQueue::puQueued);
    // after Clear, the answer of a request taken before does not free the key queued since
    QCOMPARE(q.Pop(taken, 0), TTileRequestQueue::prOk);
    const int32_t generation = q.Generation();
    q.Clear();
    QCOMPARE(q.Generation(), generation + 1);
    QCOMPARE(q.PendingCount(), 0);
    QCOMPARE(q.Push(request(7)), TTileRequestQueue::puQueued);
    q.Done(taken);
    QCOMPARE(q.PendingCount(), 1);
    QCOMPARE(q.Push(request(7)), TTileRequestQueue::puPending);
}

void TestTileDownloader::downloadStoresAndReports_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("png") << "png";
    QTest::newRow("jpeg") << "jpg";
}

void TestTileDownloader::downloadStoresAndReports()
{
    QFETCH(QString, kind);
    TestHttpServer srv;
    Rig rig;
    const TMapSource src = loopSource(srv, kind);
    const TTileCoord t = TTileCoord::Create(5, 6, 7);
    QByteArray d("x");
    QVERIFY(!rig.dl->Request(t, src, 0, d));
    QVERIFY(d.isEmpty());
    QCOMPARE(rig.dl->PendingCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rig.ready.size(), 1, 5000);
    const QByteArray expected = kind == "png" ? TestHttpServer::pngTile(tilePath(kind, t))
                                              : TestHttpServer::jpgTile(tilePath(kind, t));
    QCOMPARE(rig.ready[0].tile, t);
    QCOMPARE(rig.ready[0].data, expected);
    QCOMPARE(rig.ready[0].sourceDir, src.CacheDir);
    // the worker's decode comes with the bytes, ready to draw
    QCOMPARE(rig.ready[0].picture.format(), QImage::Format_RGB32);
    QCOMPARE(rig.ready[0].picture, QImage::fromData(expected).convertToFormat(QImage::Format_RGB32));
    QCOMPARE(rig.dl->PendingCount(), 0);
    QCOMPARE(srv.lastHeader("user-agent"), QByteArray("Kelvora/1.0"));
    QVERIFY(rig.failed.isEmpty());
    // stored in both layers
    QByteArray stored;
    QVERIFY(rig.mem->TryGet(TTileCacheManager::MakeKey(t, src.CacheDir), stored));
    QFile f(rig.disk->KeyToPath(TTileCacheManager::MakeKey(t, src.CacheDir)));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), expected);
    // the next request is answered from the cache at once
    QVERIFY(rig.dl->Request(t, src, 0, d));
    QCOMPARE(d, expected);
    QCOMPARE(srv.requestCount(), 1);
}

void TestTileDownloader::builtInSourceReachesLoopback()
{
    TestHttpServer srv;
    srv.route("/", [](const TestHttpServer::Request &r) {
        TestHttpServer::Response resp;
        resp.contentType = "image/png";
        resp.body = TestHttpServer::pngTile(r.path);
        return resp;
    });
    ServiceUrls::setBase(ServiceUrls::TileOsm, srv.baseUrl());
    Rig rig(1);
    QByteArray d;
    QVERIFY(!rig.dl->Request(TTileCoord::Create(3, 4, 5), MapSourceTable()[mstOSMStandard], 0, d));
    QTRY_COMPARE_WITH_TIMEOUT(rig.ready.size(), 1, 5000);
    QCOMPARE(srv.paths(), QStringList{"/5/3/4.png"});
    QCOMPARE(rig.ready[0].sourceDir, QStringLiteral("osm_standard"));
}

// One worker: between an answer and its next request lie at least 50 ms, failures included.
void TestTileDownloader::workerPausesBetweenRequests()
{
    TestHttpServer srv;
    Rig rig(1);
    QByteArray d;
    for (int i = 0; i < 6; ++i)
        rig.dl->Request(TTileCoord::Create(i, 0, 9), loopSource(srv, i % 2 ? "404" : "png"), 0, d);
    QTRY_COMPARE_WITH_TIMEOUT(rig.ready.size() + rig.failed.size(), 6, 5000);
    const QList<qint64> at = srv.arrivalsMs();
    QCOMPARE(at.size(), 6);
    for (int i = 1; i < at.size(); ++i)
        QVERIFY2(at[i] - at[i - 1] >= 49, qPrintable(QString("gap %1 ms").arg(at[i] - at[i - 1])));
}

void TestTileDownloader::sameTileIsQueuedOnce()
{
    TestHttpServer srv;
    srv.setDelayMs(300);
    Rig rig;
    const TMapSource a = loopSource(srv, "png", "a");
    const TMapSource b = loopSource(srv, "jpg", "b");
    const TTileCoord t = TTileCoord::Create(1, 2, 3);
    QByteArray d;
    QVERIFY(!rig.dl->Request(t, a, 0, d));
    QVERIFY(!rig.dl->Request(t, a, 5, d));
    QVERIFY(!rig.dl->Request(t, b, 0, d));   // the pending key ignores the source
    QCOMPARE(rig.dl->PendingCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rig.ready.size(), 1, 5000);
    QTest::qWait(400);
    QCOMPARE(srv.requestCount(), 1);
    QCOMPARE(rig.ready.size(), 1);
    QCOMPARE(rig.dl->PendingCount(), 0);
    // once it arrived, the other source's tile can be asked for
    QVERIFY(!rig.dl->Request(t, b, 0, d));
    QTRY_COMPARE_WITH_TIMEOUT(rig.ready.size(), 2, 5000);
    QCOMPARE(rig.ready[1].sourceDir, b.CacheDir);
}

// One worker, held by a slow first answer while two views ask: the newest view's tiles are
// fetched nearest its middle first, the tiles only the older view asked for are never fetched,
// and their keys are free again.
void TestTileDownloader::tilesOfTheNewestViewAreFetchedFirst()
{
    TestHttpServer srv;
    srv.setDelayMs(300);
    Rig rig(1);
    const TMapSource src = loopSource(srv, "png");
    auto tile = [](int x) { return TTileCoord::Create(x, 0, 6); };
    QByteArray d;
    rig.dl->BeginView();
    QVERIFY(!rig.dl->Request(tile(0), src, 0, d));
    QTRY_COMPARE_WITH_TIMEOUT(srv.requestCount(), 1, 3000);   // the only worker is busy with it
    srv.setDelayMs(0);
    for (int x = 1; x <= 4; ++x)
        rig.dl->Request(tile(x), src, x, d);
    rig.dl->BeginView();   // the map moved: tiles 3 and 4 are still in view, 5 and 6 came in
    rig.dl->Request(tile(6), src, 0, d);
    rig.dl->Request(tile(4), src, 2, d);
    rig.dl->Request(tile(3), src, 3, d);
    rig.dl->Request(tile(5), src, 1, d);
    QTRY_COMPARE_WITH_TIMEOUT(rig.ready.size(), 5, 5000);
    QCOMPARE(srv.paths(), (QStringList{tilePath("png", tile(0)), tilePath("png", tile(6)), tilePath("png", tile(5)),
                                       tilePath("png", tile(4)), tilePath("png", tile(3))}));
    QCOMPARE(rig.dl->DroppedCount(), 2);
    QCOMPARE(rig.dl->PendingCount(), 0);
    // tile 1 left the view unfetched: asked for again, it is fetched
    QVERIFY(!rig.dl->Request(tile(1), src, 0, d));
    QTRY_COMPARE_WITH_TIMEOUT(rig.ready.size(), 6, 5000);
    QCOMPARE(rig.ready.last().tile, tile(1));
    QVERIFY(rig.failed.isEmpty());
}

// A view asks for more tiles than the queue holds while the only worker is held up: asking
// returns every time, the oldest requests give way and their tiles can be asked for again.
void TestTileDownloader::requestingNeverWaitsOnAFullQueue()
{
    TestHttpServer srv;
    srv.setDelayMs(400);
    Rig rig(1);
    const TMapSource src = loopSource(srv, "png");
    QByteArray d;
    QVERIFY(!rig.dl->Request(TTileCoord::Create(0, 1, 12), src, 0, d));
    QTRY_COMPARE_WITH_TIMEOUT(srv.requestCount(), 1, 3000);
    const int extra = 40;
    for (int x = 0; x < TTileDownloader::kQueueCapacity + extra; ++x)
        QVERIFY(!rig.dl->Request(TTileCoord::Create(x, 0, 12), src, 0, d));
    QCOMPARE(rig.dl->QueuedCount(), TTileDownloader::kQueueCapacity);
    QCOMPARE(rig.dl->DroppedCount(), extra);
    QCOMPARE(rig.dl->PendingCount(), TTileDownloader::kQueueCapacity + 1);
    // the first asked for went; the last is still waiting
    QVERIFY(!rig.dl->Request(TTileCoord::Create(TTileDownloader::kQueueCapacity + extra - 1, 0, 12), src, 0, d));
    QCOMPARE(rig.dl->DroppedCount(), extra);
    QVERIFY(!rig.dl->Request(TTileCoord::Create(0, 0, 12), src, 0, d));
    QCOMPARE(rig.dl->DroppedCount(), extra + 1);
    QCOMPARE(rig.dl->QueuedCount(), TTileDownloader::kQueueCapacity);
    rig.dl->ClearQueue();
    QTRY_COMPARE_WITH_TIMEOUT(rig.ready.size(), 1, 5000);   // the one under way still arrives
}

void TestTileDownloader::clearQueueDropsOlderRequests()
{
    TestHttpServer srv;
    srv.setDelayMs(400);
    Rig rig(1);
    const TMapSource src = loopSource(srv, "png");
    QByteArray d;
    const TTileCoord first = TTileCoord::Create(0, 0, 4);
    QVERIFY(!rig.dl->Request(first, src, 0, d));
    QTRY_COMPARE_WITH_TIMEOUT(srv.requestCount(), 1, 3000);   // the only worker is busy with it
    for (int i = 1; i <= 5; ++i)
        QVERIFY(!rig.dl->Request(TTileCoord::Create(i, 0, 4), src, 0, d));
    QCOMPARE(rig.dl->QueuedCount(), 5);
    const int gen = rig.dl->Generation();
    rig.dl->ClearQueue();
    QCOMPARE(rig.dl->Generation(), gen + 1);
    QCOMPARE(rig.dl->PendingCount(), 0);
    // asked again under the new generation, tile 3 is queued again
    QVERIFY(!rig.dl->Request(TTileCoord::Create(3, 0, 4), src, 0, d));
    QTRY_COMPARE_WITH_TIMEOUT(rig.ready.size(), 2, 5000);
    QTest::qWait(200);
    // the download under way completed and was reported; of the old queue nothing was fetched
    QCOMPARE(srv.paths(), (QStringList{tilePath("png", first), tilePath("png", TTileCoord::Create(3, 0, 4))}));
    QCOMPARE(rig.ready[0].tile, first);
    QCOMPARE(rig.ready[1].tile, TTileCoord::Create(3, 0, 4));
    QCOMPARE(rig.dl->QueuedCount(), 0);
    QVERIFY(rig.failed.isEmpty());
}

void TestTileDownloader::cacheModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("cachedAnswer");   // a cached tile is answered at once
    QTest::addColumn<bool>("missingFetched"); // a missing tile is downloaded
    QTest::newRow("cache then internet") << int(cmCacheThenInternet) << true << true;
    QTest::newRow("cache only") << int(cmCacheOnly) << true << false;
    QTest::newRow("internet only") << int(cmInternetOnly) << false << true;
}

void TestTileDownloader::cacheModes()
{
    QFETCH(int, mode);
    QFETCH(bool, cachedAnswer);
    QFETCH(bool, missingFetched);
    TestHttpServer srv;
    Rig rig(2);
    rig.dl->SetCacheMode(TCacheMode(mode));
    const TMapSource src = loopSource(srv, "png");
    const TTileCoord cached = TTileCoord::Create(1, 1, 2);
    const TTileCoord missing = TTileCoord::Create(2, 2, 2);
    rig.disk->Put(TTileCacheManager::MakeKey(cached, src.CacheDir), "CACHED");

    QByteArray d;
    QCOMPARE(rig.dl->Request(cached, src, 0, d), cachedAnswer);
    QCOMPARE(d, cachedAnswer ? QByteArray("CACHED") : QByteArray());
    QVERIFY(!rig.dl->Request(missing, src, 0, d));
    QCOMPARE(rig.dl->PendingCount(), int(!cachedAnswer) + int(missingFetched));
    const int expected = int(!cachedAnswer) + int(missingFetched);
    QTRY_COMPARE_WITH_TIMEOUT(rig.ready.size(), expected, 5000);
    QTest::qWait(200);
    QCOMPARE(srv.requestCount(), expected);
    if (missingFetched) {
        // downloaded tiles are written to the cache whatever the mode
        QVERIFY(QFile::exists(rig.disk->KeyToPath(TTileCacheManager::MakeKey(missing, src.CacheDir))));
    }
    if (!cachedAnswer) {
        QByteArray stored;
        QVERIFY(rig.disk->TryGet(TTileCacheManager::MakeKey(cached, src.CacheDir), stored));
        QCOMPARE(stored, TestHttpServer::pngTile(tilePath("png", cached)));   // refreshed from the net
    }
}

void TestTileDownloader::errorsAreReportedAndNotCached_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("error");   // the text must start with it
    QTest::newRow("404") << "404" << false << "HTTP 404: Not Found";
    QTest::newRow("500") << "500" << false << "HTTP 500: Internal Server Error";
    QTest::newRow("empty 200") << "empty" << false << "HTTP 200: OK";
    QTest::newRow("garbage 200") << "garbage" << false << "HTTP 200: сервер прислал не изображение";
    QTest::newRow("png cut in half") << "cutpng" << false << "HTTP 200: сервер прислал не изображение";
    QTest::newRow("jpeg cut in half") << "cutjpg" << false << "HTTP 200: сервер прислал не изображение";
    QTest::newRow("stalled answer") << "stall" << false << "Сервер не ответил за 0.4 с";
    QTest::newRow("connection refused") << "png" << true << "Сервер отклонил соединение";
}

void TestTileDownloader::errorsAreReportedAndNotCached()
{
    QFETCH(QString, kind);
    QFETCH(bool, refused);
    QFETCH(QString, error);
    TestHttpServer srv;
    routeCutTiles(srv);
    Rig rig(1, {2000, 400});
    const TMapSource src = refused
                               ? MakeCustomSource("x", QString("http://127.0.0.1:%1/png/{z}/{x}/{y}").arg(TestHttpServer::closedPort()), 0, 19)
                               : loopSource(srv, kind);
    const TTileCoord t = TTileCoord::Create(3, 3, 3);
    QByteArray d;
    QVERIFY(!rig.dl->Request(t, src, 0, d));
    QTRY_COMPARE_WITH_TIMEOUT(rig.failed.size(), 1, 5000);
    QVERIFY2(rig.failed[0].error.startsWith(error), qPrintable(rig.failed[0].error));
    QCOMPARE(rig.failed[0].tile, t);
    QVERIFY(rig.ready.isEmpty());
    QCOMPARE(rig.dl->PendingCount(), 0);   // the key is released: the next paint asks again
    QCOMPARE(rig.mem->ItemCount(), 0);
    QCOMPARE(rig.disk->CacheSizeBytes(), 0);
    QVERIFY(!rig.dl->Request(t, src, 0, d));
    QCOMPARE(rig.dl->PendingCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rig.failed.size(), 2, 5000);   // no retry in between
}

// The map switched source while a tile was downloading: the late tile must say which source it
// belongs to, and its arrival must not release the key of the new source's request.
void TestTileDownloader::tileOfOldSourceSaysWhichSource()
{
    TestHttpServer srv;
    srv.setDelayMs(300);
    Rig rig(2);
    const TMapSource oldSrc = loopSource(srv, "png", "old");
    const TMapSource newSrc = loopSource(srv, "jpg", "new");
    const TTileCoord t = TTileCoord::Create(4, 5, 6);
    QByteArray d;
    QVERIFY(!rig.dl->Request(t, oldSrc, 0, d));
    QTRY_COMPARE_WITH_TIMEOUT(srv.requestCount(), 1, 3000);
    rig.dl->ClearQueue();   // what the viewport does on a source change
    srv.setDelayMs(900);
    QVERIFY(!rig.dl->Request(t, newSrc, 0, d));
    QTRY_COMPARE_WITH_TIMEOUT(rig.ready.size(), 1, 3000);
    QCOMPARE(rig.ready[0].sourceDir, oldSrc.CacheDir);
    QCOMPARE(rig.ready[0].data, TestHttpServer::pngTile(tilePath("png", t)));
    // the new source's request is still pending: asking again queues nothing more
    QCOMPARE(rig.dl->PendingCount(), 1);
    QVERIFY(!rig.dl->Request(t, newSrc, 0, d));
    QTRY_COMPARE_WITH_TIMEOUT(rig.ready.size(), 2, 5000);
    QCOMPARE(rig.ready[1].sourceDir, newSrc.CacheDir);
    QCOMPARE(rig.ready[1].data, TestHttpServer::jpgTile(tilePath("jpg", t)));
    QCOMPARE(srv.requestCount(), 2);
    // each tile is cached under its own source
    QByteArray a, b;
    QVERIFY(rig.cache.TryGet(t, oldSrc.CacheDir, a));
    QVERIFY(rig.cache.TryGet(t, newSrc.CacheDir, b));
    QCOMPARE(a, rig.ready[0].data);
    QCOMPARE(b, rig.ready[1].data);
}

void TestTileDownloader::destroyWhileIdleIsQuick()
{
    Rig rig(4);
    QTest::qWait(100);   // every worker is waiting in the queue
    QElapsedTimer timer;
    timer.start();
    rig.dl.reset();
    QVERIFY2(timer.elapsed() < 700, qPrintable(QString::number(timer.elapsed())));
}

void TestTileDownloader::destroyDuringStalledDownloadIsQuick()
{
    TestHttpServer srv;
    Rig rig(2, {10000, 15000});
    QByteArray d;
    for (int i = 0; i < 4; ++i)
        QVERIFY(!rig.dl->Request(TTileCoord::Create(i, 0, 3), loopSource(srv, "stall"), 0, d));
    QTRY_COMPARE_WITH_TIMEOUT(srv.requestCount(), 2, 3000);
    QElapsedTimer timer;
    timer.start();
    rig.dl.reset();
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QTest::qWait(50);
    QVERIFY(rig.ready.isEmpty());
    QVERIFY(rig.failed.isEmpty());
}

void TestTileDownloader::queuedEventsDieWithTheDownloader()
{
    TestHttpServer srv;
    Rig rig(4);
    const TMapSource ok = loopSource(srv, "png");
    const TMapSource bad = loopSource(srv, "404");
    QByteArray d;
    for (int i = 0; i < 6; ++i)
        QVERIFY(!rig.dl->Request(TTileCoord::Create(i, 1, 5), ok, 0, d));
    QVERIFY(!rig.dl->Request(TTileCoord::Create(0, 9, 5), bad, 0, d));
    // wait without running the event loop until every result has been posted
    QElapsedTimer timer;
    timer.start();
    while ((rig.mem->ItemCount() < 6 || srv.requestCount() < 7) && timer.elapsed() < 5000)
        QThread::msleep(10);
    QCOMPARE(rig.mem->ItemCount(), 6);
    QThread::msleep(150);
    rig.dl.reset();
    QCoreApplication::processEvents();
    QTest::qWait(100);
    QVERIFY(rig.ready.isEmpty());
    QVERIFY(rig.failed.isEmpty());
}

KV_TEST_MAIN(TestTileDownloader)
#include "tst_tiledownloader.moc"
