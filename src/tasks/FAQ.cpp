#include "FAQ.h"
#include "FormDesign.h"
#include "TaskInfo.h"
#include "TouchScroll.h"
#include "WindowSize.h"

#include <QAbstractItemView>
#include <algorithm>
#include <iterator>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QScroller>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace {

constexpr int kBodyPx = 14;          // text of the answers and of the list
constexpr int kMinTextPx = TouchScroll::kMinTextPx;
constexpr int kMinItemHeight = TouchScroll::kMinTargetPx;   // list entries large enough for a finger
constexpr int kLongTapMs = 600;
constexpr int kTapSlop = 10;         // pointer travel (px) that turns a press into a pan

bool isBoxDrawing(QChar c)
{
    return c.unicode() >= 0x2500 && c.unicode() <= 0x257F;
}

bool hasBoxDrawing(const QString &line)
{
    return std::any_of(line.begin(), line.end(), isBoxDrawing);
}

bool isDivider(const QString &line)
{
    return !line.isEmpty() && std::all_of(line.begin(), line.end(), [](QChar c) { return c == QChar(0x2550); });
}

// List entries that wrap onto several lines and are never lower than a fingertip.
// The popup is as wide as the list box itself, so the entries wrap inside it.
class TTopicDelegate : public QStyledItemDelegate
{
public:
    TTopicDelegate(QComboBox *combo, QObject *parent) : QStyledItemDelegate(parent), FCombo(combo) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int width = textWidth(option);
        const QRect r = option.fontMetrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap,
                                                        index.data().toString());
        return QSize(width, std::max(kMinItemHeight, r.height() + 2 * kPad));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        painter->save();
        const bool selected = opt.state & QStyle::State_Selected;
        painter->setPen(opt.palette.color(QPalette::Normal, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(opt.font);
        painter->drawText(opt.rect.adjusted(kPad, kPad, -kPad, -kPad), Qt::TextWordWrap | Qt::AlignVCenter | Qt::AlignLeft, text);
        painter->restore();
    }

private:
    static constexpr int kPad = 6;
    int textWidth(const QStyleOptionViewItem &option) const
    {
        // room left in the popup beside its frame and vertical scroll bar
        const int scrollBar = FCombo ? FCombo->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
        const int w = FCombo ? FCombo->width() - scrollBar - 4 : option.rect.width();
        return std::max(100, w - 2 * kPad);
    }
    QPointer<QComboBox> FCombo;
};

// A drop-down list whose popup never grows wider than the list box: long questions wrap
// instead of running off a narrow window.
class TTopicCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        QComboBox::showPopup();
        QWidget *popup = view()->window();
        if (popup && popup != window() && popup->width() != width()) {
            popup->resize(width(), popup->height());
            popup->move(mapToGlobal(QPoint(0, 0)).x(), popup->y());
        }
    }
};

struct TTopic
{
    const char *entry;
    const char *file;
};

const TTopic kTopics[] = {
    {"1. Кто такой начальник контрольной группы и зачем он нужен?", "01"},
    {"2. Основные обязанности начальника контрольной группы", "02"},
    {"3. Алгоритм работы начальника контрольной группы (поэтапно)", "03"},
    {"4. Требования безопасности на ТУ и роль начальника КГ", "04"},
    {"5. Что делает начальник КГ ДО начала ТУ", "05"},
    {"6. Что делает начальник КГ В ХОДЕ ТУ", "06"},
    {"7. Типичные ошибки и нарушения (с подробными примерами)", "07"},
    {"8. Топогеодезическая привязка (ТГП) — нормы и порядок (Приложение 6)", "08"},
    {"9. Порядок выполнения огневой задачи (полный алгоритм стрельбы)", "09"},
    {"10. Нормы отклонений точности огня (Приложение 9)", "10"},
    {"11. Нормы времени выполнения огневых задач (Приложение 8)", "11"},
    {"12. Нормы расхода снарядов на пристрелку (Приложение 10)", "12"},
    {"13. Улучшенные примеры карточек контроля", "13"},
    {"14. Структура карточки оценки ТУ (Приложение 5)", "14"},
    {"15. Документы ТУ, контрольных и комплексных занятий — разница и содержание", "15"},
    {"16. Чем отличается контрольное занятие от тактического учения", "16"},
    {"17. Как правильно заполнять карточки контроля (рекомендации)", "17"},
    {"18. Полная справка по начальнику контрольной группы", "18"},
};

} // namespace

const QStringList &Tfaqs::Topics()
{
    static const QStringList topics = [] {
        QStringList l;
        for (const TTopic &t : kTopics)
            l << QString::fromUtf8(t.entry);
        return l;
    }();
    return topics;
}

QString Tfaqs::Answer(int index)
{
    if (index < 0 || index >= int(std::size(kTopics)))
        return {};
    return LoadCrLfText(QStringLiteral(":/faq/%1.txt").arg(QLatin1String(kTopics[index].file)));
}

QString Tfaqs::Prompt()
{
    return QStringLiteral("Выберите вопрос в списке выше, чтобы получить максимально подробный профессиональный ответ.");
}

Tfaqs::Tfaqs(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Справка"));
    WindowSize::FitAndCentre(this, kFormDesignSize, parent);

    lblInfo1 = new QWidget(this);
    lblInfo1->setObjectName(QStringLiteral("lblInfo1"));

    QFont body = font();
    body.setPixelSize(kBodyPx);

    cbb1 = new TTopicCombo(lblInfo1);
    cbb1->setObjectName(QStringLiteral("cbb1"));
    cbb1->setFont(body);
    auto *list = new QListView(cbb1);
    list->setWordWrap(true);
    list->setUniformItemSizes(false);
    list->setTextElideMode(Qt::ElideNone);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setItemDelegate(new TTopicDelegate(cbb1, list));
    list->setFont(body);
    cbb1->setView(list);
    cbb1->setMaxVisibleItems(9);
    QScroller::grabGesture(list->viewport(), QScroller::TouchGesture);

    mmo1 = new QTextEdit(lblInfo1);
    mmo1->setObjectName(QStringLiteral("mmo1"));
    mmo1->setFont(body);
    mmo1->setReadOnly(true);
    mmo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    mmo1->setLineWrapMode(QTextEdit::WidgetWidth);
    mmo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mmo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);   // steady width: the fitted lines never re-wrap
    // the box-drawn cards keep a readable size and scroll sideways on a narrow window
    mmo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // pan with a finger (or a dragged mouse); double tap selects a word as usual; a long tap
    // opens the copy menu
    TouchScroll::Enable(mmo1);
    mmo1->viewport()->installEventFilter(this);
    FLongTapTimer = new QTimer(this);
    FLongTapTimer->setObjectName(QStringLiteral("LongTapTimer"));
    FLongTapTimer->setSingleShot(true);
    FLongTapTimer->setInterval(kLongTapMs);
    connect(FLongTapTimer, &QTimer::timeout, this, &Tfaqs::LongTapFire);

    connect(cbb1, &QComboBox::currentIndexChanged, this, &Tfaqs::cbb1Change);
    FormCreate();
}

void Tfaqs::FormCreate()
{
    const QSignalBlocker block(cbb1);
    cbb1->addItems(Topics());
    cbb1->setCurrentIndex(-1);
    ShowText(Prompt());
}

void Tfaqs::cbb1Change()
{
    mmo1->clear();
    const int i = cbb1->currentIndex();
    ShowText(i >= 0 && i < int(std::size(kTopics)) ? Answer(i) : QString());
}

void Tfaqs::ShowText(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    mmo1->setPlainText(shown);
    FFittedWidth = -1;
    FitWideLines();
    QTextCursor c(mmo1->document());
    c.movePosition(QTextCursor::Start);
    mmo1->setTextCursor(c);
    mmo1->verticalScrollBar()->setValue(0);
    if (QScroller *s = QScroller::scroller(mmo1->viewport()))
        s->stop();
}

void Tfaqs::closeClick()
{
    close();
}

void Tfaqs::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    lblInfo1->setGeometry(0, 0, w, h);
    // design: list at (24, 48) a fingertip high, text area 12 px below it down to 33 px above
    // the bottom, 369 px wide in a 410 × 650 window
    const int innerW = std::max(120, w - 41);
    const int listH = TouchScroll::kMinTargetPx;
    cbb1->setGeometry(24, 48, innerW, listH);
    mmo1->setGeometry(24, 60 + listH, innerW, std::max(100, h - 93 - listH));
    FitWideLines();
}

// The font of the box-drawn cards: the first family of a short list that the font system really
// has and confirms to be fixed-pitch, else the system's fixed font. A family that only claims to
// be monospaced (some "Mono" families report otherwise) would break the cards' vertical rules.
QFont Tfaqs::CardFont()
{
    static const char *const families[] = {"DejaVu Sans Mono", "Liberation Mono", "Consolas", "Courier New",
                                           "Cascadia Mono", "Lucida Console"};
    for (const char *family : families) {
        QFont f(QString::fromLatin1(family));
        f.setStyleHint(QFont::TypeWriter);
        const QFontInfo info(f);
        if (info.fixedPitch() && info.family().compare(f.family(), Qt::CaseInsensitive) == 0)
            return f;
    }
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

void Tfaqs::FitWideLines()
{
    QTextDocument *doc = mmo1->document();
    const int avail = mmo1->viewport()->width() - int(2 * doc->documentMargin()) - 4;
    if (avail <= 0 || avail == FFittedWidth)
        return;
    FFittedWidth = avail;

    const QFont mono = CardFont();
    // the largest size from the body size down to the smallest readable one at which the widest
    // line fits; the smallest readable size when none does
    auto fittedPx = [&](const QStringList &lines) {
        QFont f = mono;
        for (int px = kBodyPx; px > kMinTextPx; --px) {
            f.setPixelSize(px);
            const QFontMetricsF fm(f);
            qreal widest = 0;
            for (const QString &l : lines)
                widest = std::max(widest, fm.horizontalAdvance(l));
            if (widest <= avail)
                return px;
        }
        return kMinTextPx;
    };

    QList<QTextBlock> dividers, cards;
    QStringList dividerText, cardText;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString t = b.text();
        if (isDivider(t)) {
            dividers << b;
            dividerText << t;
        } else if (hasBoxDrawing(t)) {
            cards << b;
            cardText << t;
        }
    }
    // A divider is one drawn rule: when it is still too long at the smallest size its strokes
    // are drawn closer together. A card keeps its size and scrolls sideways instead.
    auto apply = [&](const QList<QTextBlock> &blocks, const QFont &f, bool scrollSideways) {
        QTextCharFormat fmt;
        fmt.setFont(f);
        QTextBlockFormat blockFmt;
        blockFmt.setNonBreakableLines(scrollSideways);
        for (const QTextBlock &b : blocks) {
            QTextCursor c(b);
            c.mergeBlockFormat(blockFmt);
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            c.setCharFormat(fmt);
        }
    };
    const int scroll = mmo1->verticalScrollBar()->value();
    if (!dividers.isEmpty()) {
        QFont f = mono;
        f.setPixelSize(fittedPx(dividerText));
        qreal widest = 0;
        int chars = 1;
        for (const QString &l : dividerText) {
            widest = std::max(widest, QFontMetricsF(f).horizontalAdvance(l));
            chars = std::max(chars, int(l.size()));
        }
        if (widest > avail)
            f.setLetterSpacing(QFont::AbsoluteSpacing, (avail - widest) / chars);
        apply(dividers, f, false);
    }
    if (!cards.isEmpty()) {
        QFont f = mono;
        f.setPixelSize(fittedPx(cardText));
        apply(cards, f, true);
    }
    mmo1->verticalScrollBar()->setValue(scroll);
}

bool Tfaqs::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mmo1->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton) {
                FLongTapPos = me->position().toPoint();
                FLongTapTimer->start();
            }
            break;
        }
        case QEvent::MouseMove: {
            auto *me = static_cast<QMouseEvent *>(event);
            if ((me->position().toPoint() - FLongTapPos).manhattanLength() > kTapSlop)
                FLongTapTimer->stop();
            break;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            FLongTapTimer->stop();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Tfaqs::LongTapFire()
{
    QMenu *menu = mmo1->createStandardContextMenu(FLongTapPos);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mmo1->viewport()->mapToGlobal(FLongTapPos));
}
