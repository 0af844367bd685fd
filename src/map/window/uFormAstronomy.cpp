/*
 * Shows where the sun and the moon stand at one point, with rise, set, phase and illumination, for
 * the present moment or for a date and time chosen in the edits. The constructor builds a
 * scrolling column of labels and edits plus a button row that stays outside the scroll. UpdateData
 * computes both positions on the global thread pool and posts the result back through a copy of
 * FTarget. ApplyData then accepts only the answer whose generation number is still current.
 * closeEvent swaps the target and bumps the generation, so answers from before the close never
 * change the labels; a Hide of the owner's window closes this one.
 */
#include "uFormAstronomy.h"
#include "WindowSize.h"
#include "Dialogs.h"
#include "TouchScroll.h"
#include <QCloseEvent>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QThreadPool>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

using TouchScroll::PixelFont;

namespace {

// Passed to WindowSize::FitAndCentre at the end of the constructor.
constexpr QSize kDesignSize{420, 580};
constexpr int kPadding = 16;
constexpr int kHeadingHeight = 32;
constexpr int kHeadingFontPx = 18;
constexpr int kLabelHeight = 28;
constexpr int kLabelFontPx = 16;
constexpr int kLabelGap = 4;
constexpr int kGroupGap = 24;
constexpr int kEditHeight = TouchScroll::kFieldHeightPx;
constexpr int kEditFontPx = TouchScroll::kFieldFontPx;
constexpr QSize kButtonSize{140, 56};

} // namespace

// FTarget is built for this window so that worker results can be posted back to it.
TFormAstronomy::TFormAstronomy(QWidget *AOwner) : QDialog(AOwner), FTarget(this)
{
    setWindowTitle(QStringLiteral("Положение светил"));
    setModal(false);

    // Fields go into the scrolling Column; the button row is added to Outer further down, so it
    // sits below the scroll area.
    const TouchScroll::TScrollForm form = TouchScroll::ScrollColumn(this, kPadding, 0);
    FScrollBox = form.Box;
    QWidget *content = form.Content;
    QVBoxLayout *column = form.Column;

    auto heading = [&](const QString &AText) {
        auto *l = new QLabel(AText, content);
        l->setFont(PixelFont(l->font(), kHeadingFontPx, true));
        l->setMinimumHeight(kHeadingHeight);
        column->addWidget(l);
        column->addSpacing(kLabelGap);
    };
    // ALast marks a group's last label: it gets the wider group gap and joins FMuted. FMuted
    // therefore holds FLblSunSet and FLblMoonIllum.
    auto label = [&](bool ALast) {
        auto *l = new QLabel(content);
        l->setFont(PixelFont(l->font(), kLabelFontPx));
        l->setMinimumHeight(kLabelHeight);
        l->setWordWrap(true);
        column->addWidget(l);
        column->addSpacing(ALast ? kGroupGap : kLabelGap);
        if (ALast)
            FMuted.append(l);
        return l;
    };

    heading(QStringLiteral("Солнце"));
    FLblSunAzimuth = label(false);
    FLblSunElevation = label(false);
    FLblSunRise = label(false);
    FLblSunSet = label(true);
    heading(QStringLiteral("Луна"));
    FLblMoonAzimuth = label(false);
    FLblMoonElevation = label(false);
    FLblMoonPhase = label(false);
    FLblMoonIllum = label(true);
    // "--" placeholders stay until the first answer arrives or while an answer carries an error.
    FLblSunAzimuth->setText(QStringLiteral("Азимут: --"));
    FLblSunElevation->setText(QStringLiteral("Высота: --"));
    FLblSunRise->setText(QStringLiteral("Восход: --"));
    FLblSunSet->setText(QStringLiteral("Закат: --"));
    FLblMoonAzimuth->setText(QStringLiteral("Азимут: --"));
    FLblMoonElevation->setText(QStringLiteral("Высота: --"));
    FLblMoonPhase->setText(QStringLiteral("Фаза: --"));
    FLblMoonIllum->setText(QStringLiteral("Освещённость: --"));

    auto *prompt = new QLabel(QStringLiteral("Выберите дату и время:"), content);
    prompt->setFont(PixelFont(prompt->font(), kLabelFontPx));
    prompt->setWordWrap(true);
    prompt->setMinimumHeight(kLabelHeight);
    FMutedPrompt.append(prompt);
    column->addWidget(prompt);
    column->addSpacing(8);

    // The edits start at the present moment. SetLocation's update reads the clock again rather
    // than the edits.
    const QDateTime now = QDateTime::currentDateTime();
    FDateEdit = new QDateEdit(now.date(), content);
    FDateEdit->setObjectName(QStringLiteral("FDateEdit"));
    FDateEdit->setCalendarPopup(true);
    FDateEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    FTimeEdit = new QTimeEdit(now.time(), content);
    FTimeEdit->setObjectName(QStringLiteral("FTimeEdit"));
    FTimeEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    // the time is stepped by the large buttons beside it, not by the edit's tiny arrows
    FTimeEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    FTimeEdit->setAlignment(Qt::AlignCenter);
    auto *timeRow = new QHBoxLayout;
    timeRow->setSpacing(4);
    // Each button moves the chosen moment by ASeconds through StepTime; with auto-repeat, a held
    // button calls it again and again.
    auto stepButton = [&](const QString &AName, const QString &ACaption, int ASeconds) {
        // a tool button: as wide as its caption (a push button would claim 80 px in most styles)
        auto *b = new QToolButton(content);
        b->setText(ACaption);
        b->setObjectName(AName);
        b->setFont(PixelFont(b->font(), kLabelFontPx, true));
        b->setMinimumSize(kEditHeight, kEditHeight);
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        b->setAutoRepeat(true);   // held down, it keeps stepping
        connect(b, &QToolButton::clicked, this, [this, ASeconds] { StepTime(ASeconds); });
        return b;
    };
    // The list order is the row order: −1 ч, −10, the time edit, +10, +1 ч.
    FBtnTimeBack = {stepButton(QStringLiteral("FBtnHourBack"), QStringLiteral("−1 ч"), -3600),
                    stepButton(QStringLiteral("FBtnMinutesBack"), QStringLiteral("−10"), -600)};
    FBtnTimeOn = {stepButton(QStringLiteral("FBtnMinutesOn"), QStringLiteral("+10"), 600),
                  stepButton(QStringLiteral("FBtnHourOn"), QStringLiteral("+1 ч"), 3600)};
    for (QToolButton *b : FBtnTimeBack)
        timeRow->addWidget(b);
    timeRow->addWidget(FTimeEdit, 1);
    for (QToolButton *b : FBtnTimeOn)
        timeRow->addWidget(b);
    for (QWidget *e : {static_cast<QWidget *>(FDateEdit), static_cast<QWidget *>(FTimeEdit)}) {
        e->setFont(PixelFont(e->font(), kEditFontPx));
        e->setMinimumHeight(kEditHeight);
        TouchScroll::GuardWheel(e);
    }
    // Keeps the edit at least as wide as "00:00" in its own font plus 16 px, because it has no
    // arrows and its stretch can shrink it.
    FTimeEdit->setMinimumWidth(FTimeEdit->fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 16);
    column->addWidget(FDateEdit);
    column->addSpacing(8);
    column->addLayout(timeRow);
    column->addSpacing(8);
    // the buttons stay in view below the scrolling fields, however low the screen
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->setContentsMargins(kPadding, 8, kPadding, kPadding);
    FBtnUpdate = new QPushButton(QStringLiteral("Обновить"), this);
    FBtnUpdate->setFont(PixelFont(FBtnUpdate->font(), kLabelFontPx, true));
    FBtnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    FBtnClose->setFont(PixelFont(FBtnClose->font(), kLabelFontPx));
    for (QPushButton *b : {FBtnUpdate, FBtnClose}) {
        // The minimum width is the lesser of 140 and 120, so 120 px; a button grows to at most 140
        // px.
        b->setMinimumSize(QSize(std::min(kButtonSize.width(), 120), kButtonSize.height()));
        b->setMaximumWidth(kButtonSize.width());
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Without this, a button in a QDialog can become the default and be pressed by Enter typed
        // in an edit.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch(1);
    // The stretch keeps the fields at the top when the column is taller than they are.
    column->addStretch(1);
    form.Outer->addLayout(row);

    connect(FBtnUpdate, &QPushButton::clicked, this, [this] { FBtnUpdateClick(); });
    connect(FBtnClose, &QPushButton::clicked, this, [this] { close(); });

    ApplyMutedColours();
    // Installed only when there is an owner, so eventFilter can rely on parentWidget() being set.
    if (AOwner)
        AOwner->window()->installEventFilter(this);

    WindowSize::FitAndCentre(this, kDesignSize, AOwner);
}

TFormAstronomy::~TFormAstronomy()
{
    // Drops the target this window holds, so results posted for it are not run on a destroyed
    // window.
    FTarget.Drop();
}

void TFormAstronomy::SetLocation(const TGeoPoint &APoint)
{
    FLocation = APoint;
    // Queued rather than direct, so the calculation starts after the caller returns. Each call
    // queues its own update.
    QMetaObject::invokeMethod(
        this, [this] { UpdateData(QDateTime::currentDateTime()); }, Qt::QueuedConnection);
}

void TFormAstronomy::UpdateData(const QDateTime &ALocal)
{
    // Every request takes a new number; ApplyData ignores answers whose number is no longer
    // FGeneration. Example: two quick clicks send 3 and then 4; if answer 3 arrives after request
    // 4 was sent, it is discarded.
    const int generation = ++FGeneration;
    ++FPending;
    // The point and the target are copied so the worker thread reads no member. `this` is used
    // only inside the posted call.
    const TGeoPoint p = FLocation;
    const TPostTarget target = FTarget;
    QThreadPool::globalInstance()->start([this, p, ALocal, generation, target] {
        TSunPosition sun;
        TMoonPosition moon;
        QString error;
        // A throw from either calculation becomes an error text; the posted call is made in every
        // case.
        try {
            sun = CalcSunPosition(p.Lat, p.Lon, ALocal);
            moon = CalcMoonPosition(p.Lat, p.Lon, ALocal);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("неизвестная ошибка");
        }
        // `this` is only touched on the window's thread, and only while the window exists
        postTo(target, [this, generation, sun, moon, error] { ApplyData(generation, sun, moon, error); });
    });
}

void TFormAstronomy::ApplyData(int AGeneration, const TSunPosition &ASun, const TMoonPosition &AMoon,
                               const QString &AError)
{
    // Counted down before the generation check, so Busy() also covers answers that are then
    // discarded.
    --FPending;
    if (AGeneration != FGeneration)
        return;   // a later request is on its way
    // On an error a message is shown and the labels keep their previous texts.
    if (!AError.isEmpty()) {
        Dialogs::error(this, QStringLiteral("Ошибка получения астрономических данных: ") + AError);
        return;
    }
    FLblSunAzimuth->setText(QString::asprintf("Азимут: %.1f°", ASun.Azimuth));
    FLblSunElevation->setText(QString::asprintf("Высота: %.1f°", ASun.Elevation));
    FLblSunRise->setText(QStringLiteral("Восход: ") + Astronomy::ClockText(ASun.Sunrise));
    FLblSunSet->setText(QStringLiteral("Закат: ") + Astronomy::ClockText(ASun.Sunset));
    FLblMoonAzimuth->setText(QString::asprintf("Азимут: %.1f°", AMoon.Azimuth));
    FLblMoonElevation->setText(QString::asprintf("Высота: %.1f°", AMoon.Elevation));
    FLblMoonPhase->setText(QString::asprintf("Фаза: %.2f", AMoon.Phase));
    // Illumination is a fraction; 0.37 becomes "Освещённость: 37%".
    FLblMoonIllum->setText(QString::asprintf("Освещённость: %.0f%%", AMoon.Illumination * 100.0));
}

void TFormAstronomy::StepTime(int ASeconds)
{
    // past midnight the date follows
    const QDateTime moved = QDateTime(FDateEdit->date(), FTimeEdit->time()).addSecs(ASeconds);
    FDateEdit->setDate(moved.date());
    FTimeEdit->setTime(moved.time());
}

void TFormAstronomy::FBtnUpdateClick()
{
    // Uses the moment chosen in the edits, taken as local time.
    UpdateData(QDateTime(FDateEdit->date(), FTimeEdit->time()));
}

void TFormAstronomy::closeEvent(QCloseEvent *event)
{
    // nothing that is still on its way reaches a closed window
    FTarget.Drop();
    // A fresh target serves requests made after the window is shown again. The bumped generation
    // makes any answer already on its way fail the check in ApplyData.
    FTarget = TPostTarget(this);
    FPending = 0;
    ++FGeneration;
    QDialog::closeEvent(event);
}

void TFormAstronomy::changeEvent(QEvent *event)
{
    // The muted colours are fixed style sheets, so they are chosen again whenever the palette or
    // style changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        ApplyMutedColours();
    QDialog::changeEvent(event);
}

bool TFormAstronomy::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // isVisible() keeps a Hide from closing a window that is already hidden.
    if (AEvent->type() == QEvent::Hide && AWatched == parentWidget()->window() && isVisible())
        close();
    return QDialog::eventFilter(AWatched, AEvent);
}

void TFormAstronomy::ApplyMutedColours()
{
    // dark grey text on light styles; on dark ones the same softening towards the light side
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QString last = dark ? QStringLiteral("#BBBBBB") : QStringLiteral("#444444");
    const QString prompt = dark ? QStringLiteral("#AAAAAA") : QStringLiteral("#555555");
    for (QLabel *l : FMuted)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(last));
    for (QLabel *l : FMutedPrompt)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(prompt));
}
