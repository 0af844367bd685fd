#include "uMapViewport.h"
#include "MapDraw.h"
#include <QFontMetricsF>

#include "MapErrors.h"
#include "Numbers.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kTileSize = 256.0;
constexpr int kMinZoom = 1;
constexpr int kMaxZoom = 19;
// The picture cache keeps a few screens' worth of tiles while the user pans at one zoom.
constexpr int kMinBitmapCapacity = 64;
constexpr int kScreensKept = 3;

int tileIndex(double v, int n)
{
    const double t = std::trunc(v);
    if (!(t >= 0))   // also NaN
        return 0;
    if (t > n - 1)
        return n - 1;
    return int(t);
}

const QColor kBackground(0xD3, 0xD3, 0xD3);
const QColor kPlaceholderFill(0xF5, 0xF5, 0xF5);
const QColor kPlaceholderLine(0xC0, 0xC0, 0xC0);

TMapSource defaultSource()
{
    return MapSourceTable().value(mstOSMStandard);
}

} // namespace

TMapViewport::TMapViewport(TTileDownloader *ADownloader)
    : FDownloader(ADownloader), FSource(defaultSource())
{
    FState.Center = TGeoPoint::Create(55.7558, 37.6173);
    FState.Zoom = 10;
    FState.Rotation = 0;
    FState.ScreenSize = QSizeF(800, 600);
    if (FDownloader) {
        FDownloader->OnTileReady = [this](const TTileCoord &t, const QByteArray &d, const QImage &p,
                                          const QString &sourceDir) { TileArrivedFrom(t, d, p, sourceDir); };
        FDownloader->OnTileError = [this](const TTileCoord &t, const QString &e) { TileFailed(t, e); };
    }
}

TMapViewport::~TMapViewport()
{
    if (FDownloader) {
        FDownloader->OnTileReady = nullptr;
        FDownloader->OnTileError = nullptr;
    }
}

// ---------------------------------------------------------------- projection

QPointF TMapViewport::GeoToScreen(const TGeoPoint &APoint) const
{
    // Double precision throughout: single precision leaves 1/32 of a tile (8 pixels) at zoom 19,
    // which would open seams between tiles and make overlays jump while panning.
    const TTilePos p = GeoToTilePos(APoint, FState.Zoom);
    const TTilePos c = GeoToTilePos(FState.Center, FState.Zoom);
    return QPointF((p.X - c.X) * kTileSize + FState.ScreenSize.width() / 2.0,
                   (p.Y - c.Y) * kTileSize + FState.ScreenSize.height() / 2.0);
}

TGeoPoint TMapViewport::ScreenToGeo(const QPointF &AScreen) const
{
    const TTilePos c = GeoToTilePos(FState.Center, FState.Zoom);
    return TilePosToGeo(c.X + (AScreen.x() - FState.ScreenSize.width() / 2.0) / kTileSize,
                        c.Y + (AScreen.y() - FState.ScreenSize.height() / 2.0) / kTileSize, FState.Zoom);
}

QRectF TMapViewport::TileScreenRect(const TTileCoord &ATile) const
{
    // The tile's north-west corner on screen: the same point GeoToScreen(TileToGeo(tile)) gives,
    // without the round trip through degrees.
    const TTilePos c = GeoToTilePos(FState.Center, ATile.Z);
    return QRectF((ATile.X - c.X) * kTileSize + FState.ScreenSize.width() / 2.0,
                  (ATile.Y - c.Y) * kTileSize + FState.ScreenSize.height() / 2.0, kTileSize, kTileSize);
}

// ---------------------------------------------------------------- tiles

QVector<TVisibleTile> TMapViewport::GetVisibleTiles()
{
    return visibleTiles(nullptr);
}

QVector<TVisibleTile> TMapViewport::visibleTiles(std::vector<QImage> *APictures)
{
    const int z = FState.Zoom;
    const int n = 1 << z;
    const double w = FState.ScreenSize.width(), h = FState.ScreenSize.height();
    // The corners through ScreenToGeo and GeoToTile, done in tile units directly.
    auto cornerTile = [&](double sx, double sy) {
        const TGeoPoint g = ScreenToGeo(QPointF(sx, sy));
        const TTilePos t = GeoToTilePos(g, z);
        return std::pair<int, int>(tileIndex(t.X, n), tileIndex(t.Y, n));
    };
    const auto [x1, y1] = cornerTile(0, 0);
    const auto [x2, y2] = cornerTile(w, h);
    const int minX = std::max(0, x1 - 1), minY = std::max(0, y1 - 1);
    const int maxX = std::min(n - 1, x2 + 1), maxY = std::min(n - 1, y2 + 1);
    const int midX = (minX + maxX) / 2, midY = (minY + maxY) / 2;

    QVector<TVisibleTile> result;
    std::vector<quint64> keys;
    if (maxX >= minX && maxY >= minY) {
        result.reserve((maxX - minX + 1) * (maxY - minY + 1));
        keys.reserve(size_t(result.capacity()));
    }
    for (int y = minY; y <= maxY; ++y) {
        for (int x = minX; x <= maxX; ++x) {
            TVisibleTile vt;
            vt.Tile = TTileCoord::Create(x, y, z);
            vt.DestRect = TileScreenRect(vt.Tile);
            vt.Priority = std::abs(x - midX) + std::abs(y - midY);
            result.append(vt);
            keys.push_back(BitmapKey(vt.Tile));
        }
    }
    FLastVisibleCount = result.size();
    // These tiles are on screen now; the pictures of those that left wait among the off-screen ones.
    std::vector<bool> held;
    FPictures.ShowOnly(keys, BitmapCapacity(), &held, APictures);
    if (FDownloader) {
        // A tile whose picture is held needs nothing from the downloader: asking would only hand
        // back bytes that are already decoded (and on a pan step, for every tile on screen, cost
        // a cache look-up each). The others are this view's requests, nearest the middle first.
        FDownloader->BeginView();
        for (int i = 0; i < result.size(); ++i) {
            if (held[size_t(i)])
                continue;
            TVisibleTile &vt = result[i];
            QByteArray data;
            if (FDownloader->Request(vt.Tile, FSource, vt.Priority, data)) {
                vt.Data = data;
                vt.Loaded = true;
            }
        }
    }
    return result;
}

void TMapViewport::RefreshTiles()
{
    const QVector<TVisibleTile> tiles = GetVisibleTiles();
    for (const TVisibleTile &t : tiles)
        if (t.Loaded)
            DecodeTile(t.Tile, t.Data);
}

void TMapViewport::DecodeTile(const TTileCoord &ATile, const QByteArray &ABytes)
{
    if (ABytes.isEmpty())
        return;
    const quint64 key = BitmapKey(ATile);
    // The same bytes handed back again (from the cache or by a repeated answer): keep the picture.
    if (FPictures.HoldsBytes(key, ABytes))
        return;
    QImage picture = DecodeTilePicture(ABytes);
    ++FDecodeCount;
    if (picture.isNull()) {
        // Bytes that are no whole picture (cut, or left by a version that let cut tiles in) would
        // stay in the tile cache for good, decoded again on every paint and keeping the tile from
        // being downloaded again: they are forgotten and the tile is asked for again (a placeholder
        // until it arrives; in cache-only mode, for good). A tile of a local file stays a placeholder.
        if (!FSource.Store && FDownloader && FDownloader->Cache()) {
            try {
                FDownloader->Cache()->Invalidate(ATile, FSource.CacheDir);
                QByteArray again;
                FDownloader->Request(ATile, FSource, 0, again);
            } catch (const EMapEngineError &) {
                // a file that cannot be deleted: the next paint tries again
            }
        }
        return;
    }
    FPictures.Put(key, std::move(picture), ABytes);
}

int TMapViewport::BitmapCapacity() const
{
    return std::max(kMinBitmapCapacity, kScreensKept * FLastVisibleCount);
}

void TMapViewport::ClearBitmapCache()
{
    FPictures.Clear();
    if (FDownloader)
        FDownloader->ClearQueue();
}

int TMapViewport::BitmapCount() const
{
    return FPictures.Count();
}

bool TMapViewport::HasBitmap(const TTileCoord &ATile) const
{
    return FPictures.Has(BitmapKey(ATile));
}

void TMapViewport::TileArrived(const TTileCoord &ATile, const QByteArray &AData)
{
    TileArrivedFrom(ATile, AData, FSource.CacheDir);
}

void TMapViewport::TileArrivedFrom(const TTileCoord &ATile, const QByteArray &AData, const QString &ACacheDir)
{
    TileArrivedFrom(ATile, AData, QImage(), ACacheDir);
}

void TMapViewport::TileArrivedFrom(const TTileCoord &ATile, const QByteArray &AData, const QImage &APicture,
                                   const QString &ACacheDir)
{
    // Tiles of another zoom or of the previous source are already in the tile cache under their
    // own source; drawing them here would put the wrong map on screen.
    if (ATile.Z != FState.Zoom || ACacheDir != FSource.CacheDir)
        return;
    if (APicture.isNull()) {
        DecodeTile(ATile, AData);
    } else if (!AData.isEmpty() && !FPictures.HoldsBytes(BitmapKey(ATile), AData)) {
        FPictures.Put(BitmapKey(ATile), APicture, AData);
        ++FDecodeCount;   // decoded by the worker, once
    }
    Invalidate();
}

void TMapViewport::TileFailed(const TTileCoord &, const QString &)
{
}

// ---------------------------------------------------------------- painting

void TMapViewport::Render(QPainter &ACanvas)
{
    RenderGround(ACanvas);
    RenderDecorations(ACanvas);
}

void TMapViewport::RenderDecorations(QPainter &ACanvas)
{
    ACanvas.save();
    ACanvas.setOpacity(1.0);
    ACanvas.setRenderHint(QPainter::Antialiasing, false);
    if (FShowScaleBar)
        RenderScaleBar(ACanvas);
    RenderAttribution(ACanvas);
    ACanvas.restore();
}

const QImage &TMapViewport::PlaceholderPicture()
{
    static const QImage picture = [] {
        constexpr int side = int(kTileSize);
        QImage img(side, side, QImage::Format_RGB32);
        img.fill(kPlaceholderFill);
        QPainter p(&img);
        p.setPen(QPen(kPlaceholderLine, 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0, 0, kTileSize, kTileSize));
        return img;
    }();
    return picture;
}

void TMapViewport::RenderGround(QPainter &ACanvas, const TTilePictureFilter &AFilter)
{
    const double w = FState.ScreenSize.width(), h = FState.ScreenSize.height();
    ACanvas.save();
    ACanvas.setOpacity(1.0);
    ACanvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    ACanvas.setRenderHint(QPainter::Antialiasing, false);

    // The pictures are shared with the cache for this paint, which runs without its lock.
    std::vector<QImage> pictures;
    const QVector<TVisibleTile> tiles = visibleTiles(&pictures);
    // Bytes the tile cache handed back for tiles without a picture are decoded before drawing,
    // so they show in this paint (a pan step has decoded them already, in RefreshTiles).
    for (int i = 0; i < tiles.size(); ++i) {
        if (tiles[i].Loaded) {
            DecodeTile(tiles[i].Tile, tiles[i].Data);
            pictures[size_t(i)] = FPictures.Pictures({BitmapKey(tiles[i].Tile)}).front();
        }
    }
    {
        // Which picture goes where. Opaque pictures and placeholders hide the background, so the
        // light-grey ground is filled only where neither lies (outside the world, mostly): the
        // picture is the same as filling the whole screen first, at a fraction of the cost.
        struct Cell {
            const QImage *Picture;
            QRect Whole;   // the picture's pixels on screen
        };
        QVarLengthArray<Cell, 128> cells;
        QRect grid;          // all tile cells together (they form one rectangle)
        bool opaque = true;  // every cell hides what lies under it
        const QRect screen(0, 0, int(std::ceil(w)), int(std::ceil(h)));
        for (int i = 0; i < tiles.size(); ++i) {
            const TVisibleTile &t = tiles[i];
            // Whole pixels: neighbouring tiles lie exactly 256 apart and meet without seams.
            const QRect whole(QPoint(int(std::floor(t.DestRect.x() + 0.5)), int(std::floor(t.DestRect.y() + 0.5))),
                              QSize(int(kTileSize), int(kTileSize)));
            // A filter puts its own picture in every cell on screen, placeholders included (the
            // cells around the screen are held for a pan, not drawn).
            QImage &own = pictures[size_t(i)];
            if (AFilter && whole.intersects(screen))
                own = AFilter(t.Tile, own.isNull() ? PlaceholderPicture() : own);
            const QImage *pic = own.isNull() ? nullptr : &own;
            cells.append({pic, whole});
            grid |= whole;
            if (pic && pic->hasAlphaChannel())
                opaque = false;
        }
        if (opaque && !grid.isEmpty()) {
            // pictures and placeholders fill their cells exactly
            for (const QRect &r : QRegion(screen).subtracted(QRegion(grid)))
                ACanvas.fillRect(r, kBackground);
        } else {
            ACanvas.fillRect(screen, kBackground);
        }

        const QPen placeholderPen(kPlaceholderLine, 0.5);
        for (const Cell &c : cells) {
            if (c.Picture) {
                if (c.Picture->width() == int(kTileSize) && c.Picture->height() == int(kTileSize))
                    ACanvas.drawImage(c.Whole.topLeft(), *c.Picture);
                else
                    ACanvas.drawImage(c.Whole, *c.Picture);
            } else {
                // on the same whole-pixel cell a picture would take
                ACanvas.fillRect(c.Whole, kPlaceholderFill);
                ACanvas.setPen(placeholderPen);
                ACanvas.setBrush(Qt::NoBrush);
                ACanvas.drawRect(QRectF(c.Whole));
            }
        }
    }

    if (FShowHillshade)
        RenderHillshade(ACanvas);
    ACanvas.restore();
}

void TMapViewport::RenderHillshade(QPainter &ACanvas)
{
    const int alpha = int(std::lround(FHillshadeOpacity * 255.0));
    ACanvas.fillRect(QRectF(QPointF(0, 0), FState.ScreenSize), QColor(0, 0, 0, alpha));
}

double TMapViewport::ScaleBarMeters(double *ABarPixels) const
{
    const double m = MetersPerPixel(FState.Zoom, FState.Center.Lat);
    static const double steps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
    double len = 1;
    for (double v : steps) {
        if (v / m > 120)
            break;
        len = v;
    }
    for (double v : steps) {
        v *= 1000;
        if (v / m > 120)
            break;
        len = v;
    }
    if (ABarPixels)
        *ABarPixels = len / m;
    return len;
}

QString TMapViewport::ScaleBarText(double AMeters)
{
    return AMeters >= 1000 ? Numbers::fmt("%.0f км", AMeters / 1000) : Numbers::fmt("%.0f м", AMeters);
}

void TMapViewport::RenderScaleBar(QPainter &ACanvas)
{
    double bar = 0;
    const double len = ScaleBarMeters(&bar);
    const double y0 = FState.ScreenSize.height() - 32;
    ACanvas.save();
    ACanvas.setRenderHint(QPainter::Antialiasing, true);
    ACanvas.setOpacity(0.4);
    ACanvas.fillRect(QRectF(QPointF(41, y0 + 1), QPointF(41 + bar, y0 + 7)), QColor(0, 0, 0, 0x88));
    ACanvas.setOpacity(1.0);
    const QRectF barRect(QPointF(40, y0), QPointF(40 + bar, y0 + 6));
    ACanvas.fillRect(barRect, Qt::white);
    ACanvas.setPen(QPen(Qt::black, 1.5));
    ACanvas.setBrush(Qt::NoBrush);
    ACanvas.drawRect(barRect);
    MapDraw::SetFontSize(ACanvas, 12, true);
    MapDraw::HaloText(ACanvas, QRectF(QPointF(40, y0 + 8), QPointF(100 + bar, y0 + 26)),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ScaleBarText(len));
    ACanvas.restore();
}

void TMapViewport::RenderAttribution(QPainter &ACanvas)
{
    const QString text = MapDraw::AttributionText(FSource.Attribution);
    if (text.isEmpty())
        return;
    ACanvas.save();
    MapDraw::SetFontSize(ACanvas, TouchScroll::kMinTextPx);
    const QFontMetricsF fm(ACanvas.font());
    const double W = FState.ScreenSize.width(), H = FState.ScreenSize.height();
    const double w = std::min(fm.horizontalAdvance(text) + 8, W - 8), h = fm.height() + 2;
    const QRectF box(QPointF(W - w - 4, H - h - 2), QPointF(W - 4, H - 2));
    ACanvas.fillRect(box, QColor(0xFF, 0xFF, 0xFF, 0xB0));
    // a text longer than the view is cut at its end, the copyright sign stays in view
    MapDraw::HaloText(ACanvas, box.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                      fm.elidedText(text, Qt::ElideRight, box.width() - 8), QColor(0x20, 0x20, 0x20));
    ACanvas.restore();
}

// ---------------------------------------------------------------- navigation

void TMapViewport::Invalidate()
{
    if (OnInvalidate)
        OnInvalidate();
}

void TMapViewport::SetZoom(int AZoom, bool)
{
    const int z = std::clamp(AZoom, kMinZoom, kMaxZoom);
    if (z == FState.Zoom)
        return;
    FState.Zoom = z;
    ClearBitmapCache();
    RefreshTiles();
    Invalidate();
}

void TMapViewport::ZoomIn()
{
    SetZoom(FState.Zoom + 1);
}

void TMapViewport::ZoomOut()
{
    SetZoom(FState.Zoom - 1);
}

void TMapViewport::SetCenter(const TGeoPoint &APoint)
{
    FState.Center = APoint;
    Invalidate();
}

void TMapViewport::PanTo(const TGeoPoint &APoint, bool)
{
    SetCenter(APoint);
    RefreshTiles();
}

void TMapViewport::StartPan(const QPointF &AScreenPoint)
{
    FPanStart = AScreenPoint;
    FPanStartCenter = FState.Center;
    FIsPanning = true;
}

void TMapViewport::UpdatePan(const QPointF &AScreenPoint)
{
    if (!FIsPanning)
        return;
    const double dx = (FPanStart.x() - AScreenPoint.x()) / kTileSize;
    const double dy = (FPanStart.y() - AScreenPoint.y()) / kTileSize;
    const TTilePos t = GeoToTilePos(FPanStartCenter, FState.Zoom);
    const TGeoPoint g = TilePosToGeo(t.X + dx, t.Y + dy, FState.Zoom);
    FState.Center = TGeoPoint::Create(std::clamp(g.Lat, -kMercatorMaxLat, kMercatorMaxLat), NormalizeLon(g.Lon));
    RefreshTiles();
    Invalidate();
}

void TMapViewport::EndPan()
{
    FIsPanning = false;
}

void TMapViewport::StartPinch(double ADistance)
{
    FPinchStart = ADistance;
    FPinchZoom = FState.Zoom;
}

void TMapViewport::UpdatePinch(double ADistance)
{
    if (FPinchStart < 1)
        return;
    // Each doubling of the finger distance is one level; halves go to the even neighbour.
    const double levels = std::nearbyint(std::log2(ADistance / FPinchStart));
    if (!std::isfinite(levels))
        return;
    SetZoom(FPinchZoom + int(std::clamp(levels, -64.0, 64.0)));
}

void TMapViewport::Tap(const QPointF &)
{
}

void TMapViewport::SetMapSource(const TMapSource &ASource)
{
    FSource = ASource;
    ClearBitmapCache();
    RefreshTiles();
    Invalidate();
}

void TMapViewport::SetHillshade(bool AVisible, double AOpacity)
{
    FShowHillshade = AVisible;
    FHillshadeOpacity = std::clamp(AOpacity, 0.0, 1.0);
    Invalidate();
}

void TMapViewport::Resize(double AWidth, double AHeight)
{
    FState.ScreenSize = QSizeF(AWidth, AHeight);
    RefreshTiles();
    Invalidate();
}
