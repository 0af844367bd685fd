/*
 * Lays out push buttons by hand in one or more lines. relayout measures each button's width hint,
 * finds the fewest lines of near-equal button counts in which the captions fit the inner width,
 * sets the widget's fixed height to match and places every button. It runs after each added
 * button, after each resize and on the events that can change size hints; FBusy keeps it from
 * re-entering while it sets heights and geometries.
 */
#include "ButtonRow.h"
#include "TouchScroll.h"
#include <QEvent>
#include <QPushButton>
#include <algorithm>

TButtonRow::TButtonRow(QWidget *parent, const QMargins &margins, int spacing)
    : QWidget(parent), FMargins(margins), FSpacing(spacing)
{
    // The height is set by relayout, not by a parent layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // One line's height before any button exists; relayout replaces it.
    setFixedHeight(TouchScroll::kMinTargetPx + margins.top() + margins.bottom());
}

QPushButton *TButtonRow::addButton(const QString &caption, int weight)
{
    auto *b = new QPushButton(caption, this);
    // A weight of zero or below counts as 1, so every button takes some of the spare width.
    FEntries.append({b, std::max(1, weight)});
    relayout();
    return b;
}

void TButtonRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool TButtonRow::event(QEvent *event)
{
    // The base class handles the event first, and its result is what this returns.
    const bool done = QWidget::event(event);
    switch (event->type()) {
    case QEvent::LayoutRequest:   // a caption, font or style of a button changed its size hint
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::Show:
        relayout();
        break;
    default:
        break;
    }
    return done;
}

void TButtonRow::relayout()
{
    if (FBusy || FEntries.isEmpty())
        return;
    FBusy = true;
    const int n = int(FEntries.size());
    // Clamped at 0 when the widget is narrower than its margins.
    const int avail = std::max(0, width() - FMargins.left() - FMargins.right());
    QList<int> hint(n);
    for (int i = 0; i < n; ++i) {
        // Polishing first puts the style's padding into the width hint.
        FEntries[i].button->ensurePolished();
        hint[i] = FEntries[i].button->sizeHint().width();
    }
    // the fewest lines of equal length (the first lines one longer) in which every caption fits
    auto split = [n](int lines) {
        QList<int> starts;
        int at = 0;
        for (int l = 0; l < lines; ++l) {
            starts << at;
            at += n / lines + (l < n % lines ? 1 : 0);
        }
        starts << n;
        return starts;
    };
    auto fits = [&](const QList<int> &starts) {
        for (int l = 0; l + 1 < starts.size(); ++l) {
            int need = FSpacing * (starts[l + 1] - starts[l] - 1);
            for (int i = starts[l]; i < starts[l + 1]; ++i)
                need += hint[i];
            if (need > avail)
                return false;
        }
        return true;
    };
    int lines = 1;
    // At most n lines, one button each; at n lines the loop stops even if a caption still does not
    // fit.
    while (lines < n && !fits(split(lines)))
        ++lines;
    const QList<int> starts = split(lines);
    const int lineHeight = std::max(TouchScroll::kMinTargetPx, [&] {
        int h = 0;
        for (const Entry &e : FEntries)
            h = std::max(h, e.button->sizeHint().height());
        return h;
    }());
    FLines = lines;
    const int height = FMargins.top() + FMargins.bottom() + lines * lineHeight + (lines - 1) * FSpacing;
    // Setting the height only when it differs avoids a needless resize.
    if (this->height() != height || minimumHeight() != height)
        setFixedHeight(height);
    // within a line each button gets its caption's width and a share of what is left by weight
    for (int l = 0; l < lines; ++l) {
        const int first = starts[l], end = starts[l + 1];
        int used = FSpacing * (end - first - 1), weights = 0;
        for (int i = first; i < end; ++i) {
            used += hint[i];
            weights += FEntries[i].weight;
        }
        const int spare = std::max(0, avail - used);
        int x = FMargins.left(), given = 0, weightSoFar = 0;
        const int y = FMargins.top() + l * (lineHeight + FSpacing);
        for (int i = first; i < end; ++i) {
            weightSoFar += FEntries[i].weight;
            // Shares are taken from a running total so rounding loses nothing: with spare 10 and
            // weights 1 and 2, the first gets 10*1/3 = 3 and the second 10*3/3 - 3 = 7.
            const int share = spare * weightSoFar / std::max(1, weights) - given;
            given += share;
            // The last button runs to the right margin, so every line ends at the same edge.
            const int w = i + 1 == end ? FMargins.left() + avail - x : hint[i] + share;
            FEntries[i].button->setGeometry(x, y, w, lineHeight);
            x += w + FSpacing;
        }
    }
    FBusy = false;
}
