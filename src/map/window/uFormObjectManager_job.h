#pragma once
// One export or import of the object manager, shared by the window (uFormObjectManager.cpp) and
// its background work (uFormObjectManager_jobs.cpp).
#include "uFormObjectManager.h"
#include <QList>
#include <QString>
#include <atomic>

struct TFormObjectManager::TJob
{
    std::atomic<bool> Cancel{false};
    // export, on the UI thread before the worker starts: the objects still to copy, the copies
    QList<TUserObject *> Pending;
    TUserObjectList Copies;
    qsizetype Total = 0;
    QString FileName;
    bool Copying = false;
};
