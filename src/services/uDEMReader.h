#pragma once
// Ground elevation: SRTM height files (".hgt", 1 or 3 arc-seconds) read into memory and
// interpolated bilinearly, and the five public elevation services asked one point at a time.
// TDEMTile is one height file; TDEMReader owns the tiles in load order, remembers every online
// answer for as long as it lives, samples profiles along polylines and sums them up.
//
// Threads: tiles are loaded on the user-interface thread before any background request starts
// and are only read afterwards. GetElevationOnline may run on any thread (several at once); the
// online cache and the provider settings are guarded by one lock, never held during a request.
// CancelRequests (any thread) ends requests in flight within about 50 ms and refuses later ones,
// so a closing window never waits for the network.
#include "uGeoMath.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

enum TDEMSource { dsLocalOnly, dsOnlineOnly, dsLocalThenOnline, dsOff };
enum TOnlineDEMProvider { odpOpenElevation, odpOpenTopoData, odpGoogle, odpHere, odpTomTom };
enum TDEMFormat { dfUnknown, dfHGT1, dfHGT3, dfGeoTIFF, dfTerrainRGB };

struct TElevationPoint
{
    double Distance = 0;                                           // metres from the profile's start
    double Elevation = std::numeric_limits<double>::quiet_NaN();   // metres; NaN: no data
    double Latitude = 0;
    double Longitude = 0;
};

struct TElevationStats
{
    double MinElevation = 0;
    double MaxElevation = 0;
    double TotalAscent = 0;
    double TotalDescent = 0;
    double StartElevation = 0;
    double EndElevation = 0;
};

class TDEMTile
{
public:
    // File lengths of the two SRTM grids (N × N big-endian signed 16-bit samples).
    static constexpr qint64 kHGT3Bytes = 1201LL * 1201 * 2;   // 2 884 802
    static constexpr qint64 kHGT1Bytes = 3601LL * 3601 * 2;   // 25 934 402
    static constexpr int16_t kVoid = -32768;

    TDEMTile() = default;

    // Reads an SRTM height file; the grid size comes from the file length, the south-west corner
    // from its name (N53E027, S34W071). False, with the tile left empty, for a missing or
    // unreadable file, any other length, or fewer bytes read than the length promised.
    bool LoadHGT(const QString &AFilePath);
    // GeoTIFF is not read: always false.
    bool LoadGeoTIFF(const QString &AFilePath);

    // Bilinear height in metres; where a neighbour is void, the first valid one of the four;
    // NaN outside the tile or when all four are void.
    double GetElevation(const TGeoPoint &P) const;
    bool Covers(const TGeoPoint &P) const;   // loaded and inside the grid (edges included)

    double West() const { return FWest; }
    double South() const { return FSouth; }
    double CellSize() const { return FCellSize; }
    int32_t NCols() const { return FNCols; }
    int32_t NRows() const { return FNRows; }
    TDEMFormat Format() const { return FFormat; }
    bool HasData() const { return !FData.empty(); }

private:
    friend class TDEMReader;
    bool InBounds(const TGeoPoint &P) const;
    double CellValue(int64_t ACol, int64_t ARow) const;
    double Interpolate(const TGeoPoint &P) const;   // P known to be in bounds
    void Clear();

    std::vector<int16_t> FData;   // row by row from the north, west to east within a row
    int32_t FNCols = 0;
    int32_t FNRows = 0;
    double FWest = 0;
    double FSouth = 0;
    double FCellSize = 0;
    TDEMFormat FFormat = dfUnknown;
    // derived when loaded: the northern and eastern edges, and samples per degree
    double FNorth = 0;
    double FEast = 0;
    double FPerDegree = 0;
};

class TDEMReader
{
public:
    static constexpr int kDefaultTimeoutMs = 10000;

    explicit TDEMReader(const QString &ACacheDir);
    ~TDEMReader();
    TDEMReader(const TDEMReader &) = delete;
    TDEMReader &operator=(const TDEMReader &) = delete;

    // One file into a new tile at the end of the list; false (nothing added) when it does not load.
    bool LoadHGT(const QString &AFilePath);
    // Every "*.hgt" directly in ADir, in name order; returns how many loaded (0 for no folder).
    int LoadDirectory(const QString &ADir);
    // File names (without folder) that the last LoadDirectory found but could not load.
    QStringList RefusedFiles() const { return FRefusedFiles; }

    // Local tiles, then remembered online answers; never the network. NaN with dsOff.
    double GetElevation(const TGeoPoint &P) const;
    // One service request (blocking, on any thread); NaN on any failure, which is not remembered.
    double GetElevationOnline(const TGeoPoint &P);
    bool HasDataAt(const TGeoPoint &P) const;

    void SetDEMSource(TDEMSource ASource) { FDEMSource = ASource; }
    TDEMSource DEMSource() const { return FDEMSource; }
    void SetOnlineProvider(TOnlineDEMProvider AProvider);
    TOnlineDEMProvider OnlineProvider() const;
    void SetAPIKey(const QString &AKey);
    // The longest wait for a service (connection and each silence of the answer).
    void SetTimeoutMs(int AMs) { FTimeoutMs = AMs; }
    // Any thread: requests in flight give NaN at once, later ones never start.
    void CancelRequests() { FCancelled = true; }
    bool RequestsCancelled() const { return FCancelled; }

    QList<TElevationPoint> SampleProfile(const QList<TGeoPoint> &APoints, int ASamples) const;
    QList<TElevationPoint> SampleProfileAuto(const QList<TGeoPoint> &APoints) const;
    static TElevationStats CalcStats(const QList<TElevationPoint> &AProfile);
    static TElevationPoint FindHighPoint(const QList<TElevationPoint> &AProfile);

    const std::vector<std::unique_ptr<TDEMTile>> &Tiles() const { return FTiles; }
    QString CacheDir() const { return FCacheDir; }

    // "53.900000,27.566667": the key of the online cache and the coordinates of every request.
    static QString CoordKey(const TGeoPoint &P);
    // Whether the provider cannot answer without an API key.
    static bool NeedsKey(TOnlineDEMProvider AProvider);
    // The request for a point; the key travels percent-encoded as one query value.
    static QUrl ProviderURL(TOnlineDEMProvider AProvider, const TGeoPoint &P, const QString &AKey);
    // The elevation in a service's JSON answer; NaN for anything but a number where it belongs.
    static double ParseProviderResponse(TOnlineDEMProvider AProvider, const QByteArray &ABody);

private:
    const TDEMTile *FindTile(const TGeoPoint &P) const;

    std::vector<std::unique_ptr<TDEMTile>> FTiles;
    QString FCacheDir;
    QStringList FRefusedFiles;
    mutable std::mutex FLock;                 // guards FOnlineCache, FOnlineProvider, FAPIKey
    QHash<QString, double> FOnlineCache;
    std::atomic<TDEMSource> FDEMSource{dsLocalThenOnline};
    TOnlineDEMProvider FOnlineProvider = odpOpenElevation;
    QString FAPIKey;
    std::atomic_int FTimeoutMs{kDefaultTimeoutMs};
    std::atomic_bool FCancelled{false};
};
