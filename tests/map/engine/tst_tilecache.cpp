/*
 * Tests the tile caches: a memory cache with least-recently-used eviction bounded by item count
 * and megabytes, a disk cache that stores each key as a .tile file under a root folder, and a
 * manager that queries its layers, copies disk hits into memory, and sends Put, Invalidate and
 * clearing to every layer. Data-driven rows describe memory steps, key-to-file layouts and trim
 * limits, and the two helpers below list what is left on disk. Several tests run threads against
 * one manager, or two caches on one folder, to check that readers only see whole tiles and that
 * counters stay exact.
 */
#include "AppPaths.h"
#include "TestSupport.h"
#include "uTileCache.h"
#include <QDirIterator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>

namespace {

QByteArray bytes(int size, char fill) { return QByteArray(size, fill); }

// Lists only *.tile files below root, relative to it and sorted, so expected paths compare as
// plain lists whatever order the directory walk takes.
QStringList tileFiles(const QString &root)
{
    QStringList out;
    QDirIterator it(root, {QStringLiteral("*.tile")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Unlike tileFiles, this lists hidden files and any extension, so a leftover temporary file shows
// up.
QStringList allFiles(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

class TestTileCache : public QObject
{
    Q_OBJECT
private slots:
    void memoryEvictsLeastRecentlyUsed();
    void memoryLimits_data();
    void memoryLimits();
    void memoryReturnsSharedBytes();
    void diskLayout_data();
    void diskLayout();
    void diskOddFiles();
    void diskRewriteIsNeverSeenHalfWritten();
    void diskRootCannotBeCreated();
    void trimToSize_data();
    void trimToSize();
    void managerPromotesAndCounts();
    void managerWithoutLayers();
    void managerLimitsReachTheirLayers();
    void defaultRootIsInTempFolder();
    void layersUnderConcurrentUse();
};

void TestTileCache::memoryEvictsLeastRecentlyUsed()
{
    // Limits are 3 items and 64 MB, so here only the item count ever evicts.
    TMemoryTileCache mem(3, 64);
    mem.Put("a", bytes(10, 'a'));
    mem.Put("b", bytes(10, 'b'));
    mem.Put("c", bytes(10, 'c'));
    QByteArray d;
    QVERIFY(mem.TryGet("a", d));   // a becomes the youngest, b the oldest
    mem.Put("d", bytes(10, 'd'));
    QCOMPARE(mem.ItemCount(), 3);
    QVERIFY(!mem.TryGet("b", d));
    // A miss clears the output array instead of leaving stale data in it.
    QVERIFY(d.isEmpty());
    QVERIFY(mem.TryGet("a", d) && d == bytes(10, 'a'));
    QVERIFY(mem.TryGet("c", d));   // order of use now: d, a, c
    mem.Put("e", bytes(10, 'e'));
    QVERIFY(!mem.TryGet("d", d));
    QVERIFY(mem.TryGet("a", d) && mem.TryGet("c", d) && mem.TryGet("e", d));
    // Three 10-byte entries remain: a, c and e.
    QCOMPARE(mem.UsedBytes(), 30);
    QCOMPARE(mem.GetName(), QStringLiteral("Memory LRU Cache"));
}

// Each step is "put KEY SIZE", "items N", "bytes N" (limit), "drop KEY" or "clear";
// afterwards the listed keys must be present and UsedBytes must equal the sum of their sizes.
void TestTileCache::memoryLimits_data()
{
    QTest::addColumn<int>("maxItems");
    QTest::addColumn<int>("maxMB");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<qint64>("used");
    // The binary megabyte that the maxMB column stands for; sizes in the rows are given relative
    // to it.
    const int MB = 1048576;
    // A tile larger than the whole byte limit pushes out everything older but is stored itself,
    // leaving MB + 5 bytes against a 1 MB limit.
    QTest::newRow("tile above the byte limit evicts all, then is kept")
        << 10 << 1 << QStringList{"put a 100", "put b 100", QString("put big %1").arg(MB + 5)}
        << QStringList{"big"} << qint64(MB + 5);
    // Two halves fill 1 MB exactly; 10 more bytes overflow it, so only the oldest, a, goes,
    // leaving MB/2 + 10.
    QTest::newRow("byte limit evicts the oldest only")
        << 10 << 1 << QStringList{QString("put a %1").arg(MB / 2), QString("put b %1").arg(MB / 2), "put c 10"}
        << QStringList{"b", "c"} << qint64(MB / 2 + 10);
    // Replacing a (100 → 30) subtracts the old size: 30 + 50 = 80, not 180.
    QTest::newRow("replacing keeps the sum exact")
        << 10 << 1 << QStringList{"put a 100", "put b 50", "put a 30"} << QStringList{"a", "b"} << qint64(80);
    // Replacing b in a cache at its two-item limit still evicts a, leaving b alone at its new 20
    // bytes.
    QTest::newRow("replacing in a full cache evicts another entry")
        << 2 << 1 << QStringList{"put a 10", "put b 10", "put b 20"} << QStringList{"b"} << qint64(20);
    // A zero item limit empties the cache, yet a later put keeps the new entry, just as the
    // oversized tile is kept in the first row.
    QTest::newRow("SetMaxItems(0) empties, a later put still stores one")
        << 10 << 1 << QStringList{"put a 10", "put b 10", "items 0", "put c 7"} << QStringList{"c"} << qint64(7);
    QTest::newRow("SetMaxItems keeps the youngest")
        << 10 << 1 << QStringList{"put a 1", "put b 2", "put c 3", "items 2"} << QStringList{"b", "c"} << qint64(5);
    // 250 bytes hold two 100-byte entries, so the oldest, a, goes.
    QTest::newRow("SetMaxBytes shrinks from the oldest")
        << 10 << 1 << QStringList{"put a 100", "put b 100", "put c 100", "bytes 250"} << QStringList{"b", "c"} << qint64(200);
    // Dropping an absent key does nothing; clear resets the byte count, so only c's 5 bytes
    // remain.
    QTest::newRow("invalidate and clear")
        << 10 << 1 << QStringList{"put a 100", "put b 100", "drop a", "drop zz", "clear", "put c 5"} << QStringList{"c"} << qint64(5);
}

void TestTileCache::memoryLimits()
{
    QFETCH(int, maxItems);
    QFETCH(int, maxMB);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, present);
    QFETCH(qint64, used);
    TMemoryTileCache mem(maxItems, maxMB);
    for (const QString &step : steps) {
        // Steps split on single spaces; sizes are parsed with toInt and the byte limit with
        // toLongLong.
        const QStringList w = step.split(' ');
        if (w[0] == "put")
            mem.Put(w[1], QByteArray(w[2].toInt(), 'x'));
        else if (w[0] == "items")
            mem.SetMaxItems(w[1].toInt());
        else if (w[0] == "bytes")
            mem.SetMaxBytes(w[1].toLongLong());
        else if (w[0] == "drop")
            mem.Invalidate(w[1]);
        else if (w[0] == "clear")
            mem.Clear();
    }
    // The count rules out extra keys and the loop rules out missing ones, so exactly the listed
    // keys remain.
    QCOMPARE(mem.ItemCount(), present.size());
    for (const QString &k : present) {
        QByteArray d;
        QVERIFY2(mem.TryGet(k, d), qPrintable(k));
    }
    QCOMPARE(mem.UsedBytes(), used);
}

void TestTileCache::memoryReturnsSharedBytes()
{
    TMemoryTileCache mem(4, 1);
    // 1000 bytes is far below the 1 MB limit, so the entry stays for both reads.
    const QByteArray data = bytes(1000, 'q');
    mem.Put("k", data);
    QByteArray a, b;
    QVERIFY(mem.TryGet("k", a));
    QVERIFY(mem.TryGet("k", b));
    QCOMPARE(a.constData(), data.constData());   // the stored array itself, no copy
    QCOMPARE(b.constData(), data.constData());
}

void TestTileCache::diskLayout_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("file");
    QTest::newRow("source/z/x/y") << "opentopomap/12/2345/1234" << "opentopomap/12/2345/1234.tile";
    QTest::newRow("more than four parts: first four") << "a/b/c/d/e" << "a/b/c/d.tile";
    QTest::newRow("fewer parts: flat in the root") << "a/b" << "a_b.tile";
    QTest::newRow("single part") << "plain" << "plain.tile";
}

void TestTileCache::diskLayout()
{
    QFETCH(QString, key);
    QFETCH(QString, file);
    QTemporaryDir tmp;
    const QString root = tmp.filePath("root/deeper");   // missing parents are created
    TDiskTileCache disk(root);
    QVERIFY(QDir(root).exists());
    // The name includes the root path exactly as it was passed in.
    QCOMPARE(disk.GetName(), "Disk Cache (" + root + ")");

    // The 0xAB bytes are not valid UTF-8, so an exact read-back shows the file is written byte for
    // byte.
    const QByteArray data = TestSupport::fixturePath("x").toUtf8() + QByteArray(5000, '\xAB');
    disk.Put(key, data);
    QCOMPARE(tileFiles(root), QStringList{file});
    QCOMPARE(allFiles(root), QStringList{file});   // no temporary file left behind
    QFile f(QDir(root).filePath(file));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), data);   // the bytes and nothing else
    f.close();

    QByteArray back;
    QVERIFY(disk.TryGet(key, back));
    QCOMPARE(back, data);
    // CacheSizeBytes counts file contents only, so a single tile reports exactly its data size.
    QCOMPARE(disk.CacheSizeBytes(), qint64(data.size()));

    disk.Put(key, QByteArray());   // empty data is ignored
    QVERIFY(disk.TryGet(key, back));
    QCOMPARE(back, data);

    disk.Invalidate(key);
    QVERIFY(!disk.TryGet(key, back));
    QVERIFY(back.isEmpty());
    disk.Invalidate(key);   // absent: nothing happens

    disk.Put(key, data);
    disk.Clear();
    // Clear removes every file but keeps the root folder itself.
    QVERIFY(QDir(root).exists());
    QVERIFY(allFiles(root).isEmpty());
    QCOMPARE(disk.CacheSizeBytes(), 0);
}

void TestTileCache::diskOddFiles()
{
    QTemporaryDir tmp;
    TDiskTileCache disk(tmp.path());
    // a zero-length tile file is a hit with empty data
    QDir().mkpath(tmp.filePath("src/1/0"));
    QFile zero(tmp.filePath("src/1/0/0.tile"));
    QVERIFY(zero.open(QIODevice::WriteOnly));
    zero.close();
    QByteArray d("stale");
    QVERIFY(disk.TryGet("src/1/0/0", d));
    QVERIFY(d.isEmpty());
    // something that cannot be read as a file is a miss
    QDir().mkpath(tmp.filePath("src/1/0/1.tile"));
    QVERIFY(!disk.TryGet("src/1/0/1", d));
    QVERIFY(d.isEmpty());
    // a tile whose directory cannot be made is silently not stored
    QFile blocker(tmp.filePath("blocked"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Put returns normally even so; the miss below shows nothing was stored.
    disk.Put("blocked/1/2/3", "abc");
    QVERIFY(!disk.TryGet("blocked/1/2/3", d));
}

// Two caches on one folder (two program windows, or a crash mid-write followed by a read) have no
// common lock: a reader must still only ever see whole tiles.
void TestTileCache::diskRewriteIsNeverSeenHalfWritten()
{
    QTemporaryDir tmp;
    TDiskTileCache writer(tmp.path());
    TDiskTileCache reader(tmp.path());
    // The two sizes differ thirtyfold, so a read caught in the middle of a rewrite would match
    // neither.
    const QByteArray small(20000, 's');
    const QByteArray large(600000, 'L');
    writer.Put("src/5/1/1", small);
    std::atomic_bool stop{false};
    std::atomic_int torn{0};
    std::atomic_int reads{0};
    std::thread t([&] {
        while (!stop) {
            QByteArray d;
            if (reader.TryGet("src/5/1/1", d)) {
                ++reads;
                if (d != small && d != large)
                    ++torn;
            }
        }
    });
    for (int i = 0; i < 150; ++i)
        writer.Put("src/5/1/1", (i % 2) ? small : large);
    stop = true;
    t.join();
    // reads > 0 makes sure the reader actually got hits, so a torn count of 0 says something.
    QVERIFY(reads > 0);
    QCOMPARE(torn.load(), 0);
}

void TestTileCache::diskRootCannotBeCreated()
{
    QTemporaryDir tmp;
    QFile file(tmp.filePath("file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    bool thrown = false;
    try {
        // The root lies under a plain file, so it cannot be created and the constructor has to
        // throw std::runtime_error with the folder-creation message.
        TDiskTileCache disk(tmp.filePath("file/cache"));
    } catch (const std::runtime_error &e) {
        thrown = QString::fromUtf8(e.what()).contains(QStringLiteral("Не удалось создать папку"));
    }
    QVERIFY(thrown);
}

void TestTileCache::trimToSize_data()
{
    // eight tiles of 256 KiB (2 MiB in all) written at the given steps of stepMs; equal steps
    // share a time
    QTest::addColumn<QList<int>>("minutes");
    QTest::addColumn<int>("limitMB");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("stepMs");
    // Eight 256 KiB tiles make exactly 2 MiB, so a limit of 2 or 3 MiB trims nothing.
    QTest::newRow("limit above total deletes nothing") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8} << 3 << 8 << 60000;
    QTest::newRow("limit equal to total deletes nothing") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8} << 2 << 8 << 60000;
    // 1 MiB holds four tiles, so the tiles with times 5 to 8 stay.
    QTest::newRow("limit 1 MiB keeps the four youngest") << QList<int>{8, 3, 5, 1, 7, 2, 6, 4} << 1 << 4 << 60000;
    // Room for four: both 9s stay along with two of the five 5s, and the 1 must go; ties may be
    // broken in any way.
    QTest::newRow("equal times") << QList<int>{5, 5, 5, 1, 9, 9, 5, 5} << 1 << 4 << 60000;
    QTest::newRow("limit 0 deletes every tile") << QList<int>{3, 1, 2, 3, 1, 2, 3, 1} << 0 << 0 << 60000;
    // times a millisecond apart are told apart, and weeks apart across clock changes
    QTest::newRow("a millisecond apart") << QList<int>{8, 3, 5, 1, 7, 2, 6, 4} << 1 << 4 << 1;
    // 8 × 20 days puts 160 days between the oldest and youngest tile.
    QTest::newRow("weeks apart") << QList<int>{8, 3, 5, 1, 7, 2, 6, 4} << 1 << 4 << 20 * 86400 * 1000;
}

void TestTileCache::trimToSize()
{
    QFETCH(QList<int>, minutes);
    QFETCH(int, limitMB);
    QFETCH(int, kept);
    QFETCH(int, stepMs);
    QTemporaryDir tmp;
    TDiskTileCache disk(tmp.path());
    // 400 days back keeps every time in the past, even at the widest spread of 160 days.
    const QDateTime base = QDateTime::currentDateTime().addDays(-400);
    QHash<QString, int> age;
    for (int i = 0; i < minutes.size(); ++i) {
        // Keys spread over src/0, src/1 and src/2, so trimming has to walk subdirectories.
        const QString key = QString("src/%1/%2/%3").arg(i % 3).arg(i).arg(i * 7);
        disk.Put(key, QByteArray(262144, char('a' + i)));
        // KeyToPath gives the tile's file, whose modification time is set to base + stepMs ×
        // minutes[i].
        QFile f(disk.KeyToPath(key));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(base.addMSecs(qint64(stepMs) * minutes[i]), QFileDevice::FileModificationTime));
        age.insert(QDir(tmp.path()).relativeFilePath(disk.KeyToPath(key)), minutes[i]);
    }
    disk.TrimToSize(limitMB);
    const QStringList left = tileFiles(tmp.path());
    QCOMPARE(left.size(), kept);
    // limitMB is in MiB: 1 MiB holds exactly four 262144-byte tiles.
    QVERIFY(disk.CacheSizeBytes() <= qint64(limitMB) * 1048576);
    // nothing younger was deleted while something older stayed
    int oldestKept = INT_MAX;
    for (const QString &f : left)
        oldestKept = std::min(oldestKept, age.value(f));
    for (auto it = age.cbegin(); it != age.cend(); ++it) {
        if (!left.contains(it.key()))
            QVERIFY2(it.value() <= oldestKept, qPrintable(it.key()));
    }
    // directories stay
    QVERIFY(QDir(tmp.filePath("src/0")).exists());
}

void TestTileCache::managerPromotesAndCounts()
{
    QTemporaryDir tmp;
    auto mem = std::make_shared<TMemoryTileCache>(16, 4);
    auto disk = std::make_shared<TDiskTileCache>(tmp.path());
    TTileCacheManager m;
    m.AddLayer(mem);
    m.AddLayer(disk);
    // Before any lookup the ratio is 0 rather than the result of dividing by zero.
    QCOMPARE(m.HitRatio(), 0.0);

    const TTileCoord t = TTileCoord::Create(2345, 1234, 12);
    // Keys are source/z/x/y, the four-part form the disk cache lays out as folders.
    QCOMPARE(TTileCacheManager::MakeKey(t, "opentopomap"), QStringLiteral("opentopomap/12/2345/1234"));

    // a tile only on disk (left by an earlier run)
    disk->Put("opentopomap/12/2345/1234", "PNGDATA");
    QByteArray d;
    QVERIFY(m.TryGet(t, "opentopomap", d));
    QCOMPARE(d, QByteArray("PNGDATA"));
    QCOMPARE(mem->ItemCount(), 1);   // promoted
    QByteArray inMem;
    QVERIFY(mem->TryGet("opentopomap/12/2345/1234", inMem));
    // the next lookup is answered by memory even when the disk file is gone
    QFile::remove(disk->KeyToPath("opentopomap/12/2345/1234"));
    QVERIFY(m.TryGet(t, "opentopomap", d));
    QVERIFY(!m.TryGet(t, "osm_standard", d));   // same tile, another source: a miss
    QVERIFY(d.isEmpty());
    // Two hits (disk, then memory) and one miss give 2/3.
    QCOMPARE(m.HitCount(), 2);
    QCOMPARE(m.MissCount(), 1);
    QCOMPARE(m.HitRatio(), 2.0 / 3.0);

    // Put writes to every layer, Invalidate removes from every layer
    m.Put(t, "osm_standard", "OSM");
    QVERIFY(QFile::exists(tmp.filePath("osm_standard/12/2345/1234.tile")));
    QVERIFY(mem->TryGet("osm_standard/12/2345/1234", inMem));
    m.Invalidate(t, "osm_standard");
    QVERIFY(!QFile::exists(tmp.filePath("osm_standard/12/2345/1234.tile")));
    QVERIFY(!mem->TryGet("osm_standard/12/2345/1234", inMem));

    m.Put(t, "osm_standard", "OSM");
    m.ClearAll();
    QCOMPARE(mem->ItemCount(), 0);
    QVERIFY(tileFiles(tmp.path()).isEmpty());
    QCOMPARE(m.HitCount(), 2);   // counters survive ClearAll
    QCOMPARE(m.MissCount(), 1);
}

void TestTileCache::managerWithoutLayers()
{
    TTileCacheManager m;
    QByteArray d("x");
    // With no layers, Put stores nothing, so the lookup misses and still counts as one.
    m.Put(TTileCoord::Create(1, 1, 1), "s", "data");
    QVERIFY(!m.TryGet(TTileCoord::Create(1, 1, 1), "s", d));
    QVERIFY(d.isEmpty());
    QCOMPARE(m.MissCount(), 1);
    QCOMPARE(m.HitRatio(), 0.0);
    m.SetMemoryCacheLimits(1, 1);   // no such layer: nothing happens
    m.SetDiskCacheLimits(0);
}

void TestTileCache::managerLimitsReachTheirLayers()
{
    QTemporaryDir tmp;
    // 64 MB and 256 items: all six 400000-byte tiles fit at first.
    auto mem = std::make_shared<TMemoryTileCache>(256, 64);
    auto disk = std::make_shared<TDiskTileCache>(tmp.path());
    TTileCacheManager m;
    m.AddLayer(mem);
    m.AddLayer(disk);
    for (int i = 0; i < 6; ++i)
        m.Put(TTileCoord::Create(i, 0, 5), "src", QByteArray(400000, 'x'));
    m.SetMemoryCacheLimits(3, 1);
    QCOMPARE(mem->MaxItems(), 3);
    QCOMPARE(mem->MaxBytes(), qint64(1048576));
    // Three tiles are 1200000 bytes, more than 1048576, so at most two stay.
    QVERIFY(mem->ItemCount() <= 2);   // three would exceed 1 MiB
    QCOMPARE(tileFiles(tmp.path()).size(), 6);
    m.SetDiskCacheLimits(1);
    // A 1 MB disk limit holds two 400000-byte tiles (800000) but not three (1200000).
    QCOMPARE(tileFiles(tmp.path()).size(), 2);
}

void TestTileCache::defaultRootIsInTempFolder()
{
    const QString root = TDiskTileCache::DefaultRoot();
    // The default root is a fixed TileCache subfolder under AppPaths::tempDir(), and constructing
    // a cache there creates it.
    QCOMPARE(root, QDir(AppPaths::tempDir()).filePath("Kelvora/TileCache"));
    TDiskTileCache disk(root);
    QVERIFY(QDir(root).exists());
}

// Lookups on one thread, stores on several (as the downloader does); run under the thread
// sanitizer this also checks the locking.
void TestTileCache::layersUnderConcurrentUse()
{
    QTemporaryDir tmp;
    auto mem = std::make_shared<TMemoryTileCache>(64, 1);
    auto disk = std::make_shared<TDiskTileCache>(tmp.path());
    TTileCacheManager m;
    m.AddLayer(mem);
    m.AddLayer(disk);
    std::vector<std::thread> threads;
    // Each writer stores 150 tiles on its own row (y = w), so the 450 keys never collide.
    for (int w = 0; w < 3; ++w) {
        threads.emplace_back([&m, w] {
            for (int i = 0; i < 150; ++i)
                m.Put(TTileCoord::Create(i, w, 8), "src", QByteArray(1000 + i, char('a' + w)));
        });
    }
    int found = 0;
    // Lookups race the writers, so any subset may hit, but every hit must have the full size 1000
    // + i.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 150; ++i) {
            QByteArray d;
            if (m.TryGet(TTileCoord::Create(i, round, 8), "src", d)) {
                QCOMPARE(d.size(), 1000 + i);
                ++found;
            }
        }
    for (std::thread &t : threads)
        t.join();
    // The memory layer never exceeds its 64-item limit, whatever the order of puts.
    QVERIFY(mem->ItemCount() <= 64);
    QCOMPARE(tileFiles(tmp.path()).size(), 450);
    // Every TryGet counts as exactly one hit or one miss: 3 × 150 = 450.
    QCOMPARE(m.HitCount() + m.MissCount(), 450);
    Q_UNUSED(found);
}

KV_TEST_MAIN(TestTileCache)
#include "tst_tilecache.moc"
