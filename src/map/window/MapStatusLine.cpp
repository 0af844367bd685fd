/*
 * Turns a WGS84 map centre into the status line text. ConvertForDisplay converts the point into
 * the system chosen by its index, and CoordinateText prints the pair as metres or in the degree
 * format. SystemText appends the bracketed system name, the exact-datum label and the zone, and
 * Text joins these with the zoom and the elevation. An index outside 0 … 6 leaves the point in
 * WGS84 degrees and gives no system part.
 */
#include "MapStatusLine.h"
#include "Numbers.h"
#include "uCk63.h"
#include "uCoordTransform.h"
#include "uExactDatum.h"
#include <cmath>

namespace {

// Indexed by the system index, so the order must match the cases of ConvertForDisplay and
// SystemText.
const char *const kSystemNames[MapStatusLine::kSystemCount] = {
    "WGS84", "СК-42 (геогр.)", "СК-63 (геогр.)", "СК-42 (метры)", "СК-63 (метры)", "PZ-90", "UTM (WGS84, метры)"};

} // namespace

namespace MapStatusLine {

QString SystemName(int ASystemIndex)
{
    if (ASystemIndex < 0 || ASystemIndex >= kSystemCount)
        return {};
    return QString::fromUtf8(kSystemNames[ASystemIndex]);
}

TDisplayCoord ConvertForDisplay(int ASystemIndex, double ALat, double ALon)
{
    // Starts as the WGS84 degrees themselves, which is what index 0 and any unknown index return.
    TDisplayCoord r{ALat, ALon};
    switch (ASystemIndex) {
    case 1: case 2: case 5: {
        // Built once, on the first call that needs them, and reused after that.
        static const TCoordSystem wgs = CreateWGS84System();
        static const TCoordSystem sk42 = CreateSK42GeoSystem();
        static const TCoordSystem sk63 = CreateSK63GeoSystem();
        static const TCoordSystem pz90 = CreatePZ90System();
        const TCoordSystem &dst = ASystemIndex == 1 ? sk42 : ASystemIndex == 2 ? sk63 : pz90;
        // Converted with zero height.
        const TGeoCoord g = ConvertGeo(wgs, dst, ALat, ALon, 0);
        r.A = g.Lat;
        r.B = g.Lon;
        break;
    }
    case 3: case 4: {
        const TPlaneCoord p = ASystemIndex == 3 ? WGS84ToSK42Plane(ALat, ALon) : WGS84ToSK63Plane(ALat, ALon);
        r.A = p.X;
        r.B = p.Y;
        r.Plane = true;
        r.Zone = p.Zone;
        break;
    }
    case 6: {
        const TUtmCoord u = WGS84ToUTM(ALat, ALon);
        if (u.Zone > 0) {   // beyond UTM's latitudes the point stays in degrees
            r.A = u.Northing;
            r.B = u.Easting;
            r.Plane = true;
            r.Zone = u.Zone;
            r.North = u.North;
        }
        break;
    }
    default:
        break;
    }
    return r;
}

QString CoordinateText(const TDisplayCoord &ACoord, const QString &AFormat, const QString &AType)
{
    if (ACoord.Plane)
        return Numbers::fmt("X: %.0f м, Y: %.0f м", ACoord.A, ACoord.B);
    const double a = std::fabs(ACoord.A), b = std::fabs(ACoord.B);
    QString text;
    if (AFormat == QLatin1String("DM")) {
        // Whole degrees and decimal minutes of each magnitude, e.g. 55.7558 gives 55° 45.348′
        // (0.7558 × 60).
        text = Numbers::fmt("%d° %2.3f′ N, %d° %2.3f′ E", int(std::trunc(a)), (a - std::trunc(a)) * 60,
                            int(std::trunc(b)), (b - std::trunc(b)) * 60);
    } else if (AFormat == QLatin1String("DMS")) {
        const auto dms = [](double v) {
            // For 55.7558 the minutes are 45.348, and the seconds are 0.348 × 60 = 20.88, giving
            // 55°45'20.88".
            const double minutes = (v - std::trunc(v)) * 60;
            return Numbers::fmt("%d°%d'%.2f", int(std::trunc(v)), int(std::trunc(minutes)),
                                (minutes - std::trunc(minutes)) * 60) + QLatin1Char('"');
        };
        text = dms(a) + QStringLiteral(" N, ") + dms(b) + QStringLiteral(" E");
    } else {
        // Any format other than DM and DMS, an empty one included, prints decimal degrees with six
        // places.
        text = Numbers::fmt("%.6f, %.6f", ACoord.A, ACoord.B);
    }
    if (AType == QLatin1String("Polar"))
        text += QStringLiteral(" (полярные)");
    else if (AType == QLatin1String("Rectangular"))
        text += QStringLiteral(" (прямоугольные)");
    return text;
}

QString SystemText(int ASystemIndex, const TDisplayCoord &ACoord)
{
    const QString name = SystemName(ASystemIndex);
    if (name.isEmpty())
        return {};
    // SK-42 and SK-63, geographic and plane, name the state transformation when it serves
    const bool exact = ASystemIndex >= 1 && ASystemIndex <= 4 && ExactDatum::Enabled();
    QString text = QStringLiteral(" [") + name + (exact ? QStringLiteral(", ") + ExactDatum::Label() : QString())
                 + QLatin1Char(']');
    // The zone is shown only when the conversion found one, that is, when it is above zero.
    if ((ASystemIndex == 3 || ASystemIndex == 4) && ACoord.Zone > 0)
        text += QStringLiteral(" (зона %1)").arg(ACoord.Zone);
    else if (ASystemIndex == 6 && ACoord.Zone > 0)
        text += QStringLiteral(" (зона %1%2)").arg(ACoord.Zone).arg(ACoord.North ? QLatin1Char('N') : QLatin1Char('S'));
    return text;
}

QString Text(const TDisplayCoord &ACoord, int ASystemIndex, const QString &AFormat, const QString &AType, int AZoom,
             const QString &AElevation)
{
    return Numbers::fmt("Координаты: %s%s | Зум: %d | Высота: %s", CoordinateText(ACoord, AFormat, AType),
                        SystemText(ASystemIndex, ACoord), AZoom, AElevation);
}

}
