/*
 * Keeps the points of a distance measurement and draws them, and the MeasureDraw helpers hold the
 * drawing that both measuring tools share. AddPoint appends a point, rebuilds every leg from the
 * whole point list and makes the tool visible. Render hands the points to RenderTool, which
 * projects them to screen pixels and calls back with a body that draws the legs, the discs and the
 * leg labels. RenderTool then places the clear button over the last point and gives the caller
 * back where the button landed.
 */
#include "uMeasureTool.h"
#include "MapDraw.h"
#include "Numbers.h"
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

namespace MeasureDraw {

QString DistanceText(double AMeters)
{
    // 999.6 stays in metres and prints "1000 м"; 1234 prints "1.23 км".
    if (AMeters >= 1000.0)
        return Numbers::fmt("%.2f км", AMeters / 1000.0);
    return Numbers::fmt("%.0f м", AMeters);
}

QRectF BinRectFor(const QPointF &L)
{
    // The button spans from 6 px left to 6 px right of the point, and from 17 px to 5 px above it.
    return QRectF(QPointF(L.x() - 6, L.y() - 17), QPointF(L.x() + 6, L.y() - 5));
}

void DrawBin(QPainter &c, const QRectF &bin)
{
    // save/restore keeps the opacity, font and pen changes from reaching the caller's painter.
    c.save();
    // Full painter opacity whatever the caller left, so the see-through look comes only from the
    // colour's own alpha.
    c.setOpacity(1.0);
    c.fillRect(bin, QColor::fromRgba(0x88FF0000u));
    MapDraw::SetFontSize(c, 10);
    c.setPen(Qt::white);
    c.drawText(bin, Qt::AlignCenter | Qt::TextDontClip, QStringLiteral("X"));
    c.restore();
}

void RenderTool(QPainter *ACanvas, const IMapProjection *AViewport, bool AVisible, const QList<TGeoPoint> &APoints,
                QPointF &LastPointScreen, QRectF &BinRect,
                const std::function<void(QPainter &, const QList<QPointF> &)> &ABody)
{
    // Reset before the early return, so a caller never reads the button of an earlier frame.
    BinRect = QRectF(0, 0, 0, 0);
    LastPointScreen = QPointF(0, 0);
    if (!ACanvas || !AViewport || !AVisible || APoints.isEmpty())
        return;
    QPainter &c = *ACanvas;
    c.save();
    c.setRenderHint(QPainter::Antialiasing, true);
    QList<QPointF> s;
    s.reserve(APoints.size());
    for (const auto &p : APoints)
        s.append(AViewport->GeoToScreen(p));
    ABody(c, s);
    // s is not empty here, because APoints was checked above.
    LastPointScreen = s.last();
    BinRect = BinRectFor(LastPointScreen);
    DrawBin(c, BinRect);
    c.restore();
}

void DrawPoints(QPainter &c, const QList<QPointF> &s, const QColor &color)
{
    c.setPen(Qt::NoPen);
    c.setBrush(color);
    for (const auto &p : s)
        c.drawEllipse(p, 6.0, 6.0);
}

} // namespace MeasureDraw

TMeasureTool::TMeasureTool(int AMaxPoints) : FMaxPoints(AMaxPoints) {}

void TMeasureTool::Clear()
{
    FPoints.clear();
    FSegments.clear();
    FVisible = false;
}

bool TMeasureTool::AddPoint(const TGeoPoint &APoint)
{
    // At the limit the point is refused and nothing changes.
    if (Count() >= FMaxPoints)
        return false;
    FPoints.append(APoint);
    RecalcSegments();
    FVisible = true;
    return true;
}

void TMeasureTool::RecalcSegments()
{
    FSegments.clear();
    // n points give n − 1 legs, and a single point gives none.
    for (int i = 0; i + 1 < FPoints.size(); ++i)
        FSegments.append({FPoints[i], FPoints[i + 1], HaversineDistance(FPoints[i], FPoints[i + 1])});
}

double TMeasureTool::TotalDistance() const
{
    double s = 0;
    for (const auto &seg : FSegments)
        s += seg.Distance;
    return s;
}

void TMeasureTool::Render(QPainter *ACanvas, const IMapProjection *AViewport, QPointF &LastPointScreen,
                          QRectF &BinRect) const
{
    MeasureDraw::RenderTool(ACanvas, AViewport, FVisible, FPoints, LastPointScreen, BinRect,
                            [this](QPainter &c, const QList<QPointF> &s) {
        const QColor violet = QColor::fromRgba(0xFF8A2BE2u);
        c.setPen(QPen(violet, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (int i = 0; i + 1 < s.size(); ++i)
            c.drawLine(s[i], s[i + 1]);
        MeasureDraw::DrawPoints(c, s, violet);

        // a boxed label just above the middle of every leg
        MapDraw::SetFontSize(c, 11);
        const QFontMetricsF fm(c.font());
        // Leg i joins screen points i and i + 1, which RecalcSegments keeps true for every leg.
        for (int i = 0; i < FSegments.size(); ++i) {
            const QPointF a = s[i], b = s[i + 1];
            const QPointF m((a.x() + b.x()) / 2.0, (a.y() + b.y()) / 2.0 - 10.0);
            const QString text = MeasureDraw::DistanceText(FSegments[i].Distance);
            // Text is padded by 8 px across and 4 px down: a 40 px wide label in a 14 px font
            // gives a 48 × 18 box, centred 10 px above the leg's midpoint.
            const double w = fm.horizontalAdvance(text) + 8, h = fm.height() + 4;
            const QRectF box(m.x() - w / 2, m.y() - h / 2, w, h);
            c.setOpacity(0.8);
            c.fillRect(box, QColor::fromRgba(0xCCFFFFFFu));
            c.setOpacity(1.0);
            c.setPen(violet);
            c.drawText(box, Qt::AlignCenter | Qt::TextDontClip, text);
        }
    });
}
