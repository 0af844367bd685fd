#pragma once
// Sizes and scrolling of the windows made for a finger on a tablet.
class QAbstractScrollArea;
class QScrollArea;
class QWheelEvent;
class QWidget;

namespace TouchScroll {

constexpr int kMinTargetPx = 44;   // the smallest height (and width) of anything to be tapped
constexpr int kMinTextPx = 11;     // no text is drawn smaller

// Lets a scroll area follow a finger drawn across it, and a mouse dragged with its left button:
// kinetic scrolling that glides on after a flick, without overshooting the ends. A press that
// turns into a drag never reaches the area's contents as a click.
void Enable(QAbstractScrollArea *area);

// A vertical scroll box for a window's fields: its content follows the box's width (no sideways
// scrolling), no frame, swipe scrolling as Enable gives it. The caller sets the content widget.
QScrollArea *ScrollBox(QWidget *parent);

// A selector (drop-down list, spin box) changes by the mouse wheel only once the user has entered
// it (click or Tab); otherwise the wheel goes to the scroll area around it, which scrolls, so a
// turn of the wheel over a form never changes a choice under the pointer.
void GuardWheel(QWidget *selector);

// Hands a wheel turn over `from` to the nearest scroll area that holds it (Qt passes a wheel event
// that was not accepted on to the parents only when it came from the system). Nothing happens
// when no scroll area holds it.
void PassWheelToScrollArea(QWidget *from, const QWheelEvent *we);

} // namespace TouchScroll
