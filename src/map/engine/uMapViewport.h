#pragma once
// The map's camera and base-layer painter: centre, zoom and screen size; the Web-Mercator
// projection between geographic points and screen pixels; the tiles that cover the screen and
// their decoded pictures; painting of tiles, shading veil, scale bar and attribution.
#include "MapProjection.h"
#include "uGeoMath.h"
#include "uTileDownloader.h"
#include "uTilePicture.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <functional>

class QPainter;

struct TViewportState {
    TGeoPoint Center;
    int Zoom = 10;
    double Rotation = 0;   // the map is never rotated
    QSizeF ScreenSize{800, 600};
};

struct TVisibleTile {
    TTileCoord Tile;
    QRectF DestRect;
    QByteArray Data;       // empty when the bytes are not at hand now
    bool Loaded = false;   // Data came from the cache on this request
    int Priority = 0;
};

using TViewportInvalidateEvent = std::function<void()>;

class TMapViewport
{
public:
    explicit TMapViewport(TTileDownloader *ADownloader);
    ~TMapViewport();
    TMapViewport(const TMapViewport &) = delete;
    TMapViewport &operator=(const TMapViewport &) = delete;

    // Painting (the painter covers the whole screen, origin top-left).
    void Render(QPainter &ACanvas);
    // Render in two halves, for layers that go between them (the kilometre grid): the ground
    // (tiles and shading veil), then the scale bar and the attribution. With AFilter the ground
    // draws, in each tile's place, the picture AFilter hands back for it; it gets the tile's own
    // picture, or PlaceholderPicture() for a tile not at hand yet.
    using TTilePictureFilter = std::function<QImage(const TTileCoord &ATile, const QImage &APicture)>;
    void RenderGround(QPainter &ACanvas, const TTilePictureFilter &AFilter = {});
    // What a tile not at hand yet looks like: a light cell with a thin frame.
    static const QImage &PlaceholderPicture();
    void RenderDecorations(QPainter &ACanvas);
    void RenderAttribution(QPainter &ACanvas);
    void RenderScaleBar(QPainter &ACanvas);

    // Projection.
    QPointF GeoToScreen(const TGeoPoint &APoint) const;
    TGeoPoint ScreenToGeo(const QPointF &AScreen) const;
    QRectF TileScreenRect(const TTileCoord &ATile) const;

    // Navigation.
    void SetCenter(const TGeoPoint &APoint);
    void SetZoom(int AZoom, bool AAnimate = false);
    void ZoomIn();
    void ZoomOut();
    void PanTo(const TGeoPoint &APoint, bool AAnimated = false);
    void StartPan(const QPointF &AScreenPoint);
    void UpdatePan(const QPointF &AScreenPoint);
    void EndPan();
    void StartPinch(double ADistance);
    void UpdatePinch(double ADistance);
    void Tap(const QPointF &AScreenPoint);

    void SetMapSource(const TMapSource &ASource);
    TMapSource GetMapSource() const { return FSource; }
    void SetHillshade(bool AVisible, double AOpacity);
    void Resize(double AWidth, double AHeight);

    // Tiles. Each call is a new view for the downloader: it asks for every tile of the view
    // that has no picture, and requests of earlier views for tiles not asked for again are dropped.
    QVector<TVisibleTile> GetVisibleTiles();
    void RefreshTiles();
    void ClearBitmapCache();
    static QString TileKey(const TTileCoord &ATile) { return ATile.ToKey(); }
    // The picture map's key: the same zoom, x and y as TileKey, packed into one number.
    static quint64 BitmapKey(const TTileCoord &ATile)
    {
        return (quint64(quint32(ATile.Z)) << 48) ^ (quint64(quint32(ATile.X)) << 24) ^ quint64(quint32(ATile.Y));
    }

    // Properties.
    const TViewportState &State() const { return FState; }
    TGeoPoint Center() const { return FState.Center; }
    int Zoom() const { return FState.Zoom; }
    QSizeF ScreenSize() const { return FState.ScreenSize; }
    TViewportInvalidateEvent OnInvalidate;
    bool ShowScaleBar() const { return FShowScaleBar; }
    void SetShowScaleBar(bool AValue) { FShowScaleBar = AValue; }
    bool ShowHillshade() const { return FShowHillshade; }
    double HillshadeOpacity() const { return FHillshadeOpacity; }
    bool IsPanning() const { return FIsPanning; }
    TTileDownloader *Downloader() const { return FDownloader; }

    // What the picture cache holds (for the control's diagnostics and the tests).
    int BitmapCount() const;
    bool HasBitmap(const TTileCoord &ATile) const;
    int BitmapCapacity() const;
    const TTilePictureCache &Pictures() const { return FPictures; }
    // Pictures decoded for this view: here from cached bytes, or by the downloader's workers for
    // the tiles they hand over (each tile's bytes are decoded once, wherever that happens).
    qint64 DecodeCount() const { return FDecodeCount; }

    // Scale bar choice: the length in metres and the bar in pixels for the current view.
    double ScaleBarMeters(double *ABarPixels = nullptr) const;
    static QString ScaleBarText(double AMeters);

    // Downloader handlers (user-interface thread). The bytes alone are decoded here; with the
    // picture the downloader decoded from them, they are stored as they are.
    void TileArrived(const TTileCoord &ATile, const QByteArray &AData);
    void TileArrivedFrom(const TTileCoord &ATile, const QByteArray &AData, const QString &ASourceDir);
    void TileArrivedFrom(const TTileCoord &ATile, const QByteArray &AData, const QImage &APicture,
                         const QString &ASourceDir);
    void TileFailed(const TTileCoord &ATile, const QString &AError);

private:
    // GetVisibleTiles; with APictures, also the pictures of the tiles, taken in the same look.
    QVector<TVisibleTile> visibleTiles(std::vector<QImage> *APictures);
    void DecodeTile(const TTileCoord &ATile, const QByteArray &ABytes);
    void RenderHillshade(QPainter &ACanvas);
    void Invalidate();

    TViewportState FState;
    TTileDownloader *FDownloader;
    TMapSource FSource;
    TTilePictureCache FPictures;
    int FLastVisibleCount = 0;
    qint64 FDecodeCount = 0;

    QPointF FPanStart;
    TGeoPoint FPanStartCenter;
    bool FIsPanning = false;
    double FPinchStart = 0;
    int FPinchZoom = 0;

    bool FShowScaleBar = true;
    bool FShowHillshade = false;
    double FHillshadeOpacity = 0.5;
};

// The viewport seen through the overlays' interface.
class TViewportProjection : public IMapProjection
{
public:
    explicit TViewportProjection(const TMapViewport &AViewport) : FViewport(AViewport) {}
    QPointF GeoToScreen(const TGeoPoint &APoint) const override { return FViewport.GeoToScreen(APoint); }
    TGeoPoint ScreenToGeo(const QPointF &AScreen) const override { return FViewport.ScreenToGeo(AScreen); }
    int Zoom() const override { return FViewport.Zoom(); }
    QSizeF ScreenSize() const override { return FViewport.State().ScreenSize; }

private:
    const TMapViewport &FViewport;
};

