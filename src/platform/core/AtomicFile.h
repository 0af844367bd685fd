#pragma once
#include <QByteArray>
#include <QString>

// Every file the application writes goes through here: the bytes go to a temporary file beside
// the target, are flushed, and the temporary file then replaces the target in one rename. A crash
// or a full disk leaves either the old file or the new one, never half of one.
bool atomicWrite(const QString &path, const QByteArray &data, QString *error = nullptr);

// Copies an existing file aside as "<path>.<kind>-yyyyMMdd-hhmmss" (a counter is added when that
// name is taken): "bak" for a plain backup, "bad" for a file that could not be read as it should.
// Returns the copy's path, or an empty string when nothing could be copied.
QString backupAside(const QString &path, const QString &kind = QStringLiteral("bak"));
