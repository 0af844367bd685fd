#pragma once
// Exchange files of user map objects for GIS tools: CSV (TCsvReader and TCsvWriter of the
// formats, TCsvLayout::Objects); GML, OSM and Shapefile are named but refused with their own
// messages. Same rules as TGeoFormats (uGeoFormats.h): copies in, whole file checked before
// anything is returned, an EAppError with a Russian message on failure.
#include "uGeoFormats.h"
#include <QStringList>

class TGISFormats
{
public:
    enum TGISFormat { gisCSV, gisGML, gisOSM, gisShapefile, gisUnknown };

    static TGISFormat DetectFormat(const QString &AFileName);

    static void ExportObjects(const QString &AFileName, const TUserObjectList &AObjects,
                              const TFormatProgress &AProgress = {});
    static TUserObjectList ImportObjects(const QString &AFileName, const TFormatProgress &AProgress = {});

    // CSV in memory: "Type,Name,Description,Lat,Lon,Order,Color,Visible", UTF-8 with a byte-order
    // mark, CR LF; a field is quoted only when it holds a comma, a quote or a line break.
    static QByteArray ExportCsv(const TUserObjectList &AObjects, const TFormatProgress &AProgress = {});
    static TUserObjectList ImportCsv(const QByteArray &ABytes, const TFormatProgress &AProgress = {});
    // One CSV record split into its fields, quotes honoured (TCsvReader::Split, open for tests).
    static QList<QStringList> SplitCsv(const QString &AText);
};
