#include "AtomicFile.h"
#include "FileErrors.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// QSaveFile names its temporary file "<name>.XXXXXX", six letters A–Z or a–z. Where the system
// writes unnamed temporary files it gives that name only between linking the finished file and
// renaming it over the target; elsewhere the name lives for the whole write. A process killed in
// that window leaves the file behind, beside an intact target. Only names of exactly that form
// for this target are removed, and of those only ones that mix capital and small letters, as the
// random six do in all but one case of thirty-two: a user's own "points.json.backup" or ".BACKUP"
// is never taken for a leftover (a rare leftover in one case stays, which harms nothing).
void removeLeftovers(const QFileInfo &target)
{
    const QString name = target.fileName();
    const QRegularExpression own(
        QStringLiteral("^%1\\.(?=[A-Za-z]*[a-z])(?=[A-Za-z]*[A-Z])[A-Za-z]{6}$").arg(QRegularExpression::escape(name)));
    QDir dir = target.absoluteDir();
    const QStringList found = dir.entryList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : found)
        if (own.match(entry).hasMatch())
            dir.remove(entry);
}

} // namespace

bool atomicWrite(const QString &path, const QByteArray &data, QString *error)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("Не удалось создать папку «%1».").arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Не удалось открыть файл «%1» для записи: %2")
                         .arg(QDir::toNativeSeparators(path), FileErrors::reason(file, path, true));
        return false;
    }
    if (file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл «%1»: %2")
                         .arg(QDir::toNativeSeparators(path), FileErrors::reason(file, path, true));
        file.cancelWriting();
        return false;
    }
    removeLeftovers(info);
    return true;
}

QString backupAside(const QString &path, const QString &kind)
{
    if (!QFileInfo::exists(path))
        return {};
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString stem = path + QLatin1Char('.') + kind + QLatin1Char('-') + stamp;
    QString target = stem;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + QStringLiteral("-") + QString::number(n);
    return QFile::copy(path, target) ? target : QString();
}
