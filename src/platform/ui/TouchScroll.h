#pragma once
// Sizes, fonts and scrolling of the windows made for a finger on a tablet: the one home of the
// touch sizes, the pixel font and the swipe-scrolled form every dialog is built on.
#include <QFont>

class QAbstractScrollArea;
class QComboBox;
class QScrollArea;
class QTableWidget;
class QVBoxLayout;
class QWheelEvent;
class QWidget;

namespace TouchScroll {

constexpr int kMinTargetPx = 44;   // the smallest height (and width) of anything to be tapped
constexpr int kMinTextPx = 11;     // no text is drawn smaller
constexpr int kFieldHeightPx = 52; // a text field of the dialogs built for a finger
constexpr int kFieldFontPx = 18;   // and the text typed into it

// The font at a size in pixels (whatever the screen's scaling), bold or not.
QFont PixelFont(QFont AFont, int APx, bool ABold = false);

// The widget, at least as tall as a finger needs.
template <class W>
W *Tall(W *AWidget)
{
    AWidget->setMinimumHeight(kMinTargetPx);
    return AWidget;
}

// Lets a scroll area follow a finger drawn across it, and a mouse dragged with its left button:
// kinetic scrolling that glides on after a flick, without overshooting the ends. A press that
// turns into a drag never reaches the area's contents as a click.
void Enable(QAbstractScrollArea *area);

// A vertical scroll box for a window's fields: its content follows the box's width (no sideways
// scrolling), no frame, swipe scrolling as Enable gives it. The caller sets the content widget.
QScrollArea *ScrollBox(QWidget *parent);

// A window whose fields scroll: a ScrollBox filling AWindow edge to edge (its layout Outer, where
// a row of buttons may follow below the box) around the content widget; with a column, the
// content's vertical layout with the given padding and spacing (the caller sets a layout of its
// own on Content otherwise).
struct TScrollForm
{
    QVBoxLayout *Outer = nullptr;
    QScrollArea *Box = nullptr;
    QWidget *Content = nullptr;
    QVBoxLayout *Column = nullptr;
};
TScrollForm ScrollForm(QWidget *AWindow);
TScrollForm ScrollColumn(QWidget *AWindow, int APadding, int ASpacing);

// A selector (drop-down list, spin box) changes by the mouse wheel only once the user has entered
// it (click or Tab); otherwise the wheel goes to the scroll area around it, which scrolls, so a
// turn of the wheel over a form never changes a choice under the pointer.
void GuardWheel(QWidget *selector);

// A drop-down list a finger can use: tall enough, its wheel guarded (GuardWheel), and never wider
// than a 360-px window needs because of a long entry. AName becomes its object name.
QComboBox *Selector(QWidget *AParent, const QString &AName);

// A read-only table a finger scrolls and picks rows from: one row chosen at a time, rows a
// fingertip high, no row numbers, columns as wide as their header and cells, scrolled by the pixel
// and by swiping. AName becomes its object name; the caller sets columns and height.
QTableWidget *Grid(QWidget *AParent, const QString &AName);

// Hands a wheel turn over `from` to the nearest scroll area that holds it (Qt passes a wheel event
// that was not accepted on to the parents only when it came from the system). Nothing happens
// when no scroll area holds it.
void PassWheelToScrollArea(QWidget *from, const QWheelEvent *we);

} // namespace TouchScroll
