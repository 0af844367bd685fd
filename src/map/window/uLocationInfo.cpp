/*
 * Gathers what the map shows about a tapped point: its elevation, an address, the sun and moon
 * positions, the magnetic declination and a vegetation label. It keeps the DEM reader as shared
 * ownership and the geocoder and weather source as plain pointers.
 */
#include "uLocationInfo.h"
#include "uDEMReader.h"
#include "uGeocoder.h"
#include <cmath>
#include <limits>

TLocationInfoHelper::TLocationInfoHelper(std::shared_ptr<TDEMReader> ADEM, TGeocoder *AGeocoder,
                                         TWeatherSource *AWeather)
    : FDEM(std::move(ADEM)), FGeocoder(AGeocoder), FWeather(AWeather)
{
}

TLocationInfo TLocationInfoHelper::GetInfo(const TGeoPoint &APoint, const QDateTime &ANow) const
{
    TLocationInfo r;
    r.Point = APoint;
    // With no DEM the elevation is NaN rather than 0, so it cannot be mistaken for sea level.
    r.Elevation = FDEM ? FDEM->GetElevation(APoint) : std::numeric_limits<double>::quiet_NaN();
    if (FGeocoder)
        r.Address = FGeocoder->ReverseGeocodeSync(APoint).DisplayName;
    // An invalid ANow means the current time, and both sky positions use that same instant.
    const QDateTime now = ANow.isValid() ? ANow : QDateTime::currentDateTime();
    r.Sun = CalcSunPosition(APoint.Lat, APoint.Lon, now);
    r.Moon = CalcMoonPosition(APoint.Lat, APoint.Lon, now);
    // Computed from the longitude alone.
    r.MagneticDeclination = Astronomy::MagneticDeclination(APoint.Lon);
    r.Vegetation = QStringLiteral("Смешанный лес");
    return r;
}
