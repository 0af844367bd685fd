#include "MapDraw.h"

namespace MapDraw {

void HaloText(QPainter &ACanvas, const QRectF &ABox, int AFlags, const QString &AText, const QColor &AInk,
              const QColor &AHalo)
{
    // save and restore leave the caller's pen as it was after both colours are set.
    ACanvas.save();
    ACanvas.setPen(AHalo);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy)
                ACanvas.drawText(ABox.translated(dx, dy), AFlags, AText);
    ACanvas.setPen(AInk);
    ACanvas.drawText(ABox, AFlags, AText);
    ACanvas.restore();
}

QString AttributionText(const QString &AAttribution)
{
    QString text = AAttribution.trimmed();
    if (text.startsWith(QLatin1String("(c)"), Qt::CaseInsensitive))
        text.remove(0, 3);
    else if (text.startsWith(QChar(0x00A9)))
        text.remove(0, 1);
    text = text.trimmed();
    // "(C) Data" becomes "© Data"; text that is only "(c)" or blanks gives an empty string rather
    // than a bare sign.
    return text.isEmpty() ? QString() : QStringLiteral("© ") + text;
}

}
