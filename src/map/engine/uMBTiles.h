#pragma once
// MBTiles files: a tile set in one SQLite file (tables "metadata" and "tiles"), the form in which
// field map tools exchange prepared areas.
//
// TMBTilesSource opens such a file read-only and serves its tiles to the map as a source that
// needs no network: the map asks it instead of the tile servers and the tile cache. The file
// keeps its rows in TMS order (row 0 at the south); Tile takes the map's rows (row 0 at the
// north) and turns them over.
//
// ExportMBTiles writes the tiles of an area that the tile cache holds into a new MBTiles file.
//
// Every failure is an EMapEngineError with a Russian message for the user. Values read from a
// file only ever reach SQL as bound parameters.
#include "MapErrors.h"
#include "uGeoMath.h"
#include "uTileCache.h"
#include "uTileDownloader.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

class TMBTilesSource : public ITileStore, public std::enable_shared_from_this<TMBTilesSource>
{
public:
    // Opens AFileName and checks that it is an MBTiles file with picture tiles the map can draw
    // (PNG or JPEG); throws EMapEngineError otherwise.
    static std::shared_ptr<TMBTilesSource> Open(const QString &AFileName);
    ~TMBTilesSource() override;

    TMBTilesSource(const TMBTilesSource &) = delete;
    TMBTilesSource &operator=(const TMBTilesSource &) = delete;

    // Any thread: each thread reads through a connection of its own, made on its first call.
    // Destroy the source after the threads that read from it have stopped doing so.
    bool Tile(const TTileCoord &ATile, QByteArray &AData) override;

    QString FileName() const { return FFileName; }
    QString Name() const { return FName; }             // metadata "name", else the file's base name
    QString Format() const { return FFormat; }         // "png" or "jpg"
    QString Attribution() const { return FAttribution; }   // metadata "attribution" without markup
    TGeoBounds Bounds() const { return FBounds; }      // metadata "bounds", else the whole world
    int MinZoom() const { return FMinZoom; }
    int MaxZoom() const { return FMaxZoom; }
    int TileCount() const { return FTileCount; }

    // The map source that reads this file (type mstCustom; nothing of it is cached).
    TMapSource MakeMapSource();

private:
    explicit TMBTilesSource(const QString &AFileName);
    void load();                                // the checks of Open
    struct TReader;
    TReader *readerFor(QThread *AThread);       // the calling thread's connection, made if needed
    static QString openConnection(const QString &AFileName, const QString &AConnection);

    QString FFileName;
    QString FName;
    QString FFormat;
    QString FAttribution;
    TGeoBounds FBounds;
    int FMinZoom = 0;
    int FMaxZoom = 0;
    int FTileCount = 0;

    const quint64 FSerial;
    std::mutex FLock;                                   // guards FReaders
    QHash<QThread *, std::shared_ptr<TReader>> FReaders;   // one connection per reading thread
};

// The tiles of a map view for one zoom: columns and rows (clamped to the world) that cover the box.
struct TTileRange
{
    int Zoom = 0;
    int MinX = 0, MaxX = -1, MinY = 0, MaxY = -1;
    qint64 Count() const { return qint64(MaxX - MinX + 1) * qint64(MaxY - MinY + 1); }
};
TTileRange TileRangeOf(const TGeoBounds &ABounds, int AZoom);
// The number of tiles of the box over the zoom levels AZoomMin … AZoomMax.
qint64 CountTiles(const TGeoBounds &ABounds, int AZoomMin, int AZoomMax);

struct TMBTilesExportResult
{
    int Written = 0;    // tiles written into the file
    int Missing = 0;    // tiles of the area the cache did not hold
    int MinZoom = 0;    // zoom levels that got tiles
    int MaxZoom = 0;
};

// Called after every tile looked at, from the thread that runs the export; false cancels it.
using TExportProgress = std::function<bool(qint64 ADone, qint64 ATotal)>;

// Writes the tiles of ABounds at zoom levels AZoomMin … AZoomMax that ACache holds for ASource
// (or that ASource's own store holds) into AFileName: metadata name, format, bounds, minzoom,
// maxzoom, type, version, attribution; tiles in TMS row order. The file is built apart and put in
// place in one step at the end: a cancel, a failure or an area without any cached tile leaves any
// existing file untouched. Throws EMapEngineError (Russian message); a cancel throws
// EMBTilesCancelled. Any thread; the cache's layers lock themselves.
class EMBTilesCancelled : public EMapEngineError
{
public:
    EMBTilesCancelled();
};

TMBTilesExportResult ExportMBTiles(TTileCacheManager *ACache, const TMapSource &ASource, const TGeoBounds &ABounds,
                                   int AZoomMin, int AZoomMax, const QString &AFileName,
                                   const TExportProgress &AProgress = {});

// The most tiles one export looks at (a guard against a zoom range far beyond the view).
constexpr qint64 kMBTilesExportMaxTiles = 200000;
