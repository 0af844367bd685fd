#include "uPointsManager.h"
#include <QHash>
#include "AppError.h"
#include "AppPaths.h"
#include "AtomicFile.h"
#include "JsonFile.h"
#include "MilGeometry.h"
#include "PointJson.h"
#include "TextFile.h"
#include "uZoneConvert42.h"

#include <QDir>
#include <QFileInfo>
#include <limits>

namespace {

const QString kFileName = QStringLiteral("points.json");

// One element of the array as the whole file's pretty text holds it: the object dumped with an
// indent of 4 and every line moved in by one more level (a string never holds a raw line break).
QByteArray elementText(const TPointRecord &p)
{
    QByteArray text = JsonFile::dump(PointJson::ToFileJson(p), 4, false);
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
    emit PointsChanged();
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
    Commit();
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
    Commit();
}

void TPointsManager::DeletePoint(std::int32_t id)
{
    for (qsizetype i = 0; i < FPoints.size(); ++i)
        if (FPoints[i].ID == id) {
            FPoints.removeAt(i);
            FTexts.removeAt(i);
            break;
        }
    Commit();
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
    const TPlanePoint at = PolarPoint(knp.X, knp.Y, distMeters, angleDels);
    TPointRecord target;
    target.PointType = ptTarget;
    target.Name = targetName;
    target.X = at.X;
    target.Y = at.Y;
    target.Height = knp.Height;
    AddPoint(target);
}

void TPointsManager::Reload()
{
    Load();
    emit PointsChanged();
}

void TPointsManager::RestorePoint(TPointRecord point)
{
    point.Zone = ZoneOf(point.Y);
    for (qsizetype i = 0; i < FPoints.size(); ++i)
        if (FPoints[i].ID == point.ID) {
            FPoints[i] = point;
            FTexts[i].clear();
            Commit();
            return;
        }
    Adopt(point);
    FPoints.append(point);
    FTexts.append(QByteArray());
    Commit();
}

void TPointsManager::ClearPoints()
{
    FPoints.clear();
    FTexts.clear();
    FNextID = 1;
    Commit();
}

void TPointsManager::ReplaceAll(const TPointList &points)
{
    FPoints.clear();
    FTexts.clear();
    FNextID = 1;
    QHash<std::int32_t, qsizetype> at;   // a repeated ID replaces the earlier record, as RestorePoint does
    for (TPointRecord p : points) {
        Adopt(p);
        if (const auto it = at.constFind(p.ID); it != at.cend()) {
            FPoints[*it] = p;
            continue;
        }
        at.insert(p.ID, FPoints.size());
        FPoints.append(p);
        FTexts.append(QByteArray());
    }
    Commit();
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
        TPointRecord p = PointJson::FromFileJson(item);
        Adopt(p);
        FPoints.append(p);
    }
}

void TPointsManager::Commit()
{
    // the list has changed whether or not the file could be written
    try {
        Save();
    } catch (...) {
        emit PointsChanged();
        throw;
    }
    emit PointsChanged();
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
