#pragma once
// Sizes and scrolling of the windows made for a finger on a tablet.
class QAbstractScrollArea;

namespace TouchScroll {

constexpr int kMinTargetPx = 44;   // the smallest height (and width) of anything to be tapped
constexpr int kMinTextPx = 11;     // no text is drawn smaller

// Lets a scroll area follow a finger drawn across it, and a mouse dragged with its left button:
// kinetic scrolling that glides on after a flick, without overshooting the ends. A press that
// turns into a drag never reaches the area's contents as a click.
void Enable(QAbstractScrollArea *area);

} // namespace TouchScroll
