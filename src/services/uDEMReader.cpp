/*
 * Reads SRTM height files into in-memory grids of signed 16-bit samples and answers point
 * elevations by blending the four surrounding samples. When no tile gives a value, it falls back
 * to a per-reader cache of answers from online elevation services. TDEMReader keeps its tiles in
 * load order and searches them front to back, so where tiles overlap the first one loaded wins.
 * GetElevation reads tiles and then the cache and never uses the network; GetElevationOnline is
 * the only path that sends a request, and only it fills the cache. Profiles are sampled at even
 * distances along a polyline through GetElevation and then summarised by CalcStats and
 * FindHighPoint.
 */
#include "uDEMReader.h"
#include "HttpClient.h"
#include "JsonFile.h"
#include "ServiceUrls.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// NaN marks every "no data" result in this file; callers must test it with std::isnan, because NaN
// never compares equal to anything, itself included.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const QByteArray kUserAgent = QByteArrayLiteral("Kelvora/1.0 (DEM reader)");

// Degrees of an HGT name ("N53E027"): `digits` characters from `from`; unreadable ones give 0.
int nameDegrees(const QString &AName, int AFrom, int ADigits)
{
    // Non-digit characters make toInt fail, so the function returns 0 and the tile's corner lands
    // on that degree instead of the load failing; for "N53E027", mid(1, 2) gives 53 and mid(4, 3)
    // gives "027", which is 27.
    bool ok = false;
    const int v = AName.mid(AFrom, ADigits).toInt(&ok);
    return ok ? v : 0;
}

} // namespace

// ---- TDEMTile ----------------------------------------------------------------------------------

void TDEMTile::Clear()
{
    FData.clear();
    // shrink_to_fit gives back the buffer itself, which is about 25.9 MB for a 1 arc-second tile,
    // rather than only marking the vector empty.
    FData.shrink_to_fit();
    FNCols = FNRows = 0;
    FWest = FSouth = FCellSize = 0;
    FNorth = FEast = FPerDegree = 0;
    FFormat = dfUnknown;
}

bool TDEMTile::LoadHGT(const QString &AFilePath)
{
    // Clearing first makes every early return below leave the tile empty, also when a tile that
    // was already loaded is loaded again.
    Clear();
    QFile f(AFilePath);
    if (!f.exists())
        return false;
    const qint64 size = f.size();
    int32_t n = 0;
    TDEMFormat format = dfUnknown;
    // The grid size is known only from the exact byte length, 1201² × 2 or 3601² × 2; any other
    // length is refused before a single byte is read.
    if (size == kHGT3Bytes) {
        n = 1201;
        format = dfHGT3;
    } else if (size == kHGT1Bytes) {
        n = 3601;
        format = dfHGT1;
    } else {
        return false;
    }
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // the file may have changed since its length was taken: only what was really read counts
    const QByteArray raw = f.read(size);
    if (raw.size() != size)
        return false;

    // count × 2 equals the length checked above, so the loop never reads past raw.
    const auto count = static_cast<size_t>(n) * static_cast<size_t>(n);
    FData.resize(count);
    const auto *bytes = reinterpret_cast<const unsigned char *>(raw.constData());
    for (size_t i = 0; i < count; ++i)
        FData[i] = static_cast<int16_t>(static_cast<uint16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]));
    FNCols = FNRows = n;
    // Neighbouring tiles repeat their shared edge row and column, so n samples span n − 1 cells
    // over one degree: 1/1200 degree for a 3 arc-second tile and 1/3600 for a 1 arc-second one.
    FCellSize = 1.0 / (n - 1);
    FFormat = format;

    const QString name = QFileInfo(AFilePath).completeBaseName().toUpper();
    // A name shorter than 7 characters leaves FSouth and FWest at 0 from Clear; "S34W071" gives
    // south −34 and west −71.
    if (name.size() >= 7) {
        const int lat = nameDegrees(name, 1, 2);
        const int lon = nameDegrees(name, 4, 3);
        FSouth = name.at(0) == QLatin1Char('S') ? -lat : lat;
        FWest = name.at(3) == QLatin1Char('W') ? -lon : lon;
    }
    // FCellSize × (n − 1) is one degree up to rounding, so north is south + 1 and east is west +
    // 1. FPerDegree (n − 1) turns degree offsets into grid offsets in Interpolate.
    FNorth = FSouth + FCellSize * (FNRows - 1);
    FEast = FWest + FCellSize * (FNCols - 1);
    FPerDegree = n - 1;
    return true;
}

bool TDEMTile::LoadGeoTIFF(const QString &)
{
    return false;
}

bool TDEMTile::InBounds(const TGeoPoint &P) const
{
    // an empty tile has no extent (its cell size is 0: nothing to divide by)
    if (FData.empty())
        return false;
    // The edges are inclusive, so a point on the border shared by two tiles lies in both, and
    // FindTile returns the one loaded first.
    return FSouth <= P.Lat && P.Lat <= FNorth && FWest <= P.Lon && P.Lon <= FEast;
}

bool TDEMTile::Covers(const TGeoPoint &P) const
{
    return HasData() && InBounds(P);
}

double TDEMTile::CellValue(int64_t ACol, int64_t ARow) const
{
    // Indices outside the grid give NaN, which lets Interpolate probe col + 1 and row + 1 at the
    // eastern or southern edge without a range check of its own.
    if (ACol < 0 || ARow < 0 || ACol >= FNCols || ARow >= FNRows)
        return kNaN;
    const int16_t v = FData[static_cast<size_t>(ARow) * static_cast<size_t>(FNCols) + static_cast<size_t>(ACol)];
    return v == kVoid ? kNaN : double(v);
}

double TDEMTile::GetElevation(const TGeoPoint &P) const
{
    // Interpolate assumes the point lies inside the tile, so this check has to come first.
    if (!InBounds(P))
        return kNaN;
    return Interpolate(P);
}

double TDEMTile::Interpolate(const TGeoPoint &P) const
{
    // x = (lon − west) / cell, y = (north − lat) / cell: rows count from the north
    const double x = (P.Lon - FWest) * FPerDegree;
    const double y = (FNorth - P.Lat) * FPerDegree;
    // ⌊x⌋, ⌊y⌋ without a library call: both are within a tile's width of 0 here
    auto col = static_cast<int64_t>(x);
    auto row = static_cast<int64_t>(y);
    // The cast truncates toward zero; the comparison adds 1 only when truncation rounded a
    // negative value up, which turns truncation into floor.
    col -= double(col) > x;
    row -= double(row) > y;
    // inside the grid with no void among the four: the blend straight from the samples
    if (col >= 0 && row >= 0 && col + 1 < FNCols && row + 1 < FNRows) {
        const int16_t *r0 = FData.data() + static_cast<size_t>(row) * static_cast<size_t>(FNCols) + static_cast<size_t>(col);
        const int16_t *r1 = r0 + FNCols;
        if (r0[0] != kVoid && r0[1] != kVoid && r1[0] != kVoid && r1[1] != kVoid) {
            const double fx = x - double(col);
            const double fy = y - double(row);
            // fx and fy run from 0 up to 1; with x = 300.25, fx = 0.25, so each row contributes
            // 0.75 × its western sample + 0.25 × its eastern one.
            return (r0[0] * (1 - fx) + r0[1] * fx) * (1 - fy) + (r1[0] * (1 - fx) + r1[1] * fx) * fy;
        }
    }
    // at the eastern or southern edge, or by a void: the first valid neighbour
    for (double z : {CellValue(col, row), CellValue(col + 1, row), CellValue(col, row + 1), CellValue(col + 1, row + 1)})
        if (!std::isnan(z))
            return z;
    return kNaN;
}

// ---- TDEMReader --------------------------------------------------------------------------------

TDEMReader::TDEMReader(const QString &ACacheDir) : FCacheDir(ACacheDir) {}

TDEMReader::~TDEMReader() = default;

bool TDEMReader::LoadHGT(const QString &AFilePath)
{
    auto tile = std::make_unique<TDEMTile>();
    // The tile is built on its own and added only after it loads, so a failed file never leaves an
    // empty tile in FTiles. Loading the same file twice adds a second tile that FindTile never
    // reaches.
    if (!tile->LoadHGT(AFilePath))
        return false;
    FTiles.push_back(std::move(tile));
    return true;
}

int TDEMReader::LoadDirectory(const QString &ADir)
{
    // The refused list describes only this call and is cleared even when the folder is empty or
    // missing. Tiles loaded earlier are kept, and new ones are added after them.
    FRefusedFiles.clear();
    if (ADir.isEmpty())
        return 0;
    const QDir dir(ADir);
    if (!dir.exists())
        return 0;
    int loaded = 0;
    // Only this folder is read, without subfolders. Name order fixes the load order, and with it
    // which of two overlapping tiles answers.
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.hgt")}, QDir::Files, QDir::Name);
    for (const QFileInfo &fi : files) {
        if (LoadHGT(fi.filePath()))
            ++loaded;
        else
            FRefusedFiles << fi.fileName();
    }
    return loaded;
}

const TDEMTile *TDEMReader::FindTile(const TGeoPoint &P) const
{
    // This is a linear search in load order, and the first tile whose bounds hold P wins even when
    // its samples there are all void.
    for (const auto &t : FTiles)
        if (t->InBounds(P))   // an empty tile is never in bounds
            return t.get();
    return nullptr;
}

bool TDEMReader::HasDataAt(const TGeoPoint &P) const
{
    return FindTile(P) != nullptr;
}

double TDEMReader::GetElevation(const TGeoPoint &P) const
{
    // Only dsOff changes the result here; every other source reads the tiles first and then the
    // cache.
    if (FDEMSource.load() == dsOff)
        return kNaN;
    double v = kNaN;
    if (const TDEMTile *t = FindTile(P))
        v = t->Interpolate(P);
    // The cache is also consulted when a tile covers P but all four of its samples are void, not
    // only outside every tile.
    if (std::isnan(v)) {
        const QString key = CoordKey(P);
        std::lock_guard<std::mutex> g(FLock);
        const auto it = FOnlineCache.constFind(key);
        if (it != FOnlineCache.constEnd())
            v = it.value();
    }
    return v;
}

void TDEMReader::SetOnlineProvider(TOnlineDEMProvider AProvider)
{
    std::lock_guard<std::mutex> g(FLock);
    FOnlineProvider = AProvider;
}

TOnlineDEMProvider TDEMReader::OnlineProvider() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FOnlineProvider;
}

void TDEMReader::SetAPIKey(const QString &AKey)
{
    std::lock_guard<std::mutex> g(FLock);
    FAPIKey = AKey;
}

double TDEMReader::GetElevationOnline(const TGeoPoint &P)
{
    // The key rounds to six decimals, about 0.1 m of latitude, so points closer than that share
    // one cached answer.
    const QString key = CoordKey(P);
    TOnlineDEMProvider provider;
    QString apiKey;
    {
        // Provider and key are copied under the lock, so a SetOnlineProvider or SetAPIKey on
        // another thread cannot change them in the middle of a request. A cache hit returns
        // without touching the network.
        std::lock_guard<std::mutex> g(FLock);
        const auto it = FOnlineCache.constFind(key);
        if (it != FOnlineCache.constEnd())
            return it.value();
        provider = FOnlineProvider;
        apiKey = FAPIKey;
    }
    if (FCancelled.load())
        return kNaN;
    // a service that needs a key cannot answer without one: no request at all
    if (NeedsKey(provider) && apiKey.isEmpty())
        return kNaN;

    // the lock is not held while the request runs
    HttpClient http;
    // Each call uses its own client, so concurrent threads share no connection state. The one
    // timeout serves both for connecting and for each wait on the answer.
    http.setUserAgent(kUserAgent);
    const int timeout = FTimeoutMs.load();
    http.setTimeouts({timeout, timeout});
    http.setCancelFlag(&FCancelled);
    const HttpResponse r = http.get(ProviderURL(provider, P, apiKey));
    // A cancel that arrives during the request throws away even a good answer. Non-200 answers and
    // unreadable bodies are not cached, so a later call tries again.
    if (FCancelled.load() || !r.answered() || r.status != 200)
        return kNaN;
    const double v = ParseProviderResponse(provider, r.body);
    if (std::isnan(v))
        return kNaN;
    std::lock_guard<std::mutex> g(FLock);
    // Two threads asking for the same point at once both send a request; insert keeps whichever
    // answer comes last.
    FOnlineCache.insert(key, v);
    return v;
}

QString TDEMReader::CoordKey(const TGeoPoint &P)
{
    return QString::asprintf("%.6f,%.6f", P.Lat, P.Lon);
}

bool TDEMReader::NeedsKey(TOnlineDEMProvider AProvider)
{
    return AProvider == odpGoogle || AProvider == odpHere || AProvider == odpTomTom;
}

QUrl TDEMReader::ProviderURL(TOnlineDEMProvider AProvider, const TGeoPoint &P, const QString &AKey)
{
    const QString lat = QString::asprintf("%.6f", P.Lat);
    const QString lon = QString::asprintf("%.6f", P.Lon);
    // the key is one query value whatever it holds: "&", "=", "#", "+" and spaces are escaped
    const QString key = QString::fromLatin1(QUrl::toPercentEncoding(AKey));
    // This value is used only if AProvider matches none of the cases below.
    ServiceUrls::Service service = ServiceUrls::ElevationOpenElevation;
    QString path;
    QString query;
    switch (AProvider) {
    case odpOpenElevation:
        service = ServiceUrls::ElevationOpenElevation;
        path = QStringLiteral("/api/v1/lookup");
        query = QStringLiteral("locations=%1,%2").arg(lat, lon);
        break;
    case odpOpenTopoData:
        service = ServiceUrls::ElevationOpenTopoData;
        path = QStringLiteral("/v1/srtm90m");
        query = QStringLiteral("locations=%1,%2").arg(lat, lon);
        break;
    case odpGoogle:
        service = ServiceUrls::ElevationGoogle;
        path = QStringLiteral("/maps/api/elevation/json");
        query = QStringLiteral("locations=%1,%2&key=%3").arg(lat, lon, key);
        break;
    case odpHere:
        service = ServiceUrls::ElevationHere;
        path = QStringLiteral("/2/height");
        // %3 appears twice, so HERE receives the same encoded key as both app_id and app_code.
        query = QStringLiteral("lat=%1&lon=%2&app_id=%3&app_code=%3").arg(lat, lon, key);
        break;
    case odpTomTom:
        service = ServiceUrls::ElevationTomTom;
        path = QStringLiteral("/elevation/1/point");
        query = QStringLiteral("key=%1&lat=%2&lon=%3").arg(key, lat, lon);
        break;
    }
    QUrl url(ServiceUrls::base(service) + path);
    // StrictMode takes the query as already encoded, which is why the key was percent-encoded
    // above; lat and lon contain only digits, "-" and ".".
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

double TDEMReader::ParseProviderResponse(TOnlineDEMProvider AProvider, const QByteArray &ABody)
{
    OJson j;
    // A parse failure or any JSON document that is not an object, a top-level array included,
    // gives NaN.
    if (!JsonFile::parseUtf8(ABody.constData(), static_cast<std::size_t>(ABody.size()), j) || !j.is_object())
        return kNaN;
    const OJson *holder = &j;
    const char *member = "elevation";
    switch (AProvider) {
    case odpOpenElevation:
    case odpOpenTopoData:
    // These three providers wrap the value as results[0].elevation. HERE and TomTom put it at the
    // top level under their own member names.
    case odpGoogle: {
        const auto results = j.find("results");
        if (results == j.end() || !results->is_array() || results->empty() || !(*results)[0].is_object())
            return kNaN;
        holder = &(*results)[0];
        break;
    }
    case odpHere:
        member = "height";
        break;
    case odpTomTom:
        member = "value";
        break;
    }
    const auto v = holder->find(member);
    if (v == holder->end() || !v->is_number())
        return kNaN;
    const double d = v->get<double>();
    return std::isfinite(d) ? d : kNaN;
}

// ---- profiles ----------------------------------------------------------------------------------

QList<TElevationPoint> TDEMReader::SampleProfile(const QList<TGeoPoint> &APoints, int ASamples) const
{
    QList<TElevationPoint> out;
    if (APoints.size() < 2 || ASamples <= 1)
        return out;
    const qsizetype n = APoints.size();
    std::vector<double> dist(static_cast<size_t>(n), 0.0);
    for (qsizetype i = 1; i < n; ++i)
        dist[size_t(i)] = dist[size_t(i - 1)] + HaversineDistance(APoints[i - 1], APoints[i]);
    const double total = dist.back();
    // "!(total >= 1.0)" is also true for a NaN distance, so paths shorter than 1 m and broken
    // coordinates both give an empty profile.
    if (!(total >= 1.0))
        return out;
    const double step = total / (ASamples - 1);
    out.reserve(ASamples);
    for (int j = 0; j < ASamples; ++j) {
        // For example, 1000 m and 11 samples give step = 100, so samples fall at 0, 100, … 1000;
        // min stops rounding from carrying the last sample past the end.
        const double d = std::min(j * step, total);
        qsizetype lo = 0;
        qsizetype hi = n - 1;
        // This finds the segment with dist[lo] ≤ d < dist[hi]. With cumulative distances [0, 400,
        // 1000] and d = 500, mid = 1 sets lo = 1, so hi = 2 and t = 100 / 600 ≈ 0.17. For d =
        // total, the search ends on the last segment with t = 1.
        while (hi - lo > 1) {
            const qsizetype mid = (lo + hi) / 2;
            if (d >= dist[size_t(mid)])
                lo = mid;
            else
                hi = mid;
        }
        const double span = dist[size_t(hi)] - dist[size_t(lo)];
        // A segment shorter than a millimetre, such as a repeated point, takes its start point
        // instead of dividing by almost nothing.
        const double t = span < 0.001 ? 0.0 : (d - dist[size_t(lo)]) / span;
        const TGeoPoint &a = APoints[lo];
        const TGeoPoint &b = APoints[hi];
        TElevationPoint s;
        s.Distance = d;
        // The position is interpolated linearly in latitude and longitude between the segment's
        // ends.
        s.Latitude = a.Lat + (b.Lat - a.Lat) * t;
        s.Longitude = a.Lon + (b.Lon - a.Lon) * t;
        // Sampling goes through GetElevation, so it never uses the network; a sample without data
        // keeps a NaN elevation.
        s.Elevation = GetElevation(TGeoPoint{s.Latitude, s.Longitude});
        out.append(s);
    }
    return out;
}

QList<TElevationPoint> TDEMReader::SampleProfileAuto(const QList<TGeoPoint> &APoints) const
{
    if (APoints.size() < 2)
        return {};
    double total = 0;
    for (qsizetype i = 1; i < APoints.size(); ++i)
        total += HaversineDistance(APoints[i - 1], APoints[i]);
    if (!std::isfinite(total))
        return {};
    // One sample every 100 m, held between 50 and 2000: 3.2 km gives 32, raised to 50; 150 km
    // gives 1500; 500 km gives 2000.
    const double samples = std::clamp(std::round(total / 100.0), 50.0, 2000.0);
    return SampleProfile(APoints, static_cast<int>(samples));
}

TElevationStats TDEMReader::CalcStats(const QList<TElevationPoint> &AProfile)
{
    TElevationStats s;
    // These sentinels let the first valid elevation set both values. An empty profile returns
    // before they are reset, so its MinElevation is DBL_MAX and its MaxElevation is −DBL_MAX.
    s.MinElevation = DBL_MAX;
    s.MaxElevation = -DBL_MAX;
    if (AProfile.isEmpty())
        return s;
    // Start and end are taken as they stand and may be NaN.
    s.StartElevation = AProfile.first().Elevation;
    s.EndElevation = AProfile.last().Elevation;
    double prev = AProfile.first().Elevation;
    for (const TElevationPoint &p : AProfile) {
        const double e = p.Elevation;
        if (!std::isnan(e)) {
            s.MinElevation = std::min(s.MinElevation, e);
            s.MaxElevation = std::max(s.MaxElevation, e);
            if (!std::isnan(prev)) {
                const double diff = e - prev;
                // Steps of 1 m or less are ignored. For 100, 100.5, 102 the step of 0.5 is dropped
                // and only 1.5 is counted, so the ascent is 1.5, not 2. After a NaN, prev is NaN,
                // so the next valid point adds no climb.
                if (diff > 1.0)
                    s.TotalAscent += diff;
                else if (diff < -1.0)
                    s.TotalDescent -= diff;
            }
        }
        prev = e;
    }
    // A profile of NaN elevations only reports 0 for both minimum and maximum.
    if (s.MinElevation == DBL_MAX)
        s.MinElevation = 0;
    if (s.MaxElevation == -DBL_MAX)
        s.MaxElevation = 0;
    return s;
}

TElevationPoint TDEMReader::FindHighPoint(const QList<TElevationPoint> &AProfile)
{
    const TElevationPoint *best = nullptr;
    for (const TElevationPoint &p : AProfile)
        if (!std::isnan(p.Elevation) && (!best || p.Elevation > best->Elevation))
            best = &p;
    if (best)
        return *best;
    // With no valid elevation, or an empty profile, the result has distance 0, NaN elevation and
    // position 0, 0.
    return TElevationPoint{0, kNaN, 0, 0};
}
