#pragma once
// Downloading an area of the map ahead of time, for work without a network.
//
// An area is a latitude/longitude rectangle and a range of zooms; at each zoom it covers a block of
// tiles (two blocks when it crosses the 180th meridian). The job asks for every tile of those
// blocks through a downloader of its own (the tile downloader's workers: the same pause after each
// answer, the same user agent, only bytes that decode as a picture are stored) on the disk layers
// of the map's cache, so the map finds the tiles there afterwards, in the cache-only mode too.
// A tile already on disk is skipped without a request: a cancelled or failed job run again
// downloads only what is still missing.
//
// Everything here runs on the thread that created the job (the user-interface thread); the
// workers hand their answers back through the downloader's post target.
#include "PostTo.h"
#include "uGeoMath.h"
#include "uTileCache.h"
#include "uTileDownloader.h"
#include <QString>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>

// The tiles of one zoom in a block of columns X1..X2 and rows Y1..Y2 (both inclusive).
struct TTileRange
{
    int32_t Z = 0;
    int32_t X1 = 0, X2 = -1;
    int32_t Y1 = 0, Y2 = -1;

    qint64 Count() const { return X2 < X1 || Y2 < Y1 ? 0 : qint64(X2 - X1 + 1) * (Y2 - Y1 + 1); }
};

// What a job has done so far. Skipped: already on disk, not requested.
struct TAreaProgress
{
    qint64 Total = 0;
    qint64 Skipped = 0;
    qint64 Downloaded = 0;
    qint64 Failed = 0;
    qint64 Done() const { return Skipped + Downloaded + Failed; }
};

enum TAreaOutcome { aoRunning, aoCompleted, aoCancelled, aoStopped };

class TAreaDownload
{
public:
    // Sources whose operators forbid bulk downloading get no more than this many tiles per job.
    static constexpr qint64 kPolicyTileLimit = 20000;
    // Answers waiting at most at once (well under the downloader's queue, which then never drops).
    static constexpr int kWindow = 32;
    // Failures in a row after which the job stops (the network or the server is gone).
    static constexpr int kMaxFailuresInRow = 20;
    // Typical tile sizes when the cache holds none of the source yet (raster map tiles of
    // 256 x 256: PNG street maps 10-30 KB, JPEG imagery 15-40 KB).
    static constexpr qint64 kTypicalPngBytes = 20 * 1024;
    static constexpr qint64 kTypicalJpgBytes = 25 * 1024;

    // ABounds: North > South; West > East means the rectangle crosses the 180th meridian.
    // Latitudes beyond the Mercator limit are clamped to it. Zooms are clamped to 0..24 and put
    // in order. An invalid rectangle (North <= South, West == East, values out of range) gives none.
    static QVector<TTileRange> TileRanges(const TGeoBounds &ABounds, int AZoomFrom, int AZoomTo);
    static bool IsValidArea(const TGeoBounds &ABounds);
    // The area between a view's north-west and south-east corners, whose longitudes may run past
    // ±180° (a view that shows the meridian) and latitudes past the Mercator limit: longitudes
    // wrapped (West > East when the view crosses 180°; the whole circle when it is that wide),
    // latitudes clamped.
    static TGeoBounds ViewArea(const TGeoPoint &ANorthWest, const TGeoPoint &ASouthEast);
    static qint64 TileCount(const QVector<TTileRange> &ARanges);

    // The mean size of the source's tiles in the cache (up to ASample files looked at), or the
    // typical size of its format when the cache has none. *AFromCache tells which.
    static qint64 AverageTileBytes(TTileCacheManager *ACache, const TMapSource &ASource, bool *AFromCache = nullptr,
                                   int ASample = 200);

    // "12 345" (thousands apart by a no-break space) and sizes as "850 КБ", "3,4 МБ", "1 250 МБ"
    // (no-break spaces too: a number never breaks across lines).
    static QString CountText(qint64 AValue);
    static QString SizeText(qint64 ABytes);

    // Whether the source's operator forbids bulk downloading; AReason gets why, in Russian.
    static bool BulkDownloadForbidden(const TMapSource &ASource, QString *AReason = nullptr);
    // Empty when ACount tiles of the source may be downloaded, otherwise the refusal to show.
    static QString PolicyRefusal(const TMapSource &ASource, qint64 ACount);

    // ACache: the map's cache; the job writes to its disk layers only. AWorkers: download threads.
    TAreaDownload(TTileCacheManager *ACache, const TMapSource &ASource, const QVector<TTileRange> &ARanges,
                  int AWorkers = 2, HttpClient::Timeouts ATimeouts = HttpClient::Timeouts{10000, 15000});
    ~TAreaDownload();
    TAreaDownload(const TAreaDownload &) = delete;
    TAreaDownload &operator=(const TAreaDownload &) = delete;

    // Refuses (returns the message, does not start) what PolicyRefusal refuses, or when the cache
    // has no disk layer. Otherwise starts and returns an empty string.
    QString Start();
    // Sets the flag; the job stops requesting, abandons the downloads under way and reports
    // aoCancelled from the event loop.
    void Cancel();

    TAreaProgress Progress() const { return FProgress; }
    TAreaOutcome Outcome() const { return FOutcome; }
    QString LastError() const { return FLastError; }
    bool IsRunning() const { return FOutcome == aoRunning && FDownloader != nullptr; }

    // Called on the creating thread: after each tile, and once at the end.
    std::function<void(const TAreaProgress &)> OnProgress;
    std::function<void(TAreaOutcome, const TAreaProgress &)> OnFinished;

private:
    bool OnDisk(const TTileCoord &ATile) const;
    bool NextTile(TTileCoord &ATile);
    void Feed();
    void TileAnswered(bool AOk, const QString &AError);
    void Finish(TAreaOutcome AOutcome);

    TTileCacheManager FDiskCache;   // the disk layers of the map's cache
    std::vector<std::shared_ptr<TDiskTileCache>> FDisks;
    TMapSource FSource;
    QVector<TTileRange> FRanges;
    int FWorkers;
    HttpClient::Timeouts FTimeouts;
    std::unique_ptr<TTileDownloader> FDownloader;
    TPostTarget FSelf;
    std::atomic_bool FCancel{false};
    bool FFeedPosted = false;
    TAreaProgress FProgress;
    TAreaOutcome FOutcome = aoRunning;
    QString FLastError;
    int FOutstanding = 0;
    int FFailuresInRow = 0;
    // the next tile: range, column, row
    int FRange = 0;
    int32_t FX = 0, FY = 0;
    bool FStarted = false;
};
