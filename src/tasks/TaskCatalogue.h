#pragma once
// The task catalogue: every entry of the calculation window's tree, once. Each entry says where it
// stands in the tree, what choosing it does, which routine computes it, which reference text
// explains it and which rows its input panel has. The tree, the dispatcher, the reference texts
// and the input panel all read this table; no widget is involved, so routines and tests use it
// headless.
#include "ArtilleryCalculations.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

enum TTaskKind {
    tkGroup,         // a node of the tree that only holds other entries
    tkInformation,   // choosing it shows its reference text
    tkCalculation,   // choosing it opens its input panel; "Решить" runs its routine
    tkService        // an input panel whose answer the window computes itself (coordinate services)
};

using TTaskRoutine = QString (*)(const Values &v, const QString &name);

struct TTaskEntry {
    // Task id as saved in "calculations.json". Groups have keys starting with "#" that only the
    // catalogue uses: the tree shows groups without an id.
    QString id;
    QString caption;   // as the tree shows it, leading blanks and dashes included
    QString parent;    // key of the group it stands in; empty at the top of the tree
    TTaskKind kind = tkGroup;
    TTaskRoutine routine = nullptr;   // calculation entries only
    // Name of the reference text ":/taskinfo/<text>.txt"; empty: the default text.
    QString text;
    // Rows of the input panel after the name row. "I:" starts an information line; "@DT" the date
    // and time fields, "@BASE" the base point, "@GROUPS" the trench groups, "@COORD" the
    // coordinate-conversion selectors; "@PAIRS:A,B:_sfx" the four pairs A1_sfx, B1_sfx, …,
    // A4_sfx, B4_sfx; anything else is the key of one value field.
    QStringList rows;
    // Captions of keys that read differently in this task than everywhere else.
    QHash<QString, QString> labels;
    int groups = 0;   // trench groups of the panel ("@GROUPS")
};

// Every entry in the order of the tree: a group comes before what it holds.
const QList<TTaskEntry> &TaskCatalogue();
// The entry of a task id or group key; nullptr for anything else.
const TTaskEntry *FindTask(const QString &id);
// The caption of a value field in a task: the task's own wording, else the common one; empty for
// a key no panel has.
QString TaskFieldLabel(const QString &taskId, const QString &key);
// The keys a "@PAIRS:A,B:_sfx" row stands for, in panel order.
QStringList ExpandPairs(const QString &row);
