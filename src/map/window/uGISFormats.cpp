#include "uGISFormats.h"
#include "MapErrors.h"
#include "TextFile.h"

#include <QHash>
#include <cmath>

using namespace ObjectFormats;

namespace {

[[noreturn]] void fail(const QString &AMessage) { throw EMapEngineError(AMessage); }

// RFC 4180: a field is quoted only when it holds the separator, a quote or a line break; quotes
// inside are doubled.
QString csvField(const QString &s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n'))
        && !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString boolText(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }

// "True"/"False" in any case, or a whole number (0 false, anything else true).
bool parseBool(const QString &s, bool &ok)
{
    ok = true;
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    const qlonglong n = s.toLongLong(&ok);
    return ok && n != 0;
}

double parseNumber(const QString &s)
{
    double v = 0;
    return ReadNumber(s, v) ? v : 0.0;
}

// A colour written as a signed or unsigned 32-bit decimal; 0 when it does not read.
TAlphaColor parseColour(const QString &s)
{
    bool ok = false;
    const qlonglong n = s.toLongLong(&ok);
    if (!ok || n < -2147483648LL || n > 4294967295LL)
        return 0;
    return TAlphaColor(quint32(n));
}

} // namespace

QList<QStringList> TGISFormats::SplitCsv(const QString &AText)
{
    // One pass over the text: a record ends at a line break outside quotes; whitespace around an
    // unquoted field is trimmed, the text inside quotes is kept as it stands.
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;       // the field began with a quote
    bool inQuotes = false;     // between its quotes
    bool afterQuote = false;   // its closing quote was read: spaces up to the separator are dropped
    bool any = false;          // the record has a character
    int line = 1, quoteLine = 0;
    auto endField = [&]() {
        fields.append(quoted ? field : field.trimmed());
        field.clear();
        quoted = false;
        afterQuote = false;
    };
    auto endRecord = [&]() {
        endField();
        if (any)
            records.append(fields);
        fields.clear();
        any = false;
    };
    const qsizetype n = AText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = AText.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && AText.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    inQuotes = false;
                    afterQuote = true;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            any = true;
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && AText.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++line;
            endRecord();
        } else if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !quoted) {
            quoted = true;
            inQuotes = true;
            any = true;
            quoteLine = line;
            field.clear();
        } else if (afterQuote && c.isSpace()) {
            continue;
        } else {
            if (!c.isSpace())
                any = true;
            field += c;   // text after a closing quote, or a stray quote inside a field, is kept
        }
    }
    if (inQuotes)
        fail(QStringLiteral("Файл CSV оборван: кавычки, открытые в строке %1, не закрыты.").arg(quoteLine));
    endRecord();
    return records;
}

QByteArray TGISFormats::ExportCsv(const TUserObjectList &AObjects, const TFormatProgress &AProgress)
{
    TProgressTracker p(AProgress);
    QString text = QStringLiteral("Type,Name,Description,Lat,Lon,Order,Color,Visible\r\n");
    const qint64 total = qint64(AObjects.size());
    qint64 done = 0;
    for (const auto &o : AObjects) {
        p.Step(done++, total);
        const QString name = csvField(o->Name()), desc = csvField(o->Description());
        const QString colour = QString::number(qint32(o->Color()));
        const QString visible = boolText(o->Visible());
        if (const auto *pt = dynamic_cast<const TUserPoint *>(o.get())) {
            text += QStringLiteral("Point,%1,%2,%3,%4,0,%5,%6\r\n")
                        .arg(name, desc, QString::number(pt->Point().Lat, 'f', 10),
                             QString::number(pt->Point().Lon, 'f', 10), colour, visible);
        } else if (const auto *line = dynamic_cast<const TUserLine *>(o.get())) {
            const QList<TGeoPoint> &pts = line->Points();
            for (qsizetype i = 0; i < pts.size(); ++i)
                text += QStringLiteral("Line,%1,%2,%3,%4,%5,%6,%7\r\n")
                            .arg(name, desc, QString::number(pts[i].Lat, 'f', 10),
                                 QString::number(pts[i].Lon, 'f', 10), QString::number(i), colour, visible);
        }
    }
    p.Finish();
    return TextFile::utf8Bom() + text.toUtf8();
}

TUserObjectList TGISFormats::ImportCsv(const QByteArray &ABytes, const TFormatProgress &AProgress)
{
    TProgressTracker p(AProgress);
    QList<QStringList> records = SplitCsv(TextFile::decode(ABytes));
    if (!records.isEmpty() && records.first().join(QLatin1Char(',')).contains(QLatin1String("Type")))
        records.removeFirst();
    TUserObjectList out;
    QStringList lineNames;                     // in order of first appearance
    QHash<QString, QList<TGeoPoint>> linePoints;
    const qint64 total = records.size();
    for (qsizetype i = 0; i < records.size(); ++i) {
        p.Step(i, total);
        const QStringList &f = records[i];
        if (f.size() < 8)
            continue;
        bool ok = false;
        const bool visible = parseBool(f[7], ok);
        if (!ok)
            fail(QStringLiteral("Файл CSV: в записи № %1 значение видимости «%2» не является логическим "
                                "(True/False или число).").arg(i + 1).arg(f[7].left(40)));
        const QString &type = f[0];
        const TGeoPoint where{parseNumber(f[3]), parseNumber(f[4])};
        if (type == QLatin1String("Point")) {
            auto pt = std::make_unique<TUserPoint>();
            pt->SetName(f[1]);
            pt->SetDescription(f[2]);
            pt->SetPoint(where);
            pt->SetColor(parseColour(f[6]));
            pt->SetVisible(visible);
            out.push_back(std::move(pt));
        } else if (type == QLatin1String("Line")) {
            auto it = linePoints.find(f[1]);
            if (it == linePoints.end()) {
                lineNames.append(f[1]);
                it = linePoints.insert(f[1], {});
            }
            it->append(where);
        }
    }
    for (const QString &name : lineNames) {
        auto line = std::make_unique<TUserLine>();
        line->SetName(name);
        line->SetPoints(linePoints.value(name));
        out.push_back(std::move(line));
    }
    p.Finish();
    if (out.empty())
        fail(QStringLiteral("В файле CSV нет объектов для импорта."));
    return out;
}

TGISFormats::TGISFormat TGISFormats::DetectFormat(const QString &AFileName)
{
    const QString ext = Extension(AFileName);
    if (ext == QLatin1String(".csv"))
        return gisCSV;
    if (ext == QLatin1String(".gml"))
        return gisGML;
    if (ext == QLatin1String(".osm"))
        return gisOSM;
    if (ext == QLatin1String(".shp"))
        return gisShapefile;
    return gisUnknown;
}

namespace {
// The extension as the user typed it, dot included.
QString typedExtension(const QString &AFileName)
{
    const QString file = AFileName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : file.mid(dot);
}
}

void TGISFormats::ExportObjects(const QString &AFileName, const TUserObjectList &AObjects,
                                const TFormatProgress &AProgress)
{
    switch (DetectFormat(AFileName)) {
    case gisCSV: {
        const QByteArray bytes = ExportCsv(AObjects, AProgress);
        if (AProgress.Cancel && AProgress.Cancel->load())
            fail(QStringLiteral("Операция отменена."));
        WriteExportFile(AFileName, bytes);
        return;
    }
    case gisGML: fail(QStringLiteral("Функция экспорта в GML еще не реализована"));
    case gisOSM: fail(QStringLiteral("Функция экспорта в OSM еще не реализована"));
    case gisShapefile:
        fail(QStringLiteral("Функция экспорта в Shapefile требует дополнительной библиотеки и пока не реализована"));
    case gisUnknown: break;
    }
    fail(QStringLiteral("Неподдерживаемый формат: %1").arg(typedExtension(AFileName)));
}

TUserObjectList TGISFormats::ImportObjects(const QString &AFileName, const TFormatProgress &AProgress)
{
    switch (DetectFormat(AFileName)) {
    case gisCSV: return ImportCsv(ReadImportFile(AFileName), AProgress);
    case gisGML: fail(QStringLiteral("Функция импорта из GML еще не реализована"));
    case gisOSM: fail(QStringLiteral("Функция импорта из OSM еще не реализована"));
    case gisShapefile: fail(QStringLiteral("Функция импорта из Shapefile пока не реализована"));
    case gisUnknown: break;
    }
    fail(QStringLiteral("Неподдерживаемый формат: %1").arg(typedExtension(AFileName)));
}
