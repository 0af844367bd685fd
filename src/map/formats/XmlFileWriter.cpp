/*
 * The base of the XML file writers: a QXmlStreamWriter fills an owned byte buffer, auto-formatted
 * with the options' indent, and the XML declaration is written at construction. Subclasses write
 * through FXml and TextElement, then call Finish once to get the bytes.
 */
#include "GeoWriters.h"
#include "Numbers.h"
#include "TextFile.h"

TXmlFileWriter::TXmlFileWriter(const TXmlFileOptions &AOptions) : FXml(&FBytes), FOptions(AOptions)
{
    FXml.setAutoFormatting(true);
    FXml.setAutoFormattingIndent(AOptions.Indent);
    FXml.writeStartDocument(QStringLiteral("1.0"));
}

QByteArray TXmlFileWriter::Finish()
{
    FXml.writeEndDocument();   // closes what is still open
    // The output always ends with a newline, whatever the stream writer left last.
    if (!FBytes.endsWith('\n'))
        FBytes += '\n';
    // The UTF-8 byte-order mark goes in front only when the options ask for it.
    return FOptions.ByteOrderMark ? TextFile::utf8Bom() + FBytes : FBytes;
}

QString TXmlFileWriter::CleanText(const QString &AText)
{
    QString out;
    out.reserve(AText.size());
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (c.isHighSurrogate() && i + 1 < AText.size() && AText.at(i + 1).isLowSurrogate()) {
            out += c;
            out += AText.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D))
            continue;
        out += c;
    }
    return out;
}

QString TXmlFileWriter::Number(double AValue) const
{
    // Fixed10 always gives ten decimals, so 27.5 becomes "27.5000000000"; any other form leaves
    // the text to Numbers::toText.
    return FOptions.Numbers == TNumberForm::Fixed10 ? QString::number(AValue, 'f', 10) : Numbers::toText(AValue);
}

void TXmlFileWriter::TextElement(const QString &AName, const QString &AText)
{
    FXml.writeTextElement(AName, CleanText(AText));
}
