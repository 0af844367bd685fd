#pragma once
// The JSON forms of one point of the database, the one place that knows them:
// - the element of "points.json": "id", "type", "name", "x", "y", "height" (a whole number of
//   metres written as an integer), read leniently: a wrong value reads as its default;
// - the element of the full-data files (the assessment's "Orvek_full_data.json" under "Points",
//   the map's backup and "Kelvora_autosave.json" under "PointsDB"): "ID", "PointType", "Name",
//   "X", "Y", "Height", "Zone", read strictly: a missing or wrong member refuses the whole file.
#include "JsonFile.h"
#include "uPointsManager.h"
#include <QString>

namespace PointJson {

OJson ToFileJson(const TPointRecord &APoint);
// The record an element of "points.json" gives (the zone is left to the database, which
// computes it from Y).
TPointRecord FromFileJson(const OJson &AItem);

OJson ToFullDataJson(const TPointRecord &APoint);
// Reads element AIndex (from 0) of the full-data array ASection. False with the Russian reason
// ("точка 2 в «Points»: нет поля «X».") when a member is missing or not of its kind, or the type
// is none of the four. "ID", "PointType" and "Zone" take integers (also written as 3.0) within
// 32 bits; "X", "Y", "Height" finite numbers. The stored zone is checked for its form only: the
// record's zone comes from Y.
bool FromFullDataJson(const OJson &AItem, qsizetype AIndex, const char *ASection, TPointRecord &APoint,
                      QString &AError);

}
