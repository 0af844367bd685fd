#pragma once
// The distance tool: the operator clicks points, the tool keeps the legs between consecutive
// points with their great-circle lengths and draws them as a violet polyline with a label on
// every leg and a small red clear button above the last point.
#include "MapProjection.h"
#include "uGeoMath.h"
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>

class QColor;
class QPainter;

struct TMeasureSegment
{
    TGeoPoint StartPoint;
    TGeoPoint EndPoint;
    double Distance = 0;   // metres
};

namespace MeasureDraw {
// "%.2f км" from 1000 m up (the unrounded value decides), "%.0f м" below.
QString DistanceText(double AMeters);
// The clear button shared by both tools: a 12 × 12 red square just above the last point.
QRectF BinRectFor(const QPointF &ALast);
void DrawBin(QPainter &ACanvas, const QRectF &ABin);
// What both tools' Render does around their own drawing: LastPointScreen and BinRect are reset;
// when there is a canvas, a viewport and a visible, non-empty tool, ABody paints it from its
// points in screen pixels (antialiased, the painter's state restored afterwards) and the clear
// button is drawn above the last point, which LastPointScreen and BinRect then give.
void RenderTool(QPainter *ACanvas, const IMapProjection *AViewport, bool AVisible, const QList<TGeoPoint> &APoints,
                QPointF &LastPointScreen, QRectF &BinRect,
                const std::function<void(QPainter &ACanvas, const QList<QPointF> &AScreen)> &ABody);
// Every point as a disc of radius 6 in AColor, without outline.
void DrawPoints(QPainter &ACanvas, const QList<QPointF> &AScreen, const QColor &AColor);
}

class TMeasureTool
{
public:
    explicit TMeasureTool(int AMaxPoints);

    void Clear();
    bool AddPoint(const TGeoPoint &APoint);
    // Draws nothing when AViewport is null, the tool is hidden or empty; LastPointScreen and
    // BinRect tell where the last point and the clear button were drawn ((0, 0) and an empty
    // rectangle when nothing was).
    void Render(QPainter *ACanvas, const IMapProjection *AViewport, QPointF &LastPointScreen, QRectF &BinRect) const;

    int Count() const { return FPoints.size(); }
    const QList<TGeoPoint> &Points() const { return FPoints; }
    const QList<TMeasureSegment> &Segments() const { return FSegments; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue) { FVisible = AValue; }
    int MaxPoints() const { return FMaxPoints; }
    double TotalDistance() const;

private:
    void RecalcSegments();

    QList<TGeoPoint> FPoints;
    QList<TMeasureSegment> FSegments;
    bool FVisible = false;
    int FMaxPoints;
};
