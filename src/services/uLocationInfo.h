#pragma once
// One description of a place for the map's "ℹ️ Информация о местности": its address from the
// geocoder's reverse lookup, the terrain height from the elevation reader's local tiles, sun and
// moon for the present moment, a rough magnetic declination and the vegetation. GetInfo blocks
// (network) and is meant for a worker thread; the helper owns none of its sources.
#include "uAstronomy.h"
#include "uGeoMath.h"
#include <QDateTime>
#include <QString>
#include <memory>

class TDEMReader;
class TGeocoder;
class TWeatherSource;   // no weather source is attached in this application

// Current weather at the place; stays empty (no source).
struct TCurrentWeather
{
    double Temperature = 0;
    double FeelsLike = 0;
    double Pressure = 0;
    double Humidity = 0;
    double WindSpeed = 0;
    double WindGust = 0;
    double WindDirection = 0;
    double CloudCover = 0;
    double Visibility = 0;
    double UVIndex = 0;
    QString Condition;
    QString Icon;
    QDateTime Timestamp;
    double PollenCount = 0;
};

struct TLocationInfo
{
    TGeoPoint Point;
    QString Address;
    double Elevation = 0;     // metres; NaN when no local height file covers the point
    TCurrentWeather Weather;
    TSunPosition Sun;
    TMoonPosition Moon;
    double MagneticDeclination = 0;
    QString Vegetation;
    QString LandCover;
};

class TLocationInfoHelper
{
public:
    TLocationInfoHelper(std::shared_ptr<TDEMReader> ADEM, TGeocoder *AGeocoder, TWeatherSource *AWeather = nullptr);

    // Blocking; the reverse lookup's error (EGeocoderError) ends it. ANow: the device's local
    // time for sun and moon (the present moment when not given).
    TLocationInfo GetInfo(const TGeoPoint &APoint, const QDateTime &ANow = QDateTime()) const;

private:
    std::shared_ptr<TDEMReader> FDEM;
    TGeocoder *FGeocoder = nullptr;
    TWeatherSource *FWeather = nullptr;
};

// The description as the map's message box shows it, lines joined by CR LF: coordinates, address,
// height (0 without a height file), magnetic declination, vegetation, sunrise and sunset ("—"
// when the services gave no time), the moon's phase.
QString LocationInfoText(const TLocationInfo &AInfo);
