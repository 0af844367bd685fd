// Pictures of the screen with the map window as the application opens it, its tiles from a tile
// server on 127.0.0.1 (the test tiles: each a colour of its own with its key written across it),
// the database points and a figure on the map, and the height from a loopback elevation service:
//   render_map <output folder> [style name or "-"]
// "map-tiles": the status line in WGS84; "map-kmgrid": the kilometre grid, the line in SK-42
// metres; "map-status-exact-sk42": the same line with the exact SK-42 ↔ WGS84 option on, naming
// the state transformation. Each picture is taken once every tile of the screen is drawn and the
// height has come. The documents and temporary folders are moved into a scratch folder first:
// nothing of the user's own files is read or written.
#include "IniFile.h"
#include "RenderMap.h"
#include "SilentSensor.h"
#include "uPointsManager.h"

#include <QApplication>
#include <QFile>
#include <QLabel>

namespace {

struct TScene
{
    const char *Name;
    int System;   // the status line's coordinate system
    bool KmGrid;
    bool Exact;
};

void writeSettings(const QString &ADocs, const TScene &AScene)
{
    IniFile ini;
    if (AScene.KmGrid)
        ini.writeString(QStringLiteral("Map"), QStringLiteral("ShowKmGrid"), QStringLiteral("1"));
    if (AScene.Exact)
        ini.writeString(QStringLiteral("Map"), QStringLiteral("ExactSK42"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("Map"), QStringLiteral("CoordSystemIndex"), QString::number(AScene.System));
    ini.writeString(QStringLiteral("Map"), QStringLiteral("LastCenterLat"), QStringLiteral("55.7558"));
    ini.writeString(QStringLiteral("Map"), QStringLiteral("LastCenterLon"), QStringLiteral("37.6176"));
    ini.writeString(QStringLiteral("Map"), QStringLiteral("LastZoom"), QStringLiteral("12"));
    ini.saveAs(ADocs + QStringLiteral("/map_settings.ini"));
    QFile::remove(ADocs + QStringLiteral("/Kelvora_autosave.json"));
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir scratch;
    RenderSupport::UseScratchFolders(scratch);
    QApplication app(argc, argv);
    const RenderSupport::TRenderArgs args = RenderSupport::ReadRenderArgs(argc, argv, QSize());

    // tiles "/z/x/y.png" and the elevation service (the later route is asked first)
    TestHttpServer server;
    RenderMap::ServeTiles(server);
    server.route(QStringLiteral("/api/"), [](const TestHttpServer::Request &) {
        TestHttpServer::Response r;
        r.contentType = "application/json";
        r.body = R"({"results": [{"latitude": 55.7558, "longitude": 37.6176, "elevation": 156}]})";
        return r;
    });
    ServiceUrls::setBase(ServiceUrls::ElevationOpenElevation, server.baseUrl());

    const QString docs = RenderSupport::ScratchHome(scratch) + QStringLiteral("/Documents");
    TPointsManager &db = TPointsManager::GetInstance();
    db.SetFileName(docs + QStringLiteral("/points.json"));
    db.RestorePoint({1, ptKNP, QStringLiteral("КНП-1"), 6184000, 7412000, 150, 7});
    db.RestorePoint({2, ptOP, QStringLiteral("ОП-2"), 6179000, 7409000, 140, 7});
    db.RestorePoint({3, ptTarget, QStringLiteral("Цель 21"), 6186000, 7416000, 130, 7});

    bool ok = true;
    for (const TScene &scene : {TScene{"map-tiles", 0, false, false}, TScene{"map-kmgrid", 3, true, false},
                                TScene{"map-status-exact-sk42", 3, false, true}}) {
        writeSettings(docs, scene);
        Tmaps map(nullptr, TestSupport::silentSensor());
        map.ShowDatabasePoints();
        auto *area = new TUserPolygon;
        area->SetName(QStringLiteral("Район сосредоточения"));
        area->SetColor(0xFF008000u);
        area->SetPoints({{55.742, 37.585}, {55.768, 37.590}, {55.770, 37.640}, {55.745, 37.650}});
        map.AddPolygonObject(area);
        const QLabel *status = map.findChild<QLabel *>(QStringLiteral("FLblCoord"));
        const bool drawn = RenderMap::ShowDrawn(map);
        const bool height = RenderSupport::WaitUntil([status] { return status && status->text().contains(QLatin1String("156")); });
        if (!drawn || !height)
            qWarning("%s: %s", scene.Name, drawn ? "the height did not come" : "tiles missing");
        ok = RenderSupport::Shoot(args, &map, QString::fromLatin1(scene.Name)) && drawn && height && ok;
    }
    return ok ? 0 : 1;
}
