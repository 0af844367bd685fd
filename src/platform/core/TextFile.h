#pragma once
#include <QByteArray>
#include <QString>

// Reading text files written by us, by other programs or by hand: a byte-order mark decides the
// encoding (UTF-8, UTF-16 LE/BE); without one the bytes are UTF-8 when they are valid UTF-8, and
// otherwise the system's ANSI code page (Windows-1251 where the system has none).
namespace TextFile {
QString decode(const QByteArray &bytes);
QString decodeAnsi(const QByteArray &bytes);                  // the ANSI fallback on its own
bool read(const QString &path, QString &text, QString *error = nullptr);
bool readBytes(const QString &path, QByteArray &bytes, QString *error = nullptr);
QByteArray utf8Bom();
}
