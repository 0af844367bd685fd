#pragma once
// The [Map] section of "map_settings.ini": the map window's settings, which the settings window
// edits and the full-data files ("Kelvora_autosave.json", backups) carry under "MapSettings".
// Every key is listed once, in MapSettings.cpp, and read, written, carried and compared from
// that one list. No widgets here.
#include "JsonFile.h"
#include <QString>

class IniFile;

// The twelve keys, with the defaults of a missing file. Values that do not read as their kind,
// or lie outside what they can mean, read as the default.
struct TMapSettings
{
    QString CoordFormat = QStringLiteral("DD");          // "DD", "DM", "DMS"; others show as "DD"
    QString CoordType = QStringLiteral("Geographic");    // "Polar", "Rectangular" add a suffix
    bool UseCache = true;
    int MapSource = 0;            // TMapSourceType ordinal; one missing from the table shows OSM
    double LastCenterLat = 55.7558;
    double LastCenterLon = 37.6176;
    int LastZoom = 10;            // ≤ 0: the map keeps its own zoom
    int CacheMode = 0;            // TCacheMode ordinal
    int MemCacheMB = 64;
    int DiskCacheMB = 512;
    int CoordSystemIndex = 0;     // 0 … 6; any other shows WGS84 without a system name
    bool ShowUserObjects = true;

    static TMapSettings Read(const IniFile &AIni);
    // Writes the twelve keys into [Map], leaving every other key and section as it was.
    void Write(IniFile &AIni) const;

    // The "MapSettings" object of the full-data files: eleven of the keys (not CoordType), in
    // the order of that format.
    OJson ToFullDataJson() const;
    // Whether an object holds each carried key with a value of its kind (integers within int,
    // finite numbers, booleans, strings). False with the Russian reason.
    static bool CheckFullDataJson(const OJson &ASettings, QString &AError);
    // Writes the carried values of a checked object into [Map]; CoordType and every other key
    // stay as they were.
    static void WriteFullDataJson(IniFile &AIni, const OJson &ASettings);
    // Whether [Map] holds the carried values of a checked object already, as Write would put them.
    static bool SameAsFullDataJson(const IniFile &AIni, const OJson &ASettings);
};

// Options of [Map] that the window adds to the twelve keys above: each is off when its key is
// missing, so a file written before them reads as it always did. Read and Write touch only these
// keys; the full-data files do not carry them.
struct TMapOptions
{
    bool ShowKmGrid = false;   // "ShowKmGrid": the SK-42 kilometre grid over the map
    bool ExactSK42 = false;    // "ExactSK42": SK-42 <-> WGS84 by the seven-parameter state transformation

    static TMapOptions Read(const IniFile &AIni);
    void Write(IniFile &AIni) const;
};

namespace MapSettingsFile {
// "map_settings.ini" in the documents folder.
QString Path();
// Whether the section holds the key (the full-data export takes the map's own centre and zoom
// for keys the file lacks).
bool HasKey(const IniFile &AIni, const char *AKey);
}
