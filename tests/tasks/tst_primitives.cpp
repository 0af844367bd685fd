// Shared steps of the task routines: reading numbers, mil arithmetic (reduction, reversal),
// directions, intersection, sight setting, coordinate wrap and the report layout.
#include "ArtilleryCalculations.h"
#include "TestSupport.h"
#include <cmath>
#include <limits>

class TestPrimitives : public QObject
{
    Q_OBJECT
private slots:
    void scalar_data();
    void scalar();
    void intersect_data();
    void intersect();
    void keys();
    void reportLayout();
};

// One row per edge case: the step, its text or numeric arguments, the expected number.
void TestPrimitives::scalar_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("expected");

    // Seven is the fallback so that a row expecting def passes only if ReadNum returned the
    // fallback, not a parsed value or zero.
    const double def = 7.0;   // a default that no case spells
    // ReadNum takes only the text and the fallback, so b is filled with 0 and ignored.
    auto readNum = [&](const char *tag, const QString &text, double expected) {
        QTest::newRow(tag) << "ReadNum" << text << def << 0.0 << expected;
    };
    // The rows fix the accepted form. Surrounding blanks are trimmed, comma or point is the
    // decimal separator, and a sign, a bare leading or trailing separator and an exponent after
    // either separator are all read. Leftover characters, an inner blank, a second separator (so
    // "12,345.6" too), a lone sign, an empty or blank text, or a lone exponent give the fallback.
    readNum("read empty", QString(), def);
    readNum("read comma", QStringLiteral("1,5"), 1.5);
    readNum("read negative", QStringLiteral("-0.5"), -0.5);
    readNum("read trailing letter", QStringLiteral("12a"), def);
    readNum("read blanks and exponent", QStringLiteral("  2.5e3 "), 2500.0);
    readNum("read comma with exponent", QStringLiteral("1,5E-1"), 0.15);
    readNum("read plus sign", QStringLiteral("+4"), 4.0);
    readNum("read leading separator", QStringLiteral(",25"), 0.25);
    readNum("read trailing separator", QStringLiteral("5."), 5.0);
    readNum("read two separators", QStringLiteral("1.2,3"), def);
    readNum("read inner blank", QStringLiteral("1 000"), def);
    readNum("read sign only", QStringLiteral("-"), def);
    readNum("read blanks only", QStringLiteral("   "), def);
    readNum("read bare exponent", QStringLiteral("e5"), def);
    // 1e400 is beyond double range, so the row expects the fallback rather than infinity.
    readNum("read overflow", QStringLiteral("1e400"), def);
    readNum("read thousands", QStringLiteral("12,345.6"), def);

    // Both helpers leave the text empty; one also sets b to 0 for single-argument steps.
    auto one = [](const char *tag, const char *step, double a, double expected) {
        QTest::newRow(tag) << step << QString() << a << 0.0 << expected;
    };
    auto two = [](const char *tag, const char *step, double a, double b, double expected) {
        QTest::newRow(tag) << step << QString() << a << b << expected;
    };
    // Norm6000 is expected to shift by at most one circle: −100 becomes 5900 and 6000 becomes 0,
    // but 12500 only drops to 6500 and −6100 only rises to −100.
    one("norm -100", "Norm6000", -100, 5900);
    one("norm 6000", "Norm6000", 6000, 0);
    one("norm 12500 stays outside", "Norm6000", 12500, 6500);
    one("norm -6100 stays outside", "Norm6000", -6100, -100);
    one("norm 5999.9", "Norm6000", 5999.9, 5999.9);
    // Mod6000 reduces any number of circles into 0..6000: 12500 gives 500, −6100 gives 5900,
    // −12000 gives 0.
    one("mod 12500", "Mod6000", 12500, 500);
    one("mod -6100", "Mod6000", -6100, 5900);
    one("mod -12000", "Mod6000", -12000, 0);
    one("mod 6000", "Mod6000", 6000, 0);
    // ReverseMils adds half a circle and reduces fully: 1000 + 3000 = 4000; 9500 + 3000 = 12500,
    // which reduces to 500; −6100 + 3000 = −3100, which reduces to 2900.
    one("reverse 1000", "ReverseMils", 1000, 4000);
    one("reverse 3000", "ReverseMils", 3000, 0);
    one("reverse 5999.5", "ReverseMils", 5999.5, 2999.5);
    one("reverse -100", "ReverseMils", -100, 2900);
    one("reverse a circle off", "ReverseMils", 9500, 500);
    one("reverse -6100", "ReverseMils", -6100, 2900);
    // −30-00 less half a unit in the last place: the reduction lands on 6000 itself, which is 0
    one("reverse a hair below -3000", "ReverseMils", std::nextafter(-3000.0, -4000.0), 0);
    // DirAngleMils takes the X (north) difference first and the Y (east) difference second: (0,
    // 100) points east, giving 1500, and (100, −100) lies between north and west, giving 5250.
    two("dir east", "DirAngleMils", 0, 100, 1500);
    two("dir south", "DirAngleMils", -100, 0, 3000);
    two("dir west", "DirAngleMils", 0, -100, 4500);
    two("dir north", "DirAngleMils", 100, 0, 0);
    two("dir north-west", "DirAngleMils", 100, -100, 5250);
    // The two aim rows bracket a cut-off for coincident points: an offset about 7e-7 long gives 0,
    // while 2e-6 to the west already gives 4500.
    two("aim coincident", "AimDirMils", 5e-7, -5e-7, 0);
    two("aim just apart", "AimDirMils", 0, -2e-6, 4500);
    // Each sight row equals a − b + 3000 reduced into 0..6000: 5000 − 500 + 3000 = 7500, giving
    // 1500; 0 − 4000 + 3000 = −1000, giving 5000; 3000 − 0 + 3000 = 6000, giving 0.
    two("sight 0/1500", "SightSetting", 0, 1500, 1500);
    two("sight 5000/500 reduced", "SightSetting", 5000, 500, 1500);
    two("sight 3000/0 prints 0", "SightSetting", 3000, 0, 0);
    two("sight 0/4000", "SightSetting", 0, 4000, 5000);
    // WrapCoord is expected to add 100000 m to a negative coordinate (−250 becomes 99750) and
    // leave zero and positive values unchanged.
    one("wrap -250", "WrapCoord", -250, 99750);
    one("wrap 0", "WrapCoord", 0, 0);
    one("wrap positive", "WrapCoord", 6250500, 6250500);
    // Polar rows hold the direction in mils in a and the distance in b; 3750 mils is 225°, so X =
    // 2000·cos 225° ≈ −1414.21.
    two("polar x", "PolarX", 1500, 1000, 0);
    two("polar y", "PolarY", 1500, 1000, 1000);
    two("polar x south-west", "PolarX", 3750, 2000, -1414.2135623730951);
}

void TestPrimitives::scalar()
{
    QFETCH(QString, step);
    QFETCH(QString, text);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, expected);

    // Starting from NaN means a step name that matches no branch yields no plausible number.
    double got = std::numeric_limits<double>::quiet_NaN();
    if (step == QLatin1String("ReadNum"))
        got = ReadNum(text, a);
    else if (step == QLatin1String("Norm6000"))
        got = Norm6000(a);
    else if (step == QLatin1String("Mod6000"))
        got = Mod6000(a);
    else if (step == QLatin1String("ReverseMils"))
        got = ReverseMils(a);
    else if (step == QLatin1String("DirAngleMils"))
        got = DirAngleMils(a, b);
    else if (step == QLatin1String("AimDirMils"))
        got = AimDirMils(a, b);
    else if (step == QLatin1String("SightSetting"))
        got = SightSetting(a, b);
    else if (step == QLatin1String("WrapCoord"))
        got = WrapCoord(a);
    else if (step == QLatin1String("PolarX"))
        got = PolarPoint(0, 0, b, a).X;
    else if (step == QLatin1String("PolarY"))
        got = PolarPoint(0, 0, b, a).Y;
    // One fixed tolerance of 1e-9 absorbs trigonometric rounding yet still tells 5999.9 from 6000.
    KV_COMPARE_NEAR(got, expected, 1e-9);
}

// Directions in mils; an empty expected point means "parallel".
void TestPrimitives::intersect_data()
{
    QTest::addColumn<double>("X1");
    QTest::addColumn<double>("Y1");
    QTest::addColumn<double>("a1");
    QTest::addColumn<double>("X2");
    QTest::addColumn<double>("Y2");
    QTest::addColumn<double>("a2");
    QTest::addColumn<bool>("parallel");
    QTest::addColumn<double>("X");
    QTest::addColumn<double>("Y");
    QTest::addColumn<double>("D1");
    QTest::addColumn<double>("D2");

    // Parallel rows fill the point and distance columns with zeros, which intersect never reads.
    QTest::newRow("same direction") << 0.0 << 0.0 << 1000.0 << 100.0 << 0.0 << 1000.0 << true << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("opposite directions") << 0.0 << 0.0 << 1000.0 << 100.0 << 0.0 << 4000.0 << true << 0.0 << 0.0 << 0.0 << 0.0;
    // Rays on the grid line X = 5000, one looking east and one looking west toward it, still count
    // as parallel: they have no single crossing point.
    QTest::newRow("east and west") << 5000.0 << 5000.0 << 1500.0 << 5000.0 << 7000.0 << 4500.0 << true << 0.0 << 0.0 << 0.0 << 0.0;
    // From (0,0) at 750 mils (45°) and from (0,1000) at 2250 mils (135°) the rays meet at (500,
    // 500), each √(500² + 500²) ≈ 707.1 m away.
    QTest::newRow("diagonals") << 0.0 << 0.0 << 750.0 << 0.0 << 1000.0 << 2250.0 << false
                               << 500.0 << 500.0 << 707.10678118654752 << 707.10678118654752;
    // Directions along the axes, away from the origin: the slope form loses these.
    QTest::newRow("east meets south") << 5000.0 << 5000.0 << 1500.0 << 6000.0 << 7000.0 << 3000.0 << false
                                      << 5000.0 << 7000.0 << 2000.0 << 1000.0;
    // South from (6000,5000) and west from (5000,6000), both rays reach (5000,5000) after 1000 m.
    QTest::newRow("back north meets back east") << 6000.0 << 5000.0 << 3000.0 << 5000.0 << 6000.0 << 4500.0 << false
                                                << 5000.0 << 5000.0 << 1000.0 << 1000.0;
    // 4000 mils is 240° and 5500 mils is 330°: 1000 m from (5500,5866) reaches (5000, ≈5000), and
    // 2000 m from (3268,6000) reaches (≈5000, 5000).
    QTest::newRow("oriented example") << 5500.0 << 5866.0 << 4000.0 << 3268.0 << 6000.0 << 5500.0 << false
                                      << 5000.0 << 5000.0 << 1000.0 << 2000.0;
}

void TestPrimitives::intersect()
{
    QFETCH(double, X1);
    QFETCH(double, Y1);
    QFETCH(double, a1);
    QFETCH(double, X2);
    QFETCH(double, Y2);
    QFETCH(double, a2);
    QFETCH(bool, parallel);
    // IntersectRays takes radians, so each mil direction passes through MilsToRad first; D1 and D2
    // are the distances from the first and second start points.
    const auto r = IntersectRays(X1, Y1, MilsToRad(a1), X2, Y2, MilsToRad(a2));
    QCOMPARE(!r.has_value(), parallel);
    // Returning here keeps the zero-filled columns of a parallel row from being fetched or
    // compared.
    if (parallel)
        return;
    QFETCH(double, X);
    QFETCH(double, Y);
    QFETCH(double, D1);
    QFETCH(double, D2);
    // The oriented example uses rounded coordinates: half a metre is its precision.
    const double tol = QByteArray(QTest::currentDataTag()) == "oriented example" ? 0.5 : 1e-6;
    KV_COMPARE_NEAR(r->X, X, tol);
    KV_COMPARE_NEAR(r->Y, Y, tol);
    KV_COMPARE_NEAR(r->D1, D1, tol);
    KV_COMPARE_NEAR(r->D2, D2, tol);
}

void TestPrimitives::keys()
{
    // The keys hold a number with blanks and a comma, a blank-only text and an empty text.
    const Values v{{QStringLiteral("D"), QStringLiteral(" 12,5 ")},
                   {QStringLiteral("M"), QStringLiteral("   ")},
                   {QStringLiteral("E"), QString()}};
    QVERIFY(HasValue(v, QStringLiteral("D")));
    // Blank-only and empty texts count as no value, just like an absent key.
    QVERIFY(!HasValue(v, QStringLiteral("M")));
    QVERIFY(!HasValue(v, QStringLiteral("E")));
    QVERIFY(!HasValue(v, QStringLiteral("Absent")));
    // GetNum trims the blanks and reads the comma as a decimal separator.
    QCOMPARE(GetNum(v, QStringLiteral("D")), 12.5);
    // With a fallback given, an empty value yields the fallback, here 330.
    QCOMPARE(GetNum(v, QStringLiteral("E"), 330), 330.0);
    // Without a fallback, an absent key must throw ECalcError whose message names the key in
    // guillemets.
    try {
        GetNum(v, QStringLiteral("Absent"));
        QFAIL("a missing key must end the solve");
    } catch (const ECalcError &e) {
        QVERIFY(e.Message().contains(QStringLiteral("«Absent»")));
    }
}

void TestPrimitives::reportLayout()
{
    TReport r;
    // The calls chain on the same TReport; empty() adds a blank line between the head and the
    // values.
    r.text(ReportHead(QStringLiteral("Расчёт 1"), QStringLiteral("1Р – дальномерный метод")))
        .empty()
        .line("X = %.0f м, h = %.1f м, α = %.1f дел. угл.", -1234.5678, 110.47, -0.04)
        .line("Количество: %d", 3);
    // Lines are joined by CRLF with none after the last. %.0f rounds −1234.5678 to −1235, and
    // −0.04 with %.1f is expected as 0.0, without the minus sign plain printf would print.
    QCOMPARE(r.str(), QStringLiteral("Расчёт «Расчёт 1» (1Р – дальномерный метод)\r\n\r\n"
                                     "X = -1235 м, h = 110.5 м, α = 0.0 дел. угл.\r\nКоличество: 3"));
    // A %1 inside the name is expected verbatim, and the short form puts the method in parentheses
    // before the message.
    QCOMPARE(ShortReport(QStringLiteral("%1 a"), QStringLiteral("2Р"), QStringLiteral("нет данных.")),
             QStringLiteral("Расчёт «%1 a» (2Р): нет данных."));

    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    // Each non-finite value gets a fresh report, and line() itself must throw ECalcError carrying
    // exactly NonFiniteMessage().
    for (double x : bad) {
        TReport t;
        try {
            t.line("X = %.0f м", x);
            QFAIL("a non-finite number must not reach a report");
        } catch (const ECalcError &e) {
            QCOMPARE(e.Message(), NonFiniteMessage());
        }
    }
}

KV_TEST_MAIN(TestPrimitives)
#include "tst_primitives.moc"
