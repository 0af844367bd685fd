// Renders the map window reading an MBTiles file, its long-tap menu with the MBTiles actions and
// the error a damaged file gives, to PNG files:
//   render_mbtiles <output folder> [style name or "-"] [width x height, e.g. 360x640] [suffix]
// writes "map-mbtiles<suffix>.png", "map-menu-mbtiles<suffix>.png" and "map-mbtiles-error<suffix>.png".
// The file is written by the export from a cache filled with the test tiles (each a colour of
// its own with its key written across it). The documents and temporary folders are moved into a
// scratch folder first: nothing of the user's own files is read or written.
#include "AppStyles.h"
#include "RenderSupport.h"
#include "MapTestTiles.h"
#include "Numbers.h"
#include "map.h"
#include "uMBTiles.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

static void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int main(int argc, char *argv[])
{
    QTemporaryDir scratch;
    RenderSupport::UseScratchFolders(scratch);
    const QString home = RenderSupport::ScratchHome(scratch);
    QApplication app(argc, argv);
    const RenderSupport::TRenderArgs args = RenderSupport::ReadRenderArgs(argc, argv, QSize(410, 650));
    const QString out = args.Out;
    const QSize size = args.Size;
    const QString suffix = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();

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

    auto *map = new Tmaps();
    map->FMapControl->SetCacheMode(cmCacheOnly);   // nothing from the network: only the file
    map->resize(size);
    map->show();
    map->OpenMBTiles(file);
    map->FMapControl->SetCenter(TGeoPoint::Create(55.03, 82.935));
    map->FMapControl->SetZoom(13);
    settle(1500);
    map->grab().save(out + QStringLiteral("/map-mbtiles") + suffix + QStringLiteral(".png"));

    map->MapShowContextMenu(map->FMapControl->Center());
    settle(500);
    if (QWidget *menu = map->ContextMenu() ? map->ContextMenu()->Form() : nullptr) {
        // scrolled to its end, where the MBTiles actions are
        if (auto *list = menu->findChild<QAbstractScrollArea *>())
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        settle(200);
    }
    map->grab().save(out + QStringLiteral("/map-menu-mbtiles") + suffix + QStringLiteral(".png"));
    map->ContextMenu()->ItemClick(cmCancel);
    settle(200);

    // the message a damaged file gives, over the map window
    QTimer::singleShot(800, [&] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            QImage shot = map->grab().toImage();
            QPainter p(&shot);
            const QImage boxShot = box->grab().toImage();
            p.drawImage((shot.width() - boxShot.width()) / 2, (shot.height() - boxShot.height()) / 2, boxShot);
            p.end();
            shot.save(out + QStringLiteral("/map-mbtiles-error") + suffix + QStringLiteral(".png"));
            box->close();
        }
    });
    map->OpenMBTiles(bad);
    delete map;
    return 0;
}
