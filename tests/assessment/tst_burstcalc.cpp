// The burst calculation: locating the burst, the result row (keys, order, text forms), the range
// and direction grades with their norms, the memo, and the reading of the dialog's fields.
#include "TestSupport.h"
#include "uBurstCalc.h"
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Common setting: post at X 6 000 000, Y 5 500 000; target 5 000 m north of it; position
// 5 000 m south of the post, so position → target is 10 000 m at 0.0.
TPointRecord Pt(const char *name, TPointType type, double x, double y, double h)
{
    // Fills only the fields the calculation reads (name, type, coordinates and height); anything
    // else in the record keeps its default.
    TPointRecord p;
    p.Name = QString::fromUtf8(name);
    p.PointType = type;
    p.X = x;
    p.Y = y;
    p.Height = h;
    return p;
}
// X grows to the north and Y to the east, as the polar check below bears out (X takes the cosine
// of the angle); the post sits 5 000 m south of the target and 5 000 m north of the position.
const TPointRecord kKNP = Pt("КНП-1", ptKNP, 6000000, 5500000, 150);
const TPointRecord kOP = Pt("ОП-1", ptOP, 5995000, 5500000, 120);
const TPointRecord kTarget = Pt("Цель-1", ptTarget, 6005000, 5500000, 170);

// Gives all three points as found and fixes the time at 14:05:09, which the text-forms row expects
// back as "Время=14:05:09"; mode, coordinates, height, main direction and name are left for each
// test to set.
TBurstInput Common()
{
    TBurstInput in;
    in.KNP = TChosenPoint::Found(kKNP);
    in.OP = TChosenPoint::Found(kOP);
    in.Target = TChosenPoint::Found(kTarget);
    in.Time = QTime(14, 5, 9);
    return in;
}

// The keys of a row in the order the calculation adds them; a row without a position ends
// after the first twelve.
const QStringList kAllKeys{
    QStringLiteral("Название разрыва"), QStringLiteral("Время"), QStringLiteral("КНП"),
    QStringLiteral("ОП"), QStringLiteral("Цель"), QStringLiteral("X разрыва"),
    QStringLiteral("Y разрыва"), QStringLiteral("Высота разрыва"), QStringLiteral("Д КНП->разрыв"),
    QStringLiteral("У КНП->разрыв"), QStringLiteral("Д КНП->цель"), QStringLiteral("У КНП->цель"),
    QStringLiteral("Д ОП->цель"), QStringLiteral("У ОП->цель"), QStringLiteral("Д ОП->разрыв"),
    QStringLiteral("У ОП->разрыв (от ОН)"), QStringLiteral("Отклонение Д"),
    QStringLiteral("Отклонение У"), QStringLiteral("Оценка Д"), QStringLiteral("Оценка У"),
};

// Keeps the keys in row order, so comparing the result against a prefix of kAllKeys checks order
// and count together, not just presence.
QStringList Keys(const TResultRow &row)
{
    QStringList k;
    for (const auto &kv : row)
        k << kv.first;
    return k;
}

// Lower-cases first so that "inf", "-inf", "Inf" or "nan" in any printed form is caught.
bool LooksNonFinite(const QString &s)
{
    const QString l = s.toLower();
    return l.contains(QLatin1String("inf")) || l.contains(QLatin1String("nan"));
}

// tpAtPosition makes burst() move the target onto the position's coordinates, giving a zero
// position → target range.
enum TTargetPlace { tpCommon, tpAtPosition };

}

// Needed for TChosenPoint::TState to serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(TChosenPoint::TState)

class TestBurstCalc : public QObject
{
    Q_OBJECT
private slots:
    void burst_data();
    void burst();
    void gradeNorms_data();
    void gradeNorms();
    void polarEqualsRectangular_data();
    void polarEqualsRectangular();
    void stops_data();
    void stops();
    void memo_data();
    void memo();
    void resultRowHelpers();
};

// One row per burst of the common setting (or a changed one): the inputs, the number of keys the
// row must have, and "key=text" pairs it must hold exactly.
void TestBurstCalc::burst_data()
{
    // The a/b pair is read as distance/angle or as X/Y depending on the mode; burst() writes it
    // into the matching pair of fields.
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("a");   // polar: distance; rectangular: X
    QTest::addColumn<double>("b");   // polar: angle; rectangular: Y
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("mainDir");
    QTest::addColumn<TChosenPoint::TState>("op");
    QTest::addColumn<int>("targetPlace");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("keyCount");
    QTest::addColumn<QStringList>("expect");

    const auto found = TChosenPoint::csFound;
    // Every rect row uses the rectangular mode with height 0, main direction 0, the position
    // found, the common target and an empty name, so all 20 keys are expected and only the burst
    // coordinates and the checked pairs vary.
    auto rect = [&](const char *tag, double x, double y, QStringList expect) {
        QTest::newRow(tag) << int(bmRectangular) << x << y << 0.0 << 0.0 << found << int(tpCommon)
                           << QString() << 20 << expect;
    };
    // range deviations and the 1.5 / 3 / 4.5 % norms, over and short, on both sides of each
    rect("over 100 m: 1 %", 6005100, 5500000, {"Отклонение Д=+100", "Оценка Д=отл", "Отклонение У=0.0", "Оценка У=отл"});
    // Each boundary is inclusive: 150 m still grades отл and 151 m drops to хор; the same holds at
    // 300 and 450 m, over and short alike, since only the size of the deviation is graded.
    rect("over 150 m: 1.5 % exactly", 6005150, 5500000, {"Отклонение Д=+150", "Оценка Д=отл"});
    rect("over 151 m", 6005151, 5500000, {"Отклонение Д=+151", "Оценка Д=хор"});
    rect("over 300 m: 3 % exactly", 6005300, 5500000, {"Отклонение Д=+300", "Оценка Д=хор"});
    rect("over 301 m", 6005301, 5500000, {"Оценка Д=уд"});
    rect("over 450 m: 4.5 % exactly", 6005450, 5500000, {"Отклонение Д=+450", "Оценка Д=уд"});
    rect("over 451 m", 6005451, 5500000, {"Отклонение Д=+451", "Оценка Д=неуд"});
    rect("short 150 m", 6004850, 5500000, {"Отклонение Д=-150", "Оценка Д=отл"});
    rect("short 151 m", 6004849, 5500000, {"Оценка Д=хор"});
    rect("short 300 m", 6004700, 5500000, {"Отклонение Д=-300", "Оценка Д=хор"});
    rect("short 301 m", 6004699, 5500000, {"Оценка Д=уд"});
    rect("short 450 m", 6004550, 5500000, {"Оценка Д=уд"});
    rect("short 451 m", 6004549, 5500000, {"Отклонение Д=-451", "Оценка Д=неуд"});
    // direction deviations: right is positive
    rect("100 m right", 6005000, 5500100,
         {"Отклонение У=+9.5", "Оценка У=хор", "Д ОП->разрыв=10000", "У ОП->разрыв (от ОН)=9.5", "Отклонение Д=0"});
    // The same angle to the left reads 6000 − 9.5 = 5990.5 from the main direction, yet the
    // deviation is signed, −9.5.
    rect("100 m left", 6005000, 5499900, {"Отклонение У=-9.5", "Оценка У=хор", "У ОП->разрыв (от ОН)=5990.5"});
    // atan(0.02) gives 19.096 → 19.1 (over 15, so уд); the distance is √(10 000² + 200²) = 10
    // 001.99, so the range deviation comes out +2 even though the burst is level with the target.
    rect("200 m right", 6005000, 5500200, {"Отклонение У=+19.1", "Оценка У=уд", "Отклонение Д=+2"});
    // atan(0.03) gives 28.64 → −28.6, past the 20 limit, so неуд.
    rect("300 m left", 6005000, 5499700, {"Отклонение У=-28.6", "Оценка У=неуд"});
    // a hair short and left: the texts round to zero without a minus sign
    rect("rounds to zero", 6004999.8, 5499999.9, {"Отклонение Д=0", "Отклонение У=0.0", "Оценка Д=отл", "Оценка У=отл"});
    // text forms: coordinates with two decimals, ranges whole, angles with one decimal
    rect("text forms", 6005100.456, 5500000.004,
         {"Название разрыва=Разрыв от КНП-1", "Время=14:05:09", "КНП=КНП-1", "ОП=ОП-1", "Цель=Цель-1",
          "X разрыва=6005100.46", "Y разрыва=5500000.00", "Высота разрыва=0.00",
          "Д КНП->разрыв=5100", "У КНП->разрыв=0.0", "Д КНП->цель=5000", "У КНП->цель=0.0",
          "Д ОП->цель=10000", "У ОП->цель=0.0", "Д ОП->разрыв=10100", "Отклонение Д=+100"});
    // 4 000 m due east lies at 1500, a quarter of the 6000 circle, and due west at 4500, so angles
    // run clockwise from north.
    rect("burst due east of the post", 6000000, 5504000, {"Д КНП->разрыв=4000", "У КНП->разрыв=1500.0"});
    rect("burst due west of the post", 6000000, 5496000, {"У КНП->разрыв=4500.0"});

    // polar mode: the typed pair goes into the row as typed, height 0 takes the post's height
    QTest::newRow("polar 5100 at 0, height 0 → post's")
        << int(bmPolar) << 5100.0 << 0.0 << 0.0 << 0.0 << found << int(tpCommon) << QString() << 20
        << QStringList{"X разрыва=6005100.00", "Y разрыва=5500000.00", "Высота разрыва=150.00",
                       "Д КНП->разрыв=5100", "У КНП->разрыв=0.0", "Отклонение Д=+100", "Оценка Д=отл",
                       "Оценка У=отл"};
    QTest::newRow("polar typed height kept")
        << int(bmPolar) << 5100.0 << 0.0 << 175.5 << 0.0 << found << int(tpCommon) << QString() << 20
        << QStringList{"Высота разрыва=175.50"};
    // 6000 is kept in the row rather than shown as 0; the burst still lands 5 000 m due north,
    // since cos and sin of a full circle are 1 and 0.
    QTest::newRow("polar angle not reduced")
        << int(bmPolar) << 5000.0 << 6000.0 << 0.0 << 0.0 << found << int(tpCommon) << QString() << 20
        << QStringList{"У КНП->разрыв=6000.0", "X разрыва=6005000.00"};
    // Unlike polar, a rectangular height of 0 is printed as 0.00 and not replaced by the post's
    // height.
    QTest::newRow("rectangular height 0 stays 0")
        << int(bmRectangular) << 6005100.0 << 5500000.0 << 0.0 << 0.0 << found << int(tpCommon) << QString() << 20
        << QStringList{"Высота разрыва=0.00"};

    // the angle from the position counted from the main direction, reduced once each way
    QTest::newRow("main direction 5900, burst at 100")
        << int(bmRectangular) << 5995000 + 10000 * std::cos(100 * std::numbers::pi / 3000)
        << 5500000 + 10000 * std::sin(100 * std::numbers::pi / 3000) << 0.0 << 5900.0 << found << int(tpCommon)
        << QString() << 20 << QStringList{"У ОП->разрыв (от ОН)=200.0", "Отклонение У=+100.0", "Оценка У=неуд"};
    // Burst 50 − 100 + 6000 = 5950, target 0 − 100 + 6000 = 5900, so the deviation is +50 and not
    // a figure near 6000.
    QTest::newRow("main direction 100, burst at 50")
        << int(bmRectangular) << 5995000 + 10000 * std::cos(50 * std::numbers::pi / 3000)
        << 5500000 + 10000 * std::sin(50 * std::numbers::pi / 3000) << 0.0 << 100.0 << found << int(tpCommon)
        << QString() << 20 << QStringList{"У ОП->разрыв (от ОН)=5950.0", "Отклонение У=+50.0"};

    // the name: trimmed as typed, or built from the post
    QTest::newRow("name trimmed")
        << int(bmRectangular) << 6005100.0 << 5500000.0 << 0.0 << 0.0 << found << int(tpCommon)
        << QStringLiteral("  Разрыв №3 ") << 20 << QStringList{"Название разрыва=Разрыв №3"};
    QTest::newRow("blank name")
        << int(bmRectangular) << 6005100.0 << 5500000.0 << 0.0 << 0.0 << found << int(tpCommon)
        << QStringLiteral("   ") << 20 << QStringList{"Название разрыва=Разрыв от КНП-1"};

    // without a position only the first twelve keys, "ОП" empty
    QTest::newRow("no position")
        << int(bmRectangular) << 6005100.0 << 5500000.0 << 0.0 << 0.0 << TChosenPoint::csNone
        << int(tpCommon) << QString() << 12 << QStringList{"ОП=", "Д КНП->цель=5000"};
    // a chosen position gone from the database: all eight keys, zeros and no grades
    QTest::newRow("position not found")
        << int(bmRectangular) << 6005100.0 << 5500000.0 << 0.0 << 0.0 << TChosenPoint::csMissing
        << int(tpCommon) << QString() << 20
        << QStringList{"ОП=", "Д ОП->цель=0", "У ОП->цель=0.0", "Д ОП->разрыв=0", "У ОП->разрыв (от ОН)=0.0",
                       "Отклонение Д=0", "Отклонение У=0.0", "Оценка Д=-", "Оценка У=-"};
    // a target at the position: no range to grade against
    QTest::newRow("target at the position, burst on it")
        << int(bmRectangular) << 5995000.0 << 5500000.0 << 0.0 << 0.0 << found << int(tpAtPosition)
        << QString() << 20
        << QStringList{"Д ОП->цель=0", "У ОП->цель=0.0", "Д ОП->разрыв=0", "Отклонение Д=0", "Оценка Д=неуд",
                       "Отклонение У=0.0", "Оценка У=отл"};
    // 50 m north of the position and so of the target: the deviation is the whole 50 m, still неуд
    // by the zero range.
    QTest::newRow("target at the position, burst away")
        << int(bmRectangular) << 5995050.0 << 5500000.0 << 0.0 << 0.0 << found << int(tpAtPosition)
        << QString() << 20 << QStringList{"Д ОП->разрыв=50", "Отклонение Д=+50", "Оценка Д=неуд"};
}

void TestBurstCalc::burst()
{
    QFETCH(int, mode);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, height);
    QFETCH(double, mainDir);
    QFETCH(TChosenPoint::TState, op);
    QFETCH(int, targetPlace);
    QFETCH(QString, name);
    QFETCH(int, keyCount);
    QFETCH(QStringList, expect);

    TBurstInput in = Common();
    // The mode decides which pair of fields receives a and b; the other pair keeps what Common()
    // left.
    in.Mode = TBurstMode(mode);
    (in.Mode == bmPolar ? in.Dist : in.X) = a;
    (in.Mode == bmPolar ? in.Angle : in.Y) = b;
    in.Height = height;
    in.MainDir = mainDir;
    in.Name = name;
    // Rebuilds the position from the state column; csFound always takes kOP.
    in.OP = op == TChosenPoint::csFound ? TChosenPoint::Found(kOP)
          : op == TChosenPoint::csMissing ? TChosenPoint::Missing() : TChosenPoint::None();
    if (targetPlace == tpAtPosition) {
        // Only the target's coordinates change; its name and height stay those of kTarget.
        TPointRecord t = kTarget;
        t.X = kOP.X;
        t.Y = kOP.Y;
        in.Target = TChosenPoint::Found(t);
    }

    const TBurstResult r = CalculateBurst(in);
    // Every row here must calculate, the missing-position and zero-range ones included; the error
    // text is shown on failure.
    QVERIFY2(r.Ok, qPrintable(r.Error));
    // Compares against the ordered prefix of kAllKeys, so a wrong key, a wrong order or an extra
    // key all fail.
    QCOMPARE(Keys(r.Row), kAllKeys.mid(0, keyCount));
    // Zero ranges and missing points must not put inf or nan into any value or memo line.
    for (const auto &kv : r.Row)
        QVERIFY2(!LooksNonFinite(kv.second), qPrintable(kv.first + QLatin1String(" = ") + kv.second));
    for (const QString &line : BurstMemoLines(r))
        QVERIFY2(!LooksNonFinite(line), qPrintable(line));
    // Split at the first '=' since no key holds one; the text after it must match the row's value
    // exactly.
    for (const QString &e : expect) {
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        const QString key = e.left(eq);
        QVERIFY2(RowHas(r.Row, key), qPrintable(QLatin1String("no key ") + key));
        QCOMPARE(RowValue(r.Row, key), e.mid(eq + 1));
    }
}

// The norms on their own, with exact deviations on both sides of each boundary.
void TestBurstCalc::gradeNorms_data()
{
    QTest::addColumn<bool>("range");
    QTest::addColumn<double>("dev");
    QTest::addColumn<double>("distOT");
    QTest::addColumn<QString>("grade");

    // Range rows pass the position → target distance; direction rows pass 0, which GradeDirection
    // never receives.
    auto r = [](const char *tag, double dev, double dist, const char *g) {
        QTest::newRow(tag) << true << dev << dist << QString::fromUtf8(g);
    };
    auto u = [](const char *tag, double dev, const char *g) {
        QTest::newRow(tag) << false << dev << 0.0 << QString::fromUtf8(g);
    };
    // Against 8 000 m the limits are 120, 240 and 360 m; against 7 000 m they are 210 and 315 m.
    // Each limit is inclusive and the sign is ignored.
    r("range 0", 0, 8000, "отл");
    r("range 1.5 % of 8000", 120, 8000, "отл");
    r("range just over 1.5 %", 120.01, 8000, "хор");
    r("range -3 % of 8000", -240, 8000, "хор");
    r("range just over 3 %", -240.01, 8000, "уд");
    r("range 4.5 % of 8000", 360, 8000, "уд");
    r("range just over 4.5 %", 360.01, 8000, "неуд");
    r("range 3 % of 7000", 210, 7000, "хор");
    r("range 4.5 % of 7000", -315, 7000, "уд");
    // A zero or NaN distance grades неуд even with no deviation.
    r("target at position, no deviation", 0, 0, "неуд");
    r("target at position, deviation", 25, 0, "неуд");
    r("range not finite", 10, std::numeric_limits<double>::quiet_NaN(), "неуд");
    // Direction limits are fixed at 7, 15 and 20, inclusive and sign-free; 3000, half the circle,
    // and NaN grade неуд.
    u("dir 0", 0, "отл");
    u("dir 7", 7, "отл");
    u("dir -7", -7, "отл");
    u("dir 7.01", 7.01, "хор");
    u("dir -7.01", -7.01, "хор");
    u("dir 15", 15, "хор");
    u("dir -15.01", -15.01, "уд");
    u("dir -20", -20, "уд");
    u("dir 20.01", 20.01, "неуд");
    u("dir 3000", 3000, "неуд");
    u("dir not finite", std::numeric_limits<double>::quiet_NaN(), "неуд");
}

void TestBurstCalc::gradeNorms()
{
    QFETCH(bool, range);
    QFETCH(double, dev);
    QFETCH(double, distOT);
    QFETCH(QString, grade);
    // Grades compare as text, the same strings the row carries.
    QCOMPARE(range ? GradeRange(dev, distOT) : GradeDirection(dev), grade);
}

// A burst entered by distance and angle from the post and the same burst entered by its
// coordinates give the same row (the post → burst pair within its printed precision).
void TestBurstCalc::polarEqualsRectangular_data()
{
    QTest::addColumn<double>("dist");
    QTest::addColumn<double>("angle");
    QTest::newRow("5100 at 0") << 5100.0 << 0.0;
    QTest::newRow("5030 at 7") << 5030.0 << 7.0;
    QTest::newRow("4950 at 5985.4") << 4950.0 << 5985.4;
    QTest::newRow("1200 at 1500") << 1200.0 << 1500.0;
    QTest::newRow("800 at 3000") << 800.0 << 3000.0;
    QTest::newRow("6000 at 4500") << 6000.0 << 4500.0;
}

void TestBurstCalc::polarEqualsRectangular()
{
    QFETCH(double, dist);
    QFETCH(double, angle);
    // Height 160 and main direction 5900 are set so that the kept height and the reduced position
    // angle are compared too.
    TBurstInput polar = Common();
    polar.Mode = bmPolar;
    polar.Dist = dist;
    polar.Angle = angle;
    polar.Height = 160;
    polar.MainDir = 5900;
    const TBurstResult p = CalculateBurst(polar);
    QVERIFY(p.Ok);
    // the burst must lie where the angle points: angles clockwise from north
    KV_COMPARE_NEAR(p.BurstX, kKNP.X + dist * std::cos(angle * std::numbers::pi / 3000), 1e-6);
    KV_COMPARE_NEAR(p.BurstY, kKNP.Y + dist * std::sin(angle * std::numbers::pi / 3000), 1e-6);

    // Copies every other field, so the only change is the mode and the coordinates just computed.
    TBurstInput rect = polar;
    rect.Mode = bmRectangular;
    rect.X = p.BurstX;
    rect.Y = p.BurstY;
    const TBurstResult q = CalculateBurst(rect);
    QVERIFY(q.Ok);
    QCOMPARE(Keys(q.Row), Keys(p.Row));
    for (qsizetype i = 0; i < p.Row.size(); ++i) {
        const QString &key = p.Row[i].first;
        // These two texts are checked as numbers below instead of as text.
        if (key == QLatin1String("Д КНП->разрыв") || key == QLatin1String("У КНП->разрыв"))
            continue;
        QCOMPARE(q.Row[i].second, p.Row[i].second);
    }
    // Recomputing from the coordinates must give back the typed distance and angle, 5985.4
    // included.
    KV_COMPARE_NEAR(q.DistKB, dist, 1e-6);
    KV_COMPARE_NEAR(q.AngleKB, angle, 1e-6);
}

// The calculation stops with one memo line and no row.
void TestBurstCalc::stops_data()
{
    QTest::addColumn<TChosenPoint::TState>("target");
    QTest::addColumn<TChosenPoint::TState>("knp");
    QTest::addColumn<QString>("message");
    using C = TChosenPoint;
    // Target checks come before the post: with both absent the target message wins; an absent or
    // deleted post gives one shared message.
    QTest::newRow("no target") << C::csNone << C::csFound << QStringLiteral("Цель не выбрана.");
    QTest::newRow("target gone") << C::csMissing << C::csFound << QStringLiteral("Ошибка получения цели.");
    QTest::newRow("target checked first") << C::csNone << C::csNone << QStringLiteral("Цель не выбрана.");
    QTest::newRow("no post") << C::csFound << C::csNone << QStringLiteral("КНП не выбран или не найден.");
    QTest::newRow("post gone") << C::csFound << C::csMissing << QStringLiteral("КНП не выбран или не найден.");
}

void TestBurstCalc::stops()
{
    QFETCH(TChosenPoint::TState, target);
    QFETCH(TChosenPoint::TState, knp);
    QFETCH(QString, message);
    TBurstInput in = Common();
    in.Target = target == TChosenPoint::csFound ? TChosenPoint::Found(kTarget)
              : target == TChosenPoint::csMissing ? TChosenPoint::Missing() : TChosenPoint::None();
    in.KNP = knp == TChosenPoint::csFound ? TChosenPoint::Found(kKNP)
           : knp == TChosenPoint::csMissing ? TChosenPoint::Missing() : TChosenPoint::None();
    const TBurstResult r = CalculateBurst(in);
    // A stop gives no row at all and a memo of exactly the one message.
    QVERIFY(!r.Ok);
    QVERIFY(r.Row.isEmpty());
    QCOMPARE(BurstMemoLines(r), QStringList{message});
}

void TestBurstCalc::memo_data()
{
    QTest::addColumn<TChosenPoint::TState>("op");
    QTest::addColumn<QStringList>("lines");
    // Burst 5 000 m north and 200 m east of the post: √(5000² + 200²) = 5003.998 prints 5004, and
    // atan(0.04) = 38.18 prints 38.2; coordinates appear here without decimals.
    const QStringList head{
        QStringLiteral("Расчёт выполнен. Результат добавлен в таблицу."),
        QStringLiteral("Параметры разрыва:"),
        QStringLiteral("  X=6005000, Y=5500200, H=150"),
        QStringLiteral("  Д КНП->разрыв = 5004 м, У = 38.2 дел."),
    };
    QTest::newRow("no position") << TChosenPoint::csNone << head;
    // From the position the burst is 10 001.998 m away, +2 m against 10 000 (отл), and 19.1 to the
    // right (уд).
    QTest::newRow("with position")
        << TChosenPoint::csFound
        << (head + QStringList{QStringLiteral("Отклонение от цели по ОП: дальность = 2 м, направление = 19.1 дел."),
                               QStringLiteral("Оценка: дальность отл, направление уд")});
    // A deleted position adds the two lines with zeros and "-" grades, whereas no position adds
    // nothing.
    QTest::newRow("position gone")
        << TChosenPoint::csMissing
        << (head + QStringList{QStringLiteral("Отклонение от цели по ОП: дальность = 0 м, направление = 0.0 дел."),
                               QStringLiteral("Оценка: дальность -, направление -")});
}

void TestBurstCalc::memo()
{
    QFETCH(TChosenPoint::TState, op);
    QFETCH(QStringList, lines);
    TBurstInput in = Common();
    in.Mode = bmRectangular;
    in.X = 6005000;
    in.Y = 5500200;
    // The rectangular height 150 is kept and printed as H=150.
    in.Height = 150;
    in.OP = op == TChosenPoint::csFound ? TChosenPoint::Found(kOP)
          : op == TChosenPoint::csMissing ? TChosenPoint::Missing() : TChosenPoint::None();
    QCOMPARE(BurstMemoLines(CalculateBurst(in)), lines);
}

// The row keeps its keys in insertion order; setting a key again replaces its text in place.
void TestBurstCalc::resultRowHelpers()
{
    TResultRow row;
    SetRowValue(row, QStringLiteral("Б"), QStringLiteral("1"));
    SetRowValue(row, QStringLiteral("А"), QStringLiteral("2"));
    // Setting "Б" again replaces its text where it stands, so the order stays Б, А and no
    // duplicate key appears.
    SetRowValue(row, QStringLiteral("Б"), QStringLiteral("3"));
    QCOMPARE(Keys(row), (QStringList{QStringLiteral("Б"), QStringLiteral("А")}));
    QCOMPARE(RowValue(row, QStringLiteral("Б")), QStringLiteral("3"));
    // The third argument is what RowValue returns for a key not in the row.
    QCOMPARE(RowValue(row, QStringLiteral("В"), QStringLiteral("нет")), QStringLiteral("нет"));
    QVERIFY(!RowHas(row, QStringLiteral("В")));
}

KV_TEST_MAIN(TestBurstCalc)
#include "tst_burstcalc.moc"
