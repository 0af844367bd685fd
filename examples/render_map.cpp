// Renders the map window to PNG files as a user sees it, with tiles from a tile server on
// 127.0.0.1 (the test tiles: each a colour of its own with its key written across it), the
// database points and a figure on the map, and the elevation from a loopback elevation service:
//   render_map <output folder> [style name or "-"] [width x height, e.g. 360x640] [name] [zoom]
// writes "<name>.png" (default "map-window"), and with the size 410x650 and no zoom also
// "map-status-lines.png": the status line in each of the seven coordinate systems. A name that
// begins with "map-kmgrid" shows the kilometre grid (at the zoom given, 12 when none).
// And "<name>-exact-sk42.png": the status lines of SK-42 and SK-63 (systems 1 … 4) with the exact
// SK-42 ↔ WGS84 option on, at the size asked for (not for the grid pictures).
// The documents and temporary folders are moved into a scratch folder first: nothing of the
// user's own files is read or written.
#include "AppStyles.h"
#include "RenderSupport.h"
#include "IniFile.h"
#include "MapTestTiles.h"
#include "Numbers.h"
#include "ServiceUrls.h"
#include "TestHttpServer.h"
#include "map.h"
#include "uFormAreaDownload.h"
#include "uPointsManager.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

static void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

static void writeSettings(const QString &docs, int system, int zoom, bool kmGrid, bool exact = false)
{
    IniFile ini;
    if (kmGrid)
        ini.writeString(QStringLiteral("Map"), QStringLiteral("ShowKmGrid"), QStringLiteral("1"));
    if (exact)
        ini.writeString(QStringLiteral("Map"), QStringLiteral("ExactSK42"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("Map"), QStringLiteral("CoordSystemIndex"), QString::number(system));
    ini.writeString(QStringLiteral("Map"), QStringLiteral("LastCenterLat"), QStringLiteral("55.7558"));
    ini.writeString(QStringLiteral("Map"), QStringLiteral("LastCenterLon"), QStringLiteral("37.6176"));
    ini.writeString(QStringLiteral("Map"), QStringLiteral("LastZoom"), QString::number(zoom));
    ini.saveAs(docs + QStringLiteral("/map_settings.ini"));
    QFile::remove(docs + QStringLiteral("/Kelvora_autosave.json"));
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
    const QString name = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("map-window");
    const int zoom = argc > 5 ? QString::fromLocal8Bit(argv[5]).toInt() : 12;
    const bool kmGrid = name.startsWith(QLatin1String("map-kmgrid"));

    // tiles "/z/x/y.png" and the elevation service
    TestHttpServer server;
    // the later route is asked first
    server.route(QStringLiteral("/"), MapTestTiles::tileAnswer);
    server.route(QStringLiteral("/api/"), [](const TestHttpServer::Request &) {
        TestHttpServer::Response r;
        r.contentType = "application/json";
        r.body = R"({"results": [{"latitude": 55.7558, "longitude": 37.6176, "elevation": 156}]})";
        return r;
    });
    ServiceUrls::setBase(ServiceUrls::TileOsm, server.baseUrl());
    ServiceUrls::setBase(ServiceUrls::ElevationOpenElevation, server.baseUrl());

    const QString docs = home + QStringLiteral("/Documents");
    TPointsManager::GetInstance().SetFileName(docs + QStringLiteral("/points.json"));
    TPointsManager &db = TPointsManager::GetInstance();
    db.RestorePoint({1, ptKNP, QStringLiteral("КНП-1"), 6184000, 7412000, 150, 7});
    db.RestorePoint({2, ptOP, QStringLiteral("ОП-2"), 6179000, 7409000, 140, 7});
    db.RestorePoint({3, ptTarget, QStringLiteral("Цель 21"), 6186000, 7416000, 130, 7});

    int barHeight = 56;   // the status bar of the last window rendered
    const auto render = [&](int system, const QSize &at, bool exact = false) {
        writeSettings(docs, system, zoom, kmGrid, exact);
        auto *map = new Tmaps();
        map->resize(at);
        map->show();
        map->ShowDatabasePoints();
        auto *area = new TUserPolygon;
        area->SetName(QStringLiteral("Район сосредоточения"));
        area->SetColor(0xFF008000u);
        area->SetPoints({{55.742, 37.585}, {55.768, 37.590}, {55.770, 37.640}, {55.745, 37.650}});
        map->AddPolygonObject(area);
        settle(2500);   // tiles downloaded, centre settled, elevation answered
        QImage shot = map->grab().toImage();
        if (const QLabel *label = map->findChild<QLabel *>(QStringLiteral("FLblCoord")))
            barHeight = label->parentWidget()->geometry().bottom() + 1;
        delete map;
        return shot;
    };

    if (name.startsWith(QLatin1String("map-area-pick"))) {
        // the download window's "Выделить на карте": the bar over the map and a rectangle being drawn
        writeSettings(docs, 0, zoom, false);
        Tmaps map;
        map.resize(size);
        map.show();
        settle(2500);
        map.MapShowContextMenu(map.FMapControl->Center());
        map.ContextMenu()->ItemClick(cmDownloadArea);
        auto *form = dynamic_cast<TFormAreaDownload *>(map.OpenDialogs().first());
        form->FBtnPickArea->click();
        settle(200);
        QWidget *control = map.FMapControl;
        const auto send = [control](QEvent::Type AType, const QPointF &AAt, Qt::MouseButtons AButtons) {
            QMouseEvent e(AType, AAt, control->mapToGlobal(AAt), Qt::LeftButton, AButtons, Qt::NoModifier);
            QCoreApplication::sendEvent(control, &e);
        };
        send(QEvent::MouseButtonPress, QPointF(size.width() * 0.2, size.height() * 0.3), Qt::LeftButton);
        send(QEvent::MouseMove, QPointF(size.width() * 0.5, size.height() * 0.5), Qt::LeftButton);
        send(QEvent::MouseMove, QPointF(size.width() * 0.75, size.height() * 0.62), Qt::LeftButton);
        settle(200);
        map.grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png"));
        return 0;
    }
    render(0, size).save(out + QLatin1Char('/') + name + QStringLiteral(".png"));
    if (size == QSize(410, 650) && argc <= 5) {
        // the status line in each system, one under the other
        QList<QImage> bars;
        for (int system = 0; system <= 6; ++system) {
            const QImage shot = render(system, size);
            bars.append(shot.copy(0, 0, shot.width(), 56));
        }
        QImage strip(size.width(), bars.size() * 60, QImage::Format_RGB32);
        strip.fill(Qt::white);
        QPainter p(&strip);
        for (int i = 0; i < bars.size(); ++i)
            p.drawImage(0, i * 60, bars[i]);
        p.end();
        strip.save(out + QStringLiteral("/map-status-lines.png"));
    }
    // the exact option: the SK-42 and SK-63 lines name the state transformation
    if (!kmGrid) {
        QList<QImage> bars;
        for (int system = 1; system <= 4; ++system) {
            const QImage shot = render(system, size, true);
            bars.append(shot.copy(0, 0, shot.width(), barHeight + 16));
        }
        int height = 0;
        for (const QImage &b : bars)
            height += b.height() + 4;
        QImage strip(size.width(), height, QImage::Format_RGB32);
        strip.fill(Qt::white);
        QPainter p(&strip);
        int y = 0;
        for (const QImage &b : bars) {
            p.drawImage(0, y, b);
            y += b.height() + 4;
        }
        p.end();
        strip.save(out + QLatin1Char('/') + name + QStringLiteral("-exact-sk42.png"));
    }
    return 0;
}
