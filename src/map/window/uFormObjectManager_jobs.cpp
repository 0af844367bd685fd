// The object manager's background work: an export or an import on one worker thread at a time,
// the copies taken on the UI thread before an export, progress and the end handed back.
#include "uFormObjectManager_job.h"
#include "AppError.h"
#include "Dialogs.h"
#include "uGISFormats.h"
#include "uMapControl.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <exception>

// ---------------------------------------------------------------- background work

namespace {

bool IsGeoFormat(const QString &AFileName)
{
    const QString ext = ObjectFormats::Extension(AFileName);
    return ext == QLatin1String(".geojson") || ext == QLatin1String(".gpx") || ext == QLatin1String(".kml")
           || ext == QLatin1String(".json");
}

QString ErrorText(const std::exception_ptr &AError)
{
    try {
        std::rethrow_exception(AError);
    } catch (const EAppError &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

} // namespace

void TFormObjectManager::StartWorker(const std::shared_ptr<TJob> &AJob,
                                     std::function<void(const std::shared_ptr<TJob> &)> AWork)
{
    FJob = AJob;
    SetBusy(true);
    FWorker = std::thread([job = AJob, work = std::move(AWork)] { work(job); });
}

bool TFormObjectManager::StartExport(const QString &AFileName, const QList<TUserObject *> &AObjects)
{
    if (Busy())
        return false;
    // The copies are taken on the UI thread (the layer may change or be cleared while the worker
    // writes), a slice of about 8 ms at a time so the window stays responsive; an object about to
    // be removed, or a layer about to be cleared, is copied at once (LayerRemoving, LayerClearing).
    auto job = std::make_shared<TJob>();
    job->Pending = AObjects;
    job->Total = AObjects.size();
    job->FileName = AFileName;
    job->Copying = true;
    job->Copies.reserve(size_t(AObjects.size()));
    FJob = job;
    SetBusy(true);
    ShowProgress(QStringLiteral("Экспорт..."));
    QTimer::singleShot(0, this, [this, job] { CopySlice(job); });
    return true;
}

void TFormObjectManager::CopySlice(const std::shared_ptr<TJob> &AJob)
{
    if (FJob != AJob || !AJob->Copying)
        return;   // cancelled with the window, or finished by CopyRest
    QElapsedTimer slice;
    slice.start();
    while (!AJob->Pending.isEmpty() && !AJob->Cancel && slice.elapsed() < 8) {
        const qsizetype n = qMin<qsizetype>(32, AJob->Pending.size());
        TUserObjectList part = ObjectFormats::CopyObjects(AJob->Pending.first(n));
        AJob->Pending.remove(0, n);
        for (auto &o : part)
            AJob->Copies.push_back(std::move(o));
    }
    if (!AJob->Pending.isEmpty() && !AJob->Cancel) {
        // the copying counts as the first tenth of the work
        FAniIndicator->setValue(int(10 * (AJob->Total - AJob->Pending.size()) / qMax<qsizetype>(1, AJob->Total)));
        QTimer::singleShot(0, this, [this, AJob] { CopySlice(AJob); });
        return;
    }
    RunExport(AJob);
}

void TFormObjectManager::CopyRest(const std::shared_ptr<TJob> &AJob)
{
    TUserObjectList rest = ObjectFormats::CopyObjects(AJob->Pending);
    AJob->Pending.clear();
    for (auto &o : rest)
        AJob->Copies.push_back(std::move(o));
    RunExport(AJob);
}

TFormatProgress TFormObjectManager::JobProgress(const TPostTarget &ATarget, const std::shared_ptr<TJob> &AJob, int AFrom)
{
    TFormatProgress progress;
    progress.Cancel = &AJob->Cancel;
    progress.OnProgress = [this, ATarget, AJob, AFrom](int APercent) {
        postTo(ATarget, [this, AJob, AFrom, APercent] {
            if (FJob == AJob)
                FAniIndicator->setValue(AFrom + APercent * (100 - AFrom) / 100);
        });
    };
    return progress;
}

void TFormObjectManager::RunExport(const std::shared_ptr<TJob> &AJob)
{
    AJob->Copying = false;
    auto copies = std::make_shared<const TUserObjectList>(std::move(AJob->Copies));
    const QString AFileName = AJob->FileName;
    const QString suffix = QFileInfo(AFileName).suffix();
    const QString typed = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
    const bool geo = IsGeoFormat(AFileName);
    const TPostTarget target = *FTarget;
    const auto gate = WorkerGate;
    StartWorker(AJob, [this, target, gate, copies, geo, AFileName, typed](const std::shared_ptr<TJob> &AJob) mutable {
        QString error;
        bool ok = false;
        try {
            if (gate)
                gate(AJob->Cancel);
            const TFormatProgress progress = JobProgress(target, AJob, 10);   // after the copying's tenth
            if (geo)
                TGeoFormats::ExportObjects(AFileName, *copies, progress);
            else
                TGISFormats::ExportObjects(AFileName, *copies, progress);
            ok = true;
        } catch (...) {
            error = ErrorText(std::current_exception());
        }
        copies.reset();   // freed here, not while the UI thread waits for this thread to end
        postTo(target, [this, job = AJob, ok, error, typed] {
            if (FJob != job)
                return;
            JobFinished();
            if (ok)
                Dialogs::message(this, QStringLiteral("Экспорт завершён (%1)").arg(typed));
            else
                Dialogs::error(this, error);
            if (OnJobDone)
                OnJobDone();
        });
    });
}

bool TFormObjectManager::StartImport(const QString &AFileName, bool AClearFirst)
{
    if (Busy())
        return false;
    if (!QFileInfo(AFileName).isFile()) {
        Dialogs::error(this, QStringLiteral("Файл не существует"));
        return false;
    }
    const bool geo = IsGeoFormat(AFileName);
    ShowProgress(QStringLiteral("Импорт..."));
    const TPostTarget target = *FTarget;
    const auto gate = WorkerGate;
    StartWorker(std::make_shared<TJob>(), [this, target, gate, geo, AFileName, AClearFirst](const std::shared_ptr<TJob> &AJob) {
        // the whole file is read and checked here; the layer is touched only on the UI thread,
        // and only with a complete result
        auto result = std::make_shared<TUserObjectList>();
        QString error;
        bool ok = false;
        try {
            if (gate)
                gate(AJob->Cancel);
            const TFormatProgress progress = JobProgress(target, AJob, 0);
            *result = geo ? TGeoFormats::ImportObjects(AFileName, progress)
                          : TGISFormats::ImportObjects(AFileName, progress);
            ok = true;
        } catch (...) {
            error = ErrorText(std::current_exception());
        }
        postTo(target, [this, job = AJob, ok, error, result, AClearFirst] {
            if (FJob != job)
                return;
            JobFinished();
            if (!ok || result->empty() || !FManager) {
                Dialogs::error(this, QStringLiteral("Ошибка импорта: ")
                                         + (error.isEmpty() ? QStringLiteral("в файле нет объектов.") : error));
            } else {
                if (AClearFirst)
                    FManager->Clear();
                // one refresh at the end instead of one per object
                FBulk = true;
                for (auto &o : *result)
                    FManager->Add(std::move(o));
                FBulk = false;
                result->clear();
                RefreshList();
                RepaintMap();
                Dialogs::message(this, QStringLiteral("Импорт завершён!"));
            }
            if (OnJobDone)
                OnJobDone();
        });
    });
    return true;
}

void TFormObjectManager::JobFinished()
{
    if (FWorker.joinable())
        FWorker.join();   // the worker's last act was to post this call
    FJob.reset();
    HideProgress();
    SetBusy(false);
}

void TFormObjectManager::CancelWork()
{
    if (FJob)
        FJob->Cancel = true;
    if (FWorker.joinable())
        FWorker.join();
    const bool wasBusy = FJob != nullptr;
    FJob.reset();   // what the job posted is ignored from now on
    if (wasBusy) {
        HideProgress();
        SetBusy(false);
    }
}
