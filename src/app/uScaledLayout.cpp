/*
 * A panel that stores each placed child's design rectangle and design font size in FPlaced and, on
 * each resize, sets every child's geometry and pixel font from the ratios of the new size to the
 * design size; a destroyed child leaves the table through its destroyed signal.
 */
#include "uScaledLayout.h"
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

TScaledLayout::TScaledLayout(const QSize &designSize, QWidget *parent)
    : QWidget(parent), FDesignSize(designSize)
{
}

TScaledLayout::~TScaledLayout()
{
    // children outlive this part of the destruction: stop listening to them first
    for (auto it = FPlaced.cbegin(); it != FPlaced.cend(); ++it)
        disconnect(it.key(), nullptr, this, nullptr);
}

void TScaledLayout::place(QWidget *child, const QRect &designRect, double fontPx)
{
    if (fontPx <= 0) {
        const QFont f = child->font();
        // With no size given, the child's pixel size is kept, or its point size at 96 per inch: 12
        // pt gives 16 px.
        fontPx = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * 96.0 / 72.0;
    }
    FPlaced.insert(child, {designRect, fontPx});
    QObject::connect(child, &QObject::destroyed, this, [this, child] { FPlaced.remove(child); });
    // Applied at once with the current scale, so a child placed after a resize is right before the
    // next one.
    apply(child, FPlaced.value(child));
}

void TScaledLayout::apply(QWidget *child, const Placed &p)
{
    const QRect r(qRound(p.rect.x() * FScaleX), qRound(p.rect.y() * FScaleY),
                  qRound(p.rect.width() * FScaleX), qRound(p.rect.height() * FScaleY));
    child->setGeometry(r);
    QFont f = child->font();
    // The font follows the smaller ratio, rounded and at least 1 px: 16 px at scales 1.5 and 0.8
    // gives 13 px.
    f.setPixelSize(std::max(1, int(std::lround(p.fontPx * std::min(FScaleX, FScaleY)))));
    child->setFont(f);
}

void TScaledLayout::resizeEvent(QResizeEvent *event)
{
    // A window 820 wide on a 410-wide design gives a horizontal scale of 2.0.
    FScaleX = double(event->size().width()) / FDesignSize.width();
    FScaleY = double(event->size().height()) / FDesignSize.height();
    for (auto it = FPlaced.cbegin(); it != FPlaced.cend(); ++it)
        apply(it.key(), it.value());
    QWidget::resizeEvent(event);
}
