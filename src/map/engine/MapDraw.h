#pragma once
// Small drawing helpers shared by the map's overlays.
#include <QFont>
#include <QPainter>
#include <QtGlobal>

namespace MapDraw {
// Font sizes of the map's overlays are given in device-independent pixels.
inline void SetFontSize(QPainter &ACanvas, double ASize, bool ABold = false)
{
    QFont f = ACanvas.font();
    f.setPixelSize(qMax(1, qRound(ASize)));
    f.setBold(ABold);
    ACanvas.setFont(f);
}
}
