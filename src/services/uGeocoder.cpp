/*
 * Looks up places by text and addresses by coordinates through a Nominatim-style service. Each
 * lookup can either block (SearchSync, ReverseGeocodeSync) or run on a detached thread that
 * reports through OnResults or OnError, posted to the owner's thread. Every request goes through
 * Fetch, which first takes a turn in one process-wide queue, so requests are sent at least
 * kMinIntervalSec apart. The JSON answers are then parsed into TGeocoderResult values. Settings
 * and the cancel flag live in TShared, which background threads hold by shared_ptr, so the
 * geocoder can be destroyed while a request runs: the destructor raises the flag and drops the
 * post target.
 */
#include "uGeocoder.h"
#include "AppInfo.h"
#include "HttpClient.h"
#include "JsonFile.h"
#include "PostTo.h"
#include "ServiceUrls.h"
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

// TShared holds everything a background job may touch after the geocoder is gone; the geocoder and
// each running job own it jointly.
struct TGeocoder::TShared
{
    std::atomic_bool Cancelled{false};   // raised by the destructor; the HTTP client watches it
    TPostTarget Target;                  // created on the owner's thread
    mutable std::mutex Lock;             // guards the settings below
    QString NominatimURL;
    QString APIKey;
    int TimeoutMs = TGeocoder::kDefaultTimeoutMs;
};

namespace {

using Clock = std::chrono::steady_clock;

// One turn-taking for every request of the process: the time the last request was (or will be)
// sent. A caller reserves the next free turn under the lock and waits for it without the lock,
// so a cancelled wait never holds anyone else up.
std::mutex GRateLock;
bool GHaveLast = false;
Clock::time_point GLastRequest;

bool WaitRateLimit(const std::atomic_bool &ACancelled)
{
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(TGeocoder::kMinIntervalSec));
    Clock::time_point turn;
    {
        std::lock_guard<std::mutex> g(GRateLock);
        const Clock::time_point now = Clock::now();
        // With an interval of 1 s, calls at 0, 0.2 and 0.3 s get turns at 0, 1 and 2 s. Each
        // reservation moves GLastRequest forward, so callers that queue up are spaced out before
        // any of them sends.
        turn = GHaveLast ? std::max(now, GLastRequest + interval) : now;
        // A cancelled waiter's turn stays reserved, so the next caller still queues behind it.
        GLastRequest = turn;
        GHaveLast = true;
    }
    for (;;) {
        if (ACancelled.load())
            return false;
        const Clock::time_point now = Clock::now();
        if (now >= turn)
            return true;
        // Sleeping in slices of at most 50 ms means a cancel is noticed within that time, even
        // when the turn is far off.
        std::this_thread::sleep_for(std::min<Clock::duration>(turn - now, std::chrono::milliseconds(50)));
    }
}

struct TRequestSettings
{
    QString Base;
    int TimeoutMs = TGeocoder::kDefaultTimeoutMs;
};

TRequestSettings Settings(const TGeocoder::TShared &S)
{
    // The settings are copied under the lock so the request runs without holding it.
    std::lock_guard<std::mutex> g(S.Lock);
    return {S.NominatimURL, S.TimeoutMs};
}

// Waits for the turn and sends the request. A transport failure (no answer, time-out, cancel)
// throws; any answer, whatever its status, is returned.
HttpResponse Fetch(TGeocoder::TShared &S, const QString &AURL)
{
    // A cancelled wait throws the plain error type, never EGeocoderUnreachable, so callers can
    // tell a cancel from a network failure.
    if (!WaitRateLimit(S.Cancelled))
        throw EGeocoderError(QStringLiteral("Запрос отменён"));
    HttpClient http;
    http.setUserAgent(TGeocoder::UserAgent().toUtf8());
    const int timeout = Settings(S).TimeoutMs;
    http.setTimeouts({timeout, timeout});
    http.setCancelFlag(&S.Cancelled);
    HttpResponse r = http.get(QUrl(AURL));
    if (!r.answered()) {
        // A cancel and a transport failure both leave no answer; only the flag tells which one
        // happened.
        if (S.Cancelled)
            throw EGeocoderError(QStringLiteral("Запрос отменён"));
        throw EGeocoderUnreachable(r.error);
    }
    return r;
}

QString ResponseText(const HttpResponse &R)
{
    return QString::fromUtf8(R.body);
}

// A member that must be there: text, a number (as its text) or null (empty).
QString RequiredText(const OJson &AObject, const char *AKey)
{
    // An item that is not an object, such as a bare number in the result array, counts as lacking
    // the member and throws.
    const auto it = AObject.is_object() ? AObject.find(AKey) : AObject.end();
    if (!AObject.is_object() || it == AObject.end())
        throw EGeocoderError(QStringLiteral("В ответе сервера нет поля \"%1\"").arg(QLatin1String(AKey)));
    if (it->is_string())
        return JsonFile::fromStd(it->get<std::string>());
    if (it->is_null())
        return QString();
    if (it->is_number())
        return JsonFile::fromStd(it->dump());
    throw EGeocoderError(QStringLiteral("Поле \"%1\" в ответе сервера имеет неверный тип").arg(QLatin1String(AKey)));
}

// A number sent as text or as a number; 0 when missing or unreadable.
double NumberOf(const OJson &AValue)
{
    if (AValue.is_number())
        return AValue.get<double>();
    if (AValue.is_string()) {
        bool ok = false;
        // "  51.5 " reads as 51.5 after trimming, and "abc" gives 0.
        const double v = JsonFile::fromStd(AValue.get<std::string>()).trimmed().toDouble(&ok);
        return ok ? v : 0.0;
    }
    return 0.0;
}

double OptionalNumber(const OJson &AObject, const char *AKey)
{
    const auto it = AObject.find(AKey);
    return it == AObject.end() ? 0.0 : NumberOf(*it);
}

TGeoBounds ParseBoundingBox(const OJson &AArray)
{
    TGeoBounds b;
    if (!AArray.is_array() || AArray.size() < 4)
        return b;
    // The array is read as south, north, west, east; fewer than four entries give a
    // default-constructed TGeoBounds.
    b.South = NumberOf(AArray[0]);
    b.North = NumberOf(AArray[1]);
    b.West = NumberOf(AArray[2]);
    b.East = NumberOf(AArray[3]);
    return b;
}

QString Encoded(const QString &AValue, const QByteArray &AKeep = QByteArray())
{
    // AKeep lists characters left unescaped, so separators such as "," survive in accept-language
    // and countrycodes.
    return QString::fromLatin1(QUrl::toPercentEncoding(AValue, AKeep));
}

TGeocoderRequest SimpleRequest(const QString &AQuery, int AMaxResults)
{
    TGeocoderRequest req;
    req.Query = AQuery;
    req.MaxResults = AMaxResults;
    // A simple request always asks for Russian and sets no country codes or bounds.
    req.Language = QStringLiteral("ru");
    return req;
}

QString WithoutTrailingSlash(QString AURL)
{
    // Every trailing slash is removed, so appending "/search" or "/reverse" never produces "//".
    while (AURL.endsWith(QLatin1Char('/')))
        AURL.chop(1);
    return AURL;
}

QString ErrorText(const std::exception &E)
{
    // EAppError carries its own message text; any other exception gives its what() text read as
    // UTF-8.
    if (const auto *app = dynamic_cast<const EAppError *>(&E))
        return app->Message();
    return QString::fromUtf8(E.what());
}

} // namespace

TGeocoder::TGeocoder()
    : FShared(std::make_shared<TShared>())
{
    FShared->NominatimURL = ServiceUrls::defaultBase(ServiceUrls::Nominatim);
}

TGeocoder::~TGeocoder()
{
    // Threads still running keep FShared; they see the flag, end their request and post nothing
    // that could still run.
    FShared->Cancelled.store(true);
    // The flag is raised before the target is dropped, so a job that is running sees the cancel.
    FShared->Target.Drop();
}

QString TGeocoder::UserAgent()
{
    return AppInfo::UserAgent() + QStringLiteral(" (geocoder; ") + QLatin1String(kContact) + QLatin1Char(')');
}

QString TGeocoder::NominatimURL() const
{
    std::lock_guard<std::mutex> g(FShared->Lock);
    return FShared->NominatimURL;
}

void TGeocoder::SetNominatimURL(const QString &AURL)
{
    std::lock_guard<std::mutex> g(FShared->Lock);
    // The URL is trimmed first, so trailing spaces after a slash do not hide the slash.
    FShared->NominatimURL = WithoutTrailingSlash(AURL.trimmed());
}

QString TGeocoder::APIKey() const
{
    std::lock_guard<std::mutex> g(FShared->Lock);
    return FShared->APIKey;
}

void TGeocoder::SetAPIKey(const QString &AKey)
{
    std::lock_guard<std::mutex> g(FShared->Lock);
    FShared->APIKey = AKey;
}

int TGeocoder::TimeoutMs() const
{
    std::lock_guard<std::mutex> g(FShared->Lock);
    return FShared->TimeoutMs;
}

void TGeocoder::SetTimeoutMs(int AMs)
{
    std::lock_guard<std::mutex> g(FShared->Lock);
    // The timeout is kept at no less than 1 ms, so 0 or a negative value becomes 1.
    FShared->TimeoutMs = std::max(1, AMs);
}

QString TGeocoder::BuildSearchURL(const TGeocoderRequest &AReq) const
{
    // every value the caller gives is percent-encoded, so none can add or change a parameter
    QString url = NominatimURL() + QStringLiteral("/search?q=") + Encoded(AReq.Query)
                  + QStringLiteral("&format=json&addressdetails=1&limit=") + QString::number(AReq.MaxResults);
    if (!AReq.Language.isEmpty())
        url += QStringLiteral("&accept-language=") + Encoded(AReq.Language, ",;=");
    if (!AReq.CountryCodes.isEmpty())
        url += QStringLiteral("&countrycodes=") + Encoded(AReq.CountryCodes, ",");
    // The viewbox is written as west, north, east, south, and bounded=1 keeps results inside the
    // box.
    if (AReq.UseBounds)
        url += QString::asprintf("&viewbox=%.6f,%.6f,%.6f,%.6f&bounded=1", AReq.Bounds.West, AReq.Bounds.North,
                                 AReq.Bounds.East, AReq.Bounds.South);
    return url;
}

QString TGeocoder::BuildReverseURL(const TGeoPoint &APoint) const
{
    // Seven decimals and a fixed Russian language; the point is not checked against any range.
    return NominatimURL()
           + QString::asprintf("/reverse?lat=%.7f&lon=%.7f&format=json&accept-language=ru", APoint.Lat, APoint.Lon);
}

TPlaceKind TGeocoder::ClassifyPlace(const QString &AType, const QString &AClass)
{
    // The order matters: type is checked before class, so class "highway" with type "city" is a
    // city, and class "highway" with type "peak" is a street. Anything unmatched, class "place"
    // included, becomes pkOther.
    if (AType == QLatin1String("city"))
        return pkCity;
    if (AType == QLatin1String("town"))
        return pkTown;
    if (AType == QLatin1String("village"))
        return pkVillage;
    if (AType == QLatin1String("hamlet"))
        return pkHamlet;
    if (AClass == QLatin1String("highway"))
        return pkStreet;
    if (AType == QLatin1String("peak"))
        return pkPeak;
    if (AClass == QLatin1String("natural") && AType == QLatin1String("water"))
        return pkLake;
    if (AClass == QLatin1String("waterway"))
        return pkRiver;
    if (AClass == QLatin1String("place"))
        return pkOther;
    if (AClass == QLatin1String("building"))
        return pkBuilding;
    return pkOther;
}

QList<TGeocoderResult> TGeocoder::ParseSearchResults(const QByteArray &AText)
{
    QList<TGeocoderResult> results;
    OJson doc;
    // Text that is not JSON gives an empty list, which Search reports as nothing found, while
    // valid JSON that is not an array throws.
    if (!JsonFile::parseUtf8(AText.constData(), std::size_t(AText.size()), doc))
        return results;
    if (!doc.is_array())
        throw EGeocoderError(QStringLiteral("Ответ не является массивом JSON"));
    // One malformed item throws for the whole answer; no partial list is returned.
    for (const OJson &item : doc) {
        TGeocoderResult r;
        bool ok = false;
        const qint64 id = RequiredText(item, "place_id").toLongLong(&ok);
        // place_id may come as a number or as text; text that does not read as a number gives 0.
        r.PlaceID = ok ? id : 0;
        r.DisplayName = RequiredText(item, "display_name");
        r.ShortName = RequiredText(item, "name");
        if (r.ShortName.isEmpty())
            r.ShortName = r.DisplayName;
        // A missing latitude or longitude is passed as 0.
        r.Position = TGeoPoint::Create(OptionalNumber(item, "lat"), OptionalNumber(item, "lon"));
        r.KindStr = RequiredText(item, "type");
        r.Kind = ClassifyPlace(r.KindStr, RequiredText(item, "class"));
        // This call is made only for its throw: importance must exist and be text, a number or
        // null. A null importance then reads as 0 through NumberOf.
        RequiredText(item, "importance");   // must be there
        r.Importance = NumberOf(item["importance"]);
        const auto box = item.find("boundingbox");
        if (box == item.end())
            throw EGeocoderError(QStringLiteral("В ответе сервера нет поля \"boundingbox\""));
        // The bounding box must be present, but a wrong shape gives default bounds instead of an
        // error.
        r.BoundingBox = ParseBoundingBox(*box);
        results.append(r);
    }
    return results;
}

namespace {

QList<TGeocoderResult> SearchWith(TGeocoder::TShared &S, const QString &AURL)
{
    const HttpResponse r = Fetch(S, AURL);
    // A non-200 answer becomes an exception whose message carries the status and the body text.
    if (r.status != 200)
        throw EGeocoderError(QStringLiteral("HTTP error %1: %2").arg(r.status).arg(ResponseText(r)));
    return TGeocoder::ParseSearchResults(r.body);
}

TGeocoderResult ReverseWith(TGeocoder::TShared &S, const QString &AURL, const TGeoPoint &APoint)
{
    // The result is filled with the queried point first. A non-200 answer or a non-object body
    // returns it with an empty DisplayName, which ReverseGeocode reports as "address not found".
    // The position is never replaced by the service's coordinates.
    TGeocoderResult result;
    result.Position = APoint;
    result.Kind = pkOther;
    const HttpResponse r = Fetch(S, AURL);
    if (r.status != 200)
        return result;
    OJson doc;
    if (!JsonFile::parseUtf8(r.body.constData(), std::size_t(r.body.size()), doc) || !doc.is_object())
        return result;
    // the service's answer for a point at sea ({"error": ...}) has none of these and raises
    const QString display = RequiredText(doc, "display_name");
    const QString name = RequiredText(doc, "name");
    const QString type = RequiredText(doc, "type");
    const QString cls = RequiredText(doc, "class");
    result.DisplayName = display;
    result.ShortName = name;
    result.KindStr = type;
    result.Kind = TGeocoder::ClassifyPlace(type, cls);
    return result;
}

} // namespace

QList<TGeocoderResult> TGeocoder::SearchSync(const QString &AQuery, int AMaxResults)
{
    // The local shared_ptr keeps TShared alive for the whole call.
    const std::shared_ptr<TShared> shared = FShared;
    return SearchWith(*shared, BuildSearchURL(SimpleRequest(AQuery, AMaxResults)));
}

TGeocoderResult TGeocoder::ReverseGeocodeSync(const TGeoPoint &APoint)
{
    const std::shared_ptr<TShared> shared = FShared;
    return ReverseWith(*shared, BuildReverseURL(APoint), APoint);
}

void TGeocoder::PostResults(TShared &S, TGeocoder *ASelf, const QList<TGeocoderResult> &AResults)
{
    // The results are copied into the call. ASelf is dereferenced only when the call runs on the
    // owner's thread.
    S.Target.Post([ASelf, AResults] {
        if (ASelf->OnResults)
            ASelf->OnResults(AResults);
    });
}

void TGeocoder::PostError(TShared &S, TGeocoder *ASelf, const QString &AText)
{
    S.Target.Post([ASelf, AText] {
        if (ASelf->OnError)
            ASelf->OnError(AText);
    });
}

void TGeocoder::Start(std::function<void(const std::shared_ptr<TShared> &)> AJob)
{
    // The thread is detached and never joined; the FShared copy in the capture is what keeps the
    // settings and the flag alive.
    std::thread([shared = FShared, job = std::move(AJob)] { job(shared); }).detach();
}

// The jobs below touch no member of the geocoder on their own thread: what they need is copied
// here or held in TShared. `self` is used only inside posted calls, which run on the owner's
// thread and never after the destructor dropped the target.

void TGeocoder::Search(const QString &AQuery, int AMaxResults)
{
    TGeocoder *self = this;
    // The URL is built now on the caller's thread, so a later SetNominatimURL does not affect a
    // search already started, while the timeout is read only when Fetch runs.
    const QString url = BuildSearchURL(SimpleRequest(AQuery, AMaxResults));
    Start([self, url](const std::shared_ptr<TShared> &S) {
        try {
            const QList<TGeocoderResult> results = SearchWith(*S, url);
            // An empty result list is reported as an error, not through OnResults with an empty
            // list.
            if (results.isEmpty())
                PostError(*S, self, QStringLiteral("Ничего не найдено"));
            else
                PostResults(*S, self, results);
        } catch (const std::exception &e) {
            PostError(*S, self, QStringLiteral("Ошибка геокодирования: ") + ErrorText(e));
        }
    });
}

void TGeocoder::SearchEx(const TGeocoderRequest &AReq)
{
    TGeocoder *self = this;
    const QString url = BuildSearchURL(AReq);
    Start([self, url](const std::shared_ptr<TShared> &S) {
        const auto postError = [&](const QString &text) { PostError(*S, self, text); };
        try {
            const HttpResponse r = Fetch(*S, url);
            // Unlike Search, a non-200 answer is posted directly as "HTTP status: body" without
            // the geocoding-error prefix.
            if (r.status != 200) {
                postError(QStringLiteral("HTTP %1: %2").arg(r.status).arg(ResponseText(r)));
                return;
            }
            const QList<TGeocoderResult> results = ParseSearchResults(r.body);
            if (results.isEmpty()) {
                postError(QStringLiteral("Ничего не найдено"));
                return;
            }
            PostResults(*S, self, results);
        } catch (const std::exception &e) {
            postError(QStringLiteral("Ошибка геокодирования: ") + ErrorText(e));
        }
    });
}

void TGeocoder::ReverseGeocode(const TGeoPoint &APoint)
{
    TGeocoder *self = this;
    const QString url = BuildReverseURL(APoint);
    Start([self, url, APoint](const std::shared_ptr<TShared> &S) {
        const auto postError = [&](const QString &text) { PostError(*S, self, text); };
        try {
            const TGeocoderResult result = ReverseWith(*S, url, APoint);
            // An empty DisplayName covers a non-200 answer, an unreadable body and a place without
            // a name alike.
            if (result.DisplayName.isEmpty()) {
                postError(QStringLiteral("Адрес не найден"));
                return;
            }
            // A one-element list lets the same OnResults handler serve both search and reverse
            // lookup.
            const QList<TGeocoderResult> results{result};
            PostResults(*S, self, results);
        } catch (const std::exception &e) {
            postError(QStringLiteral("Ошибка обратного геокодирования: ") + ErrorText(e));
        }
    });
}
