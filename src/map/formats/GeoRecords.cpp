/*
 * Flattens a feature's parts into plain position lists and picks out a point's single vertex.
 */
#include "GeoRecords.h"

namespace {
void appendPositions(QList<TGeoPoint> &AOut, const QList<TGeoVertex> &APart)
{
    for (const TGeoVertex &v : APart)
        AOut.append(v.Position);
}
}

const TGeoVertex *TGeoFeature::Vertex() const
{
    // Returns null unless the record is a Point with at least one vertex, so callers can test for
    // a point and take its vertex in one step.
    if (Kind != TGeoKind::Point || Parts.isEmpty() || Parts.first().isEmpty())
        return nullptr;
    return &Parts.first().first();
}

QList<TGeoPoint> TGeoFeature::Positions() const
{
    QList<TGeoPoint> out;
    // The vertices are counted first so the list reserves once: parts of 3 and 4 vertices reserve
    // 7.
    qsizetype n = 0;
    for (const auto &part : Parts)
        n += part.size();
    out.reserve(n);
    for (const auto &part : Parts)
        appendPositions(out, part);
    return out;
}

QList<TGeoPoint> TGeoFeature::FirstPart() const
{
    QList<TGeoPoint> out;
    if (!Parts.isEmpty()) {
        out.reserve(Parts.first().size());
        appendPositions(out, Parts.first());
    }
    return out;
}
