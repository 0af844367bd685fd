// Open traverse, polar and short-base routines, driven through the task dispatcher exactly as the
// task window calls them: every field of the task present, the untouched ones empty.
#include "ArtilleryCalculations.h"
#include "TestSupport.h"
#include <QObject>
#include <QtTest>

namespace {

const QString kName = QStringLiteral("Т1");

// Returns the keys of every field each task shows. The traverse has X0, Y0, Dir0 and the pairs
// Angle1/Dist1 … Angle5/Dist5 (13 keys). The _OP variants append MainDir, NavX and NavY, and the
// polar and short-base _OP variants put AlphaPan and DistPan in front of them. An unknown id gives
// an empty list, so Inputs then holds only the case's own assignments.
QStringList KeysOf(const QString &taskId)
{
    QStringList traverse{QStringLiteral("X0"), QStringLiteral("Y0"), QStringLiteral("Dir0")};
    for (int i = 1; i <= 5; ++i)
        traverse << QStringLiteral("Angle%1").arg(i) << QStringLiteral("Dist%1").arg(i);
    const QStringList op{QStringLiteral("MainDir"), QStringLiteral("NavX"), QStringLiteral("NavY")};
    const QStringList pan{QStringLiteral("AlphaPan"), QStringLiteral("DistPan")};
    const QStringList polar{QStringLiteral("X0"), QStringLiteral("Y0"), QStringLiteral("Alpha"),
                            QStringLiteral("Dist")};
    const QStringList shortBase{QStringLiteral("X0"), QStringLiteral("Y0"), QStringLiteral("Alpha"),
                                QStringLiteral("BaseLen"), QStringLiteral("BaseAngle")};
    if (taskId == QStringLiteral("2TG_Traverse"))
        return traverse;
    if (taskId == QStringLiteral("2TG_Traverse_OP"))
        return traverse + op;
    if (taskId == QStringLiteral("2TG_Polar"))
        return polar;
    if (taskId == QStringLiteral("2TG_Polar_OP"))
        return polar + pan + op;
    if (taskId == QStringLiteral("2TG_ShortBase"))
        return shortBase;
    if (taskId == QStringLiteral("2TG_ShortBase_OP"))
        return shortBase + pan + op;
    return {};
}

// All fields of the task, empty, then the "Key=text" assignments of the case.
Values Inputs(const QString &taskId, const QStringList &assignments)
{
    // Every key of the task is inserted with an empty text first, so the dispatcher sees each
    // field present, as the task window sends it. The case's assignments are inserted afterwards
    // under the same keys.
    Values v;
    for (const QString &k : KeysOf(taskId))
        v.insert(k, QString());
    for (const QString &a : assignments) {
        // The split is at the first '=' only. "Dist5=50,0" gives eq = 5, key "Dist5" and text
        // "50,0", and "BaseAngle=" gives an empty text. Without any '=', indexOf is -1: left(-1)
        // and mid(0) both return the whole string.
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        v.insert(a.left(eq), a.mid(eq + 1));
    }
    return v;
}

QString Solve(const QString &taskId, const QStringList &assignments)
{
    // A refusal comes back as report text. Calculation errors leave as ECalcError, which
    // nonFiniteResult and missingField catch.
    return CalculateTask(taskId, Inputs(taskId, assignments), kName);
}

// Reports use CRLF between lines. resultLines splits on the same separator.
QString Lines(const QStringList &lines) { return lines.join(QStringLiteral("\r\n")); }

} // namespace

// Drives CalculateTask with whole reports, single expected lines, refused base angles, overflowing
// inputs and removed fields.
class TestTraverse : public QObject
{
    Q_OBJECT

private slots:
    void fullReport_data();
    void fullReport();
    void resultLines_data();
    void resultLines();
    void shortBaseRefused_data();
    void shortBaseRefused();
    void nonFiniteResult_data();
    void nonFiniteResult();
    void missingField_data();
    void missingField();
};

void TestTraverse::fullReport_data()
{
    // In the inputs, "Dist5=50,0" still gives a 50 m last leg, so the comma is read as a decimal
    // separator.
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("report");

    // Right turns of 15-00 (measured angle 45-00): north 100, east 200, south 100, west 50,
    // north 50.
    QTest::newRow("traverse: five legs")
        << "2TG_Traverse"
        << QStringList{"X0=5000", "Y0=3000", "Dir0=0", "Angle1=0", "Dist1=100", "Angle2=4500",
                       "Dist2=200", "Angle3=4500", "Dist3=100", "Angle4=4500", "Dist4=50",
                       "Angle5=4500", "Dist5=50,0"}
        << Lines({"Расчёт «Т1» (2ТГ – висячий ход)", "", "Координаты конечной точки (ОП):",
                  "X = 5050 м", "Y = 3150 м", "", "Задача выполнена по КПА."});
    // The end point lies 200 m south of X = 0: its wrapped X (99800) is the position, so the
    // aiming point in the same short form is due east of it.
    QTest::newRow("traverse OP: wrapped end point")
        << "2TG_Traverse_OP"
        << QStringList{"X0=100", "Y0=500", "Dir0=3000", "Angle1=0", "Dist1=300", "MainDir=1500",
                       "NavX=99800", "NavY=1500"}
        << Lines({"Расчёт «Т1» (2ТГ – определение ОП по висячему ходу)", "",
                  "Координаты ОП: X = 99800 м, Y = 500 м", "Основной угломер = 3000.0 дел. угл.",
                  "", "Задача выполнена по КПА."});
    // Alpha is the direction from P to the known point. Alpha 0 puts P 500 m south: X = 1000 − 500
    // = 500.
    QTest::newRow("polar")
        << "2TG_Polar" << QStringList{"X0=1000", "Y0=1000", "Alpha=0", "Dist=500"}
        << Lines({"Расчёт «Т1» (2ТГ – полярный способ)", "", "Исходные данные:",
                  "Исходный пункт: X = 1000 м, Y = 1000 м",
                  "Дирекционный угол с P на исходный пункт = 0.0 дел.", "Расстояние = 500 м", "",
                  "Координаты точки P:", "X = 500 м", "Y = 1000 м", "",
                  "Задача выполнена по КПА."});
    // P is (500, 1000). AlphaPan 15-00 with 50 m gives the position (500, 1050). The aiming point
    // is due east (direction 15-00), so the sight setting is 10-00 − 15-00 + 30-00 = 25-00.
    QTest::newRow("polar OP")
        << "2TG_Polar_OP"
        << QStringList{"X0=1000", "Y0=1000", "Alpha=0", "Dist=500", "AlphaPan=1500",
                       "DistPan=50", "MainDir=1000", "NavX=500", "NavY=2050"}
        << Lines({"Расчёт «Т1» (2ТГ – определение ОП полярным способом)", "", "Исходные данные:",
                  "Исходный пункт: X = 1000 м, Y = 1000 м",
                  "Дирекционный угол с P на исходный пункт = 0.0 дел., расстояние = 500 м",
                  "Угол на панораму (с P) = 1500.0 дел., расстояние до панорамы = 50 м",
                  "Основное направление = 1000.0 дел.", "Контурная точка: X = 500 м, Y = 2050 м",
                  "", "Координаты КНП (P): X = 500 м, Y = 1000 м",
                  "Координаты ОП: X = 500 м, Y = 1050 м", "Основной угломер = 2500.0 дел. угл.",
                  "", "Задача выполнена по КПА."});
    // Base of 100 m, angle 10-00 (60°) at its far end: the known point is 100·tan 60° = 173.2 m
    // from P.
    QTest::newRow("short base")
        << "2TG_ShortBase"
        << QStringList{"X0=1000", "Y0=1000", "Alpha=0", "BaseLen=100", "BaseAngle=1000"}
        << Lines({"Расчёт «Т1» (2ТГ – полярный способ с короткой базой)", "", "Исходные данные:",
                  "Исходный пункт: X = 1000 м, Y = 1000 м",
                  "Угол с P на исходный пункт = 0.0 дел.", "Длина базы = 100 м",
                  "Горизонтальный угол при базе = 1000.0 дел.", "", "Координаты точки P:",
                  "X = 827 м", "Y = 1000 м", "", "Задача выполнена по КПА."});
    // Alpha 15-00 puts P 173 m west: (1000, 827). The panorama lies 100 m south of it: (900, 827).
    // The aiming point is due east: 40-00 − 15-00 + 30-00 = 55-00.
    QTest::newRow("short base OP")
        << "2TG_ShortBase_OP"
        << QStringList{"X0=1000", "Y0=1000", "Alpha=1500", "BaseLen=100", "BaseAngle=1000",
                       "AlphaPan=3000", "DistPan=100", "MainDir=4000", "NavX=900", "NavY=2000"}
        << Lines({"Расчёт «Т1» (2ТГ – определение ОП полярным способом с короткой базой)", "",
                  "Исходные данные:", "Исходный пункт: X = 1000 м, Y = 1000 м",
                  "Угол с P на исходный пункт = 1500.0 дел.", "Длина базы = 100 м",
                  "Горизонтальный угол при базе = 1000.0 дел.",
                  "Угол на панораму (с P) = 3000.0 дел., расстояние = 100 м",
                  "Основное направление = 4000.0 дел.", "Контурная точка: X = 900 м, Y = 2000 м",
                  "", "Координаты КНП (P): X = 1000 м, Y = 827 м",
                  "Координаты ОП: X = 900 м, Y = 827 м", "Основной угломер = 5500.0 дел. угл.",
                  "", "Задача выполнена по КПА."});
}

// The whole text must match, with every line and blank line in order.
void TestTraverse::fullReport()
{
    QFETCH(QString, taskId);
    QFETCH(QStringList, inputs);
    QFETCH(QString, report);
    QCOMPARE(Solve(taskId, inputs), report);
}

void TestTraverse::resultLines_data()
{
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("expected");   // lines that the report must hold

    // Dir0 0 plus Angle1 15-00 heads the first leg east, giving Y = 100.
    QTest::newRow("traverse: empty legs 2-5 turn but add no length")
        << "2TG_Traverse" << QStringList{"X0=0", "Y0=0", "Dir0=0", "Angle1=1500", "Dist1=100"}
        << QStringList{"X = 0 м", "Y = 100 м"};
    // After the first leg each angle turns the heading by angle − 30-00. So 30-00 keeps it, and
    // 45-00 is the right turn of 15-00 used above.
    QTest::newRow("traverse: a 30-00 turn keeps the heading")
        << "2TG_Traverse"
        << QStringList{"Dir0=0", "Angle1=0", "Dist1=100", "Angle2=3000", "Dist2=100"}
        << QStringList{"X = 200 м", "Y = 0 м"};
    // The empty second leg turns by 30-00 as well, so the third leg goes on north.
    QTest::newRow("traverse: an empty middle leg still turns")
        << "2TG_Traverse" << QStringList{"Angle1=0", "Dist1=100", "Angle3=0", "Dist3=100"}
        << QStringList{"X = 200 м", "Y = 0 м"};
    // 75-00 reduced by the 60-00 circle is 15-00. The empty Angle1 leaves it there, so the leg
    // goes east.
    QTest::newRow("traverse: orienting angle beyond the circle")
        << "2TG_Traverse" << QStringList{"X0=1000", "Y0=1000", "Dir0=7500", "Dist1=100"}
        << QStringList{"X = 1000 м", "Y = 1100 м"};
    // 45-00 − 15-00 = 30-00 is south, and the end X of −250 is printed as 100000 − 250 = 99750.
    QTest::newRow("traverse: negative coordinates printed wrapped")
        << "2TG_Traverse" << QStringList{"Dir0=4500", "Angle1=-1500", "Dist1=250"}
        << QStringList{"X = 99750 м", "Y = 0 м"};
    // Without the wrap the direction from (-200, 500) to (99800, 1500) would be about 0-10.
    QTest::newRow("traverse OP: direction taken from the wrapped point")
        << "2TG_Traverse_OP"
        << QStringList{"X0=100", "Y0=500", "Dir0=3000", "Dist1=300", "MainDir=2000",
                       "NavX=99800", "NavY=1500"}
        << QStringList{"Основной угломер = 3500.0 дел. угл."};
    // Every expected sight setting in this file fits MainDir − direction to the aiming point +
    // 30-00, reduced to the circle. Here it is 10-00 − 0 + 30-00 = 40-00.
    QTest::newRow("traverse OP: aiming point at the position gives direction 0")
        << "2TG_Traverse_OP"
        << QStringList{"X0=1000", "Y0=2000", "MainDir=1000", "NavX=1000", "NavY=2000"}
        << QStringList{"Координаты ОП: X = 1000 м, Y = 2000 м",
                       "Основной угломер = 4000.0 дел. угл."};
    // 7-50 is 45°, so P is 1000·cos 45° = 707 m south and 707 m west: 6000 − 707 = 5293 and 4000 −
    // 707 = 3293.
    QTest::newRow("polar: south-west of the known point")
        << "2TG_Polar" << QStringList{"X0=6000", "Y0=4000", "Alpha=750", "Dist=1000"}
        << QStringList{"X = 5293 м", "Y = 3293 м"};
    // P is 500 m south of X = 100, at −400, printed as 99600.
    QTest::newRow("polar: P beyond X = 0 printed wrapped")
        << "2TG_Polar" << QStringList{"X0=100", "Y0=1000", "Alpha=0", "Dist=500"}
        << QStringList{"X = 99600 м", "Y = 1000 м"};
    // P and the firing position lie south of X = 0; only the printed copies are wrapped, the
    // direction to the aiming point comes from the true position (-300, 1000).
    QTest::newRow("polar OP: wrap only in print")
        << "2TG_Polar_OP"
        << QStringList{"X0=100", "Y0=1000", "Alpha=0", "Dist=500", "AlphaPan=0",
                       "DistPan=100", "MainDir=1500", "NavX=-300", "NavY=2000"}
        << QStringList{"Контурная точка: X = -300 м, Y = 2000 м",
                       "Координаты КНП (P): X = 99600 м, Y = 1000 м",
                       "Координаты ОП: X = 99700 м, Y = 1000 м",
                       "Основной угломер = 3000.0 дел. угл."};
    // With the panorama fields left empty the position stays at P, which is 100 m north: (1100,
    // 1000). The sight setting is 50-00 − 15-00 + 30-00 = 65-00, printed as 5-00.
    QTest::newRow("polar OP: sight setting reduced to the circle")
        << "2TG_Polar_OP"
        << QStringList{"X0=1000", "Y0=1000", "Alpha=3000", "Dist=100", "MainDir=5000",
                       "NavX=1100", "NavY=1500"}
        << QStringList{"Координаты ОП: X = 1100 м, Y = 1000 м",
                       "Основной угломер = 500.0 дел. угл."};
    // 100 m base, 14-00 at its far end: 100·tan 84° = 951.4 m west of the known point.
    QTest::newRow("short base: long distance from a short base")
        << "2TG_ShortBase"
        << QStringList{"X0=3000", "Y0=5000", "Alpha=1500", "BaseLen=100", "BaseAngle=1400"}
        << QStringList{"X = 3000 м", "Y = 4049 м"};
    // 7-50 is 45° and tan 45° = 1, so P is the 60 m base length north of the known point.
    QTest::newRow("short base: 7-50 gives the base length")
        << "2TG_ShortBase"
        << QStringList{"X0=3000", "Y0=5000", "Alpha=3000", "BaseLen=60", "BaseAngle=750"}
        << QStringList{"X = 3060 м", "Y = 5000 м"};
}

// Only the listed lines must be present, in any order. The rest of the report is not checked.
void TestTraverse::resultLines()
{
    QFETCH(QString, taskId);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, expected);
    const QString report = Solve(taskId, inputs);
    const QStringList lines = report.split(QStringLiteral("\r\n"));
    for (const QString &e : expected)
        QVERIFY2(lines.contains(e), qPrintable(QStringLiteral("no line «%1» in:\n%2").arg(e, report)));
}

// The base angle must lie strictly between 0 and 15-00. An empty field counts as refused.
void TestTraverse::shortBaseRefused_data()
{
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QString>("baseAngle");
    QTest::addColumn<QString>("label");

    const QString plain = QStringLiteral("2ТГ – полярный способ с короткой базой");
    const QString op = QStringLiteral("2ТГ – определение ОП полярным способом с короткой базой");
    QTest::newRow("15-00: sightings parallel") << "2TG_ShortBase" << "1500" << plain;
    QTest::newRow("beyond 15-00") << "2TG_ShortBase" << "1600" << plain;
    QTest::newRow("zero") << "2TG_ShortBase" << "0" << plain;
    QTest::newRow("left empty") << "2TG_ShortBase" << "" << plain;
    QTest::newRow("negative") << "2TG_ShortBase" << "-100" << plain;
    QTest::newRow("OP: 15-00") << "2TG_ShortBase_OP" << "1500" << op;
    // 70-00 is refused although reducing it by the circle would give a valid 10-00, so the base
    // angle is checked before any such reduction.
    QTest::newRow("OP: a full circle off") << "2TG_ShortBase_OP" << "7000" << op;
}

// DistPan is set for the _OP task. The plain short-base task receives it as an extra key that
// KeysOf does not list.
void TestTraverse::shortBaseRefused()
{
    QFETCH(QString, taskId);
    QFETCH(QString, baseAngle);
    QFETCH(QString, label);
    const QString report = Solve(taskId, {"X0=1000", "Y0=1000", "Alpha=0", "BaseLen=100",
                                          "BaseAngle=" + baseAngle, "DistPan=50"});
    QCOMPARE(report, QStringLiteral("Расчёт «Т1» (%1): горизонтальный угол при базе должен быть "
                                    "больше 0 и меньше 1500 дел. угл. (при 1500 направления с "
                                    "концов базы на исходный пункт параллельны).")
                         .arg(label));
}

// The cases are chosen so that a sum or product exceeds the largest double (about 1.8e308) and
// becomes infinite.
void TestTraverse::nonFiniteResult_data()
{
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QStringList>("inputs");

    // Angle2 30-00 keeps the heading north, so X = 1e308 + 1e308.
    QTest::newRow("traverse: two legs of 1e308 north")
        << "2TG_Traverse" << QStringList{"Dist1=1e308", "Angle2=3000", "Dist2=1e308"};
    // The first leg alone already overflows X: 1.5e308 + 1e308.
    QTest::newRow("traverse OP: overflow before the sight setting")
        << "2TG_Traverse_OP"
        << QStringList{"X0=1.5e308", "Dist1=1e308", "NavX=1", "NavY=1"};
    QTest::newRow("polar: overflow of P")
        << "2TG_Polar" << QStringList{"X0=1e308", "Alpha=3000", "Dist=1e308"};
    // P at 1e308 + 5e307 = 1.5e308 is still finite. The overflow comes only with the 1e308 step
    // north to the panorama.
    QTest::newRow("polar OP: overflow of the firing position")
        << "2TG_Polar_OP"
        << QStringList{"X0=1e308", "Alpha=3000", "Dist=5e307", "AlphaPan=0", "DistPan=1e308"};
    // The tangent of an angle just under 15-00 is huge, so the distance 1e308·tan overflows.
    QTest::newRow("short base: overflow of the distance")
        << "2TG_ShortBase"
        << QStringList{"Alpha=0", "BaseLen=1e308", "BaseAngle=1499.9999"};
    // 1e308·tan 60° ≈ 1.73e308 is still finite. Subtracting it from X0 = −1e308 overflows towards
    // −infinity.
    QTest::newRow("short base OP: overflow of P")
        << "2TG_ShortBase_OP"
        << QStringList{"X0=-1e308", "Alpha=0", "BaseLen=1e308", "BaseAngle=1000"};
}

// Any returned report fails the case. Only ECalcError carrying NonFiniteMessage() passes.
void TestTraverse::nonFiniteResult()
{
    QFETCH(QString, taskId);
    QFETCH(QStringList, inputs);
    try {
        const QString report = Solve(taskId, inputs);
        QFAIL(qPrintable(QStringLiteral("a report instead of an error:\n") + report));
    } catch (const ECalcError &e) {
        QCOMPARE(e.Message(), NonFiniteMessage());
    }
}

void TestTraverse::missingField_data()
{
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QString>("key");

    QTest::newRow("traverse: last leg") << "2TG_Traverse" << "Dist5";
    QTest::newRow("traverse OP: aiming point") << "2TG_Traverse_OP" << "NavY";
    QTest::newRow("polar: distance") << "2TG_Polar" << "Dist";
    QTest::newRow("polar OP: panorama") << "2TG_Polar_OP" << "AlphaPan";
    QTest::newRow("short base: base angle") << "2TG_ShortBase" << "BaseAngle";
    QTest::newRow("short base OP: main direction") << "2TG_ShortBase_OP" << "MainDir";
}

// The key is removed entirely, not left empty. BaseLen and BaseAngle are set so that the
// short-base tasks do not stop at the base-angle refusal first.
void TestTraverse::missingField()
{
    QFETCH(QString, taskId);
    QFETCH(QString, key);
    Values v = Inputs(taskId, {"BaseLen=100", "BaseAngle=1000"});
    // A count of 1 confirms that the key was one of the task's fields.
    QVERIFY(v.remove(key) == 1);
    try {
        CalculateTask(taskId, v, kName);
        QFAIL("solved without a field of the task");
    } catch (const ECalcError &e) {
        // The error must name the missing key inside «».
        QVERIFY2(e.Message().contains(QStringLiteral("«%1»").arg(key)), qPrintable(e.Message()));
    }
}

KV_TEST_MAIN(TestTraverse)
#include "tst_traverse.moc"
