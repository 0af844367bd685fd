// Tile reads from an MBTiles file, beside the floor of the same work done bare.
//   reads   TMBTilesSource::Tile over every tile of a 32 × 32 block of zoom 12 (1024 tiles of
//           about 1 KB each), in a shuffled order   vs   the same look-ups through one QSqlQuery
//           prepared once and bound per tile on a connection of its own (no range checks, no
//           per-thread connection look-up)
// The summary prints tiles per second and our rate over the floor's.
// Run: ./bench_mbtiles   (on a busy machine: --benchmark_repetitions=12
//      --benchmark_enable_random_interleaving=true, so both sides see the same load)
#include "BenchSupport.h"
#include "uMBTiles.h"
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

constexpr int kZoom = 12, kX0 = 2470, kY0 = 1280, kSide = 32;

struct TFixture
{
    QTemporaryDir Dir;
    QString File;
    std::vector<TTileCoord> Order;
    bool Ok = false;

    TFixture()
    {
        // the area written by our own export from a cache filled with small PNG tiles
        TTileCacheManager cache;
        cache.AddLayer(std::make_shared<TMemoryTileCache>(kSide * kSide * 2, 256));
        TMapSource source = MapSourceTable().value(mstOSMStandard);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                QImage img(256, 256, QImage::Format_RGB32);
                img.fill(QColor((x * 7) % 256, (y * 11) % 256, 128));
                QByteArray bytes;
                QBuffer buf(&bytes);
                buf.open(QIODevice::WriteOnly);
                img.save(&buf, "PNG");
                cache.Put(TTileCoord::Create(kX0 + x, kY0 + y, kZoom), source.CacheDir, bytes);
                Order.push_back(TTileCoord::Create(kX0 + x, kY0 + y, kZoom));
            }
        const TGeoPoint nw = TileToGeo(TTileCoord::Create(kX0, kY0, kZoom));
        const TGeoPoint se = TileToGeo(TTileCoord::Create(kX0 + kSide, kY0 + kSide, kZoom));
        File = Dir.filePath(QStringLiteral("bench.mbtiles"));
        try {
            ExportMBTiles(&cache, source, TGeoBounds::Create(nw.Lat, se.Lat, se.Lon, nw.Lon), kZoom, kZoom, File);
            Ok = true;
        } catch (const EMapEngineError &) {
        }
        std::shuffle(Order.begin(), Order.end(), std::mt19937(3));
    }
};

TFixture &fixture()
{
    static TFixture f;
    return f;
}

void BM_MBTilesSource(benchmark::State &state)
{
    TFixture &f = fixture();
    if (!f.Ok) {
        state.SkipWithError("cannot write the MBTiles file");
        return;
    }
    const auto source = TMBTilesSource::Open(f.File);
    qint64 bytes = 0;
    for (auto _ : state)
        for (const TTileCoord &t : f.Order) {
            QByteArray data;
            source->Tile(t, data);
            bytes += data.size();
        }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * qint64(f.Order.size()));
}
BENCHMARK(BM_MBTilesSource)->Unit(benchmark::kMillisecond);

void BM_Floor_BareQuery(benchmark::State &state)
{
    TFixture &f = fixture();
    if (!f.Ok) {
        state.SkipWithError("cannot write the MBTiles file");
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
        db.setDatabaseName(f.File);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND tile_row = ?"));
        qint64 bytes = 0;
        for (auto _ : state)
            for (const TTileCoord &t : f.Order) {
                q.bindValue(0, t.Z);
                q.bindValue(1, t.X);
                q.bindValue(2, (1 << t.Z) - 1 - t.Y);
                if (q.exec() && q.next())
                    bytes += q.value(0).toByteArray().size();
                q.finish();
            }
        benchmark::DoNotOptimize(bytes);
        state.SetItemsProcessed(state.iterations() * qint64(f.Order.size()));
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));
}
BENCHMARK(BM_Floor_BareQuery)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    BenchSupport::RunWithRatios(argc, argv, "ratios (ours against the floor of the same run)",
                                [](const BenchSupport::TRatioReporter &r) {
        using R = BenchSupport::TRatioReporter;
        R::Ratio("tile reads vs a bare prepared query", r.Counter("BM_MBTilesSource", "items_per_second") / 1e3,
                 r.Counter("BM_Floor_BareQuery", "items_per_second") / 1e3, "k/s", ">= 0.8");
    });
    return 0;
}
