#include "uPointsManager.h"
#include "AppError.h"
#include "AppPaths.h"
#include "AtomicFile.h"
#include "JsonFile.h"
#include "TextFile.h"
#include "uZoneConvert42.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

const QString kFileName = QStringLiteral("points.json");

// An integer member: a JSON integer that fits 32 bits, otherwise the default.
std::int32_t intMember(const OJson &obj, const char *key, std::int32_t fallback = 0)
{
    auto it = obj.find(key);
    if (it == obj.end())
        return fallback;
    if (it->is_number_unsigned()) {
        const auto v = it->get<OJson::number_unsigned_t>();
        return v <= OJson::number_unsigned_t(std::numeric_limits<std::int32_t>::max()) ? std::int32_t(v) : fallback;
    }
    if (it->is_number_integer()) {
        const auto v = it->get<OJson::number_integer_t>();
        return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()
                   ? std::int32_t(v)
                   : fallback;
    }
    return fallback;
}

// A coordinate as JSON: a whole number of metres is written as an integer ("x": 6000000), any
// other value in the shortest form that reads back to the same double.
OJson numberValue(double v)
{
    constexpr double kExact = 9007199254740992.0;   // 2^53: every whole double below is exact
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < kExact)
        return OJson(static_cast<std::int64_t>(v));
    return OJson(v);
}

// One element of the array as the whole file's pretty text holds it: the object dumped with an
// indent of 4 and every line moved in by one more level (a string never holds a raw line break).
QByteArray elementText(const TPointRecord &p)
{
    OJson item = OJson::object();
    item["id"] = p.ID;
    item["type"] = std::int32_t(p.PointType);
    item["name"] = JsonFile::toStd(p.Name);
    item["x"] = numberValue(p.X);
    item["y"] = numberValue(p.Y);
    item["height"] = numberValue(p.Height);
    QByteArray text = JsonFile::dump(item, 4, false);
    text.replace('\n', "\n    ");
    return "    " + text;
}

} // namespace

TPointsManager &TPointsManager::GetInstance()
{
    // Lives until the process ends and is never destroyed: every change is already on disk.
    static TPointsManager *instance = new TPointsManager;
    return *instance;
}

TPointsManager::TPointsManager()
    : FFileName(AppPaths::documentsFile(kFileName))
{
    Load();
}

void TPointsManager::SetFileName(const QString &fileName)
{
    FFileName = fileName;
    FNextID = 1;
    Load();
}

std::int32_t TPointsManager::ZoneOf(double y)
{
    return ZoneFromY(y);
}

void TPointsManager::Adopt(TPointRecord &point)
{
    point.Zone = ZoneOf(point.Y);
    if (point.ID >= FNextID)
        FNextID = std::int64_t(point.ID) + 1;
}

TPointList TPointsManager::GetPointsByType(TPointType type) const
{
    TPointList out;
    for (const TPointRecord &p : FPoints)
        if (p.PointType == type)
            out.append(p);
    return out;
}

std::int32_t TPointsManager::AddPoint(TPointRecord point)
{
    if (FNextID > std::numeric_limits<std::int32_t>::max())
        throw EAppError(QStringLiteral("В базе точек не осталось свободных номеров: наибольший номер %1 уже занят.")
                            .arg(std::numeric_limits<std::int32_t>::max()));
    point.ID = std::int32_t(FNextID);
    ++FNextID;
    point.Zone = ZoneOf(point.Y);
    FPoints.append(point);
    FTexts.append(QByteArray());
    Save();
    return point.ID;
}

void TPointsManager::UpdatePoint(TPointRecord point)
{
    point.Zone = ZoneOf(point.Y);
    for (qsizetype i = 0; i < FPoints.size(); ++i)
        if (FPoints[i].ID == point.ID) {
            FPoints[i] = point;
            FTexts[i].clear();
            break;
        }
    Save();
}

void TPointsManager::DeletePoint(std::int32_t id)
{
    for (qsizetype i = 0; i < FPoints.size(); ++i)
        if (FPoints[i].ID == id) {
            FPoints.removeAt(i);
            FTexts.removeAt(i);
            break;
        }
    Save();
}

bool TPointsManager::GetPointByID(std::int32_t id, TPointRecord &point) const
{
    for (const TPointRecord &p : FPoints)
        if (p.ID == id) {
            point = p;
            return true;
        }
    return false;
}

void TPointsManager::AddOrUpdateFromPolar(const TPointRecord &knp, double distMeters, double angleDels,
                                          const QString &targetName)
{
    const double theta = angleDels * std::numbers::pi / 3000.0;
    TPointRecord target;
    target.PointType = ptTarget;
    target.Name = targetName;
    target.X = knp.X + distMeters * std::cos(theta);
    target.Y = knp.Y + distMeters * std::sin(theta);
    target.Height = knp.Height;
    AddPoint(target);
}

void TPointsManager::Reload()
{
    Load();
}

void TPointsManager::RestorePoint(TPointRecord point)
{
    point.Zone = ZoneOf(point.Y);
    for (qsizetype i = 0; i < FPoints.size(); ++i)
        if (FPoints[i].ID == point.ID) {
            FPoints[i] = point;
            FTexts[i].clear();
            Save();
            return;
        }
    Adopt(point);
    FPoints.append(point);
    FTexts.append(QByteArray());
    Save();
}

void TPointsManager::ClearPoints()
{
    FPoints.clear();
    FTexts.clear();
    FNextID = 1;
    Save();
}

void TPointsManager::Load()
{
    // the texts follow the list on every way out of here
    struct TTextsInStep {
        TPointsManager &M;
        ~TTextsInStep() { M.FTexts = QList<QByteArray>(M.FPoints.size()); }
    } inStep{*this};
    FPoints.clear();
    FKeepAside = false;
    FKeptAside.clear();
    if (!QFileInfo::exists(FFileName))
        return;

    // Whatever stops the reading short leaves points on disk that the list does not hold; the
    // first change keeps the file aside before it writes the list over it.
    QString text;
    bool damaged = false;
    if (!TextFile::read(FFileName, text, nullptr, &damaged)) {
        FKeepAside = true;
        return;
    }
    // bytes that were not text come back as U+FFFD and would be written back that way
    FKeepAside = damaged;
    OJson doc;
    if (!JsonFile::parse(text, doc) || !doc.is_array()) {
        FKeepAside = true;
        return;
    }
    FPoints.reserve(qsizetype(doc.size()));
    for (const OJson &item : doc) {
        if (!item.is_object()) {
            FKeepAside = true;
            return;
        }
        TPointRecord p;
        p.ID = intMember(item, "id");
        const std::int32_t type = intMember(item, "type");
        // an ordinal no kind has reads as the default kind, like any other wrong value
        p.PointType = type >= ptKNP && type <= ptTarget ? TPointType(type) : ptKNP;
        p.Name = JsonFile::str(item, "name");
        p.X = JsonFile::num(item, "x");
        p.Y = JsonFile::num(item, "y");
        p.Height = JsonFile::num(item, "height");
        Adopt(p);
        FPoints.append(p);
    }
}

void TPointsManager::Save()
{
    // the same bytes as the whole list dumped with an indent of 4: "[]" when empty, otherwise
    // "[\n", the elements separated by ",\n", "\n]"
    qsizetype size = 4;
    for (qsizetype i = 0; i < FPoints.size(); ++i) {
        if (FTexts[i].isEmpty())
            FTexts[i] = elementText(FPoints[i]);
        size += FTexts[i].size() + 2;
    }
    QByteArray bytes;
    if (FPoints.isEmpty()) {
        bytes = "[]";
    } else {
        bytes.reserve(size);
        bytes += "[\n";
        for (qsizetype i = 0; i < FTexts.size(); ++i) {
            if (i)
                bytes += ",\n";
            bytes += FTexts[i];
        }
        bytes += "\n]";
    }

    if (FKeepAside && QFileInfo::exists(FFileName)) {
        const QString copy = backupAside(FFileName, QStringLiteral("bad"));
        if (copy.isEmpty())
            throw EAppError(QStringLiteral("Файл «%1» не удалось прочитать, и его не удалось сохранить в резервную "
                                           "копию. Изменения точек не записаны в файл.")
                                .arg(QDir::toNativeSeparators(FFileName)));
        FKeptAside = copy;
    }
    FKeepAside = false;

    QString error;
    if (!atomicWrite(FFileName, bytes, &error))
        throw EAppError(error);
}
