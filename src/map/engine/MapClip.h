#pragma once
// Cutting overlay geometry to the view before it reaches QPainter. At high zoom a drawing of
// tens of kilometres lies millions of pixels across; handed over whole, QPainter strokes and
// fills all of it, on screen or not, and one repaint takes seconds. Cut to the view grown by a
// margin wider than any overlay pen, the part on screen paints exactly as before: the new edges
// and line ends lie in the margin, outside the picture.
//
// All in double precision screen pixels. Points that are not finite are left out.
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

namespace MapClip {

// Wider than half of the widest overlay pen (5 px) with its round caps and antialiasing, and than
// any mark drawn at a line's end.
constexpr double Margin = 24.0;

// How far any overlay pen reaches beside its line: half the widest pen (5 px) and antialiasing.
constexpr double PenReach = 4.0;

// The view of that size grown by AMargin on every side.
QRectF ViewRect(const QSizeF &AScreen, double AMargin = Margin);

// Sutherland–Hodgman: the closed polygon APoints (last point joined to the first) cut to ARect.
// Inside ARect it covers the same points with the same winding; outside parts become runs along
// ARect's sides. Empty when nothing of it reaches ARect's inside (or fewer than 3 points remain).
// A polygon wholly inside comes back unchanged, point for point.
QPolygonF ClipPolygon(const QPolygonF &APoints, const QRectF &ARect);

// Liang–Barsky for each segment: the open polyline APoints cut to ARect, as the runs that lie
// inside, in order. A polyline wholly inside comes back as one run, unchanged point for point.
QList<QPolygonF> ClipPolyline(const QPolygonF &APoints, const QRectF &ARect);

// True when the closed polygon covers all of ARect: none of its edges reaches ARect and ARect lies
// inside it by the odd-even rule (the rule QPainterPath fills by). A view inside a polygon that big
// is its fill colour all over, drawn as one rectangle; with ARect the view grown by PenReach, no
// outline shows either.
bool Covers(const QPolygonF &APolygon, const QRectF &ARect);

// The paths to draw: a closed subpath of the clipped polygon, or one open subpath per run.
QPainterPath PolygonPath(const QPolygonF &APoints, const QRectF &ARect);
QPainterPath PolylinePath(const QPolygonF &APoints, const QRectF &ARect);

}
