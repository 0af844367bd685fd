/*
 * Reads and writes user map objects as GIS exchange files, choosing the format from the file
 * name's extension. Only CSV is carried through: ExportCsv passes each object's record (FeatureOf)
 * to a TCsvWriter, and ImportCsv turns TCsvReader records into objects through ObjectsFrom. For
 * the other recognised extensions the calls raise an EFormatError with a message of their own. For
 * an unknown extension they raise one that quotes the extension as typed.
 */
#include "uGISFormats.h"
#include "GeoReaders.h"
#include "GeoWriters.h"

using namespace ObjectFormats;

namespace {
// Marked [[noreturn]], so a switch case that calls it needs no break or return after it.
[[noreturn]] void fail(const QString &AMessage) { throw EFormatError(AMessage); }
}

QList<QStringList> TGISFormats::SplitCsv(const QString &AText)
{
    return TCsvReader::Split(AText);
}

QByteArray TGISFormats::ExportCsv(const TUserObjectList &AObjects, const TFormatProgress &AProgress)
{
    TProgressTracker p(AProgress);
    TCsvWriter w;
    ExportEach(AObjects, p, [&](const TUserObject &o) { w.Add(FeatureOf(o)); });
    return w.Finish();
}

TUserObjectList TGISFormats::ImportCsv(const QByteArray &ABytes, const TFormatProgress &AProgress)
{
    TProgressTracker p(AProgress);
    // The format name "CSV" passed on here goes into the "no objects" error message raised by
    // ObjectsFrom.
    return ObjectsFrom(TCsvReader(TCsvLayout::Objects()).Read(ABytes, p), QStringLiteral("CSV"), p);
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
    // Takes the part after the last '/' and then after the last '\', so either separator works;
    // for example "C:\maps/a.B.KMZ" yields "a.B.KMZ" and then ".KMZ".
    const QString file = AFileName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // Keeps the user's case for the error message; a name with no dot gives an empty string.
    return dot < 0 ? QString() : file.mid(dot);
}
}

void TGISFormats::ExportObjects(const QString &AFileName, const TUserObjectList &AObjects,
                                const TFormatProgress &AProgress)
{
    switch (DetectFormat(AFileName)) {
    case gisCSV: {
        const QByteArray bytes = ExportCsv(AObjects, AProgress);
        // Checked after the bytes are built and before the file is opened, so a cancelled export
        // writes no file.
        if (AProgress.Cancel && AProgress.Cancel->load())
            throw EFormatError::Cancelled();
        WriteExportFile(AFileName, bytes);
        return;
    }
    case gisGML: fail(QStringLiteral("Функция экспорта в GML еще не реализована"));
    case gisOSM: fail(QStringLiteral("Функция экспорта в OSM еще не реализована"));
    case gisShapefile:
        fail(QStringLiteral("Функция экспорта в Shapefile требует дополнительной библиотеки и пока не реализована"));
    // An unknown extension leaves the switch and reaches the unsupported-format error below.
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
