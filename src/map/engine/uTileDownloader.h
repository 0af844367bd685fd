#pragma once
// Tile sources and the background tile downloader.
//
// The downloader answers a request at once from the tile cache when it can; otherwise it queues
// the request for a few worker threads, each with its own HTTP client, which download the tile,
// store it in the cache and report it to the thread that created the downloader (the UI thread)
// through queued calls. Raising the generation (ClearQueue) drops every request queued before.
#include "HttpClient.h"
#include "PostTo.h"
#include "uGeoMath.h"
#include "uTileCache.h"
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <mutex>
#include <QString>
#include <QThread>
#include <condition_variable>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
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
    int32_t Priority = 0;
    int32_t Generation = 0;
};

// ASourceDir is the CacheDir of the source the tile was downloaded for: a tile that was on its
// way when the source changed arrives with the old source's directory, so the requester can
// tell it apart (the tile is cached under its own source either way).
using TTileReadyEvent = std::function<void(const TTileCoord &ATile, const QByteArray &AData, const QString &ASourceDir)>;
using TTileErrorEvent = std::function<void(const TTileCoord &ATile, const QString &AError)>;

// Bounded blocking first-in-first-out queue of requests.
class TTileRequestQueue
{
public:
    enum PopResult { prOk, prTimeout, prShutdown };

    explicit TTileRequestQueue(int ACapacity = 512) : FCapacity(ACapacity) {}

    bool Push(const TTileRequest &AItem);              // waits while full; false after shutdown
    PopResult Pop(TTileRequest &AItem, int ATimeoutMs);
    void Shutdown();
    int Count() const;
    int Capacity() const { return FCapacity; }

private:
    const int FCapacity;
    mutable std::mutex FLock;
    std::condition_variable FNotEmpty;
    std::condition_variable FNotFull;
    std::deque<TTileRequest> FItems;
    bool FShutdown = false;
};


class TDownloadWorker : public QThread
{
public:
    using ReadyHandler = std::function<void(const TTileRequest &, const QByteArray &)>;
    using ErrorHandler = std::function<void(const TTileRequest &, const QString &)>;

    TDownloadWorker(TTileRequestQueue *AQueue, TTileCacheManager *ACache, const std::atomic<int32_t> *AGeneration,
                    ReadyHandler AOnReady, ErrorHandler AOnError, HttpClient::Timeouts ATimeouts);

    void Terminate();   // asks the loop to end and abandons a download in progress

protected:
    void run() override;

private:
    void loop();

    TTileRequestQueue *FQueue;
    TTileCacheManager *FCache;
    const std::atomic<int32_t> *FGeneration;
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

    bool Request(const TTileCoord &ATile, const TMapSource &ASource, int32_t APriority, QByteArray &AData);
    void ClearQueue();
    void SetCacheMode(TCacheMode AMode) { FCacheMode = AMode; }
    TCacheMode CacheMode() const { return FCacheMode; }
    TTileCacheManager *Cache() const { return FCache; }

    int32_t Generation() const { return FGeneration.load(); }
    int PendingCount() const;
    int QueuedCount() const { return FQueue.Count(); }
    int WorkerCount() const { return FWorkerCount; }

    // the requester's handlers, called on the creating thread
    TTileReadyEvent OnTileReady;
    TTileErrorEvent OnTileError;

private:
    void DoTileReady(const TTileRequest &AReq, const QByteArray &AData);   // worker threads
    void DoTileError(const TTileRequest &AReq, const QString &AMessage);  // worker threads
    void HandleTileReady(const TTileRequest &AReq, const QByteArray &AData);
    void HandleTileError(const TTileRequest &AReq, const QString &AMessage);
    void ReleasePending(const TTileRequest &AReq);

    TTileCacheManager *FCache;
    TTileRequestQueue FQueue{kQueueCapacity};
    std::vector<std::unique_ptr<TDownloadWorker>> FWorkers;
    QHash<QString, bool> FPending;
    mutable std::mutex FPendLock;
    int FWorkerCount;
    std::atomic<int32_t> FGeneration{0};
    TCacheMode FCacheMode = cmCacheThenInternet;
};
