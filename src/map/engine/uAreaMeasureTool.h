#pragma once
// The area tool: an orange polyline of clicked points that can be closed into a filled polygon;
// once closed it keeps the polygon's perimeter and its area on the sphere of radius 6 378 137 m.
#include "MapProjection.h"
#include "uGeoMath.h"
#include <QList>
#include <QPointF>
#include <QRectF>

class QPainter;

class TAreaMeasureTool
{
public:
    explicit TAreaMeasureTool(int AMaxPoints);

    void Clear();
    bool AddPoint(const TGeoPoint &APoint);   // reopens a closed polygon
    void ClosePolygon();                      // nothing with fewer than 3 points
    void Render(QPainter *ACanvas, const IMapProjection *AViewport, QPointF &LastPointScreen, QRectF &BinRect) const;

    // Area of the polygon through the points, with great-circle edges, on the sphere of radius
    // 6 378 137 m (spherical excess), in square metres; 0 for fewer than 3 points.
    static double SphericalArea(const QList<TGeoPoint> &APoints);

    int Count() const { return FPoints.size(); }
    const QList<TGeoPoint> &Points() const { return FPoints; }
    const QList<double> &Segments() const { return FSegments; }
    double Perimeter() const { return FPerimeter; }
    double Area() const { return FArea; }
    bool Closed() const { return FClosed; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue) { FVisible = AValue; }
    int MaxPoints() const { return FMaxPoints; }

private:
    void RecalcSegments();
    double CalcArea() const;
    double CalcPerimeter() const;

    QList<TGeoPoint> FPoints;
    QList<double> FSegments;
    double FPerimeter = 0;
    double FArea = 0;
    bool FClosed = false;
    bool FVisible = false;
    int FMaxPoints;
};
