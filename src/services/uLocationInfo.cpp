/*
 * Builds one description of a map point by asking each source in turn: the elevation reader for
 * height, the geocoder's blocking reverse lookup for the address, and the astronomy routines for
 * sun, moon and declination. It then renders that description as text. A missing source leaves its
 * field at a fallback value. A geocoder error is not caught and leaves GetInfo.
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
    // Without an elevation reader the height is NaN, which LocationInfoText then prints as 0.
    r.Elevation = FDEM ? FDEM->GetElevation(APoint) : std::numeric_limits<double>::quiet_NaN();
    // Without a geocoder the address stays empty. An EGeocoderError thrown here ends GetInfo
    // before sun and moon are computed.
    if (FGeocoder)
        r.Address = FGeocoder->ReverseGeocodeSync(APoint).DisplayName;
    // A default-constructed (invalid) ANow means the present moment.
    const QDateTime now = ANow.isValid() ? ANow : QDateTime::currentDateTime();
    r.Sun = CalcSunPosition(APoint.Lat, APoint.Lon, now);
    r.Moon = CalcMoonPosition(APoint.Lat, APoint.Lon, now);
    // The declination is taken from the longitude alone.
    r.MagneticDeclination = Astronomy::MagneticDeclination(APoint.Lon);
    // The same fixed text is given for every point.
    r.Vegetation = QStringLiteral("Смешанный лес");
    return r;
}

QString LocationInfoText(const TLocationInfo &AInfo)
{
    // no height file under the point: 0, as the height of the map centre shows it
    const double elevation = std::isfinite(AInfo.Elevation) ? AInfo.Elevation : 0.0;
    return QString::asprintf("Координаты: %.6f, %.6f\r\n", AInfo.Point.Lat, AInfo.Point.Lon)
           + QStringLiteral("Адрес: ") + AInfo.Address + QStringLiteral("\r\n")
           + QString::asprintf("Высота: %.0f м\r\nМагнитное склонение: %.1f°\r\n", elevation, AInfo.MagneticDeclination)
           + QStringLiteral("Растительность: ") + AInfo.Vegetation + QStringLiteral("\r\n")
           + QStringLiteral("Восход: %1  Закат: %2\r\n").arg(Astronomy::ClockText(AInfo.Sun.Sunrise), Astronomy::ClockText(AInfo.Sun.Sunset))
           + QString::asprintf("Фаза луны: %.2f", AInfo.Moon.Phase);
}
