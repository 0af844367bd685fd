#pragma once
// Named waypoints and simple routes of the map, proximity queries, and the exchange files:
// GPX (waypoints and tracks in, waypoints out), GeoJSON and KML (points in and out) and delimited
// text (in), read and written by the formats' readers and writers (GeoReaders.h, GeoWriters.h).
// Waypoints are not user objects and are not kept in the user-objects file.
#include "uGeoMath.h"
#include <QDateTime>
#include <QList>
#include <QString>

class QIODevice;

enum TWaypointIcon {
    wiDefault, wiFlag, wiCamp, wiPeak, wiWater, wiParking, wiDanger, wiInfo, wiPhoto, wiHome, wiCustom
};

class TWaypoint
{
public:
    TWaypoint();
    TWaypoint *Clone() const;   // a new waypoint with every field copied; the caller owns it

    int Id() const { return FId; }
    void SetId(int AValue) { FId = AValue; }
    QString Name() const { return FName; }
    void SetName(const QString &AValue) { FName = AValue; }
    QString Description() const { return FDescription; }
    void SetDescription(const QString &AValue) { FDescription = AValue; }
    TGeoPoint Position() const { return FPosition; }
    void SetPosition(const TGeoPoint &AValue) { FPosition = AValue; }
    double Elevation() const { return FElevation; }
    void SetElevation(double AValue) { FElevation = AValue; }
    TWaypointIcon Icon() const { return FIcon; }
    void SetIcon(TWaypointIcon AValue) { FIcon = AValue; }
    quint32 Color() const { return FColor; }
    void SetColor(quint32 AValue) { FColor = AValue; }
    QDateTime Timestamp() const { return FTimestamp; }
    void SetTimestamp(const QDateTime &AValue) { FTimestamp = AValue; }
    QDateTime CreatedAt() const { return FCreatedAt; }
    void SetCreatedAt(const QDateTime &AValue) { FCreatedAt = AValue; }

private:
    int FId = 0;
    QString FName;
    QString FDescription;
    TGeoPoint FPosition{0, 0};
    double FElevation = 0;
    TWaypointIcon FIcon = wiDefault;
    quint32 FColor = 0xFF1565C0u;
    QDateTime FTimestamp;
    QDateTime FCreatedAt;
};

class TRoute
{
public:
    explicit TRoute(const QString &AName = QString());
    void AddPoint(const TGeoPoint &APoint) { FPoints.append(APoint); }
    double TotalDistance() const;   // metres along the points, 0 for fewer than two
    TGeoBounds GetBounds() const;   // inverted (N −90, S 90, E −180, W 180) when empty

    QString Name() const { return FName; }
    void SetName(const QString &AValue) { FName = AValue; }
    QString Description() const { return FDescription; }
    void SetDescription(const QString &AValue) { FDescription = AValue; }
    const QList<TGeoPoint> &Points() const { return FPoints; }
    quint32 Color() const { return FColor; }
    void SetColor(quint32 AValue) { FColor = AValue; }

private:
    QString FName;
    QString FDescription;
    QList<TGeoPoint> FPoints;
    quint32 FColor = 0xFF2E7D32u;
};

// Importers add to what is there and answer the number of items added; a missing file, or one
// that holds no document at all (an empty XML file, JSON whose top is not an object), adds
// nothing. A file that cannot be read as its format raises EMapEngineError with a Russian message
// and adds nothing, except a GeoJSON feature that cannot be read: the features before it stay.
// Records whose coordinates lie outside −90…90 / −180…180 are skipped, and GPX waypoints at 0, 0
// (where a missing coordinate puts them). Exports raise EMapEngineError when the file cannot be
// written.
class TWaypointManager
{
public:
    TWaypointManager() = default;
    ~TWaypointManager();
    TWaypointManager(const TWaypointManager &) = delete;
    TWaypointManager &operator=(const TWaypointManager &) = delete;

    TWaypoint *AddWaypoint(const TGeoPoint &APos, const QString &AName);
    void RemoveWaypoint(TWaypoint *AWaypoint);
    QList<TWaypoint *> FindNearby(const TGeoPoint &ACenter, double ARadiusM) const;
    void Clear();
    TRoute *AddRoute(const QString &AName);
    void RemoveRoute(TRoute *ARoute);

    int ImportGPX(const QString &AFileName);
    int ImportGPXFromStream(QIODevice *AStream);
    int ImportGeoJSON(const QString &AFileName);
    int ImportCSV(const QString &AFileName, int ALatCol, int ALonCol, int ANameCol, bool ASkipHeader);
    // Point placemarks of a KML file (at any depth, in folders too), the counterpart of ExportKML.
    int ImportKML(const QString &AFileName);

    // An empty list means every waypoint in list order.
    bool ExportGPX(const QString &AFileName, const QList<TWaypoint *> &AWaypoints = {});
    bool ExportKML(const QString &AFileName, const QList<TWaypoint *> &AWaypoints = {});
    // Returns the text; writes it (UTF-8 with a byte-order mark) when AFileName is not empty.
    QString ExportGeoJSON(const QString &AFileName, const QList<TWaypoint *> &AWaypoints = {});

    const QList<TWaypoint *> &Waypoints() const { return FWaypoints; }
    const QList<TRoute *> &Routes() const { return FRoutes; }
    int NextId() const { return FNextId; }

private:
    QList<TWaypoint *> Selected(const QList<TWaypoint *> &AWaypoints) const;

    QList<TWaypoint *> FWaypoints;
    QList<TRoute *> FRoutes;
    int FNextId = 1;
};
