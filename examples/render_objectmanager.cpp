// The object manager window with a few objects, as it opens on the screen, in a picture of the screen.
//   render_objectmanager <out dir> <style name or -> [progress]
#include "AppStyles.h"
#include "RenderSupport.h"
#include "Numbers.h"
#include "uFormObjectManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QProgressBar>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

int main(int argc, char *argv[])
{
    QTemporaryDir scratch;
    RenderSupport::UseScratchFolders(scratch);
    QApplication app(argc, argv);
    const RenderSupport::TRenderArgs args = RenderSupport::ReadRenderArgs(argc, argv, QSize(410, 650));
    // Only an exact third argument "progress" switches to the export picture; any other text, or
    // none, gives the plain window.
    const bool progress = argc > 3 && QString::fromLocal8Bit(argv[3]) == QLatin1String("progress");

    TUserObjectManager layer;
    // Each point passes to the layer, which owns it from then on; the second one is left hidden,
    // so the window shows both visibility states.
    auto point = [&](const QString &n, bool visible) {
        auto p = std::make_unique<TUserPoint>();
        p->SetName(n);
        p->SetVisible(visible);
        layer.Add(std::move(p));
    };
    point(QStringLiteral("КНП-1"), true);
    point(QStringLiteral("ОП батареи «Гром»"), false);
    auto poly = std::make_unique<TUserPolygon>();
    poly->SetName(QStringLiteral("Район сосредоточения второго дивизиона у северной опушки"));
    layer.Add(std::move(poly));
    auto ray = std::make_unique<TUserRay>();
    ray->SetName(QStringLiteral("Основное направление"));
    layer.Add(std::move(ray));
    layer.Add(std::make_unique<TUserSector>());
    point(QStringLiteral("Цель 101"), true);

    TFormObjectManager form;
    form.SetObjectManager(&layer);
    form.show();
    RenderSupport::Settle();
    // The first listed row is ticked only after the window has been shown and settled.
    form.ShowRow(0)->FCheck->setChecked(true);
    if (progress) {
        // a real export held at its start until the picture is taken
        form.WorkerGate = [](const std::atomic<bool> &ACancel) {
            // Polls the cancel flag every 5 ms and returns only once it is set, so the export
            // cannot finish before the shot.
            while (!ACancel.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        form.StartExport(scratch.filePath(QStringLiteral("objects.geojson")), form.ListedObjects());
        // A fixed value puts the indicator part way along in the picture.
        form.FAniIndicator->setValue(42);
    }
    const bool shot = RenderSupport::Shoot(args, &form, progress ? QStringLiteral("objectmanager-progress") : QStringLiteral("objectmanager"));
    // The work is cancelled after the shot whether or not an export was started, before main
    // returns.
    form.CancelWork();
    return shot ? 0 : 1;
}
