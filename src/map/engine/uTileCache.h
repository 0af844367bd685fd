#pragma once
// Tile cache: the raw bytes of map tiles (the PNG or JPEG body exactly as the server sent it),
// kept in a stack of layers behind one manager: a bounded least-recently-used memory layer in
// front of a disk layer that grows until it is trimmed. Every layer serialises its own operations
// with its own lock; the manager itself has none (its layer list is fixed after construction).
#include "uGeoMath.h"
#include <QByteArray>
#include <QHash>
#include <mutex>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

// One layer of the cache. Keys are opaque strings "<source dir>/<z>/<x>/<y>" built by the manager.
class ITileCacheLayer
{
public:
    virtual ~ITileCacheLayer() = default;
    virtual bool TryGet(const QString &AKey, QByteArray &AData) = 0;   // false and empty data on a miss
    virtual void Put(const QString &AKey, const QByteArray &AData) = 0; // stores or replaces
    virtual void Invalidate(const QString &AKey) = 0;
    virtual void Clear() = 0;
    virtual QString GetName() const = 0;
};

using ITileCacheLayerPtr = std::shared_ptr<ITileCacheLayer>;

struct TMemCacheEntry
{
    QByteArray Data;          // shared with callers, never copied
    // When the entry was last stored or hit, on the layer's own use counter rather than the clock:
    // a clock ticks too coarsely to order the many uses of one millisecond, and ties would let
    // eviction throw out a tile that was just used.
    quint64 LastUsed = 0;
    int32_t SizeBytes = 0;
};

class TMemoryTileCache : public ITileCacheLayer
{
public:
    TMemoryTileCache(int32_t AMaxItems, int32_t AMaxMB);

    bool TryGet(const QString &AKey, QByteArray &AData) override;
    void Put(const QString &AKey, const QByteArray &AData) override;
    void Invalidate(const QString &AKey) override;
    void Clear() override;
    QString GetName() const override;

    void SetMaxItems(int32_t AMaxItems);
    void SetMaxBytes(int64_t AMaxBytes);

    int ItemCount() const;
    int64_t UsedBytes() const;
    int32_t MaxItems() const;
    int64_t MaxBytes() const;

    static QString LayerName() { return QStringLiteral("Memory LRU Cache"); }

private:
    void EvictOldest();   // caller holds FLock

    mutable std::mutex FLock;
    QHash<QString, TMemCacheEntry> FEntries;
    int32_t FMaxItems = 0;
    int64_t FMaxBytes = 0;
    int64_t FCurrentBytes = 0;
    quint64 FUseCounter = 0;
};

class TDiskTileCache : public ITileCacheLayer
{
public:
    // Creates the root with all missing parents; throws EMapEngineError when
    // it cannot be created.
    explicit TDiskTileCache(const QString &ACacheDir);

    bool TryGet(const QString &AKey, QByteArray &AData) override;
    void Put(const QString &AKey, const QByteArray &AData) override;
    void Invalidate(const QString &AKey) override;   // throws EMapEngineError when a file cannot be deleted
    void Clear() override;
    QString GetName() const override;

    int64_t CacheSizeBytes() const;
    void TrimToSize(int32_t AMaxMB);
    void SetMaxMB(int32_t AMaxMB) { TrimToSize(AMaxMB); }

    QString CacheDir() const { return FCacheDir; }
    QString KeyToPath(const QString &AKey) const;

    static QString DefaultRoot();   // <temporary folder>/Kelvora/TileCache

private:
    static bool EnsureDirectory(const QString &APath);

    QString FCacheDir;
    mutable std::mutex FLock;
};

class TTileCacheManager
{
public:
    TTileCacheManager() = default;

    void AddLayer(ITileCacheLayerPtr ALayer);
    bool TryGet(const TTileCoord &ATile, const QString &ASourceDir, QByteArray &AData);
    void Put(const TTileCoord &ATile, const QString &ASourceDir, const QByteArray &AData);
    void Invalidate(const TTileCoord &ATile, const QString &ASourceDir);
    void ClearAll();
    void SetMemoryCacheLimits(int32_t AMaxItems, int32_t AMaxMB);
    void SetDiskCacheLimits(int32_t AMaxMB);
    double HitRatio() const;

    int32_t HitCount() const { return FHits.load(); }
    int32_t MissCount() const { return FMisses.load(); }
    const std::vector<ITileCacheLayerPtr> &Layers() const { return FLayers; }

    static QString MakeKey(const TTileCoord &ATile, const QString &ASourceDir);

private:
    std::vector<ITileCacheLayerPtr> FLayers;
    std::atomic<int32_t> FHits{0};
    std::atomic<int32_t> FMisses{0};
};
