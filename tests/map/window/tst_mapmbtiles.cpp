#include "SilentSensor.h"
#include "TestSupport.h"
#include "AppPaths.h"
#include "Dialogs.h"
#include "map.h"
#include "uMBTiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QNmeaPositionInfoSource>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using TestSupport::silentSensor;

namespace {

void cleanDocuments()
{
    for (const QString &dir : {AppPaths::documentsDir(), AppPaths::documentsDir() + QStringLiteral("/Kelvora")})
        TestSupport::cleanFolder(dir);
}

struct MapRig {
    qint64 clock = 1'000'000;
    std::unique_ptr<Tmaps> map;
    MapRig() : map(std::make_unique<Tmaps>(nullptr, silentSensor()))
    {
        map->SetClock([this] { return clock; });
        map->FMapControl->SetCacheMode(cmCacheOnly);
        map->resize(410, 650);
    }
};

QColor tileColour(const TTileCoord &t)
{
    return QColor((t.X * 37 + t.Z * 11) % 200 + 30, (t.Y * 53 + t.Z * 7) % 200 + 30, (t.X * 13 + t.Y * 29) % 200 + 30);
}

QByteArray tileBytes(const TTileCoord &t)
{
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(tileColour(t));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// An MBTiles file of an area far from the map's default centre (Novosibirsk), zoom 9 … 11.
const TGeoBounds kArea = TGeoBounds::Create(55.10, 54.95, 83.10, 82.80);

QString makeAreaFile(const QString &path)
{
    TTileCacheManager cache;
    cache.AddLayer(std::make_shared<TMemoryTileCache>(10000, 256));
    const TMapSource source = MapSourceTable().value(mstTopoOSM);
    for (int z = 9; z <= 11; ++z) {
        const TTileRange r = TileRangeOf(kArea, z);
        for (int y = r.MinY; y <= r.MaxY; ++y)
            for (int x = r.MinX; x <= r.MaxX; ++x)
                cache.Put(TTileCoord::Create(x, y, z), source.CacheDir, tileBytes(TTileCoord::Create(x, y, z)));
    }
    ExportMBTiles(&cache, source, kArea, 9, 11, path);
    return path;
}

} // namespace

class TestMapMBTiles : public QObject
{
    Q_OBJECT
    QTemporaryDir FDir;

private slots:
    void init() { cleanDocuments(); }

    // The long-tap menu offers both actions, before "Отмена".
    void menuOffersMBTiles()
    {
        const QStringList texts = TMapContextMenu::ItemTexts();
        QCOMPARE(texts.at(cmOpenMBTiles), QStringLiteral("🗺 Открыть MBTiles…"));
        QCOMPARE(texts.at(cmExportMBTiles), QStringLiteral("💾 Экспорт в MBTiles…"));
        QCOMPARE(texts.last(), QStringLiteral("❌ Отмена"));
        QCOMPARE(texts.size(), int(cmCancel) + 1);
    }

    // A file opened from the menu becomes the map: the view moves onto its area, the tiles drawn
    // are the file's, and nothing is asked of the network. Opening the menu again offers the way back.
    void openFromMenuShowsFileThenBack()
    {
        const QString path = makeAreaFile(FDir.filePath(QStringLiteral("area.mbtiles")));
        MapRig rig;
        Tmaps &map = *rig.map;
        map.FMapControl->SetZoom(14);
        Dialogs::DialogScript script;
        script.files << path;
        map.ContextMenuItemClick(nullptr, cmOpenMBTiles, map.FMapControl->Center());
        QCOMPARE(script.texts(QStringLiteral("error")), QStringList());
        QVERIFY(map.MBTiles());
        QVERIFY(map.FMapControl->MapSource().Store);
        QVERIFY(kArea.Contains(map.FMapControl->Center()));
        QCOMPARE(map.FMapControl->Zoom(), 11);   // the file's finest zoom, not 14

        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        QImage shot = map.FMapControl->grab().toImage();
        shot = map.FMapControl->grab().toImage();   // pictures decoded on the first paint are drawn by now
        const TMapViewport *view = map.FMapControl->Viewport();
        // a point a quarter tile off the centre tile's corner, clear of the crosshair and status line
        const TTileCoord tile = GeoToTile(map.FMapControl->Center(), 11);
        const QPointF at = view->GeoToScreen(TilePosToGeo(tile.X + 0.75, tile.Y + 0.75, 11));
        QCOMPARE(shot.pixelColor(at.toPoint() * shot.devicePixelRatio()).rgb() | 0xff000000u,
                 tileColour(tile).rgb() | 0xff000000u);
        QCOMPARE(map.FMapControl->Downloader()->PendingCount(), 0);

        // again: "Да" goes back to the map of the settings
        script.answers << Dialogs::Answer::Yes;
        map.ContextMenuItemClick(nullptr, cmOpenMBTiles, map.FMapControl->Center());
        QVERIFY(script.lastText().contains(QStringLiteral("area.mbtiles")));
        QVERIFY(!map.MBTiles());
        QVERIFY(!map.FMapControl->MapSource().Store);
        QCOMPARE(map.FMapControl->MapSource().SourceType, mstOSMStandard);
    }

    // A file that is no MBTiles: an error message (Russian), and the map stays as it was, whether
    // that was the network's map or another file.
    void badFileKeepsSource()
    {
        const QString good = makeAreaFile(FDir.filePath(QStringLiteral("good.mbtiles")));
        const QString bad = FDir.filePath(QStringLiteral("bad.mbtiles"));
        QVERIFY(TestSupport::writeRaw(bad, QByteArray(4096, 'x')));
        MapRig rig;
        Tmaps &map = *rig.map;
        Dialogs::DialogScript script;
        script.files << bad;
        map.ContextMenuItemClick(nullptr, cmOpenMBTiles, map.FMapControl->Center());
        QCOMPARE(script.shown.size(), 2);   // the file dialog, then the error
        QCOMPARE(script.shown.last().kind, QStringLiteral("error"));
        QVERIFY2(script.lastText().contains(QStringLiteral("не является файлом MBTiles")), qPrintable(script.lastText()));
        QVERIFY(!map.MBTiles());
        QCOMPARE(map.FMapControl->MapSource().SourceType, mstOSMStandard);

        QVERIFY(map.OpenMBTiles(good));
        const auto before = map.MBTiles();
        script.answers << Dialogs::Answer::No;   // not back to the network: another file
        script.files << bad;
        map.ContextMenuItemClick(nullptr, cmOpenMBTiles, map.FMapControl->Center());
        QCOMPARE(script.shown.last().kind, QStringLiteral("error"));
        QVERIFY(map.MBTiles() == before);
        QVERIFY(map.FMapControl->MapSource().Store == std::static_pointer_cast<ITileStore>(before));
    }

    // The visible area's cached tiles written from the menu, in the background: the message
    // names the file and the count, and the file holds the tiles of the view.
    void exportFromMenu()
    {
        MapRig rig;
        Tmaps &map = *rig.map;
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        map.FMapControl->SetCenter(kArea.Center());
        map.FMapControl->SetZoom(10);
        const TMapSource source = map.FMapControl->MapSource();
        const TMapViewport *view = map.FMapControl->Viewport();
        const QSizeF size = view->State().ScreenSize;
        const TGeoPoint nw = view->ScreenToGeo(QPointF(0, 0));
        const TGeoPoint se = view->ScreenToGeo(QPointF(size.width(), size.height()));
        const TGeoBounds visible = TGeoBounds::Create(nw.Lat, se.Lat, se.Lon, nw.Lon);
        const TTileRange r = TileRangeOf(visible, 10);
        for (int y = r.MinY; y <= r.MaxY; ++y)
            for (int x = r.MinX; x <= r.MaxX; ++x)
                map.FMapControl->CacheManager()->Put(TTileCoord::Create(x, y, 10), source.CacheDir,
                                                     tileBytes(TTileCoord::Create(x, y, 10)));
        const QString out = FDir.filePath(QStringLiteral("export"));   // the suffix is added
        Dialogs::DialogScript script;
        script.files << out;
        map.ContextMenuItemClick(nullptr, cmExportMBTiles, map.FMapControl->Center());
        QVERIFY(map.MBTilesExportRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!map.MBTilesExportRunning(), 60000);
        QCOMPARE(script.shown.last().kind, QStringLiteral("message"));
        QVERIFY2(script.lastText().contains(QStringLiteral("export.mbtiles")), qPrintable(script.lastText()));
        QVERIFY2(script.lastText().contains(QStringLiteral("тайлов %1").arg(r.Count())), qPrintable(script.lastText()));

        const auto file = TMBTilesSource::Open(out + QStringLiteral(".mbtiles"));
        QCOMPARE(file->TileCount(), int(r.Count()));
        QCOMPARE(file->MinZoom(), 10);
        QCOMPARE(file->MaxZoom(), 10);
        QByteArray data;
        QVERIFY(file->Tile(TTileCoord::Create(r.MinX, r.MaxY, 10), data));
        QCOMPARE(data, tileBytes(TTileCoord::Create(r.MinX, r.MaxY, 10)));
    }

    // Nothing of the view in the cache: an error message, no file.
    void exportWithoutTilesIsAnError()
    {
        MapRig rig;
        Tmaps &map = *rig.map;
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        map.FMapControl->SetCenter(TGeoPoint::Create(-40, -100));   // nobody looked at the sea here
        const QString out = FDir.filePath(QStringLiteral("empty.mbtiles"));
        Dialogs::DialogScript script;
        script.files << out;
        map.ContextMenuItemClick(nullptr, cmExportMBTiles, map.FMapControl->Center());
        QTRY_VERIFY_WITH_TIMEOUT(!map.MBTilesExportRunning(), 60000);
        QCOMPARE(script.shown.last().kind, QStringLiteral("error"));
        QVERIFY2(script.lastText().contains(QStringLiteral("нет тайлов")), qPrintable(script.lastText()));
        QVERIFY(!QFile::exists(out));
    }
};

KV_TEST_MAIN(TestMapMBTiles)
#include "tst_mapmbtiles.moc"
