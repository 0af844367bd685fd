#pragma once
// The times in the GPX files we write (exported waypoints, recorded tracks).
#include <QDateTime>
#include <QString>

namespace Gpx {
// ISO 8601 in UTC with the "Z" suffix and whole seconds, as GPX 1.1 wants them: the local
// date-time 2024-05-01 14:03:09 in Moscow (UTC+3) becomes "2024-05-01T11:03:09Z".
QString UtcTime(const QDateTime &ALocal);
}
