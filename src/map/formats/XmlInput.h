#pragma once
// The reading rules GPX and KML share (internal to the formats). One element per function:
// QXmlStreamReader's readNextStartElement / skipCurrentElement walk the document without
// recursion, so deep nesting costs no stack, and an element loop simply ends once the reader has
// an error; Fail turns the reader's state into the one EFormatError.
//
// The one DTD rule: a document type declaration of any kind, and any entity XML does not
// predefine, stop the reader before anything is expanded (entity bombs, external entities).
#include "FormatFiles.h"
#include "GeoRecords.h"
#include <QXmlStreamReader>

class TXmlInput
{
public:
    TXmlInput(const QByteArray &ABytes, const QString &AFormat, FormatFiles::TProgressTracker &AProgress);
    TXmlInput(const TXmlInput &) = delete;
    TXmlInput &operator=(const TXmlInput &) = delete;

    QXmlStreamReader &Xml() { return FXml; }
    // The next token with the DTD rule applied; false at the end or on an error.
    bool Next();
    // Up to the root element: true when it was reached. False for an input that ends before its
    // first element, AContents then Empty with the reason; a broken or refused prolog raises.
    bool ReadProlog(TGeoFileContents &AContents);
    // The current element's local name, in any case.
    bool Named(QLatin1String AName) const { return FXml.name().compare(AName, Qt::CaseInsensitive) == 0; }
    // The first time only: the text of the element with its children's text; a repeated element
    // is skipped.
    void ReadFirstText(bool &ASeen, QString &AText);
    // The element's text, children's text included.
    QString Text() { return FXml.readElementText(QXmlStreamReader::IncludeChildElements); }
    // A number attribute; 0 when missing or unreadable.
    double NumberAttribute(QLatin1String AName) const;
    void Step() { FProgress.Step(FXml.characterOffset(), FTotal); }
    // Reads what is left, so that the whole input must be well-formed, and raises on any fault.
    void Finish();
    [[noreturn]] void Fail() const;

private:
    // Qt asks it for every entity it does not know; answering nothing leaves the entity unexpanded
    // and the document broken, and the flag tells Fail it was an entity that broke it.
    class TEntityWatch : public QXmlStreamEntityResolver
    {
    public:
        QString resolveUndeclaredEntity(const QString &) override
        {
            Seen = true;
            return QString();
        }
        bool Seen = false;
    };

    void RefuseDtd();

    QXmlStreamReader FXml;
    TEntityWatch FEntities;
    QString FFormat;
    FormatFiles::TProgressTracker &FProgress;
    qint64 FTotal;
};
