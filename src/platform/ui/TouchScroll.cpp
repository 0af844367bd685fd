#include "TouchScroll.h"
#include <QAbstractScrollArea>
#include <QScroller>
#include <QScrollerProperties>

namespace TouchScroll {

void Enable(QAbstractScrollArea *area)
{
    QWidget *viewport = area->viewport();
    // On a tablet a finger that nothing takes as touch arrives as a left-button drag, so the
    // mouse gesture serves both the finger and a real mouse.
    QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(viewport);
    QScrollerProperties props = scroller->scrollerProperties();
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
    scroller->setScrollerProperties(props);
}

} // namespace TouchScroll
