#pragma once
// Russian reasons for failed file and XML operations. Qt's own error strings are English and
// sometimes name system calls; the user sees these instead. The reason is a lower-case phrase to
// follow "Не удалось … файл «…»: ".
#include <QFileDevice>
#include <QString>
#include <QXmlStreamReader>

namespace FileErrors {
// The reason for `code` on `path`, refined by what the file system shows: the path is a folder,
// the file or its folder is read-only, the folder or the file does not exist.
QString reason(QFileDevice::FileError code, const QString &path, bool writing);
inline QString reason(const QFileDevice &file, const QString &path, bool writing)
{
    return reason(file.error(), path, writing);
}
// What stopped the XML reader and where: "нарушена разметка XML (строка 3, столбец 7)". A reason
// raised by our own code (CustomError) is already Russian and is returned as it is.
QString xmlReason(const QXmlStreamReader &reader);
// The same in its two parts: what stopped the reader ("нарушена разметка XML") and a place in a
// text file ("(строка 3, столбец 7)").
QString xmlFault(const QXmlStreamReader &reader);
QString place(qint64 line, qint64 column);
}
