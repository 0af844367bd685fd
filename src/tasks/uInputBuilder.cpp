/*
 * Builds and tears down the rows of the calculation input panel inside a scroll area, and writes
 * every widget it creates into list and pointer references owned by the window.
 * CreateInputFieldsForTask clears the panel, adds the name row, then walks the task's row list
 * from the catalogue. Plain keys become captioned fields, "I:" entries become grey text, and the
 * "@DT", "@BASE", "@GROUPS", "@COORD" and "@PAIRS:" entries become their special blocks; each row
 * is inserted before the content's closing stretch. Numeric fields trim their text to a number on
 * every change, with the officers' mils notation when the caption mentions "дел", and RoutineText
 * later reads them through NumberField. The coordinate area rebuilds its three fields whenever the
 * source system or format changes.
 */
#include "uInputBuilder.h"
#include "NumberField.h"
#include "Numbers.h"
#include "TaskCatalogue.h"
#include "TouchScroll.h"
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace {

// Each field stores its key under this property. A trench group row stores its group number here
// instead.
const char *kTag = "tag";
const char *kSideways = "scrollsSideways";   // a strip inside the panel that scrolls only sideways
// The text a field was created with (the date and time are preset).
const char *kPreset = "presetText";
// The text a numeric field held after its last filtering.
const char *kFilteredText = "filteredText";
// A numeric field's name in messages, and whether it takes mils.
const char *kNumberName = "numberName";
const char *kNumberMils = "numberMils";

// Sets the size in pixels, not points, on a copy of the widget's font.
QFont pixelFont(const QWidget *w, int px)
{
    QFont f = w->font();
    f.setPixelSize(px);
    return f;
}

// Every value field carries its key twice: as the tag the window collects and as its name.
template <class W>
W *Tagged(W *field, const QString &key)
{
    field->setProperty(kTag, key);
    field->setObjectName(key);
    return field;
}

// The layout of a row that shows its caption above what it holds: 20 px at the sides, 8 px
// above, 4 px between the caption (14 px text) and the rest.
QVBoxLayout *CaptionedLayout(QWidget *row, const QString &caption, QLabel *&label)
{
    // The bottom margin is 0; the next row's top margin provides the gap.
    auto *l = new QVBoxLayout(row);
    l->setContentsMargins(20, 8, 20, 0);
    l->setSpacing(4);
    label = new QLabel(caption, row);
    label->setFont(pixelFont(label, 14));
    l->addWidget(label);
    return l;
}

// A caption and its field placed by hand in a fixed area of a row; the caption's label goes to
// *label when asked for.
QLineEdit *PlacedField(QWidget *area, const QString &caption, const QRect &captionRect, int fontPx,
                       const QRect &fieldRect, const QString &key, QLabel **label = nullptr)
{
    // Placed by geometry with no layout, so the caller has to size the parent area itself:
    // inner->resize for the trench groups and setFixedHeight for the coordinate area.
    auto *lbl = new QLabel(caption, area);
    lbl->setGeometry(captionRect);
    lbl->setFont(pixelFont(lbl, fontPx));
    auto *edit = Tagged(new QLineEdit(area), key);
    edit->setGeometry(fieldRect);
    if (label)
        *label = lbl;
    return edit;
}

} // namespace

TInputBuilder::TInputBuilder(QScrollArea *scrollBox, QList<QWidget *> &inputContainers, QList<QWidget *> &groups,
                             QList<QLabel *> &staticLabels, QList<QLineEdit *> &inputEdits,
                             QLineEdit *&nameEdit, QLabel *&nameLabel,
                             QLineEdit *&baseXEdit, QLineEdit *&baseYEdit, QLineEdit *&baseHEdit, QObject *parent)
    : QObject(parent), FScrollBox(scrollBox), FInputContainers(inputContainers), FGroups(groups),
      FStaticLabels(staticLabels), FInputEdits(inputEdits), FNameEdit(nameEdit), FNameLabel(nameLabel),
      FBaseXEdit(baseXEdit), FBaseYEdit(baseYEdit), FBaseHEdit(baseHEdit)
{
    // rows() casts the content's layout to QVBoxLayout, so a widget already set in the scroll area
    // must have one. The closing stretch keeps the rows packed at the top.
    if (!FScrollBox->widget()) {
        auto *w = new QWidget;
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 10);
        l->setSpacing(0);
        l->addStretch(1);
        FScrollBox->setWidget(w);
        FScrollBox->setWidgetResizable(true);
    }
}

TInputBuilder::~TInputBuilder()
{
    // Clears only while the scroll area pointer is non-null.
    if (FScrollBox)   // the panel may already be gone when the window is destroyed
        ClearInputPanel();
}

QWidget *TInputBuilder::content() const { return FScrollBox->widget(); }
// Rows go in at count() - 1, just before the stretch added in the constructor.
QVBoxLayout *TInputBuilder::rows() const { return static_cast<QVBoxLayout *>(content()->layout()); }

QList<QLineEdit *> TInputBuilder::CoordInputs() const
{
    QList<QLineEdit *> out;
    // Slots are null between a clear and the next rebuild. Only live fields are returned, in slot
    // order.
    for (QLineEdit *e : FCoordInputs)
        if (e)
            out << e;
    return out;
}

QList<QLabel *> TInputBuilder::CoordLabels() const
{
    QList<QLabel *> out;
    for (QLabel *l : FCoordLabels)
        if (l)
            out << l;
    return out;
}

QString TInputBuilder::TagOf(const QObject *field)
{
    return field ? field->property(kTag).toString() : QString();
}

bool TInputBuilder::HoldsTypedText(const QLineEdit *field)
{
    // A field without a preset is compared with an empty string, so any text counts as typed. A
    // null field counts as not typed.
    return field && field->text() != field->property(kPreset).toString();
}

QString TInputBuilder::LabelFor(const QString &taskId, const QString &key)
{
    return TaskFieldLabel(taskId, key);
}

// These keys take free text. Every other key, such as "D", gets the numeric filter.
bool TInputBuilder::IsNumericKey(const QString &key)
{
    static const QStringList text = {
        QStringLiteral("ProjectileType"), QStringLiteral("WeightSigns"), QStringLiteral("ChargeID"), QStringLiteral("Shots"),
        QStringLiteral("ChargeID_osn"), QStringLiteral("ChargeID_sost"), QStringLiteral("Charge"),
        QStringLiteral("WeightSign_osn"), QStringLiteral("WeightSign_sost")};
    return !text.contains(key);
}

// Returns the longest prefix that fits. A '-' is allowed at index 0, and at most one '.' or ','.
// In mils mode one hyphen is also allowed after a digit and before any separator, followed by two
// digits at most. Examples: mils "12-057" becomes "12-05"; "1.5-2" becomes "1.5"; "3-4" without
// mils becomes "3"; "12a3" becomes "12".
QString TInputBuilder::NumericFilter(const QString &text, bool mils)
{
    bool seenSep = false;
    qsizetype milHyphen = -1;   // where the officers' notation's hyphen stands
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('-')) {
            if (i == 0)
                continue;
            // In "--5" the second '-' follows a '-', not a digit, so the text is cut to "-".
            if (mils && milHyphen < 0 && !seenSep && text.at(i - 1).isDigit()) {
                milHyphen = i;
                continue;
            }
            return text.left(i);
        }
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            // Rejects a second separator, and also a separator after the mils hyphen.
            if (seenSep || milHyphen >= 0)
                return text.left(i);
            seenSep = true;
            continue;
        }
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (milHyphen >= 0 && i - milHyphen > 2)   // two digits of small divisions at most
                return text.left(i);
            continue;
        }
        return text.left(i);
    }
    return text;
}

bool TInputBuilder::RoutineText(QLineEdit *field, QString &text)
{
    text = field->text();
    const QVariant name = field->property(kNumberName);
    // A field without a number name, or one left blank, passes its raw text on, so a blank reaches
    // the routine as blank.
    if (!name.isValid() || text.trimmed().isEmpty())
        return true;   // not a number field, or left blank: the routine's own default
    const std::optional<double> v = NumberField::read(
        field, name.toString(), field->property(kNumberMils).toBool() ? NumberField::Kind::Mils : NumberField::Kind::Plain);
    if (!v)
        return false;
    // The routine gets the value written again by Numbers::toText, not the text as typed.
    text = Numbers::toText(*v);
    return true;
}

QString TInputBuilder::DropGroupBlanks(const QString &before, const QString &after)
{
    // The part of `after` that is new: what lies between the longest common head and tail.
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before.at(head) == after.at(head))
        ++head;
    qsizetype tail = 0;
    // Bounded by shorter - head, so the head and tail never overlap.
    while (tail < shorter - head && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    const qsizetype added = after.size() - head - tail;
    if (added < 2)   // one character typed: the filter judges it as it is
        return after;
    // A number as it is written or copied, its digits grouped by threes (Numbers' rule)
    std::optional<QString> number = Numbers::joinDigitGroups(after.mid(head, added));
    // Not a grouped number: the filter then cuts the text at its first blank.
    if (!number)
        return after;
    number->remove(QLatin1Char('+'));   // the field takes no plus sign
    return after.left(head) + *number + after.right(tail);
}

void TInputBuilder::NumericEditChange(QLineEdit *edit)
{
    // Several characters at once come from a paste or a drop: a number written with its digits
    // grouped ("6 065 000", also with no-break or thin blanks) keeps all of them.
    const QString text = DropGroupBlanks(edit->property(kFilteredText).toString(), edit->text());
    const QString filtered = NumericFilter(text, edit->property(kNumberMils).toBool());
    edit->setProperty(kFilteredText, filtered);
    // setText raises textChanged again. On that pass the text equals kFilteredText, nothing counts
    // as added, the filter keeps it whole, and no further setText follows.
    if (filtered != edit->text())
        edit->setText(filtered);
}

bool TInputBuilder::eventFilter(QObject *watched, QEvent *event)
{
    // An up-and-down turn of the wheel over a strip that scrolls only sideways (a trench group)
    // scrolls the form, like a turn over a selector that was not entered.
    if (event->type() == QEvent::Wheel) {
        auto *w = qobject_cast<QWidget *>(watched);
        const auto *we = static_cast<QWheelEvent *>(event);
        // The watched object is a strip's viewport, and its parent is the QScrollArea marked
        // kSideways. Turns that are mostly sideways fall through and scroll the strip.
        if (w && w->parentWidget() && w->parentWidget()->property(kSideways).toBool()
            && qAbs(we->angleDelta().y()) >= qAbs(we->angleDelta().x())) {
            TouchScroll::PassWheelToScrollArea(w->parentWidget(), we);
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TInputBuilder::AttachNumericFilter(QLineEdit *edit, const QString &caption)
{
    // Example: the caption "X0 (м):" gives the name "X0 (м)". The trench caption "α, дел (траншея
    // 2)" turns mils on because it contains "дел".
    QString name = caption.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    edit->setProperty(kNumberName, name);
    edit->setProperty(kNumberMils, caption.contains(QStringLiteral("дел")));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The handler closes over this one edit and is disconnected when either the edit or the
    // builder is destroyed.
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { NumericEditChange(edit); });
}

QWidget *TInputBuilder::NewRow(int height, int topMargin)
{
    auto *row = new QWidget(content());
    // NewRow fixes the height at height + topMargin. Callers that need growing rows loosen it
    // afterwards.
    row->setFixedHeight(height + topMargin);
    rows()->insertWidget(rows()->count() - 1, row);   // before the closing stretch
    return row;
}

void TInputBuilder::AddNameField()
{
    // 94 px: a 30 px caption and a 44 px field inside 10 px margins. The row is kept in FNameRow,
    // not in FInputContainers, and is deleted separately.
    FNameRow = NewRow(30 + 10 + 44 + 10, 0);
    auto *l = new QVBoxLayout(FNameRow);
    l->setContentsMargins(20, 10, 20, 10);
    l->setSpacing(0);
    FNameLabel = new QLabel(QStringLiteral("Имя расчёта:"), FNameRow);
    FNameLabel->setFixedHeight(30);
    FNameLabel->setFont(pixelFont(FNameLabel, 14));
    FNameEdit = new QLineEdit(FNameRow);
    FNameEdit->setFixedHeight(44);
    FNameEdit->setPlaceholderText(QStringLiteral("Если пусто — будет «Расчёт N»"));
    Tagged(FNameEdit, QStringLiteral("CalcName"));
    l->addWidget(FNameLabel);
    l->addWidget(FNameEdit);
}

void TInputBuilder::AddInfoLabel(const QString &text)
{
    // Parented to the content and tracked in FStaticLabels, which ClearInputPanel deletes.
    auto *label = new QLabel(text, content());
    label->setWordWrap(true);
    // 50 high, taller when the wrapped text needs more lines (the long 2БП headings need four)
    label->setMinimumHeight(50 + 8);
    QSizePolicy grow(QSizePolicy::Preferred, QSizePolicy::Minimum);
    grow.setHeightForWidth(true);
    label->setSizePolicy(grow);
    label->setContentsMargins(20, 8, 20, 0);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(pixelFont(label, 14));
    label->setStyleSheet(QStringLiteral("color: #808080;"));
    rows()->insertWidget(rows()->count() - 1, label);
    FStaticLabels.append(label);
}

void TInputBuilder::AddInputField(const QString &label, const QString &key, bool numeric)
{
    QWidget *row = NewRow(24 + 4 + TouchScroll::kMinTargetPx, 8);
    // A label longer than the window wraps and the row grows, instead of widening the panel
    // past the window's edge and cutting the label and its field.
    row->setMinimumHeight(row->maximumHeight());
    row->setMaximumHeight(QWIDGETSIZE_MAX);
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    QLabel *lbl = nullptr;
    QVBoxLayout *l = CaptionedLayout(row, label, lbl);
    lbl->setMinimumHeight(24);
    lbl->setWordWrap(true);
    QSizePolicy grow(QSizePolicy::Preferred, QSizePolicy::Minimum);
    grow.setHeightForWidth(true);
    lbl->setSizePolicy(grow);
    lbl->setToolTip(label);
    auto *edit = Tagged(new QLineEdit(row), key);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);   // fills the row: easy to hit
    edit->setMinimumHeight(TouchScroll::kMinTargetPx);
    if (numeric)
        AttachNumericFilter(edit, label);
    l->addWidget(edit, 1);
    // The row owns the edit, so deleting the row in ClearInputPanel frees the edit as well.
    FInputContainers.append(row);
    FInputEdits.append(edit);
}

void TInputBuilder::AddDateTimeFields()
{
    QWidget *row = NewRow(80, 8);
    QLabel *lbl = nullptr;
    QVBoxLayout *l = CaptionedLayout(row, QStringLiteral("Дата и время расчёта:"), lbl);
    lbl->setFixedHeight(24);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    const QDateTime now = QDateTime::currentDateTime();
    auto *date = Tagged(new QLineEdit(now.toString(QStringLiteral("dd.MM.yyyy")), row), QStringLiteral("CalcDate"));
    date->setFixedWidth(120);
    auto *time = Tagged(new QLineEdit(now.toString(QStringLiteral("HH:mm:ss")), row), QStringLiteral("CalcTime"));
    // both fields take the line's full height, like the other value fields
    date->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    time->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    line->addWidget(date);
    line->addWidget(time, 1);
    l->addLayout(line, 1);
    // The preset is recorded after the text is set, so HoldsTypedText ignores these fields until
    // they are edited. They have no numeric filter.
    date->setProperty(kPreset, date->text());
    time->setProperty(kPreset, time->text());
    FInputContainers.append(row);
    FInputEdits.append(date);
    FInputEdits.append(time);
}

void TInputBuilder::AddBasePointRow()
{
    // three captioned fields side by side, sharing the row's width, each a fingertip high
    QWidget *row = NewRow(24 + 2 + TouchScroll::kMinTargetPx, 8);
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(20, 8, 20, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    const QString labels[3] = {QStringLiteral("X0 (м):"), QStringLiteral("Y0 (м):"), QStringLiteral("h0 (м):")};
    const QString tags[3] = {QStringLiteral("BaseX"), QStringLiteral("BaseY"), QStringLiteral("BaseH")};
    QLineEdit *edits[3];
    for (int i = 0; i < 3; ++i) {
        auto *lbl = new QLabel(labels[i], row);
        lbl->setFont(pixelFont(lbl, 14));
        lbl->setFixedHeight(24);
        grid->addWidget(lbl, 0, i);
        edits[i] = Tagged(new QLineEdit(row), tags[i]);
        edits[i]->setFixedHeight(TouchScroll::kMinTargetPx);
        edits[i]->setMinimumWidth(TouchScroll::kMinTargetPx);
        grid->addWidget(edits[i], 1, i);
        grid->setColumnStretch(i, 1);
        // None of the three captions contains "дел", so none of them takes mils.
        AttachNumericFilter(edits[i], labels[i]);
    }
    // The base fields are kept only in these pointers, not in FInputEdits. The window collects
    // them separately under BaseX, BaseY and BaseH.
    FBaseXEdit = edits[0];
    FBaseYEdit = edits[1];
    FBaseHEdit = edits[2];
    FInputContainers.append(row);
}

void TInputBuilder::AddTrenchGroup(int i)
{
    // Five columns, each as wide as its caption at a readable size and at least a fingertip;
    // when they do not fit the window the group scrolls sideways instead of shrinking.
    constexpr int kCaptionPx = 13, kCaptionH = 20, kGap = 2, kColumnGap = 6;
    constexpr int kFieldH = TouchScroll::kMinTargetPx;
    QWidget *row = NewRow(kCaptionH + kGap + kFieldH + 20, 8);
    // Keys look like "G2_Alpha" for group 2. The row stores the group number under the tag
    // property.
    row->setProperty(kTag, i);
    auto *l = new QVBoxLayout(row);
    l->setContentsMargins(20, 8, 20, 0);
    l->setSpacing(0);
    auto *across = new QScrollArea(row);
    across->setFrameShape(QFrame::NoFrame);
    // Not resizable, so the inner widget keeps its width and the strip scrolls instead of
    // squeezing the columns.
    across->setWidgetResizable(false);
    across->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    across->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    across->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    TouchScroll::Enable(across);
    across->setProperty(kSideways, true);
    // Wheel events arrive at the viewport; the filter passes vertical turns to the form.
    across->viewport()->installEventFilter(this);
    l->addWidget(across);
    auto *inner = new QWidget;
    struct Col { const char *caption; int w; const char *key; };
    static const Col cols[5] = {{"Д, м", 64, "D"}, {"М, дел", 64, "M"}, {"α, дел", 64, "Alpha"},
                                {"Фронт, дел", 72, "Front"}, {"Глуб, м", 72, "Depth"}};
    int x = 0;
    for (const Col &c : cols) {
        const QString caption = QString::fromUtf8(c.caption);
        // Each column is as wide as its caption plus 8 px, but never narrower than its minimum.
        const int w = std::max(c.w, QFontMetrics(pixelFont(inner, kCaptionPx)).horizontalAdvance(caption) + 8);
        QLineEdit *edit = PlacedField(inner, caption, {x, 0, w, kCaptionH}, kCaptionPx, {x, kCaptionH + kGap, w, kFieldH},
                                      QStringLiteral("G%1_").arg(i) + QString::fromLatin1(c.key));
        // Depth is disabled, unfiltered and read-only, but it keeps its tag and stays in
        // FInputEdits, so its text is still saved and collected as it stands.
        if (qstrcmp(c.key, "Depth") == 0) {
            edit->setEnabled(false);
            edit->setReadOnly(true);
            edit->setStyleSheet(QStringLiteral("color: #808080;"));
        } else {
            AttachNumericFilter(edit, QStringLiteral("%1 (траншея %2)").arg(caption).arg(i));
        }
        FInputEdits.append(edit);
        x += w + kColumnGap;
    }
    // With every column at its minimum, the width is 64 + 64 + 64 + 72 + 72 plus four 6 px gaps,
    // which is 360 px.
    inner->resize(x - kColumnGap, kCaptionH + kGap + kFieldH);
    across->setWidget(inner);
    // Groups go to FGroups, not FInputContainers, and ClearGroups deletes them.
    FGroups.append(row);
}

QComboBox *TInputBuilder::AddSelectorRow(const QString &label, const QString &tag)
{
    QWidget *row = NewRow(24 + 4 + TouchScroll::kMinTargetPx, 8);
    QLabel *lbl = nullptr;
    QVBoxLayout *l = CaptionedLayout(row, label, lbl);
    lbl->setFixedHeight(24);
    auto *combo = Tagged(new QComboBox(row), tag);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    l->addWidget(combo, 1);
    FInputContainers.append(row);
    return combo;
}

void TInputBuilder::AddCoordTransformBlock()
{
    AddInfoLabel(QStringLiteral("Преобразование координат между различными системами"));
    // A plain row that the coordinate fields are placed in by hand. It comes before the four
    // selectors, so the fields appear above them.
    FCoordInputLayout = NewRow(150, 8);
    FCoordInputLayout->setObjectName(QStringLiteral("CoordInputLayout"));
    FInputContainers.append(FCoordInputLayout);

    const QStringList systems = {QStringLiteral("WGS84"), QStringLiteral("СК-42")};
    FSourceCombo = AddSelectorRow(QStringLiteral("Исходная система координат:"), QStringLiteral("SourceSystem"));
    FSourceCombo->addItems(systems);
    // The defaults convert from WGS84 to СК-42. Items are added before the signals are connected,
    // so no handler runs while they are filled.
    FSourceCombo->setCurrentIndex(0);
    FSourceFormatCombo = AddSelectorRow(QStringLiteral("Формат исходных координат:"), QStringLiteral("SourceFormat"));
    FTargetCombo = AddSelectorRow(QStringLiteral("Целевая система координат:"), QStringLiteral("TargetSystem"));
    FTargetCombo->addItems(systems);
    FTargetCombo->setCurrentIndex(1);
    FTargetFormatCombo = AddSelectorRow(QStringLiteral("Формат целевых координат:"), QStringLiteral("TargetFormat"));
    connect(FSourceCombo, &QComboBox::currentIndexChanged, this, &TInputBuilder::SourceSystemChange);
    connect(FSourceFormatCombo, &QComboBox::currentIndexChanged, this, &TInputBuilder::SourceFormatChange);
    connect(FTargetCombo, &QComboBox::currentIndexChanged, this, &TInputBuilder::TargetSystemChange);
    // Both fills are called once here, because the connections above missed the initial selection.
    FillSourceFormats();
    FillTargetFormats();
}

// Every system other than "WGS84" has only the metre format.
static QStringList FormatsOf(const QString &system)
{
    if (system == QLatin1String("WGS84"))
        return {QStringLiteral("Градусы (десятичные)"), QStringLiteral("Градусы-минуты-секунды"), QStringLiteral("Радианы")};
    return {QStringLiteral("Метры")};
}

void TInputBuilder::FillSourceFormats()
{
    if (!FSourceCombo || !FSourceFormatCombo)
        return;
    {
        // Blocks SourceFormatChange while the list is refilled, so the coordinate fields are
        // rebuilt once, below, rather than on every change to the list.
        const QSignalBlocker block(FSourceFormatCombo);
        FSourceFormatCombo->clear();
        FSourceFormatCombo->addItems(FormatsOf(FSourceCombo->currentText()));
        FSourceFormatCombo->setCurrentIndex(0);
    }
    RebuildCoordInputs();
}

void TInputBuilder::FillTargetFormats()
{
    if (!FTargetCombo || !FTargetFormatCombo)
        return;
    // Not blocked: the target format selector has no connected handler.
    FTargetFormatCombo->clear();
    FTargetFormatCombo->addItems(FormatsOf(FTargetCombo->currentText()));
    FTargetFormatCombo->setCurrentIndex(0);
}

void TInputBuilder::RebuildCoordInputs()
{
    if (!FSourceCombo || !FSourceFormatCombo || !FCoordInputLayout)
        return;
    for (int i = 0; i < 3; ++i) {
        // Deleting a null pointer does nothing, so the first build after a clear is fine.
        delete FCoordLabels[i];
        delete FCoordInputs[i];
        FCoordLabels[i] = nullptr;
        FCoordInputs[i] = nullptr;
    }
    const QString sys = FSourceCombo->currentText();
    const QString fmt = FSourceFormatCombo->currentText();
    QStringList labels;
    if (sys == QLatin1String("WGS84")) {
        if (fmt == QStringLiteral("Градусы (десятичные)"))
            labels = {QStringLiteral("Широта (°)"), QStringLiteral("Долгота (°)"), QStringLiteral("Высота (м)")};
        else if (fmt == QStringLiteral("Градусы-минуты-секунды"))
            labels = {QStringLiteral("Широта (DMS)"), QStringLiteral("Долгота (DMS)"), QStringLiteral("Высота (м)")};
        else
            labels = {QStringLiteral("Широта (рад)"), QStringLiteral("Долгота (рад)"), QStringLiteral("Высота (м)")};
    } else {
        labels = {QStringLiteral("X (м)"), QStringLiteral("Y (м)"), QStringLiteral("Z (м)")};
    }
    for (int i = 0; i < 3; ++i) {
        QLabel *lbl = nullptr;
        // Rows are 50 px apart. Example for i = 2: the caption sits at y 108, and the field at x
        // 180, y 132, 30 px high.
        QLineEdit *edit = PlacedField(FCoordInputLayout, labels[i], {20, 8 + 50 * i, 150, 24}, 14,
                                      {20 + 160, 8 + 50 * i + 24, 150, 30}, QStringLiteral("Coord%1").arg(i), &lbl);
        // DMS text carries degree, minute and second marks and hemisphere letters, which the
        // numeric filter would cut; it keeps the filter for plain numbers only.
        if (!(sys == QLatin1String("WGS84") && fmt == QStringLiteral("Градусы-минуты-секунды") && i < 2))
            AttachNumericFilter(edit, labels[i]);
        // Widgets added to a parent that is already visible stay hidden until shown.
        lbl->show();
        edit->show();
        FCoordLabels[i] = lbl;
        FCoordInputs[i] = edit;
    }
    // 168 px is three 50 px rows plus 10 and 8 px of margin.
    FCoordInputLayout->setFixedHeight(50 * 3 + 10 + 8);
}

void TInputBuilder::SourceSystemChange() { FillSourceFormats(); }
void TInputBuilder::SourceFormatChange() { RebuildCoordInputs(); }
void TInputBuilder::TargetSystemChange() { FillTargetFormats(); }

void TInputBuilder::ClearGroups()
{
    qDeleteAll(FGroups);
    FGroups.clear();
}

void TInputBuilder::ClearInputPanel()
{
    // The edits belong to these rows and to the groups, so deleting the rows frees them;
    // FInputEdits is only emptied.
    qDeleteAll(FInputContainers);
    FInputContainers.clear();
    qDeleteAll(FStaticLabels);
    FStaticLabels.clear();
    ClearGroups();
    delete FNameRow;
    FNameRow = nullptr;
    // The window's own pointers are set to null through the references. A null FNameEdit is how
    // the window knows the panel was cleared.
    FNameEdit = nullptr;
    FNameLabel = nullptr;
    FBaseXEdit = FBaseYEdit = FBaseHEdit = nullptr;
    FSourceCombo = FSourceFormatCombo = FTargetCombo = FTargetFormatCombo = nullptr;
    FCoordInputLayout = nullptr;
    for (int i = 0; i < 3; ++i) {
        FCoordInputs[i] = nullptr;   // freed with the coordinate area
        FCoordLabels[i] = nullptr;
    }
    FInputEdits.clear();
}

void TInputBuilder::CreateInputFieldsForTask(const QString &taskId, int maxGroups)
{
    ClearInputPanel();
    FTaskID = taskId;
    QWidget *panel = content();
    // Repaints are held off while the rows are added. Resume turns them back on at any exit from
    // this method, including an exception.
    panel->setUpdatesEnabled(false);
    struct Resume {
        QWidget *w;
        ~Resume() { w->setUpdatesEnabled(true); }
    } resume{panel};

    AddNameField();
    const TTaskEntry *task = FindTask(taskId);
    // An unknown task gets only the name row.
    const QStringList seq = task ? task->rows : QStringList();
    for (const QString &item : seq) {
        if (item.startsWith(QStringLiteral("I:"))) {
            AddInfoLabel(item.mid(2));
        } else if (item == QLatin1String("@DT")) {
            AddDateTimeFields();
        } else if (item == QLatin1String("@BASE")) {
            AddBasePointRow();
        } else if (item == QLatin1String("@GROUPS")) {
            // With maxGroups at 0 or below, no trench groups are added.
            for (int g = 1; g <= maxGroups; ++g)
                AddTrenchGroup(g);
        } else if (item == QLatin1String("@COORD")) {
            AddCoordTransformBlock();
        } else if (item.startsWith(QStringLiteral("@PAIRS:"))) {
            // Every key from ExpandPairs becomes a numeric field.
            for (const QString &key : ExpandPairs(item))
                AddInputField(LabelFor(taskId, key), key, true);
        } else {
            AddInputField(LabelFor(taskId, item), item, IsNumericKey(item));
        }
    }
    // Runs after every row has been added, so it reaches all the selectors, including those of the
    // coordinate block. This matches the rule at eventFilter that a wheel turn over a selector
    // that was not entered scrolls the form.
    for (QComboBox *c : panel->findChildren<QComboBox *>())
        TouchScroll::GuardWheel(c);
    for (QAbstractSpinBox *b : panel->findChildren<QAbstractSpinBox *>())
        TouchScroll::GuardWheel(b);
}
