#pragma once
// Place names to coordinates and back through a Nominatim service (JSON output).
//
// - Blocking calls (`SearchSync`, `ReverseGeocodeSync`) may run on any thread; they throw
//   EGeocoderError with a Russian message when they cannot answer.
// - Background calls (`Search`, `SearchEx`, `ReverseGeocode`) run each on a thread of its own and
//   hand their outcome to the thread that created the geocoder (the UI thread) through a
//   TPostTarget: `OnResults` or `OnError`, called there only while the geocoder exists.
// - Every request waits for its turn: at most one request per `kMinIntervalSec` for the whole
//   process, whatever thread or geocoder sends it (one lock, one monotonic clock).
// - Destroying the geocoder cancels what is running (the HTTP client's cancel flag, the wait for
//   a turn) and returns at once; the threads keep only shared state alive and post nothing more.
//   Destroy it on the thread that created it.
#include "AppError.h"
#include "uGeoMath.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class EGeocoderError : public EAppError
{
public:
    using EAppError::EAppError;
};

// No answer at all (no connection, a time-out): the service could not be reached.
class EGeocoderUnreachable : public EGeocoderError
{
public:
    using EGeocoderError::EGeocoderError;
};

enum TPlaceKind {
    pkCity,
    pkTown,
    pkVillage,
    pkHamlet,
    pkStreet,
    pkBuilding,
    pkPOI,
    pkMountain,
    pkPeak,
    pkLake,
    pkRiver,
    pkRegion,
    pkCountry,
    pkOther
};

struct TGeocoderResult
{
    qint64 PlaceID = 0;
    QString DisplayName;      // full address line
    QString ShortName;
    TGeoPoint Position;
    TGeoBounds BoundingBox;
    TPlaceKind Kind = pkOther;
    QString KindStr;          // the service's place type
    double Importance = 0.0;
};

struct TGeocoderRequest
{
    QString Query;
    int MaxResults = 10;
    QString CountryCodes;     // comma-separated ISO codes, may be empty
    QString Language;         // may be empty
    TGeoBounds Bounds;
    bool UseBounds = false;
};

class TGeocoder
{
public:
    // The operator's contact address sent in the user agent, as the public Nominatim service asks.
    // A placeholder: the operator of a deployment puts its own address here.
    static constexpr const char *kContact = "operator@example.invalid";
    static constexpr double kMinIntervalSec = 1.1;
    static constexpr int kDefaultTimeoutMs = 10000;

    TGeocoder();
    ~TGeocoder();
    TGeocoder(const TGeocoder &) = delete;
    TGeocoder &operator=(const TGeocoder &) = delete;

    QList<TGeocoderResult> SearchSync(const QString &AQuery, int AMaxResults);
    void Search(const QString &AQuery, int AMaxResults);
    void SearchEx(const TGeocoderRequest &AReq);
    TGeocoderResult ReverseGeocodeSync(const TGeoPoint &APoint);
    void ReverseGeocode(const TGeoPoint &APoint);

    // Called on the thread that created the geocoder; assign before starting background calls.
    std::function<void(const QList<TGeocoderResult> &)> OnResults;
    std::function<void(const QString &)> OnError;

    QString NominatimURL() const;
    void SetNominatimURL(const QString &AURL);   // a trailing slash is dropped
    QString APIKey() const;                      // kept, not sent to Nominatim
    void SetAPIKey(const QString &AKey);
    // Connection and response time-out of every request (blocking and background).
    int TimeoutMs() const;
    void SetTimeoutMs(int AMs);

    // "Kelvora/1.0 (geocoder; <contact>)"
    static QString UserAgent();

    QString BuildSearchURL(const TGeocoderRequest &AReq) const;
    QString BuildReverseURL(const TGeoPoint &APoint) const;
    static QList<TGeocoderResult> ParseSearchResults(const QByteArray &AText);
    static TPlaceKind ClassifyPlace(const QString &AType, const QString &AClass);

    struct TShared;   // what a request needs, shared with the threads that run it

private:
    void Start(std::function<void(const std::shared_ptr<TShared> &)> AJob);
    // From any thread: queue a call of OnResults / OnError on the owner's thread (run only while
    // the geocoder exists and only when the event is assigned by then).
    static void PostResults(TShared &S, TGeocoder *ASelf, const QList<TGeocoderResult> &AResults);
    static void PostError(TShared &S, TGeocoder *ASelf, const QString &AText);

    std::shared_ptr<TShared> FShared;
};
