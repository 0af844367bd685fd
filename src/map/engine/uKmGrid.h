#pragma once
// The SK-42 kilometre grid over the map: the Gauss-Krüger grid of the 6° zone under the map centre,
// its lines every 1 km thinned to 2, 5 or 10 km so that they stay at least 48 pixels apart, and
// their kilometre values at the edges of the view as on a topographic map (the last two digits,
// the whole value on the first label of each edge).
//
// The grid nodes are plane points of the zone taken to WGS84 by SK42PlaneToWGS84 and placed on
// screen by the map's projection; each line is drawn as a polyline through its nodes and, where
// the line bends enough between two nodes to leave the chord, through points between them, so the
// drawn line stays within a fraction of a pixel of the true one.
//
// The map draws the grid into copies of its tile pictures (TilePicture): the lines through a tile
// depend only on the tile, the zone and the step, so each tile is drawn once and its picture kept
// while it stays in view, and a repaint or a pan of the map with the grid copies the same pictures
// a map without it copies. Only the edge labels are drawn on every paint.
#include "MapProjection.h"

#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVector>
#include <vector>

class QPainter;

enum TKmGridEdge { kgeTop, kgeBottom, kgeLeft, kgeRight };

// One line of the grid as last drawn.
struct TKmGridLine
{
    bool IsX = false;       // a line of constant X (northing, runs east-west); else of constant Y
    double Value = 0;       // its X, or its full Y with the zone in the millions, metres
    QPolygonF Screen;       // the drawn polyline, screen pixels
};

// One label at an edge of the view as last drawn.
struct TKmGridLabel
{
    TKmGridEdge Edge = kgeTop;
    bool IsX = false;       // labels a line of constant X (left and right edges)
    double Value = 0;       // the line's X or full Y, metres
    bool Full = false;      // the whole kilometre value, not only its last two digits
    QString Text;
    QPointF Anchor;         // where the line passes through the label's band
    QRectF Rect;            // where the label was drawn
};

class TKmGridOverlay
{
public:
    // Least distance between neighbouring drawn lines, pixels.
    static constexpr double kMinSpacingPx = 48.0;
    // The step of the lines in kilometres (1, 2, 5 or 10) for a view of AMetersPerPixel, the
    // least that keeps them kMinSpacingPx apart; 0 when even 10 km lines would be closer (no grid).
    static int StepKmFor(double AMetersPerPixel);
    // A label text: the kilometres of AValue (metres), the last two digits or, with AFull, all.
    static QString LabelText(double AValue, bool AFull);

    // Draws the grid of the zone under the centre of the view into ACanvas (which covers the view).
    void Render(QPainter &ACanvas, const IMapProjection &AProjection);

    // The same grid drawn through the map's tiles: Prepare for the view (false: no grid in it),
    // then, for every tile the map draws, the picture to draw in its place (APicture is the tile's
    // own, 256 × 256 pixels at the tile's place), then RenderLabels over the ground.
    bool Prepare(const IMapProjection &AProjection);
    QImage TilePicture(const TTileCoord &ATile, const QImage &APicture);
    void RenderLabels(QPainter &ACanvas);
    // How many tile pictures were drawn with the grid so far (kept ones are not drawn again).
    int TileRenders() const { return FTileRenders; }
    int KeptTilePictures() const { return int(FTiles.size()); }

    // Parts of the view the labels keep clear of (bars laid over the map).
    void SetLabelMargins(const QMarginsF &AMargins) { FLabelMargins = AMargins; FViewValid = false; }
    QMarginsF LabelMargins() const { return FLabelMargins; }
    // Places inside the view no label may cover (buttons over the map, the scale bar).
    void SetLabelKeepOut(const QVector<QRectF> &ARects) { FLabelKeepOut = ARects; FViewValid = false; }
    // Forgets the nodes and tile pictures made so far: call when the conversion behind
    // SK42PlaneToWGS84 changed, or to free the memory when the grid is switched off.
    void Invalidate();

    // What the last Render drew (zone 0 and step 0: no grid in that view).
    int Zone() const { return FZone; }
    int StepKm() const { return FStepKm; }
    const QVector<TKmGridLine> &Lines() const { return FLines; }
    const QVector<TKmGridLabel> &Labels() const { return FLabels; }
    // How often the nodes were computed (cache misses), for the tests and the benchmark.
    int NodeComputations() const { return FNodeComputations; }

private:
    struct TBlock {
        int Zone = 0;
        int Zoom = -1;
        double CentreLon = 0;      // the longitudes below are unwrapped about this one
        double Step = 0;           // metres
        int Sub = 1;               // parts each step between two nodes is drawn in
        int I0 = 0, I1 = -1;       // X = i·Step, i in I0 … I1
        int J0 = 0, J1 = -1;       // full Y = j·Step, j in J0 … J1
        // the points along the lines, in pixels of the whole map at Zoom (Web-Mercator, 256-pixel
        // tiles), so that a view of that zoom only subtracts its corner:
        // constant X: (I1 − I0 + 1) rows of (J1 − J0)·Sub + 1; constant Y: the same the other way
        std::vector<QPointF> XWorld, YWorld;
    };

    // Which lines a view needs, and where the view was when that was worked out.
    struct TExtent {
        int Zone = 0;
        int Zoom = -1;
        double Step = 0;
        QSizeF Size;
        QPointF Corner;            // the view's top-left corner in pixels of the whole map
        int I0 = 0, I1 = -1, J0 = 0, J1 = -1;
        int Sub = 1;
    };

    // What FLines were made from: the block (by its computation) and the lines of it, and the
    // view's corner they were placed for.
    struct TLinesFor {
        int Computation = -1;
        int I0 = 0, I1 = -1, J0 = 0, J1 = -1;
        QPointF Corner;
    };

    struct TTileEntry {
        QImage Picture;
        qint64 SourceKey = 0;    // cacheKey of the picture it was drawn over
        int Zone = 0;
        int StepKm = 0;
        quint64 LastUse = 0;     // the paint that last drew it
    };

    bool ComputeView(const IMapProjection &AProjection);
    void DrawTileGrid(QImage &AImage, const TTileCoord &ATile) const;
    void TrimTiles();
    void ComputeBlock(int AZone, int AZoom, double ACentreLon, double AStep, int ASub, int AI0, int AI1, int AJ0, int AJ1);
    void PlaceLabels(const QSizeF &ASize);
    const QImage &LabelImage(const QString &AText, const QSizeF &ASize, qreal ARatio);

    TBlock FBlock;
    TExtent FExtent;
    TLinesFor FLinesFor;
    int FNodeComputations = 0;

    // the view the lines and labels below belong to
    bool FViewValid = false;
    TGeoPoint FViewCentre;
    int FViewZoom = -1;
    QSizeF FViewSize;

    int FZone = 0;
    int FStepKm = 0;
    QVector<TKmGridLine> FLines;
    QVector<TKmGridLabel> FLabels;
    QMarginsF FLabelMargins;
    QVector<QRectF> FLabelKeepOut;

    QHash<quint64, TTileEntry> FTiles;
    quint64 FPaint = 0;          // counts Prepare calls
    int FTilesThisPaint = 0, FTilesLastPaint = 0;
    int FTileRenders = 0;

    QHash<QString, QImage> FLabelImages;
    QHash<QString, double> FLabelWidths;
    double FLabelHeight = 0;
    qreal FLabelRatio = 0;
};
