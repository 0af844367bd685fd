// Pictures of the screen with the window "Скачать район" as the map window opens it from its
// long-tap menu, the tiles of both from a tile server on 127.0.0.1 (the test tiles):
//   render_area_download <output folder> [style name or "-"]
// "map-area-pick": the map with the bar of "Выделить на карте" and a rectangle being drawn;
// "map-area-download-drawn": the window again with the drawn area; "-progress": while it
// downloads (the server slowed down, the picture taken once two fifths are done); "-done": the
// message of the finished download over it; "-refused": more tiles than the source allows, the
// reason under the count. The documents and temporary folders (where the tile cache lives) are
// moved into a scratch folder first.
#include "RenderMap.h"
#include "SilentSensor.h"
#include "uFormAreaDownload.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>

int main(int argc, char *argv[])
{
    QTemporaryDir scratch;
    RenderSupport::UseScratchFolders(scratch);
    QApplication app(argc, argv);
    const RenderSupport::TRenderArgs args = RenderSupport::ReadRenderArgs(argc, argv, QSize());

    TestHttpServer server;
    RenderMap::ServeTiles(server);
    Tmaps map(nullptr, TestSupport::silentSensor());
    bool ok = RenderMap::ShowDrawn(map);
    if (!ok)
        qWarning("map: tiles missing");

    map.MapShowContextMenu(map.FMapControl->Center());
    map.ContextMenu()->ItemClick(cmDownloadArea);
    const QList<QWidget *> open = map.OpenDialogs();
    auto *form = open.isEmpty() ? nullptr : dynamic_cast<TFormAreaDownload *>(open.last());
    if (!form)
        return 1;
    if (!QTest::qWaitForWindowExposed(form))
        return 1;

    // "Выделить на карте", and a rectangle drawn with a finger
    form->FBtnPickArea->click();
    RenderSupport::Settle();
    QWidget *control = map.FMapControl;
    const auto send = [control](QEvent::Type AType, const QPointF &AAt, Qt::MouseButtons AButtons) {
        QMouseEvent e(AType, AAt, control->mapToGlobal(AAt), Qt::LeftButton, AButtons, Qt::NoModifier);
        QCoreApplication::sendEvent(control, &e);
    };
    const QSizeF size = control->size();
    send(QEvent::MouseButtonPress, QPointF(size.width() * 0.2, size.height() * 0.3), Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(size.width() * 0.5, size.height() * 0.5), Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(size.width() * 0.75, size.height() * 0.62), Qt::LeftButton);
    ok = RenderSupport::Shoot(args, &map, QStringLiteral("map-area-pick")) && ok;
    send(QEvent::MouseButtonRelease, QPointF(size.width() * 0.75, size.height() * 0.62), Qt::NoButton);
    ok = RenderSupport::Shoot(args, form, QStringLiteral("map-area-download-drawn")) && ok;

    // the download, slowed down so that it is caught half-way
    bool finished = false;
    const auto mapFinished = form->OnDownloadFinished;
    form->OnDownloadFinished = [mapFinished, &finished](TAreaOutcome AOutcome) {
        finished = true;
        if (mapFinished)
            mapFinished(AOutcome);
    };
    bool doneShot = false;
    RenderSupport::ShootNextModal(args, QStringLiteral("map-area-download-done"), [&doneShot] { doneShot = true; }, 60000);
    server.setDelayMs(120);
    form->FZoomTo->setValue(form->FZoomFrom->value() + 2);
    form->StartClick();
    const bool half = RenderSupport::WaitUntil([form] {
        return !form->Running() || form->Job()->Progress().Done() >= form->Job()->Progress().Total * 2 / 5;
    });
    ok = RenderSupport::Shoot(args, form, QStringLiteral("map-area-download-progress")) && half && form->Running() && ok;
    ok = RenderSupport::WaitUntil([&] { return finished && doneShot; }, 60000) && ok;

    // the same source asked for more than its operator allows
    server.setDelayMs(0);
    form->FZoomTo->setValue(19);
    ok = RenderSupport::Shoot(args, form, QStringLiteral("map-area-download-refused")) && ok;
    if (!ok)
        qWarning("a picture was taken before its window was ready");
    return ok ? 0 : 1;
}
