// Renders the window "Скачать район" before the start and while it downloads, with tiles from a
// tile server on 127.0.0.1 (slowed down, so the progress is caught half-way):
//   render_area_download <output folder> [style name or "-"] [width x height] [suffix]
// writes "map-area-download-<suffix>.png", "map-area-download-progress-<suffix>.png" and
// "map-area-download-refused-<suffix>.png" (more tiles than the source allows).
// The temporary folder (where the tile cache lives) is moved into a scratch folder first.
#include "AppStyles.h"
#include "RenderSupport.h"
#include "MapTestTiles.h"
#include "Numbers.h"
#include "TestHttpServer.h"
#include "Dialogs.h"
#include "uFormAreaDownload.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QRegularExpression>
#include <QSpinBox>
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
    QApplication app(argc, argv);
    const RenderSupport::TRenderArgs args = RenderSupport::ReadRenderArgs(argc, argv, QSize(410, 650));
    const QString out = args.Out;
    const QSize size = args.Size;
    const QString suffix = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("default");

    TestHttpServer server;
    server.setDelayMs(120);
    server.route(QStringLiteral("/"), MapTestTiles::tileAnswer);

    TTileCacheManager cache;
    cache.AddLayer(std::make_shared<TDiskTileCache>(scratch.filePath(QStringLiteral("TileCache"))));
    TMapSource source = MapSourceTable().value(mstOSMStandard);
    source.URLTemplate = server.url(QStringLiteral("/{z}/{x}/{y}.png"));
    // the view of the map window at zoom 12 over the middle of Moscow
    const TGeoBounds area = TGeoBounds::Create(55.7935, 55.7180, 37.6880, 37.5470);

    TFormAreaDownload form(nullptr, &cache, source, area, 12, 1024);
    form.SetAreaPicker([] {});   // as the map window opens it: "Выделить на карте" shown
    form.resize(size);
    form.show();
    settle(300);
    form.grab().save(out + QStringLiteral("/map-area-download-") + suffix + QStringLiteral(".png"));
    // a rectangle drawn on the map instead
    form.SetArea(TGeoBounds::Create(55.7700, 55.7360, 37.6500, 37.5900), true);
    settle(100);
    form.grab().save(out + QStringLiteral("/map-area-download-drawn-") + suffix + QStringLiteral(".png"));
    form.SetArea(area, false);

    Dialogs::DialogScript quiet;   // the result message is not shown
    form.FZoomTo->setValue(13);
    form.StartClick();
    const QDeadlineTimer give(20000);
    while (form.Running() && form.Job()->Progress().Done() < form.Job()->Progress().Total * 2 / 5 && !give.hasExpired())
        settle(50);
    form.grab().save(out + QStringLiteral("/map-area-download-progress-") + suffix + QStringLiteral(".png"));

    // the same source asked for more than its operator allows: the reason under the count
    TFormAreaDownload refused(nullptr, &cache, source, area, 12, 200);
    refused.resize(size);
    refused.show();
    refused.FZoomTo->setValue(19);
    settle(300);
    refused.grab().save(out + QStringLiteral("/map-area-download-refused-") + suffix + QStringLiteral(".png"));
    return 0;
}
