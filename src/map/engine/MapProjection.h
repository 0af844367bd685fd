#pragma once
// What the map's overlays need from the camera: geographic point → screen pixel and back, the
// zoom and the screen size. The viewport answers through TViewportProjection (uMapViewport.h); tests and
// off-screen pictures may use MercatorProjection, the same 256-pixel Web-Mercator tile scheme with
// a fixed centre and zoom.
#include "uGeoMath.h"
#include <QPointF>
#include <QSizeF>

class IMapProjection
{
public:
    virtual ~IMapProjection() = default;
    virtual QPointF GeoToScreen(const TGeoPoint &APoint) const = 0;
    // The inverse of GeoToScreen (not wrapped or clamped: east of 180° the longitude passes 180).
    virtual TGeoPoint ScreenToGeo(const QPointF &AScreen) const = 0;
    virtual int Zoom() const = 0;
    virtual QSizeF ScreenSize() const = 0;
};

class MercatorProjection : public IMapProjection
{
public:
    MercatorProjection(const TGeoPoint &ACenter, int AZoom, const QSizeF &ASize)
        : FCenter(GeoToTilePos(ACenter, AZoom)), FZoom(AZoom), FSize(ASize) {}

    QPointF GeoToScreen(const TGeoPoint &APoint) const override
    {
        const TTilePos p = GeoToTilePos(APoint, FZoom);
        return QPointF((p.X - FCenter.X) * 256.0 + FSize.width() / 2.0,
                       (p.Y - FCenter.Y) * 256.0 + FSize.height() / 2.0);
    }
    TGeoPoint ScreenToGeo(const QPointF &AScreen) const override
    {
        return TilePosToGeo(FCenter.X + (AScreen.x() - FSize.width() / 2.0) / 256.0,
                            FCenter.Y + (AScreen.y() - FSize.height() / 2.0) / 256.0, FZoom);
    }
    int Zoom() const override { return FZoom; }
    QSizeF ScreenSize() const override { return FSize; }

private:
    TTilePos FCenter;
    int FZoom;
    QSizeF FSize;
};
