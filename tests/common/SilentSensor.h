#pragma once
// A location source that stays silent: windows under test never talk to the system's own.
#include <QBuffer>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>

namespace TestSupport {

inline QGeoPositionInfoSource *silentSensor()
{
    auto *source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::RealTimeMode);
    auto *device = new QBuffer(source);
    device->open(QIODevice::ReadOnly);
    source->setDevice(device);
    return source;
}

} // namespace TestSupport
