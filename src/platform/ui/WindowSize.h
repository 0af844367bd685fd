#pragma once
// A window's size and place: what it was designed for, within the screen it opens on.
//
// The client area keeps its design size wherever that fits; on a smaller screen it shrinks to the
// screen's available area less the window's frame, and the window (frame included) always lies
// inside that area, so no button of it is ever beyond an edge. Content that no longer fits the
// shrunk window scrolls (TouchScroll) or scales (the main menu's own layout).
#include <QMargins>
#include <QSize>

class QWidget;

namespace WindowSize {

// The frame (title bar and borders) around AWindow's client area: the platform's own once the
// window exists, and before that an estimate no real frame exceeds: the style's title bar height
// plus a border, never under 32 px, above; the style's frame width, never under 8 px, on the other
// sides (Windows 10/11 put 8 px of resize border around a window and a 31-px caption at 150 %).
QMargins FrameMargins(const QWidget *AWindow);

// Sizes AWindow's client area to ADesign bounded by the available area of the screen (AOwner's,
// the primary screen without an owner) less the frame, and places the whole window inside that
// area: centred over AOwner's window when that is shown, otherwise in the middle of the area.
// When the window is first shown the fit is done once more with the frame the platform gave it,
// unless the caller has resized or moved it in between.
void FitAndCentre(QWidget *AWindow, QSize ADesign, const QWidget *AOwner);

} // namespace WindowSize
