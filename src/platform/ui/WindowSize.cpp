/*
 * Gives a window its design client size, bounded by the screen, and keeps the frame inside the
 * available area. Place does the sizing and centring. FitAndCentre calls Place at once and, for a
 * hidden window, leaves one TFitOnFirstShow child that repeats Place on the first Show if nothing
 * changed the geometry meanwhile. Only after that Show does FrameMargins give the platform's frame
 * instead of an estimate.
 */
#include "WindowSize.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace WindowSize {

namespace {

constexpr int kMinTitleEstimatePx = 32;
constexpr int kMinBorderEstimatePx = 8;

// The owner's screen comes first, then the window's, then the primary screen.
const QScreen *ScreenOf(const QWidget *AWindow, const QWidget *AOwner)
{
    if (AOwner && AOwner->screen())
        return AOwner->screen();
    if (AWindow->screen())
        return AWindow->screen();
    return QGuiApplication::primaryScreen();
}

QRect Place(QWidget *AWindow, QSize ADesign, const QWidget *AOwner)
{
    const QScreen *screen = ScreenOf(AWindow, AOwner);
    // Without any screen the window just takes its design size.
    if (!screen) {
        AWindow->resize(ADesign);
        return AWindow->geometry();
    }
    const QRect avail = screen->availableGeometry();
    const QMargins frame = FrameMargins(AWindow);
    // Example: an available area of 1280×720 with the estimated 8/32/8/8 frame gives room of
    // 1264×680.
    const QSize room(avail.width() - frame.left() - frame.right(), avail.height() - frame.top() - frame.bottom());
    // a minimum size the content insists on wins over the screen; the test of the windows shows it
    const QSize client = ADesign.boundedTo(room).expandedTo(AWindow->minimumSize()).boundedTo(AWindow->maximumSize());
    QRect outer(QPoint(0, 0), client.grownBy(frame));
    const QWidget *over = AOwner ? AOwner->window() : nullptr;
    // Centres over the owner's window only when it is shown and is not the window itself.
    outer.moveCenter(over && over->isVisible() && over != AWindow ? over->frameGeometry().center() : avail.center());
    // inside the available area, the top left corner first when the window is larger than the area
    outer.moveLeft(std::max(avail.left(), std::min(outer.left(), avail.right() + 1 - outer.width())));
    outer.moveTop(std::max(avail.top(), std::min(outer.top(), avail.bottom() + 1 - outer.height())));
    // The frame rectangle is turned back into client geometry, which is what setGeometry takes.
    AWindow->setGeometry(outer.marginsRemoved(frame));
    return AWindow->geometry();
}

// Fits the window once more as it is first shown: only then does the platform know its frame. A
// window its caller has sized or moved since is left as the caller wants it.
class TFitOnFirstShow : public QObject
{
public:
    TFitOnFirstShow(QWidget *AWindow, QSize ADesign, const QWidget *AOwner, QRect APlaced)
        : QObject(AWindow), FDesign(ADesign), FOwner(AOwner), FPlaced(APlaced)
    {
        setObjectName(QStringLiteral("kvFitOnFirstShow"));
        AWindow->installEventFilter(this);
    }
    void Reset(QSize ADesign, const QWidget *AOwner, QRect APlaced)
    {
        FDesign = ADesign;
        FOwner = AOwner;
        FPlaced = APlaced;
    }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        // Reacts only to Show on the window it belongs to; the filter is removed at once, so this
        // runs a single time.
        if (AEvent->type() == QEvent::Show && AWatched == parent()) {
            auto *window = static_cast<QWidget *>(AWatched);
            window->removeEventFilter(this);
            // A geometry that differs from FPlaced means the caller has resized or moved the
            // window, so it is left alone.
            if (window->geometry() == FPlaced)
                Place(window, FDesign, FOwner.data());
            deleteLater();
        }
        return false;
    }

private:
    QSize FDesign;
    QPointer<const QWidget> FOwner;
    QRect FPlaced;
};

} // namespace

QMargins FrameMargins(const QWidget *AWindow)
{
    // Once a native window exists, the platform reports the real frame.
    if (const QWindow *handle = AWindow->windowHandle(); handle && handle->handle())
        return handle->frameMargins();
    // A frameless window has no frame to allow for.
    if (AWindow->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    const QStyle *style = AWindow->style();
    const int border = std::max(kMinBorderEstimatePx, style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, AWindow));
    // The title estimate includes one border. Example: a style title height of 20 and a border of
    // 8 give 28, raised to 32.
    const int title = std::max(kMinTitleEstimatePx, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, AWindow) + border);
    return QMargins(border, title, border, border);
}

void FitAndCentre(QWidget *AWindow, QSize ADesign, const QWidget *AOwner)
{
    const QRect placed = Place(AWindow, ADesign, AOwner);
    // An already visible window has had its first Show, so no later refit is scheduled.
    if (AWindow->isVisible())
        return;
    // A second call before the first Show updates the pending fitter rather than adding another,
    // so only one refit happens.
    if (QObject *pending = AWindow->findChild<QObject *>(QStringLiteral("kvFitOnFirstShow"), Qt::FindDirectChildrenOnly))
        static_cast<TFitOnFirstShow *>(pending)->Reset(ADesign, AOwner, placed);
    else
        new TFitOnFirstShow(AWindow, ADesign, AOwner, placed);
}

} // namespace WindowSize
