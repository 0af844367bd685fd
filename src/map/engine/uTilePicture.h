#pragma once
// Tile pictures: the bytes of a tile decoded into the pixel format the map draws; a process-wide
// stock of picture buffers the map no longer shows, decoded into again; and the viewport's cache
// of decoded pictures (the tiles on screen apart, the rest least recently shown first out).
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSet>
#include <list>
#include <mutex>
#include <vector>

// The picture in the bytes of a tile, in one of the two formats the raster painter blits fastest:
// RGB32 when every pixel is opaque, ARGB32_Premultiplied otherwise. A null image when the bytes
// are not one whole picture: an unknown format, a broken stream, or a cut one (a PNG without its
// end, a JPEG without an end marker after its last scan; the JPEG decoder would fill the missing
// rows with grey).
// Any thread may call it; the buffer comes from the picture stock when it has one.
QImage DecodeTilePicture(const QByteArray &ABytes);

// Buffers of tile pictures nobody draws any more, kept for the next decode: a picture written
// into memory that was used before costs no page faults, a new 256 KB picture costs 64. Bounded,
// so the stock holds at most kCapacity tile-sized buffers (16 MiB) after the map is gone. Any
// thread may use it; its lock is held only inside its own calls.
class TPictureStock
{
public:
    static constexpr int kCapacity = 64;
    static constexpr int kTileSize = 256;

    static TPictureStock &Shared();

    // A picture of the given size in the given 32-bit format whose pixels are left over from
    // before, or a null image when the stock has none.
    QImage Take(const QSize &ASize, QImage::Format AFormat);
    // Keeps tile-sized 32-bit pictures nobody else holds, while there is room; drops the rest.
    void Give(QImage &&APicture);
    void Give(std::vector<QImage> &&APictures);
    int Count() const;
    void Clear();

private:
    mutable std::mutex FLock;
    std::vector<QImage> FSpare;
};

// The viewport's decoded pictures, keyed by TMapViewport::BitmapKey. The tiles on screen are kept
// apart and never dropped; the others wait in the order they left the screen (or arrived while
// off screen), and beyond the capacity the one that has been off screen longest goes first. Each
// picture remembers the bytes it was decoded from, so the same bytes are never decoded twice.
// Pictures dropped (trimmed, replaced, cleared, or with the cache) go to the picture stock.
// One plain lock, taken once per call; nothing is called out while it is held (the stock is
// given the dropped pictures after it is released).
class TTilePictureCache
{
public:
    TTilePictureCache() = default;
    ~TTilePictureCache();
    TTilePictureCache(const TTilePictureCache &) = delete;
    TTilePictureCache &operator=(const TTilePictureCache &) = delete;

    // The view changed: AKeys are on screen now. Sets AHeld[i] to whether the tile AKeys[i] has a
    // picture and APictures[i] to the picture (shared with the cache, or null). Pictures that left
    // the screen join the off-screen ones, newest last; the cache is then trimmed to ACapacity.
    void ShowOnly(const std::vector<quint64> &AKeys, int ACapacity, std::vector<bool> *AHeld = nullptr,
                  std::vector<QImage> *APictures = nullptr);
    // Stores (or replaces) the picture of a tile with the bytes it was decoded from, then trims.
    void Put(quint64 AKey, QImage APicture, const QByteArray &ABytes);
    // Whether the tile's picture was decoded from exactly these bytes.
    bool HoldsBytes(quint64 AKey, const QByteArray &ABytes) const;
    // The pictures of the given tiles (null where there is none), shared with the cache.
    std::vector<QImage> Pictures(const std::vector<quint64> &AKeys) const;
    void Clear();

    bool Has(quint64 AKey) const;
    int Count() const;
    int OffScreenCount() const;
    int Capacity() const;
    // The off-screen tiles, the next to be dropped first.
    std::vector<quint64> DropOrder() const;

private:
    struct TEntry {
        QImage Picture;
        QByteArray Bytes;
        bool OnScreen = false;
        std::list<quint64>::iterator Waiting;   // place among the off-screen ones, when not on screen
    };
    void trim(std::vector<QImage> &ADropped);   // caller holds FLock

    mutable std::mutex FLock;
    QHash<quint64, TEntry> FEntries;
    std::list<quint64> FOffScreen;   // off-screen tiles with pictures, longest off screen first
    std::vector<quint64> FScreenOrder;   // every tile on screen, with or without a picture ...
    QSet<quint64> FScreen;               // ... and the same to look up
    int FCapacity = 64;
};
