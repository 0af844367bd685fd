// Pictures of the screen with the settings window open at each of its tabs, opened as the
// application opens it, with a few points in the database, in a scratch home folder:
//   render_settings <output folder> [style name or "-"]
// It writes settings-{general,db,map,algoritm,interface}-<W>-<look>.png.
#include "RenderSupport.h"
#include "seting.h"
#include "uPointsManager.h"
#include <QApplication>
#include <QTabWidget>

int main(int argc, char *argv[])
{
    QTemporaryDir scratch;
    RenderSupport::UseScratchFolders(scratch);
    QApplication app(argc, argv);
    const RenderSupport::TRenderArgs args = RenderSupport::ReadRenderArgs(argc, argv, QSize());

    TPointsManager &db = TPointsManager::GetInstance();
    db.SetFileName(RenderSupport::ScratchHome(scratch) + QStringLiteral("/Documents/points.json"));
    const struct { TPointType t; const char *name; double x, y, h; } pts[] = {
        {ptKNP, "КНП-1", 6065123.5, 7412345.2, 152.4}, {ptOP, "ОП 1 батр.", 6061000, 7409500, 140},
        {ptLandmark, "Ориентир 3 (вышка)", 6068200, 7415000, 171}, {ptTarget, "Цель 101", 6070500, 7416800, 165.5},
        {ptTarget, "Цель 102", 6071200, 7417300, 160}};
    for (const auto &p : pts) {
        TPointRecord r;
        r.PointType = p.t;
        r.Name = QString::fromUtf8(p.name);
        r.X = p.x;
        r.Y = p.y;
        r.Height = p.h;
        db.AddPoint(r);
    }

    bool ok = true;
    Tsettings w;
    const char *const tabs[] = {"general", "db", "map", "algoritm", "interface"};
    for (int t = 0; t < 5; ++t) {
        w.tbc1->setCurrentIndex(t);
        ok &= RenderSupport::Shoot(args, &w, QStringLiteral("settings-") + QLatin1String(tabs[t]));
    }
    return ok ? 0 : 1;
}
