#pragma once
// Where the sun and the moon stand for a place and a moment, from low-precision series computed
// here, and when they rise and set, from two web services (Open-Meteo's daily forecast and
// Sunrise-Sunset). Angles are degrees. The position routines are pure; CalcSunPosition and
// CalcMoonPosition also make their own blocking service requests (meant for a worker thread).
#include <QDate>
#include <QDateTime>

// Rise and set times are the place's clock times as the services give them; an invalid
// QDateTime stands for "not available" (shown as 00:00).
struct TSunPosition
{
    double Azimuth = 0;      // from north, clockwise, 0 … 360
    double Elevation = 0;    // above the horizon
    QDateTime Sunrise;
    QDateTime Sunset;
};

struct TMoonPosition
{
    double Azimuth = 0;
    double Elevation = 0;
    QDateTime Moonrise;
    QDateTime Moonset;
    double Phase = 0;          // 0 … 1
    double Illumination = 0;   // the lit fraction of the disc: 0 at new moon, 1 at full
};

namespace Astronomy {

double NormalizeDegrees(double x);

// Julian day of a date-time read as universal time (its clock fields; milliseconds ignored).
double JulianDay(const QDateTime &AUniversal);
// Julian day of a local clock time: the time zone's whole offset (minutes too) is taken off.
double JulianDayOfLocal(const QDateTime &ALocal);

struct TEquatorial {
    double RightAscension = 0;   // α, 0 … 360
    double Declination = 0;      // δ
};
struct THorizontal {
    double Altitude = 0;
    double Azimuth = 0;
};
struct TMoonEquatorial : TEquatorial {
    double Longitude = 0;   // ecliptic λ of the moon
    double Latitude = 0;    // ecliptic β
    double Elongation = 0;  // ψ = λ☉ − λ, normalised
    double Phase = 0;
    double Illumination = 0;
};

TEquatorial SunEquatorial(double JD);
TMoonEquatorial MoonEquatorial(double JD);
// α, δ as seen from a place at JD: altitude and azimuth (from north, clockwise).
THorizontal Horizontal(double JD, double lat, double lon, const TEquatorial &AEq);
THorizontal SunHorizontal(double JD, double lat, double lon);
THorizontal MoonHorizontal(double JD, double lat, double lon);

// lon / 20 + 10, limited to −25 … 25.
double MagneticDeclination(double lon);
// The lit fraction for a moon phase given as a fraction of the synodic month (0 new, 0.5 full).
double IlluminationOfPhase(double APhase);

struct TOpenMeteoAstronomy {
    bool Ok = false;
    QDateTime Sunrise, Sunset, Moonrise, Moonset;
    double MoonPhase = 0;
    bool HasMoonPhase = false;
};
struct TSunriseSunset {
    bool Ok = false;
    QDateTime Sunrise, Sunset;   // UTC
};

// One blocking request each (5 s time-out), for the given date; failures come back as !Ok.
TOpenMeteoAstronomy FetchOpenMeteoAstronomy(double lat, double lon, const QDate &ADate);
TSunriseSunset FetchSunriseSunset(double lat, double lon, const QDate &ADate);

constexpr int kServiceTimeoutMs = 5000;

// A rise or set time as shown: "hh:mm", or a dash for a time the services could not give (never
// a midnight that looks real).
QString ClockText(const QDateTime &ATime);

} // namespace Astronomy

// ALocal: the device's clock time with its time zone (QDateTime::currentDateTime() for now).
// The services are asked for that date.
TSunPosition CalcSunPosition(double lat, double lon, const QDateTime &ALocal);
TMoonPosition CalcMoonPosition(double lat, double lon, const QDateTime &ALocal);
