/*
 * Reads, writes and restores the full-data JSON file, and builds a backup from the separate
 * settings, points and objects files. Read first checks that the root is an object and that each
 * present member has the right kind, then validates the settings, parses every point and builds
 * every user object, so Restore can refuse a file before writing anything. Restore then writes the
 * settings file and the objects file, and replaces the points database in TPointsManager last.
 */
#include "MapFullData.h"
#include "AppError.h"
#include "AppInfo.h"
#include "AppPaths.h"
#include "AtomicFile.h"
#include "IniFile.h"
#include "MapSettings.h"
#include "PointJson.h"
#include <QFileInfo>
#include <exception>

namespace {

QString MemberMissing(const char *AMember)
{
    return QStringLiteral("в файле нет раздела «%1»").arg(QLatin1String(AMember));
}

QString MemberWrongKind(const char *AMember)
{
    return QStringLiteral("раздел «%1» не того вида").arg(QLatin1String(AMember));
}

// Points are indexed from 0 for FromFullDataJson. The first bad entry stops the read, and APoints
// keeps the entries read before it.
bool ReadPoints(const OJson &AValue, TPointList &APoints, QString &AError)
{
    qsizetype index = 0;
    for (const OJson &e : AValue) {
        TPointRecord p;
        if (!PointJson::FromFullDataJson(e, index++, "PointsDB", p, AError)) {
            if (AError.endsWith(QLatin1Char('.')))
                AError.chop(1);   // the caller ends the sentence
            return false;
        }
        APoints.append(p);
    }
    return true;
}

bool ReadObjects(const OJson &AValue, std::vector<std::unique_ptr<TUserObject>> &AObjects, QString &AError)
{
    // Messages count entries from 1, and entries skipped for an unknown type are counted too.
    int index = 0;
    for (const OJson &e : AValue) {
        ++index;
        if (!e.is_object()) {
            AError = QStringLiteral("объект %1 раздела «UserObjects» не является объектом JSON").arg(index);
            return false;
        }
        const QString type = JsonFile::str(e, "type");
        std::unique_ptr<TUserObject> object = TUserObject::CreateByTypeName(type);
        // The entry is dropped without an error, so Objects can hold fewer entries than
        // ObjectsJson.
        if (!object)
            continue;   // a kind this version does not know
        // An EAppError's own message is passed on; any other std::exception gets a generic reason.
        try {
            object->FromJson(e);
        } catch (const EAppError &err) {
            AError = QStringLiteral("объект %1 раздела «UserObjects»: %2").arg(index).arg(err.Message());
            return false;
        } catch (const std::exception &) {
            AError = QStringLiteral("объект %1 раздела «UserObjects» записан неверно").arg(index);
            return false;
        }
        AObjects.push_back(std::move(object));
    }
    return true;
}

} // namespace

namespace MapFullData {

QString AutosavePath()
{
    return AppPaths::documentsFile(QStringLiteral("Kelvora_autosave.json"));
}

bool Read(const QString &AFileName, bool ARequireAll, TFullMapData &AData, QString &AError)
{
    // Checked before parsing, so a missing file gets its own reason instead of the JSON reader's.
    if (!QFileInfo::exists(AFileName)) {
        AError = QStringLiteral("файл не найден");
        return false;
    }
    OJson root;
    QString parseError;
    if (!JsonFile::read(AFileName, root, &parseError)) {
        AError = parseError;
        return false;
    }
    if (!root.is_object()) {
        AError = QStringLiteral("файл не является объектом JSON с данными программы");
        return false;
    }
    // Each member's name, the flag to set in AData, and whether it must be an array (true) or an
    // object (false).
    struct { const char *Name; bool *Has; bool Array; } members[] = {
        {"MapSettings", &AData.HasSettings, false},
        {"PointsDB", &AData.HasPoints, true},
        {"UserObjects", &AData.HasObjects, true},
    };
    // A member that is present is always checked for its kind, even without ARequireAll; a missing
    // member is an error only with ARequireAll. The Has flags are set before any content is read,
    // so after a later failure they may be set while the data is incomplete.
    for (auto &m : members) {
        const auto it = root.find(m.Name);
        if (it == root.end()) {
            if (ARequireAll) {
                AError = MemberMissing(m.Name);
                return false;
            }
            continue;
        }
        if (m.Array ? !it->is_array() : !it->is_object()) {
            AError = MemberWrongKind(m.Name);
            return false;
        }
        *m.Has = true;
    }
    if (AData.HasSettings) {
        // The member is known to exist and the root is an object, so operator[] only looks it up
        // here.
        if (!TMapSettings::CheckFullDataJson(root["MapSettings"], AError))
            return false;
        AData.Settings = root["MapSettings"];
    }
    if (AData.HasPoints && !ReadPoints(root["PointsDB"], AData.Points, AError))
        return false;
    if (AData.HasObjects) {
        if (!ReadObjects(root["UserObjects"], AData.Objects, AError))
            return false;
        // Moved out last, after the objects were built from it.
        AData.ObjectsJson = std::move(root["UserObjects"]);
    }
    return true;
}

bool Write(const QString &AFileName, const TMapSettings &ASettings, const TPointList &APoints, OJson AObjects,
           QString *AError)
{
    // All three members are always written, so the output passes Read with ARequireAll as long as
    // AObjects is an array.
    OJson root = OJson::object();
    root["MapSettings"] = ASettings.ToFullDataJson();
    OJson points = OJson::array();
    for (const TPointRecord &p : APoints)
        points.push_back(PointJson::ToFullDataJson(p));
    root["PointsDB"] = std::move(points);
    root["UserObjects"] = std::move(AObjects);
    return JsonFile::write(AFileName, root, 4, true, AError);
}

QString ObjectsPath()
{
    return AppPaths::documentsDir() + QLatin1Char('/') + AppInfo::FolderName() + QStringLiteral("/user_objects.json");
}

bool WriteFromFiles(const QString &AFileName, QString &AError)
{
    IniFile ini;
    ini.load(MapSettingsFile::Path());   // a missing or unreadable file gives the defaults, as the map reads it
    TUserObjectManager layer;
    const QString objects = ObjectsPath();
    try {
        // A missing objects file gives an empty layer; only a file that exists but fails to import
        // is an error.
        if (QFileInfo::exists(objects) && !layer.ImportFromJsonFile(objects)) {
            AError = QStringLiteral("файл объектов «%1» не прочитан").arg(QFileInfo(objects).fileName());
            return false;
        }
    } catch (const EAppError &e) {
        AError = QStringLiteral("файл объектов «%1» не прочитан: %2").arg(QFileInfo(objects).fileName(), e.Message());
        return false;
    }
    QString error;
    // The points come from the points manager's current list, not from a file read here.
    if (!Write(AFileName, TMapSettings::Read(ini), TPointsManager::GetInstance().GetAllPoints(), layer.ToJsonArray(),
               &error)) {
        AError = error;
        return false;
    }
    return true;
}

bool WriteSettings(const QString &ASettingsFile, const OJson &ASettings, QString *AError)
{
    IniFile ini;
    // An existing file that fails to load is set aside under the "bad" tag before the settings are
    // written.
    if (QFileInfo::exists(ASettingsFile) && !ini.load(ASettingsFile))
        backupAside(ASettingsFile, QStringLiteral("bad"));
    TMapSettings::WriteFullDataJson(ini, ASettings);
    return ini.saveAs(ASettingsFile, AError);
}

bool Restore(const QString &AFileName, const QString &ASettingsFile, const QString &AObjectsFile, QString &AError)
{
    TFullMapData data;
    QString reason;
    // A restore requires all three members.
    if (!Read(AFileName, true, data, reason)) {
        AError = QStringLiteral("Файл «%1» не восстановлен: %2.").arg(QFileInfo(AFileName).fileName(), reason);
        return false;
    }
    QString error;
    if (!WriteSettings(ASettingsFile, data.Settings, &error)) {
        AError = QStringLiteral("Не удалось записать настройки карты: %1").arg(error);
        return false;
    }
    TUserObjectManager layer;
    // The objects are moved into the layer, which leaves data.Objects holding empty pointers.
    for (auto &o : data.Objects)
        layer.Add(std::move(o));
    try {
        layer.ExportToJsonFile(AObjectsFile);
    } catch (const EAppError &e) {
        AError = QStringLiteral("Не удалось записать объекты: %1").arg(e.Message());
        return false;
    }
    // The points are replaced only after both files were written; if the objects export fails, the
    // settings file has already been rewritten.
    TPointsManager::GetInstance().ReplaceAll(data.Points);
    return true;
}

bool SamePoints(const TPointList &A, const TPointList &B)
{
    if (A.size() != B.size())
        return false;
    // Only these seven fields are compared, index by index.
    for (qsizetype i = 0; i < A.size(); ++i)
        if (A[i].ID != B[i].ID || A[i].PointType != B[i].PointType || A[i].Name != B[i].Name || A[i].X != B[i].X
            || A[i].Y != B[i].Y || A[i].Height != B[i].Height || A[i].Zone != B[i].Zone)
            return false;
    return true;
}

QDateTime ModifiedAt(const QString &AFileName)
{
    const QFileInfo info(AFileName);
    return info.exists() ? info.lastModified() : QDateTime();
}

bool AutosaveIsNewer(const QDateTime &ASaved, const QString &AOwnFile)
{
    const QDateTime own = ModifiedAt(AOwnFile);
    // A missing own file gives an invalid time and counts as older; equal times count as not
    // newer.
    return !own.isValid() || own < ASaved;
}

}
