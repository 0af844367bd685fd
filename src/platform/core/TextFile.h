#pragma once
#include <QByteArray>
#include <QString>

// Reading text files written by us, by other programs or by hand: a byte-order mark decides the
// encoding (UTF-8, UTF-16 LE/BE); without one the bytes are UTF-8 when they are valid UTF-8, and
// otherwise the system's ANSI code page (Windows-1251 where the system has none).
//
// UTF-8 with damage: a UTF-8 file that picked up a few foreign bytes (a letter typed in another
// code page, a cut) is still UTF-8. When the valid multi-byte sequences outnumber the invalid
// bytes the text is decoded as UTF-8, each invalid byte becoming U+FFFD, and `damaged` is set so
// that a caller about to rewrite the file keeps the original first. ANSI text only rarely forms a
// valid sequence by chance (an upper-case letter before "»", as in «ОП»), and then far fewer than
// its invalid bytes, so it still falls back to the code page. Text after a UTF-8 byte-order mark
// is always UTF-8 and is marked damaged when it holds any invalid byte.
namespace TextFile {
QString decode(const QByteArray &bytes, bool *damaged = nullptr);
QString decodeAnsi(const QByteArray &bytes);                  // the ANSI fallback on its own
bool read(const QString &path, QString &text, QString *error = nullptr, bool *damaged = nullptr);
bool readBytes(const QString &path, QByteArray &bytes, QString *error = nullptr);
QByteArray utf8Bom();
}
