/*
 * Turns CSV text into map features. Split breaks the text into records of fields, honouring
 * quotes. Read drops a header row, picks fields by the column numbers of a TCsvLayout, and builds
 * one feature per Point row. Line rows that share a name are merged into a single line feature.
 * Those line features follow all the points in the result, in the order each name first appears.
 * Read steps the progress once per record and leaves Finish to its caller.
 */
#include "GeoReaders.h"
#include "Numbers.h"
#include "TextFile.h"
#include <QHash>


namespace {

// "True"/"False" in any case, or a whole number (0 false, anything else true).
bool parseBool(const QString &s, bool &ok)
{
    // Set to true so the two keyword branches report success; the number branch overwrites it. For
    // example, "TRUE" gives true, "2" gives true, "0" gives false, and "yes" or an empty string
    // gives false with ok false.
    ok = true;
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    const qlonglong n = s.toLongLong(&ok);
    return ok && n != 0;
}

// A colour written as a signed or unsigned 32-bit decimal; 0 when it does not read.
quint32 parseColour(const QString &s)
{
    bool ok = false;
    const qlonglong n = s.toLongLong(&ok);
    // Both the signed and the unsigned spelling of a colour are accepted and wrap to the same
    // bits: -16776961 and 4278190335 both give 0xFF0000FF.
    if (!ok || n < -2147483648LL || n > 4294967295LL)
        return 0;
    return quint32(n);
}

} // namespace

TCsvLayout TCsvLayout::Objects()
{
    // The columns the CSV writer produces; column 5 (Order) is not read, so vertices keep file
    // order. A first row containing "Type" counts as the header.
    return TCsvLayout{.Type = 0, .Name = 1, .Description = 2, .Lat = 3, .Lon = 4, .Color = 6, .Visible = 7,
                      .HeaderMark = QStringLiteral("Type")};
}

TCsvLayout TCsvLayout::Columns(int ALatColumn, int ALonColumn, int ANameColumn, bool AHeader)
{
    // Plain coordinate tables: comma, semicolon or tab separate fields, and a header row is
    // skipped only when AHeader asks for it.
    return TCsvLayout{.Separators = QStringLiteral(",;\t"), .Name = ANameColumn, .Lat = ALatColumn, .Lon = ALonColumn,
                      .SkipFirstRow = AHeader, .HeaderMark = {}, .TrailingSeparatorEndsRow = true};
}

QList<QStringList> TCsvReader::Split(const QString &AText, const QString &ASeparators)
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
    // A quoted field keeps its spaces and line breaks; an unquoted one is trimmed.
    auto endField = [&]() {
        fields.append(quoted ? field : field.trimmed());
        field.clear();
        quoted = false;
        afterQuote = false;
    };
    // A record with no visible character and no separator is dropped, so blank lines vanish, but
    // ",," still gives three empty fields.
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
                // Line breaks inside quotes still advance the count, so quoteLine stays right for
                // later fields.
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (ASeparators.contains(c)) {
            any = true;
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one break.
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
    // Text ending inside quotes is refused, naming the line where the quote opened.
    if (inQuotes)
        throw EFormatError(QStringLiteral("Файл CSV оборван: кавычки, открытые в строке %1, не закрыты.").arg(quoteLine));
    // Flushes a last record that has no line break after it.
    endRecord();
    return records;
}

TGeoFileContents TCsvReader::Read(const QByteArray &ABytes, FormatFiles::TProgressTracker &AProgress) const
{
    const TCsvLayout &l = FLayout;
    QList<QStringList> records = Split(TextFile::decode(ABytes), l.Separators);
    // The first record goes when the layout says so, or when the mark appears anywhere in its
    // fields.
    if (!records.isEmpty()
        && (l.SkipFirstRow
            || (!l.HeaderMark.isEmpty() && records.first().join(QLatin1Char(',')).contains(l.HeaderMark))))
        records.removeFirst();
    // A row must have at least need+1 fields; shorter rows are skipped silently, which keeps the
    // indexing below in range.
    const int need = std::max({l.Type, l.Name, l.Description, l.Lat, l.Lon, l.Color, l.Visible});
    auto field = [](const QStringList &AFields, int AColumn) { return AColumn < 0 ? QString() : AFields[AColumn]; };

    TGeoFileContents out;
    QList<TGeoFeature> lines;            // in order of first appearance
    QHash<QString, qsizetype> lineOf;    // name → index in lines
    const qint64 total = records.size();
    for (qsizetype i = 0; i < records.size(); ++i) {
        AProgress.Step(i, total);
        QStringList &f = records[i];
        // Only one empty trailing field is removed: "55.1,37.2,A," becomes three fields.
        if (l.TrailingSeparatorEndsRow && f.size() > 1 && f.last().isEmpty())
            f.removeLast();
        if (f.size() <= need)
            continue;
        TGeoFeature row;
        row.Name = field(f, l.Name);
        row.Description = field(f, l.Description);
        if (l.Color >= 0)
            row.Color = parseColour(f[l.Color]);
        if (l.Visible >= 0) {
            bool ok = false;
            row.Visible = parseBool(f[l.Visible], ok);
            // The record number counts from 1 among the records left after the header.
            if (!ok)
                throw EFormatError(QStringLiteral("Файл CSV: в записи № %1 значение видимости «%2» не является логическим "
                                                  "(True/False или число).").arg(i + 1).arg(f[l.Visible].left(40)));
        }
        double lat = 0, lon = 0;
        // A Point row whose coordinates do not both parse as finite numbers is kept without a kind
        // or parts.
        const bool placed = Numbers::parseFinite(f[l.Lat], lat) && Numbers::parseFinite(f[l.Lon], lon);
        TGeoVertex v;
        v.Position = TGeoPoint{lat, lon};
        // With no Type column, every row is a Point; rows of any other type are dropped.
        const QString type = l.Type < 0 ? QStringLiteral("Point") : f[l.Type];
        if (type == QLatin1String("Point")) {
            if (placed) {
                row.Kind = TGeoKind::Point;
                row.Parts = {{v}};
            }
            out.Features.append(std::move(row));
        } else if (type == QLatin1String("Line")) {
            // The first row of a name creates the line, and its description, colour and visibility
            // win. Later rows only add a vertex, and unplaced rows add none.
            auto it = lineOf.constFind(row.Name);
            if (it == lineOf.constEnd()) {
                row.Kind = TGeoKind::Line;
                row.Parts = {{}};
                it = lineOf.insert(row.Name, lines.size());
                lines.append(std::move(row));
            }
            if (placed)
                lines[*it].Parts.first().append(v);
        }
    }
    out.Features += std::move(lines);
    return out;
}
