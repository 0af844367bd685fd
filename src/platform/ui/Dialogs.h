#pragma once
#include <QString>
#include <QStringList>

class QWidget;

// Every message, confirmation, input and file dialog of the application goes through here. The
// application shows real Qt dialogs; a test installs a DialogScript that answers instead and
// records what would have been shown, so window tests run without modal loops.
namespace Dialogs {

enum class Answer { Yes, No, Cancel, Ok };

// Plain message (information or a report). Long texts scroll inside the box.
void message(QWidget *parent, const QString &text);
// An error: same box with an error title and icon.
void error(QWidget *parent, const QString &text);
// Yes / No; the default button (Enter) is Yes unless told otherwise.
bool confirm(QWidget *parent, const QString &text, Answer defaultButton = Answer::Yes);
// Yes / No / Cancel; closing the box is a cancel.
Answer confirmYesNoCancel(QWidget *parent, const QString &text, Answer defaultButton = Answer::Yes);
// Input query: false when cancelled; value holds the start text and receives the answer.
bool inputQuery(QWidget *parent, const QString &caption, const QString &prompt, QString &value);
// Empty string when cancelled. filter in Qt's form ("GeoJSON (*.geojson);;Все файлы (*)").
QString openFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString saveFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);

// Whether the user has typed into an editable one-line field of the form since it was filled
// (QLineEdit::isModified): a window about to close with such input asks first.
bool hasTypedInput(const QWidget *form);

// What a test puts in place of the real dialogs.
class DialogScript
{
public:
    struct Shown {
        QString kind;   // "message", "error", "confirm", "confirm3", "input", "open", "save"
        QString text;   // the text, or the prompt / caption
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
