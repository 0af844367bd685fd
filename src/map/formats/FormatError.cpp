/*
 * Builds the exchange-format error: both constructors store the reason and place and pass the
 * composed text to EAppError. The static helpers give the fixed messages for broken XML, refused
 * declarations, unreadable JSON and cancelling.
 */
#include "FormatError.h"
#include "FileErrors.h"

EFormatError::EFormatError(const QString &AReason) : EFormatError(AReason, 0, 0) {}

EFormatError::EFormatError(const QString &AReason, qint64 ALine, qint64 AColumn)
    : EAppError(Text(AReason, ALine, AColumn)), FReason(AReason), FLine(ALine), FColumn(AColumn)
{
}

QString EFormatError::Text(const QString &AReason, qint64 ALine, qint64 AColumn)
{
    // A line of 0 or less means no place, so the reason stands alone.
    if (ALine <= 0)
        return AReason;
    return AReason + QLatin1Char(' ') + FileErrors::place(ALine, AColumn);
}

EFormatError EFormatError::FromXml(const QXmlStreamReader &AReader, const QString &AFormat)
{
    // A custom error carries our own message, and a place would mislead, so none is added.
    if (AReader.error() == QXmlStreamReader::CustomError)   // raised by our own check: says it all
        return EFormatError(AReader.errorString());
    return EFormatError(QStringLiteral("Файл %1 не является корректным XML: %2").arg(AFormat, FileErrors::xmlFault(AReader)),
                        AReader.lineNumber(), AReader.columnNumber());
}

QString EFormatError::RefusedDtd(const QString &AFormat)
{
    return QStringLiteral("Файл %1 содержит объявление типа документа (DTD) или сущности; такие файлы не загружаются.")
        .arg(AFormat);
}

EFormatError EFormatError::NotJson(const QString &AFormat, const QString &AParseError)
{
    return EFormatError(QStringLiteral("Файл %1 не читается как JSON, он повреждён. %2").arg(AFormat, AParseError));
}

EFormatError EFormatError::Cancelled()
{
    return EFormatError(QStringLiteral("Операция отменена."));
}
