/*
 * A modeless dialog that checks and starts a download of map tiles for an area into the tile
 * cache. It shows the area's bounds, takes a zoom range, estimates the tile count and size, and
 * runs a TAreaDownload job with live progress. Every change of area or zoom goes through
 * UpdateEstimate, which also sets FCount; StartClick checks FCount again before it makes a job.
 * The job reports through OnProgress and OnFinished, and these are cleared before the job is
 * destroyed. FClosing is set when the dialog closes or the owner's window hides, and it silences
 * the confirmation and the result messages.
 */
#include "uFormAreaDownload.h"
#include "WindowSize.h"
#include "ButtonRow.h"
#include "Dialogs.h"
#include "FormDesign.h"
#include "TouchScroll.h"
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

using TouchScroll::PixelFont;

namespace {

constexpr int kPadding = 16;
constexpr int kHeadingFontPx = 18;
constexpr int kTextFontPx = 16;
constexpr int kNoteFontPx = 14;
constexpr int kEditHeight = TouchScroll::kFieldHeightPx;
constexpr int kEditFontPx = TouchScroll::kFieldFontPx;
constexpr int kGroupGap = 16;

// Four decimals, a true minus sign and a degree sign: −12.34567 becomes "−12.3457°".
QString Degrees(double AValue)
{
    // with a decimal point, as the map's status line writes coordinates
    return QString::number(AValue, 'f', 4).replace(QLatin1Char('-'), QChar(0x2212))
           + QChar(0x00B0);
}

} // namespace

TFormAreaDownload::TFormAreaDownload(QWidget *AOwner, TTileCacheManager *ACache, const TMapSource &ASource,
                                     const TGeoBounds &AArea, int AZoom, int ADiskCacheMB)
    : QDialog(AOwner), FCache(ACache), FSource(ASource), FArea(AArea), FDiskCacheMB(ADiskCacheMB)
{
    setWindowTitle(QStringLiteral("Скачать район"));
    setModal(false);

    // Widgets added to the column scroll with the content. The button row is added to the outer
    // layout, so it stays fixed below.
    const TouchScroll::TScrollForm form = TouchScroll::ScrollColumn(this, kPadding, 6);
    QVBoxLayout *outer = form.Outer;
    FScrollBox = form.Box;
    QWidget *content = form.Content;
    QVBoxLayout *column = form.Column;

    const auto heading = [&](const QString &AText) {
        auto *l = new QLabel(AText, content);
        l->setFont(PixelFont(l->font(), kHeadingFontPx, true));
        l->setWordWrap(true);
        column->addWidget(l);
        return l;
    };
    const auto text = [&](int APx = kTextFontPx) {
        auto *l = new QLabel(content);
        l->setFont(PixelFont(l->font(), APx));
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        column->addWidget(l);
        return l;
    };

    heading(QStringLiteral("Район"));
    FLblArea = text();
    FLblArea->setObjectName(QStringLiteral("FLblArea"));
    ShowArea(false);
    FLblSource = text();
    FLblSource->setObjectName(QStringLiteral("FLblSource"));
    FLblSource->setText(QStringLiteral("Источник: %1").arg(ASource.Name));
    FBtnPickArea = new QPushButton(QStringLiteral("▭ Выделить на карте"), content);
    FBtnPickArea->setObjectName(QStringLiteral("FBtnPickArea"));
    FBtnPickArea->setFont(PixelFont(FBtnPickArea->font(), kTextFontPx));
    FBtnPickArea->setMinimumHeight(kEditHeight);
    FBtnPickArea->setAutoDefault(false);
    FBtnPickArea->hide();   // shown when the map lets the user draw
    connect(FBtnPickArea, &QPushButton::clicked, this, [this] {
        // The button is ignored during a download. The dialog hides so that the map is free for
        // drawing, and then the picker runs.
        if (!FPickArea || Running())
            return;
        hide();
        FPickArea();
    });
    column->addWidget(FBtnPickArea);
    column->addSpacing(kGroupGap);

    heading(QStringLiteral("Масштабы"));
    const auto zoomRow = [&](const QString &ACaption, const QString &AName) {
        auto *row = new QHBoxLayout;
        auto *l = new QLabel(ACaption, content);
        l->setFont(PixelFont(l->font(), kTextFontPx));
        l->setMinimumWidth(40);
        auto *spin = new QSpinBox(content);
        spin->setObjectName(AName);
        spin->setFont(PixelFont(spin->font(), kEditFontPx));
        spin->setMinimumHeight(kEditHeight);
        spin->setMinimumWidth(80);
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);   // the "−" and "+" below instead
        // The lower bound is never below 0 and the upper never below it: MinZoom 3 with MaxZoom 1
        // gives the range 3..3.
        spin->setRange(std::max(0, ASource.MinZoom), std::max(ASource.MinZoom, ASource.MaxZoom));
        TouchScroll::GuardWheel(spin);
        row->addWidget(l);
        row->addWidget(spin, 1);
        // a finger's steps beside the selector (typing a zoom works too)
        for (const bool up : {false, true}) {
            auto *b = new QPushButton(up ? QStringLiteral("+") : QString(QChar(0x2212)), content);
            b->setObjectName(spin->objectName() + (up ? QStringLiteral("Up") : QStringLiteral("Down")));
            b->setFont(PixelFont(b->font(), kEditFontPx, true));
            b->setFixedSize(kEditHeight, kEditHeight);
            b->setAutoDefault(false);
            b->setAutoRepeat(true);
            connect(b, &QPushButton::clicked, spin, [spin, up] { up ? spin->stepUp() : spin->stepDown(); });
            row->addWidget(b);
            FZoomButtons.append(b);
        }
        column->addLayout(row);
        return spin;
    };
    FZoomFrom = zoomRow(QStringLiteral("от"), QStringLiteral("FZoomFrom"));
    FZoomTo = zoomRow(QStringLiteral("до"), QStringLiteral("FZoomTo"));
    // The range starts at the map's zoom and spans three levels where it can: zoom 12 with a
    // maximum of 19 gives 12..14, and zoom 18 gives 18..19.
    const int from = std::clamp(AZoom, FZoomFrom->minimum(), FZoomFrom->maximum());
    FZoomFrom->setValue(from);
    FZoomTo->setValue(std::min(from + 2, FZoomTo->maximum()));
    column->addSpacing(kGroupGap);

    FLblCount = text();
    FLblCount->setObjectName(QStringLiteral("FLblCount"));
    FLblCount->setFont(PixelFont(FLblCount->font(), kTextFontPx, true));
    FLblNote = text(kNoteFontPx);
    FLblNote->setObjectName(QStringLiteral("FLblNote"));
    column->addSpacing(kGroupGap);

    FProgress = new QProgressBar(content);
    FProgress->setObjectName(QStringLiteral("FProgress"));
    FProgress->setMinimumHeight(28);
    FProgress->setTextVisible(true);
    FProgress->setFont(PixelFont(FProgress->font(), kNoteFontPx));
    // The bar counts in thousandths for a finer step than percent, and ShowProgress scales to it.
    FProgress->setRange(0, 1000);
    FProgress->setValue(0);
    column->addWidget(FProgress);
    FLblProgress = text(kNoteFontPx);
    FLblProgress->setObjectName(QStringLiteral("FLblProgress"));
    FProgress->hide();
    FLblProgress->hide();
    column->addStretch(1);

    auto *buttons = new TButtonRow(this, QMargins(kPadding, 8, kPadding, 8), 8);
    FBtnStart = buttons->addButton(QStringLiteral("Скачать"), 1);
    FBtnStart->setObjectName(QStringLiteral("FBtnStart"));
    FBtnCancel = buttons->addButton(QStringLiteral("Отмена"), 1);
    FBtnCancel->setObjectName(QStringLiteral("FBtnCancel"));
    for (QPushButton *b : {FBtnStart, FBtnCancel}) {
        b->setFont(PixelFont(b->font(), kTextFontPx, b == FBtnStart));
        b->setAutoDefault(false);
    }
    outer->addWidget(buttons);

    // The average tile size is taken once, when the dialog is built. Later area or zoom changes
    // reuse it.
    FTileBytes = TAreaDownload::AverageTileBytes(FCache, FSource, &FTileBytesFromCache);
    // The two handlers keep "from" ≤ "to". Moving the other spin box fires its own handler, whose
    // check then finds the values equal.
    connect(FZoomFrom, &QSpinBox::valueChanged, this, [this](int v) {
        if (FZoomTo->value() < v)
            FZoomTo->setValue(v);
        UpdateEstimate();
    });
    connect(FZoomTo, &QSpinBox::valueChanged, this, [this](int v) {
        if (FZoomFrom->value() > v)
            FZoomFrom->setValue(v);
        UpdateEstimate();
    });
    connect(FBtnStart, &QPushButton::clicked, this, [this] { StartClick(); });
    connect(FBtnCancel, &QPushButton::clicked, this, [this] { CancelClick(); });
    UpdateEstimate();

    // The filter watches the map's top-level window for a Hide event (see eventFilter).
    if (AOwner)
        AOwner->window()->installEventFilter(this);
    WindowSize::FitAndCentre(this, kFormDesignSize, AOwner);
}

TFormAreaDownload::~TFormAreaDownload()
{
    // The member FJob is destroyed after this body, so its callbacks are cleared first. Otherwise
    // the job's teardown could call into a dialog that is being destroyed.
    if (FJob) {
        FJob->OnProgress = nullptr;
        FJob->OnFinished = nullptr;
    }
}

void TFormAreaDownload::ShowArea(bool ADrawn)
{
    QString area = (ADrawn ? QStringLiteral("Выделенный район:") : QStringLiteral("Видимая часть карты:"))
                   + QStringLiteral("\nсевер %1, юг %2\nзапад %3, восток %4")
                         .arg(Degrees(FArea.North), Degrees(FArea.South), Degrees(FArea.West), Degrees(FArea.East));
    // A west edge greater than the east edge means the box wraps across the antimeridian.
    if (FArea.West > FArea.East)
        area += QStringLiteral("\n(через 180-й меридиан)");
    FLblArea->setText(area);
}

void TFormAreaDownload::SetArea(const TGeoBounds &AArea, bool ADrawn)
{
    if (Running())
        return;   // the running job's area stays what the window shows
    FArea = AArea;
    ShowArea(ADrawn);
    UpdateEstimate();
}

void TFormAreaDownload::SetAreaPicker(std::function<void()> APick)
{
    FPickArea = std::move(APick);
    // The pick button is shown only when a picker is set. An empty function hides it.
    FBtnPickArea->setVisible(bool(FPickArea));
}

void TFormAreaDownload::UpdateEstimate()
{
    const QVector<TTileRange> ranges = TAreaDownload::TileRanges(FArea, FZoomFrom->value(), FZoomTo->value());
    // FCount is kept for StartClick as well as for the label.
    FCount = TAreaDownload::TileCount(ranges);
    FLblCount->setText(QStringLiteral("Плиток: %1\nОбъём: ≈ %2")
                           .arg(TAreaDownload::CountText(FCount), TAreaDownload::SizeText(EstimatedBytes())));
    // what stands in the way first, then how the size was estimated
    QStringList notes;
    const QString refusal = TAreaDownload::PolicyRefusal(FSource, FCount);
    // Only the first paragraph of the refusal goes into the note, followed by the tile limit.
    if (!refusal.isEmpty())
        notes << refusal.section(QStringLiteral("\n\n"), 0, 0)
                     + QStringLiteral(" Выбрано больше %1 плиток.").arg(TAreaDownload::CountText(TAreaDownload::kPolicyTileLimit));
    if (FCount == 0)
        notes << QStringLiteral("Для этого района нет плиток.");
    // The product is computed in qint64 because 4096 MB × 1024 × 1024 = 4 294 967 296 is beyond
    // int.
    if (FDiskCacheMB > 0 && EstimatedBytes() > qint64(FDiskCacheMB) * 1024 * 1024)
        notes << QStringLiteral("Объём больше предела дискового кэша (%1 МБ): при его очистке часть района "
                                "будет удалена. Увеличьте предел в настройках карты.")
                     .arg(TAreaDownload::CountText(FDiskCacheMB));
    notes << (FTileBytesFromCache
                  ? QStringLiteral("Объём оценён по среднему размеру плиток этого источника в кэше (%1).")
                  : QStringLiteral("Объём оценён по типичному размеру плитки (%1)."))
                 .arg(TAreaDownload::SizeText(FTileBytes));
    notes << QStringLiteral("Плитки, которые уже есть в кэше, не скачиваются повторно.");
    FLblNote->setText(notes.join(QLatin1Char('\n')));
}

void TFormAreaDownload::SetRunning(bool ARunning)
{
    // When the download stops, the progress widgets stay visible with the final counts. The cancel
    // button is left to CancelClick and JobFinished.
    FZoomFrom->setEnabled(!ARunning);
    FZoomTo->setEnabled(!ARunning);
    for (QPushButton *b : FZoomButtons)
        b->setEnabled(!ARunning);
    FBtnStart->setEnabled(!ARunning);
    FBtnPickArea->setEnabled(!ARunning);
    if (ARunning) {
        FProgress->show();
        FLblProgress->show();
    }
}

void TFormAreaDownload::StartClick()
{
    if (Running())
        return;
    // The estimate is refreshed so that FCount matches the spin boxes as they are now.
    UpdateEstimate();
    if (FCount == 0) {
        Dialogs::error(this, QStringLiteral("Для этого района нет плиток: выберите другой район."));
        return;
    }
    const QString refusal = TAreaDownload::PolicyRefusal(FSource, FCount);
    if (!refusal.isEmpty()) {
        Dialogs::error(this, refusal);
        return;
    }
    // The previous job is destroyed before the new one is built. A plain assignment would destroy
    // it only after the new job exists.
    FJob.reset();
    FJob = std::make_unique<TAreaDownload>(FCache, FSource,
                                           TAreaDownload::TileRanges(FArea, FZoomFrom->value(), FZoomTo->value()),
                                           FWorkers, FTimeouts);
    FJob->OnProgress = [this](const TAreaProgress &p) { ShowProgress(p); };
    FJob->OnFinished = [this](TAreaOutcome o, const TAreaProgress &p) { JobFinished(o, p); };
    // Start returns an error text, and an empty text means the job is running. On failure the job
    // is discarded and the dialog stays idle.
    const QString error = FJob->Start();
    if (!error.isEmpty()) {
        FJob.reset();
        Dialogs::error(this, error);
        return;
    }
    SetRunning(true);
    ShowProgress(FJob->Progress());
}

void TFormAreaDownload::ShowProgress(const TAreaProgress &AProgress)
{
    // The total is raised to at least 1 to avoid division by zero: 3 of 7 done gives 3 × 1000 / 7
    // = 428 on the bar.
    const qint64 total = std::max<qint64>(1, AProgress.Total);
    FProgress->setValue(int(AProgress.Done() * 1000 / total));
    FProgress->setFormat(QStringLiteral("%1 из %2").arg(TAreaDownload::CountText(AProgress.Done()),
                                                       TAreaDownload::CountText(AProgress.Total)));
    FLblProgress->setText(QStringLiteral("Скачано: %1\nУже были в кэше: %2\nНе удалось: %3")
                              .arg(TAreaDownload::CountText(AProgress.Downloaded),
                                   TAreaDownload::CountText(AProgress.Skipped),
                                   TAreaDownload::CountText(AProgress.Failed)));
}

void TFormAreaDownload::JobFinished(TAreaOutcome AOutcome, const TAreaProgress &AProgress)
{
    // The cancel button is enabled again because CancelClick disabled it. The map is told of the
    // outcome even while the dialog is closing, but the messages below are not shown then.
    ShowProgress(AProgress);
    SetRunning(false);
    FBtnCancel->setEnabled(true);
    const QString error = FJob ? FJob->LastError() : QString();
    if (OnDownloadFinished)
        OnDownloadFinished(AOutcome);
    if (FClosing)
        return;
    const QString counts = QStringLiteral("Скачано плиток: %1, уже были в кэше: %2, не удалось: %3.")
                               .arg(TAreaDownload::CountText(AProgress.Downloaded),
                                    TAreaDownload::CountText(AProgress.Skipped),
                                    TAreaDownload::CountText(AProgress.Failed));
    const QString again = QStringLiteral("Повторный запуск скачает только недостающие плитки.");
    switch (AOutcome) {
    case aoCompleted:
        if (AProgress.Failed == 0)
            Dialogs::message(this, QStringLiteral("Район сохранён в кэше плиток: карта покажет его и без сети.\n\n")
                                       + counts);
        else
            Dialogs::error(this, QStringLiteral("Район скачан не полностью.\n\n%1\nПоследняя ошибка: %2\n\n%3")
                                     .arg(counts, error, again));
        break;
    case aoCancelled:
        Dialogs::message(this, QStringLiteral("Скачивание прервано. Скачанные плитки сохранены в кэше.\n\n%1\n\n%2")
                                   .arg(counts, again));
        break;
    case aoStopped:
        Dialogs::error(this, QStringLiteral("Скачивание остановлено: сервер карты не отвечает.\nПоследняя ошибка: %1\n\n"
                                            "%2\n\nПроверьте подключение к сети. %3")
                                 .arg(error, counts, again));
        break;
    case aoRunning:
        break;
    }
}

void TFormAreaDownload::CancelClick()
{
    // During a download the first press only asks the job to stop. The outcome then arrives
    // through JobFinished, and a later press closes the dialog.
    if (Running()) {
        FJob->Cancel();
        FBtnCancel->setEnabled(false);
        return;
    }
    close();
}

void TFormAreaDownload::closeEvent(QCloseEvent *AEvent)
{
    // The user is asked only during a download and only when the map has not closed the dialog
    // already. The default answer is No, which keeps the download running.
    if (Running() && !FClosing
        && !Dialogs::confirm(this, QStringLiteral("Идёт скачивание района. Прервать его?\n"
                                                  "Уже скачанные плитки останутся в кэше."),
                             Dialogs::Answer::No)) {
        AEvent->ignore();
        return;
    }
    FClosing = true;
    // The callbacks are cleared before the job goes, so stopping it cannot run JobFinished and its
    // messages during the close.
    if (FJob) {
        FJob->OnProgress = nullptr;
        FJob->OnFinished = nullptr;
        FJob.reset();   // stops the workers; what is stored stays
    }
    QDialog::closeEvent(AEvent);
}

bool TFormAreaDownload::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // FClosing is set before close(), so closeEvent asks nothing and JobFinished shows nothing.
    if (AEvent->type() == QEvent::Hide && parentWidget() && AWatched == parentWidget()->window() && isVisible()) {
        FClosing = true;   // the map window went: the download goes with it, without a question
        close();
    }
    return QDialog::eventFilter(AWatched, AEvent);
}
