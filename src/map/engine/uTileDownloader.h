#pragma once
// Tile sources and the background tile downloader.
//
// The downloader answers a request at once from the tile cache when it can; otherwise it queues
// the request for a few worker threads, each with its own HTTP client, which download the tile,
// check that it is one whole picture by decoding it, store the bytes in the cache and hand the
// bytes and the picture to the thread that created the downloader (the UI thread) through queued
// calls. The tiles of the newest view go first, nearest its middle first; a request whose tile
// has left the view is dropped before it is sent; a full queue drops its oldest request, so
// asking never waits. Raising the generation (ClearQueue) drops every request queued before.
#include "HttpClient.h"
#include "PostTo.h"
#include "uGeoMath.h"
#include "uTileCache.h"
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QString>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

enum TMapSourceType {
    mstOSMStandard,
    mstOSMCycle,
    mstSatellite,
    mstTopoOSM,
    mstStamenToner,
    mstStamenTerrain,
    mstStamenWatercolor,
    mstCartoDBVoyager,
    mstCartoDBPositron,
    mstCartoDBDarkMatter,
    mstHumanitarian,
    mstCyclOSM,
    mstOpenRailwayMap,
    mstEsriWorldTopo,
    mstEsriWorldStreet,
    mstOpenMapSurferRoad,
    mstOpenMapSurferGrayscale,
    mstCustom
};

// Tiles kept in a local file (an MBTiles file): a source that carries one is read from it alone,
// never from the network or the tile cache. Tile may be called from any thread.
class ITileStore
{
public:
    virtual ~ITileStore() = default;
    // The bytes of one tile (x and y counted from the north-west, as on the web); false when the
    // store has no such tile.
    virtual bool Tile(const TTileCoord &ATile, QByteArray &AData) = 0;
};

struct TMapSource
{
    QString Name;
    TMapSourceType SourceType = mstOSMStandard;
    QString URLTemplate;       // "{z}", "{x}", "{y}", "{-y}" placeholders
    int32_t MinZoom = 0;
    int32_t MaxZoom = 19;
    QString Attribution;
    QString TileFormat;        // "png" or "jpg" (informational)
    QString CacheDir;          // first directory level and key prefix in the tile cache
    std::shared_ptr<ITileStore> Store;   // set: the tiles come from this file only
};

// The 17 built-in sources (no row for mstCustom), built on first use. Host addresses come from
// ServiceUrls at that moment.
const QMap<TMapSourceType, TMapSource> &MapSourceTable();

QString BuildTileURL(const TMapSource &ASource, const TTileCoord &ATile);

// A user-defined source. The cache directory is "custom_" + the name made safe as one directory
// name (path separators and characters not allowed in file names become "_").
TMapSource MakeCustomSource(const QString &AName, const QString &AURLTemplate, int32_t AMinZoom, int32_t AMaxZoom);

enum TCacheMode { cmCacheThenInternet, cmCacheOnly, cmInternetOnly };

struct TTileRequest
{
    TTileCoord Tile;
    TMapSource Source;
    int32_t Priority = 0;     // lower goes first: the viewport's distance from the middle of the view
    int32_t Generation = 0;   // set by the queue
    quint64 View = 0;         // the newest view that asked for the tile, set by the queue
};

// ASourceDir is the CacheDir of the source the tile was downloaded for: a tile that was on its
// way when the source changed arrives with the old source's directory, so the requester can
// tell it apart (the tile is cached under its own source either way). APicture is AData decoded
// (DecodeTilePicture): the worker decoded it to check it, so the requester need not again.
using TTileReadyEvent = std::function<void(const TTileCoord &ATile, const QByteArray &AData, const QImage &APicture,
                                           const QString &ASourceDir)>;
using TTileErrorEvent = std::function<void(const TTileCoord &ATile, const QString &AError)>;

// The requests waiting for a worker and every tile asked for and not yet answered (pending: its
// request waits or is being downloaded), by the tile's key. One lock guards the waiting requests,
// the pending keys, the newest view and the generation, so whether a request is queued, merged
// into the one already pending, taken or dropped is decided in one step, and a dropped request's
// key is free from that moment.
class TTileRequestQueue
{
public:
    enum PopResult { prOk, prTimeout, prShutdown };
    enum PushResult { puQueued, puPending, puShutdown };

    explicit TTileRequestQueue(int ACapacity = 512) : FCapacity(ACapacity) {}

    // Never waits. A tile already pending keeps its one request, which now belongs to the newest
    // view with the new priority. A full queue drops its oldest request (of the oldest view, then
    // the one queued first) to make room.
    PushResult Push(const TTileRequest &AItem);
    // Whether the tile is pending; a waiting request of it now belongs to the newest view, with
    // the new priority (what Push does for a pending tile, without queueing one that is not).
    bool Renew(const TTileRequest &AItem);
    // Drops the requests the newest view did not ask for (their tiles left the view), then takes
    // the one with the lowest priority (the first queued of equals). Waits up to ATimeoutMs for
    // one; the taken request stays pending until Done.
    PopResult Pop(TTileRequest &AItem, int ATimeoutMs);
    // The taken request was answered: its key is free again, unless Clear forgot it since.
    void Done(const TTileRequest &AItem);
    // Requests pushed from now on belong to a new view; returns its stamp.
    quint64 NewView();
    // Drops every waiting request and forgets every pending key; raises the generation.
    void Clear();
    void Shutdown();

    int Count() const;          // waiting
    int PendingCount() const;   // waiting or being downloaded (of this generation)
    int DroppedCount() const;   // dropped, having left the view or pushed out of a full queue
    int32_t Generation() const;
    quint64 View() const;
    int Capacity() const { return FCapacity; }

private:
    struct TWaiting {
        TTileRequest Request;
        quint64 Seq = 0;   // order of queueing
    };
    bool renew(const QString &AKey, int32_t APriority);   // caller holds FLock

    const int FCapacity;
    mutable std::mutex FLock;
    std::condition_variable FNotEmpty;
    QHash<QString, TWaiting> FWaiting;   // at most FCapacity, scanned whole per call (microseconds)
    QSet<QString> FRunning;              // taken by a worker, not yet answered
    quint64 FView = 0;
    quint64 FSeq = 0;
    int32_t FGeneration = 0;
    int FDropped = 0;
    bool FShutdown = false;
};


class TDownloadWorker : public QThread
{
public:
    using ReadyHandler = std::function<void(const TTileRequest &, const QByteArray &, const QImage &)>;
    using ErrorHandler = std::function<void(const TTileRequest &, const QString &)>;

    TDownloadWorker(TTileRequestQueue *AQueue, TTileCacheManager *ACache, ReadyHandler AOnReady,
                    ErrorHandler AOnError, HttpClient::Timeouts ATimeouts);

    void Terminate();   // asks the loop to end and abandons a download in progress

protected:
    void run() override;

private:
    void loop();

    TTileRequestQueue *FQueue;
    TTileCacheManager *FCache;
    ReadyHandler FOnReady;
    ErrorHandler FOnError;
    HttpClient::Timeouts FTimeouts;
    std::atomic_bool FTerminated{false};
};

class TTileDownloader
{
    // Results go to the creating thread through here; those still queued when the downloader is
    // destroyed (after its workers are joined) are dropped with it.
    TPostTarget FResults;

public:
    static constexpr int kQueueCapacity = 512;
    static constexpr int kPopTimeoutMs = 500;
    static constexpr int kPauseMs = 50;

    // Must be created on the thread that is to receive OnTileReady / OnTileError (the UI thread).
    TTileDownloader(TTileCacheManager *ACache, int AWorkerCount,
                    HttpClient::Timeouts ATimeouts = HttpClient::Timeouts{10000, 15000});
    ~TTileDownloader();

    TTileDownloader(const TTileDownloader &) = delete;
    TTileDownloader &operator=(const TTileDownloader &) = delete;

    // True with the bytes when the cache has the tile; otherwise false, and the tile is queued
    // for download unless it is pending already. Never waits for the queue. A source with a Store
    // is answered from it alone: nothing is queued or cached, whatever the cache mode.
    bool Request(const TTileCoord &ATile, const TMapSource &ASource, int32_t APriority, QByteArray &AData);
    // The requests from now on are those of a new view: requests of older views whose tiles this
    // one does not ask for again are dropped before they are sent.
    quint64 BeginView() { return FQueue.NewView(); }
    void ClearQueue();
    void SetCacheMode(TCacheMode AMode) { FCacheMode = AMode; }
    TCacheMode CacheMode() const { return FCacheMode; }
    TTileCacheManager *Cache() const { return FCache; }

    int32_t Generation() const { return FQueue.Generation(); }
    int PendingCount() const { return FQueue.PendingCount(); }
    int QueuedCount() const { return FQueue.Count(); }
    int DroppedCount() const { return FQueue.DroppedCount(); }
    int WorkerCount() const { return FWorkerCount; }

    // the requester's handlers, called on the creating thread
    TTileReadyEvent OnTileReady;
    TTileErrorEvent OnTileError;

private:
    void DoTileReady(const TTileRequest &AReq, const QByteArray &AData, const QImage &APicture);   // worker threads
    void DoTileError(const TTileRequest &AReq, const QString &AMessage);  // worker threads
    void HandleTileReady(const TTileRequest &AReq, const QByteArray &AData, const QImage &APicture);
    void HandleTileError(const TTileRequest &AReq, const QString &AMessage);

    TTileCacheManager *FCache;
    TTileRequestQueue FQueue{kQueueCapacity};
    std::vector<std::unique_ptr<TDownloadWorker>> FWorkers;
    int FWorkerCount;
    TCacheMode FCacheMode = cmCacheThenInternet;
};
