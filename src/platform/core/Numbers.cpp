/*
 * Writes and reads numbers with "." as the separator whatever the user's locale. setProcessFormat
 * fixes the process defaults, toText and parse form the strict pair for stored values, and
 * parseFinite reads exchange-file numbers through std::from_chars. readNum, readTyped and
 * readTypedMils accept what a person types, checking the form with a regular expression and then
 * reading through decimalValue. formatArgs walks a printf-like pattern and hands each directive to
 * snprintf, which relies on the C numeric locale set here.
 */
#include "Numbers.h"
#include <QLocale>
#include <QRegularExpression>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace Numbers {

void setProcessFormat()
{
    // Group separators are left out of Qt's default number text as well.
    QLocale c(QLocale::C);
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(c);
    // snprintf in formatArgs and other C conversions read and write "." only under this numeric
    // locale.
    std::setlocale(LC_NUMERIC, "C");
}

QString toText(double v)
{
    if (!std::isfinite(v))
        return std::isnan(v) ? QStringLiteral("NAN") : (v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    // Up to 15 significant digits in the shorter of plain and exponent form, e.g. 0.1 gives "0.1"
    // and 1e20 gives "1e+20"; negative zero would print "-0".
    QString s = QString::number(v, 'g', 15);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

double parse(const QString &text, bool *ok)
{
    // "1,500" is not fifteen hundred here: the C locale would take the comma as a group separator
    static const QLocale strict = [] {
        QLocale c(QLocale::C);
        c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
        return c;
    }();
    bool good = false;
    // A failed read returns 0.0 with `ok` false.
    const double v = strict.toDouble(text.trimmed(), &good);
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

namespace {

// A number already checked for its form, with "." or "," as the separator ("2." included); nothing
// when it lies beyond double's range.
std::optional<double> decimalValue(QString t)
{
    // Example: "1,5e3" becomes "1.5e3", and "2." becomes "2".
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // "1e400" and similar overflow are refused, so callers fall back to their default.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

double readNum(const QString &text, double def)
{
    if (text.isEmpty())
        return def;
    // A separator needs digits on at least one side: "2." and ",5" pass, a lone "." or "," does
    // not.
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(?:\\d+(?:[.,]\\d*)?|[.,]\\d+)(?:[eE][+-]?\\d+)?\\s*$"));
    if (!number.match(text).hasMatch())
        return def;
    return decimalValue(text.trimmed()).value_or(def);
}

bool parseFinite(QStringView AText, double &AValue)
{
    AText = AText.trimmed();
    // from_chars accepts no leading '+' and no blanks, hence the trimming and this step.
    if (AText.startsWith(QLatin1Char('+')))
        AText = AText.mid(1);
    char buf[64];
    if (AText.isEmpty() || AText.size() >= qsizetype(sizeof buf))
        return false;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const char16_t c = AText[i].unicode();
        // The buffer holds one byte per character, so any non-ASCII character refuses the text.
        if (c > 0x7F)
            return false;
        buf[i] = char(c);
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(buf, buf + AText.size(), v);
    // A partial read ("1.5x") fails the end check, and "inf" or "nan", which from_chars accepts,
    // fail the finiteness check.
    if (ec != std::errc() || end != buf + AText.size() || !std::isfinite(v))
        return false;
    AValue = v;
    return true;
}

bool isGroupBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x0020 || u == 0x00A0 || u == 0x2009 || u == 0x202F;
}

std::optional<QString> joinDigitGroups(const QString &text)
{
#define KV_GROUP_BLANK "[ \\x{00A0}\\x{2009}\\x{202F}]"
    // The first group takes one to three digits, and each later group exactly three after a single
    // blank. Example: "6 065 000,5" is captured whole, then its blanks are removed to give
    // "6065000,5". No exponent is allowed here.
    static const QRegularExpression grouped(QStringLiteral(
        "^" KV_GROUP_BLANK "*([+-]?(?:\\d{1,3}(?:" KV_GROUP_BLANK "\\d{3})+|\\d+)(?:[.,]\\d*)?)" KV_GROUP_BLANK "*$"));
#undef KV_GROUP_BLANK
    const QRegularExpressionMatch m = grouped.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString number = m.captured(1);
    number.removeIf(isGroupBlank);
    return number;
}

std::optional<double> readTyped(const QString &text)
{
    const std::optional<QString> joined = joinDigitGroups(text);
    return joined ? decimalValue(*joined) : std::nullopt;
}

std::optional<double> readTypedMils(const QString &text)
{
    // blanks around it as joinDigitGroups allows them
    qsizetype from = 0, to = text.size();
    while (from < to && isGroupBlank(text.at(from)))
        ++from;
    while (to > from && isGroupBlank(text.at(to - 1)))
        --to;
    static const QRegularExpression officers(QStringLiteral("^([+-]?)(\\d+)-(\\d{2})$"));
    const QRegularExpressionMatch m = officers.match(text.mid(from, to - from));
    if (!m.hasMatch())
        return readTyped(text);
    // Example: "-1-20" gives sign "-", 1 and 20, that is -(100 + 20) = -120.
    const double mils = m.captured(2).toDouble() * 100 + m.captured(3).toDouble();
    return m.captured(1) == QLatin1String("-") ? -mils : mils;
}

QString formatArgs(const char *pattern, std::initializer_list<FmtArg> args)
{
    QString out;
    auto next = args.begin();
    const char *p = pattern;
    QByteArray literal;
    // Literal bytes are collected and decoded together so that a multi-byte UTF-8 character is
    // never split.
    auto flushLiteral = [&] {
        if (!literal.isEmpty()) {
            out += QString::fromUtf8(literal);
            literal.clear();
        }
    };
    while (*p) {
        if (*p != '%') {
            literal += *p++;
            continue;
        }
        if (p[1] == '%') {
            literal += '%';
            p += 2;
            continue;
        }
        flushLiteral();
        const char *start = p++;
        // Flags, then width and precision digits, then length modifiers; whatever comes next is
        // the conversion letter, so a '*' width throws as an unknown conversion.
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (*p && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.'))
            ++p;
        while (*p && std::strchr("hlLqjzt", *p))
            ++p;
        const char conv = *p;
        if (!conv)
            throw std::invalid_argument("format: incomplete conversion");
        ++p;
        if (next == args.end())
            throw std::invalid_argument("format: too few arguments");
        const FmtArg &a = *next++;
        // the directive without length modifiers, then the conversion letter
        QByteArray directive;
        // Length modifiers are dropped because the value passed is always a double or a long long;
        // integer directives get "ll" added below.
        for (const char *q = start; q < p - 1; ++q)
            if (!std::strchr("hlLqjzt", *q))
                directive += *q;
        char buf[512];
        switch (conv) {
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': {
            const double v = a.kind == FmtArg::Real ? a.d : a.kind == FmtArg::Int ? double(a.i)
                                                           : throw std::invalid_argument("format: text for a number");
            directive += conv;
            std::snprintf(buf, sizeof buf, directive.constData(), v);
            QString s = QString::fromLatin1(buf);
            // Example: "%5.1f" with -0.04 prints " -0.0", whose digits are all zero, so it is
            // printed again with 0.0 as "  0.0".
            if (std::isfinite(v) && std::signbit(v)) {
                // a negative value that rounds to zero prints as zero, in the same width
                bool allZero = true;
                for (QChar ch : s)
                    if (ch.isDigit() && ch != QLatin1Char('0'))
                        allZero = false;
                if (allZero) {
                    std::snprintf(buf, sizeof buf, directive.constData(), 0.0);
                    s = QString::fromLatin1(buf);
                }
            }
            out += s;
            break;
        }
        case 'd': case 'i': case 'u': {
            // A Real given to an integer directive is truncated toward zero.
            long long v = a.kind == FmtArg::Int ? a.i : a.kind == FmtArg::Real ? static_cast<long long>(a.d)
                                                        : throw std::invalid_argument("format: text for a number");
            directive += "ll";
            directive += conv;
            std::snprintf(buf, sizeof buf, directive.constData(), v);
            out += QString::fromLatin1(buf);
            break;
        }
        case 's': {
            if (a.kind != FmtArg::Text)
                throw std::invalid_argument("format: number for a text");
            out += a.s;
            break;
        }
        default:
            throw std::invalid_argument("format: unknown conversion");
        }
    }
    // Arguments left over once the pattern ends are ignored.
    flushLiteral();
    return out;
}

} // namespace Numbers
