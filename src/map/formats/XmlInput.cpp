/*
 * Implements TXmlInput's reading rules. Every token passes through Next, which applies the DTD
 * check, and every undeclared entity passes through the watcher. Callers read the prolog, walk the
 * elements, then call Finish, or Fail on an error. Fail reports a seen entity as a refused DTD
 * rather than as Qt's parse error.
 */
#include "XmlInput.h"
#include "Numbers.h"

TXmlInput::TXmlInput(const QByteArray &ABytes, const QString &AFormat, FormatFiles::TProgressTracker &AProgress)
    : FXml(ABytes), FFormat(AFormat), FProgress(AProgress), FTotal(ABytes.size())
{
    // Set before any token is read, so the very first undeclared entity already sets Seen.
    FXml.setEntityResolver(&FEntities);
}

void TXmlInput::RefuseDtd()
{
    if (FXml.isDTD() || FXml.isEntityReference())
        FXml.raiseError(EFormatError::RefusedDtd(FFormat));
}

bool TXmlInput::Next()
{
    // Once the reader is at its end, no further token is read.
    if (FXml.atEnd())
        return false;
    FXml.readNext();
    RefuseDtd();
    return !FXml.hasError() && !FXml.isEndDocument();
}

bool TXmlInput::ReadProlog(TGeoFileContents &AContents)
{
    // Skips the declaration, comments and processing instructions until the first start element.
    while (Next())
        if (FXml.isStartElement())
            return true;
    // A premature end before any element counts as an empty file, not a fault; any other error, a
    // refused DTD included, raises.
    if (FXml.hasError() && FXml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        Fail();
    AContents.Empty = true;
    AContents.Fault = FXml.hasError() ? EFormatError::FromXml(FXml, FFormat)
                                      : EFormatError(QStringLiteral("Файл %1 пуст: в нём нет корневого элемента.").arg(FFormat));
    return false;
}

void TXmlInput::ReadFirstText(bool &ASeen, QString &AText)
{
    if (ASeen) {
        FXml.skipCurrentElement();
        return;
    }
    ASeen = true;
    AText = Text();
}

double TXmlInput::NumberAttribute(QLatin1String AName) const
{
    double v = 0;
    return Numbers::parseFinite(FXml.attributes().value(AName), v) ? v : 0.0;
}

void TXmlInput::Finish()
{
    while (Next()) {
    }
    if (FXml.hasError())
        Fail();
}

void TXmlInput::Fail() const
{
    // An unexpanded entity breaks the document with Qt's own error, which Seen turns into the DTD
    // refusal; a CustomError already carries RefuseDtd's own message and is reported as it is.
    if (FEntities.Seen && FXml.error() != QXmlStreamReader::CustomError)
        throw EFormatError(EFormatError::RefusedDtd(FFormat));
    throw EFormatError::FromXml(FXml, FFormat);
}
