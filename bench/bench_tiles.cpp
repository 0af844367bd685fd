// Tile cache and downloader figures, each beside a floor measured in the same run:
//   memory hits       TMemoryTileCache::TryGet   vs a bare QHash lookup (no lock, no LRU stamp)
//   disk trim         TrimToSize over 50 000 files vs listing and stat-ing the same files
//   trim sort         the stable O(n log n) sort vs a stable exchange sort of the same list
//   downloads         tiles/s of 4 workers on a loopback server vs the 80/s the 50 ms pause allows
// Run: ./bench_tiles   (the summary with the ratios is printed at the end)
#include "BenchSupport.h"
#include "TestHttpServer.h"
#include "uTileDownloader.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <map>
#include <random>

namespace {

constexpr int kMemItems = 256;
constexpr int kDiskFiles = 50000;
constexpr int kDiskFileBytes = 1024;

QStringList memKeys()
{
    QStringList keys;
    for (int i = 0; i < kMemItems; ++i)
        keys << TTileCacheManager::MakeKey(TTileCoord::Create(i % 16, i / 16, 12), QStringLiteral("osm_standard"));
    return keys;
}

void BM_MemoryTryGetHit(benchmark::State &state)
{
    TMemoryTileCache mem(kMemItems, 64);
    const QStringList keys = memKeys();
    // All 256 keys are put before the timed loop, and the loop walks them in turn with i %
    // kMemItems, so every call asks for a key that was stored.
    for (const QString &k : keys)
        mem.Put(k, QByteArray(20000, 'x'));
    size_t i = 0;
    for (auto _ : state) {
        QByteArray d;
        // DoNotOptimize on the result and on the returned data keeps the compiler from dropping
        // the lookup.
        benchmark::DoNotOptimize(mem.TryGet(keys[i++ % kMemItems], d));
        benchmark::DoNotOptimize(d.constData());
    }
    // Items per second gives the per-call figure that the summary compares with the QHash floor.
    state.SetItemsProcessed(state.iterations());
}

void BM_Floor_QHashLookup(benchmark::State &state)
{
    // The floor uses the same keys and the same 20000-byte values in a plain QHash, so the gap
    // between the two figures is what TryGet adds.
    QHash<QString, QByteArray> map;
    const QStringList keys = memKeys();
    for (const QString &k : keys)
        map.insert(k, QByteArray(20000, 'x'));
    size_t i = 0;
    for (auto _ : state) {
        // QByteArray is implicitly shared, so value() hands back a reference-counted copy, not
        // 20000 copied bytes.
        QByteArray d = map.value(keys[i++ % kMemItems]);
        benchmark::DoNotOptimize(d.constData());
    }
    state.SetItemsProcessed(state.iterations());
}

// 50 000 tile files in the usual layout, with spread write times; made once per run.
struct DiskTree {
    QTemporaryDir dir;
    QStringList paths;
    DiskTree()
    {
        const QByteArray data(kDiskFileBytes, 't');
        const QDateTime base = QDateTime::currentDateTime().addDays(-30);
        // The fixed seed gives the same file times in every run.
        std::mt19937 rnd(7);
        for (int i = 0; i < kDiskFiles; ++i) {
            // Each folder holds 250 files, giving 200 folders under src/12; for example, i = 1234
            // goes to src/12/4/234.tile.
            const QString path = dir.filePath(QStringLiteral("src/%1/%2/%3.tile").arg(12).arg(i / 250).arg(i % 250));
            // The folder is made once, at the first of its 250 files.
            if (i % 250 == 0)
                QDir().mkpath(QFileInfo(path).absolutePath());
            // Offsets reach 2000000 s, about 23 days, so every time lies between 30 and about 7
            // days in the past.
            write(path, data, base.addSecs(rnd() % 2000000));
            paths << path;
        }
    }
    static void write(const QString &path, const QByteArray &data, const QDateTime &t)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(data);
            f.setFileTime(t, QFileDevice::FileModificationTime);
        }
    }
    void refill()   // puts back what a trim deleted, with old times so the next trim takes them again
    {
        const QByteArray data(kDiskFileBytes, 't');
        const QDateTime old = QDateTime::currentDateTime().addDays(-60);
        // Files that survived the trim keep their times; only missing paths are written again.
        for (const QString &p : std::as_const(paths))
            if (!QFileInfo::exists(p))
                write(p, data, old);
    }
};

DiskTree &tree()
{
    // The function-local static builds the 50 000 files on the first call, before any timed loop,
    // and both disk benchmarks share them; QTemporaryDir deletes the tree at program exit.
    static DiskTree t;
    return t;
}

// trims 1 MiB (about 1000 of the 50 000 files) each time
void BM_DiskTrimToSize(benchmark::State &state)
{
    DiskTree &t = tree();
    TDiskTileCache disk(t.dir.path());
    // The int division rounds the size down to whole MiB, and each trim aims one MiB below that.
    const int total = int(disk.CacheSizeBytes() / 1048576);
    for (auto _ : state) {
        disk.TrimToSize(total - 1);
        // Refilling is left out of the timing, and it restores the tree so each of the five trims
        // starts from the same files.
        state.PauseTiming();
        t.refill();
        state.ResumeTiming();
    }
    state.counters["files"] = kDiskFiles;
}

// what any trim has to do: walk the tree and read every file's size and time
void BM_Floor_ListAndStat(benchmark::State &state)
{
    DiskTree &t = tree();
    for (auto _ : state) {
        qint64 sum = 0;
        // Same filter and recursion as the tile tree, so both benchmarks visit the same 50 000
        // files.
        QDirIterator it(t.dir.path(), {QStringLiteral("*.tile")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            // The size and a bit of the time feed the sum so that neither read can be optimised
            // away.
            sum += it.fileInfo().size() + it.fileInfo().lastModified().toMSecsSinceEpoch() % 2;
        }
        benchmark::DoNotOptimize(sum);
    }
}

std::vector<qint64> sortInput()
{
    // 50 000 values from a fixed seed, in the same 0 to 2000000 range as the file time offsets.
    std::vector<qint64> v(kDiskFiles);
    std::mt19937 rnd(11);
    for (auto &x : v)
        x = rnd() % 2000000;
    return v;
}

void BM_TrimSort_Stable(benchmark::State &state)
{
    const auto input = sortInput();
    for (auto _ : state) {
        // The input is copied on each pass so every sort starts from the same unsorted list; both
        // sorts pay the same copy.
        auto v = input;
        std::stable_sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
}

void BM_TrimSort_Exchange(benchmark::State &state)
{
    const auto input = sortInput();
    for (auto _ : state) {
        auto v = input;
        // This exchange sort makes n(n-1)/2 comparisons, 1 249 975 000 for n = 50 000, which is
        // why it runs a single iteration.
        for (size_t i = 0; i + 1 < v.size(); ++i)
            for (size_t j = 0; j + 1 < v.size() - i; ++j)
                if (v[j] > v[j + 1])
                    std::swap(v[j], v[j + 1]);
        benchmark::DoNotOptimize(v.data());
    }
}

void BM_DownloadLoopback(benchmark::State &state)
{
    TestHttpServer srv;
    const QByteArray png = TestHttpServer::pngTile(QStringLiteral("/bench"));
    srv.route(QStringLiteral("/b/"), [png](const TestHttpServer::Request &) {
        TestHttpServer::Response r;
        r.contentType = "image/png";
        r.body = png;
        return r;
    });
    // 320, from Arg(320).
    const int tiles = int(state.range(0));
    double rate = 0;
    int round = 0;
    for (auto _ : state) {
        // A fresh folder and cache on each pass, and y = round in the coordinates, keep every
        // request from being answered out of an earlier pass's cache.
        QTemporaryDir dir;
        TTileCacheManager cache;
        cache.AddLayer(std::make_shared<TMemoryTileCache>(256, 64));
        cache.AddLayer(std::make_shared<TDiskTileCache>(dir.filePath(QStringLiteral("TileCache"))));
        TTileDownloader dl(&cache, 4);
        int arrived = 0;
        // Errors count as arrivals too, so the wait below ends once every request has had an
        // answer of either kind.
        dl.OnTileReady = [&](const TTileCoord &, const QByteArray &, const QImage &, const QString &) { ++arrived; };
        dl.OnTileError = [&](const TTileCoord &, const QString &) { ++arrived; };
        const TMapSource src = MakeCustomSource(QStringLiteral("bench"), srv.url(QStringLiteral("/b/{z}/{x}/{y}")), 0, 19);
        QElapsedTimer timer;
        timer.start();
        QByteArray d;
        for (int i = 0; i < tiles; ++i)
            dl.Request(TTileCoord::Create(i, round, 16), src, 0, d);
        // Events are handled here in 5 ms slices until all tiles have answered or 60 s have
        // passed.
        while (arrived < tiles && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double secs = timer.nsecsElapsed() / 1e9;
        // UseManualTime makes this wall-clock figure the iteration's time.
        state.SetIterationTime(secs);
        // The rate comes from the last pass only; for example, 320 tiles in 4 s gives 80 tiles/s.
        rate = arrived / secs;
        ++round;
    }
    state.counters["tiles_per_s"] = rate;
    // Four workers, each pausing 50 ms, give 4 × 20 = 80 tiles/s.
    state.counters["pause_ceiling_per_s"] = 80.0;
    state.counters["ratio_to_ceiling"] = rate / 80.0;
}

BENCHMARK(BM_MemoryTryGetHit);
BENCHMARK(BM_Floor_QHashLookup);
// The iteration count is fixed because each trim pass deletes and rewrites files.
BENCHMARK(BM_DiskTrimToSize)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Floor_ListAndStat)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TrimSort_Stable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrimSort_Exchange)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DownloadLoopback)->Arg(320)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    // The platform is set before QGuiApplication exists, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const char *title = "ratios (ours against the floor of the same run)";
    BenchSupport::RunWithRatios(argc, argv, title, [](const BenchSupport::TRatioReporter &r) {
        using R = BenchSupport::TRatioReporter;
        // per call in microseconds: lower is better
        R::Ratio("memory TryGet hit vs bare QHash lookup", r.RealMs("BM_MemoryTryGetHit") * 1e3,
                 r.RealMs("BM_Floor_QHashLookup") * 1e3, "us");
        R::Ratio("disk TrimToSize vs list + stat the files", r.RealMs("BM_DiskTrimToSize"),
                 r.RealMs("BM_Floor_ListAndStat"), "ms");
        // The line is printed only when both times are positive, so the ratio never divides by
        // zero.
        if (r.RealMs("BM_TrimSort_Stable") > 0 && r.RealMs("BM_TrimSort_Exchange") > 0)
            std::printf("sorting the file times: stable sort %.2f ms, exchange sort %.1f ms (%.0fx slower)\n",
                        r.RealMs("BM_TrimSort_Stable"), r.RealMs("BM_TrimSort_Exchange"),
                        r.RealMs("BM_TrimSort_Exchange") / r.RealMs("BM_TrimSort_Stable"));
        const double rate = r.Counter("BM_DownloadLoopback", "tiles_per_s");
        // The line is skipped when no rate was recorded.
        if (rate > 0)
            std::printf("downloads, 4 workers, loopback: %.1f tiles/s of the 80/s the 50 ms pause allows: %.1f %%\n",
                        rate, rate / 80.0 * 100.0);
    });
    return 0;
}
