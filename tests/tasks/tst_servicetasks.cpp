/*
 * Tests the service conversions: moving rectangular coordinates whose Y begins with the zone
 * number into the neighbouring zones, transforming points between WGS84 and SK-42 in several angle
 * formats, the optional exact datum that appends a line to SK-42 results, and plain-decimal
 * formatting of geographic values. Each result is read back from its CRLF-separated text by
 * checking labels, line counts and numbers within the rounding each format prints. The exact-datum
 * switch is process-wide state, so each test here that turns it on turns it off again before any
 * assertion can end the test.
 */
#include "TestSupport.h"
#include "ServiceTasks.h"
#include "uExactDatum.h"
#include "uGisCalc.h"
#include <QRegularExpression>
#include <cmath>

namespace {
// Format and datum names exactly as the conversion functions take them. kErr is the prefix each
// failed conversion text here starts with.
const QString kDec = QStringLiteral("Градусы (десятичные)");
const QString kDms = QStringLiteral("Градусы-минуты-секунды");
const QString kRad = QStringLiteral("Радианы");
const QString kMetres = QStringLiteral("Метры");
const QString kWGS = QStringLiteral("WGS84");
const QString kSK = QStringLiteral("СК-42");
const QString kErr = QStringLiteral("Ошибка преобразования координат: ");

// the number after "<label> " on a line such as "X = 5988922.781" or "Y: 5532866.760"
double numberOf(const QString &line)
{
    // Reads only the last space-separated field, so the same helper serves labels such as "X = "
    // and "Y: ".
    return line.section(QLatin1Char(' '), -1).toDouble();
}
}

// Slots are defined inline. Each *_data slot feeds the slot of the same name.
class TestServiceTasks : public QObject
{
    Q_OBJECT

private slots:
    // Y 5532866.76 starts with 5, so zone 5 has both neighbours. The output is seven lines: the
    // western block, a blank separator, then the eastern block.
    void zoneBothNeighbours()
    {
        const QString t = ZoneConvertText({{"ZoneX", "5975006.30"}, {"ZoneY", "5532866.76"}});
        const QStringList lines = t.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines[0], QStringLiteral("Перевод в западную зону (Zone 4):"));
        QCOMPARE(lines[3], QString());
        QCOMPARE(lines[4], QStringLiteral("Перевод в восточную зону (Zone 6):"));
        static const QRegularExpression xLine(QStringLiteral("^X = \\d+\\.\\d{3}$")), yLine(QStringLiteral("^Y = \\d+\\.\\d{3}$"));
        for (int i : {1, 5})
            QVERIFY2(xLine.match(lines[i]).hasMatch(), qPrintable(lines[i]));
        for (int i : {2, 6})
            QVERIFY2(yLine.match(lines[i]).hasMatch(), qPrintable(lines[i]));
        // The western Y must carry zone prefix 4: a 4xxxxxx value divided by 1000000 truncates to
        // 4.
        QCOMPARE(int(numberOf(lines[2]) / 1000000), 4);
        KV_COMPARE_NEAR(numberOf(lines[5]), 5988922.78, 0.01);
        KV_COMPARE_NEAR(numberOf(lines[6]), 6138633.75, 0.01);
    }

    void zoneTexts_data()
    {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<QString>("startsWith");
        QTest::addColumn<QString>("notContains");
        QTest::addColumn<int>("lines");
        // Y 7412345.67 is in zone 7, and its western neighbour, zone 6, comes first.
        QTest::newRow("zone 7") << "6200000" << "7412345.67" << "Перевод в западную зону (Zone 6):" << "" << 7;
        // A decimal comma parses like a point.
        QTest::newRow("comma separator") << "6200000" << "7412345,67" << "Перевод в западную зону (Zone 6):" << "" << 7;
        // Zone 1 has no western neighbour, so only the eastern header and its X and Y lines
        // appear.
        QTest::newRow("zone 1: east only") << "6200000" << "1412345" << "Перевод в восточную зону (Zone 2):" << "западную" << 3;
        // the western block keeps its closing empty line
        QTest::newRow("zone 60: west only") << "6200000" << "60412345" << "Перевод в западную зону (Zone 59):" << "восточную" << 5;
        // 412345 has too few digits to hold a zone, 61 is past the last zone, and a trailing
        // letter makes Y unreadable. All three give the same single line.
        QTest::newRow("no zone digits") << "6200000" << "412345" << "Ошибка: неверный номер зоны в координате Y" << "" << 1;
        QTest::newRow("zone 61") << "6200000" << "61412345" << "Ошибка: неверный номер зоны в координате Y" << "" << 1;
        QTest::newRow("not a number") << "6200000" << "7412345a" << "Ошибка: неверный номер зоны в координате Y" << "" << 1;
    }
    void zoneTexts()
    {
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(QString, startsWith);
        QFETCH(QString, notContains);
        QFETCH(int, lines);
        const QString t = ZoneConvertText({{"ZoneX", x}, {"ZoneY", y}});
        QVERIFY2(t.startsWith(startsWith), qPrintable(t));
        if (!notContains.isEmpty())
            QVERIFY(!t.contains(notContains));
        QCOMPARE(t.split(QStringLiteral("\r\n")).size(), lines);
    }

    void zoneNotFinite_data()
    {
        QTest::addColumn<QString>("x");
        QTest::newRow("12 000 000") << "12000000";
        QTest::newRow("15 000 000") << "15000000";
        QTest::newRow("far beyond the pole") << "1e200";
        QTest::newRow("south") << "-12000000";
    }
    void zoneNotFinite()
    {
        // a northing the series overflow on: the same refusal as the conversion service, no "inf"
        QFETCH(QString, x);
        const QString t = ZoneConvertText({{"ZoneX", x}, {"ZoneY", "7412345.67"}});
        QCOMPARE(t, kErr + QStringLiteral("результат не является конечным числом, проверьте исходные данные"));
        // SK-42 metres to SK-42 metres with height 0 must produce the identical refusal text.
        QCOMPARE(CoordTransformText(kSK, kMetres, kSK, kMetres, {x, "7412345.67", "0"}), t);
    }

    void zoneMissingKeys()
    {
        // With no ZoneX or ZoneY at all, the result is the zone error text.
        QCOMPARE(ZoneConvertText({}), QStringLiteral("Ошибка: неверный номер зоны в координате Y"));
    }

    void toSk42()
    {
        // 53.9°, 27.56°, 200 m. 27.56° lies in the 24°–30° band of zone 5, so Y must start with 5,
        // and X comes out near 5973.5 km.
        const QString t = CoordTransformText(kWGS, kDec, kSK, kMetres, {"53.9", "27.56", "200"});
        static const QRegularExpression re(QStringLiteral("^X: (\\d+\\.\\d{3})\r\nY: (5\\d{6}\\.\\d{3})\r\nZ: (-?\\d+\\.\\d{3})$"));
        const auto m = re.match(t);
        QVERIFY2(m.hasMatch(), qPrintable(t));
        KV_COMPARE_NEAR(m.captured(1).toDouble(), 5.9735e6, 5000);
        // the same point typed in degrees-minutes-seconds and in radians
        const QString viaDms = CoordTransformText(kWGS, kDms, kSK, kMetres, {"N535400", "E0273336", "200"});
        const QString viaRad = CoordTransformText(kWGS, kRad, kSK, kMetres,
                                                  {QString::number(53.9 * kDegToRad, 'g', 17), QString::number(27.56 * kDegToRad, 'g', 17), "200"});
        // N535400 is 53°54'00" = 53.9° and E0273336 is 27°33'36" = 27.56°. All three inputs must
        // agree within 1.5 mm, the three-decimal print plus rounding.
        for (const QString &other : {viaDms, viaRad}) {
            const QStringList a = t.split(QStringLiteral("\r\n")), b = other.split(QStringLiteral("\r\n"));
            QCOMPARE(b.size(), 3);
            for (int i = 0; i < 3; ++i)
                KV_COMPARE_NEAR(numberOf(b[i]), numberOf(a[i]), 0.0015);
        }
    }

    void toWgs84_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lon");
        QTest::newRow("dms") << kDms << "с53°54'00\"" << "в027°33'36\"";
        QTest::newRow("decimal") << kDec << "53.9" << "27.56";
        QTest::newRow("radians") << kRad << QString::number(53.9 * kDegToRad, 'g', 15) << QString::number(27.56 * kDegToRad, 'g', 15);
    }
    void toWgs84()
    {
        QFETCH(QString, format);
        QFETCH(QString, lat);
        QFETCH(QString, lon);
        const QString sk = CoordTransformText(kWGS, kDec, kSK, kMetres, {"53.9", "27.56", "200"});
        const QStringList p = sk.split(QStringLiteral("\r\n"));
        // Feeds the printed SK-42 numbers back in. mid(3) strips the label and separator in front
        // of each value.
        const QString t = CoordTransformText(kSK, kMetres, kWGS, format,
                                             {p[0].mid(3), p[1].mid(3), p[2].mid(3)});
        const QStringList lines = t.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(QStringLiteral("Широта: ")), qPrintable(t));
        QVERIFY2(lines[1].startsWith(QStringLiteral("Долгота: ")), qPrintable(t));
        QVERIFY2(lines[2].startsWith(QStringLiteral("Высота: ")), qPrintable(t));
        // DMS output must reproduce the typed text exactly. mid(8) and mid(9) skip the latitude
        // and longitude labels.
        if (format == kDms) {
            QCOMPARE(lines[0].mid(8), lat);
            QCOMPARE(lines[1].mid(9), lon);
        } else {
            // printed with up to 15 significant digits, back within a millimetre or so
            KV_COMPARE_NEAR(lines[0].mid(8).toDouble(), lat.toDouble(), 1e-7);
            KV_COMPARE_NEAR(lines[1].mid(9).toDouble(), lon.toDouble(), 1e-7);
            QVERIFY(lines[0].mid(8).size() <= 17);
        }
        KV_COMPARE_NEAR(numberOf(lines[2]), 200, 0.005);   // the two shifts close within millimetres
        QVERIFY(lines[2].contains(QRegularExpression(QStringLiteral("\\.\\d{3}$"))));
    }

    void westernLongitude()
    {
        // Longitude −170° is 190° east, and 190 / 6 = 31.67 puts it in zone 32, which must lead Y.
        // Latitude 65° gives X between 7.0 and 7.4 million metres.
        const QString t = CoordTransformText(kWGS, kDec, kSK, kMetres, {"65", "-170", "0"});
        const QStringList lines = t.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(int(numberOf(lines[1]) / 1000000), 32);
        QVERIFY2(numberOf(lines[0]) > 7.0e6 && numberOf(lines[0]) < 7.4e6, qPrintable(t));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("S");
        QTest::addColumn<QString>("F");
        QTest::addColumn<QStringList>("coords");
        QTest::addColumn<QString>("reason");
        // 412345 has no zone digits, and two or zero fields are too few. DMS input here accepts
        // digits only, so a degree sign or a blank is rejected with the typed text quoted.
        // Latitude 1e307 drives the result out of range.
        QTest::newRow("zone-less Y") << kSK << kMetres << QStringList{"6000000", "412345", "0"} << "Некорректная координата Y СК-42";
        QTest::newRow("two fields") << kWGS << kDec << QStringList{"53.9", "27.56"} << "Недостаточно полей ввода координат";
        QTest::newRow("no fields") << kSK << kMetres << QStringList{} << "Недостаточно полей ввода координат";
        QTest::newRow("degree sign in dms") << kWGS << kDms << QStringList{"53°54'30", "0271500", "0"} << "Неверная запись угла «53°54'30»";
        QTest::newRow("blank in dms longitude") << kWGS << kDms << QStringList{"535430", "027 1500", "0"} << "Неверная запись угла «027 1500»";
        QTest::newRow("result not finite") << kWGS << kDec << QStringList{"1e307", "27", "0"} << "результат не является конечным числом";
    }
    void failures()
    {
        QFETCH(QString, S);
        QFETCH(QString, F);
        QFETCH(QStringList, coords);
        QFETCH(QString, reason);
        // The target is SK-42 metres in each row. The text must start with the error prefix and
        // reason, and must contain no nan in any letter case.
        const QString t = CoordTransformText(S, F, kSK, kMetres, coords);
        QVERIFY2(t.startsWith(kErr + reason), qPrintable(t));
        QVERIFY(!t.contains(QLatin1String("nan"), Qt::CaseInsensitive));
    }

    // With the exact datum option on, a conversion with an SK-42 side says so on a last line and
    // gives the state transformation's numbers (metres away from the default ones); WGS84 to WGS84
    // and the failures do not carry the line; off again, the texts are the default ones.
    void exactDatumLine_data()
    {
        QTest::addColumn<QString>("S");
        QTest::addColumn<QString>("F");
        QTest::addColumn<QString>("T");
        QTest::addColumn<QString>("G");
        QTest::addColumn<QStringList>("coords");
        QTest::addColumn<bool>("line");
        QTest::newRow("WGS84 -> SK-42") << kWGS << kDec << kSK << kMetres << QStringList{"53.9", "27.56", "200"} << true;
        QTest::newRow("SK-42 -> WGS84") << kSK << kMetres << kWGS << kDec << QStringList{"5973500", "5536936", "180"} << true;
        QTest::newRow("SK-42 -> WGS84 dms") << kSK << kMetres << kWGS << kDms << QStringList{"5973500", "5536936", "180"} << true;
        QTest::newRow("SK-42 -> SK-42") << kSK << kMetres << kSK << kMetres << QStringList{"5973500", "5536936", "180"} << true;
        QTest::newRow("WGS84 -> WGS84") << kWGS << kDec << kWGS << kDec << QStringList{"53.9", "27.56", "200"} << false;
        QTest::newRow("zone-less Y") << kSK << kMetres << kWGS << kDec << QStringList{"6000000", "412345", "0"} << false;
        QTest::newRow("not finite") << kWGS << kDec << kSK << kMetres << QStringList{"1e307", "27", "0"} << false;
    }
    void exactDatumLine()
    {
        QFETCH(QString, S);
        QFETCH(QString, F);
        QFETCH(QString, T);
        QFETCH(QString, G);
        QFETCH(QStringList, coords);
        QFETCH(bool, line);
        // Expected last line when the exact option applies.
        const QString kLine = QStringLiteral("\r\nПреобразование: ГОСТ Р 51794-2008");
        const QString off = CoordTransformText(S, F, T, G, coords);
        // The option is turned off again right after the one conversion that needs it, before any
        // check, so a failing comparison cannot leave it on for later tests.
        ExactDatum::SetEnabled(true);
        const QString on = CoordTransformText(S, F, T, G, coords);
        ExactDatum::SetEnabled(false);
        // Turning the option off must restore the default text exactly.
        QCOMPARE(CoordTransformText(S, F, T, G, coords), off);
        QVERIFY2(!off.contains(QStringLiteral("Преобразование")), qPrintable(off));
        QCOMPARE(on.endsWith(kLine), line);
        // Failures keep their error text with or without the option.
        if (off.startsWith(kErr)) {
            QVERIFY2(on.startsWith(kErr), qPrintable(on));
            return;
        }
        if (!line) {
            QCOMPARE(on, off);
            return;
        }
        // Three value lines plus the datum line. The first word of each value line must match the
        // default output.
        const QStringList a = off.split(QStringLiteral("\r\n")), b = on.split(QStringLiteral("\r\n"));
        QCOMPARE(b.size(), 4);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(b[i].section(QLatin1Char(' '), 0, 0), a[i].section(QLatin1Char(' '), 0, 0));
        if (T == kSK && S == kSK) {   // SK-42 to itself comes back where it started
            KV_COMPARE_NEAR(numberOf(b[0]), coords[0].toDouble(), 0.002);
            KV_COMPARE_NEAR(numberOf(b[1]), coords[1].toDouble(), 0.002);
            KV_COMPARE_NEAR(numberOf(b[2]), coords[2].toDouble(), 0.002);
        } else if (T == kSK) {
            // For SK-42 targets, the exact numbers must move more than a metre in the plane.
            const double moved = std::hypot(numberOf(b[0]) - numberOf(a[0]), numberOf(b[1]) - numberOf(a[1]));
            QVERIFY2(moved > 1.0, qPrintable(on));
        } else if (G == kDec) {
            // Converts degree shifts to metres: about 111 km per degree of latitude and about 65
            // km per degree of longitude near 54° north (111 km × cos 54°). One of the two shifts
            // must exceed half a metre. The DMS row gets no numeric check here.
            const double dLat = (b[0].mid(8).toDouble() - a[0].mid(8).toDouble()) * 111000;
            QVERIFY2(std::fabs(dLat) > 0.5 || std::fabs(b[1].mid(9).toDouble() - a[1].mid(9).toDouble()) * 65000 > 0.5,
                     qPrintable(on));
        }
    }

    // There and back with the option on: the WGS84 point comes back to the millimetre.
    void exactDatumRoundTrip()
    {
        // 177.3 / 6 = 29.55, so the point is in zone 30. The second conversion runs only if the
        // first gave four lines, and the option is off again before any assertion.
        ExactDatum::SetEnabled(true);
        const QString sk = CoordTransformText(kWGS, kDec, kSK, kMetres, {"64.5", "177.3", "35"});
        const QStringList p = sk.split(QStringLiteral("\r\n"));
        const QString t = p.size() == 4 ? CoordTransformText(kSK, kMetres, kWGS, kDec, {p[0].mid(3), p[1].mid(3), p[2].mid(3)})
                                        : QString();
        ExactDatum::SetEnabled(false);
        QCOMPARE(p.size(), 4);
        QCOMPARE(int(numberOf(p[1]) / 1000000), 30);
        const QStringList lines = t.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4);
        // 1e-8° of latitude is about 1.1 mm. 2e-8° of longitude at 64.5° is about 111 km × cos
        // 64.5° × 2e-8 ≈ 1 mm.
        KV_COMPARE_NEAR(lines[0].mid(8).toDouble(), 64.5, 1e-8);
        KV_COMPARE_NEAR(lines[1].mid(9).toDouble(), 177.3, 2e-8);
        KV_COMPARE_NEAR(numberOf(lines[2]), 35, 0.002);
    }

    void formatGeoValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("isLatitude");
        QTest::addColumn<QString>("expected");
        // DMS takes radians: 0.94087791098 rad ≈ 53.9083° = 53°54'30". The hemisphere is a letter
        // prefix, and longitude gets three degree digits.
        QTest::newRow("dms latitude") << 0.94087791098 << kDms << true << "с53°54'30\"";
        QTest::newRow("dms western longitude") << -27.25 * kDegToRad << kDms << false << "з027°15'00\"";
        QTest::newRow("decimal") << 53.9 << kDec << true << "53.9";
        QTest::newRow("negative decimal") << -27.25 << kDec << false << "-27.25";
        // 0.1 + 0.2 is 0.30000000000000004, which prints as 0.3 when rounded to 15 significant
        // digits.
        QTest::newRow("fifteen digits") << 0.1 + 0.2 << kRad << true << "0.3";
        QTest::newRow("radians") << 0.940877910987 << kRad << true << "0.940877910987";
        // Non-finite values print as NAN or INF.
        QTest::newRow("not finite in dms") << std::nan("") << kDms << true << "NAN";
        QTest::newRow("not finite in decimal") << HUGE_VAL << kDec << true << "INF";
        // plain decimal numbers, never an exponent
        QTest::newRow("tiny") << 5e-05 << kRad << true << "0.00005";
        QTest::newRow("tiny negative") << -5e-05 << kDec << false << "-0.00005";
        QTest::newRow("tiny, fifteen digits") << 1.23456789012345e-7 << kRad << true << "0.000000123456789012345";
        QTest::newRow("far below one") << 1e-20 << kRad << false << "0.00000000000000000001";
        QTest::newRow("huge") << 1e15 << kDec << true << "1000000000000000";
        QTest::newRow("huge negative") << -2.5e16 << kDec << false << "-25000000000000000";
        // Digits past the fifteenth become zeros instead of an exponent: 123456789012345678 prints
        // as 123456789012346000.
        QTest::newRow("huge, digits past the fifteenth") << 123456789012345678.0 << kRad << true << "123456789012346000";
        QTest::newRow("beyond 1e21") << 1e21 << kRad << true << "1000000000000000000000";
        // Rounding can carry into a new leading digit: 0.99999999999999994 becomes 1, and
        // −999999999999999.9 becomes −1000000000000000.
        QTest::newRow("rounds up to one") << 0.99999999999999994 << kRad << true << "1";
        QTest::newRow("rounds up to a new leading digit") << 0.000099999999999999995 << kRad << true << "0.0001";
        QTest::newRow("rounds up into the point") << -999999999999999.9 << kDec << false << "-1000000000000000";
        QTest::newRow("sixteenth digit below half") << 1.000000000000004 << kDec << true << "1";
        QTest::newRow("sixteenth digit above half") << 1.000000000000006 << kDec << true << "1.00000000000001";
        // Negative zero prints without a sign.
        QTest::newRow("negative zero") << -0.0 << kRad << true << "0";
        QTest::newRow("whole number") << 90.0 << kDec << true << "90";
    }
    void formatGeoValue()
    {
        QFETCH(double, value);
        QFETCH(QString, format);
        QFETCH(bool, isLatitude);
        QFETCH(QString, expected);
        QCOMPARE(FormatGeoValue(value, format, isLatitude), expected);
    }

    void formatGeoValueReadsBack()
    {
        // over the whole range of magnitudes: digits, one point at most, a sign in front, and the
        // number it spells lies within the rounding to 15 significant digits
        static const QRegularExpression plain(QStringLiteral("^-?\\d+(\\.\\d*[1-9])?$"));
        // Mantissas times powers of ten from 1e-40 to 1e40. The pattern rejects exponents,
        // trailing zeros after the point and a bare point.
        for (int e = -40; e <= 40; ++e)
            for (double m : {1.0, -1.0, 3.14159265358979, -9.87654321098765432, 5.5}) {
                const double v = m * std::pow(10.0, e);
                const QString t = FormatGeoValue(v, kRad, true);
                QVERIFY2(plain.match(t).hasMatch(), qPrintable(t));
                const double back = t.toDouble();
                // 5e-15 of the value is at least half a unit in the 15th significant digit. The
                // extra millionth allows for the double arithmetic of the check itself.
                QVERIFY2(std::fabs(back - v) <= 5.000001e-15 * std::fabs(v), qPrintable(t));
            }
    }
};

KV_TEST_MAIN(TestServiceTasks)
#include "tst_servicetasks.moc"
