/*
 * A cache of tile bytes in layers. TMemoryTileCache keeps recent tiles in memory and evicts the
 * least recently used one, and TDiskTileCache keeps each tile in its own file under a root folder.
 * TTileCacheManager builds one key from the source folder and the tile, asks its layers in the
 * order they were added, and copies a hit from a later layer into the first. Put, Invalidate and
 * ClearAll go to every layer. Each layer guards its own state with its own mutex, and the manager
 * counts hits and misses for HitRatio.
 */
#include "uTileCache.h"
#include "AppInfo.h"
#include "FileErrors.h"
#include "AppPaths.h"
#include "AtomicFile.h"
#include "MapErrors.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

// ---------------------------------------------------------------------------------------------
// Memory layer

TMemoryTileCache::TMemoryTileCache(int32_t AMaxItems, int32_t AMaxMB)
    : FMaxItems(AMaxItems), FMaxBytes(int64_t(AMaxMB) * 1048576)
{
    // Reserves room for AMaxItems entries; a negative limit reserves nothing.
    FEntries.reserve(std::max(0, AMaxItems));
}

bool TMemoryTileCache::TryGet(const QString &AKey, QByteArray &AData)
{
    // A hit stamps the entry with the next counter value, which is what EvictOldest compares.
    std::lock_guard guard(FLock);
    auto it = FEntries.find(AKey);
    if (it == FEntries.end()) {
        AData = QByteArray();
        return false;
    }
    it->LastUsed = ++FUseCounter;
    AData = it->Data;
    return true;
}

void TMemoryTileCache::Put(const QString &AKey, const QByteArray &AData)
{
    std::lock_guard guard(FLock);
    // Room is made before inserting. Eviction runs while the count is at the limit or the new
    // bytes would pass the byte limit, and stops once the map is empty, so a single tile larger
    // than the limit is still stored. If the old entry for AKey is itself evicted, the lookup
    // below misses and its bytes are not subtracted twice.
    while ((FEntries.size() >= FMaxItems || FCurrentBytes + AData.size() > FMaxBytes) && !FEntries.isEmpty())
        EvictOldest();
    auto it = FEntries.find(AKey);
    if (it != FEntries.end())
        FCurrentBytes -= it->SizeBytes;
    TMemCacheEntry e;
    e.Data = AData;
    e.LastUsed = ++FUseCounter;
    e.SizeBytes = int32_t(AData.size());
    FEntries.insert(AKey, e);
    FCurrentBytes += e.SizeBytes;
}

// Every caller here already holds FLock, and this method takes no lock itself. It scans linearly
// for the smallest LastUsed, and on an empty map it does nothing.
void TMemoryTileCache::EvictOldest()
{
    auto oldest = FEntries.end();
    for (auto it = FEntries.begin(); it != FEntries.end(); ++it) {
        if (oldest == FEntries.end() || it->LastUsed < oldest->LastUsed)
            oldest = it;
    }
    if (oldest == FEntries.end())
        return;
    FCurrentBytes -= oldest->SizeBytes;
    FEntries.erase(oldest);
}

void TMemoryTileCache::Invalidate(const QString &AKey)
{
    std::lock_guard guard(FLock);
    auto it = FEntries.find(AKey);
    if (it == FEntries.end())
        return;
    FCurrentBytes -= it->SizeBytes;
    FEntries.erase(it);
}

void TMemoryTileCache::Clear()
{
    std::lock_guard guard(FLock);
    FEntries.clear();
    FCurrentBytes = 0;
}

QString TMemoryTileCache::GetName() const { return LayerName(); }

void TMemoryTileCache::SetMaxItems(int32_t AMaxItems)
{
    std::lock_guard guard(FLock);
    FMaxItems = AMaxItems;
    // Shrinking the limit evicts at once, oldest first.
    while (FEntries.size() > FMaxItems && !FEntries.isEmpty())
        EvictOldest();
}

void TMemoryTileCache::SetMaxBytes(int64_t AMaxBytes)
{
    std::lock_guard guard(FLock);
    FMaxBytes = AMaxBytes;
    while (FCurrentBytes > FMaxBytes && !FEntries.isEmpty())
        EvictOldest();
}

int TMemoryTileCache::ItemCount() const
{
    std::lock_guard guard(FLock);
    return int(FEntries.size());
}

int64_t TMemoryTileCache::UsedBytes() const
{
    std::lock_guard guard(FLock);
    return FCurrentBytes;
}

int32_t TMemoryTileCache::MaxItems() const
{
    std::lock_guard guard(FLock);
    return FMaxItems;
}

int64_t TMemoryTileCache::MaxBytes() const
{
    std::lock_guard guard(FLock);
    return FMaxBytes;
}

// ---------------------------------------------------------------------------------------------
// Disk layer

TDiskTileCache::TDiskTileCache(const QString &ACacheDir)
    : FCacheDir(ACacheDir)
{
    // If the folder cannot be created, construction ends with an error.
    if (!QDir(FCacheDir).exists() && !QDir().mkpath(FCacheDir))
        throw EMapEngineError(QStringLiteral("Не удалось создать папку кэша плиток «%1».")
                                  .arg(QDir::toNativeSeparators(FCacheDir)));
}

QString TDiskTileCache::DefaultRoot()
{
    return QDir(AppPaths::tempDir()).filePath(AppInfo::FolderName() + QStringLiteral("/TileCache"));
}

QString TDiskTileCache::KeyToPath(const QString &AKey) const
{
    const QStringList parts = AKey.split(QLatin1Char('/'));
    // Four or more parts map to nested folders, and only the first four are used: "s/10/5/7"
    // becomes s/10/5/7.tile. Fewer parts give one flat file, so "a/b" becomes a_b.tile.
    if (parts.size() >= 4) {
        return QDir(FCacheDir).filePath(parts[0] + QLatin1Char('/') + parts[1] + QLatin1Char('/') + parts[2]
                                        + QLatin1Char('/') + parts[3] + QStringLiteral(".tile"));
    }
    QString flat = AKey;
    flat.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir(FCacheDir).filePath(flat + QStringLiteral(".tile"));
}

bool TDiskTileCache::EnsureDirectory(const QString &APath)
{
    const QString dir = QFileInfo(APath).absolutePath();
    // True when the folder is already there or was created.
    return QDir(dir).exists() || QDir().mkpath(dir);
}

bool TDiskTileCache::TryGet(const QString &AKey, QByteArray &AData)
{
    // Cleared first, so every false return leaves AData empty.
    AData = QByteArray();
    const QString path = KeyToPath(AKey);
    // The path is computed outside the lock; only the file access is serialised.
    std::lock_guard guard(FLock);
    QFile f(path);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly)) {
        // A file that will not open, or that reads short, is deleted, so the next lookup misses
        // and the tile is fetched again rather than failing each time.
        QFile::remove(path);
        return false;
    }
    const qint64 size = f.size();
    QByteArray data(size, Qt::Uninitialized);
    // A zero-length file skips the read and counts as a hit with empty data.
    if (size > 0 && f.read(data.data(), size) != size) {
        f.close();
        QFile::remove(path);
        return false;
    }
    AData = data;
    return true;
}

void TDiskTileCache::Put(const QString &AKey, const QByteArray &AData)
{
    // Empty data is not stored, so Put never creates a zero-length tile.
    if (AData.isEmpty())
        return;
    const QString path = KeyToPath(AKey);
    {
        std::lock_guard guard(FLock);
        // Only the folder creation runs under the lock.
        if (!EnsureDirectory(path))
            return;
    }
    // Through a temporary file beside the tile and one rename: a crash or a full disk never
    // leaves a cut tile, and a reader sees the old tile or the new one. That is also why the
    // write itself runs outside the lock: flushing a file to disk takes milliseconds, and the
    // lookups of the UI thread must not queue behind it.
    atomicWrite(path, AData);
}

void TDiskTileCache::Invalidate(const QString &AKey)
{
    const QString path = KeyToPath(AKey);
    std::lock_guard guard(FLock);
    QFile f(path);
    // A missing file is fine; a file that exists but cannot be removed raises EMapEngineError with
    // the reason.
    if (f.exists() && !f.remove())
        throw EMapEngineError(QStringLiteral("Не удалось удалить файл «%1»: %2")
                                  .arg(QDir::toNativeSeparators(path), FileErrors::reason(f, path, true)));
}

void TDiskTileCache::Clear()
{
    std::lock_guard guard(FLock);
    QDir root(FCacheDir);
    if (!root.exists())
        return;
    // Removes the root itself and then makes it again, empty, so later Puts find the folder.
    root.removeRecursively();
    QDir().mkpath(FCacheDir);
}

QString TDiskTileCache::GetName() const
{
    // SetDiskCacheLimits finds this layer by the "Disk Cache" start of this name.
    return QStringLiteral("Disk Cache (") + FCacheDir + QLatin1Char(')');
}

int64_t TDiskTileCache::CacheSizeBytes() const
{
    // Counts only .tile files, in every subfolder, and unlike TrimToSize it takes no lock.
    if (!QDir(FCacheDir).exists())
        return 0;
    int64_t total = 0;
    QDirIterator it(FCacheDir, {QStringLiteral("*.tile")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

void TDiskTileCache::TrimToSize(int32_t AMaxMB)
{
    namespace fs = std::filesystem;
    // Example: AMaxMB 1 gives 1 048 576 bytes.
    const int64_t limit = int64_t(AMaxMB) * 1048576;
    struct TFileItem {
        fs::path Path;
        fs::file_time_type Written;
        int64_t Size;
    };
    std::lock_guard guard(FLock);
    // One walk reads each tile's size and write time. The times are only compared with each
    // other, so they stay in the file system's own clock: no conversion to any time zone.
    std::vector<TFileItem> files;
    int64_t total = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(fs::path(FCacheDir.toStdU16String()), fs::directory_options::skip_permission_denied, ec);
    // An error while walking ends the walk, and the files listed until then are still trimmed.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::directory_entry &e = *it;
        std::error_code fileError;
        // Files whose size or write time cannot be read are left out of the total and never
        // deleted.
        if (!e.is_regular_file(fileError) || e.path().extension() != ".tile")
            continue;
        const auto size = e.file_size(fileError);
        if (fileError)
            continue;
        const auto written = e.last_write_time(fileError);
        if (fileError)
            continue;
        files.push_back({e.path(), written, int64_t(size)});
        total += int64_t(size);
    }
    // Nothing is removed while the total is within the limit.
    if (total <= limit)
        return;
    // oldest write first; files with equal times keep their listing order
    std::stable_sort(files.begin(), files.end(),
                     [](const TFileItem &a, const TFileItem &b) { return a.Written < b.Written; });
    for (const TFileItem &f : files) {
        if (total <= limit)
            break;
        // Example: with a 1 MB limit and files of 600, 500 and 400 KB, oldest first, removing the
        // 600 KB file leaves 900 KB and the loop stops.
        total -= f.Size;
        fs::remove(f.Path, ec);
    }
}

// ---------------------------------------------------------------------------------------------
// Manager

QString TTileCacheManager::MakeKey(const TTileCoord &ATile, const QString &ASourceDir)
{
    // The source folder comes first, so KeyToPath puts each source's tiles in a folder of its own.
    return ASourceDir + QLatin1Char('/') + ATile.ToKey();
}

void TTileCacheManager::AddLayer(ITileCacheLayerPtr ALayer)
{
    // A null layer is ignored.
    if (ALayer)
        FLayers.push_back(std::move(ALayer));
}

bool TTileCacheManager::TryGet(const TTileCoord &ATile, const QString &ASourceDir, QByteArray &AData)
{
    AData = QByteArray();
    const QString key = MakeKey(ATile, ASourceDir);
    for (size_t i = 0; i < FLayers.size(); ++i) {
        QByteArray data;
        if (FLayers[i]->TryGet(key, data)) {
            ++FHits;
            // Promotion goes only to the first layer; any layers between it and the hit are not
            // filled.
            if (i > 0)
                FLayers.front()->Put(key, data);   // a lower-layer hit is promoted to the first
            AData = data;
            return true;
        }
    }
    ++FMisses;
    return false;
}

void TTileCacheManager::Put(const TTileCoord &ATile, const QString &ASourceDir, const QByteArray &AData)
{
    const QString key = MakeKey(ATile, ASourceDir);
    // Every layer gets the bytes, in order, and the disk layer skips empty data.
    for (const auto &layer : FLayers)
        layer->Put(key, AData);
}

void TTileCacheManager::Invalidate(const TTileCoord &ATile, const QString &ASourceDir)
{
    const QString key = MakeKey(ATile, ASourceDir);
    for (const auto &layer : FLayers)
        layer->Invalidate(key);
}

void TTileCacheManager::ClearAll()
{
    for (const auto &layer : FLayers)
        layer->Clear();
}

void TTileCacheManager::SetMemoryCacheLimits(int32_t AMaxItems, int32_t AMaxMB)
{
    for (const auto &layer : FLayers) {
        // The first layer with the memory layer's name decides. If it is not a TMemoryTileCache,
        // nothing is changed and no later layer is tried.
        if (layer->GetName() == TMemoryTileCache::LayerName()) {
            auto *mem = dynamic_cast<TMemoryTileCache *>(layer.get());
            if (!mem)
                return;
            mem->SetMaxItems(AMaxItems);
            // Megabytes become bytes: 64 becomes 67 108 864.
            mem->SetMaxBytes(int64_t(AMaxMB) * 1048576);
            return;
        }
    }
}

void TTileCacheManager::SetDiskCacheLimits(int32_t AMaxMB)
{
    for (const auto &layer : FLayers) {
        // Only the first layer whose name starts this way is considered.
        if (layer->GetName().startsWith(QStringLiteral("Disk Cache"))) {
            if (auto *disk = dynamic_cast<TDiskTileCache *>(layer.get()))
                disk->SetMaxMB(AMaxMB);
            return;
        }
    }
}

double TTileCacheManager::HitRatio() const
{
    const int64_t h = FHits.load();
    const int64_t m = FMisses.load();
    // 0 before any lookup; 3 hits and 1 miss give 0.75.
    return h + m == 0 ? 0.0 : double(h) / double(h + m);
}
