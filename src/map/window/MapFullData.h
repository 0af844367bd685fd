#pragma once
// The map's full-data file: "MapSettings" (the carried [Map] keys), "PointsDB" (the points
// database) and "UserObjects" (the user layer), written as one JSON object with an indent of 4
// and a byte-order mark. The map writes it as "Kelvora_autosave.json" when it closes and reads it
// back when it opens; the settings window's backup and restore use the same format. No widgets.
#include "JsonFile.h"
#include "uPointsManager.h"
#include "uUserObjects.h"
#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

struct TMapSettings;

// Everything a full-data file holds, read and checked whole before any of it is applied.
struct TFullMapData
{
    bool HasSettings = false;
    bool HasPoints = false;
    bool HasObjects = false;
    OJson Settings;                                      // the "MapSettings" object as read
    TPointList Points;
    OJson ObjectsJson;                                   // the "UserObjects" array as read
    std::vector<std::unique_ptr<TUserObject>> Objects;   // entries of unknown type left out
};

namespace MapFullData {

// "Kelvora_autosave.json" in the documents folder.
QString AutosavePath();

// Reads and checks a file whole; with ARequireAll every member must be present. False with the
// Russian reason (without a full stop) when the file is missing, is not JSON, not an object,
// lacks a required member or holds a member or an entry of the wrong kind.
bool Read(const QString &AFileName, bool ARequireAll, TFullMapData &AData, QString &AError);
// Writes the file (replacing it); false with the Russian reason.
bool Write(const QString &AFileName, const TMapSettings &ASettings, const TPointList &APoints, OJson AObjects,
           QString *AError = nullptr);

// The user layer's own file: "user_objects.json" in the program's folder of the documents.
QString ObjectsPath();

// A backup made from the files alone, for when no map window is open: the map settings as their
// file holds them, the points database and the objects file. False with the Russian reason
// (without a full stop) when the objects file cannot be read or the backup cannot be written.
bool WriteFromFiles(const QString &AFileName, QString &AError);

// Restores a full-data file over the map settings file ASettingsFile, the points database and
// the objects file AObjectsFile. The file is read and checked whole first: when it is refused
// nothing is written. False with the Russian sentence that says why.
bool Restore(const QString &AFileName, const QString &ASettingsFile, const QString &AObjectsFile, QString &AError);

// Writes the carried values into [Map] of the settings file (CoordType untouched); a file that
// cannot be read is kept aside first.
bool WriteSettings(const QString &ASettingsFile, const OJson &ASettings, QString *AError);

// Whether two lists hold the same points, field for field, in the same order.
bool SamePoints(const TPointList &A, const TPointList &B);
// The modification time of a file, or an invalid time when there is none.
QDateTime ModifiedAt(const QString &AFileName);
// Whether a member of an autosave written at ASaved may replace what its own file holds: the
// file is missing or older.
bool AutosaveIsNewer(const QDateTime &ASaved, const QString &AOwnFile);

}
