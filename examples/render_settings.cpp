// Renders every tab of the settings window into PNG files, as a user sees them, in the default
// look and in the styles "Light" and "Dark", at the design size 410 × 650 and (database and map
// tabs) at 360 × 640:
//   render_settings <output folder>
// Run it with HOME pointing at a scratch folder: the window reads and writes the documents folder.
#include "AppStyles.h"
#include "Numbers.h"
#include "seting.h"
#include "uPointsManager.h"
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTabWidget>
#include <QTimer>

static void settle()
{
    QEventLoop loop;
    QTimer::singleShot(250, &loop, &QEventLoop::quit);
    loop.exec();
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Numbers::setProcessFormat();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    TPointsManager &db = TPointsManager::GetInstance();
    if (db.GetAllPoints().isEmpty()) {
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
    }

    const char *const tabs[] = {"general", "db", "map", "algoritm", "interface"};
    const struct { const char *look; int style; } looks[] = {{"default", 0}, {"light", 7}, {"dark", 5}};
    for (const auto &look : looks) {
        qApp->setStyleSheet(QString());
        if (look.style > 0)
            AppStyles::ApplyStyle(look.style);
        for (const QSize size : {QSize(410, 650), QSize(360, 640)}) {
            Tsettings w;
            w.resize(size);
            w.show();
            settle();
            for (int t = 0; t < 5; ++t) {
                const bool narrow = size.width() == 360;
                if (narrow && t != 1 && t != 2)
                    continue;
                w.tbc1->setCurrentIndex(t);
                settle();
                const QString name = QStringLiteral("%1/settings-%2-%3%4.png")
                                         .arg(out, QLatin1String(tabs[t]), QLatin1String(look.look),
                                              narrow ? QStringLiteral("-360") : QString());
                w.grab().save(name);
            }
            w.close();
        }
    }
    return 0;
}
