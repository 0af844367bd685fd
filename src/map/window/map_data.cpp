// The map window's data: the user objects file, the polygons the assessment window lends and
// takes back, the overlay of the points database, and the full-data file (backup, restore and the
// autosave read when the window opens).
#include "map.h"
#include "AppError.h"
#include "AtomicFile.h"
#include "Dialogs.h"
#include "IniFile.h"
#include "MapFullData.h"
#include "uCoordTransform.h"

#include <QFileInfo>
#include <QTimer>
#include <algorithm>

// ---------------------------------------------------------------- user objects

void Tmaps::LoadUserObjects()
{
    // A missing file is not an error: the layer is left as it is and nothing is reported.
    if (!QFileInfo::exists(FUserObjectsFile))
        return;
    try {
        FMapControl->UserLayer()->ImportFromJsonFile(FUserObjectsFile);
    } catch (const EAppError &e) {
        // After a failed import the layer is emptied, so the map shows no user objects instead of
        // whatever was added before the exception.
        FMapControl->UserLayer()->Clear();
        // the file is kept before the next save replaces it
        const QString kept = backupAside(FUserObjectsFile, QStringLiteral("bad"));
        QString text = QStringLiteral("Ошибка загрузки объектов: ") + e.Message();
        // An empty name from backupAside means the file could not be put aside, and the message
        // then names no file.
        if (!kept.isEmpty())
            text += QStringLiteral("\r\nФайл сохранён как «%1».").arg(QFileInfo(kept).fileName());
        Dialogs::error(this, text);
    }
}

void Tmaps::SaveUserObjects()
{
    try {
        // The whole layer is written on each call. Every change made in this window ends with this
        // save: adding or removing a polygon, and adding an object from a dialog.
        FMapControl->UserLayer()->ExportToJsonFile(FUserObjectsFile);
    } catch (const EAppError &e) {
        // While the window is closing, the error dialog gets no parent window.
        Dialogs::error(FFormClosing ? nullptr : this, QStringLiteral("Ошибка сохранения объектов: ") + e.Message());
    }
}

QList<TUserPolygon *> Tmaps::GetPolygonObjects() const
{
    // The layer keeps ownership. The list only borrows the pointers, and dynamic_cast leaves out
    // every object that is not a polygon.
    QList<TUserPolygon *> list;
    for (const auto &o : FMapControl->UserLayer()->GetObjects())
        if (auto *p = dynamic_cast<TUserPolygon *>(o.get()))
            list.append(p);
    return list;
}

bool Tmaps::HasObject(const TUserObject *AObject) const
{
    if (!AObject)
        return false;
    for (const auto &o : FMapControl->UserLayer()->GetObjects())
        if (o.get() == AObject)
            return true;
    return false;
}

void Tmaps::AddPolygonObject(TUserPolygon *APolygon)
{
    if (!APolygon)
        return;
    // A polygon already in the layer is not wrapped again, since a second unique_ptr would give it
    // two owners. Either way the layer owns it afterwards, and the map is redrawn and saved.
    if (!HasObject(APolygon))
        FMapControl->UserLayer()->Add(std::unique_ptr<TUserObject>(APolygon));
    FMapControl->update();
    SaveUserObjects();
}

void Tmaps::RemovePolygonObject(TUserPolygon *APolygon)
{
    // A null pointer, or one the layer does not hold, is ignored without a redraw or a save.
    if (!HasObject(APolygon))
        return;
    FMapControl->UserLayer()->Remove(APolygon);
    FMapControl->update();
    SaveUserObjects();
}

void Tmaps::DatabaseChanged()
{
    // Bursts of change notices are coalesced. The first one schedules a rebuild for the next pass
    // of the event loop, and the flag drops the rest until that runs. The timer's context object
    // drops the callback if this window is destroyed, and FFormClosing is checked again because
    // closing can begin in between.
    if (FDatabaseRedrawPending || FFormClosing)
        return;
    FDatabaseRedrawPending = true;
    QTimer::singleShot(0, this, [this] {
        FDatabaseRedrawPending = false;
        if (!FFormClosing)
            ShowDatabasePoints();
    });
}

void Tmaps::ShowDatabasePoints()
{
    TUserObjectManager *layer = FMapControl->UserLayer();
    // The overlay is rebuilt from scratch. Every object whose name starts with "DB:" goes first,
    // and each new point gets the "DB: " prefix below, so the two strings must stay in step.
    layer->RemoveWhere([](const TUserObject &o) { return o.Name().startsWith(QLatin1String("DB:")); });

    struct TLook { TAlphaColor Color; int Icon; };
    static const TLook looks[] = {{0xFFFF0000u, 1}, {0xFF0000FFu, 0}, {0xFF008000u, 3}, {0xFFFFA500u, 5}};
    // one reading of the clock for the whole overlay: it costs microseconds (the time zone)
    const QDateTime now = QDateTime::currentDateTime();
    for (const TPointRecord &p : TPointsManager::GetInstance().GetAllPoints()) {
        // Records without a positive zone are left off the map, since the conversion below needs
        // the zone.
        if (p.Zone <= 0)
            continue;
        const TGeoCoord g = SK42PlaneToWGS84(p.X, p.Y, p.Zone);
        auto point = std::make_unique<TUserPoint>();
        point->SetName(QStringLiteral("DB: ") + p.Name);
        point->SetPoint(TGeoPoint{g.Lat, g.Lon});
        // The point type picks a colour and an icon and is clamped to the table: type 7 gives
        // entry 3, and type −1 gives entry 0.
        const TLook &look = looks[std::clamp(int(p.PointType), 0, 3)];
        point->SetColor(look.Color);
        point->SetIcon(look.Icon);
        point->SetVisible(true);
        point->SetCreateTime(now);
        layer->Add(std::move(point));
    }
    FMapControl->update();
}

// ---------------------------------------------------------------- full data

bool Tmaps::ExportAllDataToJson(const QString &AFileName, QString *error)
{
    // the settings as the file holds them; the map's own centre and zoom for keys it lacks
    IniFile ini;
    // A key present in the file wins over the map's state. With no LastZoom key, the backup gets
    // the map's current zoom instead.
    ini.load(FSettingsFile);
    TMapSettings s = TMapSettings::Read(ini);
    const TGeoPoint c = FMapControl->Center();
    if (!MapSettingsFile::HasKey(ini, "LastCenterLat"))
        s.LastCenterLat = c.Lat;
    if (!MapSettingsFile::HasKey(ini, "LastCenterLon"))
        s.LastCenterLon = c.Lon;
    if (!MapSettingsFile::HasKey(ini, "LastZoom"))
        s.LastZoom = FMapControl->Zoom();
    return MapFullData::Write(AFileName, s, TPointsManager::GetInstance().GetAllPoints(),
                              FMapControl->UserLayer()->ToJsonArray(), error);
}

void Tmaps::ReplaceUserObjects(std::vector<std::unique_ptr<TUserObject>> &AObjects)
{
    TUserObjectManager *layer = FMapControl->UserLayer();
    layer->Clear();
    // Each object is moved out of AObjects, which is left holding empty pointers.
    for (auto &o : AObjects)
        layer->Add(std::move(o));
    FMapControl->update();
}

bool Tmaps::ImportAllDataFromJson(const QString &AFileName, QString *error)
{
    QString reason;
    // Restore rewrites the window's own settings file and user objects file. Only on success are
    // they reread, and with a null error the reason is just dropped.
    if (!MapFullData::Restore(AFileName, FSettingsFile, FUserObjectsFile, reason)) {
        if (error)
            *error = reason;
        return false;
    }
    ReloadRestoredData();
    return true;
}

void Tmaps::ReloadRestoredData()
{
    ReloadSettings();
    // The layer is emptied even when user objects are hidden, so afterwards it holds only what
    // LoadUserObjects reads, or nothing while they are hidden.
    FMapControl->UserLayer()->Clear();
    if (FShowUserObjects)
        LoadUserObjects();
    FMapControl->update();
}

void Tmaps::ImportAutosave()
{
    const QString file = MapFullData::AutosavePath();
    if (!QFileInfo::exists(file))
        return;
    TFullMapData data;
    QString reason;
    // If the autosave cannot be read, the window stays on the data from its own files, and the
    // message tells where the unreadable file was put aside, if it could be.
    if (!MapFullData::Read(file, false, data, reason)) {
        const QString kept = backupAside(file, QStringLiteral("bad"));
        QString text = QStringLiteral("Автосохранение «%1» не прочитано: %2.\r\nКарта открыта с данными из своих файлов.")
                           .arg(QFileInfo(file).fileName(), reason);
        if (!kept.isEmpty())
            text += QStringLiteral("\r\nФайл сохранён как «%1».").arg(QFileInfo(kept).fileName());
        Dialogs::error(this, text);
        return;
    }
    // each member only over an own file that is missing or older: never back to older data
    // (After a normal close the autosave is the newest file and holds what the others hold:
    // nothing is rewritten then.)
    const QDateTime saved = MapFullData::ModifiedAt(file);
    if (data.HasSettings && MapFullData::AutosaveIsNewer(saved, FSettingsFile)) {
        IniFile ini;
        // Settings are written only when they differ, so an unchanged file keeps its modification
        // time. A file that fails to load counts as different. LoadSettings must run before
        // ApplySettings so that the new values are the ones applied.
        const bool same = ini.load(FSettingsFile) && TMapSettings::SameAsFullDataJson(ini, data.Settings);
        if (!same && MapFullData::WriteSettings(FSettingsFile, data.Settings, nullptr)) {
            LoadSettings();
            ApplySettings();
        }
    }
    TPointsManager &db = TPointsManager::GetInstance();
    // Points and objects follow the same rule: they are replaced only when the autosave is newer
    // and its content differs. Objects are compared as JSON arrays with the layer's own export.
    if (data.HasPoints && MapFullData::AutosaveIsNewer(saved, db.FileName())
        && !MapFullData::SamePoints(data.Points, db.GetAllPoints()))
        db.ReplaceAll(data.Points);
    if (data.HasObjects && MapFullData::AutosaveIsNewer(saved, FUserObjectsFile)
        && data.ObjectsJson != FMapControl->UserLayer()->ToJsonArray())
        ReplaceUserObjects(data.Objects);
}
