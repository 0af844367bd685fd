/*
 * Keeps the points of an area measurement, the great-circle length of each leg and, once the ring
 * is closed, the perimeter and spherical area. AddPoint and ClosePolygon rebuild the legs through
 * RecalcSegments. Closing computes the area and perimeter from the points and legs. Render draws
 * the polygon through the shared measure drawing routine and labels each leg with its length.
 */
#include "uAreaMeasureTool.h"
#include "MapDraw.h"
#include "uMeasureTool.h"
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include "MathExt.h"
#include <cmath>
#include <numbers>

TAreaMeasureTool::TAreaMeasureTool(int AMaxPoints) : FMaxPoints(AMaxPoints) {}

void TAreaMeasureTool::Clear()
{
    FPoints.clear();
    FSegments.clear();
    FClosed = false;
    FPerimeter = 0;
    FArea = 0;
    FVisible = false;
}

bool TAreaMeasureTool::AddPoint(const TGeoPoint &APoint)
{
    // At the limit the point is refused and nothing changes.
    if (Count() >= FMaxPoints)
        return false;
    FPoints.append(APoint);
    FClosed = false;
    RecalcSegments();
    FVisible = true;
    return true;
}

void TAreaMeasureTool::ClosePolygon()
{
    if (FPoints.size() < 3)
        return;
    FClosed = true;
    // The closing leg has to be in FSegments before CalcPerimeter sums them.
    RecalcSegments();
    FArea = CalcArea();
    FPerimeter = CalcPerimeter();
}

void TAreaMeasureTool::RecalcSegments()
{
    FSegments.clear();
    // n points give n − 1 legs, plus the leg from last to first when the ring is closed.
    for (int i = 0; i + 1 < FPoints.size(); ++i)
        FSegments.append(HaversineDistance(FPoints[i], FPoints[i + 1]));
    if (FClosed && FPoints.size() > 2)
        FSegments.append(HaversineDistance(FPoints.last(), FPoints.first()));
}

double TAreaMeasureTool::SphericalArea(const QList<TGeoPoint> &P)
{
    const int n = P.size();
    if (n < 3)
        return 0;
    // Each edge contributes the signed area of the strip between it and the pole:
    // E = 2·atan(tan(Δλ/2)·(tan(φ1/2) + tan(φ2/2)) / (1 + tan(φ1/2)·tan(φ2/2))).
    double excess = 0;
    for (int i = 0; i < n; ++i) {
        const TGeoPoint &a = P[i], &b = P[(i + 1) % n];
        double dl = (b.Lon - a.Lon) * kDegToRad;
        // Example: from 179° to −179° the raw difference is −358°, and the remainder turns it into
        // +2°, so the edge crosses the antimeridian instead of going round the globe.
        dl = std::remainder(dl, 2 * std::numbers::pi);   // the shorter way round, −π … π
        const double t1 = std::tan(a.Lat * kDegToRad / 2), t2 = std::tan(b.Lat * kDegToRad / 2);
        excess += 2 * std::atan2(std::tan(dl / 2) * (t1 + t2), 1 + t1 * t2);
    }
    // The sign of the excess follows the winding order, so fabs makes clockwise and anticlockwise
    // rings give the same area.
    double area = std::fabs(excess) * kEarthRadius * kEarthRadius;
    const double sphere = 4 * std::numbers::pi * kEarthRadius * kEarthRadius;
    if (!std::isfinite(area))
        return 0;
    // The ring splits the sphere into two parts, and the smaller one is taken as the enclosed
    // area.
    area = std::fmod(area, sphere);
    if (area > sphere / 2)   // the ring encloses the smaller side
        area = sphere - area;
    return area;
}

double TAreaMeasureTool::CalcArea() const
{
    if (FPoints.size() < 3 || !FClosed)
        return 0;
    return SphericalArea(FPoints);
}

double TAreaMeasureTool::CalcPerimeter() const
{
    double s = 0;
    for (double d : FSegments)
        s += d;
    return s;
}

void TAreaMeasureTool::Render(QPainter *ACanvas, const IMapProjection *AViewport, QPointF &LastPointScreen,
                              QRectF &BinRect) const
{
    MeasureDraw::RenderTool(ACanvas, AViewport, FVisible, FPoints, LastPointScreen, BinRect,
                            [this](QPainter &c, const QList<QPointF> &s) {
        const QColor orange = QColor::fromRgba(0xFFFF8C00u);
        // A fill needs a closed ring of at least three screen points.
        const bool filled = FClosed && s.size() > 2;
        if (filled) {
            QPainterPath path;
            path.addPolygon(QPolygonF(s));
            path.closeSubpath();
            c.fillPath(path, QColor::fromRgba(0x330000FFu));
        }

        c.setPen(QPen(orange, 3.0));
        for (int i = 0; i + 1 < s.size(); ++i)
            c.drawLine(s[i], s[i + 1]);
        if (filled)
            c.drawLine(s.last(), s.first());
        MeasureDraw::DrawPoints(c, s, orange);

        // bare text on the middle of every leg, the closing one included
        MapDraw::SetFontSize(c, 11);
        const QFontMetricsF fm(c.font());
        c.setPen(orange);
        // When the ring is open, FSegments holds one entry fewer than the points, so the index
        // never wraps. When it is closed, the last leg wraps back to the first point.
        for (int i = 0; i < FSegments.size(); ++i) {
            const QPointF a = s[i], b = s[(i + 1) % s.size()];
            const QPointF m((a.x() + b.x()) / 2.0, (a.y() + b.y()) / 2.0);
            const QString text = MeasureDraw::DistanceText(FSegments[i]);
            const double w = fm.horizontalAdvance(text), h = fm.height();
            c.drawText(QRectF(m.x() - w / 2, m.y() - h / 2, w, h), Qt::AlignCenter | Qt::TextDontClip, text);
        }
    });
}
