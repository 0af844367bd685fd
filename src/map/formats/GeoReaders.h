#pragma once
// The readers of the exchange files: one interface, one implementation per format. A reader takes
// the whole input and returns its records only once all of it has been read and checked, so
// whoever applies them never applies half a file. Each reads in one lenient way (element names by
// their local name in any case, every segment and every field the records can carry); what to
// leave out is the caller's rule.
//
// Failures raise EFormatError: broken XML with the line and column where the reader stopped, a
// refused document type declaration, a JSON text that does not parse (JsonFile's message, which
// names the place), a document that is not of the format. A feature that cannot be read ends the
// reading with TGeoFileContents::Fault instead, the features before it kept.
#include "FormatFiles.h"
#include "GeoRecords.h"
#include <QStringList>

class TGeoReader
{
public:
    virtual ~TGeoReader() = default;
    // The progress steps as the input is read; Finish is left to the caller.
    virtual TGeoFileContents Read(const QByteArray &ABytes, FormatFiles::TProgressTracker &AProgress) const = 0;
};

// The readers of the formats without settings, one instance of this template each (the format's
// rules are told with its name below); delimited text has its own class, for its layout.
enum class TGeoFileFormat { Gpx, Kml, GeoJson, JsonArray };

template <TGeoFileFormat>
class TFormatReader final : public TGeoReader
{
public:
    TGeoFileContents Read(const QByteArray &ABytes, FormatFiles::TProgressTracker &AProgress) const override;
};

// GPX 1.0 and 1.1: wpt (name, desc, ele, time), rte (name, rtept) and trk (name, trkseg, trkpt
// with ele and time) children of the root, whatever the root is called. The first name,
// description, elevation and time of an element count; a coordinate that is missing or does not
// read is 0. An input that ends before its first element is Empty.
using TGpxReader = TFormatReader<TGeoFileFormat::Gpx>;

// KML: every Placemark at any depth outside another placemark, with its last name and
// description and its first geometry: Point, LineString or Polygon (outer ring, then the inner
// ones), or the first of these in a MultiGeometry (InCollection). Coordinates are tuples
// "lon,lat[,ele]" apart by blanks; a tuple that does not read is left out, and a Point's later
// coordinates correct its earlier ones. A placemark without a geometry has Kind None.
using TKmlReader = TFormatReader<TGeoFileFormat::Kml>;

// GeoJSON: a FeatureCollection's features with Point, LineString or Polygon geometry and the
// properties name, description, color, visible and type. A feature that is not an object, lacks
// "geometry", "properties" or "coordinates", or has coordinates that are not numbers is a Fault;
// a null or other geometry gives Kind None, a position of fewer than two members is left out.
// A top level that is not an object is Empty.
using TGeoJsonReader = TFormatReader<TGeoFileFormat::GeoJson>;

// The JSON array of user objects: every entry is an object, kept whole as Native (Kind None).
// An entry that is not an object is a Fault.
using TJsonArrayReader = TFormatReader<TGeoFileFormat::JsonArray>;

// Each defined in the format's own file.
template <> TGeoFileContents TGpxReader::Read(const QByteArray &, FormatFiles::TProgressTracker &) const;
template <> TGeoFileContents TKmlReader::Read(const QByteArray &, FormatFiles::TProgressTracker &) const;
template <> TGeoFileContents TGeoJsonReader::Read(const QByteArray &, FormatFiles::TProgressTracker &) const;
template <> TGeoFileContents TJsonArrayReader::Read(const QByteArray &, FormatFiles::TProgressTracker &) const;

// Where the fields of a delimited text are.
struct TCsvLayout
{
    QString Separators = QStringLiteral(",");
    // Column numbers from 0; -1 for a column the file does not have. Without a Type column every
    // row is a point.
    int Type = -1, Name = -1, Description = -1, Lat = -1, Lon = -1, Color = -1, Visible = -1;
    bool SkipFirstRow = false;     // the first row is a header
    QString HeaderMark;            // ... or it is one when it holds this text
    // A separator that ends a row does not open another (empty) field, as spreadsheets write
    // "56;38;".
    bool TrailingSeparatorEndsRow = false;

    // Our own CSV of user objects: "Type,Name,Description,Lat,Lon,Order,Color,Visible".
    static TCsvLayout Objects();
    // A table of points by column numbers, as spreadsheets write it: any of , ; tab between the
    // fields, a separator ending a row opens no field, the first row a header or not. ANameColumn
    // -1 for none.
    static TCsvLayout Columns(int ALatColumn, int ALonColumn, int ANameColumn, bool AHeader);
};

// Delimited text (RFC 4180 quotes, also across lines; any of the layout's separators), decoded
// as TextFile does. A row with fewer fields than the layout reaches is left out; a row whose
// coordinates do not read has no position (Kind None). With a Type column, "Point" rows are points
// and the "Line" rows of one name make one line, after the points in order of first appearance;
// other types are left out. A visibility that is neither True/False nor a whole number, and
// a quote left open, raise EFormatError.
class TCsvReader : public TGeoReader
{
public:
    explicit TCsvReader(const TCsvLayout &ALayout) : FLayout(ALayout) {}
    TGeoFileContents Read(const QByteArray &ABytes, FormatFiles::TProgressTracker &AProgress) const override;

    // The records of a text split into fields: a record ends at a line break outside quotes,
    // blanks around an unquoted field are trimmed, the text inside quotes is kept as it stands.
    static QList<QStringList> Split(const QString &AText, const QString &ASeparators = QStringLiteral(","));

private:
    TCsvLayout FLayout;
};
