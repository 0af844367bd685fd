#pragma once
// Small drawing helpers shared by the map's overlays.
#include "TouchScroll.h"
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QString>
#include <QtGlobal>

namespace MapDraw {
// Font sizes of the map's overlays are given in device-independent pixels; none is drawn under
// the application's smallest text size.
inline void SetFontSize(QPainter &ACanvas, double ASize, bool ABold = false)
{
    QFont f = ACanvas.font();
    f.setPixelSize(qMax(TouchScroll::kMinTextPx, qRound(ASize)));
    f.setBold(ABold);
    ACanvas.setFont(f);
}

// Text that reads on any tile, light or dark: the glyphs ringed by a one-pixel halo of AHalo.
void HaloText(QPainter &ACanvas, const QRectF &ABox, int AFlags, const QString &AText, const QColor &AInk = Qt::black,
              const QColor &AHalo = Qt::white);

// A source's attribution as it is shown: one copyright sign in front, whether the source's text
// starts with "©", "(c)", "(C)" or with neither.
QString AttributionText(const QString &AAttribution);
}
