#include "MapClip.h"
#include <cmath>

namespace MapClip {

namespace {

bool finite(const QPointF &p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// One side of the rectangle: inside when the coordinate is on the rectangle's side of the edge.
struct TEdge {
    bool Horizontal;   // compares y (top or bottom side) rather than x
    double Value;
    bool KeepGreater;  // inside is >= Value (left and top sides) rather than <=

    bool Inside(const QPointF &p) const
    {
        const double c = Horizontal ? p.y() : p.x();
        return KeepGreater ? c >= Value : c <= Value;
    }
    // Where the segment a–b crosses the edge line; a and b lie on different sides of it.
    QPointF Cross(const QPointF &a, const QPointF &b) const
    {
        if (Horizontal) {
            const double t = (Value - a.y()) / (b.y() - a.y());
            return QPointF(a.x() + t * (b.x() - a.x()), Value);
        }
        const double t = (Value - a.x()) / (b.x() - a.x());
        return QPointF(Value, a.y() + t * (b.y() - a.y()));
    }
};

} // namespace

QRectF ViewRect(const QSizeF &AScreen, double AMargin)
{
    return QRectF(-AMargin, -AMargin, AScreen.width() + 2 * AMargin, AScreen.height() + 2 * AMargin);
}

QPolygonF ClipPolygon(const QPolygonF &APoints, const QRectF &ARect)
{
    QPolygonF in;
    in.reserve(APoints.size());
    for (const QPointF &p : APoints)
        if (finite(p))
            in.append(p);
    if (in.size() > 1 && in.first() == in.last())
        in.removeLast();   // a closing point repeated is the same polygon
    if (in.size() < 3)
        return {};
    const TEdge edges[4] = {{false, ARect.left(), true}, {false, ARect.right(), false},
                            {true, ARect.top(), true}, {true, ARect.bottom(), false}};
    QPolygonF out;
    for (const TEdge &e : edges) {
        out.clear();
        out.reserve(in.size() + 4);
        QPointF prev = in.last();
        bool prevInside = e.Inside(prev);
        for (const QPointF &cur : std::as_const(in)) {
            const bool curInside = e.Inside(cur);
            if (curInside != prevInside)
                out.append(e.Cross(prev, cur));
            if (curInside)
                out.append(cur);
            prev = cur;
            prevInside = curInside;
        }
        if (out.size() < 3)
            return {};
        in.swap(out);
    }
    return in;
}

QList<QPolygonF> ClipPolyline(const QPolygonF &APoints, const QRectF &ARect)
{
    QList<QPolygonF> runs;
    const double xmin = ARect.left(), xmax = ARect.right(), ymin = ARect.top(), ymax = ARect.bottom();
    bool joined = false;   // the last run ends at the previous point, uncut
    QPointF prev;
    bool havePrev = false;
    for (const QPointF &cur : APoints) {
        if (!finite(cur)) {
            havePrev = joined = false;
            continue;
        }
        if (!havePrev) {
            prev = cur;
            havePrev = true;
            if (APoints.size() == 1 && ARect.contains(cur))
                runs.append(QPolygonF{cur});
            continue;
        }
        const double dx = cur.x() - prev.x(), dy = cur.y() - prev.y();
        double t0 = 0, t1 = 1;
        bool visible = true;
        // p·t <= q for each side
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {prev.x() - xmin, xmax - prev.x(), prev.y() - ymin, ymax - prev.y()};
        for (int k = 0; k < 4 && visible; ++k) {
            if (p[k] == 0) {
                visible = q[k] >= 0;   // parallel to this side: wholly in or out of it
            } else {
                const double t = q[k] / p[k];
                if (p[k] < 0) {
                    if (t > t1)
                        visible = false;
                    else if (t > t0)
                        t0 = t;
                } else {
                    if (t < t0)
                        visible = false;
                    else if (t < t1)
                        t1 = t;
                }
            }
        }
        if (visible) {
            // ends that were not cut stay the very same points
            const QPointF a = t0 == 0 ? prev : QPointF(prev.x() + t0 * dx, prev.y() + t0 * dy);
            const QPointF b = t1 == 1 ? cur : QPointF(prev.x() + t1 * dx, prev.y() + t1 * dy);
            if (joined && t0 == 0)
                runs.last().append(b);
            else
                runs.append(QPolygonF{a, b});
            joined = t1 == 1;
        } else {
            joined = false;
        }
        prev = cur;
    }
    return runs;
}

bool Covers(const QPolygonF &APolygon, const QRectF &ARect)
{
    QPolygonF points;
    for (const QPointF &p : APolygon)
        if (finite(p))
            points.append(p);
    if (points.size() < 3)
        return false;
    const QPointF centre = ARect.center();
    bool inside = false;
    QPointF a = points.last();
    for (const QPointF &b : std::as_const(points)) {
        // an edge that touches the rectangle anywhere: some of it is not covered, or not alike
        if (!ClipPolyline(QPolygonF{a, b}, ARect).isEmpty())
            return false;
        // odd-even: edges crossing the horizontal ray to the right of the centre
        if ((a.y() > centre.y()) != (b.y() > centre.y())) {
            const double x = a.x() + (centre.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            if (x > centre.x())
                inside = !inside;
        }
        a = b;
    }
    return inside;
}

QPainterPath PolygonPath(const QPolygonF &APoints, const QRectF &ARect)
{
    QPainterPath path;
    const QPolygonF clipped = ClipPolygon(APoints, ARect);
    if (!clipped.isEmpty()) {
        path.addPolygon(clipped);
        path.closeSubpath();
    }
    return path;
}

QPainterPath PolylinePath(const QPolygonF &APoints, const QRectF &ARect)
{
    QPainterPath path;
    for (const QPolygonF &run : ClipPolyline(APoints, ARect))
        path.addPolygon(run);
    return path;
}

} // namespace MapClip
