/*
 * Records and summarises GPS tracks. The service base keeps the last position and status and
 * forwards them to handlers. The simulator's worker thread makes a point on a fixed loop and posts
 * it to the user-interface thread. It then waits until that point is delivered before pausing for
 * the period, so at most one point is in flight. The recorder takes over the service's location
 * handler, filters incoming points, appends them and updates running statistics leg by leg. It
 * also builds distance profiles of elevation and speed and writes the track as GPX.
 */
#include "uGPSTracker.h"
#include "GeoWriters.h"
#include "PostTo.h"
#include <QCoreApplication>
#include <QRandomGenerator>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

qint64 wholeSecondsBetween(const QDateTime &a, const QDateTime &b)
{
    // Absolute and truncated: 1999 ms gives 1 second, and the order of the two times does not
    // matter.
    return std::llabs(a.msecsTo(b)) / 1000;
}

// Cumulative distance along the track against one optional value of each point; points without
// the value are left out of the profile but their legs still count to the distance.
template <class ValueOf>
QList<TProfilePoint> profile(const QList<TTrackPoint> &points, ValueOf valueOf)
{
    QList<TProfilePoint> out;
    double dist = 0;
    for (int i = 0; i < points.size(); ++i) {
        if (i > 0)
            dist += points[i].DistanceTo(points[i - 1]);
        // For points A, B and C where B has no value, the profile holds A at 0 and C at |AB| +
        // |BC|.
        if (const std::optional<double> y = valueOf(points[i]))
            out.append({float(dist), float(*y)});
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- TTrackPoint, TTrackStats

TTrackPoint TTrackPoint::Create(const TGeoPoint &APos, double AElev, double ASpeed, const QDateTime &ATime)
{
    TTrackPoint p;
    p.Position = APos;
    p.Elevation = AElev;
    p.Speed = ASpeed;
    p.Bearing = 0;
    p.Accuracy = 0;
    p.Timestamp = ATime;
    // An elevation of −9999 or less means none was given, and a negative speed means no speed.
    p.HasElevation = AElev > -9999;
    p.HasSpeed = ASpeed >= 0;
    return p;
}

double TTrackPoint::DistanceTo(const TTrackPoint &AOther) const
{
    return HaversineDistance(Position, AOther.Position);
}

void TTrackStats::Reset()
{
    TotalDistance = ElevGain = ElevLoss = MaxSpeed = AvgSpeed = MovingAvgSpeed = 0;
    DurationSec = MovingTimeSec = 0;
    // The extreme starting values make the first real elevation replace both the minimum and the
    // maximum.
    MinElev = DBL_MAX;
    MaxElev = -DBL_MAX;
    StartTime = QDateTime();
    PointCount = 0;
}

// ---------------------------------------------------------------- TGPSServiceBase

void TGPSServiceBase::DoLocation(const TTrackPoint &APoint)
{
    // The last point is stored before the handler runs, so the handler already sees it as the last
    // point.
    FLastPoint = APoint;
    FHasLastPoint = true;
    if (OnLocation)
        OnLocation(APoint);
}

void TGPSServiceBase::DoStatus(const QString &AMessage, TGPSStatus AStatus)
{
    FStatus = AStatus;
    if (OnStatus)
        OnStatus(AMessage);
}

// ---------------------------------------------------------------- TWindowsGPSSimulator

TWindowsGPSSimulator::TWindowsGPSSimulator(const TGeoPoint &ACenter)
    : FSimCenter(ACenter)
{
}

// Unlike Stop, this only ends the worker and sends no status.
TWindowsGPSSimulator::~TWindowsGPSSimulator()
{
    // stop the worker; no status event from a simulator that is going away
    {
        std::lock_guard<std::mutex> lk(FLock);
        FRunning = false;
    }
    FWake.notify_all();
    if (FTimer && FTimer->joinable())
        FTimer->join();
    FTimer.reset();
    // positions still queued for delivery are dropped with FPositions
}

TGeoPoint TWindowsGPSSimulator::SimulatedPosition(const TGeoPoint &ACenter, int AStep)
{
    // An ellipse around the centre, 0.004° in latitude and 0.006° in longitude. The angle grows by
    // π/36 per step, so the loop repeats every 72 steps.
    return TGeoPoint{ACenter.Lat + 0.004 * std::sin(AStep * std::numbers::pi / 36.0),
                     ACenter.Lon + 0.006 * std::cos(AStep * std::numbers::pi / 36.0)};
}

double TWindowsGPSSimulator::SimulatedElevation(int AStep)
{
    // Between 340 and 360 m, repeating every 36 steps.
    return 350 + 10 * std::sin(AStep * std::numbers::pi / 18.0);
}

void TWindowsGPSSimulator::Start()
{
    if (FRunning)
        return;
    {
        std::lock_guard<std::mutex> lk(FLock);
        FRunning = true;
        FDelivered = 0;
    }
    // The status is sent before the worker starts, so it comes before the first position.
    DoStatus(QStringLiteral("GPS: симулятор запущен"), gsFixed);
    FTimer = std::make_unique<std::thread>([this] { SimulateMovement(); });
}

void TWindowsGPSSimulator::Stop()
{
    {
        std::lock_guard<std::mutex> lk(FLock);
        FRunning = false;
    }
    FWake.notify_all();
    // The worker never needs this thread to finish: it stops waiting for a delivery as soon as
    // running is cleared, so joining here cannot dead-lock with its pending position.
    if (FTimer) {
        if (FTimer->joinable())
            FTimer->join();
        FTimer.reset();
    }
    // Sent even when the simulator was not running.
    DoStatus(QStringLiteral("GPS: остановлен"), gsOff);
}

void TWindowsGPSSimulator::SimulateMovement()
{
    for (int i = 0;; ++i) {
        if (!FRunning)
            break;
        FSimStep = i;
        TTrackPoint p = TTrackPoint::Create(SimulatedPosition(FSimCenter, i), SimulatedElevation(i),
                                            3.5 + 1.5 * QRandomGenerator::global()->generateDouble(),
                                            QDateTime::currentDateTime());
        p.Accuracy = 5;
        p.HasSpeed = true;
        // Numbered from 1, so an FDelivered of 0 means that nothing has been delivered yet.
        const quint64 seq = quint64(i) + 1;
        postTo(FPositions, [this, p, seq] {
            // runs on the user-interface thread; a position that arrives after Stop is dropped
            if (FRunning)
                DoLocation(p);
            {
                std::lock_guard<std::mutex> lk(FLock);
                if (seq > FDelivered)
                    FDelivered = seq;
            }
            FWake.notify_all();
        });
        std::unique_lock<std::mutex> lk(FLock);
        // Waits for delivery first and only then for the period, so points never pile up in the
        // queue when the user-interface thread is slow.
        FWake.wait(lk, [&] { return FDelivered >= seq || !FRunning; });
        FWake.wait_for(lk, std::chrono::milliseconds(FPeriodMs.load()), [&] { return !FRunning; });
    }
}

std::unique_ptr<TGPSServiceBase> CreateDefaultGPSService()
{
    // A simulator at a fixed centre is the only service this factory makes.
    return std::make_unique<TWindowsGPSSimulator>(TGeoPoint{55.7558, 37.6173});
}

// ---------------------------------------------------------------- TTrackRecorder

TTrackRecorder::TTrackRecorder(TGPSServiceBase *AGPSService) : FGPSService(AGPSService)
{
    // Reset also sets the elevation extremes to their starting values, which zero-initialisation
    // would not.
    FStats.Reset();
    // Replaces any location handler the service had before.
    if (FGPSService)
        FGPSService->OnLocation = [this](const TTrackPoint &p) { HandleLocation(p); };
}

void TTrackRecorder::StartRecording()
{
    if (FIsRecording)
        return;
    // Starting clears the previous track and its statistics. Pausing and resuming keep them.
    FIsRecording = true;
    FHasLastAdded = false;
    FStats.Reset();
    FPoints.clear();
    if (FGPSService)
        FGPSService->Start();
}

void TTrackRecorder::StopRecording()
{
    FIsRecording = false;
    if (FGPSService)
        FGPSService->Stop();
}

void TTrackRecorder::PauseRecording()
{
    FIsRecording = false;
}

void TTrackRecorder::ResumeRecording()
{
    // The next accepted point starts fresh: no leg is counted across the pause, and it becomes
    // StartTime, so DurationSec is then measured from it.
    FIsRecording = true;
    FHasLastAdded = false;
}

void TTrackRecorder::ClearTrack()
{
    FPoints.clear();
    FHasLastAdded = false;
    FStats.Reset();
}

void TTrackRecorder::HandleLocation(const TTrackPoint &APoint)
{
    if (!FIsRecording)
        return;
    if (FHasLastAdded) {
        const double d = APoint.DistanceTo(FLastAdded);
        const double t = double(wholeSecondsBetween(FLastAdded.Timestamp, APoint.Timestamp));
        // A point is dropped only when it is both too near and too soon. With limits of 5 m and 3
        // s, a point 2 m away after 1 s is dropped, while 2 m after 4 s or 8 m after 1 s is kept.
        if (d < FMinDistFilter && t < FMinTimeFilter)
            return;
        UpdateStats(FLastAdded, APoint);
    } else {
        // The first point only sets the start. Its elevation and speed do not enter the
        // statistics.
        FStats.StartTime = APoint.Timestamp;
    }
    FPoints.append(APoint);
    FLastAdded = APoint;
    FHasLastAdded = true;
    ++FStats.PointCount;
}

void TTrackRecorder::UpdateStats(const TTrackPoint &APrev, const TTrackPoint &ANew)
{
    const double d = ANew.DistanceTo(APrev);
    const double t = double(wholeSecondsBetween(APrev.Timestamp, ANew.Timestamp));
    FStats.TotalDistance += d;
    FStats.DurationSec = double(wholeSecondsBetween(FStats.StartTime, ANew.Timestamp));
    if (APrev.HasElevation && ANew.HasElevation) {
        const double delta = ANew.Elevation - APrev.Elevation;
        // Changes of 0.5 m or less are ignored as noise. A climb of 0.4 m followed by another of
        // 0.4 m adds no gain.
        if (delta > 0.5)
            FStats.ElevGain += delta;
        else if (delta < -0.5)
            FStats.ElevLoss += -delta;
        if (ANew.Elevation < FStats.MinElev)
            FStats.MinElev = ANew.Elevation;
        if (ANew.Elevation > FStats.MaxElev)
            FStats.MaxElev = ANew.Elevation;
    }
    // The speed the receiver reported is preferred. Otherwise it is distance over time: 20 m in 4
    // s gives 5 m/s, and two points in the same second give 0.
    const double v = ANew.HasSpeed ? ANew.Speed : (t > 0 ? d / t : 0.0);
    FStats.MaxSpeed = std::max(FStats.MaxSpeed, v);
    if (FStats.DurationSec > 0)
        FStats.AvgSpeed = FStats.TotalDistance / FStats.DurationSec;
    // The leg counts as moving only above 0.5 m/s. MovingAvgSpeed still divides the whole distance
    // by the moving time alone.
    if (v > 0.5)
        FStats.MovingTimeSec += t;
    if (FStats.MovingTimeSec > 0)
        FStats.MovingAvgSpeed = FStats.TotalDistance / FStats.MovingTimeSec;
}

QList<TProfilePoint> TTrackRecorder::GetElevationProfile() const
{
    return profile(FPoints, [](const TTrackPoint &p) {
        return p.HasElevation ? std::optional<double>(p.Elevation) : std::nullopt;
    });
}

QList<TProfilePoint> TTrackRecorder::GetSpeedProfile() const
{
    return profile(FPoints, [](const TTrackPoint &p) {
        // Speeds are stored in m/s, and 3.6 converts them to km/h.
        return p.HasSpeed ? std::optional<double>(p.Speed * 3.6) : std::nullopt;   // km/h
    });
}

TGeoBounds TTrackRecorder::GetBounds() const
{
    TGeoBounds b{-90, 90, -180, 180};
    for (const auto &p : FPoints) {
        b.North = std::max(b.North, p.Position.Lat);
        b.South = std::min(b.South, p.Position.Lat);
        b.East = std::max(b.East, p.Position.Lon);
        b.West = std::min(b.West, p.Position.Lon);
    }
    return b;
}

QString TTrackRecorder::ExportGPX(const QString &ATrackName) const
{
    TGeoFeature track;
    track.Kind = TGeoKind::Track;
    track.Name = ATrackName;
    QList<TGeoVertex> segment;
    segment.reserve(FPoints.size());
    // The whole track becomes one segment. Elevation and speed are written only where the point
    // has them.
    for (const TTrackPoint &p : FPoints) {
        TGeoVertex v;
        v.Position = p.Position;
        if (p.HasElevation)
            v.Elevation = p.Elevation;
        v.Time = p.Timestamp;
        if (p.HasSpeed)
            v.Speed = p.Speed;
        segment.append(v);
    }
    track.Parts = {segment};
    TGpxWriter w(TGpxOptions::Track());
    w.Metadata(ATrackName, QDateTime::currentDateTime());
    w.Add(track);
    return QString::fromUtf8(w.Finish());
}
