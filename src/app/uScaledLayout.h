#pragma once
#include <QHash>
#include <QRect>
#include <QWidget>

// A panel with a design size whose children are placed in design units: when the panel is
// resized every child's position, size and font scale with it, so a form drawn for 410 × 650
// looks the same at any window size.
class TScaledLayout : public QWidget
{
    Q_OBJECT
public:
    TScaledLayout(const QSize &designSize, QWidget *parent = nullptr);
    ~TScaledLayout() override;
    // Places a child at a rectangle in design units; fontPx is its font size in design pixels
    // (0 keeps the style's size, scaled from the size the widget had when it was placed).
    void place(QWidget *child, const QRect &designRect, double fontPx = 0);
    QSize designSize() const { return FDesignSize; }
    double scaleX() const { return FScaleX; }
    double scaleY() const { return FScaleY; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Placed { QRect rect; double fontPx; };
    void apply(QWidget *child, const Placed &p);
    QSize FDesignSize;
    QHash<QWidget *, Placed> FPlaced;
    double FScaleX = 1.0, FScaleY = 1.0;
};
