#pragma once
// A window's size: what it was designed for, within the screen it opens on.
#include <QSize>

class QWidget;

namespace WindowSize {

// Resizes AWindow to AWanted, bounded by the available area of AOwner's screen (the primary
// screen without an owner).
void FitToScreen(QWidget *AWindow, QSize AWanted, const QWidget *AOwner);

// Resizes AWindow as FitToScreen does and puts it in the middle of that screen's available area.
void FitAndCentre(QWidget *AWindow, QSize AWanted, const QWidget *AOwner);

} // namespace WindowSize
