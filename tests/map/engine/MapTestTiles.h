#pragma once
// Tiles for the map tests: each tile a flat colour of its own with its key written across the
// middle, encoded as PNG like a tile server's answer.
#include "TestHttpServer.h"
#include "uGeoMath.h"
#include "uMapViewport.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>

namespace MapTestTiles {

// variant: a second colour scheme, for a second tile source
inline QColor colour(const TTileCoord &t, int variant = 0)
{
    // neighbours differ clearly; light enough for dark text
    const int h = (t.X * 47 + t.Y * 89 + t.Z * 13 + variant * 180) % 360;
    return QColor::fromHsv(h, 70 + (t.X + t.Y + variant) % 2 * 40, 225 - variant * 30);
}

inline QImage image(const TTileCoord &t, int variant = 0)
{
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(colour(t, variant).rgb());
    QPainter p(&img);
    p.setPen(QColor(40, 40, 40));
    QFont f = p.font();
    f.setPixelSize(16);
    p.setFont(f);
    p.drawText(QRect(0, 110, 256, 30), Qt::AlignCenter, t.ToKey());
    p.setPen(QColor(255, 255, 255));
    p.drawLine(0, 0, 255, 0);
    p.drawLine(0, 0, 0, 255);
    return img;
}

inline QByteArray encode(const QImage &img, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

inline QByteArray png(const TTileCoord &t, int variant = 0)
{
    return encode(image(t, variant));
}

// The pixel the viewport should show at a screen point covered by the tile t.
inline QColor expectedPixel(const TMapViewport &v, const TTileCoord &t, const QPoint &screen, int variant = 0)
{
    const QRectF r = v.TileScreenRect(t);
    const QPoint topLeft(int(std::floor(r.x() + 0.5)), int(std::floor(r.y() + 0.5)));
    const QPoint rel = screen - topLeft;
    return image(t, variant).pixelColor(rel);
}

// The tile of the viewport's zoom under a screen point.
inline TTileCoord tileAt(const TMapViewport &v, const QPoint &screen)
{
    return GeoToTile(v.ScreenToGeo(QPointF(screen) + QPointF(0.5, 0.5)), v.Zoom());
}


// A tile server's answer for "/<z>/<x>/<y>.png": the test tile as PNG, 404 for any other path.
inline TestHttpServer::Response tileAnswer(const TestHttpServer::Request &req)
{
    TestHttpServer::Response r;
    static const QRegularExpression path(QStringLiteral("^/(\\d+)/(\\d+)/(\\d+)\\.png$"));
    const QRegularExpressionMatch m = path.match(req.path);
    if (!m.hasMatch()) {
        r.status = 404;
        r.reason = "Not Found";
        return r;
    }
    r.contentType = "image/png";
    r.body = png(TTileCoord{m.captured(2).toInt(), m.captured(3).toInt(), m.captured(1).toInt()});
    return r;
}

} // namespace MapTestTiles
