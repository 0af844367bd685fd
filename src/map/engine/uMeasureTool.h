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
