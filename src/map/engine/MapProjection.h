#pragma once
// What the map's overlays need from the camera: geographic point → screen pixel, the zoom and
// the screen size. The viewport answers through TViewportProjection; tests and off-screen
// pictures may use MercatorProjection, the same 256-pixel Web-Mercator tile scheme with a fixed
// centre and zoom in double precision.
#include "uGeoMath.h"
#include "uMapViewport.h"
#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QSizeF>
#include <cmath>

class IMapProjection
{
public:
    virtual ~IMapProjection() = default;
    virtual QPointF GeoToScreen(const TGeoPoint &APoint) const = 0;
    virtual int Zoom() const = 0;
    virtual QSizeF ScreenSize() const = 0;
};

class MercatorProjection : public IMapProjection
{
public:
    MercatorProjection(const TGeoPoint &ACenter, int AZoom, const QSizeF &ASize)
        : FCenter(ACenter), FZoom(AZoom), FSize(ASize) {}

    QPointF GeoToScreen(const TGeoPoint &APoint) const override
    {
        const QPointF p = tileXY(APoint), c = tileXY(FCenter);
        return QPointF((p.x() - c.x()) * 256.0 + FSize.width() / 2.0,
                       (p.y() - c.y()) * 256.0 + FSize.height() / 2.0);
    }
    int Zoom() const override { return FZoom; }
    QSizeF ScreenSize() const override { return FSize; }

private:
    QPointF tileXY(const TGeoPoint &P) const
    {
        const double n = std::ldexp(1.0, FZoom);
        double lat = P.Lat;
        if (lat > 85.05112878) lat = 85.05112878;
        if (lat < -85.05112878) lat = -85.05112878;
        const double phi = lat * M_PI / 180.0;
        return QPointF((P.Lon + 180.0) / 360.0 * n,
                       (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / M_PI) / 2.0 * n);
    }
    TGeoPoint FCenter;
    int FZoom;
    QSizeF FSize;
};

// The map viewport seen through the overlays' interface.
class TViewportProjection : public IMapProjection
{
public:
    explicit TViewportProjection(const TMapViewport &AViewport) : FViewport(AViewport) {}
    QPointF GeoToScreen(const TGeoPoint &APoint) const override { return FViewport.GeoToScreen(APoint); }
    int Zoom() const override { return FViewport.Zoom(); }
    QSizeF ScreenSize() const override { return FViewport.State().ScreenSize; }

private:
    const TMapViewport &FViewport;
};

namespace MapDraw {
// Font sizes of the map's overlays are given in device-independent pixels.
inline void SetFontSize(QPainter &ACanvas, double ASize, bool ABold = false)
{
    QFont f = ACanvas.font();
    f.setPixelSize(qMax(1, qRound(ASize)));
    f.setBold(ABold);
    ACanvas.setFont(f);
}
}
