#pragma once
// What the map's object dialogs (waypoint, figure, tactical object) share: captions over inputs in
// a column that scrolls under a finger, the colour list, "OK"/"Отмена" with the modal result,
// default names from the clock, and closing. Each dialog is modeless, frees itself when closed
// and raises its OnClose once, on that close, while its results can still be read. Closing with
// typed input asks first; when the owner's window is closed the dialog closes with it, unasked.
// A dialog freed without being closed (with its owner) does not raise OnClose.
#include "uMapContextMenu.h"
#include "uUserObjects.h"
#include <QDialog>
#include <QTime>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class TObjectDialog : public QDialog
{
public:
    // mrOk after "OK", mrCancel after "Отмена", mrNone when the window was closed any other way.
    int ModalResult() const { return FModalResult; }

    // The local time that names an object left without a name (a test may fix it).
    std::function<QTime()> Clock = [] { return QTime::currentTime(); };

    // The colour list, in this order; each dialog offers the first entries of it.
    struct TColorEntry {
        QString Name;
        TAlphaColor Color;
    };
    static const QList<TColorEntry> &ColorEntries();

    QScrollArea *FScrollBox = nullptr;
    QPushButton *FBtnOk = nullptr;
    QPushButton *FBtnCancel = nullptr;

    // What closing with typed input asks.
    static QString LoseInputQuestion();

protected:
    // ADesignSize: the window's size where the screen allows it. Qt centres the dialog over its
    // owner's window when it is first shown (over the screen without an owner).
    TObjectDialog(QWidget *AOwner, const QString &ACaption, QSize ADesignSize);

    // The column's pieces, appended top to bottom.
    QLabel *AddCaption(const QString &AText);
    QLineEdit *AddEdit(const QString &AText, int ABottomMargin = 24);
    QComboBox *AddCombo(const QStringList &AItems, int ACurrent, int ABottomMargin = 24);
    // The first ACount colours, APreselected chosen; as the last list before the buttons it keeps
    // a wider gap below.
    QComboBox *AddColorCombo(int ACount, int APreselected, int ABottomMargin = 32);
    // The "OK"/"Отмена" row at the end of the column.
    void AddButtons();
    QVBoxLayout *Column() const { return FColumn; }
    QWidget *Content() const { return FContent; }

    // A text edit remembers what it started with, so closing can tell typed input from a fresh
    // dialog; call again when the dialog itself rewrites the text.
    static void MarkStart(QLineEdit *AEdit);
    static void MarkStart(QPlainTextEdit *AEdit);

    virtual void BtnOkClick() = 0;
    void BtnCancelClick();
    // Sets the modal result and closes.
    void Finish(int AResult);
    // The typed name, or AWord followed by the clock's time as "hhnnss" when it is empty.
    QString NameOrDefault(const QString &AText, const QString &AWord) const;
    // The colour of the chosen entry, ADefault when none is chosen.
    static TAlphaColor ChosenColor(const QComboBox *ACombo, TAlphaColor ADefault);

    virtual void RaiseOnClose() = 0;
    void closeEvent(QCloseEvent *AEvent) override;
    void reject() override;   // Esc
    // The owner's window hidden (closed) by the program: the dialog closes with it, without asking.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    bool HasTypedInput() const;

    QWidget *FContent = nullptr;
    QVBoxLayout *FColumn = nullptr;
    int FModalResult = mrNone;
    bool FCloseRaised = false;
    bool FClosingWithOwner = false;
};
