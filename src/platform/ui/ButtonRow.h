#pragma once
#include <QList>
#include <QMargins>
#include <QWidget>

class QPushButton;

// A row of push buttons for a finger: every button at least 44 px high and wide enough for its
// whole caption. The buttons share the width by their weights; when their captions do not fit
// side by side (a narrow window, a large font, a style with wide margins) the row breaks into
// two or more lines of equal length and grows in height.
class TButtonRow : public QWidget
{
public:
    explicit TButtonRow(QWidget *parent = nullptr, const QMargins &margins = {20, 8, 20, 8}, int spacing = 5);
    QPushButton *addButton(const QString &caption, int weight);
    int lineCount() const { return FLines; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void relayout();
    struct Entry { QPushButton *button; int weight; };
    QList<Entry> FEntries;
    QMargins FMargins;
    int FSpacing;
    int FLines = 1;
    bool FBusy = false;
};
