#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>

// The points database of the practical assessment: posts, firing positions, landmarks and
// targets in SK-42 rectangular coordinates, mirrored to "points.json" in the documents folder
// after every change. One instance per process, used from the UI thread only. The assessment
// window, the settings window's editor and the map window all work on it; whoever shows its
// points follows PointsChanged.

enum TPointType : std::int32_t { ptKNP = 0, ptOP = 1, ptLandmark = 2, ptTarget = 3 };

struct TPointRecord {
    std::int32_t ID = 0;
    TPointType PointType = ptKNP;
    QString Name;
    double X = 0;        // northing, m
    double Y = 0;        // easting with the zone number in the millions, m
    double Height = 0;   // m
    std::int32_t Zone = 0;   // from Y, recomputed whenever a record enters the list
};

using TPointList = QList<TPointRecord>;

class TPointsManager : public QObject
{
    Q_OBJECT
public:
    static TPointsManager &GetInstance();

    const TPointList &GetAllPoints() const { return FPoints; }
    TPointList GetPointsByType(TPointType type) const;
    std::int32_t AddPoint(TPointRecord point);
    void UpdatePoint(TPointRecord point);
    void DeletePoint(std::int32_t id);
    bool GetPointByID(std::int32_t id, TPointRecord &point) const;
    // A target at distance and directional angle (mils) from the post, at the post's height.
    void AddOrUpdateFromPolar(const TPointRecord &knp, double distMeters, double angleDels, const QString &targetName);
    void Reload();
    void RestorePoint(TPointRecord point);
    void ClearPoints();
    // The whole list at once, as a restore brings it: one write of the file, one PointsChanged.
    void ReplaceAll(const TPointList &points);

    // The zone a northing-easting pair belongs to: trunc(Y / 1 000 000) in 1 … 60, otherwise 0.
    static std::int32_t ZoneOf(double y);

    const QString &FileName() const { return FFileName; }
    // Points the instance at another file and loads it as creation does (FNextID back to 1):
    // tests use it to work on a file of their own.
    void SetFileName(const QString &fileName);

    // A file that could not be read as a points database (unreadable, not JSON, not an array, an
    // element that is no object, bytes that are not text) is copied aside as
    // "points.json.bad-yyyymmdd-hhnnss" before the first change replaces it. The copy's path, or
    // empty while no copy has been made since the last load.
    const QString &KeptAside() const { return FKeptAside; }

signals:
    // After every change of the list: a point added, updated, restored or deleted, the list
    // cleared, read again or taken from another file. Raised also when writing the file failed
    // (the list in memory has changed all the same).
    void PointsChanged();

private:
    TPointsManager();
    void Load();
    void Save();
    void Commit();   // Save, then PointsChanged (also when Save throws)
    void Adopt(TPointRecord &point);   // zone from Y, FNextID past the ID

    TPointList FPoints;
    // Each point's text in the file, in step with FPoints; empty until first written. A change
    // rewrites the file from these, so only the changed point is formatted again.
    QList<QByteArray> FTexts;
    std::int64_t FNextID = 1;   // wider than an ID, so a file holding the largest ID cannot wrap it
    QString FFileName;
    bool FKeepAside = false;   // the file on disk holds more than was loaded: keep it before rewriting
    QString FKeptAside;
};
