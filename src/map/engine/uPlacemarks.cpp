/*
 * Holds the waypoints and routes that TWaypointManager owns, and moves them to and from exchange
 * files. Every importer reads its file whole through a format reader, turns the reader's errors
 * into EMapEngineError, and passes the records to apply. apply adds waypoints, and for GPX also
 * routes, according to a TWaypointRule. Every exporter turns the chosen waypoints into point
 * features with featureOf and hands them to a writer; writeFile then stores the result in one
 * atomic write. The manager deletes the waypoints and routes it holds on Clear, on removal and on
 * destruction.
 */
#include "uPlacemarks.h"
#include "AtomicFile.h"
#include "FileErrors.h"
#include "GeoReaders.h"
#include "GeoWriters.h"
#include "MapErrors.h"
#include "TextFile.h"
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

bool inWorld(double lat, double lon)
{
    // The bounds are inclusive; NaN and infinities fail isfinite, so they never reach the range
    // test.
    return std::isfinite(lat) && std::isfinite(lon) && lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180;
}

QString fileLabel(const QString &path)
{
    return QFileInfo(path).fileName();
}

void writeFile(const QString &path, const QByteArray &bytes, const QString &what)
{
    QString error;
    // The message names the full path, the format label given by the caller and the write error.
    if (!atomicWrite(path, bytes, &error))
        throw EMapEngineError(QStringLiteral("Не удалось записать файл %1 (%2): %3").arg(path, what, error));
}

// The bytes of a file to import; false when the file does not exist: there is nothing to import,
// which is not a fault.
bool readExisting(const QString &path, QByteArray &bytes)
{
    QFile f(path);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        throw EMapEngineError(QStringLiteral("Не удалось открыть файл %1: %2").arg(fileLabel(path), FileErrors::reason(f, path, false)));
    bytes = f.readAll();
    return true;
}

// The records of a file read whole, the format's error handed on as the engine's own.
TGeoFileContents readAll(const TGeoReader &reader, const QByteArray &bytes)
{
    try {
        FormatFiles::TProgressTracker none;
        // An empty tracker, so these imports report no progress.
        return reader.Read(bytes, none);
    } catch (const EFormatError &e) {
        throw EMapEngineError(e.Message());
    }
}

// What the waypoint files keep of the records: points inside −90…90 / −180…180 (for GPX, where a
// coordinate that is missing or does not read counts as 0, not at 0, 0 either); with tracks, GPX's
// tracks as routes. A file that holds no document at all imports nothing.
struct TWaypointRule
{
    // Drops points at exactly 0, 0.
    bool SkipZero = false;            // GPX
    // Also turns track features into routes.
    bool Tracks = false;              // GPX
    bool NameWithoutQuotes = false;   // delimited text: quotes are left out of names
};

} // namespace

// ---------------------------------------------------------------- TWaypoint, TRoute

TWaypoint::TWaypoint() : FTimestamp(QDateTime::currentDateTime()), FCreatedAt(FTimestamp) {}

TWaypoint *TWaypoint::Clone() const
{
    // Copies every field, Id included, so the copy carries the same id as the original.
    return new TWaypoint(*this);
}

TRoute::TRoute(const QString &AName) : FName(AName) {}

double TRoute::TotalDistance() const
{
    double s = 0;
    for (int i = 0; i + 1 < FPoints.size(); ++i)
        s += HaversineDistance(FPoints[i], FPoints[i + 1]);
    return s;
}

TGeoBounds TRoute::GetBounds() const
{
    // Example: points (10, 20) and (12, 18) give N 12, S 10, E 20, W 18.
    TGeoBounds b{-90, 90, -180, 180};
    for (const auto &p : FPoints) {
        b.North = std::max(b.North, p.Lat);
        b.South = std::min(b.South, p.Lat);
        b.East = std::max(b.East, p.Lon);
        b.West = std::min(b.West, p.Lon);
    }
    return b;
}

// ---------------------------------------------------------------- TWaypointManager

TWaypointManager::~TWaypointManager()
{
    // Deletes the owned waypoints and routes.
    Clear();
}

TWaypoint *TWaypointManager::AddWaypoint(const TGeoPoint &APos, const QString &AName)
{
    auto *wp = new TWaypoint;
    // Ids come from FNextId, which only grows, so an id freed by removal is never handed out
    // again.
    wp->SetId(FNextId);
    wp->SetPosition(APos);
    // With no name given, the id names the waypoint: id 7 becomes "WP-7".
    wp->SetName(AName.isEmpty() ? QStringLiteral("WP-%1").arg(FNextId) : AName);
    FWaypoints.append(wp);
    ++FNextId;
    return wp;
}

void TWaypointManager::RemoveWaypoint(TWaypoint *AWaypoint)
{
    // Only a pointer found in the list is deleted; any other pointer is left to its owner.
    if (FWaypoints.removeOne(AWaypoint))
        delete AWaypoint;
}

QList<TWaypoint *> TWaypointManager::FindNearby(const TGeoPoint &ACenter, double ARadiusM) const
{
    QList<TWaypoint *> out;
    for (TWaypoint *wp : FWaypoints)
        if (HaversineDistance(ACenter, wp->Position()) <= ARadiusM)
            out.append(wp);
    return out;
}

void TWaypointManager::Clear()
{
    // FNextId is not reset, so ids after Clear continue from where they were.
    qDeleteAll(FWaypoints);
    FWaypoints.clear();
    qDeleteAll(FRoutes);
    FRoutes.clear();
}

TRoute *TWaypointManager::AddRoute(const QString &AName)
{
    auto *r = new TRoute(AName);
    FRoutes.append(r);
    return r;
}

void TWaypointManager::RemoveRoute(TRoute *ARoute)
{
    if (FRoutes.removeOne(ARoute))
        delete ARoute;
}

QList<TWaypoint *> TWaypointManager::Selected(const QList<TWaypoint *> &AWaypoints) const
{
    return AWaypoints.isEmpty() ? FWaypoints : AWaypoints;
}

// ---------------------------------------------------------------- imports

namespace {

int apply(TWaypointManager &m, const TGeoFileContents &c, const TWaypointRule &rule)
{
    if (c.Empty)
        return 0;
    int count = 0;
    for (const TGeoFeature &f : c.Features) {
        const TGeoVertex *v = f.Vertex();
        // Only features with a single vertex count as points, and those inside a collection are
        // left out.
        if (!v || f.InCollection)
            continue;
        const TGeoPoint p = v->Position;
        if ((rule.SkipZero && p.Lat == 0 && p.Lon == 0) || !inWorld(p.Lat, p.Lon))
            continue;
        QString name = f.Name;
        if (rule.NameWithoutQuotes)
            name.remove(QLatin1Char('"'));
        TWaypoint *wp = m.AddWaypoint(p, name);
        wp->SetDescription(f.Description);
        // A missing elevation is stored as 0.
        wp->SetElevation(v->Elevation.value_or(0));
        ++count;
    }
    if (rule.Tracks) {
        // A second pass over the same features, so routes are added only after all waypoints.
        for (const TGeoFeature &f : c.Features) {
            if (f.Kind != TGeoKind::Track)
                continue;
            // The number is the count of routes before this one: the first unnamed track in an
            // empty manager becomes "Track-0".
            TRoute *route = m.AddRoute(f.Name.isEmpty() ? QStringLiteral("Track-%1").arg(m.Routes().size()) : f.Name);
            for (const TGeoPoint &p : f.Positions()) {
                // Out-of-range track points are dropped one by one, and the route is kept even
                // when none remain.
                if (!inWorld(p.Lat, p.Lon))
                    continue;
                route->AddPoint(p);
                // Each kept track point adds one to the count, as each waypoint does.
                ++count;
            }
        }
    }
    if (c.Fault)   // what came before the feature that could not be read stays
        throw EMapEngineError(c.Fault->Message());
    return count;
}

TWaypointRule gpxRule()
{
    TWaypointRule rule;
    rule.SkipZero = true;
    rule.Tracks = true;
    return rule;
}

} // namespace

int TWaypointManager::ImportGPX(const QString &AFileName)
{
    QByteArray bytes;
    return readExisting(AFileName, bytes) ? apply(*this, readAll(TGpxReader(), bytes), gpxRule()) : 0;
}

int TWaypointManager::ImportGPXFromStream(QIODevice *AStream)
{
    // A null stream imports nothing.
    if (!AStream)
        return 0;
    return apply(*this, readAll(TGpxReader(), AStream->readAll()), gpxRule());
}

int TWaypointManager::ImportGeoJSON(const QString &AFileName)
{
    QByteArray bytes;
    if (!readExisting(AFileName, bytes))
        return 0;
    return apply(*this, readAll(TGeoJsonReader(), bytes), {});
}

int TWaypointManager::ImportCSV(const QString &AFileName, int ALatCol, int ALonCol, int ANameCol, bool ASkipHeader)
{
    // The file's existence is checked before the columns, so a missing file answers 0 even with
    // bad columns.
    if (!QFile::exists(AFileName))
        return 0;
    if (ALatCol < 0 || ALonCol < 0)
        throw EMapEngineError(QStringLiteral("Не заданы столбцы широты и долготы."));
    QByteArray bytes;
    readExisting(AFileName, bytes);
    TWaypointRule rule;
    rule.NameWithoutQuotes = true;
    // The name column and the header flag go to the reader unchanged.
    return apply(*this, readAll(TCsvReader(TCsvLayout::Columns(ALatCol, ALonCol, ANameCol, ASkipHeader)), bytes), rule);
}

int TWaypointManager::ImportKML(const QString &AFileName)
{
    QByteArray bytes;
    if (!readExisting(AFileName, bytes))
        return 0;
    return apply(*this, readAll(TKmlReader(), bytes), {});
}

// ---------------------------------------------------------------- exports

namespace {
// A waypoint as the files have it: its elevation always, its creation time.
TGeoFeature featureOf(const TWaypoint &AWaypoint)
{
    TGeoVertex v;
    v.Position = AWaypoint.Position();
    v.Elevation = AWaypoint.Elevation();
    v.Time = AWaypoint.CreatedAt();
    TGeoFeature f;
    f.Kind = TGeoKind::Point;
    f.Name = AWaypoint.Name();
    f.Description = AWaypoint.Description();
    // One part holding one vertex.
    f.Parts = {{v}};
    return f;
}
}

bool TWaypointManager::ExportGPX(const QString &AFileName, const QList<TWaypoint *> &AWaypoints)
{
    // Selected gives every waypoint when the list is empty.
    TGpxWriter w(TGpxOptions::Waypoints());
    for (const TWaypoint *wp : Selected(AWaypoints)) {
        TGeoFeature f = featureOf(*wp);
        if (wp->Elevation() == 0)   // GPX leaves an unknown elevation out
            f.Parts.first().first().Elevation.reset();
        w.Add(f);
    }
    writeFile(AFileName, w.Finish(), QStringLiteral("GPX"));
    // A failed write throws from writeFile, so true is the only value returned.
    return true;
}

bool TWaypointManager::ExportKML(const QString &AFileName, const QList<TWaypoint *> &AWaypoints)
{
    TKmlWriter w(TKmlOptions::Waypoints());
    for (const TWaypoint *wp : Selected(AWaypoints))
        w.Add(featureOf(*wp));
    writeFile(AFileName, w.Finish(), QStringLiteral("KML"));
    return true;
}

QString TWaypointManager::ExportGeoJSON(const QString &AFileName, const QList<TWaypoint *> &AWaypoints)
{
    TGeoJsonWriter w(TGeoJsonOptions::Waypoints());
    for (const TWaypoint *wp : Selected(AWaypoints))
        w.Add(featureOf(*wp));
    const QByteArray text = w.Finish(false);
    // The byte-order mark goes into the file only; the returned text has none.
    if (!AFileName.isEmpty())
        writeFile(AFileName, TextFile::utf8Bom() + text, QStringLiteral("GeoJSON"));
    return QString::fromUtf8(text);
}
