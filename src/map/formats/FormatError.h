#pragma once
// The one error of the exchange formats: a Russian reason and, when the reader stopped at a place
// in the text, its line and column. The message the user sees is built from those by Text alone.
// The map engine's waypoint files turn it into its own EMapEngineError where they hand it on.
#include "AppError.h"
#include <QXmlStreamReader>

class EFormatError : public EAppError
{
public:
    // A reason with no place in the file (a missing member, a refused declaration, a cancel).
    explicit EFormatError(const QString &AReason);
    // A reason at the line and column where the reader stopped (both counted from 1).
    EFormatError(const QString &AReason, qint64 ALine, qint64 AColumn);

    // What the XML reader of format AFormat ("GPX", "KML") stopped on: broken XML with the line
    // and column, or the reason our own check raised on the reader (a refused DTD).
    static EFormatError FromXml(const QXmlStreamReader &AReader, const QString &AFormat);
    // A document type declaration or an entity XML does not predefine: refused, nothing expanded.
    static QString RefusedDtd(const QString &AFormat);
    // A text that does not parse as JSON; AParseError is JsonFile::parse's own (it names the place).
    static EFormatError NotJson(const QString &AFormat, const QString &AParseError);
    // "Операция отменена."
    static EFormatError Cancelled();

    // The message: the reason, followed by the place when there is one.
    static QString Text(const QString &AReason, qint64 ALine, qint64 AColumn);

    const QString &Reason() const { return FReason; }
    bool HasPlace() const { return FLine > 0; }
    qint64 Line() const { return FLine; }
    qint64 Column() const { return FColumn; }

private:
    QString FReason;
    qint64 FLine = 0;
    qint64 FColumn = 0;
};
