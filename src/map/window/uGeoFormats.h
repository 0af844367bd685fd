#pragma once
// Exchange files of user map objects: GeoJSON, GPX, KML and the program's own JSON array. The
// files are read and written by the formats' readers and writers (GeoReaders.h, GeoWriters.h);
// this unit turns user objects into their records and back. No widgets here: the object manager
// runs these functions on a worker thread, on copies of the objects taken on the UI thread (rays
// and boundaries rewrite their points on every paint).
//
// Import reads and checks the whole file before it returns anything: the result is either the
// complete list of objects or an EAppError with a Russian message (EFormatError from the file,
// EMapEngineError from an entry of the JSON array that an object refuses), and a file that
// yields no object at all is an error too. The caller decides what to clear and when.
#include "FormatFiles.h"
#include "GeoRecords.h"
#include "uUserObjects.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

using TUserObjectList = std::vector<std::unique_ptr<TUserObject>>;

namespace ObjectFormats {
using FormatFiles::Extension;
using FormatFiles::ReadImportFile;
using FormatFiles::SafeFileName;
using FormatFiles::TProgressTracker;
using FormatFiles::WriteExportFile;

// Independent copies of the objects, made through their JSON form (take them on the UI thread).
TUserObjectList CopyObjects(const QList<TUserObject *> &AObjects);
TUserObjectList CopyObjects(const TUserObjectManager &AManager);

// An object as a record: a point, a line, a closed line as a polygon, anything else (a sector)
// without geometry; name, description, colour, visibility and the type name with it.
TGeoFeature FeatureOf(const TUserObject &AObject);
// The records of a file of format AFormat ("GPX", …) as objects: points, every kind of line
// (a track's segments joined), polygons as closed lines of their outer ring, the entries of the
// JSON array through the objects' own JSON form. A fault of the file, or no object at all, raises.
TUserObjectList ObjectsFrom(const TGeoFileContents &AContents, const QString &AFormat, TProgressTracker &AProgress);

// Every object through AAdd (an export), the progress stepping before each and finishing after.
template <class Add>
void ExportEach(const TUserObjectList &AObjects, TProgressTracker &AProgress, Add AAdd)
{
    const qint64 total = qint64(AObjects.size());
    qint64 done = 0;
    for (const auto &o : AObjects) {
        AProgress.Step(done++, total);
        AAdd(*o);
    }
    AProgress.Finish();
}
}

class TGeoFormats
{
public:
    enum TGeoFormat { gfGeoJSON, gfGPX, gfKML, gfJSON };

    // ".geojson", ".gpx", ".kml" (any case); anything else is the JSON array.
    static TGeoFormat DetectFormat(const QString &AFileName);

    static void ExportObjects(const QString &AFileName, const TUserObjectList &AObjects,
                              const TFormatProgress &AProgress = {});
    static TUserObjectList ImportObjects(const QString &AFileName, const TFormatProgress &AProgress = {});

    // The same in memory.
    static QByteArray ExportToBytes(TGeoFormat AFormat, const TUserObjectList &AObjects,
                                    const TFormatProgress &AProgress = {});
    static TUserObjectList ImportFromBytes(TGeoFormat AFormat, const QByteArray &ABytes,
                                           const TFormatProgress &AProgress = {});
};
