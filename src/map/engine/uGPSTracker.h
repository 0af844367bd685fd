#pragma once
// The map engine's source of positions and the track recorder. TGPSServiceBase fixes the contract
// (start, stop, location and status events, delivered on the user-interface thread); the built-in
// TWindowsGPSSimulator moves a position round a fixed centre on a worker thread and hands every
// position to the user-interface thread, waiting until it has been delivered. TTrackRecorder
// keeps the filtered track with its statistics, profiles, bounds and GPX text.
#include "PostTo.h"
#include "uGeoMath.h"
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

enum TGPSStatus { gsOff, gsWaiting, gsFixed, gsLost };

struct TTrackPoint
{
    TGeoPoint Position;
    double Elevation = 0;
    double Speed = 0;      // m/s
    double Bearing = 0;    // degrees, 0 when not measured
    double Accuracy = 0;   // metres, 0 when not measured
    QDateTime Timestamp;   // local time of the fix
    bool HasElevation = false;
    bool HasSpeed = false;

    static TTrackPoint Create(const TGeoPoint &APos, double AElev, double ASpeed, const QDateTime &ATime);
    double DistanceTo(const TTrackPoint &AOther) const;
};

struct TTrackStats
{
    double TotalDistance = 0;
    double ElevGain = 0;
    double ElevLoss = 0;
    double MinElev = 0;
    double MaxElev = 0;
    double MaxSpeed = 0;
    double AvgSpeed = 0;
    double MovingAvgSpeed = 0;
    double DurationSec = 0;
    double MovingTimeSec = 0;
    QDateTime StartTime;
    int PointCount = 0;

    TTrackStats() { Reset(); }
    void Reset();
    double SpeedKmh() const { return AvgSpeed * 3.6; }
    double MaxSpeedKmh() const { return MaxSpeed * 3.6; }
    double MovingSpeedKmh() const { return MovingAvgSpeed * 3.6; }
};

using TGPSLocationEvent = std::function<void(const TTrackPoint &APoint)>;
using TGPSStatusEvent = std::function<void(const QString &AMessage)>;

class TGPSServiceBase
{
public:
    TGPSServiceBase() = default;
    virtual ~TGPSServiceBase() = default;
    TGPSServiceBase(const TGPSServiceBase &) = delete;
    TGPSServiceBase &operator=(const TGPSServiceBase &) = delete;

    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Stored only; the simulator does not consult them.
    virtual void SetUpdateInterval(int AMs) { FUpdateIntervalMs = AMs; }
    virtual void SetMinDistance(float AMeters) { FMinDistanceM = AMeters; }
    virtual void SetAccuracyFilter(float AMeters) { FAccuracyFilter = AMeters; }

    TGPSStatus Status() const { return FStatus; }
    TTrackPoint LastPoint() const { return FLastPoint; }
    bool HasFix() const { return FHasLastPoint; }
    int UpdateInterval() const { return FUpdateIntervalMs; }
    float MinDistance() const { return FMinDistanceM; }
    float AccuracyFilter() const { return FAccuracyFilter; }

    TGPSLocationEvent OnLocation;
    TGPSStatusEvent OnStatus;

protected:
    // Both on the user-interface thread.
    void DoLocation(const TTrackPoint &APoint);
    void DoStatus(const QString &AMessage, TGPSStatus AStatus);

    TGPSStatus FStatus = gsOff;
    TTrackPoint FLastPoint;
    bool FHasLastPoint = false;
    int FUpdateIntervalMs = 2000;
    float FMinDistanceM = 5;
    float FAccuracyFilter = 50;
};

class TWindowsGPSSimulator : public TGPSServiceBase
{
public:
    // Must be created on the user-interface thread: positions are delivered on the thread that
    // created the simulator.
    explicit TWindowsGPSSimulator(const TGeoPoint &ACenter);
    ~TWindowsGPSSimulator() override;

    void Start() override;
    void Stop() override;

    bool Running() const { return FRunning.load(); }
    TGeoPoint SimCenter() const { return FSimCenter; }
    int SimStep() const { return FSimStep.load(); }
    // Pause between two positions (2000 ms); tests shorten it.
    void SetSimulationPeriod(int AMs) { FPeriodMs = AMs; }
    // Position i of the ellipse round ACenter: 72 steps of 5°, elevation 350 ± 10 m.
    static TGeoPoint SimulatedPosition(const TGeoPoint &ACenter, int AStep);
    static double SimulatedElevation(int AStep);

private:
    void SimulateMovement();

    std::unique_ptr<std::thread> FTimer;
    TGeoPoint FSimCenter;
    std::atomic<int> FSimStep{0};
    std::atomic<bool> FRunning{false};
    std::atomic<int> FPeriodMs{2000};
    // Delivery hand-shake between the worker and the user-interface thread.
    std::mutex FLock;
    std::condition_variable FWake;
    quint64 FDelivered = 0;   // sequence number of the last position handed over
    TPostTarget FPositions;   // hands positions to the user-interface thread
};

// A simulator centred on Moscow (55.7558, 37.6173).
std::unique_ptr<TGPSServiceBase> CreateDefaultGPSService();

struct TProfilePoint
{
    float X = 0;   // cumulative distance, metres
    float Y = 0;   // elevation in metres, or speed in km/h
};

class TTrackRecorder
{
public:
    explicit TTrackRecorder(TGPSServiceBase *AGPSService);
    ~TTrackRecorder() = default;   // does not stop the service

    void StartRecording();
    void StopRecording();
    void PauseRecording();
    void ResumeRecording();
    void ClearTrack();
    void HandleLocation(const TTrackPoint &APoint);

    QString ExportGPX(const QString &ATrackName) const;
    QList<TProfilePoint> GetElevationProfile() const;
    QList<TProfilePoint> GetSpeedProfile() const;
    TGeoBounds GetBounds() const;

    const QList<TTrackPoint> &Points() const { return FPoints; }
    const TTrackStats &Stats() const { return FStats; }
    bool IsRecording() const { return FIsRecording; }
    double MinDistanceFilter() const { return FMinDistFilter; }
    void SetMinDistanceFilter(double AValue) { FMinDistFilter = AValue; }
    double MinTimeFilter() const { return FMinTimeFilter; }
    void SetMinTimeFilter(double AValue) { FMinTimeFilter = AValue; }

private:
    void UpdateStats(const TTrackPoint &APrev, const TTrackPoint &ANew);

    QList<TTrackPoint> FPoints;
    TTrackStats FStats;
    bool FIsRecording = false;
    TGPSServiceBase *FGPSService;
    double FMinDistFilter = 5;
    double FMinTimeFilter = 2;
    TTrackPoint FLastAdded;
    bool FHasLastAdded = false;
};
