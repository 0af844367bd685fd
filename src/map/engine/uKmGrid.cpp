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

// Where a polyline first passes the coordinate AValue along x (AAlongX) or y; false if it does not.
bool Crossing(const QPolygonF &ALine, bool AAlongX, double AValue, QPointF &APoint)
{
    for (int k = 0; k + 1 < ALine.size(); ++k) {
        const QPointF a = ALine[k], b = ALine[k + 1];
        const double da = (AAlongX ? a.x() : a.y()) - AValue;
        const double db = (AAlongX ? b.x() : b.y()) - AValue;
        if ((da <= 0 && db >= 0) || (da >= 0 && db <= 0)) {
            const double t = da == db ? 0.0 : da / (da - db);
            APoint = a + (b - a) * t;
            return true;
        }
    }
    return false;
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
    return QStringLiteral("%1").arg(((km % 100) + 100) % 100, 2, 10, QLatin1Char('0'));
}

void TKmGridOverlay::Invalidate()
{
    FBlock = TBlock();
    FViewValid = false;
}

void TKmGridOverlay::ComputeBlock(int AZone, double AStep, int ASub, int AI0, int AI1, int AJ0, int AJ1)
{
    ++FNodeComputations;
    TBlock b;
    b.Zone = AZone;
    b.Step = AStep;
    b.Sub = ASub;
    b.I0 = AI0;
    b.I1 = AI1;
    b.J0 = AJ0;
    b.J1 = AJ1;
    const int along = (AJ1 - AJ0) * ASub + 1, across = (AI1 - AI0) * ASub + 1;
    b.XLines.resize(size_t(AI1 - AI0 + 1) * size_t(along));
    b.YLines.resize(size_t(AJ1 - AJ0 + 1) * size_t(across));
    // (n·Step)/Sub is exact at the nodes (n a multiple of Sub), so both lines through a node
    // meet in the very same point
    auto geo = [&](double X, double Y) {
        const TGeoCoord g = SK42PlaneToWGS84(X, Y, AZone);
        return TGeoPoint{g.Lat, g.Lon};
    };
    for (int i = AI0; i <= AI1; ++i) {
        const double X = i * AStep;
        TGeoPoint *row = &b.XLines[size_t(i - AI0) * size_t(along)];
        for (int c = 0; c < along; ++c)
            row[c] = geo(X, double(qint64(AJ0) * ASub + c) * AStep / ASub);
    }
    for (int j = AJ0; j <= AJ1; ++j) {
        const double Y = j * AStep;
        TGeoPoint *row = &b.YLines[size_t(j - AJ0) * size_t(across)];
        for (int c = 0; c < across; ++c)
            row[c] = geo(double(qint64(AI0) * ASub + c) * AStep / ASub, Y);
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
    FLines.clear();
    FLabels.clear();

    if (!std::isfinite(centre.Lat) || !std::isfinite(centre.Lon) || std::fabs(centre.Lat) > kMaxGridLat
        || size.isEmpty())
        return false;
    const int zone = WGS84ToSK42Plane(centre.Lat, centre.Lon).Zone;
    const int stepKm = StepKmFor(MetersPerPixel(zoom, centre.Lat));
    if (zone == 0 || stepKm == 0)
        return false;
    const double step = stepKm * 1000.0;

    // The plane extent of the view: its border, sampled (the grid lines bend far too little
    // between samples to matter, and a step of margin is added all round).
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    double maxAbsLat = 0, maxAbsEasting = 0;
    constexpr int kSamples = 8;
    const double w = size.width(), h = size.height();
    for (int k = 0; k <= kSamples; ++k) {
        const double t = double(k) / kSamples;
        for (const QPointF s : {QPointF(t * w, 0), QPointF(t * w, h), QPointF(0, t * h), QPointF(w, t * h)}) {
            const TGeoPoint g = AProjection.ScreenToGeo(s);
            double X = 0, Y = 0;
            if (!std::isfinite(g.Lat) || !PlaneInZone(std::clamp(g.Lat, -89.0, 89.0), g.Lon, zone, X, Y))
                return false;
            minX = std::min(minX, X);
            maxX = std::max(maxX, X);
            minY = std::min(minY, Y);
            maxY = std::max(maxY, Y);
            maxAbsLat = std::max(maxAbsLat, std::fabs(g.Lat));
            maxAbsEasting = std::max(maxAbsEasting, std::fabs(EastingInZone(Y, zone)));
        }
    }
    const int i0 = int(std::floor(minX / step)) - 1, i1 = int(std::ceil(maxX / step)) + 1;
    const int j0 = int(std::floor(minY / step)) - 1, j1 = int(std::ceil(maxY / step)) + 1;
    if (qint64(i1 - i0 + 1) * qint64(j1 - j0 + 1) > kMaxNodes)
        return false;

    // Points between the nodes where a line bends out of its chord: on the map a grid line curves
    // by about tan B / R (the Mercator scale changing with latitude) plus |y| / R² (the zone's own
    // scale), so a chord of length s leaves it by s²·κ/8 metres.
    const double lat = std::min(maxAbsLat, kMaxGridLat) * std::numbers::pi / 180.0;
    const double kappa = 1.2 * (std::tan(lat) / kEarthMeanRadius + maxAbsEasting / (kEarthMeanRadius * kEarthMeanRadius));
    const double mpp = MetersPerPixel(zoom, std::min(maxAbsLat, kMaxGridLat));
    const double sagittaPx = step * step * kappa / 8.0 / mpp;
    const int sub = std::clamp(int(std::ceil(std::sqrt(sagittaPx / kChordTolerancePx))), 1, kMaxSub);

    const TBlock &b = FBlock;
    if (b.Zone != zone || b.Step != step || b.Sub != sub || i0 < b.I0 || i1 > b.I1 || j0 < b.J0 || j1 > b.J1) {
        // a quarter of the view more on every side, so that a pan reuses the nodes for a while
        const int gi = (i1 - i0) / 4 + 1, gj = (j1 - j0) / 4 + 1;
        ComputeBlock(zone, step, sub, i0 - gi, i1 + gi, j0 - gj, j1 + gj);
    }

    FZone = zone;
    FStepKm = stepKm;
    const int along = (b.J1 - b.J0) * b.Sub + 1, across = (b.I1 - b.I0) * b.Sub + 1;
    auto project = [&](const TGeoPoint &g) {
        // longitudes are taken on the centre's side of the 180th meridian
        return AProjection.GeoToScreen(TGeoPoint{g.Lat, centre.Lon + std::remainder(g.Lon - centre.Lon, 360.0)});
    };
    FLines.reserve((i1 - i0 + 1) + (j1 - j0 + 1));
    for (int i = i0; i <= i1; ++i) {
        TKmGridLine line;
        line.IsX = true;
        line.Value = i * step;
        const TGeoPoint *row = &b.XLines[size_t(i - b.I0) * size_t(along)];
        for (int c = (j0 - b.J0) * b.Sub; c <= (j1 - b.J0) * b.Sub; ++c)
            line.Screen.append(project(row[c]));
        FLines.append(std::move(line));
    }
    for (int j = j0; j <= j1; ++j) {
        TKmGridLine line;
        line.IsX = false;
        line.Value = j * step;
        const TGeoPoint *row = &b.YLines[size_t(j - b.J0) * size_t(across)];
        for (int c = (i0 - b.I0) * b.Sub; c <= (i1 - b.I0) * b.Sub; ++c)
            line.Screen.append(project(row[c]));
        FLines.append(std::move(line));
    }
    PlaceLabels(size);
    return true;
}

void TKmGridOverlay::PlaceLabels(const QSizeF &ASize)
{
    FLabels.clear();
    const QFontMetricsF fm(LabelFont());
    const double labelH = fm.height() + 2 * kLabelPad;
    auto labelW = [&](const QString &text) { return fm.horizontalAdvance(text) + 2 * kLabelPad; };
    const double twoW = labelW(QStringLiteral("00"));
    const QRectF area(QPointF(FLabelMargins.left(), FLabelMargins.top()),
                      QPointF(ASize.width() - FLabelMargins.right(), ASize.height() - FLabelMargins.bottom()));
    if (area.width() < 2 * twoW || area.height() < 2 * labelH)
        return;
    QVector<QRectF> placed = FLabelKeepOut;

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
            if (std::any_of(placed.begin(), placed.end(), [&](const QRectF &o) { return o.intersects(spaced); }))
                continue;
            placed.append(r);
            FLabels.append({edge, isX, c.Value, first, text, c.Anchor, r});
            first = false;
        }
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
    ACanvas.setBrush(Qt::NoBrush);
    // Wide antialiased strokes cost the raster engine about ten times what a plain wide stroke
    // and a one-pixel antialiased line cost together: the light halo is drawn plain, the line
    // itself antialiased one pixel wide (its middle where the true line is).
    ACanvas.setRenderHint(QPainter::Antialiasing, false);
    QPen halo(kHaloColour, 3.0);
    halo.setCapStyle(Qt::FlatCap);
    ACanvas.setPen(halo);
    for (const TKmGridLine &line : FLines)
        ACanvas.drawPolyline(line.Screen);
    ACanvas.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(kLineColour, 0);   // cosmetic: one pixel at any scale
    ACanvas.setPen(pen);
    for (const TKmGridLine &line : FLines)
        ACanvas.drawPolyline(line.Screen);

    const qreal ratio = ACanvas.device() ? ACanvas.device()->devicePixelRatioF() : 1.0;
    for (const TKmGridLabel &label : FLabels)
        ACanvas.drawImage(label.Rect.topLeft(), LabelImage(label.Text, label.Rect.size(), ratio));
    ACanvas.restore();
}
