// Pictures of the screen with the map window as the application opens it, reading an MBTiles file:
// the map, its long-tap menu with the MBTiles actions, and the error a damaged file gives:
//   render_mbtiles <output folder> [style name or "-"]
// writes "map-mbtiles", "map-menu-mbtiles" and "map-mbtiles-error" (-<W>-<look>.png). The file is
// written by the export from a cache filled with the test tiles (each a colour of its own with
// its key written across it); the map is shot once every tile of the screen is drawn from it.
// The documents and temporary folders are moved into a scratch folder first: nothing of the
// user's own files is read or written.
#include "RenderMap.h"
#include "SilentSensor.h"
#include "uMBTiles.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QScrollBar>

int main(int argc, char *argv[])
{
    QTemporaryDir scratch;
    RenderSupport::UseScratchFolders(scratch);
    QApplication app(argc, argv);
    const RenderSupport::TRenderArgs args = RenderSupport::ReadRenderArgs(argc, argv, QSize());

    // an area of Novosibirsk, zoom 10 … 13, exported from a cache of test tiles
    const TGeoBounds area = TGeoBounds::Create(55.08, 54.98, 83.02, 82.85);
    const QString file = scratch.filePath(QStringLiteral("Новосибирск.mbtiles"));
    {
        TTileCacheManager cache;
        cache.AddLayer(std::make_shared<TMemoryTileCache>(20000, 512));
        TMapSource source = MapSourceTable().value(mstTopoOSM);
        for (int z = 10; z <= 13; ++z) {
            const TTileRange r = TileRangeOf(area, z);
            for (int y = r.MinY; y <= r.MaxY; ++y)
                for (int x = r.MinX; x <= r.MaxX; ++x)
                    cache.Put(TTileCoord::Create(x, y, z), source.CacheDir, MapTestTiles::png(TTileCoord::Create(x, y, z)));
        }
        source.Name = QStringLiteral("Новосибирск, полигон");
        ExportMBTiles(&cache, source, area, 10, 13, file);
    }
    const QString bad = scratch.filePath(QStringLiteral("карта.mbtiles"));
    {
        QFile f(bad);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(4096, 'x'));
    }

    Tmaps map(nullptr, TestSupport::silentSensor());
    map.FMapControl->SetCacheMode(cmCacheOnly);   // nothing from the network: only the file
    map.OpenMBTiles(file);
    map.FMapControl->SetCenter(TGeoPoint::Create(55.03, 82.935));
    map.FMapControl->SetZoom(13);
    const bool drawn = RenderMap::ShowDrawn(map);
    if (!drawn)
        qWarning("map-mbtiles: tiles missing");
    bool ok = RenderSupport::Shoot(args, &map, QStringLiteral("map-mbtiles")) && drawn;

    map.MapShowContextMenu(map.FMapControl->Center());
    if (QWidget *menu = map.ContextMenu() ? map.ContextMenu()->Form() : nullptr) {
        RenderSupport::Settle();
        // scrolled to its end, where the MBTiles actions are
        if (auto *list = menu->findChild<QAbstractScrollArea *>())
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        ok = RenderSupport::Shoot(args, menu, QStringLiteral("map-menu-mbtiles")) && ok;
        map.ContextMenu()->ItemClick(cmCancel);
    } else {
        ok = false;
    }

    // the message a damaged file gives, over the map window
    bool errorShot = false;
    RenderSupport::ShootNextModal(args, QStringLiteral("map-mbtiles-error"), [&errorShot] { errorShot = true; });
    map.OpenMBTiles(bad);
    RenderSupport::WaitUntil([&errorShot] { return errorShot; });
    return ok ? 0 : 1;
}
