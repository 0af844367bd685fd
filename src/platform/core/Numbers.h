#pragma once
#include <QString>
#include <QStringView>
#include <initializer_list>
#include <optional>

// Numbers are written and read with "." as the decimal separator whatever the user's locale.
namespace Numbers {
// Called once at start: the process-wide default locale becomes C, so every default number
// conversion of Qt and of the C library uses ".".
void setProcessFormat();
// Shortest text that reads back to the same double ("." separator, no thousands separator),
// the general form used for INI values and hand-written text (15 significant digits at most).
QString toText(double v);
// Strict reading of a whole text (blanks around it allowed): "." only, optional exponent.
double parse(const QString &text, bool *ok = nullptr);
// The same rule for the many numbers of an exchange file, read quickly: "." only, an optional
// sign and exponent, blanks around; false (value untouched) for anything else, for a text longer
// than 63 characters and for infinities and NaN.
bool parseFinite(QStringView text, double &value);
// A number as a person types it into a field: "." or "," as the decimal separator (the Russian
// keyboard gives ","), blanks around it, an optional sign and exponent ("1,5", "-.5", "2.",
// "1e3"). `def` for an empty text, for anything else and for a value beyond double's range.
double readNum(const QString &text, double def = 0.0);
// The one rule for digits grouped by threes, as numbers are written and copied ("6 065 000"):
// the blanks that group them are the space, the no-break space (U+00A0), the thin space (U+2009)
// and the narrow no-break space (U+202F).
bool isGroupBlank(QChar c);
// When the whole text is one number whose integer digits are either grouped by threes with those
// blanks or not grouped at all ("6 065 000,5", "-1 250", "42."), blanks of those kinds around it
// allowed: the number without any of the blanks ("6065000,5"). Otherwise nothing: "1 23 456",
// "12 abc" and "" are not such numbers.
std::optional<QString> joinDigitGroups(const QString &text);
// A number the user typed into a field: "." or "," as the decimal separator, the integer digits
// grouped by threes (joinDigitGroups) or not grouped, a leading sign, blanks around ("6 005 100",
// "-12,5", "0.25"). Nothing for anything else, an empty text included: a field that is not a
// number must be refused, never read as 0.
std::optional<double> readTyped(const QString &text);
// An angle in mils as the user types it: a plain number as readTyped, or the officers' notation of
// big divisions, a hyphen and exactly two digits of small divisions ("15-00" = 1500, "0-50" = 50,
// "-1-20" = -120).
std::optional<double> readTypedMils(const QString &text);
// One value for fmt: a number or a text.
struct FmtArg {
    enum Kind { Real, Int, Text } kind;
    double d = 0;
    long long i = 0;
    QString s;
    FmtArg(double v) : kind(Real), d(v) {}
    FmtArg(float v) : kind(Real), d(v) {}
    FmtArg(int v) : kind(Int), i(v) {}
    FmtArg(long v) : kind(Int), i(v) {}
    FmtArg(long long v) : kind(Int), i(v) {}
    FmtArg(unsigned v) : kind(Int), i(v) {}
    FmtArg(const QString &v) : kind(Text), s(v) {}
    FmtArg(const char *v) : kind(Text), s(QString::fromUtf8(v)) {}
};
QString formatArgs(const char *pattern, std::initializer_list<FmtArg> args);

// printf-style formatting with "." as the separator: %f/%e/%g (with flags, width, precision),
// %d/%i/%u, %s (QString or UTF-8 text), %%. A number that rounds to zero prints without a minus
// sign ("-0.0" becomes "0.0"). A missing or mismatched argument throws std::invalid_argument.
template <class... A>
QString fmt(const char *pattern, const A &...args)
{
    return formatArgs(pattern, {FmtArg(args)...});
}
}
