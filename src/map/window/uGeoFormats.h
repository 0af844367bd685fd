#pragma once
// Exchange files of user map objects: GeoJSON, GPX, KML and the program's own JSON array.
// No widgets here: the object manager runs these functions on a worker thread, on copies of the
// objects taken on the UI thread (rays and boundaries rewrite their points on every paint).
//
// Import reads and checks the whole file before it returns anything: the result is either the
// complete list of objects or an EMapEngineError with a Russian message, and a file that yields
// no object at all is an error too. The caller decides what to clear and when.
#include "uUserObjects.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using TUserObjectList = std::vector<std::unique_ptr<TUserObject>>;

// Progress of a long export or import. OnProgress gets 0…100 on the worker thread, only when the
// figure changes; Cancel, when set, is polled as the work goes, and a raised flag ends the work
// with an EMapEngineError ("Операция отменена.") before any file is written.
struct TFormatProgress
{
    std::function<void(int APercent)> OnProgress;
    std::atomic<bool> *Cancel = nullptr;
};

// Import refuses files larger than this (a clear message, nothing read).
constexpr qint64 kMaxImportFileBytes = 64LL * 1024 * 1024;

namespace ObjectFormats {
// Independent copies of the objects, made through their JSON form (take them on the UI thread).
TUserObjectList CopyObjects(const QList<TUserObject *> &AObjects);
TUserObjectList CopyObjects(const TUserObjectManager &AManager);
// A file name made from an object's name: \ / : * ? " < > | and control characters become "_";
// an empty result gives AFallback.
QString SafeFileName(const QString &AName, const QString &AFallback = QStringLiteral("Object"));
// The bytes of a file to import, refused when missing or larger than kMaxImportFileBytes.
QByteArray ReadImportFile(const QString &AFileName);
// Writes the bytes in one piece through the atomic writer; EMapEngineError on failure.
void WriteExportFile(const QString &AFileName, const QByteArray &ABytes);
// Lower-cased extension with its dot ("" when there is none).
QString Extension(const QString &AFileName);
// A decimal number with "." (surrounding spaces allowed); false for anything else, infinities and
// NaN included. Much quicker than QString::toDouble on the many coordinates of a file.
bool ReadNumber(QStringView AText, double &AValue);

// Progress bookkeeping shared by the formats: Step(done, total) reports the percent when it
// changed and throws when the cancel flag is up.
class TProgressTracker
{
public:
    explicit TProgressTracker(const TFormatProgress &AProgress) : FProgress(AProgress) {}
    void Step(qint64 ADone, qint64 ATotal);
    void Finish();

private:
    const TFormatProgress &FProgress;
    int FLast = -1;
};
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
