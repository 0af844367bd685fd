/*
 * Holds the user's own map objects (points, lines, sectors, rays and boundaries), draws them
 * through a map projection and stores them as a JSON array. Each type's ToJson extends the base
 * fields written by TUserObject::ToJson, and its FromJson reads them back, falling back to
 * defaults when a field is missing or of the wrong type. TUserObjectManager owns the objects,
 * draws them in list order and reports additions, removals and clearing through its OnAdded,
 * OnRemoving and OnClearing callbacks. Rays and boundaries rebuild their two points from centre,
 * direction and length on every render before being drawn as lines.
 */
#include "uUserObjects.h"
#include "MapClip.h"
#include "MapDraw.h"
#include "MapErrors.h"
#include "Numbers.h"
#include "TextFile.h"
#include <algorithm>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace {

// Millisecond precision. parseIsoTime drops the zone again, so a write followed by a read gives
// back the same clock values.
QString isoTime(const QDateTime &t)
{
    // the local clock time as it is, labelled Z, as the user-objects file has always held it
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QDateTime parseIsoTime(const QString &text)
{
    // Surrounding whitespace is allowed. Text that does not parse gives an invalid QDateTime,
    // which FromJson treats as if the field were absent.
    QDateTime t = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!t.isValid())
        return {};
    // used without time-zone conversion: the clock values are taken as local time
    return QDateTime(t.date(), t.time());
}

// Numbers are used as they are, and strings go through Numbers::parse. An unparsable or non-finite
// string gives 0, and so does any other JSON type (null, bool, array, object).
double jsonToDouble(const OJson &v)
{
    if (v.is_number())
        return v.get<double>();
    if (v.is_string()) {
        bool ok = false;
        const double d = Numbers::parse(QString::fromStdString(v.get<std::string>()), &ok);
        return ok && std::isfinite(d) ? d : 0.0;
    }
    return 0.0;
}

// Writes out only when the key holds a JSON number. Otherwise it leaves out untouched, so a
// caller's current value acts as the default.
bool optNumber(const OJson &obj, const char *key, double &out)
{
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number())
        return false;
    out = it->get<double>();
    return true;
}

bool optBool(const OJson &obj, const char *key, bool &out)
{
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_boolean())
        return false;
    out = it->get<bool>();
    return true;
}

// Rounds the number, then wraps it modulo 2^32 so any finite value fits a 32-bit colour. For
// example, -1 becomes 0xFFFFFFFF and 2^32 + 255 becomes 255. NaN and infinity give opaque black.
TAlphaColor colorFromNumber(double v)
{
    v = std::round(v);
    if (!std::isfinite(v))
        return 0xFF000000u;
    v = std::fmod(v, 4294967296.0);   // kept in 32 bits
    if (v < 0)
        v += 4294967296.0;
    return static_cast<TAlphaColor>(static_cast<quint64>(v));
}

// Rounds, then saturates to the int range: 3e10 gives 2147483647, 2.5 gives 3, and NaN gives 0.
// The minimum is written as -2147483647 - 1 because 2147483648 is not an int literal.
int clampToInt(double v)
{
    if (!std::isfinite(v))
        return 0;
    v = std::round(v);
    if (v > 2147483647.0)
        return 2147483647;
    if (v < -2147483648.0)
        return -2147483647 - 1;
    return int(v);
}

// The factor grows with zoom, equals k at zoom 14 and is clamped to [lo, hi]. For example, zoom 7
// with k = 1 gives 0.5, which a lower bound of 0.6 raises to 0.6.
double zoomScale(const IMapProjection *vp, double lo, double hi, double k)
{
    return qBound(lo, vp->Zoom() / 14.0 * k, hi);
}

} // namespace

// ---------------------------------------------------------------- TUserObject

TUserObject::TUserObject() : FCreateTime(QDateTime::currentDateTime()) {}

// Keeps the RGB part of an AARRGGBB colour and replaces its alpha. For example, 0xFF3366CC with
// 0x4C gives 0x4C3366CC, about 30% opaque.
QColor TUserObject::WithAlpha(TAlphaColor AColor, quint8 AAlpha)
{
    return QColor::fromRgba((AColor & 0x00FFFFFFu) | (quint32(AAlpha) << 24));
}

// Maps the stored "type" string to a new object with default fields. An unknown name gives null,
// and ImportFromJsonText skips that entry.
std::unique_ptr<TUserObject> TUserObject::CreateByTypeName(const QString &t)
{
    if (t == QLatin1String("TUserPoint"))
        return std::make_unique<TUserPoint>();
    if (t == QLatin1String("TUserLine"))
        return std::make_unique<TUserLine>();
    if (t == QLatin1String("TUserPolygon"))
        return std::make_unique<TUserPolygon>();
    if (t == QLatin1String("TUserSector"))
        return std::make_unique<TUserSector>();
    if (t == QLatin1String("TUserRay"))
        return std::make_unique<TUserRay>();
    if (t == QLatin1String("TUserBoundary"))
        return std::make_unique<TUserBoundary>();
    return nullptr;
}

// The colour is written as an unsigned 32-bit number, which colorFromNumber reads back unchanged.
OJson TUserObject::ToJson() const
{
    OJson j = OJson::object();
    j["type"] = TypeName().toStdString();
    j["name"] = FName.toStdString();
    j["description"] = FDescription.toStdString();
    j["color"] = static_cast<std::uint32_t>(FColor);
    j["visible"] = FVisible;
    j["create_time"] = isoTime(FCreateTime).toStdString();
    return j;
}

void TUserObject::FromJson(const OJson &j)
{
    FName = JsonFile::str(j, "name");
    FDescription = JsonFile::str(j, "description");
    double c = 0;
    // A missing or non-numeric colour gives opaque black. Visibility defaults to true, and the
    // creation time defaults to now.
    FColor = optNumber(j, "color", c) ? colorFromNumber(c) : 0xFF000000u;
    bool vis = true;
    FVisible = optBool(j, "visible", vis) ? vis : true;
    FCreateTime = QDateTime::currentDateTime();
    const QString ct = JsonFile::str(j, "create_time");
    if (!ct.isEmpty()) {
        const QDateTime t = parseIsoTime(ct);
        if (t.isValid())
            FCreateTime = t;
    }
}

void TUserObject::RenderLabel(QPainter *ACanvas, const IMapProjection *vp) const
{
    // Labels appear only from zoom 13 up and only for named objects. The anchor and offset come
    // from the object's type.
    if (FName.isEmpty() || vp->Zoom() < 13)
        return;
    const QPointF pos = vp->GeoToScreen(GetLabelAnchor()) + GetLabelOffset();
    const QSizeF sz = vp->ScreenSize();
    // The 50 px margin equals half the box width, so a label whose centre is just off screen can
    // still show part of its box.
    if (!(pos.x() >= -50 && pos.y() >= -50 && pos.x() <= sz.width() + 50 && pos.y() <= sz.height() + 50))
        return;
    QPainter &c = *ACanvas;
    c.save();
    const QRectF box(pos.x() - 50, pos.y() - 10, 100, 20);
    // The box alpha 0xCC is combined with the painter opacity 0.7, and the opacity is reset before
    // the text so the name is drawn fully opaque. Text that does not fit the 100×20 box is cut
    // off.
    c.setOpacity(0.7);
    c.fillRect(box, QColor::fromRgba(0xCCFFFFFFu));
    c.setOpacity(1.0);
    MapDraw::SetFontSize(c, 10);
    c.setPen(Qt::black);
    c.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, FName);
    c.restore();
}

// ---------------------------------------------------------------- TUserPoint

QString TUserPoint::IconGlyph(int AIcon)
{
    // Icons 1 to 5 choose a glyph. Any other value, including the 0 that FromJson gives when
    // "icon" is missing, draws a filled circle.
    switch (AIcon) {
    case 1: return QStringLiteral("⚑");
    case 2: return QStringLiteral("⌂");
    case 3: return QStringLiteral("⛺");
    case 4: return QStringLiteral("💧");
    case 5: return QStringLiteral("🅿");
    default: return QStringLiteral("●");
    }
}

void TUserPoint::Render(QPainter *ACanvas, const IMapProjection *vp)
{
    if (!FVisible || !ACanvas || !vp)
        return;
    const QPointF p = vp->GeoToScreen(FPoint);
    const QSizeF sz = vp->ScreenSize();
    // Points more than 30 px outside the screen are skipped.
    if (!(p.x() >= -30 && p.x() <= sz.width() + 30 && p.y() >= -30 && p.y() <= sz.height() + 30))
        return;
    QPainter &c = *ACanvas;
    c.save();
    c.setRenderHint(QPainter::Antialiasing, true);
    // The radius is 10 px times the zoom scale, so between 6 and 18 px. A translucent shadow
    // offset 0.2 r down and to the right is drawn first.
    const double s = zoomScale(vp, 0.6, 1.8, 1.0), r = 10 * s;
    c.setPen(Qt::NoPen);
    c.setBrush(QColor::fromRgba(0x66000000u));
    c.drawEllipse(p + QPointF(0.2 * r, 0.2 * r), r, r);
    c.setBrush(QColor::fromRgba(FColor));
    c.setPen(QPen(Qt::white, 2 * s));
    c.drawEllipse(p, r, r);
    // TextDontClip lets a wide glyph spill over the circle instead of being cut.
    MapDraw::SetFontSize(c, 1.2 * r, true);
    c.setPen(Qt::white);
    c.drawText(QRectF(p.x() - r, p.y() - r, 2 * r, 2 * r), Qt::AlignCenter | Qt::TextDontClip, IconGlyph(FIcon));
    c.restore();
    RenderLabel(ACanvas, vp);
}

OJson TUserPoint::ToJson() const
{
    OJson j = TUserObject::ToJson();
    j["lat"] = FPoint.Lat;
    j["lon"] = FPoint.Lon;
    j["icon"] = FIcon;
    return j;
}

void TUserPoint::FromJson(const OJson &j)
{
    TUserObject::FromJson(j);
    // A missing latitude, longitude or icon gives 0. The icon goes through clampToInt, so
    // fractional or huge values still make a valid int.
    FPoint = TGeoPoint{JsonFile::num(j, "lat", 0), JsonFile::num(j, "lon", 0)};
    FIcon = clampToInt(JsonFile::num(j, "icon", 0));
}

// ---------------------------------------------------------------- TUserLine

TGeoPoint TUserLine::GetLabelAnchor() const
{
    // The label goes under the southernmost point, the first one on ties. An empty line anchors at
    // 0,0.
    if (FPoints.isEmpty())
        return TGeoPoint{0, 0};
    TGeoPoint best = FPoints.first();
    for (const auto &p : FPoints)
        if (p.Lat < best.Lat)
            best = p;
    return best;
}

void TUserLine::Render(QPainter *ACanvas, const IMapProjection *vp)
{
    if (!FVisible || !ACanvas || !vp)
        return;
    QPainter &c = *ACanvas;
    c.save();
    c.setRenderHint(QPainter::Antialiasing, true);
    // A named line without points shows a red cross at its anchor, and a single point shows a
    // magenta dot of radius 6 px.
    if (FPoints.isEmpty()) {
        if (!FName.isEmpty()) {
            const QPointF p = vp->GeoToScreen(GetLabelAnchor());
            c.setPen(QPen(QColor::fromRgba(0xFFFF0000u), 2));
            c.drawLine(p + QPointF(-10, -10), p + QPointF(10, 10));
            c.drawLine(p + QPointF(-10, 10), p + QPointF(10, -10));
        }
    } else if (FPoints.size() == 1) {
        c.setPen(Qt::NoPen);
        c.setBrush(QColor::fromRgba(0xFFFF00FFu));
        c.drawEllipse(vp->GeoToScreen(FPoints.first()), 6.0, 6.0);
    } else {
        QPolygonF screen;
        screen.reserve(FPoints.size());
        for (const TGeoPoint &g : FPoints)
            screen.append(vp->GeoToScreen(g));
        // only what reaches the view goes to the painter; two points closed are just their segment
        const QRectF view = MapClip::ViewRect(vp->ScreenSize());
        // When a closed outline encloses the whole view plus the pen reach, the screen is filled
        // directly instead of building a path. The alpha 0x4C matches the path fill below, so
        // switching branches changes nothing visible.
        if (FClosed && MapClip::Covers(screen, MapClip::ViewRect(vp->ScreenSize(), MapClip::PenReach))) {
            // the view lies inside, away from the outline: the fill colour all over
            c.setRenderHint(QPainter::Antialiasing, false);   // whole pixels: no edges to smooth
            c.fillRect(QRectF(QPointF(0, 0), vp->ScreenSize()).toAlignedRect(), WithAlpha(FColor, 0x4C));
        } else {
            const QPainterPath path = FClosed && screen.size() >= 3 ? MapClip::PolygonPath(screen, view)
                                                                    : MapClip::PolylinePath(screen, view);
            c.setBrush(Qt::NoBrush);
            // The pen width follows the zoom: 2.5 px at zoom 14, clamped between 1 and 5 px.
            c.setPen(QPen(QColor::fromRgba(FColor), zoomScale(vp, 1, 5, 2.5), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            c.drawPath(path);
            if (FClosed)
                c.fillPath(path, WithAlpha(FColor, 0x4C));
        }
    }
    c.restore();
    RenderLabel(ACanvas, vp);
}

OJson TUserLine::ToJson() const
{
    OJson j = TUserObject::ToJson();
    OJson pts = OJson::array();
    for (const auto &p : FPoints)
        pts.push_back(OJson::array({p.Lat, p.Lon}));
    j["points"] = std::move(pts);
    j["closed"] = FClosed;
    return j;
}

void TUserLine::FromJson(const OJson &j)
{
    TUserObject::FromJson(j);
    bool closed = false;
    FClosed = optBool(j, "closed", closed) ? closed : false;
    // "points" must exist and be an array, otherwise EMapEngineError names the object. The throw
    // comes before FPoints is cleared, so the old points remain, although the base fields and
    // "closed" have already been read.
    auto it = j.find("points");
    if (it == j.end())
        throw EMapEngineError(QStringLiteral("Объект «%1» (%2): нет списка точек \"points\".")
                                  .arg(FName, TypeName()));
    if (!it->is_array())
        throw EMapEngineError(QStringLiteral("Объект «%1» (%2): \"points\" не является массивом.")
                                  .arg(FName, TypeName()));
    FPoints.clear();
    FPoints.reserve(qsizetype(it->size()));
    for (const auto &e : *it) {
        TGeoPoint p{0, 0};
        // An entry that is not an array of at least two values becomes 0,0, so the point count
        // matches the file. Coordinates may also be numeric strings.
        if (e.is_array() && e.size() >= 2)
            p = TGeoPoint{jsonToDouble(e[0]), jsonToDouble(e[1])};
        FPoints.append(p);
    }
}

// ---------------------------------------------------------------- TUserSector

QList<TGeoPoint> TUserSector::ArcPoints() const
{
    QList<TGeoPoint> out;
    // Returns 37 points at equal steps from the start angle to the end angle, both included. For
    // example, 0 to 90 steps by 2.5. When end is less than start, the step is negative and the arc
    // runs the other way.
    const double step = (FEndAngle - FStartAngle) / 36.0;
    for (int i = 0; i <= 36; ++i)
        out.append(DestinationPoint(FCenter, FRadius, FStartAngle + i * step));
    return out;
}

void TUserSector::Render(QPainter *ACanvas, const IMapProjection *vp)
{
    if (!FVisible || !ACanvas || !vp)
        return;
    QPainter &c = *ACanvas;
    c.save();
    c.setRenderHint(QPainter::Antialiasing, true);
    // The polygon starts at the centre and then follows the arc, so closing it gives a pie slice.
    QPolygonF screen{vp->GeoToScreen(FCenter)};
    for (const auto &g : ArcPoints())
        screen.append(vp->GeoToScreen(g));
    // The same shortcut as for closed lines: when the sector encloses the view plus the pen reach,
    // the whole screen is filled with alpha 0x4D.
    if (MapClip::Covers(screen, MapClip::ViewRect(vp->ScreenSize(), MapClip::PenReach))) {
        c.setRenderHint(QPainter::Antialiasing, false);
        c.fillRect(QRectF(QPointF(0, 0), vp->ScreenSize()).toAlignedRect(), WithAlpha(FColor, 0x4D));
    } else {
        const QPainterPath path = MapClip::PolygonPath(screen, MapClip::ViewRect(vp->ScreenSize()));
        c.fillPath(path, WithAlpha(FColor, 0x4D));
        c.strokePath(path, QPen(QColor::fromRgba(FColor), 2));
    }
    c.restore();
    RenderLabel(ACanvas, vp);
}

OJson TUserSector::ToJson() const
{
    OJson j = TUserObject::ToJson();
    j["center_lat"] = FCenter.Lat;
    j["center_lon"] = FCenter.Lon;
    j["radius"] = FRadius;
    j["start_angle"] = FStartAngle;
    j["end_angle"] = FEndAngle;
    return j;
}

void TUserSector::FromJson(const OJson &j)
{
    TUserObject::FromJson(j);
    // Each field is optional, and a missing one keeps its current value.
    optNumber(j, "center_lat", FCenter.Lat);
    optNumber(j, "center_lon", FCenter.Lon);
    optNumber(j, "radius", FRadius);
    optNumber(j, "start_angle", FStartAngle);
    optNumber(j, "end_angle", FEndAngle);
}

// ---------------------------------------------------------------- rays and boundaries

TUserCenteredLine::TUserCenteredLine()
{
    // These points are placeholders. UpdatePoints replaces them before every draw.
    FClosed = false;
    FPoints = {TGeoPoint{0, 0}, TGeoPoint{0, 0}};
}

double TUserCenteredLine::DrawLength() const
{
    // An infinite line is drawn 150000 long. A finite one is drawn at least 2000 long, so a length
    // of 500 is drawn as 2000.
    return FInfinite ? 150000.0 : qMax(2000.0, FLength);
}

OJson TUserCenteredLine::ToJson() const
{
    OJson j = TUserLine::ToJson();
    j["center_lat"] = FCenter.Lat;
    j["center_lon"] = FCenter.Lon;
    j["direction"] = FDirection;
    j["length"] = FLength;
    j["infinite"] = FInfinite;
    return j;
}

void TUserCenteredLine::FromJson(const OJson &j)
{
    // TUserLine::FromJson runs first, so "points" must be present even though UpdatePoints later
    // recomputes them. The fields that follow keep their current values when missing.
    TUserLine::FromJson(j);
    optNumber(j, "center_lat", FCenter.Lat);
    optNumber(j, "center_lon", FCenter.Lon);
    optNumber(j, "direction", FDirection);
    optNumber(j, "length", FLength);
    optBool(j, "infinite", FInfinite);
}

void TUserCenteredLine::RenderUnsetNotice(QPainter &c) const
{
    c.save();
    c.setOpacity(1.0);
    // The notice sits at fixed screen coordinates, independent of the projection.
    c.fillRect(QRectF(QPointF(20, 20), QPointF(320, 60)), QColor::fromRgba(0xFFFFFF00u));
    MapDraw::SetFontSize(c, 14);
    c.setPen(Qt::black);
    c.drawText(QRectF(QPointF(30, 30), QPointF(310, 50)), Qt::AlignCenter | Qt::TextDontClip, UnsetNotice());
    c.restore();
}

void TUserCenteredLine::Render(QPainter *ACanvas, const IMapProjection *vp)
{
    if (!FVisible || !ACanvas || !vp)
        return;
    // Without a centre, no line is drawn, only the notice and the name label.
    if (CenterUnset()) {
        RenderUnsetNotice(*ACanvas);
        RenderLabel(ACanvas, vp);
        return;
    }
    // The points are recomputed on every render, so changes to centre, direction or length show at
    // once. The ends are drawn from the first two points.
    UpdatePoints();
    TUserLine::Render(ACanvas, vp);
    RenderEnds(*ACanvas, vp->GeoToScreen(FPoints[0]), vp->GeoToScreen(FPoints[1]), vp);
}

void TUserRay::UpdatePoints()
{
    const double d = DrawLength();
    FPoints = {FCenter, DestinationPoint(FCenter, d, FDirection)};
}

void TUserBoundary::UpdatePoints()
{
    const double d = DrawLength();
    // Centred on FCenter, the line reaches half the draw length backwards (direction + 180) and
    // half forwards.
    FPoints = {DestinationPoint(FCenter, d / 2, FDirection + 180), DestinationPoint(FCenter, d / 2, FDirection)};
}

void TUserRay::RenderEnds(QPainter &c, const QPointF &p0, const QPointF &p1, const IMapProjection *) const
{
    // d points from the tip back toward the centre, and the arrowhead is drawn at p1. Under 20 px
    // on screen, or when the length is NaN, no head is drawn.
    const QPointF d = p0 - p1;
    const double len = std::hypot(d.x(), d.y());
    if (!(len >= 20) || QPointF::dotProduct(d, d) < 1e-6)
        return;
    const QPointF u = d / len;
    // Each barb is 15 px long at most, or 0.3 of the screen length, and sits 20° to either side of
    // the back direction. For example, a length of 40 px gives 12 px barbs.
    const double a = qMin(15.0, 0.3 * len);
    const double k = 20.0 * std::numbers::pi / 180.0;
    auto rot = [&](double ang) {
        return QPointF(u.x() * std::cos(ang) - u.y() * std::sin(ang), u.x() * std::sin(ang) + u.y() * std::cos(ang));
    };
    c.save();
    c.setRenderHint(QPainter::Antialiasing, true);
    c.setPen(QPen(QColor::fromRgba(FColor), 2.5));
    c.drawLine(p1, p1 + rot(k) * a);
    c.drawLine(p1, p1 + rot(-k) * a);
    c.restore();
}

void TUserBoundary::RenderEnds(QPainter &c, const QPointF &p0, const QPointF &p1, const IMapProjection *vp) const
{
    const QPointF d = p1 - p0;
    // The negated comparison also rejects NaN.
    if (!(QPointF::dotProduct(d, d) >= 1e-6))
        return;
    const QPointF u = d / std::hypot(d.x(), d.y());
    const QPointF v(-u.y(), u.x());
    // The tick half-length is 6 px at zoom 14, clamped to 3 to 12 px. Ticks are drawn
    // perpendicular to the line through both ends.
    const double h = zoomScale(vp, 3, 12, 6);
    c.save();
    c.setRenderHint(QPainter::Antialiasing, true);
    c.setPen(QPen(QColor::fromRgba(FColor), 2));
    c.drawLine(p0 - h * v, p0 + h * v);
    c.drawLine(p1 - h * v, p1 + h * v);
    c.restore();
}

// ---------------------------------------------------------------- TUserObjectManager

TUserObject *TUserObjectManager::Add(std::unique_ptr<TUserObject> AObject)
{
    // A null object is ignored and gives null. Otherwise the manager takes ownership, and OnAdded
    // sees the object already in the list. The returned pointer stays valid until the object is
    // removed or cleared.
    if (!AObject)
        return nullptr;
    FObjects.push_back(std::move(AObject));
    TUserObject *added = FObjects.back().get();
    if (OnAdded)
        OnAdded(added);
    return added;
}

TUserObject *TUserObjectManager::Add(TUserObject *AObject)
{
    // The caller hands over ownership of AObject.
    return Add(std::unique_ptr<TUserObject>(AObject));
}

void TUserObjectManager::Remove(TUserObject *AObject)
{
    for (auto it = FObjects.begin(); it != FObjects.end(); ++it)
        if (it->get() == AObject) {
            // OnRemoving runs while the object is still alive and listed. A pointer that is not
            // held changes nothing.
            if (OnRemoving)
                OnRemoving(AObject);
            FObjects.erase(it);
            return;
        }
}

void TUserObjectManager::RemoveWhere(const std::function<bool(const TUserObject &)> &APick)
{
    // stable_partition moves the objects to keep to the front in their original order, calling
    // APick once per object. Each doomed object is reported before any is destroyed.
    const auto first = std::stable_partition(FObjects.begin(), FObjects.end(),
                                             [&](const std::unique_ptr<TUserObject> &o) { return !APick(*o); });
    if (OnRemoving)
        for (auto it = first; it != FObjects.end(); ++it)
            OnRemoving(it->get());
    FObjects.erase(first, FObjects.end());
}

void TUserObjectManager::Clear()
{
    // Only OnClearing is called, not OnRemoving per object.
    if (OnClearing)
        OnClearing();
    FObjects.clear();
}

void TUserObjectManager::Render(QPainter *ACanvas, const IMapProjection *AViewport)
{
    // Objects are drawn in list order, so later ones paint over earlier ones.
    for (auto &o : FObjects)
        o->Render(ACanvas, AViewport);
}

QList<TUserObject *> TUserObjectManager::GetAllObjects() const
{
    QList<TUserObject *> out;
    out.reserve(qsizetype(FObjects.size()));
    for (const auto &o : FObjects)
        out.append(o.get());
    return out;
}

OJson TUserObjectManager::ToJsonArray() const
{
    OJson arr = OJson::array();
    for (const auto &o : FObjects)
        arr.push_back(o->ToJson());
    return arr;
}

bool TUserObjectManager::ExportToJsonFile(const QString &AFileName) const
{
    QString error;
    // Failure throws with the writer's error text, so a returned value is always true.
    if (!JsonFile::write(AFileName, ToJsonArray(), 2, true, &error))
        throw EMapEngineError(QStringLiteral("Не удалось сохранить объекты в файл %1: %2").arg(AFileName, error));
    return true;
}

bool TUserObjectManager::ImportFromJsonFile(const QString &AFileName)
{
    // A missing or unreadable file gives false and adds nothing.
    if (!QFile::exists(AFileName))
        return false;
    QString text;
    if (!TextFile::read(AFileName, text))
        return false;
    return ImportFromJsonText(text);
}

bool TUserObjectManager::ImportFromJsonText(const QString &AText)
{
    OJson doc;
    // Text that is not a JSON array gives false and adds nothing.
    if (!JsonFile::parse(AText, doc) || !doc.is_array())
        return false;
    int index = 0;
    for (const auto &e : doc) {
        ++index;
        // Entries are added one by one, so a throw here or from FromJson leaves the earlier
        // entries added. The index is 1-based.
        if (!e.is_object())
            throw EMapEngineError(QStringLiteral("Запись %1 файла объектов не является объектом JSON.").arg(index));
        auto obj = TUserObject::CreateByTypeName(JsonFile::str(e, "type"));
        // Entries of an unknown type are skipped silently.
        if (!obj)
            continue;
        obj->FromJson(e);
        Add(std::move(obj));
    }
    return true;
}
