// Approximate "Метео 11" bulletins from ground observations. The expected digit groups below are
// worked out by hand from the tables of temperature deviation, wind speed and wind direction at
// the nine standard heights (02, 04, 08, 12, 16, 20, 24, 30, 40 hundred metres). RHE is rounding
// to the nearest integer with halves to the even neighbour.
#include "ArtilleryCalculations.h"
#include "TestSupport.h"

namespace {

// Keys of the wind tasks and of the rifle task 3МП_ВР, the same lists that rowSequences expects
// for 2МП and 3МП_ВР.
const QStringList kWindKeys = {"CalcDate", "CalcTime", "Hmp", "Pressure", "Temp", "WindDirDeg", "WindSpeed"};
const QStringList kRifleKeys = {"CalcDate", "CalcTime", "Hmp", "Pressure", "Temp", "WindDirDel", "BulletDrift"};

// Builds the values map the way a panel hands it over. Every key of the task starts as an empty
// string, so a key that is not given is blank rather than absent, and each "key=value" entry then
// overwrites its key. Only 3МП_ВР uses the rifle keys; any other id gets the wind keys. The value
// is everything after the first '=', and the assertion stops on a misspelt key in debug builds.
Values panel(const QString &taskId, const QStringList &entries)
{
    const QStringList &keys = taskId == QStringLiteral("3МП_ВР") ? kRifleKeys : kWindKeys;
    Values v;
    for (const QString &k : keys)
        v.insert(k, QString());
    for (const QString &e : entries) {
        const int eq = e.indexOf(QLatin1Char('='));
        Q_ASSERT(eq > 0 && keys.contains(e.left(eq)));
        v.insert(e.left(eq), e.mid(eq + 1));
    }
    return v;
}

// The bulletin text between the quotes of the report's bulletin line.
QString bulletinOf(const QString &report)
{
    // The report is split on CRLF, and the wanted line must start with the prefix and end with a
    // quote. With no such line the result is empty, and parse of an empty string returns empty
    // fields, so the comparisons fail instead of crashing.
    const QString prefix = QStringLiteral("Бюллетень: \"");
    for (const QString &line : report.split(QStringLiteral("\r\n")))
        if (line.startsWith(prefix) && line.endsWith(QLatin1Char('"')))
            return line.mid(prefix.size(), line.size() - prefix.size() - 1);
    return QString();
}

// The calculation name "М" appears only in the report's heading, so it does not change the
// bulletin.
QString bulletin(const QString &taskId, const QStringList &entries)
{
    return bulletinOf(CalculateTask(taskId, panel(taskId, entries), QStringLiteral("М")));
}

// One bulletin taken apart: the three leading groups and, per layer, the height, the temperature
// code, the direction hundreds and the speed.
struct TParsed {
    QString dateTime, height, pressureTemp;
    QStringList layerHeights, temps, dirs, speeds;
};

// Layers are separated by " - " and the head groups by a single '-', so the "--" after the title
// is removed together with the lead before the head is split. A head that does not match gives an
// empty TParsed, which fails every comparison.
TParsed parse(const QString &text)
{
    TParsed p;
    QStringList parts = text.split(QStringLiteral(" - "));
    const QString head = parts.takeFirst();
    const QString lead = QStringLiteral("Метео 11 приближенный -- ");
    if (!head.startsWith(lead))
        return p;
    const QStringList groups = head.mid(lead.size()).split(QLatin1Char('-'));
    if (groups.size() != 3)
        return p;
    p.dateTime = groups[0];
    p.height = groups[1];
    p.pressureTemp = groups[2];
    for (const QString &layer : parts) {
        // A layer such as "02-531608" gives the height "02" and the body "531608". The last four
        // digits are the direction "16" and the speed "08", and whatever precedes them, "53" here,
        // is the temperature code, so a code of any width is taken whole.
        const QString body = layer.mid(3);
        p.layerHeights << layer.left(2);
        p.temps << body.left(body.size() - 4);
        p.dirs << body.mid(body.size() - 4, 2);
        p.speeds << body.right(2);
    }
    return p;
}

QString joined(const QStringList &lines) { return lines.join(QStringLiteral("\r\n")); }

// Nine copies of one code, one per standard height, for values that are the same at every height.
QStringList nine(const QString &code) { return QStringList(9, code); }

} // namespace

class TstMeteo : public QObject
{
    Q_OBJECT
private slots:
    void bulletins_data();
    void bulletins();
    void fullReports_data();
    void fullReports();
    void dateTimeGroup_data();
    void dateTimeGroup();
    void groundGroups_data();
    void groundGroups();
    void temperatureAtHeights_data();
    void temperatureAtHeights();
    void windSpeedAtHeights_data();
    void windSpeedAtHeights();
    void windDirectionAtHeights_data();
    void windDirectionAtHeights();
    void failures_data();
    void failures();
};

void TstMeteo::bulletins_data()
{
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QStringList>("entries");
    // Only the bulletin between the quotes is compared, not the whole report.
    QTest::addColumn<QString>("expected");

    // 14:37 → tens of minutes (37 + 5) div 10 = 4; ΔP = 745 − 750 = −5 → 505; Tv = 12 + 1 = 13,
    // ΔT0 = RHE(13 − 15.9) = −3 → 53, at heights the column −3: −3 ×6, −2 ×3; Dir = 90·6000/360
    // = 1500, + 100, 200, 300, 300, 400, 400, 400, 500, 500 → 16 17 18 18 19 19 19 20 20; speed
    // column 5 m/s: 8 10 10 11 11 11 12 12 12.
    QTest::newRow("2МП worked example")
        << "2МП"
        << QStringList{"CalcDate=05.03.2025", "CalcTime=14:37:12", "Hmp=150", "Pressure=745",
                       "Temp=12", "WindDirDeg=90", "WindSpeed=5"}
        << "Метео 11 приближенный -- 05144-0150-50553 - 02-531608 - 04-531710 - 08-531810"
           " - 12-531811 - 16-531911 - 20-531911 - 24-521912 - 30-522012 - 40-522012";
    // 23:58 → (58 + 5) div 10 = 6 carries into hour 24, which wraps to 00; ΔP = +10 → 010;
    // Tv = RHE(30 + 3.5) = 34, ΔT0 = RHE(18.1) = 18 at every height; Dir = RHE(5833.3) = 5833 →
    // 5933 (59), 6033 (00), 6133 (01), 01, 6233 (02), 02, 02, 6333 (03), 03; 20 m/s uses the
    // column of 15 m/s: 22 27 28 30 32 32 34 36 36.
    QTest::newRow("2МП past midnight")
        << "2МП"
        << QStringList{"CalcDate=05.03.2025", "CalcTime=23:58:00", "Hmp=150", "Pressure=760",
                       "Temp=30", "WindDirDeg=350", "WindSpeed=20"}
        << "Метео 11 приближенный -- 05000-0150-01018 - 02-185922 - 04-180027 - 08-180128"
           " - 12-180130 - 16-180232 - 20-180232 - 24-180234 - 30-180336 - 40-180336";
    // 06:04 → (4 + 5) div 10 = 0; Hmp RHE(95.5) = 96; Pressure RHE(731.5) = 732, ΔP = −18 → 518;
    // T = −9, Tv = −9, ΔT0 = RHE(−24.9) = −25 → 75. At heights, between columns −20 and −30:
    // b + (−25 + 20)(b − c)/10 = −20 − 4.5 = −24.5 → −24 (74); −19 − 5 = −24 (74); −18 − 5 = −23
    // (73); −17 − 4.5 = −21.5 → −22 (72); −17 − 4 = −21 (71); −16 − 4 = −20 (70); −15 − 4 = −19
    // (69); −15 − 3.5 = −18.5 → −18 (68); −14 − 3 = −17 (67). Dir = RHE(200.5·6000/360 = 3341.7)
    // = 3342 → 34 35 36 36 37 37 37 38 38; speed RHE(11.5) = 12 → 18 22 23 24 25 26 27 28 29.
    QTest::newRow("3МП_ДМК halves to even")
        << "3МП_ДМК"
        << QStringList{"CalcDate=17.11.2026", "CalcTime=06:04:59", "Hmp=95.5", "Pressure=731.5",
                       "Temp=-9", "WindDirDeg=200.5", "WindSpeed=11.5"}
        << "Метео 11 приближенный -- 17060-0096-51875 - 02-743418 - 04-743522 - 08-733623"
           " - 12-723624 - 16-713725 - 20-703726 - 24-693727 - 30-683828 - 40-673829";
    // 9:55 → 6 tens carry: hour 10, tens 0; ΔP = +12 → 012; Tv = RHE(20 + 1.5) = 22, ΔT0 =
    // RHE(6.1) = 6 everywhere; Dir 5950 → 6050 (00), 6150 (01), 6250 (02), 02, 6350 (03), 03, 03,
    // 6450 (04), 04; drift RHE(87.4) = 87 → column 80 m: 7 8 8 8 9 9 9 10 10.
    QTest::newRow("3МП_ВР")
        << "3МП_ВР"
        << QStringList{"CalcDate=1.1.2027", "CalcTime=9:55", "Hmp=1250", "Pressure=762",
                       "Temp=20", "WindDirDel=5950", "BulletDrift=87.4"}
        << "Метео 11 приближенный -- 01100-1250-01206 - 02-060007 - 04-060108 - 08-060208"
           " - 12-060208 - 16-060309 - 20-060309 - 24-060309 - 30-060410 - 40-060410";
    // Nothing typed: day 1, 00:00; ΔP = −750 → 1250; Tv = 0, ΔT0 = RHE(−15.9) = −16 → 66;
    // between columns −10 and −20: −9 − 6.6 → −16 (66); −9 − 6 = −15 (65); −8 − 6 = −14 (64);
    // −8 − 5.4 → −13 (63); −7 − 6 = −13 (63); −7 − 5.4 → −12 (62); −7 − 4.8 → −12 (62);
    // −6 − 5.4 → −11 (61); −6 − 4.8 → −11 (61). Direction 0 plus the increases; speed 0.
    const QString empty = "Метео 11 приближенный -- 01000-0000-125066 - 02-660100 - 04-650200"
                          " - 08-640300 - 12-630300 - 16-630400 - 20-620400 - 24-620400"
                          " - 30-610500 - 40-610500";
    // With nothing typed, both tasks give the same bulletin, since a blank direction and a blank
    // speed or drift all read as zero.
    QTest::newRow("2МП empty") << "2МП" << QStringList{} << empty;
    QTest::newRow("3МП_ВР empty") << "3МП_ВР" << QStringList{} << empty;
}

void TstMeteo::bulletins()
{
    QFETCH(QString, taskId);
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);
    // The same rows also pin down the report's bulletin line, because bulletinOf returns an empty
    // string when that line is missing.
    QCOMPARE(bulletin(taskId, entries), expected);
}

void TstMeteo::fullReports_data()
{
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("expected");

    // Shared by the 2МП and 3МП_ДМК rows, whose reports differ only in the heading. The tail
    // repeats the inputs as typed, adds the direction in mils, and then gives the bulletin and a
    // closing line.
    const QStringList wind = {"CalcDate=05.03.2025", "CalcTime=14:37:12", "Hmp=150", "Pressure=745",
                              "Temp=12", "WindDirDeg=90", "WindSpeed=5"};
    const QStringList windTail = {
        "",
        "Исходные данные:",
        "Дата/время: 05.03.2025 14:37:12",
        "Высота метеопоста: 150 м",
        "Давление: 745 мм рт.ст.",
        "Температура: 12 °C",
        "Направление ветра: 90 град (1500 дел.)",
        "Скорость ветра: 5 м/с",
        "",
        "Бюллетень: \"Метео 11 приближенный -- 05144-0150-50553 - 02-531608 - 04-531710 - 08-531810"
        " - 12-531811 - 16-531911 - 20-531911 - 24-521912 - 30-522012 - 40-522012\"",
        "",
        "Задача выполнена по КПА.",
    };
    QTest::newRow("2МП") << "2МП" << wind
                         << joined(QStringList{"Расчёт «Утро» (2МП – бюллетень \"Метео 11 приближенный\")"} + windTail);
    QTest::newRow("3МП_ДМК") << "3МП_ДМК" << wind
                             << joined(QStringList{"Расчёт «Утро» (3МП – ДМК, бюллетень \"Метео 11 приближенный\")"} + windTail);
    // The rifle report lists the direction in mils as typed and shows the drift rounded, so 87.4
    // appears as 87.
    QTest::newRow("3МП_ВР")
        << "3МП_ВР"
        << QStringList{"CalcDate=1.1.2027", "CalcTime=9:55", "Hmp=1250", "Pressure=762",
                       "Temp=20", "WindDirDel=5950", "BulletDrift=87.4"}
        << joined({
               "Расчёт «Утро» (3МП – ВР, бюллетень \"Метео 11 приближенный\")",
               "",
               "Исходные данные:",
               "Дата/время: 1.1.2027 9:55",
               "Высота метеопоста: 1250 м",
               "Давление: 762 мм рт.ст.",
               "Температура: 20 °C",
               "Направление ветра: 5950 дел. угл.",
               "Дальность сноса пули: 87 м",
               "",
               "Бюллетень: \"Метео 11 приближенный -- 01100-1250-01206 - 02-060007 - 04-060108 - 08-060208"
               " - 12-060208 - 16-060309 - 20-060309 - 24-060309 - 30-060410 - 40-060410\"",
               "",
               "Задача выполнена по КПА.",
           });
}

void TstMeteo::fullReports()
{
    QFETCH(QString, taskId);
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);
    // "Утро" reappears in the heading as «Утро».
    QCOMPARE(CalculateTask(taskId, panel(taskId, entries), QStringLiteral("Утро")), expected);
}

// The group is the day, the hour and the tens of minutes after adding 5, with day and hour padded
// to two digits. 12:54:59 gives (54 + 5) div 10 = 5, "31125", while 12:55 gives 6, which carries
// into hour 13 with tens 0, "31130". Seconds play no part and blanks around are ignored. Text that
// cannot be read, including a value with no separators, falls back to day 01 at 00:00, while "7:"
// reads as hour 7.
void TstMeteo::dateTimeGroup_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("group");

    QTest::newRow("afternoon") << "05.03.2025" << "14:37:12" << "05144";
    QTest::newRow("carry and wrap") << "05.03.2025" << "23:58:00" << "05000";
    QTest::newRow("one-digit fields") << "5.3.2025" << "9:05" << "05091";
    QTest::newRow("54 minutes stays") << "31.12.2025" << "12:54:59" << "31125";
    QTest::newRow("55 minutes carries") << "31.12.2025" << "12:55:00" << "31130";
    QTest::newRow("blanks around") << " 7.03.2025" << " 8:04 " << "07080";
    QTest::newRow("empty") << "" << "" << "01000";
    QTest::newRow("not numbers") << "xx.03.2025" << "ab:cd" << "01000";
    QTest::newRow("no separators") << "15" << "14" << "01000";
    QTest::newRow("hour only") << "09.05.2025" << "7:" << "09070";
    QTest::newRow("last second of the day") << "09.05.2025" << "23:54:59" << "09235";
    QTest::newRow("midnight") << "09.05.2025" << "00:00:00" << "09000";
}

void TstMeteo::dateTimeGroup()
{
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QString, group);
    // The wind task and the rifle task read the same date and time fields, so each row is checked
    // through both.
    for (const QString task : {"2МП", "3МП_ВР"})
        QCOMPARE(parse(bulletin(task, {"CalcDate=" + date, "CalcTime=" + time})).dateTime, group);
}

// The height group is the station height rounded half to even and padded to four digits, wider
// when longer: 2.5 → 0002, 3.5 → 0004, and 12345 stays 12345. The pressure code comes from ΔP =
// RHE(P) − 750: a rise is written in three digits and a fall as 500 + |ΔP|, so 745 → 505, 760,4 →
// 760 → 010, and 250 → −500 → 1000. A comma works as the decimal separator.
void TstMeteo::groundGroups_data()
{
    QTest::addColumn<QString>("hmp");
    QTest::addColumn<QString>("pressure");
    QTest::addColumn<QString>("heightGroup");
    QTest::addColumn<QString>("pressureCode");

    QTest::newRow("below 750") << "150" << "745" << "0150" << "505";
    QTest::newRow("halves to even") << "2.5" << "749.5" << "0002" << "000";
    QTest::newRow("halves up to even") << "3.5" << "760,4" << "0004" << "010";
    QTest::newRow("five digits") << "12345" << "1000" << "12345" << "250";
    QTest::newRow("far below") << "" << "250" << "0000" << "1000";
}

void TstMeteo::groundGroups()
{
    QFETCH(QString, hmp);
    QFETCH(QString, pressure);
    QFETCH(QString, heightGroup);
    QFETCH(QString, pressureCode);
    // Temp 14 gives ΔT0 = −1, coded 51
    const TParsed p = parse(bulletin("2МП", {"Hmp=" + hmp, "Pressure=" + pressure, "Temp=14"}));
    QCOMPARE(p.height, heightGroup);
    QCOMPARE(p.pressureTemp, pressureCode + "51");
}

// A rise in the ground deviation is written in two digits and a fall as 50 + |ΔT0|, so −3 becomes
// 53 and −56 becomes 106; the layer codes follow the same rule. Rounding half to even shows in
// 15.5 → 16 and 2.5 → 2.
void TstMeteo::temperatureAtHeights_data()
{
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("groundCode");
    QTest::addColumn<QStringList>("codes");

    // Tv = RHE(T + correction), ΔT0 = RHE(Tv − 15.9); a deviation of 0 or more is the same at
    // every height, a negative one follows the table (interpolated between its columns).
    QTest::newRow("12 → −3") << "12" << "53" << QStringList{"53", "53", "53", "53", "53", "53", "52", "52", "52"};
    QTest::newRow("14 → −1") << "14" << "51" << nine("51");
    QTest::newRow("15.5 → 16 → +2") << "15.5" << "02" << nine("02");
    QTest::newRow("30 → +18") << "30" << "18" << nine("18");
    // (35 − 30)/10 + 3.5 = 4: Tv = 39, ΔT0 = 23
    QTest::newRow("35 → +23") << "35" << "23" << nine("23");
    // correction 4.5: RHE(49.5) = 50, ΔT0 = 34
    QTest::newRow("45 → +34") << "45" << "34" << nine("34");
    // Tv = RHE(8 + 1) = 9, ΔT0 = −7: exactly the column −7
    QTest::newRow("8 → −7") << "8" << "57" << QStringList{"57", "56", "56", "55", "55", "55", "55", "54", "54"};
    // Tv = RHE(5.5) = 6, ΔT0 = −10: the column −10
    QTest::newRow("5 → −10") << "5" << "60" << QStringList{"59", "59", "58", "58", "57", "57", "57", "56", "56"};
    // Tv = RHE(3.5) = 4, ΔT0 = −12: b − 2(b − c)/10 between −10 and −20: −11.2, −11, −10, −9.8,
    // −9, −8.8, −8.6, −7.8, −7.6
    QTest::newRow("3 → −12") << "3" << "62" << QStringList{"61", "61", "60", "60", "59", "59", "59", "58", "58"};
    // T = RHE(2.5) = 2, Tv = RHE(2.5) = 2, ΔT0 = −14: −13.4, −13, −12, −11.6, −11, −10.6, −10.2,
    // −9.6, −9.2
    QTest::newRow("2.5 → −14") << "2.5" << "64" << QStringList{"63", "63", "62", "62", "61", "61", "60", "60", "59"};
    // ΔT0 = RHE(−16.9) = −17: −16.7, −16, −15, −14.3, −14, −13.3, −12.6, −12.3, −11.6
    QTest::newRow("-1 → −17") << "-1" << "67" << QStringList{"67", "66", "65", "64", "64", "63", "63", "62", "62"};
    // The case traced in full in bulletins_data, checked here layer by layer.
    QTest::newRow("-9 → −25") << "-9" << "75" << QStringList{"74", "74", "73", "72", "71", "70", "69", "68", "67"};
    // ΔT0 = −56: beyond the last column, which is used as is; the ground code has three digits
    QTest::newRow("-40 → −56") << "-40" << "106" << QStringList{"99", "98", "96", "94", "92", "90", "88", "87", "84"};
}

// Pressure 750 makes the first three digits 000, so the third group ends with the ground code
// alone; every bulletin carries the nine standard heights.
void TstMeteo::temperatureAtHeights()
{
    QFETCH(QString, temp);
    QFETCH(QString, groundCode);
    QFETCH(QStringList, codes);
    // Pressure 750: ΔP = 0, coded 000
    const TParsed p = parse(bulletin("3МП_ДМК", {"Pressure=750", "Temp=" + temp}));
    QCOMPARE(p.pressureTemp, "000" + groundCode);
    QCOMPARE(p.temps, codes);
    QCOMPARE(p.layerHeights, (QStringList{"02", "04", "08", "12", "16", "20", "24", "30", "40"}));
}

// Speeds at heights come from a table column chosen by the ground value. From 15 m/s up the column
// of 15 is used, 2 m/s is copied unchanged to every height, and 2.5 first rounds to 2. Bullet
// drift picks its column the same way: 35 m gives 00 everywhere, 39.5 rounds to 40 and gets a
// column, and 150 m or more uses the column of 150.
void TstMeteo::windSpeedAtHeights_data()
{
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("speeds");

    const QStringList w15 = {"22", "27", "28", "30", "32", "32", "34", "36", "36"};
    QTest::newRow("3 m/s") << "2МП" << "WindSpeed=3" << QStringList{"04", "05", "05", "05", "06", "06", "06", "06", "06"};
    QTest::newRow("9 m/s") << "2МП" << "WindSpeed=9" << QStringList{"14", "17", "18", "19", "20", "20", "21", "21", "22"};
    QTest::newRow("15 m/s") << "2МП" << "WindSpeed=15" << w15;
    QTest::newRow("16 m/s") << "2МП" << "WindSpeed=16" << w15;
    QTest::newRow("25 m/s") << "3МП_ДМК" << "WindSpeed=25" << w15;
    QTest::newRow("2 m/s unchanged") << "2МП" << "WindSpeed=2" << nine("02");
    QTest::newRow("2.5 m/s halves to 2") << "2МП" << "WindSpeed=2.5" << nine("02");
    QTest::newRow("calm") << "2МП" << "WindSpeed=" << nine("00");
    QTest::newRow("drift 35 m") << "3МП_ВР" << "BulletDrift=35" << nine("00");
    QTest::newRow("drift 39.5 → 40 m") << "3МП_ВР" << "BulletDrift=39.5" << QStringList{"03", "04", "04", "04", "04", "04", "04", "05", "05"};
    QTest::newRow("drift 110 m") << "3МП_ВР" << "BulletDrift=110" << QStringList{"09", "11", "11", "12", "13", "13", "14", "14", "14"};
    QTest::newRow("drift 149 m") << "3МП_ВР" << "BulletDrift=149" << QStringList{"12", "14", "15", "15", "17", "17", "18", "18", "19"};
    const QStringList b150 = {"12", "15", "16", "16", "17", "18", "19", "19", "20"};
    QTest::newRow("drift 150 m") << "3МП_ВР" << "BulletDrift=150" << b150;
    QTest::newRow("drift 200 m") << "3МП_ВР" << "BulletDrift=200" << b150;
}

void TstMeteo::windSpeedAtHeights()
{
    QFETCH(QString, taskId);
    QFETCH(QString, entry);
    QFETCH(QStringList, speeds);
    // Only the one entry is given; every other field is blank.
    QCOMPARE(parse(bulletin(taskId, {entry})).speeds, speeds);
}

// Direction in mils is RHE(deg · 6000/360) reduced into 0 to 5999, and each layer code is the
// hundreds of that value plus the increase for its height, taken modulo 6000: 350° → 5833, + 200
// at 04 → 6033 → "00". 359.99° gives RHE(5999.8) = 6000, which reduces to 0 and matches 360°; −90°
// → −1500 → 4500 and 450° → 7500 → 1500. Mils typed for 3МП_ВР reduce the same way, −100 to 5900.
void TstMeteo::windDirectionAtHeights_data()
{
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("dirLine");   // the report line of the direction (2МП only)
    QTest::addColumn<QStringList>("dirs");

    const QStringList north = {"01", "02", "03", "03", "04", "04", "04", "05", "05"};
    const QStringList nearNorth = {"00", "01", "02", "02", "03", "03", "03", "04", "04"};
    QTest::newRow("east") << "2МП" << "WindDirDeg=90" << "Направление ветра: 90 град (1500 дел.)"
                          << QStringList{"16", "17", "18", "18", "19", "19", "19", "20", "20"};
    QTest::newRow("350°") << "2МП" << "WindDirDeg=350" << "Направление ветра: 350 град (5833 дел.)"
                          << QStringList{"59", "00", "01", "01", "02", "02", "02", "03", "03"};
    // 360° is north, the same as 0°: 6000 reduces to 0
    QTest::newRow("360°") << "2МП" << "WindDirDeg=360" << "Направление ветра: 360 град (0 дел.)" << north;
    QTest::newRow("359.99° rounds to 6000") << "2МП" << "WindDirDeg=359.99"
                                            << "Направление ветра: 360 град (0 дел.)" << north;
    QTest::newRow("-90°") << "2МП" << "WindDirDeg=-90" << "Направление ветра: -90 град (4500 дел.)"
                          << QStringList{"46", "47", "48", "48", "49", "49", "49", "50", "50"};
    QTest::newRow("450°") << "3МП_ДМК" << "WindDirDeg=450" << "Направление ветра: 450 град (1500 дел.)"
                          << QStringList{"16", "17", "18", "18", "19", "19", "19", "20", "20"};
    QTest::newRow("5950 mils") << "3МП_ВР" << "WindDirDel=5950" << "" << nearNorth;
    QTest::newRow("6000 mils") << "3МП_ВР" << "WindDirDel=6000" << "" << north;
    QTest::newRow("-100 mils") << "3МП_ВР" << "WindDirDel=-100" << "" << nearNorth;
    QTest::newRow("5899.6 mils") << "3МП_ВР" << "WindDirDel=5899.6" << "" << nearNorth;
}

void TstMeteo::windDirectionAtHeights()
{
    QFETCH(QString, taskId);
    QFETCH(QString, entry);
    QFETCH(QString, dirLine);
    QFETCH(QStringList, dirs);
    // The name "Н" appears only in the heading.
    const QString report = CalculateTask(taskId, panel(taskId, {entry}), QStringLiteral("Н"));
    QCOMPARE(parse(bulletinOf(report)).dirs, dirs);
    if (!dirLine.isEmpty())
        QCOMPARE(report.split(QStringLiteral("\r\n")).value(7), dirLine);
}

// An empty dropKey removes nothing, since panel never inserts the empty key. A named dropKey is
// taken out of the values, so the task sees that key absent rather than blank, and the message
// names it.
void TstMeteo::failures_data()
{
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("dropKey");
    QTest::addColumn<QString>("message");   // the whole message, or a part of it after "…"

    // 1e308 degrees is an infinite number of mils
    QTest::newRow("direction overflows") << "2МП" << QStringList{"WindDirDeg=1e308"} << "" << NonFiniteMessage();
    // Values too large to work with are refused with a message naming the field, and a large
    // negative speed is refused the same way.
    QTest::newRow("height too large") << "2МП" << QStringList{"Hmp=1e300"} << ""
                                      << "…«Высота метеопоста» слишком велико";
    QTest::newRow("speed too large") << "3МП_ДМК" << QStringList{"WindSpeed=-1e300"} << ""
                                     << "…«Скорость ветра» слишком велико";
    QTest::newRow("temperature too large") << "3МП_ВР" << QStringList{"Temp=1e20"} << ""
                                           << "…«Температура» слишком велико";
    // the time is read as hours 0–23, minutes and seconds 0–59; anything else is named
    const QString badTime = QStringLiteral("…«Дата и время расчёта»");
    // Unlike dateTimeGroup, where unreadable text falls back to 00:00, a time whose parts are
    // numbers but out of range, even beyond int, raises an error instead of a fallback.
    QTest::newRow("minutes past the integer range") << "2МП" << QStringList{"CalcTime=1:2147483647"} << "" << badTime;
    QTest::newRow("hours past the integer range") << "3МП_ВР" << QStringList{"CalcTime=2147483647:59"} << "" << badTime;
    QTest::newRow("minutes too long for any integer")
        << "2МП" << QStringList{"CalcTime=12:99999999999999999999"} << "" << badTime;
    QTest::newRow("hour 24") << "2МП" << QStringList{"CalcTime=24:00"} << "" << badTime;
    QTest::newRow("minute 60") << "3МП_ДМК" << QStringList{"CalcTime=12:60:00"} << "" << badTime;
    QTest::newRow("second 60") << "3МП_ВР" << QStringList{"CalcTime=12:30:60"} << "" << badTime;
    QTest::newRow("negative hour") << "2МП" << QStringList{"CalcTime=-1:30"} << "" << badTime;
    QTest::newRow("no time field") << "2МП" << QStringList{} << "CalcTime" << "…«CalcTime»";
    QTest::newRow("no drift field") << "3МП_ВР" << QStringList{} << "BulletDrift" << "…«BulletDrift»";
}

// Any report at all fails the row, and only ECalcError is caught. A message starting with "…" is
// matched as a part and any other as the whole text. No message may show a NaN, in any letter
// case.
void TstMeteo::failures()
{
    QFETCH(QString, taskId);
    QFETCH(QStringList, entries);
    QFETCH(QString, dropKey);
    QFETCH(QString, message);
    Values v = panel(taskId, entries);
    v.remove(dropKey);
    try {
        const QString report = CalculateTask(taskId, v, QStringLiteral("F"));
        QFAIL(qPrintable("a report instead of an error: " + report));
    } catch (const ECalcError &e) {
        if (message.startsWith(QStringLiteral("…")))
            QVERIFY2(e.Message().contains(message.mid(1)), qPrintable(e.Message()));
        else
            QCOMPARE(e.Message(), message);
        QVERIFY(!e.Message().contains(QStringLiteral("nan"), Qt::CaseInsensitive));
    }
}

KV_TEST_MAIN(TstMeteo)
#include "tst_meteo.moc"
