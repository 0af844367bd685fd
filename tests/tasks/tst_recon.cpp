// Reconnaissance tasks through the dispatcher: whole report texts for worked cases, the dead-end
// reports, missing keys and results that are not finite numbers.
#include "ArtilleryCalculations.h"
#include "TestSupport.h"

class TestRecon : public QObject
{
    Q_OBJECT
private slots:
    void reports_data();
    void reports();
    void failures_data();
    void failures();
};

namespace {
// Builds a Values from UTF-8 key/text pairs so that rows can be written as plain string literals
// with Cyrillic text intact.
Values V(std::initializer_list<std::pair<const char *, const char *>> kv)
{
    Values v;
    for (const auto &[k, t] : kv)
        v.insert(QString::fromUtf8(k), QString::fromUtf8(t));
    return v;
}

// Turns the expected report lines, given as UTF-8 literals, into a QStringList for comparison.
QStringList L(std::initializer_list<const char *> lines)
{
    QStringList out;
    for (const char *l : lines)
        out << QString::fromUtf8(l);
    return out;
}

// Closing lines: rangefinder and stopwatch reports end with kRUOA, and conjugate and trench
// reports end with kKPA.
const char *const kRUOA = "Задача выполнена по РУОА (п.15).";
const char *const kKPA = "Задача выполнена по КПА.";
} // namespace

void TestRecon::reports_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QStringList>("expected");

    // 1000 m at 1500 mils (east) from (0,0) gives Y = 1000. 10 mils is 10·2π/6000 ≈ 0.0105 rad,
    // which lifts the height by about 10.5 m to 110.5.
    QTest::newRow("rangefinder with angle of sight")
        << "1R_Range"
        << V({{"D", "1000"}, {"M", "10"}, {"Alpha", "1500"}, {"Xknp", "0"}, {"Yknp", "0"}, {"Hknp", "100"}})
        << L({"Расчёт «Цель 1» (1Р – дальномерный метод)", "", "Исходные данные:",
              "Дальность D = 1000.0 м", "Угол места M = 10.0 дел. угл.",
              "Дирекционный угол α = 1500.0 дел. угл.",
              "Координаты КНП: X = 0 м, Y = 0 м, h = 100.0 м", "", "Координаты цели:",
              "Xц = 0 м", "Yц = 1000 м", "hц = 110.5 м", "", kRUOA});
    // A blank M is reported as 0.0 and adds no height, and "150,5" is read with its comma. 750
    // mils is 45°, so each coordinate grows by 2500·0.7071 ≈ 1768.
    QTest::newRow("rangefinder with blank angle of sight")
        << "1R_Range"
        << V({{"D", "2500"}, {"M", " "}, {"Alpha", "750"}, {"Xknp", "5000"}, {"Yknp", "3000"}, {"Hknp", "150,5"}})
        << L({"Расчёт «Цель 1» (1Р – дальномерный метод)", "", "Исходные данные:",
              "Дальность D = 2500.0 м", "Угол места M = 0.0 дел. угл.",
              "Дирекционный угол α = 750.0 дел. угл.",
              "Координаты КНП: X = 5000 м, Y = 3000 м, h = 150.5 м", "", "Координаты цели:",
              "Xц = 6768 м", "Yц = 4768 м", "hц = 150.5 м", "", kRUOA});
    // "-0" must print as 0.0, not −0.0. 3000 mils points south, so X = 5000 − 955 = 4045, and
    // −12.26 prints as −12.3.
    QTest::newRow("rangefinder, angle of sight zero but given")
        << "1R_Range"
        << V({{"D", "955"}, {"M", "-0"}, {"Alpha", "3000"}, {"Xknp", "5000"}, {"Yknp", "3000"}, {"Hknp", "-12.26"}})
        << L({"Расчёт «Цель 1» (1Р – дальномерный метод)", "", "Исходные данные:",
              "Дальность D = 955.0 м", "Угол места M = 0.0 дел. угл.",
              "Дирекционный угол α = 3000.0 дел. угл.",
              "Координаты КНП: X = 5000 м, Y = 3000 м, h = -12.3 м", "", "Координаты цели:",
              "Xц = 4045 м", "Yц = 3000 м", "hц = -12.3 м", "", kRUOA});
    // The range is time times sound speed. A blank speed falls back to 330 m/s, so D = 3·330 =
    // 990, and heading north gives X = 1000 + 990.
    QTest::newRow("stopwatch with blank sound speed")
        << "1R_Stop"
        << V({{"TimeSec", "3"}, {"SoundSpeed", ""}, {"M", ""}, {"Alpha", "0"}, {"Xknp", "1000"}, {"Yknp", "2000"}, {"Hknp", "50"}})
        << L({"Расчёт «Цель 1» (1Р – секундомерный метод)", "", "Исходные данные:",
              "Время t = 3.0 с", "Скорость звука V = 330.0 м/с", "Расчётная дальность D = 990 м",
              "Угол места M = 0.0 дел. угл.", "Дирекционный угол α = 0.0 дел. угл.",
              "Координаты КНП: X = 1000 м, Y = 2000 м, h = 50.0 м", "", "Координаты цели:",
              "Xц = 1990 м", "Yц = 2000 м", "hц = 50.0 м", "", kRUOA});
    // "3,3,0" has two separators, so it too falls back to 330: D = 1.5·330 = 495.
    QTest::newRow("stopwatch with sound speed that is not a number")
        << "1R_Stop"
        << V({{"TimeSec", "1,5"}, {"SoundSpeed", "3,3,0"}, {"M", ""}, {"Alpha", "1500"}, {"Xknp", "0"}, {"Yknp", "0"}, {"Hknp", "0"}})
        << L({"Расчёт «Цель 1» (1Р – секундомерный метод)", "", "Исходные данные:",
              "Время t = 1.5 с", "Скорость звука V = 330.0 м/с", "Расчётная дальность D = 495 м",
              "Угол места M = 0.0 дел. угл.", "Дирекционный угол α = 1500.0 дел. угл.",
              "Координаты КНП: X = 0 м, Y = 0 м, h = 0.0 м", "", "Координаты цели:",
              "Xц = 0 м", "Yц = 495 м", "hц = 0.0 м", "", kRUOA});
    // D = 2.5·340 = 850 m, and heading south from X = 2000 gives 150. 5 mils over 850 m add about
    // 4.5 m.
    QTest::newRow("stopwatch with speed and angle of sight")
        << "1R_Stop"
        << V({{"TimeSec", "2.5"}, {"SoundSpeed", "340"}, {"M", "5"}, {"Alpha", "3000"}, {"Xknp", "1000"}, {"Yknp", "2000"}, {"Hknp", "50"}})
        << L({"Расчёт «Цель 1» (1Р – секундомерный метод)", "", "Исходные данные:",
              "Время t = 2.5 с", "Скорость звука V = 340.0 м/с", "Расчётная дальность D = 850 м",
              "Угол места M = 5.0 дел. угл.", "Дирекционный угол α = 3000.0 дел. угл.",
              "Координаты КНП: X = 1000 м, Y = 2000 м, h = 50.0 м", "", "Координаты цели:",
              "Xц = 150 м", "Yц = 2000 м", "hц = 54.5 м", "", kRUOA});

    // Fixes two posts at (0,0) and (0,1000) whose rays meet at (500,500), 707 m from each, and
    // varies only the angles of sight.
    const auto conj = [](const char *m1, const char *m2) {
        return V({{"Angle1", "750"}, {"M1", m1}, {"Angle2", "2250"}, {"M2", m2},
                  {"Xknp1", "0"}, {"Yknp1", "0"}, {"Hknp1", "100"},
                  {"Xknp2", "0"}, {"Yknp2", "1000"}, {"Hknp2", "120"}});
    };
    // Fills the fixed result lines, leaving the two input lines and the height line to each row.
    const auto conjReport = [](const char *inputs1, const char *inputs2, const char *height) {
        return L({"Расчёт «Цель 1» (1Р – сопряжённое наблюдение)", "", "Исходные данные:", inputs1, inputs2,
                  "", "Результаты:", "Координаты цели: Xц = 500 м, Yц = 500 м", height,
                  "Дальность от КНП1: Dл = 707 м", "Дальность от КНП2: Dп = 707 м", "", kKPA});
    };
    // Without angles of sight the height is the mean of the post heights: (100 + 120)/2 = 110.
    QTest::newRow("conjugate without angles of sight: mean height")
        << "1R_Conj" << conj("", "")
        << conjReport("КНП1: X1 = 0 м, Y1 = 0 м, h1 = 100.0 м, α1 = 750.0 дел. угл., M1 = 0.0 дел. угл.",
                      "КНП2: X2 = 0 м, Y2 = 1000 м, h2 = 120.0 м, α2 = 2250.0 дел. угл., M2 = 0.0 дел. угл.",
                      "Высота цели: hц = 110.0 м");
    // When both are given only M1 is used, from post 1's height: 100 + 707.1·10·2π/6000 ≈ 107.4.
    QTest::newRow("conjugate: M1 wins over M2")
        << "1R_Conj" << conj("10", "-5")
        << conjReport("КНП1: X1 = 0 м, Y1 = 0 м, h1 = 100.0 м, α1 = 750.0 дел. угл., M1 = 10.0 дел. угл.",
                      "КНП2: X2 = 0 м, Y2 = 1000 м, h2 = 120.0 м, α2 = 2250.0 дел. угл., M2 = -5.0 дел. угл.",
                      "Высота цели: hц = 107.4 м");
    // With M1 blank, M2 applies from post 2's height: 120 − 707.1·5·2π/6000 ≈ 116.3.
    QTest::newRow("conjugate: M2 alone")
        << "1R_Conj" << conj("", "-5")
        << conjReport("КНП1: X1 = 0 м, Y1 = 0 м, h1 = 100.0 м, α1 = 750.0 дел. угл., M1 = 0.0 дел. угл.",
                      "КНП2: X2 = 0 м, Y2 = 1000 м, h2 = 120.0 м, α2 = 2250.0 дел. угл., M2 = -5.0 дел. угл.",
                      "Высота цели: hц = 116.3 м");
    // East from one post, south from the other: the target lies on the grid lines of both.
    QTest::newRow("conjugate along the grid lines")
        << "1R_Conj"
        << V({{"Angle1", "1500"}, {"M1", ""}, {"Angle2", "3000"}, {"M2", ""},
              {"Xknp1", "5000"}, {"Yknp1", "5000"}, {"Hknp1", "100"},
              {"Xknp2", "6000"}, {"Yknp2", "7000"}, {"Hknp2", "100"}})
        << L({"Расчёт «Цель 1» (1Р – сопряжённое наблюдение)", "", "Исходные данные:",
              "КНП1: X1 = 5000 м, Y1 = 5000 м, h1 = 100.0 м, α1 = 1500.0 дел. угл., M1 = 0.0 дел. угл.",
              "КНП2: X2 = 6000 м, Y2 = 7000 м, h2 = 100.0 м, α2 = 3000.0 дел. угл., M2 = 0.0 дел. угл.",
              "", "Результаты:", "Координаты цели: Xц = 5000 м, Yц = 7000 м", "Высота цели: hц = 100.0 м",
              "Дальность от КНП1: Dл = 2000 м", "Дальность от КНП2: Dп = 1000 м", "", kKPA});
    // Equal directions end the report after the header and a blank line with the error line; no
    // closing line follows.
    QTest::newRow("conjugate parallel")
        << "1R_Conj"
        << V({{"Angle1", "1000"}, {"M1", ""}, {"Angle2", "1000"}, {"M2", ""},
              {"Xknp1", "0"}, {"Yknp1", "0"}, {"Hknp1", "100"},
              {"Xknp2", "0"}, {"Yknp2", "1000"}, {"Hknp2", "120"}})
        << L({"Расчёт «Цель 1» (1Р – сопряжённое наблюдение)", "",
              "Ошибка: направления параллельны, пересечение не определено."});
    // Rays looking toward each other along the same grid line are reported as parallel too.
    QTest::newRow("conjugate opposite directions")
        << "1R_Conj"
        << V({{"Angle1", "1500"}, {"M1", ""}, {"Angle2", "4500"}, {"M2", ""},
              {"Xknp1", "5000"}, {"Yknp1", "5000"}, {"Hknp1", "100"},
              {"Xknp2", "5000"}, {"Yknp2", "7000"}, {"Hknp2", "120"}})
        << L({"Расчёт «Цель 1» (1Р – сопряжённое наблюдение)", "",
              "Ошибка: направления параллельны, пересечение не определено."});

    // Group 2 has no range, so its angle of sight and sector are not used either.
    QTest::newRow("trenches 1 and 3")
        << "2Р_3"
        << V({{"BaseX", "1000"}, {"BaseY", "2000"}, {"BaseH", "100"},
              {"G1_D", "3000"}, {"G1_M", "2"}, {"G1_Alpha", "1000"}, {"G1_Front", "20"}, {"G1_Depth", ""},
              {"G2_D", ""}, {"G2_M", "50"}, {"G2_Alpha", "3000"}, {"G2_Front", "100"}, {"G2_Depth", ""},
              {"G3_D", "3400"}, {"G3_M", "3"}, {"G3_Alpha", "1050"}, {"G3_Front", "30"}, {"G3_Depth", "999"}})
        << L({"Расчёт «Цель 1» (2Р – траншеи)", "",
              "Исходная точка (ОП): X0 = 1000 м, Y0 = 2000 м, h0 = 100.0 м", "Количество траншей: 2", "",
              "Результаты:", "Дальность до цели = 3200 м", "Глубина цели = 400 м", "Фронт цели = 251 м",
              "Дирекционный угол на цель α = 1027.5 дел. угл.", "Высота цели hц = 108.4 м", "",
              "Прямоугольные координаты цели:", "Xц = 2520 м", "Yц = 4816 м", "", kKPA});
    // Trench 3 has no values at all and does not count, leaving 3 trenches. The range is the mean
    // (1000 + 2000 + 1500)/3 = 1500, the depth is 2000 − 1000, and with no angle of sight the
    // height stays at the base 10.
    QTest::newRow("trenches with ranges only")
        << "2Р_4"
        << V({{"BaseX", "0"}, {"BaseY", "0"}, {"BaseH", "10"},
              {"G1_D", "1000"}, {"G1_M", ""}, {"G1_Alpha", "100"}, {"G1_Front", ""},
              {"G2_D", "2000"}, {"G2_M", ""}, {"G2_Alpha", ""}, {"G2_Front", "5"},
              {"G3_D", ""}, {"G3_M", ""}, {"G3_Alpha", ""}, {"G3_Front", ""},
              {"G4_D", "1500"}, {"G4_M", " "}, {"G4_Alpha", " "}, {"G4_Front", " "}})
        << L({"Расчёт «Цель 1» (2Р – траншеи)", "",
              "Исходная точка (ОП): X0 = 0 м, Y0 = 0 м, h0 = 10.0 м", "Количество траншей: 3", "",
              "Результаты:", "Дальность до цели = 1500 м", "Глубина цели = 1000 м", "Фронт цели = 0 м",
              "Дирекционный угол на цель α = 0.0 дел. угл.", "Высота цели hц = 10.0 м", "",
              "Прямоугольные координаты цели:", "Xц = 1500 м", "Yц = 0 м", "", kKPA});
    // The running sum of angles of sight keeps four decimals: 0.00004 rounds away each time.
    QTest::newRow("trenches: sum of angles of sight in four decimals")
        << "2Р_5"
        << V({{"BaseX", "0"}, {"BaseY", "0"}, {"BaseH", "0"},
              {"G1_D", "1000000000"}, {"G1_M", "0.00004"}, {"G5_D", "1000000000"}, {"G5_M", "0.00004"}})
        << L({"Расчёт «Цель 1» (2Р – траншеи)", "",
              "Исходная точка (ОП): X0 = 0 м, Y0 = 0 м, h0 = 0.0 м", "Количество траншей: 2", "",
              "Результаты:", "Дальность до цели = 1000000000 м", "Глубина цели = 0 м", "Фронт цели = 0 м",
              "Дирекционный угол на цель α = 0.0 дел. угл.", "Высота цели hц = 0.0 м", "",
              "Прямоугольные координаты цели:", "Xц = 1000000000 м", "Yц = 0 м", "", kKPA});
    // When no trench has a range, a single-line short report replaces the whole layout; G1_M alone
    // does not make trench 1 count.
    QTest::newRow("trenches without any range")
        << "2Р_3"
        << V({{"BaseX", "1"}, {"BaseY", "2"}, {"BaseH", "3"}, {"G1_D", " "}, {"G1_M", "5"},
              {"G2_D", ""}, {"G3_D", ""}})
        << L({"Расчёт «Цель 1» (2Р): не введены данные ни для одной траншеи."});
}

void TestRecon::reports()
{
    QFETCH(QString, task);
    QFETCH(Values, values);
    QFETCH(QStringList, expected);
    // Every row uses the target name "Цель 1", which each header quotes in guillemets.
    const QString report = CalculateTask(task, values, QStringLiteral("Цель 1"));
    // Comparing the split lists first points to the differing line; the second comparison checks
    // the raw text with its CRLF separators.
    QCOMPARE(report.split(QStringLiteral("\r\n")), expected);
    QCOMPARE(report, expected.join(QStringLiteral("\r\n")));
}

// A key the panel does not hold ends the solve naming the key; a result that overflows ends it
// with the non-finite message. An optional key may be absent.
void TestRecon::failures_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("message");   // empty: a report is expected

    const QString nonFinite = NonFiniteMessage();
    // A complete rangefinder input; the copies below each drop one key.
    const Values range = V({{"D", "1000"}, {"M", "1"}, {"Alpha", "1500"}, {"Xknp", "0"}, {"Yknp", "0"}, {"Hknp", "100"}});
    Values noH = range;
    noH.remove(QStringLiteral("Hknp"));
    Values noM = range;
    noM.remove(QStringLiteral("M"));
    // Hknp is required, so its absence must throw with «Hknp» in the message.
    QTest::newRow("rangefinder without Hknp") << "1R_Range" << noH << "«Hknp»";
    // M is optional for the rangefinder: the empty message means a full report is expected.
    QTest::newRow("rangefinder without M") << "1R_Range" << noM << QString();
    QTest::newRow("stopwatch without SoundSpeed")
        << "1R_Stop" << V({{"TimeSec", "3"}, {"M", ""}, {"Alpha", "0"}, {"Xknp", "0"}, {"Yknp", "0"}, {"Hknp", "0"}})
        << "«SoundSpeed»";
    QTest::newRow("conjugate without Angle2")
        << "1R_Conj" << V({{"Angle1", "750"}, {"Xknp1", "0"}, {"Yknp1", "0"}, {"Hknp1", "0"},
                           {"Xknp2", "0"}, {"Yknp2", "1000"}, {"Hknp2", "0"}})
        << "«Angle2»";
    QTest::newRow("trenches without BaseH") << "2Р_3" << V({{"BaseX", "0"}, {"BaseY", "0"}, {"G1_D", "100"}}) << "«BaseH»";

    // 1e308 m north of X = 1e308 exceeds the largest double (about 1.8e308), so the target X
    // cannot be finite.
    QTest::newRow("rangefinder overflow")
        << "1R_Range" << V({{"D", "1e308"}, {"M", ""}, {"Alpha", "0"}, {"Xknp", "1e308"}, {"Yknp", "0"}, {"Hknp", "0"}})
        << nonFinite;
    // 1e200·1e200 is far beyond double range, so the range D = t·V cannot be finite.
    QTest::newRow("stopwatch overflow")
        << "1R_Stop" << V({{"TimeSec", "1e200"}, {"SoundSpeed", "1e200"}, {"M", ""}, {"Alpha", "0"},
                           {"Xknp", "0"}, {"Yknp", "0"}, {"Hknp", "0"}})
        << nonFinite;
    // Posts at −1e308 and 1e308 are 2e308 apart, more than a double holds, and the row expects the
    // non-finite message.
    QTest::newRow("conjugate overflow")
        << "1R_Conj" << V({{"Angle1", "750"}, {"M1", ""}, {"Angle2", "2250"}, {"M2", ""},
                           {"Xknp1", "-1e308"}, {"Yknp1", "0"}, {"Hknp1", "0"},
                           {"Xknp2", "1e308"}, {"Yknp2", "0"}, {"Hknp2", "0"}})
        << nonFinite;
    // 1.5e308 + 1.6e308 is beyond double range, so any sum of the two ranges overflows.
    QTest::newRow("trenches overflow")
        << "2Р_3" << V({{"BaseX", "0"}, {"BaseY", "0"}, {"BaseH", "0"}, {"G1_D", "1.5e308"}, {"G2_D", "1.6e308"}})
        << nonFinite;
}

void TestRecon::failures()
{
    QFETCH(QString, task);
    QFETCH(Values, values);
    QFETCH(QString, message);
    try {
        // A short target name is enough here, since only the outcome is checked.
        const QString report = CalculateTask(task, values, QStringLiteral("Ц"));
        // Reaching this line means nothing was thrown: the row must expect a report, and the only
        // such row is a rangefinder, whose report closes with the RUOA line.
        QVERIFY2(message.isEmpty(), qPrintable(QStringLiteral("expected a failure, got:\n") + report));
        QVERIFY(report.endsWith(QStringLiteral("Задача выполнена по РУОА (п.15).")));
    } catch (const ECalcError &e) {
        // A throw must be one the row expects, and its message must contain the row's key name or
        // the non-finite message.
        QVERIFY2(!message.isEmpty(), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
    }
}

KV_TEST_MAIN(TestRecon)
#include "tst_recon.moc"
