/*
 * Builds the Russian reason text for file and XML failures. reason first looks at the path on
 * disk: a folder instead of a file, a missing or non-folder parent, a read-only file or folder, or
 * an over-long name when writing. It falls back to wording for the Qt error code only when none of
 * these explains the failure. The XML helpers split a reader's failure into what went wrong and
 * where, and pass a CustomError message through unchanged.
 */
#include "FileErrors.h"
#include <QDir>
#include <QFileInfo>

namespace FileErrors {

QString reason(QFileDevice::FileError code, const QString &path, bool writing)
{
    // What the file system shows explains most failures better than the error code: Qt reports
    // a target that is a folder as a write error, for one.
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    // These checks run before the code and in this order because each later test assumes the
    // earlier ones passed; with a missing parent folder, for example, the write-permission check
    // below would wrongly blame the rights.
    if (info.isDir())
        return QStringLiteral("это папка, а не файл");
    if (!folder.exists())
        return QStringLiteral("папка «%1» не существует").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (!folder.isDir())
        return QStringLiteral("«%1» — это файл, а не папка").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (writing) {
        if (info.exists() && !info.isWritable())
            return QStringLiteral("файл защищён от записи");
        if (!folder.isWritable())
            return QStringLiteral("нет прав на запись в папку «%1»").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
        // the temporary file beside the target adds seven characters to its name; most file
        // systems stop names at 255
        if (QFile::encodeName(info.fileName()).size() + 7 > 255)
            return QStringLiteral("файл не удалось создать: слишком длинное имя");
        // Open and permission errors that none of the checks above explain are put down to a busy
        // file or an over-long path.
        if (code == QFileDevice::OpenError || code == QFileDevice::PermissionsError)
            return QStringLiteral("файл не удалось создать (он занят другой программой или путь слишком длинный)");
    } else if (code == QFileDevice::OpenError || code == QFileDevice::PermissionsError) {
        if (!info.exists())
            return QStringLiteral("файл не найден");
        if (!info.isReadable())
            return QStringLiteral("нет прав на чтение файла");
        return QStringLiteral("файл занят или недоступен");
    }
    switch (code) {
    case QFileDevice::NoError: return QStringLiteral("ошибки нет");
    case QFileDevice::ReadError: return QStringLiteral("ошибка чтения с диска");
    case QFileDevice::WriteError: return QStringLiteral("ошибка записи на диск (возможно, диск заполнен)");
    case QFileDevice::FatalError: return QStringLiteral("неустранимая ошибка ввода-вывода");
    case QFileDevice::ResourceError: return QStringLiteral("не хватает места на диске или ресурсов системы");
    case QFileDevice::AbortError: return QStringLiteral("операция прервана");
    case QFileDevice::TimeOutError: return QStringLiteral("истекло время ожидания");
    case QFileDevice::RemoveError: return QStringLiteral("файл не удалось удалить");
    case QFileDevice::RenameError: return QStringLiteral("прежний файл не удалось заменить новым");
    case QFileDevice::PositionError: return QStringLiteral("ошибка перемещения по файлу");
    case QFileDevice::ResizeError: return QStringLiteral("не удалось изменить размер файла");
    case QFileDevice::CopyError: return QStringLiteral("файл не удалось скопировать");
    default: return QStringLiteral("неизвестная ошибка ввода-вывода");
    }
}

QString xmlFault(const QXmlStreamReader &reader)
{
    switch (reader.error()) {
    case QXmlStreamReader::CustomError: return reader.errorString();
    case QXmlStreamReader::NoError: return QStringLiteral("ошибки нет");
    case QXmlStreamReader::NotWellFormedError: return QStringLiteral("нарушена разметка XML");
    case QXmlStreamReader::PrematureEndOfDocumentError: return QStringLiteral("документ обрывается раньше своего конца");
    case QXmlStreamReader::UnexpectedElementError: return QStringLiteral("неожиданный элемент");
    }
    // Reached only for an error value that no case names, and gives an empty string.
    return QString();
}

QString place(qint64 line, qint64 column)
{
    return QStringLiteral("(строка %1, столбец %2)").arg(line).arg(column);
}

QString xmlReason(const QXmlStreamReader &reader)
{
    // A custom message gets no place appended and is returned exactly as it was raised.
    if (reader.error() == QXmlStreamReader::CustomError)
        return reader.errorString();
    return xmlFault(reader) + QLatin1Char(' ') + place(reader.lineNumber(), reader.columnNumber());
}

} // namespace FileErrors
