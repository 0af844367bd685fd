#pragma once
// Reading the numbers a user typed into a window's fields. A field that is not a number is never
// taken as 0: the reader names the field and the text in an error message, puts the cursor back
// into the field with its text selected (and unchanged), and the caller computes and saves nothing.
#include <QString>
#include <optional>

class QLineEdit;
class QWidget;

namespace NumberField {

enum class Kind {
    Plain,   // "6 005 100", "-12,5"
    Mils     // the same, or the officers' notation "15-00"
};

// One number. `empty` is the value of a field left blank, where the window has one; without it a
// blank field is refused like any other text that is not a number.
std::optional<double> read(QLineEdit *edit, const QString &name, Kind kind = Kind::Plain,
                           std::optional<double> empty = std::nullopt);
// The same for a text that came from elsewhere (an input query's answer); parent owns the message.
std::optional<double> readText(QWidget *parent, const QString &text, const QString &name,
                               Kind kind = Kind::Plain, std::optional<double> empty = std::nullopt);

// Several fields of one action, read in order: after the first refusal the later fields are not
// read (one message only) and ok() is false.
class Reader
{
public:
    double plain(QLineEdit *edit, const QString &name, std::optional<double> empty = std::nullopt);
    double mils(QLineEdit *edit, const QString &name, std::optional<double> empty = std::nullopt);
    bool ok() const { return FOk; }

private:
    double take(QLineEdit *edit, const QString &name, Kind kind, std::optional<double> empty);
    bool FOk = true;
};

} // namespace NumberField
