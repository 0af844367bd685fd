#include "uKmGrid.h"

#include "uCoordTransform.h"
#include "uGisCalc.h"
#include "uZoneConvert42.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kSteps[] = {1, 2, 5, 10};
// Beyond these latitudes the 6° zones are not used.
constexpr double kMaxGridLat = 84.0;
// More nodes than this in one view means a view far too wide for a kilometre grid.
constexpr qint64 kMaxNodes = 40000;
// How far the drawn chord between two points of a line may leave the true line, pixels.
constexpr double kChordTolerancePx = 0.1;
constexpr int kMaxSub = 64;
constexpr double kEarthMeanRadius = 6371000.0;
constexpr double kLabelFontPx = 13.0;
constexpr double kLabelPad = 2.0;    // room for the halo around the glyphs
constexpr double kEdgeGap = 2.0;     // between the view's edge and a label

const QColor kLineColour(0x18, 0x18, 0x18, 235);
const QColor kHaloColour(255, 255, 255, 150);
const QColor kTextColour(0x10, 0x10, 0x10);
const QColor kTextHalo(255, 255, 255, 235);

QFont LabelFont()
{
    QFont f;
    f.setPixelSize(int(kLabelFontPx));
    f.setBold(true);
    return f;
}

// A WGS84 point as full SK-42 X, Y in the given zone (the zone the point falls in need not be
// that zone: the plane point is carried over on the ellipsoid).
bool PlaneInZone(double ALat, double ALon, int AZone, double &AX, double &AY)
{
    const TPlaneCoord p = WGS84ToSK42Plane(ALat, ALon);
    if (p.Zone == 0)
        return false;
    if (p.Zone == AZone) {
        AX = p.X;
        AY = p.Y;
        return true;
    }
    double B = 0, L = 0, x = 0, y = 0;
    PlaneToGeoGK(p.X, EastingInZone(p.Y, p.Zone), ZoneCentralMeridian(p.Zone), B, L);
    const double L0 = ZoneCentralMeridian(AZone);
    L = L0 + std::remainder(L - L0, 2.0 * std::numbers::pi);
    GeoToPlaneGK(B, L, L0, x, y);
    AX = x;
    AY = FullY(AZone, y);
    return std::isfinite(AX) && std::isfinite(AY);
}

// The look of the lines: a light halo three pixels wide so that they read over dark ground, and
// over it the line itself, one pixel wide and antialiased, its middle where the true line is.
// The halos go in one path: the raster engine fills a wide stroke in one go (it hands large fills
// to its threads, which costs far more per call than the pixels of a few lines do).
void StrokeLines(QPainter &ACanvas, const QVector<TKmGridLine> &ALines)
{
    ACanvas.setBrush(Qt::NoBrush);
    ACanvas.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath halos;
    for (const TKmGridLine &line : ALines)
        halos.addPolygon(line.Screen);
    QPen halo(kHaloColour, 3.0);
    halo.setCapStyle(Qt::FlatCap);
    halo.setJoinStyle(Qt::RoundJoin);
    ACanvas.strokePath(halos, halo);
    ACanvas.setPen(QPen(kLineColour, 0));   // cosmetic: one pixel at any scale
    for (const TKmGridLine &line : ALines)
        ACanvas.drawPolyline(line.Screen);
}

// The plane extent in a zone of a rectangle on the map (the view, or a tile): its border sampled,
// each sample taken to geographic coordinates by AToGeo and carried into the zone (the grid lines
// bend far too little between samples to matter). False where a sample has no place in the zone.
struct TPlaneExtent {
    double MinX = INFINITY, MaxX = -INFINITY, MinY = INFINITY, MaxY = -INFINITY;
    double MaxAbsLat = 0, MaxAbsEasting = 0;
};
template <class ToGeo>
bool PlaneExtent(const QRectF &ARect, ToGeo AToGeo, int AZone, TPlaneExtent &AExtent)
{
    AExtent = TPlaneExtent();
    constexpr int kSamples = 8;
    for (int k = 0; k <= kSamples; ++k) {
        const double t = double(k) / kSamples;
        const double x = ARect.left() + t * ARect.width(), y = ARect.top() + t * ARect.height();
        for (const QPointF s : {QPointF(x, ARect.top()), QPointF(x, ARect.bottom()), QPointF(ARect.left(), y),
                                QPointF(ARect.right(), y)}) {
            const TGeoPoint g = AToGeo(s);
            double X = 0, Y = 0;
            if (!std::isfinite(g.Lat) || !PlaneInZone(std::clamp(g.Lat, -89.0, 89.0), g.Lon, AZone, X, Y))
                return false;
            AExtent.MinX = std::min(AExtent.MinX, X);
            AExtent.MaxX = std::max(AExtent.MaxX, X);
            AExtent.MinY = std::min(AExtent.MinY, Y);
            AExtent.MaxY = std::max(AExtent.MaxY, Y);
            AExtent.MaxAbsLat = std::max(AExtent.MaxAbsLat, std::fabs(g.Lat));
            AExtent.MaxAbsEasting = std::max(AExtent.MaxAbsEasting, std::fabs(EastingInZone(Y, AZone)));
        }
    }
    return true;
}

// Lines drawn straight into the pixels of a tile picture of ours (RGB32 or premultiplied ARGB32),
// antialiased: each column (or row, for a steep line) gets the part of a band AWidth pixels wide
// about the line that falls in each of its pixels. The raster engine would do the same through
// its span machinery, which hands every few hundred pixels to its thread pool: for the short
// lines of a tile that waiting costs a hundred times the drawing.
class TPixelLines
{
public:
    explicit TPixelLines(QImage &AImage)
        : FBits(reinterpret_cast<quint32 *>(AImage.bits())), FStride(AImage.bytesPerLine() / 4), FW(AImage.width()),
          FH(AImage.height())
    {
    }

    void Stroke(const QPolygonF &ALine, double AWidth, const QColor &AColour)
    {
        const quint32 rgb = 0xFF000000u | (AColour.rgb() & 0x00FFFFFFu);
        const double alpha = AColour.alpha();
        const int full = AColour.alpha();
        for (int k = 0; k + 1 < ALine.size(); ++k) {
            QPointF a = ALine[k], b = ALine[k + 1];
            const bool steep = std::fabs(b.y() - a.y()) > std::fabs(b.x() - a.x());
            if (steep) {   // walk rows: the same with x and y swapped
                a = a.transposed();
                b = b.transposed();
            }
            if (b.x() < a.x())
                std::swap(a, b);
            const double dx = b.x() - a.x();
            if (!(dx > 0))
                continue;
            const double slope = (b.y() - a.y()) / dx;
            const double half = AWidth * std::sqrt(1.0 + slope * slope) / 2.0;   // across the walk
            const int along = steep ? FH : FW, across = steep ? FW : FH;
            // the pixels whose middles lie in [a.x, b.x): a polyline's segments share none
            const int first = std::max(0, -FloorInt(0.5 - a.x()));
            const int last = std::min(along - 1, -FloorInt(0.5 - b.x()) - 1);
            quint32 *const bits = FBits;
            const qsizetype stepAlong = steep ? FStride : 1, stepAcross = steep ? 1 : FStride;
            for (int i = first; i <= last; ++i) {
                const double c = a.y() + (i + 0.5 - a.x()) * slope;
                const double lo = c - half, hi = c + half;
                const int jLo = FloorInt(lo), jHi = FloorInt(hi);
                // the first and last pixels hold part of the band, those between all of it
                const int aLo = jLo == jHi ? int((hi - lo) * alpha + 0.5) : int((jLo + 1 - lo) * alpha + 0.5);
                const int aHi = int((hi - jHi) * alpha + 0.5);
                quint32 *p = bits + i * stepAlong;
                if (jLo >= 0 && jLo < across && aLo > 0)
                    Blend(p[jLo * stepAcross], rgb, aLo);
                for (int j = std::max(0, jLo + 1), j1 = std::min(across - 1, jHi - 1); j <= j1; ++j)
                    Blend(p[j * stepAcross], rgb, full);
                if (jHi > jLo && jHi >= 0 && jHi < across && aHi > 0)
                    Blend(p[jHi * stepAcross], rgb, aHi);
            }
        }
    }

private:
    static int FloorInt(double AValue)
    {
        const int i = int(AValue);
        return i - (AValue < i);
    }
    // ASource (opaque) over ADest with strength AAlpha of 255, premultiplied
    static void Blend(quint32 &ADest, quint32 ASource, int AAlpha)
    {
        const quint32 a = quint32(std::min(AAlpha, 255)), b = 255u - a;
        quint32 t = (ASource & 0xFF00FFu) * a + (ADest & 0xFF00FFu) * b;
        t = ((t + ((t >> 8) & 0xFF00FFu) + 0x800080u) >> 8) & 0xFF00FFu;
        quint32 x = ((ASource >> 8) & 0xFF00FFu) * a + ((ADest >> 8) & 0xFF00FFu) * b;
        x = (x + ((x >> 8) & 0xFF00FFu) + 0x800080u) & 0xFF00FF00u;
        ADest = x | t;
    }

    quint32 *FBits;
    qsizetype FStride;
    int FW, FH;
};

// How many parts each step between two nodes is drawn in so that the chords stay within
// kChordTolerancePx of the true line: on the map a grid line curves by about tan B / R (the
// Mercator scale changing with latitude) plus |y| / R² (the zone's own scale), so a chord of
// length s leaves it by s²·κ/8 metres.
int SubdivisionsFor(double AStep, int AZoom, double AMaxAbsLat, double AMaxAbsEasting)
{
    const double latDeg = std::min(AMaxAbsLat, kMaxGridLat);
    const double lat = latDeg * std::numbers::pi / 180.0;
    const double kappa = 1.2 * (std::tan(lat) / kEarthMeanRadius + AMaxAbsEasting / (kEarthMeanRadius * kEarthMeanRadius));
    const double sagittaPx = AStep * AStep * kappa / 8.0 / MetersPerPixel(AZoom, latDeg);
    return std::clamp(int(std::ceil(std::sqrt(sagittaPx / kChordTolerancePx))), 1, kMaxSub);
}

// Where a polyline first passes the coordinate AValue along x (AAlongX) or y; false if it does not.
// A grid line runs nearly straight across the band, so its coordinate changes one way along it:
// when its ends lie either side of the value the crossing is found by halving.
bool Crossing(const QPolygonF &ALine, bool AAlongX, double AValue, QPointF &APoint)
{
    auto d = [&](int k) { return (AAlongX ? ALine[k].x() : ALine[k].y()) - AValue; };
    const int n = int(ALine.size());
    if (n < 2)
        return false;
    int lo = -1;
    if (d(0) <= 0 && d(n - 1) > 0) {
        int a = 0, b = n - 1;   // d(a) <= 0 < d(b)
        while (b - a > 1) {
            const int m = (a + b) / 2;
            (d(m) <= 0 ? a : b) = m;
        }
        lo = a;
    } else if (d(0) >= 0 && d(n - 1) < 0) {
        int a = 0, b = n - 1;   // d(a) >= 0 > d(b)
        while (b - a > 1) {
            const int m = (a + b) / 2;
            (d(m) >= 0 ? a : b) = m;
        }
        lo = a;
    }
    // a line that turns back (or only touches the value) is walked from its start
    for (int k = 0; lo < 0 && k + 1 < n; ++k) {
        const double da = d(k), db = d(k + 1);
        if ((da <= 0 && db >= 0) || (da >= 0 && db <= 0))
            lo = k;
    }
    if (lo < 0)
        return false;
    const QPointF a = ALine[lo], b = ALine[lo + 1];
    const double da = d(lo), db = d(lo + 1);
    const double t = da == db ? 0.0 : da / (da - db);
    APoint = a + (b - a) * t;
    return true;
}

} // namespace

int TKmGridOverlay::StepKmFor(double AMetersPerPixel)
{
    if (!(AMetersPerPixel > 0) || !std::isfinite(AMetersPerPixel))
        return 0;
    for (int s : kSteps)
        if (s * 1000.0 / AMetersPerPixel >= kMinSpacingPx)
            return s;
    return 0;
}

QString TKmGridOverlay::LabelText(double AValue, bool AFull)
{
    const qint64 km = qint64(std::floor(AValue / 1000.0 + 0.5));
    if (AFull)
        return QString::number(km);
    const int two = int(((km % 100) + 100) % 100);
    const QChar digits[2] = {QChar(u'0' + two / 10), QChar(u'0' + two % 10)};
    return QString(digits, 2);
}

void TKmGridOverlay::Invalidate()
{
    FBlock = TBlock();
    FExtent = TExtent();
    FLinesFor = TLinesFor();
    FViewValid = false;
    FTiles.clear();
    FTiles.squeeze();
}

void TKmGridOverlay::ComputeBlock(int AZone, int AZoom, double ACentreLon, double AStep, int ASub, int AI0, int AI1,
                                  int AJ0, int AJ1)
{
    ++FNodeComputations;
    TBlock b;
    b.Zone = AZone;
    b.Zoom = AZoom;
    b.CentreLon = ACentreLon;
    b.Step = AStep;
    b.Sub = ASub;
    b.I0 = AI0;
    b.I1 = AI1;
    b.J0 = AJ0;
    b.J1 = AJ1;
    const int along = (AJ1 - AJ0) * ASub + 1, across = (AI1 - AI0) * ASub + 1;
    b.XWorld.resize(size_t(AI1 - AI0 + 1) * size_t(along));
    b.YWorld.resize(size_t(AJ1 - AJ0 + 1) * size_t(across));
    // (n·Step)/Sub is exact at the nodes (n a multiple of Sub), so both lines through a node
    // meet in the very same point
    auto geo = [&](double X, double Y) {
        const TGeoCoord g = SK42PlaneToWGS84(X, Y, AZone);
        const TTilePos p = GeoToTilePos(TGeoPoint{g.Lat, ACentreLon + std::remainder(g.Lon - ACentreLon, 360.0)}, AZoom);
        return QPointF(p.X * 256.0, p.Y * 256.0);
    };
    for (int i = AI0; i <= AI1; ++i) {
        const double X = i * AStep;
        QPointF *row = &b.XWorld[size_t(i - AI0) * size_t(along)];
        for (int c = 0; c < along; ++c)
            row[c] = geo(X, double(qint64(AJ0) * ASub + c) * AStep / ASub);
    }
    for (int j = AJ0; j <= AJ1; ++j) {
        const double Y = j * AStep;
        QPointF *row = &b.YWorld[size_t(j - AJ0) * size_t(across)];
        for (int c = 0; c < across; ++c)
            row[c] = c % ASub == 0 ? b.XWorld[size_t(c / ASub) * size_t(along) + size_t(j - AJ0) * size_t(ASub)]   // a node
                                   : geo(double(qint64(AI0) * ASub + c) * AStep / ASub, Y);
    }
    FBlock = std::move(b);
}

bool TKmGridOverlay::ComputeView(const IMapProjection &AProjection)
{
    const QSizeF size = AProjection.ScreenSize();
    const int zoom = AProjection.Zoom();
    const TGeoPoint centre = AProjection.ScreenToGeo(QPointF(size.width() / 2.0, size.height() / 2.0));
    if (FViewValid && zoom == FViewZoom && size == FViewSize && centre.Lat == FViewCentre.Lat
        && centre.Lon == FViewCentre.Lon)
        return FZone != 0;
    FViewValid = true;
    FViewZoom = zoom;
    FViewSize = size;
    FViewCentre = centre;
    FZone = 0;
    FStepKm = 0;
    FLabels.clear();
    // no grid in this view (the lines of the last view go)
    auto noGrid = [this] {
        FLines.clear();
        FLinesFor = TLinesFor();
        return false;
    };

    if (!std::isfinite(centre.Lat) || !std::isfinite(centre.Lon) || std::fabs(centre.Lat) > kMaxGridLat
        || size.isEmpty())
        return noGrid();
    const int zone = WGS84ToSK42Plane(centre.Lat, centre.Lon).Zone;
    const int stepKm = StepKmFor(MetersPerPixel(zoom, centre.Lat));
    if (zone == 0 || stepKm == 0)
        return noGrid();
    const double step = stepKm * 1000.0;

    // The view's corner in pixels of the whole map: a pan moves it and nothing else.
    const TTilePos cpos = GeoToTilePos(centre, zoom);
    const QPointF cornerNow = QPointF(cpos.X * 256.0, cpos.Y * 256.0) - AProjection.GeoToScreen(centre);
    // The lines the view needs: those in its plane extent and a step beyond on every side. A view
    // moved by less than a third of the least spacing since the extent was taken needs no other
    // lines (the step of margin covers it), so a pan takes the extent again only now and then.
    TExtent &x = FExtent;
    const QPointF moved = cornerNow - x.Corner;
    if (!(x.Zone == zone && x.Zoom == zoom && x.Step == step && x.Size == size
          && std::max(std::fabs(moved.x()), std::fabs(moved.y())) <= kMinSpacingPx / 3)) {
        x = TExtent();
        TPlaneExtent e;
        if (!PlaneExtent(QRectF(QPointF(0, 0), size), [&](const QPointF &s) { return AProjection.ScreenToGeo(s); }, zone, e))
            return noGrid();
        const int i0 = int(std::floor(e.MinX / step)) - 1, i1 = int(std::ceil(e.MaxX / step)) + 1;
        const int j0 = int(std::floor(e.MinY / step)) - 1, j1 = int(std::ceil(e.MaxY / step)) + 1;
        if (qint64(i1 - i0 + 1) * qint64(j1 - j0 + 1) > kMaxNodes)
            return noGrid();
        x = TExtent{zone, zoom, step, size, cornerNow, i0, i1, j0, j1,
                    SubdivisionsFor(step, zoom, e.MaxAbsLat, e.MaxAbsEasting)};
    }
    const int i0 = x.I0, i1 = x.I1, j0 = x.J0, j1 = x.J1, sub = x.Sub;

    const TBlock &b = FBlock;
    if (b.Zone != zone || b.Zoom != zoom || b.Step != step || b.Sub != sub || i0 < b.I0 || i1 > b.I1 || j0 < b.J0
        || j1 > b.J1 || std::fabs(std::remainder(centre.Lon - b.CentreLon, 360.0)) > 90.0) {
        // a quarter of the view more on every side, so that a pan reuses the nodes for a while
        const int gi = (i1 - i0) / 4 + 1, gj = (j1 - j0) / 4 + 1;
        ComputeBlock(zone, zoom, centre.Lon, step, sub, i0 - gi, i1 + gi, j0 - gj, j1 + gj);
    }

    FZone = zone;
    FStepKm = stepKm;
    const int along = (b.J1 - b.J0) * b.Sub + 1, across = (b.I1 - b.I0) * b.Sub + 1;
    // The view is the map's pixels shifted by its corner; the corner from the centre, its longitude
    // taken on the block's side of the 180th meridian like the block's points.
    const double unwrap = b.CentreLon + std::remainder(centre.Lon - b.CentreLon, 360.0) - centre.Lon;
    const QPointF corner = cornerNow + QPointF(unwrap / 360.0 * std::ldexp(256.0, zoom), 0.0);
    const TLinesFor linesFor{FNodeComputations, i0, i1, j0, j1, corner};
    if (FLinesFor.Computation == linesFor.Computation && FLinesFor.I0 == i0 && FLinesFor.I1 == i1
        && FLinesFor.J0 == j0 && FLinesFor.J1 == j1) {
        // the same lines as last time, moved with the view
        const QPointF delta = FLinesFor.Corner - corner;
        for (TKmGridLine &line : FLines)
            for (QPointF &p : line.Screen)
                p += delta;
    } else {
        FLines.clear();
        FLines.reserve((i1 - i0 + 1) + (j1 - j0 + 1));
        auto append = [&](bool AIsX, double AValue, const QPointF *AFrom, int ACount) {
            TKmGridLine line;
            line.IsX = AIsX;
            line.Value = AValue;
            line.Screen.resize(ACount);
            for (int k = 0; k < ACount; ++k)
                line.Screen[k] = AFrom[k] - corner;
            FLines.append(std::move(line));
        };
        for (int i = i0; i <= i1; ++i)
            append(true, i * step, &b.XWorld[size_t(i - b.I0) * size_t(along) + size_t((j0 - b.J0) * b.Sub)],
                   (j1 - j0) * b.Sub + 1);
        for (int j = j0; j <= j1; ++j)
            append(false, j * step, &b.YWorld[size_t(j - b.J0) * size_t(across) + size_t((i0 - b.I0) * b.Sub)],
                   (i1 - i0) * b.Sub + 1);
    }
    FLinesFor = linesFor;
    PlaceLabels(size);
    return true;
}

void TKmGridOverlay::PlaceLabels(const QSizeF &ASize)
{
    FLabels.clear();
    // the font's measures, taken once (a pan places the labels again on every step)
    if (FLabelHeight <= 0)
        FLabelHeight = QFontMetricsF(LabelFont()).height() + 2 * kLabelPad;
    const double labelH = FLabelHeight;
    auto labelW = [&](const QString &text) {
        auto it = FLabelWidths.constFind(text);
        if (it == FLabelWidths.cend())
            it = FLabelWidths.insert(text, QFontMetricsF(LabelFont()).horizontalAdvance(text) + 2 * kLabelPad);
        return *it;
    };
    const double twoW = labelW(QStringLiteral("00"));
    const QRectF area(QPointF(FLabelMargins.left(), FLabelMargins.top()),
                      QPointF(ASize.width() - FLabelMargins.right(), ASize.height() - FLabelMargins.bottom()));
    if (area.width() < 2 * twoW || area.height() < 2 * labelH)
        return;
    // labels placed on the edges done so far
    QVector<QRectF> placed;

    struct TCandidate {
        QPointF Anchor;
        double Value;
    };
    auto placeEdge = [&](TKmGridEdge edge) {
        const bool isX = edge == kgeLeft || edge == kgeRight;   // left and right edges label X lines
        double band = 0;
        switch (edge) {
        case kgeTop: band = area.top() + kEdgeGap + labelH / 2; break;
        case kgeBottom: band = area.bottom() - kEdgeGap - labelH / 2; break;
        case kgeLeft: band = area.left() + kEdgeGap + twoW / 2; break;
        case kgeRight: band = area.right() - kEdgeGap - twoW / 2; break;
        }
        QVector<TCandidate> cands;
        for (const TKmGridLine &line : FLines) {
            if (line.IsX != isX)
                continue;
            QPointF p;
            // X lines cross the left and right bands (a value of x), Y lines the top and bottom ones
            if (Crossing(line.Screen, isX, band, p))
                cands.append({p, line.Value});
        }
        std::sort(cands.begin(), cands.end(), [&](const TCandidate &a, const TCandidate &b) {
            return isX ? a.Anchor.y() < b.Anchor.y() : a.Anchor.x() < b.Anchor.x();
        });
        // What a label of this edge may run into: the keep-out places and the labels of the other
        // edges that reach into this edge's band (those near the corners), and the labels placed
        // before it on this edge (in order along the edge, so only the last few can be near).
        QRectF bandRect = area;
        switch (edge) {
        case kgeTop: bandRect.setBottom(area.top() + kEdgeGap + labelH + 2); break;
        case kgeBottom: bandRect.setTop(area.bottom() - kEdgeGap - labelH - 2); break;
        // (no label is wider than three two-digit ones: the whole value has five digits at most)
        case kgeLeft: bandRect.setRight(area.left() + kEdgeGap + 3 * twoW + 2); break;
        case kgeRight: bandRect.setLeft(area.right() - kEdgeGap - 3 * twoW - 2); break;
        }
        QVector<QRectF> others;
        for (const QVector<QRectF> *from : {&FLabelKeepOut, &placed})
            for (const QRectF &o : *from)
                if (o.intersects(bandRect))
                    others.append(o);
        QVector<QRectF> onEdge;
        auto along = [isX](const QRectF &r) { return isX ? r.top() : r.left(); };
        bool first = true;
        for (const TCandidate &c : cands) {
            const QString text = LabelText(c.Value, first);
            const double w = labelW(text);
            QRectF r;
            switch (edge) {
            case kgeTop:
            case kgeBottom: r = QRectF(c.Anchor.x() - w / 2, band - labelH / 2, w, labelH); break;
            case kgeLeft: r = QRectF(area.left() + kEdgeGap, c.Anchor.y() - labelH / 2, w, labelH); break;
            case kgeRight: r = QRectF(area.right() - kEdgeGap - w, c.Anchor.y() - labelH / 2, w, labelH); break;
            }
            if (!area.contains(r))
                continue;
            const QRectF spaced = r.adjusted(-2, -2, 2, 2);
            if (std::any_of(others.begin(), others.end(), [&](const QRectF &o) { return o.intersects(spaced); }))
                continue;
            bool clash = false;
            for (auto it = onEdge.crbegin(); it != onEdge.crend() && along(*it) > along(r) - 4 * twoW - labelH; ++it)
                if (it->intersects(spaced)) {
                    clash = true;
                    break;
                }
            if (clash)
                continue;
            onEdge.append(r);
            FLabels.append({edge, isX, c.Value, first, text, c.Anchor, r});
            first = false;
        }
        placed += onEdge;
    };
    placeEdge(kgeTop);
    placeEdge(kgeBottom);
    placeEdge(kgeLeft);
    placeEdge(kgeRight);
}

const QImage &TKmGridOverlay::LabelImage(const QString &AText, const QSizeF &ASize, qreal ARatio)
{
    if (ARatio != FLabelRatio) {
        FLabelImages.clear();
        FLabelRatio = ARatio;
    }
    auto it = FLabelImages.find(AText);
    if (it != FLabelImages.end())
        return *it;
    QImage img(QSize(int(std::ceil(ASize.width() * ARatio)), int(std::ceil(ASize.height() * ARatio))),
               QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ARatio);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QFont font = LabelFont();
        const QFontMetricsF fm(font);
        QPainterPath path;
        path.addText(QPointF(kLabelPad, kLabelPad + fm.ascent()), font, AText);
        QPen halo(kTextHalo, 3.0);
        halo.setJoinStyle(Qt::RoundJoin);
        p.strokePath(path, halo);
        p.fillPath(path, kTextColour);
    }
    return *FLabelImages.insert(AText, img);
}

void TKmGridOverlay::Render(QPainter &ACanvas, const IMapProjection &AProjection)
{
    if (!ComputeView(AProjection))
        return;
    ACanvas.save();
    ACanvas.setOpacity(1.0);
    StrokeLines(ACanvas, FLines);
    ACanvas.restore();
    RenderLabels(ACanvas);
}

void TKmGridOverlay::RenderLabels(QPainter &ACanvas)
{
    if (FZone == 0)
        return;
    ACanvas.save();
    ACanvas.setOpacity(1.0);
    const qreal ratio = ACanvas.device() ? ACanvas.device()->devicePixelRatioF() : 1.0;
    for (const TKmGridLabel &label : FLabels)
        ACanvas.drawImage(label.Rect.topLeft(), LabelImage(label.Text, label.Rect.size(), ratio));
    ACanvas.restore();
}

// ---------------------------------------------------------------- through the tiles

bool TKmGridOverlay::Prepare(const IMapProjection &AProjection)
{
    ++FPaint;
    FTilesLastPaint = std::max(FTilesThisPaint, 1);
    FTilesThisPaint = 0;
    TrimTiles();
    return ComputeView(AProjection);
}

void TKmGridOverlay::TrimTiles()
{
    // what two paints of the map draw, and some: a pan keeps its tiles, a long one lets the
    // pictures that left the view go
    const int capacity = std::max(64, 2 * FTilesLastPaint + 16);
    if (FTiles.size() <= capacity)
        return;
    std::vector<std::pair<quint64, quint64>> byUse;   // (last use, key)
    byUse.reserve(size_t(FTiles.size()));
    for (auto it = FTiles.cbegin(); it != FTiles.cend(); ++it)
        byUse.emplace_back(it->LastUse, it.key());
    std::sort(byUse.begin(), byUse.end());
    for (size_t k = 0; k < byUse.size() - size_t(capacity); ++k)
        FTiles.remove(byUse[k].second);
}

QImage TKmGridOverlay::TilePicture(const TTileCoord &ATile, const QImage &APicture)
{
    ++FTilesThisPaint;
    if (FZone == 0 || APicture.isNull() || ATile.Z < 0 || ATile.Z > 28)
        return APicture;
    const quint64 key = (quint64(ATile.Z) << 58) | (quint64(quint32(ATile.Y) & 0x1FFFFFFF) << 29)
                        | quint64(quint32(ATile.X) & 0x1FFFFFFF);
    TTileEntry &e = FTiles[key];
    e.LastUse = FPaint;
    if (!e.Picture.isNull() && e.SourceKey == APicture.cacheKey() && e.Zone == FZone && e.StepKm == FStepKm)
        return e.Picture;

    // The tile's picture at the size of its cell, in a format the painter draws into.
    QImage img;
    if (APicture.width() != 256 || APicture.height() != 256)
        img = APicture.scaled(256, 256, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    else
        img = APicture.copy();
    if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32_Premultiplied)
        img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    img.setDevicePixelRatio(1.0);
    DrawTileGrid(img, ATile);
    ++FTileRenders;
    e.Picture = img;
    e.SourceKey = APicture.cacheKey();
    e.Zone = FZone;
    e.StepKm = FStepKm;
    return img;
}

void TKmGridOverlay::DrawTileGrid(QImage &AImage, const TTileCoord &ATile) const
{
    const int zone = FZone, z = ATile.Z;
    const double step = FStepKm * 1000.0;
    // lines up to this far outside the tile (in tiles) still reach into it with their halo
    constexpr double kReach = 3.0 / 256.0;
    const QRectF tile(ATile.X - kReach, ATile.Y - kReach, 1 + 2 * kReach, 1 + 2 * kReach);
    const double centreLon = TilePosToGeo(ATile.X + 0.5, ATile.Y + 0.5, z).Lon;

    // the tile's plane extent in the zone (as for the view)
    TPlaneExtent e;
    if (!PlaneExtent(tile, [z](const QPointF &s) { return TilePosToGeo(s.x(), s.y(), z); }, zone, e))
        return;
    const int i0 = int(std::floor(e.MinX / step)), i1 = int(std::ceil(e.MaxX / step));
    const int j0 = int(std::floor(e.MinY / step)), j1 = int(std::ceil(e.MaxY / step));
    if (qint64(i1 - i0 + 1) * qint64(j1 - j0 + 1) > kMaxNodes)
        return;
    // The points between nodes as finely as anywhere in the zone's width at this latitude, so that
    // tiles side by side draw a line through the same points and meet without a seam.
    constexpr double kHalfZoneWidth = 340000.0;
    const int sub = SubdivisionsFor(step, z, e.MaxAbsLat, std::max(e.MaxAbsEasting, kHalfZoneWidth));

    auto place = [&](double X, double Y) {
        const TGeoCoord g = SK42PlaneToWGS84(X, Y, zone);
        const TTilePos p = GeoToTilePos(TGeoPoint{g.Lat, centreLon + std::remainder(g.Lon - centreLon, 360.0)}, z);
        return QPointF((p.X - ATile.X) * 256.0, (p.Y - ATile.Y) * 256.0);
    };
    // (n·Step)/Sub as for the view, so both lines through a node meet in the very same point
    QVector<QPolygonF> lines;
    lines.reserve((i1 - i0 + 1) + (j1 - j0 + 1));
    for (int i = i0; i <= i1; ++i) {
        QPolygonF line;
        line.reserve((j1 - j0) * sub + 1);
        for (qint64 n = qint64(j0) * sub; n <= qint64(j1) * sub; ++n)
            line.append(place(i * step, double(n) * step / sub));
        lines.append(std::move(line));
    }
    for (int j = j0; j <= j1; ++j) {
        QPolygonF line;
        line.reserve((i1 - i0) * sub + 1);
        for (qint64 n = qint64(i0) * sub; n <= qint64(i1) * sub; ++n)
            line.append(place(double(n) * step / sub, j * step));
        lines.append(std::move(line));
    }
    // all halos first, then the lines, so that no halo lightens a line it crosses
    TPixelLines pixels(AImage);
    for (const QPolygonF &line : lines)
        pixels.Stroke(line, 3.0, kHaloColour);
    for (const QPolygonF &line : lines)
        pixels.Stroke(line, 1.0, kLineColour);
}
