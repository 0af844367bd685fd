// The map window's MBTiles actions: a map read from a file instead of the network, and the
// visible area written from the tile cache into a file.
#include "map.h"
#include "Dialogs.h"
#include "uMBTiles.h"

#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <cmath>

namespace {

const QString kFilter = QStringLiteral("Файлы MBTiles (*.mbtiles);;Все файлы (*)");

} // namespace

bool Tmaps::OpenMBTiles(const QString &AFileName)
{
    std::shared_ptr<TMBTilesSource> file;
    try {
        // Open may throw EAppError: the error is shown and the current map source stays as it was.
        file = TMBTilesSource::Open(AFileName);
    } catch (const EAppError &e) {
        Dialogs::error(this, e.Message());
        return false;
    }
    // The file is kept for CloseMBTiles and the menu prompt, and is stored before the source is
    // switched.
    FMBTiles = file;
    FMapControl->SetMapSource(file->MakeMapSource());
    // A view beside the file's area or outside its zoom levels would show only empty squares.
    const TGeoBounds bounds = file->Bounds();
    if (!bounds.Contains(FMapControl->Center()))
        FMapControl->SetCenter(bounds.Center());
    const int zoom = FMapControl->Zoom();
    if (zoom < file->MinZoom() || zoom > file->MaxZoom())
        FMapControl->SetZoom(std::clamp(zoom, std::max(1, file->MinZoom()), std::max(1, file->MaxZoom())));
    FMapControl->update();
    UpdateCoordLabel();
    return true;
}

void Tmaps::CloseMBTiles()
{
    if (!FMBTiles)
        return;
    // FMapSource still names the network source chosen before the file; when the table lacks it,
    // OSM standard is used.
    const auto &table = MapSourceTable();
    const auto it = table.constFind(FMapSource);
    FMapControl->SetMapSource(it != table.constEnd() ? *it : table.value(mstOSMStandard));
    // Released only after the control has been switched to the network source.
    FMBTiles.reset();
    FMapControl->update();
}

void Tmaps::MenuOpenMBTiles()
{
    if (FMBTiles) {
        const auto &table = MapSourceTable();
        const QString network = table.value(FMapSource, table.value(mstOSMStandard)).Name;
        // Yes returns to the network map, No goes on to open another file, and any other answer
        // does nothing. Yes is the default.
        const Dialogs::Answer answer = Dialogs::confirmYesNoCancel(
            this,
            QStringLiteral("Карта показана из файла «%1».\r\n«Да» — вернуться к карте %2 из сети и кэша, "
                           "«Нет» — открыть другой файл MBTiles.")
                .arg(QFileInfo(FMBTiles->FileName()).fileName(), network),
            Dialogs::Answer::Yes);
        if (answer == Dialogs::Answer::Yes) {
            CloseMBTiles();
            return;
        }
        if (answer != Dialogs::Answer::No)
            return;
    }
    const QString file = Dialogs::openFile(this, QStringLiteral("Открыть MBTiles"), QStringLiteral("mbtiles"), kFilter);
    if (!file.isEmpty())
        OpenMBTiles(file);
}

std::pair<int, int> Tmaps::MBTilesExportZooms() const
{
    // The zoom of the view, a few coarser ones for an overview and two finer ones for detail.
    const int zoom = FMapControl->Zoom();
    // For zoom 12 this gives 8–14; for zoom 2, 0–4; for zoom 18, 14–19, held at 19.
    return {std::max(0, zoom - 4), std::min(19, zoom + 2)};
}

void Tmaps::MenuExportMBTiles()
{
    // Only one export at a time; the flag is cleared in the callback posted back when the job
    // ends.
    if (FMBTilesExportRunning) {
        Dialogs::message(this, QStringLiteral("Экспорт в MBTiles уже идёт: дождитесь его окончания."));
        return;
    }
    QString file = Dialogs::saveFile(this, QStringLiteral("Экспорт в MBTiles"), QStringLiteral("mbtiles"), kFilter,
                                     QStringLiteral("Kelvora_район.mbtiles"));
    if (file.isEmpty())
        return;
    // Only a name with no suffix at all gets ".mbtiles"; a name with another suffix keeps it.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".mbtiles");
    ExportVisibleToMBTiles(file);
}

void Tmaps::ExportVisibleToMBTiles(const QString &AFileName)
{
    // This guard also covers callers other than the menu, and a window that is closing.
    if (FFormClosing || FMBTilesExportRunning)
        return;
    const TMapViewport *view = FMapControl->Viewport();
    const QSizeF size = view->State().ScreenSize;
    // The screen's top-left and bottom-right corners give the area. Latitudes are held within the
    // Mercator limit and longitudes within ±180, so a view past the world's edge still yields
    // valid bounds.
    const TGeoPoint nw = view->ScreenToGeo(QPointF(0, 0));
    const TGeoPoint se = view->ScreenToGeo(QPointF(size.width(), size.height()));
    const TGeoBounds bounds = TGeoBounds::Create(std::min(nw.Lat, kMercatorMaxLat), std::max(se.Lat, -kMercatorMaxLat),
                                                 std::min(se.Lon, 180.0), std::max(nw.Lon, -180.0));
    const auto [zmin, zmax] = MBTilesExportZooms();
    // Copied by value, so the job does not read from the control while it runs.
    const TMapSource source = FMapControl->MapSource();
    // The job reads through the same cache layers; holding them keeps them alive if the window closes.
    auto cache = std::make_shared<TTileCacheManager>();
    for (const ITileCacheLayerPtr &layer : FMapControl->CacheManager()->Layers())
        cache->AddLayer(layer);

    // Set before the job starts, so a second request made meanwhile is refused.
    FMBTilesExportRunning = true;
    // Copied for the job, so the window is reached only through this target.
    const TPostTarget results = *FResults;
    Tmaps *window = this;   // reached only through results, which drops the call once it is gone
    // Runs on a pool thread; everything it needs is captured by value.
    QThreadPool::globalInstance()->start([cache, source, bounds, zmin, zmax, AFileName, results, window] {
        QString text;
        bool failed = false;
        try {
            const TMBTilesExportResult r = ExportMBTiles(cache.get(), source, bounds, zmin, zmax, AFileName);
            text = QStringLiteral("Район сохранён в файл «%1»: тайлов %2, масштабы %3–%4.")
                       .arg(QFileInfo(AFileName).fileName())
                       .arg(r.Written)
                       .arg(r.MinZoom)
                       .arg(r.MaxZoom);
            // Tiles missing from the cache are left out of the file and counted in the message.
            if (r.Missing > 0)
                text += QStringLiteral("\r\nНе было в кэше: %1 (районы и масштабы, которые не просматривались).").arg(r.Missing);
        } catch (const EAppError &e) {
            failed = true;
            text = e.Message();
        } catch (const std::exception &) {
            failed = true;
            text = QStringLiteral("Не удалось сохранить файл MBTiles «%1».").arg(QFileInfo(AFileName).fileName());
        }
        postTo(results, [window, failed, text] {
            // The flag is cleared before the closing check, so it is reset even when no dialog is
            // shown.
            window->FMBTilesExportRunning = false;
            if (window->FFormClosing)
                return;
            if (failed)
                Dialogs::error(window, text);
            else
                Dialogs::message(window, text);
        });
    });
}
