#include "uMeasureTool.h"
#include "MapDraw.h"
#include "Numbers.h"
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

namespace MeasureDraw {

QString DistanceText(double AMeters)
{
    if (AMeters >= 1000.0)
        return Numbers::fmt("%.2f км", AMeters / 1000.0);
    return Numbers::fmt("%.0f м", AMeters);
}

QRectF BinRectFor(const QPointF &L)
{
    return QRectF(QPointF(L.x() - 6, L.y() - 17), QPointF(L.x() + 6, L.y() - 5));
}

void DrawBin(QPainter &c, const QRectF &bin)
{
    c.save();
    c.setOpacity(1.0);
    c.fillRect(bin, QColor::fromRgba(0x88FF0000u));
    MapDraw::SetFontSize(c, 10);
    c.setPen(Qt::white);
    c.drawText(bin, Qt::AlignCenter | Qt::TextDontClip, QStringLiteral("X"));
    c.restore();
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
    BinRect = QRectF(0, 0, 0, 0);
    LastPointScreen = QPointF(0, 0);
    if (!ACanvas || !AViewport || !FVisible || FPoints.isEmpty())
        return;
    QPainter &c = *ACanvas;
    c.save();
    c.setRenderHint(QPainter::Antialiasing, true);
    const QColor violet = QColor::fromRgba(0xFF8A2BE2u);

    QPen pen(violet, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    c.setPen(pen);
    for (const auto &seg : FSegments)
        c.drawLine(AViewport->GeoToScreen(seg.StartPoint), AViewport->GeoToScreen(seg.EndPoint));

    c.setPen(Qt::NoPen);
    c.setBrush(violet);
    for (const auto &p : FPoints)
        c.drawEllipse(AViewport->GeoToScreen(p), 6.0, 6.0);

    MapDraw::SetFontSize(c, 11);
    const QFontMetricsF fm(c.font());
    for (const auto &seg : FSegments) {
        const QPointF a = AViewport->GeoToScreen(seg.StartPoint), b = AViewport->GeoToScreen(seg.EndPoint);
        const QPointF m((a.x() + b.x()) / 2.0, (a.y() + b.y()) / 2.0 - 10.0);
        const QString text = MeasureDraw::DistanceText(seg.Distance);
        const double w = fm.horizontalAdvance(text) + 8, h = fm.height() + 4;
        const QRectF box(m.x() - w / 2, m.y() - h / 2, w, h);
        c.setOpacity(0.8);
        c.fillRect(box, QColor::fromRgba(0xCCFFFFFFu));
        c.setOpacity(1.0);
        c.setPen(violet);
        c.drawText(box, Qt::AlignCenter | Qt::TextDontClip, text);
    }

    LastPointScreen = AViewport->GeoToScreen(FPoints.last());
    BinRect = MeasureDraw::BinRectFor(LastPointScreen);
    MeasureDraw::DrawBin(c, BinRect);
    c.restore();
}
