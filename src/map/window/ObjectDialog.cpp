/*
 * Builds the shared frame of the map's object dialogs: the constructor makes a scrolling column,
 * and the Add… methods append captions, edits, combos and the button row to it in call order. Line
 * and text edits record their starting text in a dynamic property, which HasTypedInput compares
 * against when a close is attempted. Finish and the Cancel button set the modal result before
 * closing; closeEvent asks only when no result is set and the owner is not going away, and it
 * raises OnClose once. The event filter on the owner's window turns that window's programmatic
 * hiding into a close that skips the question.
 */
#include "ObjectDialog.h"
#include "WindowSize.h"
#include "Dialogs.h"
#include "TouchScroll.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

using TouchScroll::PixelFont;

namespace {

constexpr int kPadding = 16;
constexpr int kCaptionHeight = 28;
constexpr int kCaptionFontPx = 16;
constexpr int kInputHeight = TouchScroll::kFieldHeightPx;
constexpr int kInputFontPx = TouchScroll::kFieldFontPx;
constexpr QSize kButtonSize{140, 56};
// Name of the dynamic property that holds an edit's starting text; an edit without it never counts
// as typed input.
const char *const kStartText = "startText";

QIcon Swatch(TAlphaColor AColor)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(QColor::fromRgba(AColor));
    // Drawn at 19 × 19 so the one-pixel outline stays within the 20 × 20 pixmap.
    p.drawRect(0, 0, 19, 19);
    return QIcon(pm);
}

}

TObjectDialog::TObjectDialog(QWidget *AOwner, const QString &ACaption, QSize ADesignSize) : QDialog(AOwner)
{
    setWindowTitle(ACaption);
    // Freed by Qt once closed, so pointers to the dialog must not be kept past its OnClose.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    const TouchScroll::TScrollForm form = TouchScroll::ScrollColumn(this, kPadding, 0);
    FScrollBox = form.Box;
    FContent = form.Content;
    FColumn = form.Column;

    // The filter watches the owner's top-level window, not the owner widget, so closing that
    // window is noticed wherever the owner sits in it.
    if (AOwner)
        AOwner->window()->installEventFilter(this);

    WindowSize::FitAndCentre(this, ADesignSize, AOwner);
}

const QList<TObjectDialog::TColorEntry> &TObjectDialog::ColorEntries()
{
    static const QList<TColorEntry> entries = {
        {QStringLiteral("Красный"), 0xFFFF0000u},  {QStringLiteral("Зелёный"), 0xFF008000u},
        {QStringLiteral("Синий"), 0xFF0000FFu},    {QStringLiteral("Жёлтый"), 0xFFFFFF00u},
        {QStringLiteral("Оранжевый"), 0xFFFFA500u}, {QStringLiteral("Фиолетовый"), 0xFF800080u},
    };
    return entries;
}

QString TObjectDialog::LoseInputQuestion()
{
    return QStringLiteral("Закрыть окно? Введённые данные будут потеряны.");
}

QLabel *TObjectDialog::AddCaption(const QString &AText)
{
    auto *l = new QLabel(AText, FContent);
    l->setWordWrap(true);
    l->setFont(PixelFont(l->font(), kCaptionFontPx));
    l->setMinimumHeight(kCaptionHeight);
    l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    FColumn->addWidget(l);
    FColumn->addSpacing(8);
    return l;
}

QLineEdit *TObjectDialog::AddEdit(const QString &AText, int ABottomMargin)
{
    auto *e = new QLineEdit(AText, FContent);
    e->setFont(PixelFont(e->font(), kInputFontPx));
    e->setFixedHeight(kInputHeight);
    // Records the text given here as the start, so a prefilled name left unchanged counts as no
    // input.
    MarkStart(e);
    FColumn->addWidget(e);
    FColumn->addSpacing(ABottomMargin);
    return e;
}

QComboBox *TObjectDialog::AddCombo(const QStringList &AItems, int ACurrent, int ABottomMargin)
{
    auto *c = new QComboBox(FContent);
    c->setFont(PixelFont(c->font(), kInputFontPx));
    c->setFixedHeight(kInputHeight);
    c->addItems(AItems);
    c->setCurrentIndex(ACurrent);
    TouchScroll::GuardWheel(c);
    FColumn->addWidget(c);
    FColumn->addSpacing(ABottomMargin);
    return c;
}

QComboBox *TObjectDialog::AddColorCombo(int ACount, int APreselected, int ABottomMargin)
{
    QStringList names;
    // ACount must not exceed the size of ColorEntries, which is indexed without a check.
    for (int i = 0; i < ACount; ++i)
        names << ColorEntries()[i].Name;
    QComboBox *c = AddCombo(names, APreselected, ABottomMargin);
    for (int i = 0; i < ACount; ++i) {
        c->setItemIcon(i, Swatch(ColorEntries()[i].Color));
        // The colour is stored as item data so that ChosenColor can read it back without relying
        // on the item's position.
        c->setItemData(i, QVariant::fromValue<quint32>(ColorEntries()[i].Color));
    }
    return c;
}

void TObjectDialog::AddButtons()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 8, 0, 16);
    row->setSpacing(0);
    FBtnOk = new QPushButton(QStringLiteral("OK"), FContent);
    FBtnOk->setFont(PixelFont(FBtnOk->font(), kInputFontPx, true));
    FBtnOk->setFixedSize(kButtonSize);
    FBtnCancel = new QPushButton(QStringLiteral("Отмена"), FContent);
    FBtnCancel->setFont(PixelFont(FBtnCancel->font(), kInputFontPx));
    FBtnCancel->setFixedSize(kButtonSize);
    row->addWidget(FBtnOk);
    row->addSpacing(16);
    row->addWidget(FBtnCancel);
    row->addStretch(1);
    FColumn->addLayout(row);
    // The stretch below the buttons keeps the column packed at the top when the window is taller
    // than its content.
    FColumn->addStretch(1);
    connect(FBtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(FBtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
}

void TObjectDialog::MarkStart(QLineEdit *AEdit)
{
    AEdit->setProperty(kStartText, AEdit->text());
}

void TObjectDialog::MarkStart(QPlainTextEdit *AEdit)
{
    AEdit->setProperty(kStartText, AEdit->toPlainText());
}

bool TObjectDialog::HasTypedInput() const
{
    for (const QLineEdit *e : findChildren<QLineEdit *>()) {
        if (!e->isVisibleTo(this))
            continue;   // a vertex row being removed
        const QVariant start = e->property(kStartText);
        if (start.isValid() && e->text() != start.toString())
            return true;
    }
    for (const QPlainTextEdit *e : findChildren<QPlainTextEdit *>()) {
        const QVariant start = e->property(kStartText);
        if (start.isValid() && e->toPlainText() != start.toString())
            return true;
    }
    return false;
}

void TObjectDialog::BtnCancelClick()
{
    Finish(mrCancel);
}

void TObjectDialog::Finish(int AResult)
{
    // Set before close() so that closeEvent sees a result and skips the question, and OnClose can
    // read it.
    FModalResult = AResult;
    close();
}

QString TObjectDialog::NameOrDefault(const QString &AText, const QString &AWord) const
{
    if (!AText.isEmpty())
        return AText;
    // Falls back to the wall clock when Clock has been cleared; e.g. AWord "WP" at 14:05:09 gives
    // "WP140509".
    const QTime t = Clock ? Clock() : QTime::currentTime();
    return AWord + t.toString(QStringLiteral("hhmmss"));
}

TAlphaColor TObjectDialog::ChosenColor(const QComboBox *ACombo, TAlphaColor ADefault)
{
    if (ACombo->currentIndex() < 0)
        return ADefault;
    bool ok = false;
    const quint32 c = ACombo->currentData().toUInt(&ok);
    // An empty combo (index −1), or item data that is missing or not a number, as in a combo built
    // by AddCombo alone, gives ADefault.
    return ok ? c : ADefault;
}

void TObjectDialog::closeEvent(QCloseEvent *AEvent)
{
    // what was typed would be lost: ask first, unless the owner's window is going away
    if (!FClosingWithOwner && FModalResult == mrNone && HasTypedInput()
        && !Dialogs::confirm(this, LoseInputQuestion())) {
        AEvent->ignore();
        return;
    }
    AEvent->accept();
    // Keeps OnClose to the first accepted close, should close run again before the dialog is
    // freed.
    if (!FCloseRaised) {
        FCloseRaised = true;
        RaiseOnClose();
    }
}

void TObjectDialog::reject()
{
    close();   // Esc: as the window's close button
}

bool TObjectDialog::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // hidden by the program (closed), not minimised by the user
    if (AEvent->type() == QEvent::Hide && !AEvent->spontaneous() && parentWidget()
        && AWatched == parentWidget()->window() && isVisible()) {
        // Set before close() so that closeEvent skips the question for this close.
        FClosingWithOwner = true;
        close();
    }
    return QDialog::eventFilter(AWatched, AEvent);
}
