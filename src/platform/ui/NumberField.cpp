/*
 * Turns typed text into numbers and reports refusals. convert separates blank text from other
 * text, refusal builds the message, and read and readText show it. Reader chains reads so that the
 * first refusal stops the rest.
 */
#include "NumberField.h"
#include "Dialogs.h"
#include "Numbers.h"
#include <QLineEdit>

namespace NumberField {

namespace {

// Blank means nothing but whitespace and number-group blanks, so a field holding only group
// separators counts as not filled.
bool isBlank(const QString &text)
{
    for (QChar c : text)
        if (!c.isSpace() && !Numbers::isGroupBlank(c))
            return false;
    return true;
}

std::optional<double> convert(const QString &text, Kind kind, std::optional<double> empty, bool &blank)
{
    // Blank text never reaches the parser. With empty = nullopt the result is nullopt with blank
    // set, so the message says "не заполнено" rather than quoting the text.
    blank = isBlank(text);
    if (blank)
        return empty;
    return kind == Kind::Mils ? Numbers::readTypedMils(text) : Numbers::readTyped(text);
}

QString refusal(const QString &name, const QString &text, bool blank)
{
    if (blank)
        return QStringLiteral("Поле «%1» не заполнено — введите число.").arg(name);
    return QStringLiteral("Поле «%1»: «%2» — не число.").arg(name, text);
}

} // namespace

std::optional<double> readText(QWidget *parent, const QString &text, const QString &name, Kind kind,
                               std::optional<double> empty)
{
    bool blank = false;
    const std::optional<double> v = convert(text, kind, empty, blank);
    if (!v)
        Dialogs::error(parent, refusal(name, text, blank));
    return v;
}

std::optional<double> read(QLineEdit *edit, const QString &name, Kind kind, std::optional<double> empty)
{
    bool blank = false;
    const std::optional<double> v = convert(edit->text(), kind, empty, blank);
    if (v)
        return v;
    // The field's top-level window owns the error box.
    Dialogs::error(edit->window(), refusal(name, edit->text(), blank));
    // back to the field with the text as it was typed, ready to be corrected
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return std::nullopt;
}

double Reader::take(QLineEdit *edit, const QString &name, Kind kind, std::optional<double> empty)
{
    // Once a field has been refused, each later call returns 0 without reading or showing a
    // message, so a chain of reads produces one message at most.
    if (!FOk)
        return 0;
    const std::optional<double> v = read(edit, name, kind, empty);
    // The 0 returned on refusal is only a placeholder; callers must check ok().
    FOk = v.has_value();
    return v.value_or(0);
}

double Reader::plain(QLineEdit *edit, const QString &name, std::optional<double> empty)
{
    return take(edit, name, Kind::Plain, empty);
}

double Reader::mils(QLineEdit *edit, const QString &name, std::optional<double> empty)
{
    return take(edit, name, Kind::Mils, empty);
}

} // namespace NumberField
