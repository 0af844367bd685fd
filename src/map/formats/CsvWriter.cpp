/*
 * Builds the objects CSV in memory, in the column order that TCsvLayout::Objects reads. The
 * constructor writes the header, each Add appends rows for one feature, and Finish returns the
 * text as UTF-8 behind a byte-order mark.
 */
#include "GeoWriters.h"
#include "TextFile.h"

TCsvWriter::TCsvWriter() : FText(QStringLiteral("Type,Name,Description,Lat,Lon,Order,Color,Visible\r\n")) {}

// RFC 4180: quoted only when the field holds the separator, a quote or a line break; quotes
// inside are doubled.
QString TCsvWriter::Field(const QString &AText)
{
    if (!AText.contains(QLatin1Char(',')) && !AText.contains(QLatin1Char('"')) && !AText.contains(QLatin1Char('\n'))
        && !AText.contains(QLatin1Char('\r')))
        return AText;
    QString q = AText;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void TCsvWriter::Add(const TGeoFeature &AFeature)
{
    const QString name = Field(AFeature.Name), desc = Field(AFeature.Description);
    // Written as a signed number, so 0xFF0000FF appears as -16776961.
    const QString colour = QString::number(qint32(AFeature.Color.value_or(0)));
    const QString visible = AFeature.Visible.value_or(true) ? QStringLiteral("True") : QStringLiteral("False");
    // A single-vertex feature gives one Point row. A line or polygon gives one Line row per vertex
    // with its index in the Order column; a polygon contributes only its first part. Any other
    // feature writes nothing.
    if (const TGeoVertex *v = AFeature.Vertex()) {
        FText += QStringLiteral("Point,%1,%2,%3,%4,0,%5,%6\r\n")
                     .arg(name, desc, QString::number(v->Position.Lat, 'f', 10),
                          QString::number(v->Position.Lon, 'f', 10), colour, visible);
    } else if (AFeature.IsLine() || AFeature.Kind == TGeoKind::Polygon) {
        const QList<TGeoPoint> pts = AFeature.Kind == TGeoKind::Polygon ? AFeature.FirstPart() : AFeature.Positions();
        for (qsizetype i = 0; i < pts.size(); ++i)
            FText += QStringLiteral("Line,%1,%2,%3,%4,%5,%6,%7\r\n")
                         .arg(name, desc, QString::number(pts[i].Lat, 'f', 10), QString::number(pts[i].Lon, 'f', 10),
                              QString::number(i), colour, visible);
    }
}

QByteArray TCsvWriter::Finish() const
{
    return TextFile::utf8Bom() + FText.toUtf8();
}
