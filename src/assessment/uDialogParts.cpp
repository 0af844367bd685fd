/*
 * Builds the dialogs' finger-sized drop-downs of points and rows of buttons. It reads a chosen
 * point back by running the look-up again on the ID stored in the entry.
 */
#include "uDialogParts.h"
#include "TouchScroll.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace DialogParts {

QComboBox *PointCombo(QWidget *parent, const QList<QPair<QString, std::int32_t>> &points, const QString &hint)
{
    auto *c = TouchScroll::Tall(new QComboBox(parent));
    c->setPlaceholderText(hint);
    for (const auto &p : points)
        c->addItem(p.first, p.second);
    // An empty list leaves nothing chosen (index -1), so the hint shows; otherwise the first entry
    // starts selected.
    c->setCurrentIndex(c->count() > 0 ? 0 : -1);
    TouchScroll::GuardWheel(c);
    return c;
}

TChosenPoint ChosenPoint(const QComboBox *combo, const TLookup &lookup)
{
    if (combo->currentIndex() < 0)
        return TChosenPoint::None();
    const int id = combo->currentData().toInt();
    if (id == kNoPoint)
        return TChosenPoint::None();
    TPointRecord p;
    // A missing look-up and a look-up that returns false both count as a point that was chosen but
    // is gone.
    if (lookup && lookup(id, p))
        return TChosenPoint::Found(p);
    return TChosenPoint::Missing();
}

QHBoxLayout *ButtonLine(QWidget *parent, std::initializer_list<std::pair<QPushButton **, QString>> buttons)
{
    auto *row = new QHBoxLayout;
    for (const auto &[button, caption] : buttons) {
        *button = TouchScroll::Tall(new QPushButton(caption, parent));
        row->addWidget(*button);
    }
    return row;
}

} // namespace DialogParts
