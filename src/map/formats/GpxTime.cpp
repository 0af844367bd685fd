/*
 * Formats a date-time as whole-second UTC text ending in Z, converting to UTC before formatting.
 */
#include "GpxTime.h"

namespace Gpx {

QString UtcTime(const QDateTime &ALocal)
{
    return ALocal.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

}
