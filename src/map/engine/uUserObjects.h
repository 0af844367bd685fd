#pragma once
// The operator's own drawings on the map: points with a glyph, lines, polygons, sectors, rays and
// boundaries. Every object paints itself through the map's projection and converts itself to and
// from a JSON object; TUserObjectManager owns them, paints them in order and keeps them in the
// user-objects file (a JSON array, 2-space indent, UTF-8 with a byte-order mark).
#include "JsonFile.h"
#include "MapProjection.h"
#include "uGeoMath.h"
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

using TAlphaColor = quint32;   // ARGB, alpha in the top byte

class TUserObject
{
public:
    TUserObject();
    virtual ~TUserObject() = default;
    TUserObject(const TUserObject &) = delete;
    TUserObject &operator=(const TUserObject &) = delete;

    virtual TGeoPoint GetLabelAnchor() const = 0;
    virtual QPointF GetLabelOffset() const { return QPointF(0, 0); }
    virtual void Render(QPainter *ACanvas, const IMapProjection *AViewport) = 0;
    virtual OJson ToJson() const;
    virtual void FromJson(const OJson &AJson);   // EMapEngineError on a malformed entry
    virtual QString TypeName() const = 0;          // "TUserPoint", …
    void RenderLabel(QPainter *ACanvas, const IMapProjection *AViewport) const;

    // A new object of the class with that exact name, or null for any other name.
    static std::unique_ptr<TUserObject> CreateByTypeName(const QString &ATypeName);
    // The colour with its alpha byte replaced.
    static QColor WithAlpha(TAlphaColor AColor, quint8 AAlpha);

    QString Name() const { return FName; }
    void SetName(const QString &AValue) { FName = AValue; }
    QString Description() const { return FDescription; }
    void SetDescription(const QString &AValue) { FDescription = AValue; }
    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor AValue) { FColor = AValue; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue) { FVisible = AValue; }
    QDateTime CreateTime() const { return FCreateTime; }
    void SetCreateTime(const QDateTime &AValue) { FCreateTime = AValue; }

protected:
    QString FName;
    QString FDescription;
    TAlphaColor FColor = 0xFF0000FFu;
    bool FVisible = true;
    QDateTime FCreateTime;
};

class TUserPoint : public TUserObject
{
public:
    TGeoPoint GetLabelAnchor() const override { return FPoint; }
    QPointF GetLabelOffset() const override { return QPointF(0, 20); }
    void Render(QPainter *ACanvas, const IMapProjection *AViewport) override;
    OJson ToJson() const override;
    void FromJson(const OJson &AJson) override;
    QString TypeName() const override { return QStringLiteral("TUserPoint"); }
    static QString IconGlyph(int AIcon);

    TGeoPoint Point() const { return FPoint; }
    void SetPoint(const TGeoPoint &AValue) { FPoint = AValue; }
    int Icon() const { return FIcon; }
    void SetIcon(int AValue) { FIcon = AValue; }

protected:
    TGeoPoint FPoint{0, 0};
    int FIcon = 0;
};

class TUserLine : public TUserObject
{
public:
    TGeoPoint GetLabelAnchor() const override;
    QPointF GetLabelOffset() const override { return QPointF(0, 20); }
    void Render(QPainter *ACanvas, const IMapProjection *AViewport) override;
    OJson ToJson() const override;
    void FromJson(const OJson &AJson) override;
    QString TypeName() const override { return QStringLiteral("TUserLine"); }

    const QList<TGeoPoint> &Points() const { return FPoints; }
    void SetPoints(const QList<TGeoPoint> &AValue) { FPoints = AValue; }
    bool Closed() const { return FClosed; }
    void SetClosed(bool AValue) { FClosed = AValue; }

protected:
    QList<TGeoPoint> FPoints;
    bool FClosed = false;
};

class TUserPolygon : public TUserLine
{
public:
    TUserPolygon() { FClosed = true; }
    QString TypeName() const override { return QStringLiteral("TUserPolygon"); }
};

class TUserSector : public TUserObject
{
public:
    TGeoPoint GetLabelAnchor() const override { return FCenter; }
    void Render(QPainter *ACanvas, const IMapProjection *AViewport) override;
    OJson ToJson() const override;
    void FromJson(const OJson &AJson) override;
    QString TypeName() const override { return QStringLiteral("TUserSector"); }
    // The 37 arc points from the start to the end angle (clockwise when the end is larger).
    QList<TGeoPoint> ArcPoints() const;

    TGeoPoint Center() const { return FCenter; }
    void SetCenter(const TGeoPoint &AValue) { FCenter = AValue; }
    double Radius() const { return FRadius; }
    void SetRadius(double AValue) { FRadius = AValue; }
    double StartAngle() const { return FStartAngle; }
    void SetStartAngle(double AValue) { FStartAngle = AValue; }
    double EndAngle() const { return FEndAngle; }
    void SetEndAngle(double AValue) { FEndAngle = AValue; }

protected:
    TGeoPoint FCenter{0, 0};
    double FRadius = 0;
    double FStartAngle = 0;
    double FEndAngle = 0;
};

// Rays and boundaries: a line computed from a centre, a direction and a length.
class TUserCenteredLine : public TUserLine
{
public:
    TUserCenteredLine();
    // The points are computed anew from the centre on every paint and drawn as a line with the
    // kind's own end marks; with the centre unset a notice is drawn instead.
    void Render(QPainter *ACanvas, const IMapProjection *AViewport) override;
    OJson ToJson() const override;
    void FromJson(const OJson &AJson) override;
    virtual void UpdatePoints() = 0;
    // 150 km when infinite, otherwise the length but at least 2 km.
    double DrawLength() const;

    TGeoPoint Center() const { return FCenter; }
    void SetCenter(const TGeoPoint &AValue) { FCenter = AValue; }
    double Direction() const { return FDirection; }
    void SetDirection(double AValue) { FDirection = AValue; }
    double Length() const { return FLength; }
    void SetLength(double AValue) { FLength = AValue; }
    bool Infinite() const { return FInfinite; }
    void SetInfinite(bool AValue) { FInfinite = AValue; }

protected:
    bool CenterUnset() const { return FCenter.Lat == 0 && FCenter.Lon == 0; }
    // The notice shown while the centre is not set.
    virtual QString UnsetNotice() const = 0;
    // The marks at the ends of the painted line, from the first point AStart to the second AEnd,
    // in screen pixels.
    virtual void RenderEnds(QPainter &ACanvas, const QPointF &AStart, const QPointF &AEnd,
                            const IMapProjection *AViewport) const = 0;

    TGeoPoint FCenter{0, 0};
    double FDirection = 0;
    double FLength = 50000;
    bool FInfinite = true;

private:
    void RenderUnsetNotice(QPainter &ACanvas) const;
};

class TUserRay : public TUserCenteredLine
{
public:
    QString TypeName() const override { return QStringLiteral("TUserRay"); }
    void UpdatePoints() override;

protected:
    QString UnsetNotice() const override { return QStringLiteral("Луч: координаты центра не заданы"); }
    // An arrow head at the far end.
    void RenderEnds(QPainter &ACanvas, const QPointF &AStart, const QPointF &AEnd,
                    const IMapProjection *AViewport) const override;
};

class TUserBoundary : public TUserCenteredLine
{
public:
    QString TypeName() const override { return QStringLiteral("TUserBoundary"); }
    void UpdatePoints() override;

protected:
    QString UnsetNotice() const override { return QStringLiteral("Рубеж: координаты центра не заданы"); }
    // A short cross-bar at either end.
    void RenderEnds(QPainter &ACanvas, const QPointF &AStart, const QPointF &AEnd,
                    const IMapProjection *AViewport) const override;
};

class TUserObjectManager
{
public:
    TUserObjectManager() = default;
    TUserObjectManager(const TUserObjectManager &) = delete;
    TUserObjectManager &operator=(const TUserObjectManager &) = delete;

    TUserObject *Add(std::unique_ptr<TUserObject> AObject);
    TUserObject *Add(TUserObject *AObject);   // takes ownership
    void Remove(TUserObject *AObject);        // frees it
    // Removes (and frees) every object the test picks, in one pass; OnRemoving is raised for each
    // before it goes.
    void RemoveWhere(const std::function<bool(const TUserObject &)> &APick);
    void Clear();
    void Render(QPainter *ACanvas, const IMapProjection *AViewport);
    const std::vector<std::unique_ptr<TUserObject>> &GetObjects() const { return FObjects; }
    QList<TUserObject *> GetAllObjects() const;
    int Count() const { return int(FObjects.size()); }

    // The user-objects file. Export raises EMapEngineError when the file cannot be written.
    bool ExportToJsonFile(const QString &AFileName) const;
    // False for a missing file or text that is not a JSON array (nothing added); EMapEngineError
    // for a malformed entry, the objects read before it staying in the manager.
    bool ImportFromJsonFile(const QString &AFileName);
    // The same for JSON text already in memory.
    bool ImportFromJsonText(const QString &AText);
    OJson ToJsonArray() const;

    // Whoever lists the objects (the object manager window) follows the layer through these:
    // OnAdded after an object joined the end, OnRemoving before an object is freed, OnClearing
    // before every object is freed. Raised on the thread that changes the layer (the UI thread).
    std::function<void(TUserObject *)> OnAdded;
    std::function<void(TUserObject *)> OnRemoving;
    std::function<void()> OnClearing;

private:
    std::vector<std::unique_ptr<TUserObject>> FObjects;
};
