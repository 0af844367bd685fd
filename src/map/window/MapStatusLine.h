#pragma once
// The status line of the map window: the map centre in the coordinate system chosen in the
// settings, the zoom and the terrain elevation. Pure text; the window only shows it.
#include <QString>

// What the status line shows of one point in one coordinate system.
struct TDisplayCoord
{
    double A = 0;          // latitude or X (northing), by system
    double B = 0;          // longitude or Y (easting)
    bool Plane = false;    // metres (systems 3, 4 and 6) rather than degrees
    int Zone = 0;          // zone of systems 3, 4 and 6 (0: none)
    bool North = true;     // hemisphere of a UTM zone
};

namespace MapStatusLine {

// The systems by their index in "CoordSystemIndex" (0 … 6): "WGS84", "СК-42 (геогр.)",
// "СК-63 (геогр.)", "СК-42 (метры)", "СК-63 (метры)", "PZ-90", "UTM (WGS84, метры)".
constexpr int kSystemCount = 7;
QString SystemName(int ASystemIndex);   // empty outside 0 … 6

// A WGS84 point in a coordinate system of the status line.
TDisplayCoord ConvertForDisplay(int ASystemIndex, double ALat, double ALon);
// The coordinate part: metres, or degrees in "DD", "DM" or "DMS", with the suffix of a "Polar"
// or "Rectangular" coordinate type.
QString CoordinateText(const TDisplayCoord &ACoord, const QString &AFormat, const QString &AType);
// The system part: " [name]" (with the state transformation's label where it serves), and the
// zone of a plane system.
QString SystemText(int ASystemIndex, const TDisplayCoord &ACoord);
// The whole line: "Координаты: … | Зум: … | Высота: …".
QString Text(const TDisplayCoord &ACoord, int ASystemIndex, const QString &AFormat, const QString &AType, int AZoom,
             const QString &AElevation);

}
