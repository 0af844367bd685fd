#pragma once
#include <QFont>
#include <QPoint>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QTextEdit;
class QTimer;

// The help window: eighteen fixed topics on the work of the control-group chief. A question is
// picked in the drop-down list and its answer is read in the text area below it.
class Tfaqs : public QWidget
{
    Q_OBJECT
public:
    explicit Tfaqs(QWidget *parent = nullptr);

    // The list entries, in order, and the answer of entry 0…17 (CR LF line breaks).
    static const QStringList &Topics();
    static QString Answer(int index);
    static QString Prompt();
    // The fixed-pitch font the box-drawn cards are set in.
    static QFont CardFont();

    QWidget *lblInfo1 = nullptr;   // fills the window, holds the list and the text area
    QComboBox *cbb1 = nullptr;     // the questions
    QTextEdit *mmo1 = nullptr;     // the answer

public slots:
    void cbb1Change();
    void closeClick();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void ShowText(const QString &text);
    // Divider lines and the box-drawn cards are set in a fixed-width font, each on one line of
    // the text area: as large as fits, never below the smallest readable size; a card that is
    // still wider than the area scrolls sideways.
    void FitWideLines();
    void LongTapFire();

    QTimer *FLongTapTimer = nullptr;
    QPoint FLongTapPos;
    int FFittedWidth = -1;
};
