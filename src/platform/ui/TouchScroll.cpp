/*
 * Builds the touch-friendly pieces of the dialogs: kinetic scroll areas, scroll forms, guarded
 * selectors and grids. One shared TWheelGuard filter sends wheel turns from unfocused selectors to
 * PassWheelToScrollArea, which replays them on the viewport of the nearest enclosing scroll area.
 * ScrollColumn builds on ScrollForm, which builds on ScrollBox, which builds on Enable.
 */
#include "TouchScroll.h"
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QWheelEvent>
#include <QScrollArea>
#include <QScroller>
#include <QScrollerProperties>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Event filter that takes wheel events away from a selector that does not have focus.
class TWheelGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        // A focused selector keeps the wheel, so once entered it changes by the wheel as usual.
        if (!w || w->hasFocus())
            return false;
        TouchScroll::PassWheelToScrollArea(w, static_cast<QWheelEvent *>(event));
        // Returning true consumes the event, so the selector itself never sees the turn.
        event->accept();
        return true;
    }
};

} // namespace

namespace TouchScroll {

void GuardWheel(QWidget *selector)
{
    // One guard serves every selector. It is parented to the application, and the QPointer lets it
    // be created again if it has been destroyed.
    static QPointer<TWheelGuard> guard;
    if (!guard)
        guard = new TWheelGuard(QCoreApplication::instance());
    // StrongFocus gives focus by click or Tab but not by wheel, so a wheel turn alone never enters
    // the selector.
    selector->setFocusPolicy(Qt::StrongFocus);
    selector->installEventFilter(guard);
}

void PassWheelToScrollArea(QWidget *from, const QWheelEvent *we)
{
    QWidget *area = from->parentWidget();
    // Climbs the parent chain to the first scroll area. The search starts at the parent, so `from`
    // itself is skipped even if it is a scroll area.
    while (area && !qobject_cast<QAbstractScrollArea *>(area))
        area = area->parentWidget();
    auto *scroll = qobject_cast<QAbstractScrollArea *>(area);
    if (!scroll)
        return;
    QWidget *viewport = scroll->viewport();
    // The position is mapped into viewport coordinates; deltas, phase and source are copied
    // unchanged.
    QWheelEvent passed(viewport->mapFromGlobal(we->globalPosition()), we->globalPosition(), we->pixelDelta(),
                       we->angleDelta(), we->buttons(), we->modifiers(), we->phase(), we->inverted(), we->source());
    QCoreApplication::sendEvent(viewport, &passed);
}

void Enable(QAbstractScrollArea *area)
{
    QWidget *viewport = area->viewport();
    // On a tablet a finger that nothing takes as touch arrives as a left-button drag, so the
    // mouse gesture serves both the finger and a real mouse.
    QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(viewport);
    QScrollerProperties props = scroller->scrollerProperties();
    // Overshoot is switched off on both axes so content stops at its ends instead of bouncing.
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
    scroller->setScrollerProperties(props);
}

QScrollArea *ScrollBox(QWidget *parent)
{
    auto *box = new QScrollArea(parent);
    box->setObjectName(QStringLiteral("FScrollBox"));
    // With a resizable widget and no horizontal bar, the content always has the box's width.
    box->setWidgetResizable(true);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box->setFrameShape(QFrame::NoFrame);
    Enable(box);
    return box;
}

TScrollForm ScrollForm(QWidget *AWindow)
{
    TScrollForm form;
    form.Outer = new QVBoxLayout(AWindow);
    form.Outer->setContentsMargins(0, 0, 0, 0);
    form.Outer->setSpacing(0);
    form.Box = ScrollBox(AWindow);
    form.Outer->addWidget(form.Box, 1);
    // Content has no parent until setWidget hands it to the box.
    form.Content = new QWidget;
    form.Box->setWidget(form.Content);
    return form;
}

TScrollForm ScrollColumn(QWidget *AWindow, int APadding, int ASpacing)
{
    TScrollForm form = ScrollForm(AWindow);
    form.Column = new QVBoxLayout(form.Content);
    form.Column->setContentsMargins(APadding, APadding, APadding, APadding);
    form.Column->setSpacing(ASpacing);
    return form;
}

QComboBox *Selector(QWidget *AParent, const QString &AName)
{
    // Tall gives the selector at least the 44-px tap height before the other settings.
    auto *c = Tall(new QComboBox(AParent));
    c->setObjectName(AName);
    GuardWheel(c);
    // a long entry does not widen the window beyond 360 px
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Sizes the box for about 8 characters, whatever the entries' length.
    c->setMinimumContentsLength(8);
    return c;
}

QTableWidget *Grid(QWidget *AParent, const QString &AName)
{
    auto *g = new QTableWidget(AParent);
    g->setObjectName(AName);
    // No cell is editable; a tap selects the whole row.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    g->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Each row defaults to kMinTargetPx high, so a fingertip can hit it.
    g->verticalHeader()->setDefaultSectionSize(kMinTargetPx);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Enable(g);
    return g;
}

QFont PixelFont(QFont AFont, int APx, bool ABold)
{
    // A pixel size makes the text the same number of pixels at any screen scaling.
    AFont.setPixelSize(APx);
    AFont.setBold(ABold);
    return AFont;
}

} // namespace TouchScroll
