/*
 * Holds the base address of each web service as a fixed table of defaults, indexed by the Service
 * enumeration, beside a matching array of overrides that one mutex guards. base returns the
 * override when one is set and the default otherwise. setBase stores a trimmed address, and an
 * empty one restores the default. route rewrites a full URL whose start matches the default of an
 * overridden service, so callers can keep writing public addresses.
 */
#include "ServiceUrls.h"
#include <QMutex>
#include <QMutexLocker>
#include <array>

namespace ServiceUrls {
namespace {

struct Row {
    const char *id;
    const char *url;
};

// One row per service, in the order of the enumeration.
constexpr std::array<Row, ServiceCount> kTable{{
    {"tile.osm", "https://tile.openstreetmap.org"},
    {"tile.thunderforest", "https://tile.thunderforest.com"},
    {"tile.esri", "https://server.arcgisonline.com"},
    {"tile.opentopomap", "https://tile.opentopomap.org"},
    {"tile.stamen", "https://stamen-tiles.a.ssl.fastly.net"},
    {"tile.carto", "https://basemaps.cartocdn.com"},
    {"tile.osmfr", "https://a.tile.openstreetmap.fr"},
    {"tile.cyclosm", "https://a.tile-cyclosm.openstreetmap.fr"},
    {"tile.openrailwaymap", "https://tiles.openrailwaymap.org"},
    {"tile.openmapsurfer", "https://maps.heigit.org"},
    {"elevation.open-elevation", "https://api.open-elevation.com"},
    {"elevation.opentopodata", "https://api.opentopodata.org"},
    {"elevation.google", "https://maps.googleapis.com"},
    {"elevation.here", "https://elevation.hereapi.com"},
    {"elevation.tomtom", "https://api.tomtom.com"},
    {"geocoder.nominatim", "https://nominatim.openstreetmap.org"},
    {"astro.open-meteo", "https://api.open-meteo.com"},
    {"astro.sunrise-sunset", "https://api.sunrise-sunset.org"},
}};

// Function-local static, created on first use and shared by base, setBase, resetAll and route.
QMutex &lock()
{
    static QMutex m;
    return m;
}

// An empty string in a slot means that service has no override.
std::array<QString, ServiceCount> &overrides()
{
    static std::array<QString, ServiceCount> o;
    return o;
}

QString trimmed(QString url)
{
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

// Rejects negative values and ServiceCount itself before any table or array index.
bool valid(Service s) { return s >= 0 && s < ServiceCount; }

} // namespace

QString defaultBase(Service s)
{
    return valid(s) ? QString::fromLatin1(kTable[s].url) : QString();
}

QString base(Service s)
{
    if (!valid(s))
        return {};
    QMutexLocker guard(&lock());
    const QString &o = overrides()[s];
    return o.isEmpty() ? QString::fromLatin1(kTable[s].url) : o;
}

void setBase(Service s, const QString &url)
{
    if (!valid(s))
        return;
    QMutexLocker guard(&lock());
    overrides()[s] = trimmed(url);
}

void resetAll()
{
    QMutexLocker guard(&lock());
    for (QString &o : overrides())
        o.clear();
}

QString name(Service s)
{
    return valid(s) ? QString::fromLatin1(kTable[s].id) : QString();
}

QUrl route(const QUrl &url)
{
    // The comparison is on the fully encoded text, so the defaults are matched as plain strings.
    const QString text = url.toString(QUrl::FullyEncoded);
    QMutexLocker guard(&lock());
    for (int i = 0; i < ServiceCount; ++i) {
        const QString &o = overrides()[i];
        if (o.isEmpty())
            continue;
        const QString def = QString::fromLatin1(kTable[i].url);
        if (text == def || text.startsWith(def + QLatin1Char('/')) || text.startsWith(def + QLatin1Char('?')))
            return QUrl(o + text.mid(def.size()));
    }
    return url;
}

} // namespace ServiceUrls
