// Resection tasks through the dispatcher: worked fixes (5000, 5000), the wrap of printed
// coordinates, the second solution of the angle-and-distances triangle, the firing-position forms
// with their sight setting, the dead-end reports, missing keys and overflowing results.
#include "ArtilleryCalculations.h"
#include "TestSupport.h"
#include <QPointF>
#include <QRegularExpression>
#include <cmath>

// Data-driven QtTest case. Each *_data slot fills a table of named rows, and Qt runs the slot of
// the same name once per row, which reads the columns back with QFETCH. reports compares whole
// report texts. failures expects a thrown ECalcError. anglesFromTheStation rebuilds the angles
// from a known station and checks the printed numbers within their rounding.
class TestResection : public QObject
{
    Q_OBJECT
private slots:
    void reports_data();
    void reports();
    void failures_data();
    void failures();
    void anglesFromTheStation_data();
    void anglesFromTheStation();
};

namespace {
// Builds a Values set from literal key/text pairs, decoding both as UTF-8. Values stay text so
// each row can type an input the way a user would: with a decimal comma, blank, or in exponent
// form.
Values V(std::initializer_list<std::pair<const char *, const char *>> kv)
{
    Values v;
    for (const auto &[k, t] : kv)
        v.insert(QString::fromUtf8(k), QString::fromUtf8(t));
    return v;
}

// Takes the base set by value, so shared constants such as kOriented are never changed. Keys
// already present are overwritten, and rows such as the parallel cases rely on this to change a
// single angle.
Values With(Values v, std::initializer_list<std::pair<const char *, const char *>> kv)
{
    for (const auto &[k, t] : kv)
        v.insert(QString::fromUtf8(k), QString::fromUtf8(t));
    return v;
}

// Turns literal lines into the QStringList that a report is compared against after it is split on
// CRLF.
QStringList L(std::initializer_list<const char *> lines)
{
    QStringList out;
    for (const char *l : lines)
        out << QString::fromUtf8(l);
    return out;
}

// Closing line that each successful report expected here ends with, after an empty line.
const char *const kKPA = "Задача выполнена по КПА.";

// Known points seen from (5000, 5000).
const Values kOriented = V({{"X1", "5500"}, {"Y1", "5866"}, {"Alpha1", "1000"},
                            {"X2", "3268"}, {"Y2", "6000"}, {"Alpha2", "2500"}});
// A due north and B due east of (5000, 5000).
const Values kOrientedAxes = V({{"X1", "6000"}, {"Y1", "5000"}, {"Alpha1", "0"},
                                {"X2", "5000"}, {"Y2", "6000"}, {"Alpha2", "1500"}});
// From (5000, 5000), point 1 is at 5-00 and 1500 m, point 2 at 17-00 and about 2000 m, and point 3
// at 32-00, with 6000 mils to the turn. So β12 = 17-00 − 5-00 = 12-00 and β13 = 32-00 − 5-00 =
// 27-00. Inputs carry one decimal and print rounded, so 4584.2 prints as 4584.
const Values kAngles = V({{"X1", "6299.0"}, {"Y1", "5750.0"}, {"X2", "4584.2"}, {"Y2", "6956.3"},
                          {"X3", "2554.6"}, {"Y3", "4480.2"}, {"Angle12", "1200"}, {"Angle13", "2700"}});
// The three points and the station (0, 0) on one circle: the resection has no answer.
const Values kAnglesCircle = V({{"X1", "2000"}, {"Y1", "0"}, {"X2", "1000"}, {"Y2", "1000"},
                                {"X3", "1000"}, {"Y3", "-1000"}, {"Angle12", "750"}, {"Angle13", "5250"}});
// The station (1000, 0) between points 1 and 2.
const Values kAnglesBetween = V({{"X1", "0"}, {"Y1", "0"}, {"X2", "2000"}, {"Y2", "0"},
                                 {"X3", "1000"}, {"Y3", "1000"}, {"Angle12", "3000"}, {"Angle13", "4500"}});
// The first two points of kAngles, with their true distances from (5000, 5000) and the 12-00 angle
// between them seen from that station.
const Values kAngleDist = V({{"X1", "6299.0"}, {"Y1", "5750.0"}, {"X2", "4584.2"}, {"Y2", "6956.3"},
                             {"Dist1", "1500"}, {"Dist2", "2000"}, {"Angle", "1200"}});
// Firing-position fields: the gun is 10-00 off the reference direction at 100 m, the main
// direction is 10-00, and the aiming point is (6000, 5100). The OP rows below spell the same
// values out inline.
const Values kGun = V({{"AngleGun", "1000"}, {"DistGun", "100"}, {"MainDir", "1000"},
                       {"NavX", "6000"}, {"NavY", "5100"}});
} // namespace

// Each row holds the dispatcher key, the input set and the report expected line by line. Dead ends
// expect one message line, not an exception. Across the OP rows, the printed sight fits main
// direction − direction to the aiming point + 3000, reduced into one turn. For example, 5000 −
// 1500 + 3000 = 6500 → 500, and 1000 − 0 + 3000 = 4000.
void TestResection::reports_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QStringList>("expected");

    // ---- oriented instrument
    const auto oriented = [](const char *a, const char *b, const char *x, const char *y,
                             const char *dA, const char *dB) {
        // Fills the fixed frame of a successful oriented fix: title, echoed inputs, the station,
        // its two distances and the closing line.
        return L({"Расчёт «Т» (2ТГ – обратная засечка)", "", "Исходные данные:", a, b, "",
                  "Координаты привязываемой точки (КНП):", x, y, dA, dB, "", kKPA});
    };
    // From (5000, 5000), A lies 500 m north and 866 m east: 1000 m at 60° = 10-00. B lies 1732 m
    // south and 1000 m east: 2000 m at 150° = 25-00. These match Alpha1 and Alpha2.
    QTest::newRow("oriented: (5000, 5000)")
        << "2TG_Oriented" << kOriented
        << oriented("Пункт A: X = 5500 м, Y = 5866 м, α_изм = 1000.0 дел.",
                    "Пункт B: X = 3268 м, Y = 6000 м, α_изм = 2500.0 дел.",
                    "X = 5000 м", "Y = 5000 м", "Расстояние от A: 1000 м", "Расстояние от B: 2000 м");
    // Inputs print as typed; the computed X = −20 prints wrapped.
    QTest::newRow("oriented: X of -20 prints 99980")
        << "2TG_Oriented"
        << V({{"X1", "480"}, {"Y1", "5866.0254"}, {"Alpha1", "1000"},
              {"X2", "-1752.0508"}, {"Y2", "6000"}, {"Alpha2", "2500"}})
        << oriented("Пункт A: X = 480 м, Y = 5866 м, α_изм = 1000.0 дел.",
                    "Пункт B: X = -1752 м, Y = 6000 м, α_изм = 2500.0 дел.",
                    "X = 99980 м", "Y = 5000 м", "Расстояние от A: 1000 м", "Расстояние от B: 2000 м");
    // A is 1000 m north at 00-00 and B is 1000 m east at 15-00, so both directions lie exactly
    // along the axes.
    QTest::newRow("oriented: directions along the grid lines")
        << "2TG_Oriented" << kOrientedAxes
        << oriented("Пункт A: X = 6000 м, Y = 5000 м, α_изм = 0.0 дел.",
                    "Пункт B: X = 5000 м, Y = 6000 м, α_изм = 1500.0 дел.",
                    "X = 5000 м", "Y = 5000 м", "Расстояние от A: 1000 м", "Расстояние от B: 1000 м");
    // Both directions are 10-00, so the lines from A and B never cross. The report is only the
    // dead-end line.
    QTest::newRow("oriented: parallel")
        << "2TG_Oriented" << With(kOriented, {{"Alpha2", "1000"}})
        << L({"Расчёт «Т» (2ТГ – обратная засечка): направления параллельны."});
    // 15-00 and 45-00 differ by half a turn (30-00). Opposite directions are reported as parallel
    // as well.
    QTest::newRow("oriented: opposite directions along Y")
        << "2TG_Oriented" << With(kOrientedAxes, {{"Alpha1", "1500"}, {"Alpha2", "4500"}})
        << L({"Расчёт «Т» (2ТГ – обратная засечка): направления параллельны."});

    // The firing position 5020 m west of (5000, 5000) has Y = −20: printed 99980, while the
    // direction to the aiming point (5000, 0) is taken from the true position (east, 15-00).
    QTest::newRow("oriented OP: wrapped position, true direction")
        << "2TG_Oriented_OP"
        << With(kOrientedAxes, {{"AlphaPan", "4500"}, {"DistPan", "5020"}, {"MainDir", "5000"},
                                {"NavX", "5000"}, {"NavY", "0"}})
        << L({"Расчёт «Т» (2ТГ – определение координат ОП)", "", "Исходные данные:",
              "Пункт A: X = 6000 м, Y = 5000 м, α_изм = 0.0 дел.",
              "Пункт B: X = 5000 м, Y = 6000 м, α_изм = 1500.0 дел.",
              "Угол на панораму = 4500.0 дел., расстояние до панорамы = 5020 м",
              "Основное направление = 5000.0 дел.", "Контурная точка: X = 5000 м, Y = 0 м", "",
              "Координаты КНП: X = 5000 м, Y = 5000 м", "Расстояния: D_A = 1000 м, D_B = 1000 м",
              "Координаты ОП: X = 5000 м, Y = 99980 м", "Основной угломер = 500.0 дел. угл.", "", kKPA});
    // The aiming point 1e-7 m from the firing position counts as the same point: direction 0.
    QTest::newRow("oriented OP: aiming point at the firing position")
        << "2TG_Oriented_OP"
        << With(kOrientedAxes, {{"AlphaPan", "1500"}, {"DistPan", "0.0000001"}, {"MainDir", "1000"},
                                {"NavX", "5000"}, {"NavY", "5000"}})
        << L({"Расчёт «Т» (2ТГ – определение координат ОП)", "", "Исходные данные:",
              "Пункт A: X = 6000 м, Y = 5000 м, α_изм = 0.0 дел.",
              "Пункт B: X = 5000 м, Y = 6000 м, α_изм = 1500.0 дел.",
              "Угол на панораму = 1500.0 дел., расстояние до панорамы = 0 м",
              "Основное направление = 1000.0 дел.", "Контурная точка: X = 5000 м, Y = 5000 м", "",
              "Координаты КНП: X = 5000 м, Y = 5000 м", "Расстояния: D_A = 1000 м, D_B = 1000 м",
              "Координаты ОП: X = 5000 м, Y = 5000 м", "Основной угломер = 4000.0 дел. угл.", "", kKPA});
    // Alpha1 raised to 2500 now matches Alpha2. The OP form stops at parallel directions under its
    // own shorter title.
    QTest::newRow("oriented OP: parallel")
        << "2TG_Oriented_OP"
        << With(kOriented, {{"Alpha1", "2500"}, {"AlphaPan", "0"}, {"DistPan", "0"}, {"MainDir", "0"},
                            {"NavX", "0"}, {"NavY", "0"}})
        << L({"Расчёт «Т» (2ТГ – ОП): направления параллельны."});

    // ---- measured angles
    QTest::newRow("angles: (5000, 5000)")
        << "2TG_Angles" << kAngles
        << L({"Расчёт «Т» (2ТГ – обратная засечка по измеренным углам)", "", "Исходные данные:",
              "Пункт 1: X = 6299 м, Y = 5750 м", "Пункт 2: X = 4584 м, Y = 6956 м",
              "Пункт 3: X = 2555 м, Y = 4480 м", "Угол β12 = 1200.0 дел., β13 = 2700.0 дел.", "",
              "Координаты привязываемой точки (КНП):", "X = 5000 м", "Y = 5000 м",
              "Расстояние до пункта 1: 1500 м", "Расстояние до пункта 2: 2000 м", "", kKPA});
    // All three points lie on the circle of centre (1000, 0) and radius 1000, which passes through
    // the station (0, 0). Seen from there, β12 = 7-50 (45°) and β13 = 52-50 (−45°), and the report
    // names a zero denominator.
    QTest::newRow("angles: station on the circle of the points")
        << "2TG_Angles" << kAnglesCircle
        << L({"Расчёт «Т» (2ТГ – засечка по углам): знаменатель равен нулю."});
    // Points 1 and 2 seen in opposite directions: the station is on the line 1–2, where the
    // line from point 3 turned by β13 crosses it.
    QTest::newRow("angles: station between points 1 and 2")
        << "2TG_Angles" << kAnglesBetween
        << L({"Расчёт «Т» (2ТГ – обратная засечка по измеренным углам)", "", "Исходные данные:",
              "Пункт 1: X = 0 м, Y = 0 м", "Пункт 2: X = 2000 м, Y = 0 м", "Пункт 3: X = 1000 м, Y = 1000 м",
              "Угол β12 = 3000.0 дел., β13 = 4500.0 дел.", "", "Координаты привязываемой точки (КНП):",
              "X = 1000 м", "Y = 0 м", "Расстояние до пункта 1: 1000 м", "Расстояние до пункта 2: 1000 м", "",
              kKPA});
    // A blank β13 reads as 00-00, as the typed-angle rows below also use. Point 3 is then in line
    // with point 1 and point 2 is opposite, so all three are taken as seen along one line through
    // the station.
    QTest::newRow("angles: all three points along one line")
        << "2TG_Angles" << With(kAnglesBetween, {{"Angle13", ""}})
        << L({"Расчёт «Т» (2ТГ – засечка по углам): пункты 1, 2 и 3 видны по одной линии, точку определить нельзя."});
    // Point 3 is moved onto point 1 with β13 = 0. The two points seen along one line coincide, so
    // that line has no direction.
    QTest::newRow("angles: the line of points 1 and 3 unknown")
        << "2TG_Angles" << With(kAngles, {{"X3", "6299"}, {"Y3", "5750"}, {"Angle13", "0"}})
        << L({"Расчёт «Т» (2ТГ – засечка по углам): пункты, видимые по одной линии, совпадают; "
              "направление этой линии не определено."});
    // Direction to point 1 is 5-00 from the station; the gun 10-00 further: 15-00, 100 m.
    QTest::newRow("angles OP")
        << "2TG_Angles_OP" << With(kAngles, {{"AngleGun", "1000"}, {"DistGun", "100"}, {"MainDir", "1000"},
                                             {"NavX", "6000"}, {"NavY", "5100"}})
        << L({"Расчёт «Т» (2ТГ – определение ОП по измеренным углам)", "", "Исходные данные:",
              "Пункт 1: X = 6299 м, Y = 5750 м", "Пункт 2: X = 4584 м, Y = 6956 м",
              "Пункт 3: X = 2555 м, Y = 4480 м", "Угол β12 = 1200.0 дел., β13 = 2700.0 дел.",
              "Угол на орудие от пункта 1 = 1000.0 дел., расстояние = 100 м",
              "Основное направление = 1000.0 дел.", "Контурная точка: X = 6000 м, Y = 5100 м", "",
              "Координаты КНП: X = 5000 м, Y = 5000 м", "Расстояния: D_1 = 1500 м, D_2 = 2000 м",
              "Координаты ОП: X = 5000 м, Y = 5100 м", "Основной угломер = 4000.0 дел. угл.", "", kKPA});
    // OP form on the circle data: the same zero denominator, reported under the OP title, with
    // every gun field zero.
    QTest::newRow("angles OP: zero denominator")
        << "2TG_Angles_OP" << With(kAnglesCircle, {{"AngleGun", "0"}, {"DistGun", "0"}, {"MainDir", "0"},
                                                   {"NavX", "0"}, {"NavY", "0"}})
        << L({"Расчёт «Т» (2ТГ – ОП): знаменатель равен нулю."});
    // β13 typed as 0 instead of left blank gives the same one-line dead end as the blank row of
    // the plain form.
    QTest::newRow("angles OP: all three points along one line")
        << "2TG_Angles_OP" << With(kAnglesBetween, {{"Angle13", "0"}, {"AngleGun", "0"}, {"DistGun", "0"},
                                                    {"MainDir", "0"}, {"NavX", "0"}, {"NavY", "0"}})
        << L({"Расчёт «Т» (2ТГ – ОП): пункты 1, 2 и 3 видны по одной линии, точку определить нельзя."});

    // ---- one angle and two distances
    const auto angleDist = [](const char *a, const char *b, const char *dA, const char *dB,
                              const char *angle, const char *x, const char *y) {
        // Frame of a successful angle-and-distances fix: the inputs, the angle at P, then point P
        // and the closing line.
        return L({"Расчёт «Т» (2ТГ – засечка по углу и расстояниям)", "", "Исходные данные:", a, b, dA, dB,
                  angle, "", "Координаты точки P:", x, y, "", kKPA});
    };
    // With D_A = 1500, D_B = 2000 and 12-00 at P, P comes out as the (5000, 5000) station of
    // kAngles.
    QTest::newRow("angle-dist: (5000, 5000)")
        << "2TG_AngleDist" << kAngleDist
        << angleDist("Пункт A: X = 6299 м, Y = 5750 м", "Пункт B: X = 4584 м, Y = 6956 м",
                     "Расстояние от P до A: D_A = 1500 м", "Расстояние от P до B: D_B = 2000 м",
                     "Угол APB = 1200.0 дел.", "X = 5000 м", "Y = 5000 м");
    // Exchanging A and B turns the other way from AB: the second solution of the triangle.
    QTest::newRow("angle-dist: A and B exchanged")
        << "2TG_AngleDist"
        << V({{"X1", "4584.2"}, {"Y1", "6956.3"}, {"X2", "6299.0"}, {"Y2", "5750.0"},
              {"Dist1", "2000"}, {"Dist2", "1500"}, {"Angle", "1200"}})
        << angleDist("Пункт A: X = 4584 м, Y = 6956 м", "Пункт B: X = 6299 м, Y = 5750 м",
                     "Расстояние от P до A: D_A = 2000 м", "Расстояние от P до B: D_B = 1500 м",
                     "Угол APB = 1200.0 дел.", "X = 6566 м", "Y = 7226 м");
    // sin ψ = 5 is clamped to 1: a right angle at A.
    QTest::newRow("angle-dist: impossible triangle still gives a point")
        << "2TG_AngleDist"
        << V({{"X1", "1000"}, {"Y1", "1000"}, {"X2", "2000"}, {"Y2", "1000"},
              {"Dist1", "500"}, {"Dist2", "5000"}, {"Angle", "1500"}})
        << angleDist("Пункт A: X = 1000 м, Y = 1000 м", "Пункт B: X = 2000 м, Y = 1000 м",
                     "Расстояние от P до A: D_A = 500 м", "Расстояние от P до B: D_B = 5000 м",
                     "Угол APB = 1500.0 дел.", "X = 1000 м", "Y = 1500 м");
    // Y2 is typed with a decimal comma, 5750,0. It must read as 5750 for B to coincide with A, and
    // coincident points give a one-line dead end.
    QTest::newRow("angle-dist: A equals B")
        << "2TG_AngleDist" << With(kAngleDist, {{"X2", "6299"}, {"Y2", "5750,0"}})
        << L({"Расчёт «Т» (2ТГ – засечка по углу и расстояниям): пункты A и B совпадают."});
    // Direction A → P is 35-00, back to A 5-00, the gun 10-00 further: 15-00, 100 m.
    QTest::newRow("angle-dist OP")
        << "2TG_AngleDist_OP" << With(kAngleDist, {{"AngleGun", "1000"}, {"DistGun", "100"}, {"MainDir", "1000"},
                                                   {"NavX", "6000"}, {"NavY", "5100"}})
        << L({"Расчёт «Т» (2ТГ – определение ОП по углу и расстояниям)", "", "Исходные данные:",
              "Пункт A: X = 6299 м, Y = 5750 м", "Пункт B: X = 4584 м, Y = 6956 м",
              "D_A = 1500 м, D_B = 2000 м, угол APB = 1200.0 дел.",
              "Угол на орудие от направления на пункт A = 1000.0 дел., расстояние = 100 м",
              "Основное направление = 1000.0 дел.", "Контурная точка: X = 6000 м, Y = 5100 м", "",
              "Координаты КНП: X = 5000 м, Y = 5000 м", "Координаты ОП: X = 5000 м, Y = 5100 м",
              "Основной угломер = 4000.0 дел. угл.", "", kKPA});
    // OP form with A = B reports the same coincidence under its own title.
    QTest::newRow("angle-dist OP: A equals B")
        << "2TG_AngleDist_OP" << With(kAngleDist, {{"X2", "6299"}, {"Y2", "5750"}, {"AngleGun", "0"},
                                                   {"DistGun", "0"}, {"MainDir", "0"}, {"NavX", "0"}, {"NavY", "0"}})
        << L({"Расчёт «Т» (2ТГ – ОП по углу и расстояниям): пункты A и B совпадают."});
}

// Runs the task through CalculateTask and compares the CRLF-split report with the expected lines
// first, so a mismatch shows which line differs. It then compares the whole text.
void TestResection::reports()
{
    QFETCH(QString, task);
    QFETCH(Values, values);
    QFETCH(QStringList, expected);
    const QString report = CalculateTask(task, values, QStringLiteral("Т"));
    QCOMPARE(report.split(QStringLiteral("\r\n")), expected);
    QCOMPARE(report, expected.join(QStringLiteral("\r\n")));
}

// Rows that must throw ECalcError. message is a substring the error text must contain: either a
// quoted key for missing input or the shared non-finite text for overflow.
void TestResection::failures_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("message");

    const QString nonFinite = NonFiniteMessage();
    // Copied from kOriented with one key then removed, because With can only add or replace keys.
    Values noAlpha2 = kOriented;
    noAlpha2.remove(QStringLiteral("Alpha2"));
    QTest::newRow("oriented without Alpha2") << "2TG_Oriented" << noAlpha2 << "«Alpha2»";
    // The firing-position form needs its own fields even when the fix itself is a dead end.
    QTest::newRow("oriented OP without NavY")
        << "2TG_Oriented_OP" << With(kOriented, {{"Alpha2", "1000"}, {"AlphaPan", "0"}, {"DistPan", "0"},
                                                 {"MainDir", "0"}, {"NavX", "0"}})
        << "«NavY»";
    // kAngles plus every OP field except DistGun.
    QTest::newRow("angles OP without DistGun")
        << "2TG_Angles_OP" << With(kAngles, {{"AngleGun", "0"}, {"MainDir", "0"}, {"NavX", "0"}, {"NavY", "0"}})
        << "«DistGun»";
    Values noAngle = kAngleDist;
    noAngle.remove(QStringLiteral("Angle"));
    QTest::newRow("angle-dist without Angle") << "2TG_AngleDist" << noAngle << "«Angle»";

    // Inputs of ±1e308 parse as finite doubles, but a difference such as 1e308 − (−1e308) = 2e308
    // is beyond the largest double (about 1.8e308). The expected failure is the shared non-finite
    // message, not a printed inf.
    QTest::newRow("oriented overflow")
        << "2TG_Oriented" << With(kOriented, {{"X1", "-1e308"}, {"X2", "1e308"}}) << nonFinite;
    QTest::newRow("angles overflow")
        << "2TG_Angles" << With(kAngles, {{"X1", "-1e308"}, {"X2", "1e308"}, {"X3", "1e308"}}) << nonFinite;
    // Every input here is a finite double, so the expected failure comes from the computed result
    // and not from reading the values.
    QTest::newRow("angle-dist overflow")
        << "2TG_AngleDist" << With(kAngleDist, {{"X1", "1e308"}, {"Y1", "0"}, {"X2", "1.5e308"}, {"Y2", "0"},
                                            {"Dist1", "1e308"}})
        << nonFinite;
    // A 1.7e308 gun distance together with X1 at −1.7e308 must end in the same non-finite message
    // for the OP form.
    QTest::newRow("angle-dist OP overflow")
        << "2TG_AngleDist_OP" << With(kAngleDist, {{"AngleGun", "0"}, {"DistGun", "1.7e308"}, {"MainDir", "0"},
                                                   {"NavX", "0"}, {"NavY", "0"}, {"X1", "-1.7e308"}})
        << nonFinite;
}

// Passes only when CalculateTask throws ECalcError with a message containing the row's text. A
// normal return fails and logs the report, and any other exception type passes through uncaught.
void TestResection::failures()
{
    QFETCH(QString, task);
    QFETCH(Values, values);
    QFETCH(QString, message);
    try {
        const QString report = CalculateTask(task, values, QStringLiteral("Т"));
        QFAIL(qPrintable(QStringLiteral("expected a failure, got:\n") + report));
    } catch (const ECalcError &e) {
        QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
    }
}

// The measured-angles resection against the geometry it measures: the station (5000, 5000)
// sees three points; the angles are taken from their true directions (or typed as a surveyor
// would type an angle of 00-00 or 30-00: blank, 0, 3000), and both reports must give back the
// station, its distances and, for the firing position, the gun carried from the direction to
// point 1.
void TestResection::anglesFromTheStation_data()
{
    QTest::addColumn<QPointF>("p1");
    QTest::addColumn<QPointF>("p2");
    QTest::addColumn<QPointF>("p3");
    QTest::addColumn<QString>("typedKey");   // an angle typed as given instead of measured
    QTest::addColumn<QString>("typed");

    // True geometry with no typed override: both angles come from the points' own directions.
    QTest::newRow("measured angles")
        << QPointF(6299.0, 5750.0) << QPointF(4584.2, 6956.3) << QPointF(2554.6, 4480.2) << "" << "";
    // Here the arc tangent of the formula points from point 1 away from the station.
    QTest::newRow("arc tangent a half turn off")
        << QPointF(6000, 5000) << QPointF(5600, 5800) << QPointF(4400, 4200) << "" << "";
    // Point 3 behind point 1, both seen at 53°: β13 = 00-00.
    const QPointF p1(5600, 5800), p3behind(5900, 6200), p3before(4700, 4600), side(4000, 6000);
    // From (5000, 5000), p1 is 600 m north and 800 m east (1000 m at about 53°). p3behind is 900 m
    // north and 1200 m east, the same bearing at 1500 m, so β13 is 00-00. p3before is 300 m south
    // and 400 m west, the opposite bearing, so β13 is 30-00.
    QTest::newRow("1 and 3 along one line, β13 blank") << p1 << side << p3behind << "Angle13" << "";
    QTest::newRow("1 and 3 along one line, β13 = 0") << p1 << side << p3behind << "Angle13" << "0";
    // 6000 is a full turn, the same direction as 0.
    QTest::newRow("1 and 3 along one line, β13 = 6000") << p1 << side << p3behind << "Angle13" << "6000";
    QTest::newRow("station between 1 and 3, β13 = 3000") << p1 << side << p3before << "Angle13" << "3000";
    // Here points 1 and 2 are in line instead, so the typed value replaces Angle12.
    QTest::newRow("1 and 2 along one line, β12 blank") << p1 << p3behind << side << "Angle12" << "";
    QTest::newRow("station between 1 and 2, β12 = 3000") << p1 << p3before << side << "Angle12" << "3000";
}

namespace {
// 17 significant digits let a double round-trip through text, so the computed angles reach the
// task unchanged.
QString Num(double x) { return QString::number(x, 'g', 17); }

// The numbers of the first line that matches the pattern.
QList<double> NumbersOf(const QString &report, const QString &pattern)
{
    // Returns the captured groups of the first matching line, or an empty list when no line
    // matches. The size checks in anglesFromTheStation turn an empty list into a failure that
    // prints the report.
    const QRegularExpression re(pattern);
    for (const QString &line : report.split(QStringLiteral("\r\n"))) {
        const QRegularExpressionMatch m = re.match(line);
        if (m.hasMatch()) {
            QList<double> out;
            for (int i = 1; i <= m.lastCapturedIndex(); ++i)
                out << m.captured(i).toDouble();
            return out;
        }
    }
    return {};
}
} // namespace

// Builds the inputs from the true geometry and runs the plain form. It then runs the OP form on
// the same set extended with the gun fields, and compares the printed numbers with the true ones.
void TestResection::anglesFromTheStation()
{
    QFETCH(QPointF, p1);
    QFETCH(QPointF, p2);
    QFETCH(QPointF, p3);
    QFETCH(QString, typedKey);
    QFETCH(QString, typed);
    const QPointF station(5000, 5000);
    // Direction in mils from the station to a point, with the X difference passed first.
    const auto dir = [&](const QPointF &p) { return DirAngleMils(p.x() - station.x(), p.y() - station.y()); };
    // Angles are differences of true directions reduced by Mod6000 into one turn, e.g. 17-00 −
    // 5-00 = 12-00. A row's typed value then replaces one of them.
    Values v{{"X1", Num(p1.x())}, {"Y1", Num(p1.y())}, {"X2", Num(p2.x())}, {"Y2", Num(p2.y())},
             {"X3", Num(p3.x())}, {"Y3", Num(p3.y())},
             {"Angle12", Num(Mod6000(dir(p2) - dir(p1)))}, {"Angle13", Num(Mod6000(dir(p3) - dir(p1)))}};
    if (!typedKey.isEmpty())
        v.insert(typedKey, typed);
    // True distances for the D_1 and D_2 lines of both reports.
    const double d1 = std::hypot(p1.x() - station.x(), p1.y() - station.y());
    const double d2 = std::hypot(p2.x() - station.x(), p2.y() - station.y());

    const QString fix = CalculateTask(QStringLiteral("2TG_Angles"), v, QStringLiteral("Т"));
    const QList<double> x = NumbersOf(fix, QStringLiteral("^X = (-?\\d+) м$"));
    const QList<double> y = NumbersOf(fix, QStringLiteral("^Y = (-?\\d+) м$"));
    const QList<double> r1 = NumbersOf(fix, QStringLiteral("^Расстояние до пункта 1: (\\d+) м$"));
    const QList<double> r2 = NumbersOf(fix, QStringLiteral("^Расстояние до пункта 2: (\\d+) м$"));
    QVERIFY2(x.size() == 1 && y.size() == 1 && r1.size() == 1 && r2.size() == 1, qPrintable(fix));
    // Half a metre, because the reports print whole metres.
    KV_COMPARE_NEAR(x[0], station.x(), 0.5);
    KV_COMPARE_NEAR(y[0], station.y(), 0.5);
    KV_COMPARE_NEAR(r1[0], d1, 0.5);
    KV_COMPARE_NEAR(r2[0], d2, 0.5);

    // The gun 10-00 to the right of the direction to point 1, 100 m away.
    const double gunDir = dir(p1) + 1000;
    const TPlanePoint op = PolarPoint(station.x(), station.y(), 100, gunDir);
    // Expected sight from main direction 10-00 and the direction from the true gun position to the
    // aiming point (6000, 5100).
    const double sight = SightSetting(1000, DirAngleMils(6000 - op.X, 5100 - op.Y));
    v.insert(QStringLiteral("AngleGun"), QStringLiteral("1000"));
    v.insert(QStringLiteral("DistGun"), QStringLiteral("100"));
    v.insert(QStringLiteral("MainDir"), QStringLiteral("1000"));
    v.insert(QStringLiteral("NavX"), QStringLiteral("6000"));
    v.insert(QStringLiteral("NavY"), QStringLiteral("5100"));
    const QString gun = CalculateTask(QStringLiteral("2TG_Angles_OP"), v, QStringLiteral("Т"));
    // These patterns allow no minus sign, so a negative printed coordinate would fail the size
    // check.
    const QList<double> knp = NumbersOf(gun, QStringLiteral("^Координаты КНП: X = (\\d+) м, Y = (\\d+) м$"));
    const QList<double> dists = NumbersOf(gun, QStringLiteral("^Расстояния: D_1 = (\\d+) м, D_2 = (\\d+) м$"));
    const QList<double> pos = NumbersOf(gun, QStringLiteral("^Координаты ОП: X = (\\d+) м, Y = (\\d+) м$"));
    const QList<double> s = NumbersOf(gun, QStringLiteral("^Основной угломер = ([0-9.]+) дел. угл.$"));
    QVERIFY2(knp.size() == 2 && dists.size() == 2 && pos.size() == 2 && s.size() == 1, qPrintable(gun));
    KV_COMPARE_NEAR(knp[0], station.x(), 0.5);
    KV_COMPARE_NEAR(knp[1], station.y(), 0.5);
    KV_COMPARE_NEAR(dists[0], d1, 0.5);
    KV_COMPARE_NEAR(dists[1], d2, 0.5);
    KV_COMPARE_NEAR(pos[0], op.X, 0.5);
    KV_COMPARE_NEAR(pos[1], op.Y, 0.5);
    // The sight prints with one decimal, hence 0.1.
    KV_COMPARE_NEAR(s[0], sight, 0.1);
}

KV_TEST_MAIN(TestResection)
#include "tst_resection.moc"
