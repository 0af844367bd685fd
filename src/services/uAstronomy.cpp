/*
 * Computes the sun's and moon's positions in the sky from a local date and time and a latitude and
 * longitude, and fetches rise and set times from two web services. The local time first becomes a
 * Julian day. That day gives equatorial coordinates, through SunEquatorial, or through
 * MoonEquatorial with its periodic-term tables. Horizontal then turns those into altitude and
 * azimuth for the place. CalcSunPosition and CalcMoonPosition add the Open-Meteo daily answer, and
 * the sun falls back to the sunrise-sunset service when Open-Meteo fails. All angles are in
 * degrees.
 */
#include "uAstronomy.h"
#include "HttpClient.h"
#include "ServiceUrls.h"
#include <QJsonArray>
#include <QTimeZone>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cmath>
#include <numbers>

namespace Astronomy {

QString ClockText(const QDateTime &ATime)
{
    // An invalid time, such as a day without moonrise, shows as a dash.
    return ATime.isValid() ? ATime.toString(QStringLiteral("hh:mm")) : QStringLiteral("—");
}

namespace {

// Multiplying by it turns degrees into radians; dividing by it turns radians back into degrees.
constexpr double kRad = std::numbers::pi / 180.0;

double sind(double x) { return std::sin(x * kRad); }
double cosd(double x) { return std::cos(x * kRad); }

// The moon's periodic terms: Meeus, "Astronomical Algorithms" (2nd ed.), tables 47.A and 47.B,
// the terms of longitude and latitude from 0.0003° up (the full tables go on to 0.000001°).
// Multiples of D, M, M′, F and the amplitude in millionths of a degree.
struct TLunarTerm {
    signed char D, M, Mp, F;
    int Amp;
};

constexpr TLunarTerm kLongitude[] = {
    {0, 0, 1, 0, 6288774}, {2, 0, -1, 0, 1274027}, {2, 0, 0, 0, 658314}, {0, 0, 2, 0, 213618},
    {0, 1, 0, 0, -185116}, {0, 0, 0, 2, -114332}, {2, 0, -2, 0, 58793},  {2, -1, -1, 0, 57066},
    {2, 0, 1, 0, 53322},   {2, -1, 0, 0, 45758},  {0, 1, -1, 0, -40923}, {1, 0, 0, 0, -34720},
    {0, 1, 1, 0, -30383},  {2, 0, 0, -2, 15327},  {0, 0, 1, 2, -12528},  {0, 0, 1, -2, 10980},
    {4, 0, -1, 0, 10675},  {0, 0, 3, 0, 10034},   {4, 0, -2, 0, 8548},   {2, 1, -1, 0, -7888},
    {2, 1, 0, 0, -6766},   {1, 0, -1, 0, -5163},  {1, 1, 0, 0, 4987},    {2, -1, 1, 0, 4036},
    {2, 0, 2, 0, 3994},    {4, 0, 0, 0, 3861},    {2, 0, -3, 0, 3665},   {0, 1, -2, 0, -2689},
    {2, 0, -1, 2, -2602},  {2, -1, -2, 0, 2390},  {1, 0, 1, 0, -2348},   {2, -2, 0, 0, 2236},
    {0, 1, 2, 0, -2120},   {0, 2, 0, 0, -2069},   {2, -2, -1, 0, 2048},  {2, 0, 1, -2, -1773},
    {2, 0, 0, 2, -1595},   {4, -1, -1, 0, 1215},  {0, 0, 2, 2, -1110},   {3, 0, -1, 0, -892},
    {2, 1, 1, 0, -810},    {4, -1, -2, 0, 759},   {0, 2, -1, 0, -713},   {2, 2, -1, 0, -700},
    {2, 1, -2, 0, 691},    {2, -1, 0, -2, 596},   {4, 0, 1, 0, 549},     {0, 0, 4, 0, 537},
    {4, -1, 0, 0, 520},    {1, 0, -2, 0, -487},   {2, 1, 0, -2, -399},   {0, 0, 2, -2, -381},
    {1, 1, 1, 0, 351},     {3, 0, -2, 0, -340},   {4, 0, -3, 0, 330},    {2, -1, 2, 0, 327},
    {0, 2, 1, 0, -323},    {1, 1, -1, 0, 299},    {2, 0, 3, 0, 294},
};

constexpr TLunarTerm kLatitude[] = {
    {0, 0, 0, 1, 5128122}, {0, 0, 1, 1, 280602}, {0, 0, 1, -1, 277693}, {2, 0, 0, -1, 173237},
    {2, 0, -1, 1, 55413},  {2, 0, -1, -1, 46271}, {2, 0, 0, 1, 32573},   {0, 0, 2, 1, 17198},
    {2, 0, 1, -1, 9266},   {0, 0, 2, -1, 8822},   {2, -1, 0, -1, 8216},  {2, 0, -2, -1, 4324},
    {2, 0, 1, 1, 4200},    {2, 1, 0, -1, -3359},  {2, -1, -1, 1, 2463},  {2, -1, 0, 1, 2211},
    {2, -1, -1, -1, 2065}, {0, 1, -1, -1, -1870}, {4, 0, -1, -1, 1828},  {0, 1, 0, 1, -1794},
    {0, 0, 0, 3, -1749},   {0, 1, -1, 1, -1565},  {1, 0, 0, 1, -1491},   {0, 1, 1, 1, -1475},
    {0, 1, 1, -1, -1410},  {0, 1, 0, -1, -1344},  {1, 0, 0, -1, -1335},  {0, 0, 3, 1, 1107},
    {4, 0, 0, -1, 1021},   {4, 0, -1, 1, 833},
};

// The sun's true longitude, built as the mean longitude L0 plus the equation of centre C from the
// mean anomaly M. The sum is not reduced to 0…360; its callers pass it only to sind, cosd or
// NormalizeDegrees.
double SunTrueLongitude(double T, double M)
{
    const double C = (1.914602 - 0.004817 * T - 0.000014 * T * T) * sind(M)
                     + (0.019993 - 0.000101 * T) * sind(2 * M) + 0.000289 * sind(3 * M);
    const double L0 = NormalizeDegrees(280.46646 + 36000.76983 * T + 0.0003032 * T * T);
    return L0 + C;
}

// Obliquity of the ecliptic as a linear function of T, the Julian centuries counted from
// 2451545.0.
double Obliquity(double T) { return 23.439291 - 0.013004 * T; }

} // namespace

double NormalizeDegrees(double x)
{
    // Non-finite values pass through unchanged.
    if (!std::isfinite(x))
        return x;
    x = std::fmod(x, 360.0);   // the same as stepping by 360, without a loop for large arguments
    if (x < 0)
        x += 360.0;
    // A tiny negative remainder plus 360 can round to exactly 360.0 (for instance -1e-15 + 360.0),
    // so this second step keeps the result below 360.
    if (x >= 360.0)
        x -= 360.0;
    return x;
}

// Julian day for a Gregorian date read as universal time; January and February count as months 13
// and 14 of the year before. Example: 2000-01-01 12:00 gives Y=1999, Mo=13, A=19, B=4, and 2452653
// + 428 + 1 − 13 − 1524.5 + 0.5 = 2451545.0. Seconds are the finest part used; milliseconds are
// dropped.
double JulianDay(const QDateTime &AUniversal)
{
    const QDate d = AUniversal.date();
    const QTime t = AUniversal.time();
    int Y = d.year();
    int Mo = d.month();
    if (Mo <= 2) {
        Y -= 1;
        Mo += 12;
    }
    const double A = std::floor(Y / 100.0);
    const double B = std::floor(A / 4.0);
    return std::floor(365.25 * (Y + 4716)) + std::floor(30.6001 * (Mo + 1)) + d.day() + (2 - A + B)
           - 1524.5 + (t.hour() + t.minute() / 60.0 + t.second() / 3600.0) / 24.0;
}

double JulianDayOfLocal(const QDateTime &ALocal)
{
    // The zone's offset in force at that moment, hours and minutes alike (+05:30, +05:45).
    const int offsetSec = ALocal.offsetFromUtc();
    // The wall-clock reading is taken as if it were UTC and then moved back by the offset: 10:00
    // at +05:30 becomes 04:30 UTC.
    const QDateTime clock(ALocal.date(), ALocal.time(), Qt::UTC);
    return JulianDay(clock.addSecs(-offsetSec));
}

TEquatorial SunEquatorial(double JD)
{
    // T is in Julian centuries since 2451545.0, the Julian day of 2000-01-01 12:00 UT.
    const double T = (JD - 2451545.0) / 36525.0;
    const double M = NormalizeDegrees(357.52911 + 35999.05029 * T - 0.0001537 * T * T);
    const double lambda = SunTrueLongitude(T, M);
    const double eps = Obliquity(T);
    TEquatorial r;
    // The sun's ecliptic latitude is taken as 0 here. atan2 keeps the right ascension in the right
    // quadrant before it is reduced to 0…360.
    r.RightAscension = NormalizeDegrees(std::atan2(cosd(eps) * sind(lambda), cosd(lambda)) / kRad);
    r.Declination = std::asin(sind(eps) * sind(lambda)) / kRad;
    return r;
}

TMoonEquatorial MoonEquatorial(double JD)
{
    const double T = (JD - 2451545.0) / 36525.0;
    const double T2 = T * T, T3 = T2 * T, T4 = T3 * T;
    // Lp, Mp, M, F and D are the moon's mean longitude, the moon's mean anomaly, the sun's mean
    // anomaly, the moon's argument of latitude and the mean elongation. Each is reduced to 0…360
    // before it enters the sums.
    const double Lp = NormalizeDegrees(218.3164477 + 481267.88123421 * T - 0.0015786 * T2 + T3 / 538841.0
                                       - T4 / 65194000.0);
    const double Mp = NormalizeDegrees(134.9633964 + 477198.8675055 * T + 0.0087414 * T2 + T3 / 69699.0
                                       - T4 / 14712000.0);
    const double M = NormalizeDegrees(357.5291092 + 35999.0502909 * T - 0.0001536 * T2 + T3 / 24490000.0);
    const double F = NormalizeDegrees(93.272095 + 483202.0175233 * T - 0.0036539 * T2 - T3 / 3526000.0
                                      + T4 / 863310000.0);
    const double D = NormalizeDegrees(297.8501921 + 445267.1114034 * T - 0.0018819 * T2 + T3 / 545868.0
                                      - T4 / 113065000.0);

    // The eccentricity of the earth's orbit shrinks the terms that hold the sun's anomaly.
    const double E = 1.0 - 0.002516 * T - 0.0000074 * T2;
    // Returns a term's angle and sets scale to 1, E or E² by how many times M appears in it.
    // Example: {2, -1, -1, 0, 57066} is scaled by E and {2, -2, 0, 0, 2236} by E².
    auto argument = [&](const TLunarTerm &k, double &scale) {
        const int m = k.M < 0 ? -k.M : k.M;
        scale = m == 0 ? 1.0 : (m == 1 ? E : E * E);
        return k.D * D + k.M * M + k.Mp * Mp + k.F * F;
    };
    // A1, A2 and A3 feed the extra longitude and latitude terms added after the table sums.
    const double A1 = 119.75 + 131.849 * T;
    const double A2 = 53.09 + 479264.290 * T;
    const double A3 = 313.45 + 481266.484 * T;

    double sumL = 0;
    for (const TLunarTerm &k : kLongitude) {
        double s;
        const double arg = argument(k, s);
        // The amplitudes stay in millionths of a degree while they are summed; the totals are
        // divided by 1e6 only once, below.
        sumL += k.Amp * s * sind(arg);
    }
    sumL += 3958 * sind(A1) + 1962 * sind(Lp - F) + 318 * sind(A2);
    double sumB = 0;
    for (const TLunarTerm &k : kLatitude) {
        double s;
        const double arg = argument(k, s);
        sumB += k.Amp * s * sind(arg);
    }
    sumB += -2235 * sind(Lp) + 382 * sind(A3) + 175 * sind(A1 - F) + 175 * sind(A1 + F)
            + 127 * sind(Lp - Mp) - 115 * sind(Lp + Mp);

    TMoonEquatorial r;
    r.Longitude = NormalizeDegrees(Lp + sumL / 1e6);
    r.Latitude = sumB / 1e6;
    const double eps = Obliquity(T);
    const double lam = r.Longitude, beta = r.Latitude;
    // Ecliptic longitude and latitude become right ascension and declination through the obliquity
    // eps.
    r.RightAscension = NormalizeDegrees(
        std::atan2(sind(lam) * cosd(eps) - std::tan(beta * kRad) * sind(eps), cosd(lam)) / kRad);
    r.Declination = std::asin(sind(beta) * cosd(eps) + cosd(beta) * sind(eps) * sind(lam)) / kRad;

    // The elongation from the sun's true longitude with this routine's mean anomaly.
    const double sunLambda = SunTrueLongitude(T, M);
    r.Elongation = NormalizeDegrees(sunLambda - r.Longitude);
    const double c = cosd(r.Elongation);
    r.Phase = (1 - c) / 2;
    r.Illumination = (1 - c) / 2;   // the lit fraction: 0 with the moon beside the sun, 1 opposite
    return r;
}

THorizontal Horizontal(double JD, double lat, double lon, const TEquatorial &AEq)
{
    // theta is the mean sidereal time at Greenwich for JD plus the longitude, counted positive to
    // the east, which gives the local sidereal time. H is the hour angle brought into 0…360.
    const double theta =
        NormalizeDegrees(NormalizeDegrees(280.46061837 + 360.98564736629 * (JD - 2451545.0)) + lon);
    double H = theta - AEq.RightAscension;
    if (H < 0)
        H += 360.0;
    const double dec = AEq.Declination;
    THorizontal r;
    r.Altitude = std::asin(sind(lat) * sind(dec) + cosd(lat) * cosd(dec) * cosd(H)) / kRad;
    // The atan2 angle is counted from the south; adding 180° counts the azimuth from the north.
    r.Azimuth = NormalizeDegrees(
        std::atan2(sind(H), cosd(H) * sind(lat) - std::tan(dec * kRad) * cosd(lat)) / kRad + 180.0);
    return r;
}

THorizontal SunHorizontal(double JD, double lat, double lon)
{
    return Horizontal(JD, lat, lon, SunEquatorial(JD));
}

THorizontal MoonHorizontal(double JD, double lat, double lon)
{
    return Horizontal(JD, lat, lon, MoonEquatorial(JD));
}

double MagneticDeclination(double lon)
{
    // A linear rule in longitude alone, clamped to ±25°. Longitude 100 gives 15, and any longitude
    // below −700 or above 300 sits at the clamp.
    const double d = lon / 20.0 + 10.0;
    return d < -25.0 ? -25.0 : (d > 25.0 ? 25.0 : d);
}

double IlluminationOfPhase(double APhase)
{
    // Lit fraction from a phase in 0…1: phases 0 and 1 give 0, 0.25 gives 0.5, and 0.5 gives 1.
    return (1.0 - std::cos(2.0 * std::numbers::pi * APhase)) / 2.0;
}

namespace {

HttpResponse GetJson(const QUrl &url)
{
    // Each request gets a fresh client, with both of its timeouts set to kServiceTimeoutMs.
    HttpClient http;
    http.setTimeouts({kServiceTimeoutMs, kServiceTimeoutMs});
    return http.get(url);
}

QJsonObject ParseObject(const HttpResponse &r, bool &ok)
{
    // ok starts false, so every early return reports failure. Only a successful response with
    // status 200 whose body parses as a JSON object sets it.
    ok = false;
    if (!r.ok() || r.status != 200)
        return {};
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    ok = true;
    return doc.object();
}

// The first value of a daily array read as the place's clock time ("2026-12-13T08:55");
// invalid for a null (no rise or set that day).
QDateTime FirstClockTime(const QJsonArray &a)
{
    if (a.isEmpty() || !a.first().isString())
        return {};
    // The string carries no offset, so the result is read as a clock time; a string that does not
    // parse gives an invalid QDateTime.
    return QDateTime::fromString(a.first().toString(), Qt::ISODate);
}

// Six decimals, e.g. 55.75 becomes "55.750000".
QString Coord(double v) { return QString::asprintf("%.6f", v); }

} // namespace

TOpenMeteoAstronomy FetchOpenMeteoAstronomy(double lat, double lon, const QDate &ADate)
{
    TOpenMeteoAstronomy out;
    // timezone=auto asks for times in the place's own clock. Without a valid date no date range is
    // added, and the first day of the answer is used.
    QString q = QStringLiteral("?latitude=%1&longitude=%2&daily=sunrise,sunset,moonrise,moonset,moon_phase&timezone=auto")
                    .arg(Coord(lat), Coord(lon));
    if (ADate.isValid()) {
        const QString day = ADate.toString(Qt::ISODate);
        q += QStringLiteral("&start_date=%1&end_date=%1").arg(day);
    }
    bool ok = false;
    const QJsonObject root = ParseObject(GetJson(QUrl(ServiceUrls::base(ServiceUrls::OpenMeteo) + "/v1/forecast" + q)), ok);
    if (!ok || !root.value("daily").isObject())
        return out;
    const QJsonObject daily = root.value("daily").toObject();
    // All five daily arrays must be present, or the result stays at Ok = false even when only
    // moon_phase is missing.
    for (const char *key : {"sunrise", "sunset", "moonrise", "moonset", "moon_phase"})
        if (!daily.value(key).isArray())
            return out;
    const QJsonArray sunrise = daily.value("sunrise").toArray();
    if (sunrise.isEmpty())
        return out;
    TOpenMeteoAstronomy r;
    r.Sunrise = FirstClockTime(sunrise);
    r.Sunset = FirstClockTime(daily.value("sunset").toArray());
    r.Moonrise = FirstClockTime(daily.value("moonrise").toArray());
    r.Moonset = FirstClockTime(daily.value("moonset").toArray());
    const QJsonArray phase = daily.value("moon_phase").toArray();
    // An empty phase array still succeeds and leaves HasMoonPhase false; a phase that is not a
    // number fails the whole answer.
    if (!phase.isEmpty()) {
        if (!phase.first().isDouble())
            return out;
        r.MoonPhase = phase.first().toDouble();
        r.HasMoonPhase = true;
    }
    r.Ok = true;
    return r;
}

TSunriseSunset FetchSunriseSunset(double lat, double lon, const QDate &ADate)
{
    TSunriseSunset out;
    QString q = QStringLiteral("?lat=%1&lng=%2&formatted=0").arg(Coord(lat), Coord(lon));
    if (ADate.isValid())
        q += QStringLiteral("&date=%1").arg(ADate.toString(Qt::ISODate));
    bool ok = false;
    const QJsonObject root = ParseObject(GetJson(QUrl(ServiceUrls::base(ServiceUrls::SunriseSunset) + "/json" + q)), ok);
    if (!ok || !root.value("results").isObject())
        return out;
    const QJsonObject res = root.value("results").toObject();
    if (!res.value("sunrise").isString() || !res.value("sunset").isString())
        return out;
    // The times are parsed as ISO dates, so an offset they carry is honoured when they are
    // converted to UTC below.
    const QDateTime rise = QDateTime::fromString(res.value("sunrise").toString(), Qt::ISODate);
    const QDateTime set = QDateTime::fromString(res.value("sunset").toString(), Qt::ISODate);
    if (!rise.isValid() || !set.isValid())
        return out;
    out.Sunrise = rise.toUTC();
    out.Sunset = set.toUTC();
    out.Ok = true;
    return out;
}

} // namespace Astronomy

using namespace Astronomy;

TSunPosition CalcSunPosition(double lat, double lon, const QDateTime &ALocal)
{
    TSunPosition r;
    // The position is always computed locally; only the rise and set times come from the network.
    const THorizontal h = SunHorizontal(JulianDayOfLocal(ALocal), lat, lon);
    r.Azimuth = h.Azimuth;
    r.Elevation = h.Altitude;
    const TOpenMeteoAstronomy om = FetchOpenMeteoAstronomy(lat, lon, ALocal.date());
    // Open-Meteo's times are used as it gives them. The second service is asked only when the
    // first fails, and if both fail the rise and set times stay at the record's defaults.
    if (om.Ok) {
        r.Sunrise = om.Sunrise;
        r.Sunset = om.Sunset;
        return r;
    }
    const TSunriseSunset ss = FetchSunriseSunset(lat, lon, ALocal.date());
    if (ss.Ok) {
        // UTC to the device's clock, with the zone's whole offset at each of the two moments.
        const QTimeZone zone = ALocal.timeZone();
        r.Sunrise = ss.Sunrise.toTimeZone(zone);
        r.Sunset = ss.Sunset.toTimeZone(zone);
    }
    return r;
}

TMoonPosition CalcMoonPosition(double lat, double lon, const QDateTime &ALocal)
{
    TMoonPosition r;
    const double JD = JulianDayOfLocal(ALocal);
    const TMoonEquatorial eq = MoonEquatorial(JD);
    const THorizontal h = Horizontal(JD, lat, lon, eq);
    r.Azimuth = h.Azimuth;
    r.Elevation = h.Altitude;
    const TOpenMeteoAstronomy om = FetchOpenMeteoAstronomy(lat, lon, ALocal.date());
    // On success, Open-Meteo's phase replaces the computed one and the lit fraction is derived
    // from it. Otherwise moonrise and moonset stay at their defaults, and the phase and
    // illumination come from MoonEquatorial.
    if (om.Ok) {
        r.Moonrise = om.Moonrise;
        r.Moonset = om.Moonset;
        r.Phase = om.MoonPhase;
        r.Illumination = IlluminationOfPhase(om.MoonPhase);
        return r;
    }
    r.Phase = eq.Phase;
    r.Illumination = eq.Illumination;
    return r;
}
