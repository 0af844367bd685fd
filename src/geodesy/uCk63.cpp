/*
 * Converts a geodetic point into plane coordinates of lettered regions, each with a grid of cells
 * built from compact text and a zone layout. The constructor turns every table entry's mask text
 * into a rows-by-columns grid once, and the shared instance keeps them. GeoToPlane first lets
 * FindPlacements collect every region whose nonzero cell holds the point, with zone number, width
 * and central meridian. ProjectToZone then runs the Gauss-Krüger projection and adds the region's
 * offsets and the zone's millions. WGS84ToSK63Plane does the datum conversion and keeps only the
 * first placement found.
 */
#include "uCk63.h"
#include "uGisCalc.h"
#include <QStringList>
#include <cmath>

namespace {

// One entry per letter A to Z, in letter order, so an entry's index is its letter minus 'A'. The
// mask text is space-separated "hex:count" tokens, optionally ending in '*'. Entries with empty
// text build an empty mask, and FindPlacements skips those regions.
const std::array<TCk63Key, 26> kKeys = {{
    {'A', 38.533333334, 7, -12900.5630652885, 300, 0, 32, 14, 19, 24, 37.383333333334, 39.5333333334, "FFFFFF:13 FFF:2 3FF:2 3F:2"},
    {'B', 75.2166666667, 9, -16586.4382267995, 300, 0, 39, 18, 11, 22, 42.833333334, 74.7166666667, "3FFFFF:11"},
    {'C', 21.95, 6, -11057.625484533, 250, 0, 35, 12, 39, 40, 51.333333334, 18.95, "7FFFFFF:23 7FFFFFFFFF:2 7FFFFFFFFF:2 7FFFFFC000:9*"},
    {'D', 38.55, 8, -14743.500646044, 250, 0, 38, 31, 30, 44, 53.68333333334, 37.55, "3FE00:5 1FFFE00:2 1FFFFFF:1 FFFFFFFFFF:4 FFFFFFFFFFF:7 FFFFFFFFFFF:10*"},
    {'E', 77.766666667, 8, -14743.500646044, 300, 0, 42, 26, 12, 25, 46.483333334, 76.76666667, "7FFFF:2 1FFFFFF:10"},
    {'F', 97.0333333334, 6, -11057.625484533, 250, 0, 0, 0, 37, 49, 46.666666667, 96.533333334, "1FFFFFFFFFFFF:12 FFFFFFFFFFFF:25"},
    {'G', 121.7166666667, 9, -16586.4382267995, 300, 0, 12, 17, 51, 50, 42.033333334, 120.2166666667, "FFFFC0000:1 7FFFFFFC0000:13 3FFFFFFFC0000:7 3FFFFFFFFF000:5 FFFFFFFFFFFF:25"},
    {'H', 47.76666667, 8, -14743.500646044, 300, 0, 30, 36, 31, 33, 42.6166666667, 46.766666667, "7FFE0:8 1FFFFFE0:7 3FFFFFFE0:1 3FFFFFFFF:2 FFFFFFFF:4 FFFFFFF0:2 1FFF0:1 1FF80:2"},
    {'I', 68.73333333, 7, -12900.5630652885, 250, 0, 31, 37, 18, 32, 53.2833333334, 68.7333333333, "E00:1 1C000E00:1 1FFFFFF0:1 FFFFFFF0:2 FFFFFFFF:13"},
    {'J', 158.4666666667, 9, -16586.4382267995, 400, 1, 1, 19, 96, 97, 42.816666666667, 143.4666666667, "1FFFFFF:12 1FFFFFF800:12 FFFFFFFF80000:24 1FFFFFFFFFFFFFFFFFFF00000:4 1FFFFFFFFFFFFFFFFFFF00000:34* 3FFFFFF000000000000000:10*"},
    {'K', 61.7166666667, 6, -11057.625484533, 300, 0, 35, 47, 23, 32, 43.3, 61.2166666667, "7FFFFFF:10 FFFFFFFF:4 FFFFFFF0:3 FFF80000:6 3C00000:1"},
    {'L', 75.5166666667, 9, -16586.4382267995, 500, 1, 3, 48, 104, 61, 47.166666667, 75.0166666667, "FFFF0000000:27 FFFFFF80000:8 1FFFFFFFFFF80000:1 1FFFFFFFFFFFF000:3 1FFFFFFFFFFFF000:56* 1FFFFFFFFFFFFFFF:9*"},
    {'M', 79.5166666667, 7, -12900.5630652885, 300, 0, 36, 44, 18, 22, 50.4833333334, 78.5166666667, "3FFFFF:11 3FFE00:1 3FF000:6"},
    {'N', 20.96666667, 9, -16586.4382267995, 250, 0, 0, 0, 0, 0, 0, 0, ""},
    {'O', 29.05, 8, -14743.500646044, 200, 0, 0, 0, 0, 0, 0, 0, ""},
    {'P', 32.48333333334, 7, -12900.5630652885, 250, 0, 29, 73, 29, 22, 49.68333333, 31.98333333334, "1FF800:1 FF800:1 FFFC0:2 3FFFF0:1 3FFFFF:12 1FFFFF:2 1FFF:4 FFF:6"},
    {'Q', 32.0333333333, 6, -11057.625484533, 400, 1, 34, 19, 58, 82, 62.95, 29.0333333333, "3FFFFFFFFFFFFFF:25* 3FFFFF000000000:4* 3FFFFFFFF000000000:5* FFFFFFFFFFFFFF000000000:3* 3FFFFFFFC000000000000:10* 3FFFFFFFFFFFFFFFFFFC000:10*"},
    {'R', 43.05, 8, -14743.500646044, 300, 0, 27, 76, 30, 18, 45.433333334, 41.55, "FFE0:6 FFFC:2 7FC:3 7FE:2 7FFF:3 3FFFF:1 3FFFC:5 3FFC:3 3E00:5"},
    {'S', 108.45, 8, -14743.500646044, 400, 1, 22, 10, 60, 174, 58.8166666667, 105.45, "7FFFFFFFFFFFFFFFFFFFFFFFF:4 7FFFFFFFFFFFFFFFFFFFFFFFF:34* FFFFFFFFFFFFFFFFFFFFFFFFF:10* FFFFFFFFFFFFC000000000FFFFF:12*"},
    {'T', 37.9833333334, 6, -11057.625484533, 300, 0, 33, 13, 25, 30, 41.483333333333334, 36.4833333334, "3FFC0000:2 3FFF0000:2 3FFF000:2 3FFFFFF:6 FFFF:3 FFFC:1 FFF8:2 1FF8:2 1F80:5"},
    {'U', 53.51666666667, 8, -114743.500646044, 300, 0, 20, 28, 32, 62, 34.833333334, 51.01666666667, "1F00000:3 3FFFFFFFFFFFF:11 3FFFFFFFFFFFFFFF:10 FFFFFFFFFC00:2 1FFC00:6"},
    {'V', 49.0333333334, 5, -9214.68790377751, 300, 0, 18, 22, 19, 41, 50.5666666667, 48.533333334, "3FFE000:3 3FFFFF0:2 3FFFFFC:1 3FFFFFF:4 1FFFFFFF:1 1FFFFFFFF:1 3FFFFFFFFF:1 1FFFFFFFFFF:2 1FFFFFFFFFE:3 1FFF8000000:1"},
    {'W', 60.05, 6, -11057.625484533, 500, 1, 16, 24, 56, 48, 55.85, 57.05, "1F:1 3FF:2 FFFFFF:1 FFFFFE:2 FFFFF0:4 FFFFFFFFFFF0:3 FFFFFFFFFFF0:9* FFFFFFFFFFFF:29* FFFFFFFFF000:5*"},
    {'X', 23.5, 5, -9214.68790377751, 300, 0, 23, 40, 24, 36, 43.4666666667, 22, "1FFFF000:8 7FFFF000:1 FFFFF000:2 FFFFFFFF:2 FFFFFFFFF:6 7FFFFFFF:2 3FFFFFF:2 FFFFFF:1"},
    {'Y', 52.0166666667, 7, -12900.5630652885, 250, 0, 30, 53, 20, 34, 48.466666667, 61.5166666667, "7FFFC:6 3FE3FFFFF:1 3FFFFFFFF:9 3FCFFFFFF:1 7FFF8:1 7FF80:1 7F000:1"},
    {'Z', 59.78333333, 7, -12900.5630652885, 300, 0, 0, 0, 0, 0, 0, 0, ""},
}};

int regionIndex(TCk63RegionChar region)
{
    // -1 for anything outside 'A'–'Z', lowercase included; Mask checks for it, ProjectToZone does
    // not.
    return (region >= 'A' && region <= 'Z') ? region - 'A' : -1;
}

} // namespace

const std::array<TCk63Key, 26> &Ck63Keys()
{
    return kKeys;
}

TRowMask TCk63Convertor::DecodeMaskRow(const QString &pattern, bool marked)
{
    TRowMask row;
    // A '*' token stores 2 instead of 1; FindPlacements accepts any nonzero cell, so both count as
    // covered.
    const unsigned char on = marked ? 2 : 1;
    // Reads the pattern from its last digit to its first and each digit low bit first, so the last
    // digit fills cells 0–3. For example "3F" gives 1,1,1,1 from F, then 1,1,0,0 from 3.
    for (qsizetype i = pattern.size() - 1; i >= 0; --i) {
        const QChar c = pattern.at(i);
        int v;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            v = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            v = c.unicode() - 'A' + 10;
        else
            continue;
        for (int bit = 0; bit < 4; ++bit)
            row.push_back((v >> bit) & 1 ? on : 0);
    }
    return row;
}

TRegionMask TCk63Convertor::BuildRegionMask(const TCk63Key &key)
{
    TRegionMask mask;
    const QString coded = QString::fromLatin1(key.Mask);
    // No text or a zero size leaves the mask empty, which FindPlacements reads as a region that
    // never matches.
    if (coded.isEmpty() || key.rows == 0 || key.cols == 0)
        return mask;
    const QStringList tokens = coded.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &raw : tokens) {
        const QString token = raw.trimmed();
        const qsizetype colon = token.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString pattern = token.left(colon);
        QString count = token.mid(colon + 1);
        bool marked = false;
        if (count.endsWith(QLatin1Char('*'))) {
            marked = true;
            count.chop(1);
        }
        bool ok = false;
        const int repeat = count.toInt(&ok);
        // A token without a colon, or with a count that is not a positive integer, adds no rows.
        if (!ok || repeat <= 0)
            continue;
        TRowMask row = DecodeMaskRow(pattern, marked);
        // Cuts the decoded row down to, or pads it with zeros up to, exactly key.cols cells. The
        // number of rows is only the sum of the counts, which is why FindPlacements checks the row
        // index against mask.size().
        row.resize(key.cols, 0);
        for (int r = 0; r < repeat; ++r)
            mask.push_back(row);
    }
    return mask;
}

TCk63Convertor::TCk63Convertor()
    : FKrassovsky(EllipsoidProperty(ellKrass))
{
    for (int i = 0; i < 26; ++i)
        FMask[i] = BuildRegionMask(kKeys[i]);
}

const TRegionMask &TCk63Convertor::Mask(TCk63RegionChar region) const
{
    // A shared empty grid, so an invalid letter still gets a valid reference.
    static const TRegionMask empty;
    const int i = regionIndex(region);
    return i < 0 ? empty : FMask[i];
}

TPointParams TCk63Convertor::FindPlacements(const T3DPoint &geo) const
{
    TPointParams out;
    const double B = geo.B(), L = geo.L();
    // B and L are radians and must be non-negative.
    if (!(B >= 0 && L >= 0))   // also rejects NaN
        return out;
    const double lat = B * kRadToDeg, lon = L * kRadToDeg;
    for (int r = 0; r < 26; ++r) {
        const TCk63Key &key = kKeys[r];
        const TRegionMask &mask = FMask[r];
        if (mask.empty())
            continue;
        // Each cell is 1/3 degree of latitude by 1/2 degree of longitude. The bounds are
        // inclusive, so a point on the far edge gives fi == rows and the size check below drops
        // it.
        if (!(key.B0 <= lat && lat <= key.B0 + key.rows / 3.0 && key.L0 <= lon && lon <= key.L0 + key.cols / 2.0))
            continue;
        const double fi = std::trunc((lat - key.B0) * 3), fj = std::trunc((lon - key.L0) * 2);
        if (fi < 0 || fi >= static_cast<double>(mask.size()))
            continue;
        const auto i = static_cast<size_t>(fi);
        if (fj < 0 || fj >= static_cast<double>(mask[i].size()))
            continue;
        const auto j = static_cast<size_t>(fj);
        if (mask[i][j] == 0)
            continue;
        // Zones are 6° wide east of 60° (π/3 rad) and 3° wide elsewhere.
        const int w = L > std::numbers::pi / 3 ? 6 : 3;
        double c = key.CM;
        // For 3° zones the start meridian moves one zone west when CM − L0, in hundredths of a
        // degree, rounds above 150. For example CM − L0 = 2 gives 200, so c becomes CM − 3.
        if (w == 3 && RoundHalfEven((c - key.L0) * 100) > 150)
            c -= 3;
        // Zones follow one another eastwards from the region's first zone. A cell west of that
        // zone finds none; such a placement is left out rather than projected onto a meridian
        // far away from the point.
        bool found = false;
        int nZone = 0;
        // Tries at most 21 zones. With w = 3 and lon = c + 4: k = 0 fails since 4 > 1.5, c becomes
        // c + 3, then k = 1 matches with |1| ≤ 1.5, giving nZone 2.
        for (int k = 0; k <= 20; ++k) {
            nZone = k + 1;
            if (std::fabs(lon - c) <= w / 2.0) {
                found = true;
                break;
            }
            c += w;
        }
        if (!found)
            continue;
        TPointParam p;
        p.Region = static_cast<TCk63RegionChar>('A' + r);
        p.nZone = static_cast<unsigned char>(nZone);
        p.zWidth = static_cast<unsigned char>(w);
        p.CM = c;
        p.Row = static_cast<unsigned short>(i);
        p.Col = static_cast<unsigned short>(j);
        p.geoPoint = geo;
        // A point inside several regions yields one placement per region, in letter order.
        out.push_back(p);
    }
    return out;
}

void TCk63Convertor::ProjectToZone(TPointParam &p) const
{
    // Needs p.Region in 'A'–'Z', as FindPlacements sets it; any other letter would index outside
    // kKeys.
    const TCk63Key &key = kKeys[regionIndex(p.Region)];
    double x = 0, y = 0;
    GeoToPlaneGKDeg(p.geoPoint.B(), p.geoPoint.L(), p.CM, x, y);
    // Height is dropped. X gets the region's dX, and Y gets nZone millions plus dY thousands of
    // metres.
    p.pPoint = T3DPoint(x + key.dX, y + p.nZone * 1000000.0 + key.dY * 1000, 0);
}

TPointParams TCk63Convertor::GeoToPlane(const T3DPoint &geo) const
{
    TPointParams out = FindPlacements(geo);
    for (TPointParam &p : out)
        ProjectToZone(p);
    return out;
}

const TCk63Convertor &Ck63Convertor()
{
    // Built on first call with all 26 masks; a function-local static is initialised once even with
    // several threads.
    static const TCk63Convertor instance;
    return instance;
}

TPlaneCoord WGS84ToSK63Plane(double latDeg, double lonDeg)
{
    TPlaneCoord out;
    // Input is in degrees at zero height; the converted point is turned into radians before the
    // placement search.
    const TGeoCoord g = ConvertGeo(CreateWGS84System(), CreateSK63GeoSystem(), latDeg, lonDeg, 0);
    const TPointParams params = Ck63Convertor().GeoToPlane(T3DPoint(g.Lat * kDegToRad, g.Lon * kDegToRad, 0));
    // With no placement the default-constructed result is returned.
    if (params.empty())
        return out;
    // Only the first placement, from the lowest region letter, is used.
    out.X = params.front().pPoint.X;
    out.Y = params.front().pPoint.Y;
    out.Zone = params.front().nZone;
    return out;
}
