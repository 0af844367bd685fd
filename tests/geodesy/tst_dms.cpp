/*
 * Checks the packed degree-minute-second parser and the formatter through Qt Test's data-driven
 * slots. Each *_data slot declares columns and named rows, and QTest runs the slot of the same
 * name without the suffix once per row, reading that row's values with QFETCH. ParseDMS must turn
 * text such as N535430 into signed radians, or raise EConvertError quoting the text. FormatDMS
 * turns radians into a hemisphere letter, zero-padded degrees, minutes and rounded whole seconds,
 * and the round trip strips those decorations so that ParseDMS can read the output again.
 */
#include "TestSupport.h"
#include "uGisCalc.h"
#include <cmath>

class TestDms : public QObject
{
    Q_OBJECT

    static double dms(double d, double m, double s) { return (d + m / 60.0 + s / 3600.0) * kDegToRad; }

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        // The last four digits before any fraction are minutes and seconds, and every digit before
        // them is degrees. So 535430 gives (53 + 54/60 + 30/3600)° = 53.908333…°, and 0271500 and
        // 50000 carry three-digit and one-digit degrees.
        const double p = dms(53, 54, 30);
        QTest::newRow("Latin N") << "N535430" << p;
        QTest::newRow("bare digits") << "535430" << p;
        // Upper-case Latin S and W, a minus, and the Cyrillic з, ю, З, Ю make the value negative.
        // Lower-case s and w, or a letter after a blank, leave it positive.
        QTest::newRow("Latin S") << "S535430" << -p;
        QTest::newRow("minus") << "-535430" << -p;
        QTest::newRow("blanks around") << "  535430 " << p;
        QTest::newRow("line break after the text") << "535430\r\n" << p;
        QTest::newRow("comma fraction") << "535430,5" << dms(53, 54, 30.5);
        QTest::newRow("point fraction") << "535430.5" << dms(53, 54, 30.5);
        QTest::newRow("long fraction") << "N0271500.125" << dms(27, 15, 0.125);
        QTest::newRow("three-digit degrees") << "0271500" << dms(27, 15, 0);
        QTest::newRow("Latin W") << "W0271500" << -dms(27, 15, 0);
        QTest::newRow("Latin E") << "E1795959" << dms(179, 59, 59);
        QTest::newRow("Cyrillic з") << "з0271500" << -dms(27, 15, 0);
        QTest::newRow("Cyrillic ю") << "ю535430" << -p;
        QTest::newRow("Cyrillic З") << "З0271500" << -dms(27, 15, 0);
        QTest::newRow("Cyrillic Ю") << "Ю535430" << -p;
        QTest::newRow("Cyrillic с") << "с535430" << p;
        QTest::newRow("Cyrillic в") << "в0271500" << dms(27, 15, 0);
        QTest::newRow("Cyrillic С") << "С535430" << p;
        QTest::newRow("Latin C and B") << "B535430" << p;
        QTest::newRow("lower-case s stays positive") << "s535430" << p;
        QTest::newRow("lower-case w stays positive") << "w0271500" << dms(27, 15, 0);
        QTest::newRow("blank before S stays positive") << " S535430" << p;
        // Four characters, before or after trimming, parse to zero instead of raising, unlike
        // N5430 among the rejects.
        QTest::newRow("four characters") << "1234" << 0.0;
        QTest::newRow("four after trimming") << "  1234  " << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("single-digit degrees") << "50000" << dms(5, 0, 0);
        // No field is range-checked: 75 minutes and 60 seconds add 1.25° and 0.016667° to 53°. A
        // minus inside the minutes field makes that field −1.
        QTest::newRow("minutes past 59 taken as they stand") << "537560" << dms(53, 75, 60);
        QTest::newRow("a field with its own sign") << "53-130" << dms(53, -1, 30);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        const double v = ParseDMS(text);
        // 1e-15 rad is about 2·10⁻¹⁰ arc seconds, so only floating-point rounding is allowed.
        KV_COMPARE_NEAR(v, expected, 1e-15);
    }

    void parseWorkedValue()
    {
        // 53.908333° × π/180 = 0.9408779109 rad, which checks the field weights independently of
        // dms().
        KV_COMPARE_NEAR(ParseDMS(QStringLiteral("N535430")), 0.9408779109, 1e-10);
    }

    void parseRejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("degree sign") << "53°54'30";
        QTest::newRow("blank inside") << "53 5430";
        QTest::newRow("letters") << "abcdef";
        QTest::newRow("no degree digits") << "N5430";
        QTest::newRow("point too early") << "12.345";
        QTest::newRow("two points") << "535430.5.5";
        QTest::newRow("letter in seconds") << "5354x0";
        QTest::newRow("fraction with letters") << "535430.5a";
        QTest::newRow("degrees too long") << "123456789015430";
        // a line break pasted inside the text ends a field; it is not a blank to skip
        QTest::newRow("line break after degrees, fraction") << "53\n54.5";
        QTest::newRow("line break after degrees") << "53\n5430";
        QTest::newRow("line break after minutes") << "5354\n30";
        QTest::newRow("line break after minutes, fraction") << "5354\n30.5";
        QTest::newRow("carriage return after degrees") << "53\r5430";
    }
    void parseRejects()
    {
        QFETCH(QString, text);
        try {
            ParseDMS(text);
            QFAIL("no error raised");
        } catch (const EConvertError &e) {
            // Only the start of the message is fixed: it must quote the whole input between « and
            // ».
            QVERIFY2(e.Message().startsWith(QStringLiteral("Неверная запись угла «") + text + QStringLiteral("»")),
                     qPrintable(e.Message()));
        }
    }

    void format_data()
    {
        QTest::addColumn<double>("radians");
        QTest::addColumn<bool>("isLatitude");
        QTest::addColumn<QString>("expected");
        QTest::newRow("53.9 N") << 53.9 * kDegToRad << true << "с53°54'00\"";
        QTest::newRow("27.25 W") << -27.25 * kDegToRad << false << "з027°15'00\"";
        QTest::newRow("5 N pads to two") << 5.0 * kDegToRad << true << "с05°00'00\"";
        QTest::newRow("45.5 S") << -45.5 * kDegToRad << true << "ю45°30'00\"";
        QTest::newRow("east longitude") << 30.31 * kDegToRad << false << "в030°18'36\"";
        QTest::newRow("zero longitude") << 0.0 << false << "в000°00'00\"";
        // 59.6 s rounds to 60 s, which must carry into a whole minute and then a whole degree;
        // likewise 179°59'59.7 becomes 180°.
        QTest::newRow("carry into degrees") << dms(0, 59, 59.6) << true << "с01°00'00\"";
        QTest::newRow("carry into 180") << dms(179, 59, 59.7) << false << "в180°00'00\"";
        QTest::newRow("rounds down below half") << dms(10, 0, 0.4) << true << "с10°00'00\"";
        QTest::newRow("large latitude digits") << dms(123, 4, 5) << true << "с123°04'05\"";
        // −1e-9 rad rounds to zero seconds yet still gets ю, because the letter comes from the
        // sign of the input.
        QTest::newRow("the letter follows the sign, not the rounding") << -1e-9 << true << "ю00°00'00\"";
    }
    void format()
    {
        QFETCH(double, radians);
        QFETCH(bool, isLatitude);
        QFETCH(QString, expected);
        QCOMPARE(FormatDMS(radians, isLatitude), expected);
    }

    void formatTiesToEven_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2.5 → 2") << 2.5 << "в000°00'02\"";
        QTest::newRow("3.5 → 4") << 3.5 << "в000°00'04\"";
        QTest::newRow("0.5 → 0") << 0.5 << "в000°00'00\"";
    }
    void formatTiesToEven()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        // 648000 = 180 × 3600 arc seconds in π radians, so x is exactly the given number of
        // seconds.
        const double x = seconds * std::numbers::pi / 648000.0;
        // the tie only exists if the conversion back lands exactly on it
        QCOMPARE(x * 648000.0 / std::numbers::pi, seconds);
        QCOMPARE(FormatDMS(x, false), expected);
    }

    void formatParseRoundTrip()
    {
        // what FormatDMS writes (minus decorations) reads back to the same whole seconds
        for (double deg : {0.0, 1.5, 27.25, 53.9, 89.99, 179.5}) {
            const QString t = FormatDMS(deg * kDegToRad, false);
            // mid(1) drops the letter; removing the degree sign, apostrophe and quote then turns,
            // e.g., в053°54'00 into 0535400.
            QString packed = t.mid(1);
            packed.remove(QChar(0x00B0)).remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
            const double back = ParseDMS(packed) * kRadToDeg;
            // Half an arc second is the most that whole-second rounding can move a value; 89.99°
            // is written 89°59'24 and reads back exactly.
            KV_COMPARE_NEAR(back, deg, 0.5 / 3600 + 1e-12);
        }
    }

    void formatLimits()
    {
        QVERIFY_THROWS_EXCEPTION(EConvertError, FormatDMS(std::nan(""), true));
        QVERIFY_THROWS_EXCEPTION(EConvertError, FormatDMS(HUGE_VAL, false));
        // up to 9·10¹⁵ seconds are written out
        QVERIFY(FormatDMS(4.3e10, true).startsWith(QStringLiteral("с")));
        QVERIFY_THROWS_EXCEPTION(EConvertError, FormatDMS(4.4e10, true));
    }
};

KV_TEST_MAIN(TestDms)
#include "tst_dms.moc"
