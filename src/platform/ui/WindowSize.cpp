#include "WindowSize.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WindowSize {

namespace {

const QScreen *ScreenOf(const QWidget *AOwner)
{
    return AOwner ? AOwner->screen() : QGuiApplication::primaryScreen();
}

} // namespace

void FitToScreen(QWidget *AWindow, QSize AWanted, const QWidget *AOwner)
{
    if (const QScreen *s = ScreenOf(AOwner))
        AWanted = AWanted.boundedTo(s->availableGeometry().size());
    AWindow->resize(AWanted);
}

void FitAndCentre(QWidget *AWindow, QSize AWanted, const QWidget *AOwner)
{
    FitToScreen(AWindow, AWanted, AOwner);
    if (const QScreen *s = ScreenOf(AOwner)) {
        QRect r = AWindow->frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        AWindow->move(r.topLeft());
    }
}

} // namespace WindowSize
