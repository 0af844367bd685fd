// Ballistic preparation routines: velocity readings of single shots, and the comparison of two
// groups of bursts located by rangefinder or by conjugate observation.
#include "ArtilleryCalculations.h"
#include "TestSupport.h"
#include <algorithm>
#include <cmath>

namespace {

// Keys of the 1БП velocity panel. The case "1БП without Shots" builds its panel from only the
// first two, to check that the missing key is named.
const QStringList kVelocityKeys = {"V_izn", "ChargeTemp", "Shots"};

// Builds 16 keys: shots 1 to 4 of the "_osn" group, then of the "_sost" group. Each shot gives the
// key from pattern a and then from pattern b, with %1 replaced by the shot number. For example,
// shotKeys("Alpha%1", "Dist%1") begins Alpha1_osn, Dist1_osn, Alpha2_osn and ends Alpha4_sost,
// Dist4_sost.
QStringList shotKeys(const QString &a, const QString &b)
{
    QStringList keys;
    for (const char *suffix : {"_osn", "_sost"})
        for (int i = 1; i <= 4; ++i)
            keys << a.arg(i) + suffix << b.arg(i) + suffix;
    return keys;
}

// Every key the panel of a task holds, all empty.
QStringList keysOf(const QString &taskId)
{
    // Ids ending in "СН" are the conjugate-observation tasks. They take a left and a right post
    // and a pair of angles per shot. The rangefinder tasks take one command post and an angle with
    // a distance per shot.
    const bool conj = taskId.endsWith(QStringLiteral("СН"));
    QStringList keys = conj ? QStringList{"Xl", "Yl", "Xr", "Yr"} : QStringList{"Xknp", "Yknp"};
    keys << "Xop" << "Yop" << "DeltaXv0";
    // Only 2БП panels have the known deviation of the main group. The 3БП cases are built from the
    // 2БП ones by passing them through without(…, "DeltaV_osn"), because panel() asserts on keys
    // its panel lacks.
    if (taskId.startsWith(QStringLiteral("2БП")))
        keys << "DeltaV_osn";
    keys << (conj ? shotKeys("AlphaL%1", "AlphaR%1") : shotKeys("Alpha%1", "Dist%1"));
    return keys;
}

// The panel of a task with the given "key=text" entries filled in.
Values panel(const QStringList &keys, const QStringList &entries)
{
    // Every key starts as an empty string, so the panel holds each field of the task even when the
    // test fills only a few.
    Values v;
    for (const QString &k : keys)
        v.insert(k, QString());
    for (const QString &e : entries) {
        // The key is the text before the first '='. The assert needs a non-empty key that belongs
        // to the panel, so a misspelt key in test data aborts a debug run instead of quietly
        // adding a field.
        const int eq = e.indexOf(QLatin1Char('='));
        Q_ASSERT(eq > 0 && keys.contains(e.left(eq)));
        // The text after the first '=' is taken verbatim, blanks included, and replaces the empty
        // placeholder.
        v.insert(e.left(eq), e.mid(eq + 1));
    }
    return v;
}

// Directional angle in mils from a post to a point, as typed by the observer.
QString milsTo(double fromX, double fromY, double toX, double toY)
{
    // The angle is measured from the X axis towards Y: atan2 gets the Y difference first. 3000
    // mils stand for π, so a full turn is 6000. From the left post (10000, 19000) to (11000,
    // 20000): dy = dx = 1000 gives 45°, which is 750 mils.
    double a = std::atan2(toY - fromY, toX - fromX) * 3000.0 / std::numbers::pi;
    // Negative angles are wrapped into [0, 6000). From the right post (10000, 21000) to (11000,
    // 20000) atan2 gives −750 mils, which becomes 5250.
    if (a < 0)
        a += 6000;
    // 17 significant digits let the typed text parse back to the same double, so the tested bursts
    // land where the case comment places them.
    return QString::number(a, 'g', 17);
}

// Reports separate their lines with CR LF; the expected texts are joined the same way.
QString joined(const QStringList &lines) { return lines.join(QStringLiteral("\r\n")); }

// Rangefinder case worked by hand: the command post at (10000, 20000), the firing position
// 6000 m west of it at (10000, 14000). All bursts lie due east of the post (1500 mils), so a
// burst at distance D is (10000, 20000 + D) and its range from the firing position is 6000 + D.
// Main group: 3000, 3020, 2980 (the fourth shot has an angle but no distance and is ignored)
// → centre (10000, 23000), Дт 9000. Tested group: 3050, 3060, 3040, 3050 → centre
// (10000, 23050), Дт 9050. δV0 = (9050 − 9000) / |−100| = 0.50 %; ΔV0 сум = −0.3 + 0.5 = 0.2 %.
QStringList rangeCase()
{
    // Fits only the rangefinder panels built by keysOf. Alpha4_osn has no Dist4_osn on purpose: it
    // is the shot the report must leave out of the main group's count of 3.
    return {"Xknp=10000", "Yknp=20000", "Xop=10000", "Yop=14000", "DeltaV_osn=-0.3",
            "DeltaXv0=-100",
            "Alpha1_osn=1500", "Dist1_osn=3000", "Alpha2_osn=1500", "Dist2_osn=3020",
            "Alpha3_osn=1500", "Dist3_osn=2980", "Alpha4_osn=3000",
            "Alpha1_sost=1500", "Dist1_sost=3050", "Alpha2_sost=1500", "Dist2_sost=3060",
            "Alpha3_sost=1500", "Dist3_sost=3040", "Alpha4_sost=1500", "Dist4_sost=3050"};
}

// Conjugate case: posts at (10000, 19000) and (10000, 21000), the firing position at
// (5000, 20000). Main group: pairs 1 and 2 are 750 / 5250 mils (45° each way) and meet at
// (11000, 20000); pair 3 is empty and pair 4 has equal angles (parallel rays): both skipped,
// so 2 shots, centre (11000, 20000), Дт 6000. Tested group: bursts at (11100, 20100) and
// (11100, 19900), centre (11100, 20000), Дт 6100. δV0 = 100 / 200 = 0.50 %; ΔV0 сум = 0.9 %.
QStringList conjCase()
{
    // The post coordinates appear twice, as typed entries and as numbers for milsTo. They must
    // agree, or the tested bursts move away from (11100, ±100 around 20000). Pairs 2 and 4 of the
    // tested group stay blank, so that group counts 2 shots.
    const double Xl = 10000, Yl = 19000, Xr = 10000, Yr = 21000;
    return {"Xl=10000", "Yl=19000", "Xr=10000", "Yr=21000", "Xop=5000", "Yop=20000",
            "DeltaV_osn=0.4", "DeltaXv0=200",
            "AlphaL1_osn=750", "AlphaR1_osn=5250", "AlphaL2_osn=750", "AlphaR2_osn=5250",
            "AlphaL4_osn=100", "AlphaR4_osn=100",
            "AlphaL1_sost=" + milsTo(Xl, Yl, 11100, 20100), "AlphaR1_sost=" + milsTo(Xr, Yr, 11100, 20100),
            "AlphaL3_sost=" + milsTo(Xl, Yl, 11100, 19900), "AlphaR3_sost=" + milsTo(Xr, Yr, 11100, 19900)};
}

// Takes the list by value and returns a copy without every "key=…" entry. Matching on key + "="
// keeps, for example, "DeltaV_osn" from removing another key that merely begins with it. The tests
// use it to drop DeltaV_osn for 3БП and to swap in DeltaXv0=0.
QStringList without(QStringList entries, const QString &key)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const QString &e) { return e.startsWith(key + "="); }),
                  entries.end());
    return entries;
}

} // namespace

// Each slot feeds a task id and a filled panel to the calculation routines and compares the report
// text, or the error thrown, with what the numbers in its data predict.
class TstBallistic : public QObject
{
    Q_OBJECT
private slots:
    void velocityReadings_data();
    void velocityReadings();
    void velocityFullReport();
    void comparisonFullReports_data();
    void comparisonFullReports();
    void rangefinderGeometry();
    void noDataAnswers_data();
    void noDataAnswers();
    void zeroRangeChange_data();
    void zeroRangeChange();
    void failures_data();
    void failures();
};

// An empty count column means the whole report must be the one-line "no shot data" answer; the
// mean and verdict columns are then unused.
void TstBallistic::velocityReadings_data()
{
    QTest::addColumn<QString>("shots");
    QTest::addColumn<QString>("count");     // empty: the one-line answer
    QTest::addColumn<QString>("mean");
    QTest::addColumn<QString>("verdict");

    // The verdict suffixes compare the standard deviation with 0.2 % after rounding for display;
    // the "exactly at the norm" row expects "met".
    const QString met = QStringLiteral(" – норма точности соблюдена (≤0,2%)");
    const QString notMet = QStringLiteral(" – норма точности НЕ соблюдена (>0,2%)");
    // mean 0.2, deviations 0.1, −0.3, 0.2: √(0.14 / 2) = 0.2646
    QTest::newRow("three readings, norm missed") << "0.3; -0.1, 0.4" << "3" << "0.20"
                                                 << "СКО = 0.26 %" + notMet;
    // With one reading the expected deviation is 0.00 and the norm is met, not a failure or a
    // division by zero.
    QTest::newRow("single reading") << "0.5" << "1" << "0.50" << "СКО = 0.00 %" + met;
    // exactly 0.2 on paper (deviations ±0.2 and 0), a hair above it in binary arithmetic
    QTest::newRow("exactly at the norm") << "0.7, 0.9, 1.1" << "3" << "0.90" << "СКО = 0.20 %" + met;
    // 0.3 / √2 = 0.212
    QTest::newRow("just above the norm") << "0.2;0.5" << "2" << "0.35" << "СКО = 0.21 %" + notMet;
    // empty, non-numeric and zero pieces are dropped: 0.2 and 0.4 remain, 0.2 / √2 = 0.14
    QTest::newRow("junk pieces dropped") << " 0.2 ;; abc, 0, 0.4 ;" << "2" << "0.30" << "СКО = 0.14 %" + met;
    // the comma separates readings: "1,5" is two readings 1 and 5, 4 / √2 = 2.83
    QTest::newRow("comma separates") << "1,5" << "2" << "3.00" << "СКО = 2.83 %" + notMet;
    // ";" between readings and no "." anywhere: the commas are decimal commas
    QTest::newRow("decimal commas") << "0,3; -0,1; 0,4" << "3" << "0.20" << "СКО = 0.26 %" + notMet;
    // −1.25 and −0.75: mean −1.00, deviations ±0.25, √(0.125 / 1) = 0.354, shown as 0.35.
    QTest::newRow("decimal commas, no blanks") << "-1,25;-0,75" << "2" << "-1.00" << "СКО = 0.35 %" + notMet;
    // with a decimal point in the text both "," and ";" separate readings
    QTest::newRow("points with both separators") << "0.5;0.61 , 0.4" << "3" << "0.50" << "СКО = 0.11 %" + met;
    // Mean −0.5, deviations ±0.1, √(0.02 / 1) = 0.141, shown as 0.14. Negative readings are kept,
    // unlike zeros.
    QTest::newRow("negative readings") << "-0.4; -0.6" << "2" << "-0.50" << "СКО = 0.14 %" + met;
    // Both pieces read as zero and are dropped, so no reading remains and the one-line answer is
    // expected.
    QTest::newRow("zeros only") << "0, 0.0" << "" << "" << "";
    // The same one-line answer is expected for an empty Shots field.
    QTest::newRow("empty") << "" << "" << "" << "";
}

// Goes through the CalculateTask dispatcher with the task id "1БП". Only Shots is filled; V_izn
// and ChargeTemp stay empty.
void TstBallistic::velocityReadings()
{
    QFETCH(QString, shots);
    QFETCH(QString, count);
    QFETCH(QString, mean);
    QFETCH(QString, verdict);
    const QString report = CalculateTask(QStringLiteral("1БП"),
                                         panel(kVelocityKeys, {"Shots=" + shots}), QStringLiteral("Р-7"));
    // The one-line answer carries the calculation name and the task id.
    if (count.isEmpty()) {
        QCOMPARE(report, QStringLiteral("Расчёт «Р-7» (1БП): не введены данные выстрелов."));
        return;
    }
    const QStringList lines = report.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines[5], QStringLiteral("Количество выстрелов в группе: ") + count);
    QCOMPARE(lines[8], QStringLiteral("Суммарное отклонение ΔV0 сум = %1 %").arg(mean));
    QCOMPARE(lines[9], verdict);
}

void TstBallistic::velocityFullReport()
{
    // ChargeTemp is typed with a decimal comma and must be shown as 15.5. V_izn is shown as typed.
    const Values v = panel(kVelocityKeys, {"V_izn=-0.35", "ChargeTemp=15,5", "Shots=0.3; -0.1, 0.4"});
    // Calls the routine directly rather than through CalculateTask; the header carries the given
    // name "Группа 1".
    QCOMPARE(CalcVelocityDeviation(v, QStringLiteral("Группа 1")), joined({
        "Расчёт «Группа 1» (1БП – суммарное отклонение начальной скорости снарядов)",
        "",
        "Исходные данные:",
        "Отклонение из-за износа ствола ΔVизн = -0.35 %",
        "Температура зарядов Tз = 15.5 °C",
        "Количество выстрелов в группе: 3",
        "",
        "Результаты обработки:",
        "Суммарное отклонение ΔV0 сум = 0.20 %",
        "СКО = 0.26 % – норма точности НЕ соблюдена (>0,2%)",
        "",
        "Задача выполнена по КПА.",
    }));
}

void TstBallistic::comparisonFullReports_data()
{
    // The entries are "key=text" pairs for panel(); the expected value is the whole report.
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("expected");

    // Traced in the comment on rangeCase. The main group counts 3 shots, because the fourth has no
    // distance.
    QTest::newRow("2БП_ДАК") << "2БП_ДАК" << rangeCase() << joined({
        "Расчёт «Сострел» (2БП – сострел партий, дальномер)",
        "",
        "Исходные данные:",
        "КНП: X = 10000 м, Y = 20000 м",
        "ОП: X = 10000 м, Y = 14000 м",
        "Известное отклонение для основной партии ΔV0 осн = -0.3 %",
        "Поправка ΔXv0 = -100 м",
        "",
        "Основная партия:",
        "Количество выстрелов: 3",
        "Центр разрывов: X = 10000 м, Y = 23000 м",
        "Топографическая дальность: Дт = 9000 м",
        "",
        "Состреливаемая партия:",
        "Количество выстрелов: 4",
        "Центр разрывов: X = 10000 м, Y = 23050 м",
        "Топографическая дальность: Дт = 9050 м",
        "",
        "Разнобой δV0 = 0.50 %",
        "Суммарное отклонение для состреливаемой партии ΔV0 сум = 0.2 %",
        "",
        "Задача выполнена по КПА.",
    });
    // Without a known deviation there is no ΔV0 сум line. The groups are headed as the reference
    // gun and the gun being determined.
    QTest::newRow("3БП_ДАК") << "3БП_ДАК" << without(rangeCase(), "DeltaV_osn") << joined({
        "Расчёт «Сострел» (3БП – ДАК, разнобой орудия по результатам создания репера)",
        "",
        "Исходные данные:",
        "КНП: X = 10000 м, Y = 20000 м",
        "ОП: X = 10000 м, Y = 14000 м",
        "Поправка ΔXv0 = -100 м",
        "",
        "Основное орудие (эталон):",
        "Количество выстрелов: 3",
        "Центр разрывов: X = 10000 м, Y = 23000 м",
        "Топографическая дальность: Дт = 9000 м",
        "",
        "Определяемое орудие:",
        "Количество выстрелов: 4",
        "Центр разрывов: X = 10000 м, Y = 23050 м",
        "Топографическая дальность: Дт = 9050 м",
        "",
        "Разнобой δV0 = 0.50 %",
        "",
        "Задача выполнена по КПА.",
    });
    // The conjugate 2БП report puts each group on one line; zeroRangeChange relies on this,
    // finding its spread line at index 12.
    QTest::newRow("2БП_СН") << "2БП_СН" << conjCase() << joined({
        "Расчёт «Сострел» (2БП – сопряжённое наблюдение)",
        "",
        "Исходные данные:",
        "Левый пункт: X = 10000 м, Y = 19000 м",
        "Правый пункт: X = 10000 м, Y = 21000 м",
        "ОП: X = 5000 м, Y = 20000 м",
        "Известное отклонение для основной партии ΔV0 осн = 0.4 %",
        "Поправка ΔXv0 = 200 м",
        "",
        "Основная партия: количество выстрелов = 2, центр разрывов: X = 11000 м, Y = 20000 м, Дт = 6000 м",
        "Состреливаемая партия: количество выстрелов = 2, центр разрывов: X = 11100 м, Y = 20000 м, Дт = 6100 м",
        "",
        "Разнобой δV0 = 0.50 %",
        "Суммарное отклонение для состреливаемой партии ΔV0 сум = 0.9 %",
        "",
        "Задача выполнена по КПА.",
    });
    // This report has the same layout as 3БП_ДАК, with two posts in place of the command post.
    QTest::newRow("3БП_СН") << "3БП_СН" << without(conjCase(), "DeltaV_osn") << joined({
        "Расчёт «Сострел» (3БП – СН, разнобой орудия по результатам создания репера)",
        "",
        "Исходные данные:",
        "Левый пункт: X = 10000 м, Y = 19000 м",
        "Правый пункт: X = 10000 м, Y = 21000 м",
        "ОП: X = 5000 м, Y = 20000 м",
        "Поправка ΔXv0 = 200 м",
        "",
        "Основное орудие (эталон):",
        "Количество выстрелов: 2",
        "Центр разрывов: X = 11000 м, Y = 20000 м",
        "Топографическая дальность: Дт = 6000 м",
        "",
        "Определяемое орудие:",
        "Количество выстрелов: 2",
        "Центр разрывов: X = 11100 м, Y = 20000 м",
        "Топографическая дальность: Дт = 6100 м",
        "",
        "Разнобой δV0 = 0.50 %",
        "",
        "Задача выполнена по КПА.",
    });
}

// keysOf gives each task id the panel shape the application would build, so a report can depend on
// empty fields being present.
void TstBallistic::comparisonFullReports()
{
    QFETCH(QString, taskId);
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);
    QCOMPARE(CalculateTask(taskId, panel(keysOf(taskId), entries), QStringLiteral("Сострел")), expected);
}

// Bursts off the axes: the post at (5000, 5000), the firing position at (6000, 1000).
// Main shot 1000 mils (60°), 2000 m: (5000 + 2000·cos 60°, 5000 + 2000·sin 60°) =
// (6000, 6732.05), Дт = 5732.05. Tested shot 500 mils (30°), 2000 m: (6732.05, 6000),
// Дт = √(732.05² + 5000²) = 5053.31. δV0 = (5053.31 − 5732.05) / 50 = −13.57 %;
// ΔV0 сум = 0.5 − 13.57 = −13.1 %.
void TstBallistic::rangefinderGeometry()
{
    // Only shot 2 of the main group and shot 4 of the tested group are filled: shot numbers need
    // not start at 1, and each group counts 1 shot.
    const Values v = panel(keysOf("2БП_ДАК"),
                           {"Xknp=5000", "Yknp=5000", "Xop=6000", "Yop=1000", "DeltaV_osn=0.5",
                            "DeltaXv0=50", "Alpha2_osn=1000", "Dist2_osn=2000",
                            "Alpha4_sost=500", "Dist4_sost=2000"});
    // Calls the rangefinder routine directly with the name "Г".
    const QStringList lines = CalcBatchRange(v, QStringLiteral("Г")).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 22);
    QCOMPARE(lines[9], QStringLiteral("Количество выстрелов: 1"));
    QCOMPARE(lines[10], QStringLiteral("Центр разрывов: X = 6000 м, Y = 6732 м"));
    QCOMPARE(lines[11], QStringLiteral("Топографическая дальность: Дт = 5732 м"));
    QCOMPARE(lines[15], QStringLiteral("Центр разрывов: X = 6732 м, Y = 6000 м"));
    QCOMPARE(lines[16], QStringLiteral("Топографическая дальность: Дт = 5053 м"));
    QCOMPARE(lines[18], QStringLiteral("Разнобой δV0 = -13.57 %"));
    QCOMPARE(lines[19], QStringLiteral("Суммарное отклонение для состреливаемой партии ΔV0 сум = -13.1 %"));
}

// Each row gives only what one group needs, leaving the other group with no usable shot, and
// expects the matching one-line answer.
void TstBallistic::noDataAnswers_data()
{
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("expected");

    // an angle without a distance is not a shot
    const QStringList rangeMainOnly = {"Alpha1_osn=100", "Dist1_osn=2000", "Alpha2_sost=200"};
    // The main group has an angle but no distance; the tested group has a full shot.
    const QStringList rangeNone = {"Alpha1_osn=100", "Alpha1_sost=100", "Dist1_sost=2000"};
    // equal angles from both posts never meet
    const QStringList conjMainOnly = {"Xl=100", "Yr=500", "AlphaL1_osn=750", "AlphaR1_osn=5250",
                                      "AlphaL2_sost=300", "AlphaR2_sost=300"};
    // Only the tested pair 3 is given, so the main group is empty. The posts are filled only in
    // part: Xl and Yr, the rest read from blanks.
    const QStringList conjNone = {"Xl=100", "Yr=500", "AlphaL3_sost=750", "AlphaR3_sost=5250"};

    // For 2БП_ДАК the answer shows the id as "2БП", while the other three ids are shown whole.
    QTest::newRow("2БП_ДАК main") << "2БП_ДАК" << rangeNone << "Расчёт «Н» (2БП): нет данных для основной партии.";
    QTest::newRow("2БП_ДАК tested") << "2БП_ДАК" << rangeMainOnly << "Расчёт «Н» (2БП): нет данных для состреливаемой партии.";
    QTest::newRow("2БП_СН main") << "2БП_СН" << conjNone << "Расчёт «Н» (2БП_СН): нет данных для основной партии.";
    QTest::newRow("2БП_СН tested") << "2БП_СН" << conjMainOnly << "Расчёт «Н» (2БП_СН): нет данных для состреливаемой партии.";
    // 3БП answers speak of the reference gun and the gun being determined, not of groups.
    QTest::newRow("3БП_ДАК main") << "3БП_ДАК" << rangeNone << "Расчёт «Н» (3БП_ДАК): нет данных для основного орудия.";
    QTest::newRow("3БП_ДАК tested") << "3БП_ДАК" << rangeMainOnly << "Расчёт «Н» (3БП_ДАК): нет данных для определяемого орудия.";
    QTest::newRow("3БП_СН main") << "3БП_СН" << conjNone << "Расчёт «Н» (3БП_СН): нет данных для основного орудия.";
    QTest::newRow("3БП_СН tested") << "3БП_СН" << conjMainOnly << "Расчёт «Н» (3БП_СН): нет данных для определяемого орудия.";
}

void TstBallistic::noDataAnswers()
{
    QFETCH(QString, taskId);
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);
    // The calculation name "Н" appears in every expected answer.
    QCOMPARE(CalculateTask(taskId, panel(keysOf(taskId), entries), QStringLiteral("Н")), expected);
}

// spreadLine is the index of the "Разнобой" line in each report: 18 in the long layouts, 12 in the
// one-line-per-group 2БП_СН layout.
void TstBallistic::zeroRangeChange_data()
{
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("spreadLine");

    QTest::newRow("2БП_ДАК") << "2БП_ДАК" << rangeCase() << 18;
    QTest::newRow("2БП_СН") << "2БП_СН" << conjCase() << 12;
    QTest::newRow("3БП_СН") << "3БП_СН" << without(conjCase(), "DeltaV_osn") << 18;
}

// A zero range change for 1 % of V0 gives no spread instead of a division by zero; the total
// deviation then equals the known one.
void TstBallistic::zeroRangeChange()
{
    QFETCH(QString, taskId);
    QFETCH(QStringList, entries);
    QFETCH(int, spreadLine);
    // Removes the case's DeltaXv0 and appends "DeltaXv0=0"; panel() inserts entries in order, so
    // the appended value wins.
    entries = without(entries, "DeltaXv0") << "DeltaXv0=0";
    const QStringList lines = CalculateTask(taskId, panel(keysOf(taskId), entries), QStringLiteral("Z"))
                                  .split(QStringLiteral("\r\n"));
    QCOMPARE(lines[spreadLine], QStringLiteral("Разнобой δV0 = 0.00 %"));
    // Only 2БП reports carry a total; 3БП has no known deviation to add.
    if (taskId.startsWith(QStringLiteral("2БП"))) {
        // The known value is the entry text after "DeltaV_osn=" (11 characters): "-0.3" for
        // rangeCase, "0.4" for conjCase. The total must print exactly as typed.
        const QString known = entries.filter(QRegularExpression("^DeltaV_osn=")).value(0).mid(11);
        QCOMPARE(lines[spreadLine + 1],
                 QStringLiteral("Суммарное отклонение для состреливаемой партии ΔV0 сум = %1 %").arg(known));
    }
}

// Each row must end in ECalcError. A message beginning with « is a fragment the error must
// contain; any other message must match in full.
void TstBallistic::failures_data()
{
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("message");   // the whole message, or the key it must name

    // readings that overflow: their mean is infinite
    QTest::newRow("1БП overflow") << "1БП" << kVelocityKeys << QStringList{"Shots=1e308; 1e308"}
                                  << NonFiniteMessage();
    // bursts 1e308 m away twice: the sum of their coordinates overflows
    QTest::newRow("2БП_ДАК overflow") << "2БП_ДАК" << keysOf("2БП_ДАК")
                                      << QStringList{"Dist1_osn=1e308", "Dist2_osn=1e308", "Dist1_sost=10"}
                                      << NonFiniteMessage();
    // The posts lie at Y = +1e308 and −1e308, with one 45° pair in each group. The expected
    // message is NonFiniteMessage(), not a report.
    QTest::newRow("3БП_СН overflow") << "3БП_СН" << keysOf("3БП_СН")
                                     << QStringList{"Yl=1e308", "Yr=-1e308", "AlphaL1_osn=750",
                                                    "AlphaR1_osn=5250", "AlphaL1_sost=750", "AlphaR1_sost=5250"}
                                     << NonFiniteMessage();
    // The panel has no Shots key at all, which differs from a Shots key left empty, and the error
    // must name «Shots».
    QTest::newRow("1БП without Shots") << "1БП" << QStringList{"V_izn", "ChargeTemp"} << QStringList{} << "«Shots»";
    // Removes Dist3_sost from the panel itself. The error must name the missing key even though
    // shot 3 of the tested group is otherwise blank.
    QStringList noDist = keysOf("3БП_ДАК");
    noDist.removeAll("Dist3_sost");
    QTest::newRow("3БП_ДАК without a distance") << "3БП_ДАК" << noDist << QStringList{"Dist1_osn=100"} << "«Dist3_sost»";
}

// Accepts only an ECalcError; any report that comes back is printed in the failure.
void TstBallistic::failures()
{
    QFETCH(QString, taskId);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, entries);
    QFETCH(QString, message);
    try {
        const QString report = CalculateTask(taskId, panel(keys, entries), QStringLiteral("F"));
        QFAIL(qPrintable("a report instead of an error: " + report));
    } catch (const ECalcError &e) {
        if (message.startsWith(QStringLiteral("«")))
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        else
            QCOMPARE(e.Message(), message);
        // Whatever the case, an error message must never show a NaN spelled in any letter case.
        QVERIFY(!e.Message().contains(QStringLiteral("nan"), Qt::CaseInsensitive));
    }
}

KV_TEST_MAIN(TstBallistic)
#include "tst_ballistic.moc"
