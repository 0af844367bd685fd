/*
 * Carries out the shared file duties declared in FormatFiles.h. Import reads are bounded by
 * kMaxImportFileBytes both before and after reading, and exports go through atomicWrite. Every
 * failure becomes an EFormatError, using the lower layer's message when it gives one.
 * TProgressTracker keeps a reference to the caller's TFormatProgress, which therefore must outlive
 * it.
 */
#include "FormatFiles.h"
#include "AtomicFile.h"
#include "TextFile.h"
#include <QFileInfo>
#include <cmath>

namespace FormatFiles {

QString SafeFileName(const QString &AName, const QString &AFallback)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString out;
    out.reserve(AName.size());
    for (QChar c : AName) {
        const ushort u = c.unicode();
        // Each C0 or C1 control character, DEL or forbidden character becomes one underscore:
        // "A/B:1" gives "A_B_1".
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F) || forbidden.contains(c))
            out += QLatin1Char('_');
        else
            out += c;
    }
    if (out.trimmed().isEmpty())
        return AFallback;
    return out;
}

QByteArray ReadImportFile(const QString &AFileName)
{
    const QFileInfo info(AFileName);
    if (!info.exists() || !info.isFile())
        throw EFormatError(QStringLiteral("Файл не существует"));
    // Checked before any byte is read. The size is shown in MB with one decimal place.
    if (info.size() > kMaxImportFileBytes)
        throw EFormatError(
            QStringLiteral("Файл «%1» слишком велик для импорта: %2 МБ, допускается не больше %3 МБ.")
                .arg(info.fileName())
                .arg(double(info.size()) / (1024.0 * 1024.0), 0, 'f', 1)
                .arg(kMaxImportFileBytes / (1024 * 1024)));
    QByteArray bytes;
    QString error;
    if (!TextFile::readBytes(AFileName, bytes, &error))
        throw EFormatError(error.isEmpty() ? QStringLiteral("Не удалось прочитать файл «%1».").arg(info.fileName())
                                           : error);
    if (bytes.size() > kMaxImportFileBytes)   // grew while we looked
        throw EFormatError(QStringLiteral("Файл «%1» слишком велик для импорта.").arg(info.fileName()));
    return bytes;
}

void WriteExportFile(const QString &AFileName, const QByteArray &ABytes)
{
    QString error;
    if (!atomicWrite(AFileName, ABytes, &error))
        throw EFormatError(error.isEmpty()
                               ? QStringLiteral("Не удалось записать файл «%1».").arg(QFileInfo(AFileName).fileName())
                               : error);
}

QString Extension(const QString &AFileName)
{
    const QString suffix = QFileInfo(AFileName).suffix();
    // QFileInfo::suffix takes the text after the last dot: "x.tar.GZ" gives ".gz".
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toLower();
}

const TFormatProgress &TProgressTracker::None()
{
    static const TFormatProgress none;
    return none;
}

void TProgressTracker::Step(qint64 ADone, qint64 ATotal)
{
    // The cancel flag is polled on every step, even with no callback or a total of zero.
    if (FProgress.Cancel && FProgress.Cancel->load(std::memory_order_relaxed))
        throw EFormatError::Cancelled();
    if (!FProgress.OnProgress || ATotal <= 0)
        return;
    // Integer percent, clamped to 0…100; for example, 3 of 8 gives 37.
    const int percent = int(qBound<qint64>(qint64(0), ADone * 100 / ATotal, qint64(100)));
    // FLast starts at -1, so the first step always reports, even 0.
    if (percent != FLast) {
        FLast = percent;
        FProgress.OnProgress(percent);
    }
}

void TProgressTracker::Finish()
{
    // Reports 100 unless it was already reported, and still throws if the work was cancelled.
    Step(1, 1);
}

} // namespace FormatFiles
