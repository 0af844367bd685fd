#include "uTilePicture.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Decoding

namespace {

bool isJpeg(const QByteArray &b)
{
    return b.size() >= 3 && uchar(b[0]) == 0xFF && uchar(b[1]) == 0xD8 && uchar(b[2]) == 0xFF;
}

// A JPEG decoder reaching the end of the data too early only warns and fills the rest with grey:
// a cut JPEG is told by its missing end marker. The end marker must follow the last start of a
// scan (inside the compressed data a 0xFF byte is always stuffed, so FF D9 and FF DA there are
// real markers; a thumbnail's markers in an earlier segment come before the main scan). Bytes an
// encoder or a server adds after the end marker are allowed, as decoders allow them.
bool endsAsWhole(const QByteArray &b)
{
    if (!isJpeg(b))
        return true;   // the PNG decoder itself refuses a stream cut before its end chunk
    const qsizetype scan = b.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    const qsizetype end = b.lastIndexOf(QByteArrayView("\xFF\xD9", 2));
    return scan >= 0 && end > scan;
}

bool allOpaque(const QImage &argb)
{
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

// The colours of a palette picture as 256 entries, the way Qt converts one: no table is a grey
// ramp, missing entries are opaque black.
QList<QRgb> fullColourTable(const QImage &indexed)
{
    QList<QRgb> table = indexed.colorTable();
    if (table.isEmpty()) {
        table.resize(256);
        for (int i = 0; i < 256; ++i)
            table[i] = qRgb(i, i, i);
    }
    const qsizetype known = table.size();
    table.resize(256);
    for (qsizetype i = known; i < 256; ++i)
        table[i] = 0xFF000000u;
    return table;
}

// Palette tiles (most PNG tile servers send them) are spread into a 32-bit picture from the
// stock rather than through a conversion that would allocate a new one.
QImage spreadPalette(const QImage &indexed)
{
    const QList<QRgb> table = fullColourTable(indexed);
    QImage out = TPictureStock::Shared().Take(indexed.size(), QImage::Format_ARGB32);
    if (out.isNull())
        out = QImage(indexed.size(), QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar *src = indexed.constScanLine(y);
        QRgb *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < indexed.width(); ++x)
            dst[x] = table[src[x]];
    }
    return out;
}

} // namespace

QImage DecodeTilePicture(const QByteArray &ABytes)
{
    if (ABytes.isEmpty() || !endsAsWhole(ABytes))
        return QImage();
    QBuffer buffer;
    buffer.setData(ABytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The reader decodes into a picture of the right size and format without allocating one.
    QImage picture;
    const QImage::Format coming = reader.imageFormat();
    if (coming == QImage::Format_RGB32 || coming == QImage::Format_ARGB32 || coming == QImage::Format_ARGB32_Premultiplied)
        picture = TPictureStock::Shared().Take(reader.size(), coming);
    // A failed read may leave a half-filled picture behind: only the answer counts.
    if (!reader.read(&picture) || picture.isNull()) {
        TPictureStock::Shared().Give(std::move(picture));
        return QImage();
    }
    if (picture.format() == QImage::Format_Indexed8) {
        QImage spread = spreadPalette(picture);
        if (spread.isNull())
            return QImage();
        picture = std::move(spread);
    }
    switch (picture.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    case QImage::Format_ARGB32:
        // opaque pixels are the same in both formats: only the label changes
        if (allOpaque(picture))
            picture.reinterpretAsFormat(QImage::Format_RGB32);
        else
            picture.convertTo(QImage::Format_ARGB32_Premultiplied);   // in place
        break;
    default: {
        const bool opaque = !picture.hasAlphaChannel() || allOpaque(picture.convertToFormat(QImage::Format_ARGB32));
        picture.convertTo(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        break;
    }
    }
    return picture;
}

// ---------------------------------------------------------------------------------------------
// Stock

TPictureStock &TPictureStock::Shared()
{
    static TPictureStock stock;
    return stock;
}

QImage TPictureStock::Take(const QSize &ASize, QImage::Format AFormat)
{
    if (ASize != QSize(kTileSize, kTileSize))
        return QImage();
    QImage picture;
    {
        std::lock_guard guard(FLock);
        if (FSpare.empty())
            return QImage();
        picture = std::move(FSpare.back());
        FSpare.pop_back();
    }
    // every picture in the stock is 32 bits deep: the new label needs no conversion
    picture.reinterpretAsFormat(AFormat);
    return picture;
}

void TPictureStock::Give(QImage &&APicture)
{
    if (APicture.size() != QSize(kTileSize, kTileSize) || APicture.depth() != 32 || !APicture.isDetached())
        return;
    std::lock_guard guard(FLock);
    if (int(FSpare.size()) < kCapacity)
        FSpare.push_back(std::move(APicture));
}

void TPictureStock::Give(std::vector<QImage> &&APictures)
{
    for (QImage &p : APictures)
        Give(std::move(p));
    APictures.clear();
}

int TPictureStock::Count() const
{
    std::lock_guard guard(FLock);
    return int(FSpare.size());
}

void TPictureStock::Clear()
{
    std::vector<QImage> gone;
    {
        std::lock_guard guard(FLock);
        gone.swap(FSpare);
    }
}

// ---------------------------------------------------------------------------------------------
// Picture cache

TTilePictureCache::~TTilePictureCache()
{
    Clear();
}

void TTilePictureCache::trim(std::vector<QImage> &ADropped)
{
    while (FEntries.size() > FCapacity && !FOffScreen.empty()) {
        auto it = FEntries.find(FOffScreen.front());
        FOffScreen.pop_front();
        if (it == FEntries.end())
            continue;
        ADropped.push_back(std::move(it->Picture));
        FEntries.erase(it);
    }
}

void TTilePictureCache::ShowOnly(const std::vector<quint64> &AKeys, int ACapacity, std::vector<bool> *AHeld,
                                 std::vector<QImage> *APictures)
{
    std::vector<QImage> dropped;
    {
        std::lock_guard guard(FLock);
        if (AHeld)
            AHeld->assign(AKeys.size(), false);
        if (APictures)
            APictures->assign(AKeys.size(), QImage());
        // Mostly the same tiles as before (a paint after a refresh, a pan within the same tiles):
        // then nothing moves between the screen and the off-screen list.
        const bool sameScreen = AKeys == FScreenOrder;
        QSet<quint64> screen;
        if (!sameScreen)
            screen.reserve(qsizetype(AKeys.size()));
        for (size_t i = 0; i < AKeys.size(); ++i) {
            const quint64 key = AKeys[i];
            if (!sameScreen)
                screen.insert(key);
            auto it = FEntries.find(key);
            if (it == FEntries.end())
                continue;
            if (AHeld)
                (*AHeld)[i] = !it->Picture.isNull();
            if (APictures)
                (*APictures)[i] = it->Picture;
            if (!it->OnScreen) {
                FOffScreen.erase(it->Waiting);
                it->OnScreen = true;
            }
        }
        if (!sameScreen) {
            // those that left the screen: now the most recent of the off-screen ones
            for (const quint64 key : FScreenOrder) {
                if (screen.contains(key))
                    continue;
                auto it = FEntries.find(key);
                if (it != FEntries.end() && it->OnScreen) {
                    it->OnScreen = false;
                    it->Waiting = FOffScreen.insert(FOffScreen.end(), key);
                }
            }
            FScreen = std::move(screen);
            FScreenOrder = AKeys;
        }
        FCapacity = ACapacity;
        trim(dropped);
    }
    TPictureStock::Shared().Give(std::move(dropped));
}

void TTilePictureCache::Put(quint64 AKey, QImage APicture, const QByteArray &ABytes)
{
    std::vector<QImage> dropped;
    {
        std::lock_guard guard(FLock);
        auto it = FEntries.find(AKey);
        if (it == FEntries.end()) {
            it = FEntries.insert(AKey, TEntry());
            it->OnScreen = FScreen.contains(AKey);
        } else {
            dropped.push_back(std::move(it->Picture));
            if (!it->OnScreen)
                FOffScreen.erase(it->Waiting);
        }
        it->Picture = std::move(APicture);
        it->Bytes = ABytes;
        if (!it->OnScreen)
            it->Waiting = FOffScreen.insert(FOffScreen.end(), AKey);
        trim(dropped);
    }
    TPictureStock::Shared().Give(std::move(dropped));
}

bool TTilePictureCache::HoldsBytes(quint64 AKey, const QByteArray &ABytes) const
{
    std::lock_guard guard(FLock);
    auto it = FEntries.constFind(AKey);
    if (it == FEntries.constEnd())
        return false;
    const QByteArray &held = it->Bytes;
    return held.size() == ABytes.size() && (held.constData() == ABytes.constData() || held == ABytes);
}

std::vector<QImage> TTilePictureCache::Pictures(const std::vector<quint64> &AKeys) const
{
    std::vector<QImage> out;
    out.reserve(AKeys.size());
    std::lock_guard guard(FLock);
    for (const quint64 key : AKeys) {
        auto it = FEntries.constFind(key);
        out.push_back(it == FEntries.constEnd() ? QImage() : it->Picture);
    }
    return out;
}

void TTilePictureCache::Clear()
{
    std::vector<QImage> dropped;
    {
        std::lock_guard guard(FLock);
        dropped.reserve(size_t(FEntries.size()));
        for (auto it = FEntries.begin(); it != FEntries.end(); ++it)
            dropped.push_back(std::move(it->Picture));
        FEntries.clear();
        FOffScreen.clear();
        FScreen.clear();
        FScreenOrder.clear();
    }
    TPictureStock::Shared().Give(std::move(dropped));
}

bool TTilePictureCache::Has(quint64 AKey) const
{
    std::lock_guard guard(FLock);
    auto it = FEntries.constFind(AKey);
    return it != FEntries.constEnd() && !it->Picture.isNull();
}

int TTilePictureCache::Count() const
{
    std::lock_guard guard(FLock);
    return int(FEntries.size());
}

int TTilePictureCache::OffScreenCount() const
{
    std::lock_guard guard(FLock);
    return int(FOffScreen.size());
}

int TTilePictureCache::Capacity() const
{
    std::lock_guard guard(FLock);
    return FCapacity;
}

std::vector<quint64> TTilePictureCache::DropOrder() const
{
    std::lock_guard guard(FLock);
    return std::vector<quint64>(FOffScreen.begin(), FOffScreen.end());
}
