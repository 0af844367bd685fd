#pragma once
#include <QString>
#include <QStringList>

class QWidget;

// Every message, confirmation, input and file dialog of the application goes through here. The
// application shows real Qt dialogs; a test installs a DialogScript that answers instead and
// records what would have been shown, so window tests run without modal loops.
namespace Dialogs {

enum class Answer { Yes, No, Cancel, Ok };
// What an input query asks for: any text, or a number (the on-screen keyboard shows digits; the
// field still takes the blanks, commas and dashes people type in numbers such as "6 000 000,5").
enum class InputKind { Text, Number };

// Plain message (information or a report). Long texts scroll inside the box.
void message(QWidget *parent, const QString &text);
// An error: same box with an error title and icon.
void error(QWidget *parent, const QString &text);
// Yes / No; the default button (Enter) is Yes unless told otherwise.
bool confirm(QWidget *parent, const QString &text, Answer defaultButton = Answer::Yes);
// Yes / No / Cancel; closing the box is a cancel.
Answer confirmYesNoCancel(QWidget *parent, const QString &text, Answer defaultButton = Answer::Yes);
// Input query: false when cancelled; value holds the start text (selected when the box opens)
// and receives the answer.
bool inputQuery(QWidget *parent, const QString &caption, const QString &prompt, QString &value,
                InputKind kind = InputKind::Text);

// File dialogs. Empty string when cancelled. filter in Qt's form ("GeoJSON (*.geojson);;Все файлы (*)").
// kind names the sort of file ("backup", "objects", "table", ...): a dialog starts in the folder a
// file of its kind was last chosen in during this run. Before that it starts in the folder of
// `proposed` when that is a full path (a folder, or a file whose name a save dialog offers), else
// in the documents folder; a bare file name in `proposed` is offered in that folder.
QString openFile(QWidget *parent, const QString &caption, const QString &kind, const QString &filter,
                 const QString &proposed = {});
QString saveFile(QWidget *parent, const QString &caption, const QString &kind, const QString &filter,
                 const QString &proposed = {});
// Where a file dialog of that kind starts (the rule above): a folder, or a folder and the offered
// file name.
QString fileDialogStart(const QString &kind, const QString &proposed = {});

// Whether the user has typed into an editable one-line field of the form since it was filled
// (QLineEdit::isModified): a window about to close with such input asks first.
bool hasTypedInput(const QWidget *form);

// What a test puts in place of the real dialogs.
class DialogScript
{
public:
    struct Shown {
        Shown(const QString &AKind, const QString &AText, InputKind AInput = InputKind::Text, const QString &AFileKind = {})
            : kind(AKind), text(AText), input(AInput), fileKind(AFileKind)
        {
        }
        QString kind;         // "message", "error", "confirm", "confirm3", "input", "open", "save"
        QString text;         // the text, or the prompt / caption
        InputKind input;      // for "input": what was asked for
        QString fileKind;     // for "open" / "save": the kind of file
    };
    DialogScript();
    virtual ~DialogScript();
    DialogScript(const DialogScript &) = delete;
    DialogScript &operator=(const DialogScript &) = delete;

    QList<Shown> shown;
    // Answers handed out in order; when empty: confirm → Yes, input → cancelled, files → "".
    QList<Answer> answers;
    QStringList inputs;   // answers to input queries (taken in order; empty → cancelled)
    QStringList files;    // answers to open/save dialogs

    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    QStringList texts(const QString &kind = {}) const;
};

} // namespace Dialogs
