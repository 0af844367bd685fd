#pragma once
// The writers of the exchange files, one per format, each taking the records feature by feature
// (the caller steps its progress between them). The few things in which the files of the map's
// waypoints, its user objects and its recorded track differ are options with a preset for each;
// what a feature carries decides which optional elements are written (a description, an
// elevation, a time, a speed).
#include "GeoRecords.h"
#include <QByteArray>
#include <QXmlStreamWriter>

// How numbers are written: the shortest text that reads back the same (Numbers::toText), or ten
// decimals.
enum class TNumberForm { Shortest, Fixed10 };

struct TXmlFileOptions
{
    int Indent = 4;                // QXmlStreamWriter's own default
    bool ByteOrderMark = false;    // UTF-8 with a byte-order mark
    TNumberForm Numbers = TNumberForm::Shortest;
};

// The declaration, indentation and line breaks of an XML file of ours; texts lose the characters
// XML 1.0 cannot carry (most control characters, lone surrogates, U+FFFE, U+FFFF), which would
// otherwise make the whole file unreadable to every reader, ours included.
class TXmlFileWriter
{
public:
    TXmlFileWriter(const TXmlFileWriter &) = delete;
    TXmlFileWriter &operator=(const TXmlFileWriter &) = delete;
    // The bytes of the file, ending in a line break.
    QByteArray Finish();

    static QString CleanText(const QString &AText);

protected:
    explicit TXmlFileWriter(const TXmlFileOptions &AOptions);
    ~TXmlFileWriter() = default;
    QString Number(double AValue) const;
    void TextElement(const QString &AName, const QString &AText);

    QByteArray FBytes;
    QXmlStreamWriter FXml;

private:
    TXmlFileOptions FOptions;
};

struct TGpxOptions : TXmlFileOptions
{
    enum TNamespace { NoNamespace, DefaultNamespace, WithSchemaLocation };
    TNamespace Namespace = DefaultNamespace;
    bool EmptyDescription = false;    // a waypoint's <desc> also when it is empty
    bool EmptySegmentTags = false;    // an empty trkseg as <trkseg></trkseg> rather than <trkseg/>

    // The recorded track: no byte-order mark (the caller adds it), indent 2, shortest numbers,
    // the GPX namespace with its schema location.
    static TGpxOptions Track();
    // The map's waypoints: byte-order mark, indent 2, shortest numbers, the GPX namespace.
    static TGpxOptions Waypoints();
    // The user objects: no byte-order mark, indent 4, ten decimals, no namespace, every waypoint
    // with its description.
    static TGpxOptions Objects();
};

// GPX 1.1 (creator AppInfo::Name()): a point is a wpt (name, desc, ele, time), a route an rte, any
// other line or a polygon's outer ring a trk with one trkseg per part; trkpt and rtept carry their
// ele, time and speed. A feature without geometry is not written.
class TGpxWriter : public TXmlFileWriter
{
public:
    explicit TGpxWriter(const TGpxOptions &AOptions);
    void Metadata(const QString &AName, const QDateTime &ATime);
    void Add(const TGeoFeature &AFeature);

private:
    void WritePoint(const QString &AElement, const TGeoVertex &AVertex);
    TGpxOptions FOptions;
};

struct TKmlOptions : TXmlFileOptions
{
    QString DocumentName;   // the Document's name; none when empty

    // The map's waypoints: byte-order mark, indent 2, shortest numbers, "<app> Waypoints".
    static TKmlOptions Waypoints();
    // The user objects: no byte-order mark, indent 4, ten decimals.
    static TKmlOptions Objects();
};

// KML 2.2: a Placemark per feature with its name, its description when it has one and its Point,
// LineString or Polygon (outer ring); tuples "lon,lat[,ele]", each one of a line followed by a
// blank. A feature without geometry is a placemark with its name only.
class TKmlWriter : public TXmlFileWriter
{
public:
    explicit TKmlWriter(const TKmlOptions &AOptions);
    void Add(const TGeoFeature &AFeature);

private:
    QString Tuple(const TGeoVertex &AVertex) const;
    void Coordinates(const QList<TGeoVertex> &APart);
};

struct TGeoJsonOptions
{
    bool PropertiesFirst = false;   // "properties" before "type" and "geometry" in each feature

    static TGeoJsonOptions Waypoints() { return {}; }
    static TGeoJsonOptions Objects() { return {true}; }
};

// A GeoJSON FeatureCollection, indent 2. Properties: name, description, and color, visible and type
// when the feature has them. A point's coordinates carry its elevation when it has one; a polygon's
// ring is closed by its first position; a feature without geometry is placed at [0, 0].
class TGeoJsonWriter
{
public:
    explicit TGeoJsonWriter(const TGeoJsonOptions &AOptions) : FOptions(AOptions) {}
    void Add(const TGeoFeature &AFeature);
    QByteArray Finish(bool AByteOrderMark);

private:
    TGeoJsonOptions FOptions;
    OJson FFeatures = OJson::array();
};

// Our CSV of user objects (TCsvLayout::Objects): a header, a row per point and a row per vertex of
// a line (its number in Order), UTF-8 with a byte-order mark, CR LF; a field is quoted only when it
// holds a comma, a quote or a line break.
class TCsvWriter
{
public:
    TCsvWriter();
    void Add(const TGeoFeature &AFeature);
    QByteArray Finish() const;

    static QString Field(const QString &AText);

private:
    QString FText;
};
