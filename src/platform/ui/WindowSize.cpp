#include "WindowSize.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WindowSize {

void FitToScreen(QWidget *AWindow, QSize AWanted, const QWidget *AOwner)
{
    if (const QScreen *s = AOwner ? AOwner->screen() : QGuiApplication::primaryScreen())
        AWanted = AWanted.boundedTo(s->availableGeometry().size());
    AWindow->resize(AWanted);
}

} // namespace WindowSize
