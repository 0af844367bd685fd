#pragma once
// What every exchange file shares, whoever reads or writes it: the size limit of an import, the
// progress and cancel of a long job, the file name made from an object's name, reading the bytes
// to import, writing the bytes of an export in one piece. (Their numbers are read by
// Numbers::parseFinite.) Failures raise EFormatError.
#include "FormatError.h"
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <atomic>
#include <functional>

// Progress of a long export or import. OnProgress gets 0…100 on the worker thread, only when the
// figure changes; Cancel, when set, is polled as the work goes, and a raised flag ends the work
// with EFormatError ("Операция отменена.") before any file is written.
struct TFormatProgress
{
    std::function<void(int APercent)> OnProgress;
    std::atomic<bool> *Cancel = nullptr;
};

// Import refuses files larger than this (a clear message, nothing read).
constexpr qint64 kMaxImportFileBytes = 64LL * 1024 * 1024;

namespace FormatFiles {
// A file name made from an object's name: \ / : * ? " < > | and control characters become "_";
// an empty result gives AFallback.
QString SafeFileName(const QString &AName, const QString &AFallback = QStringLiteral("Object"));
// The bytes of a file to import, refused when missing or larger than kMaxImportFileBytes.
QByteArray ReadImportFile(const QString &AFileName);
// Writes the bytes in one piece through the atomic writer.
void WriteExportFile(const QString &AFileName, const QByteArray &ABytes);
// Lower-cased extension with its dot ("" when there is none).
QString Extension(const QString &AFileName);

// Progress bookkeeping shared by the formats: Step(done, total) reports the percent when it
// changed and throws when the cancel flag is up. Readers step as they go and leave Finish to
// whoever turns their records into its own objects, so the figure never goes back.
class TProgressTracker
{
public:
    explicit TProgressTracker(const TFormatProgress &AProgress) : FProgress(AProgress) {}
    // Without progress or cancel.
    TProgressTracker() : FProgress(None()) {}
    void Step(qint64 ADone, qint64 ATotal);
    void Finish();

private:
    static const TFormatProgress &None();
    const TFormatProgress &FProgress;
    int FLast = -1;
};
}
