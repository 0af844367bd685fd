// Numbers are written and read with "." whatever the user's locale. This test starts the process
// in a Russian locale (the system's ru_RU when installed, else Qt's Russian default) and then
// sets the process format as the application does.
#include "IniFile.h"
#include "JsonFile.h"
#include "Numbers.h"
#include "TestSupport.h"
#include <QLocale>
#include <QtTest>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace {
// Set in main only when the C library accepts ru_RU.UTF-8; when it stays false, main makes Qt's
// own Russian locale the default instead.
bool gSystemRussian = false;   // the C library locale was Russian at start
// Filled in main before Numbers::setProcessFormat runs, so russianLocaleReallyUsesComma can check
// the locale that the process format has to override.
QString gBeforeFormat;         // a number in the default locale before the process format
}

// QtTest runs these slots after main has set the process format. Each slot ending in _data
// supplies the rows for the slot of the same name without the suffix.
class TestNumbers : public QObject
{
    Q_OBJECT
private slots:
    // The check is endsWith rather than an exact match, so it passes whatever group separator, if
    // any, the Russian locale puts before "234".
    void russianLocaleReallyUsesComma()
    {
        // the starting point the process format has to overcome
        QVERIFY2(gBeforeFormat.endsWith(QStringLiteral("234,5")), qPrintable(gBeforeFormat));
    }

    void processFormatUsesDot()
    {
        // QLocale() here is the default locale, which setProcessFormat has already set.
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral("."));
        QCOMPARE(QLocale().toString(1234.5), QStringLiteral("1234.5"));
        // No group separator is expected: 1234567 must come out as "1234567", not split into
        // thousands.
        QCOMPARE(QLocale().toString(1234567), QStringLiteral("1234567"));
        QCOMPARE(QLocale().toString(6065123.25, 'f', 2), QStringLiteral("6065123.25"));
        // %L1 formats through the default locale, so it must follow the process format too.
        QCOMPARE(QStringLiteral("%L1").arg(1234.5), QStringLiteral("1234.5"));
        QCOMPARE(QString::number(-0.25), QStringLiteral("-0.25"));
        // The following checks cover the C library (asprintf, snprintf, strtod), which follows the
        // C numeric locale rather than QLocale.
        QCOMPARE(QString::asprintf("%.2f", 2.5), QStringLiteral("2.50"));
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.3f", 0.125);
        QCOMPARE(QString::fromLatin1(buf), QStringLiteral("0.125"));
        QCOMPARE(std::strtod("2.75", nullptr), 2.75);

        bool ok = false;
        // Reading must accept the dot as well as writing it; ok must also be set to true.
        QCOMPARE(QLocale().toDouble(QStringLiteral("2.5"), &ok), 2.5);
        QVERIFY(ok);

        // the file writers on top of it
        IniFile ini;
        // The value is read back as raw text, so the comparison sees exactly what writeFloat
        // stored, including its decimal point.
        ini.writeFloat(QStringLiteral("Map"), QStringLiteral("Lat"), 55.75);
        QCOMPARE(ini.readString(QStringLiteral("Map"), QStringLiteral("Lat")), QStringLiteral("55.75"));
        // The exact bytes are compared, so a comma in 0.5 would fail the test just as a different
        // layout would.
        QCOMPARE(JsonFile::dump(OJson{{"v", 0.5}}, 4, false), QByteArray("{\n    \"v\": 0.5\n}"));
    }

    // fmt runs while the rows are built, and the fmt slot only compares the results. Each row name
    // gives the format and the case being checked.
    void fmt_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("expected");
        using Numbers::fmt;
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("%.1f") << fmt("%.1f", 1234.56) << "1234.6";
        // A value that rounds to zero loses its minus sign: -0.04 with %.0f would read "-0" in
        // plain printf, but "0" is expected here.
        QTest::newRow("%.0f of -0.04") << fmt("%.0f", -0.04) << "0";
        QTest::newRow("%.1f of -0.04") << fmt("%.1f", -0.04) << "0.0";
        QTest::newRow("%.2f of -0.0") << fmt("%.2f", -0.0) << "0.00";
        // With the sign dropped, the field is still padded to the full width: "  0.0" is five
        // characters, and the left-aligned form below also pads to five.
        QTest::newRow("%5.1f of -0.04 keeps width") << fmt("%5.1f", -0.04) << "  0.0";
        QTest::newRow("%-5.1f| of -0.04 keeps width") << fmt("%-5.1f|", -0.04) << "0.0  |";
        QTest::newRow("%g of -0.0") << fmt("%g", -0.0) << "0";
        // -0.06 rounds to -0.1, which is not zero, so the sign stays; -inf also keeps its sign.
        QTest::newRow("%.1f of -0.06 keeps sign") << fmt("%.1f", -0.06) << "-0.1";
        QTest::newRow("%.0f of -inf keeps sign") << fmt("%.0f", -inf) << "-inf";
        QTest::newRow("%5.2f") << fmt("%5.2f", 3.14159) << " 3.14";
        QTest::newRow("%+.1f") << fmt("%+.1f", 2.0) << "+2.0";
        QTest::newRow("%.2e") << fmt("%.2e", 12345.678) << "1.23e+04";
        QTest::newRow("%lf") << fmt("%lf", 1.5) << "1.500000";
        // Floats and ints are accepted for %f, and a long long is accepted for %d (6065123456 does
        // not fit in 32 bits).
        QTest::newRow("%.1f of float") << fmt("%.1f", 2.5f) << "2.5";
        QTest::newRow("%.1f of int") << fmt("%.1f", 3) << "3.0";
        QTest::newRow("%d") << fmt("%d", 42) << "42";
        QTest::newRow("%d negative") << fmt("%d", -7) << "-7";
        QTest::newRow("%5d") << fmt("%5d", 42) << "   42";
        QTest::newRow("%04d") << fmt("%04d", 7) << "0007";
        QTest::newRow("%d long long") << fmt("%d", 6065123456LL) << "6065123456";
        QTest::newRow("%ld") << fmt("%ld", 5L) << "5";
        QTest::newRow("%u") << fmt("%u", 5u) << "5";
        // %s takes both a QString and a UTF-8 char pointer, and Cyrillic text passes through
        // unchanged.
        QTest::newRow("%s QString") << fmt("%s", QStringLiteral("Дальность")) << "Дальность";
        QTest::newRow("%s utf-8") << fmt("%s", "ориентир") << "ориентир";
        QTest::newRow("%%") << fmt("%%") << "%";
        // %% after a conversion gives one literal percent sign: 50.0 with %.0f%% becomes "50%".
        QTest::newRow("percent after a number") << fmt("%.0f%%", 50.0) << "50%";
        QTest::newRow("cyrillic around") << fmt("Дальность %d м, угол %.2f", 1500, 12.345)
                                         << "Дальность 1500 м, угол 12.35";
        // Each conversion takes the next argument in turn: 6065123.4 rounds down to 6065123 and
        // 7312456.6 rounds up to 7312457.
        QTest::newRow("several") << fmt("X=%.0f Y=%.0f %s", 6065123.4, 7312456.6, "м") << "X=6065123 Y=7312457 м";
        QTest::newRow("no conversions") << fmt("Решение: нет") << "Решение: нет";
    }
    void fmt()
    {
        QFETCH(QString, result);
        QFETCH(QString, expected);
        QCOMPARE(result, expected);
    }

    // A mismatch between the format and the arguments must throw std::invalid_argument rather than
    // print something.
    void fmtRefusesWrongArguments()
    {
        using Numbers::fmt;
        // A string for %d, or a number for %s, is a type mismatch even when the text looks like a
        // number.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, fmt("%d", "12"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, fmt("%.1f", QStringLiteral("12.5")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, fmt("%s", 1.5));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, fmt("%s", 15));
        // Too few arguments: none for one %d here, and one for two %d on the next line.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, fmt("%d"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, fmt("%d и %d", 1));
        // An unknown conversion letter, and a lone % with nothing after it, are both errors.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, fmt("%y", 1));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, fmt("100 %", 1));
    }

    // toText writes at most 15 significant digits: 1/3 becomes 0.333333333333333. Integral values
    // get no ".0", very small and very large values use exponent form, non-finite values are
    // written in upper case, and -0.0 becomes "0".
    void toText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("half") << 0.5 << "0.5";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("integral") << 1234567.0 << "1234567";
        QTest::newRow("rectangular X") << 6065123.45 << "6065123.45";
        QTest::newRow("negative") << -2.125 << "-2.125";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("a third, 15 digits") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("small") << 1e-7 << "1e-07";
        QTest::newRow("large") << 6.02214076e23 << "6.02214076e+23";
        QTest::newRow("nan") << std::nan("") << "NAN";
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "INF";
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "-INF";
    }
    void toText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(Numbers::toText(value), text);
        // The 1/3 row is 17 characters, so the length limit keeps it out; its 15 digits do not
        // read back to the same double. NaN and the infinities are kept out by isfinite.
        if (std::isfinite(value) && text.size() < 16) {   // exact values read back equal
            bool ok = false;
            QCOMPARE(Numbers::parse(text, &ok), value);
            QVERIFY(ok);
        }
    }

    // The near-compare used all over the suite must fail loudly: a difference over the tolerance,
    // a NaN on either side; and pass within the tolerance and for the same infinity.
    void nearCompareFailsOverTolerance_data()
    {
        QTest::addColumn<double>("actual");
        QTest::addColumn<double>("expected");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<bool>("passes");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("within") << 1.0005 << 1.0 << 1e-3 << true;
        // The difference of 0.5 equals the tolerance exactly, and it passes, so the limit is
        // inclusive.
        QTest::newRow("at the edge") << 2.5 << 2.0 << 0.5 << true;
        QTest::newRow("over") << 1.002 << 1.0 << 1e-3 << false;
        QTest::newRow("negative over") << -1.002 << -1.0 << 1e-3 << false;
        // The same infinity passes even with a zero tolerance, although inf minus inf is NaN.
        QTest::newRow("same infinity") << inf << inf << 0.0 << true;
        QTest::newRow("opposite infinities") << inf << -inf << 1e300 << false;
        // A NaN on either side fails even with a huge tolerance.
        QTest::newRow("nan actual") << nan << 0.0 << 1e300 << false;
        QTest::newRow("nan expected") << 0.0 << nan << 1e300 << false;
    }
    void nearCompareFailsOverTolerance()
    {
        QFETCH(double, actual);
        QFETCH(double, expected);
        QFETCH(double, tolerance);
        QFETCH(bool, passes);
        // Abort marks a failure of the next check as expected and ends the function there. If the
        // check passes instead, QtTest reports an unexpected pass, which counts as a failure.
        if (!passes)
            QEXPECT_FAIL("", "the values differ by more than the tolerance", Abort);
        KV_COMPARE_NEAR(actual, expected, tolerance);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("dot") << "1.5" << true << 1.5;
        QTest::newRow("blanks around") << "  2.25\t" << true << 2.25;
        QTest::newRow("negative") << "-3" << true << -3.0;
        QTest::newRow("plus") << "+4.5" << true << 4.5;
        QTest::newRow("exponent") << "1e3" << true << 1000.0;
        QTest::newRow("negative exponent") << "2.5E-2" << true << 0.025;
        // Commas and group blanks are rejected outright, and a failed parse must return 0.0.
        QTest::newRow("decimal comma") << "1,5" << false << 0.0;
        QTest::newRow("comma in thousands place") << "1,500" << false << 0.0;
        QTest::newRow("group blank") << "1 500" << false << 0.0;
        // Trailing text and a second dot both reject the whole string rather than reading just the
        // leading number.
        QTest::newRow("trailing text") << "1.5м" << false << 0.0;
        QTest::newRow("two dots") << "1.2.3" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blank") << "   " << false << 0.0;
        QTest::newRow("word") << "abc" << false << 0.0;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // good starts as the opposite of the expected flag, so the comparison proves that parse
        // really writes ok on both success and failure.
        bool good = !ok;
        QCOMPARE(Numbers::parse(text, &good), value);
        QCOMPARE(good, ok);
    }

    // The quick reader of the numbers in exchange files.
    void parseFinite_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        // parseFinite returns success and writes the value through its reference argument.
        QTest::newRow("plain") << "55.7512345678" << true << 55.7512345678;
        QTest::newRow("spaces and sign") << " +37.5 " << true << 37.5;
        QTest::newRow("negative exponent") << "-1.5e-3" << true << -0.0015;
        QTest::newRow("comma") << "1,5" << false << 0.0;
        QTest::newRow("trailing text") << "5abc" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        // nan, infinities, and 1e999 (which overflows to infinity) are all refused, so only finite
        // values get through.
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("infinity") << "-inf" << false << 0.0;
        QTest::newRow("overflow") << "1e999" << false << 0.0;
        QTest::newRow("cyrillic") << "пять" << false << 0.0;
        // 200 ones is refused even though 1.1e199 would be finite, so the length of the text alone
        // can reject it.
        QTest::newRow("too long") << QString(200, QLatin1Char('1')) << false << 0.0;
    }

    void parseFinite()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // v is only compared on success; what parseFinite leaves in it on failure is not checked.
        double v = 0;
        QCOMPARE(Numbers::parseFinite(text, v), ok);
        if (ok)
            QCOMPARE(v, value);
    }

    // Digits grouped by threes with each of the four blanks join into one number; anything that
    // is not one such number is left alone (no joined text).
    void joinDigitGroups_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<QString>("joined");
        // The first group has one to three digits and every later group exactly three, separated
        // by a single allowed blank.
        QTest::newRow("space") << "6 065 000" << true << "6065000";
        // The decimal part is kept as typed: the comma in "6005100,5" is not changed into a dot.
        QTest::newRow("no-break space, decimal comma") << QStringLiteral("6\u00A0005\u00A0100,5") << true << "6005100,5";
        QTest::newRow("thin space") << QStringLiteral("5\u2009500\u2009000") << true << "5500000";
        QTest::newRow("narrow no-break space, sign") << QStringLiteral("-1\u202F250.25") << true << "-1250.25";
        // Blanks around the number are dropped, and a number with no groups at all is still
        // accepted.
        QTest::newRow("blanks around") << QStringLiteral("\u00A0 42 \u202F") << true << "42";
        QTest::newRow("not grouped") << "6065000" << true << "6065000";
        QTest::newRow("point at the end") << "42." << true << "42.";
        // Any group of the wrong size, a tab, letters, or an exponent gives no result at all, not
        // a partly joined text.
        QTest::newRow("group of two") << "1 23 456" << false << "";
        QTest::newRow("first group of four") << "1234 567" << false << "";
        QTest::newRow("tab between groups") << "6\t065" << false << "";
        QTest::newRow("words") << "12 abc" << false << "";
        QTest::newRow("exponent") << "1e3" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void joinDigitGroups()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(QString, joined);
        const std::optional<QString> got = Numbers::joinDigitGroups(text);
        QCOMPARE(got.has_value(), isNumber);
        if (got)
            QCOMPARE(*got, joined);
        // Exactly these four blanks count as group blanks; the tab does not.
        for (const char16_t blank : {u' ', u'\u00A0', u'\u2009', u'\u202F'})
            QVERIFY(Numbers::isGroupBlank(QChar(blank)));
        QVERIFY(!Numbers::isGroupBlank(QLatin1Char('\t')));
    }

    // What a user types into a numeric field: the plain reader and the mil reader side by side.
    // A text that is not a number gives nothing in both, never 0.
    void readTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plainOk");
        QTest::addColumn<double>("plain");
        QTest::addColumn<bool>("milsOk");
        QTest::addColumn<double>("mils");
        // readTyped joins digit groups and takes either a comma or a point as the decimal
        // separator.
        QTest::newRow("space groups") << "6 005 100" << true << 6005100.0 << true << 6005100.0;
        QTest::newRow("no-break space groups, comma") << QStringLiteral("6\u00A0000\u00A0000,5") << true << 6000000.5 << true << 6000000.5;
        QTest::newRow("thin space groups") << QStringLiteral("5\u2009500\u2009000") << true << 5500000.0 << true << 5500000.0;
        QTest::newRow("narrow no-break space, point") << QStringLiteral("6\u202F065\u202F000.55") << true << 6065000.55 << true << 6065000.55;
        QTest::newRow("comma") << "15,5" << true << 15.5 << true << 15.5;
        QTest::newRow("point") << "0.25" << true << 0.25 << true << 0.25;
        QTest::newRow("minus, blanks around") << "  -1 250  " << true << -1250.0 << true << -1250.0;
        QTest::newRow("plain mils") << "1500" << true << 1500.0 << true << 1500.0;
        QTest::newRow("grouped mils") << "1 500" << true << 1500.0 << true << 1500.0;
        // Only the mil reader accepts the hyphen form, in which the part after the hyphen is two
        // digits: "15-00" gives 1500, "0-50" gives 50, and "-1-20" gives -120.
        QTest::newRow("officers' mils") << "15-00" << false << 0.0 << true << 1500.0;
        QTest::newRow("small divisions only") << "0-50" << false << 0.0 << true << 50.0;
        QTest::newRow("negative officers' mils") << "-1-20" << false << 0.0 << true << -120.0;
        QTest::newRow("officers' mils, blanks around") << QStringLiteral(" 59-99\u00A0") << false << 0.0 << true << 5999.0;
        // One or three digits after the hyphen is refused by both readers.
        QTest::newRow("one small digit") << "15-0" << false << 0.0 << false << 0.0;
        QTest::newRow("three small digits") << "15-000" << false << 0.0 << false << 0.0;
        QTest::newRow("group of two") << "1 23 456" << false << 0.0 << false << 0.0;
        QTest::newRow("letters after digits") << "12abc" << false << 0.0 << false << 0.0;
        // The Cyrillic letter О in place of a zero makes the text not a number in both readers.
        QTest::newRow("letter O for a zero") << QStringLiteral("6 0\u041E5") << false << 0.0 << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0 << false << 0.0;
        QTest::newRow("blanks only") << "   " << false << 0.0 << false << 0.0;
        QTest::newRow("double minus") << "--1" << false << 0.0 << false << 0.0;
        QTest::newRow("two separators") << "1,5.5" << false << 0.0 << false << 0.0;
        // Unlike parse, neither reader accepts an exponent.
        QTest::newRow("exponent") << "1e3" << false << 0.0 << false << 0.0;
    }
    void readTyped()
    {
        QFETCH(QString, text);
        QFETCH(bool, plainOk);
        QFETCH(double, plain);
        QFETCH(bool, milsOk);
        QFETCH(double, mils);
        // Both readers run on the same text, so every row pins down how they differ.
        const std::optional<double> p = Numbers::readTyped(text);
        QCOMPARE(p.has_value(), plainOk);
        if (p)
            QCOMPARE(*p, plain);
        const std::optional<double> m = Numbers::readTypedMils(text);
        QCOMPARE(m.has_value(), milsOk);
        if (m)
            QCOMPARE(*m, mils);
    }
};

// The order matters: the environment is prepared, the Russian locale is chosen, the "before" text
// is captured, and only then is the process format set and the tests run.
int main(int argc, char *argv[])
{
    TestSupport::prepareEnvironment();
    // Start as a Russian user would: the system locale when it is installed.
    if (std::setlocale(LC_ALL, "ru_RU.UTF-8")) {
        // These variables are set only after the C library has accepted ru_RU.UTF-8, so a missing
        // locale is never put in the environment.
        qputenv("LC_ALL", "ru_RU.UTF-8");
        qputenv("LANG", "ru_RU.UTF-8");
        gSystemRussian = true;
    }
    // The probe's setlocale is undone, so the Russian C locale reaches the process only through
    // the environment variables above, which QApplication reads when it is constructed.
    std::setlocale(LC_ALL, "C");
    QApplication app(argc, argv);   // takes the C library locale from the environment
    if (!gSystemRussian)
        QLocale::setDefault(QLocale(QLocale::Russian));
    // This must be read before setProcessFormat; afterwards it would already show a dot.
    gBeforeFormat = QLocale().toString(1234.5);
    // This runs after QApplication has applied the environment's locale, matching the order the
    // application itself uses.
    Numbers::setProcessFormat();
    TestNumbers tc;
    // Records this file's directory so QtTest can find test data relative to the source.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_numbers.moc"
