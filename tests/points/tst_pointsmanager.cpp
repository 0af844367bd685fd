// The points database: identifiers, zones, the file "points.json" as written and as read, polar
// targets, restoring and clearing, and files it cannot read, which are kept before a change
// replaces them.
#include "AppError.h"
#include "AppPaths.h"
#include "JsonFile.h"
#include "TestSupport.h"
#include "uPointsManager.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {

using TestSupport::readAll;
using TestSupport::writeRaw;

// JSON text written with ' for " (and kept free of raw strings, which moc does not read)
QByteArray J(const char *text) { return QByteArray(text).replace('\'', '"'); }

// The one process-wide manager. Each test re-points it at its own file through start(), and that
// load replaces the list and the id counter left by earlier tests. The "empty database" row, for
// example, gets id 1 again.
TPointsManager &db() { return TPointsManager::GetInstance(); }

// Builds a record whose ID and Zone keep the type's defaults, so the tests see what the manager
// assigns.
TPointRecord record(const QString &name, TPointType type, double x, double y, double height = 0)
{
    TPointRecord p;
    p.PointType = type;
    p.Name = name;
    p.X = x;
    p.Y = y;
    p.Height = height;
    return p;
}

// Ids in list order, so comparisons check order as well as membership.
QList<int> idsOf(const TPointList &list)
{
    QList<int> ids;
    for (const TPointRecord &p : list)
        ids << p.ID;
    return ids;
}

} // namespace

// One shared manager and a fresh folder per run. init() makes the folder, start() writes the file
// and loads it, and the checks compare the list, the file bytes and a reload.
class TestPointsManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FDir;
    // Path of points.json in this run's temporary folder, renewed by init() before each test
    // function and data row.
    QString FPath;

    // Points the database at a file of this test holding `bytes` (no file for a null array).
    void start(const QByteArray &bytes = QByteArray())
    {
        // A null array means no file at all. QByteArray("") is empty but not null, so it writes an
        // empty file, as the "empty file" row needs.
        if (!bytes.isNull())
            QVERIFY(writeRaw(FPath, bytes));
        // Setting the name loads the file at once. The tests read the list straight after this
        // call.
        db().SetFileName(FPath);
    }
    // Copies the manager puts aside are names starting with "points.json." in the test folder. The
    // pattern leaves the file itself out, and folders are listed as well.
    QStringList keptCopies() const
    {
        return QDir(FDir->path()).entryList({QStringLiteral("points.json.*")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // The file holds the list as it is now, field for field, and is the list dumped as one JSON
    // array with an indent of 4 (whatever way the manager puts the text together).
    void checkFileMirrorsList()
    {
        // The parsed document is dumped again with indent 4 and compared byte for byte. The file
        // must therefore be exactly that form, down to spacing and number text.
        const QByteArray bytes = readAll(FPath);
        OJson doc;
        QVERIFY(JsonFile::parseUtf8(bytes.constData(), std::size_t(bytes.size()), doc));
        QCOMPARE(JsonFile::dump(doc, 4, false), bytes);
        // The array must hold the records in list order.
        const TPointList &list = db().GetAllPoints();
        QVERIFY(doc.is_array());
        QCOMPARE(qsizetype(doc.size()), list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            const OJson &e = doc[std::size_t(i)];
            // Exactly six members per element, so no zone or other member is written.
            QCOMPARE(e.size(), std::size_t(6));
            QCOMPARE(e["id"].get<int>(), list[i].ID);
            QCOMPARE(e["type"].get<int>(), int(list[i].PointType));
            QCOMPARE(JsonFile::str(e, "name"), list[i].Name);
            QCOMPARE(JsonFile::num(e, "x"), list[i].X);
            QCOMPARE(JsonFile::num(e, "y"), list[i].Y);
            QCOMPARE(JsonFile::num(e, "height"), list[i].Height);
        }
    }

private slots:
    // Runs before the first init(), so the manager still has its default file name.
    void initTestCase()
    {
        // created on first use, in the documents folder, and one instance for the whole process
        QCOMPARE(db().FileName(), AppPaths::documentsFile(QStringLiteral("points.json")));
        QCOMPARE(&db(), &TPointsManager::GetInstance());
    }

    // QtTest calls init() before every test function and every data row, so each run starts in an
    // empty folder.
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        FPath = FDir->filePath(QStringLiteral("points.json"));
    }

    // A script of changes: "A" adds a point, "D<n>" deletes id n, "U<n>" updates id n, "R<n>"
    // restores a record with id n, "C" clears, "L" reloads the file. `added` are the ids the adds return, `final` the ids
    // of the list at the end (and of the file read back).
    void identifiers_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<int>>("added");
        QTest::addColumn<QList<int>>("final");

        // A null array, so start() writes no file and the database begins empty.
        const QByteArray none;
        // Each add returns one past the last id handed out.
        QTest::newRow("empty database: 1, then 2") << none << "A A" << QList<int>{1, 2} << QList<int>{1, 2};
        // Trace: the adds give 1 and 2, and D2 leaves {1}. The next add gets 3, not 2.
        QTest::newRow("a deleted id is not reused") << none << "A A D2 A" << QList<int>{1, 2, 3} << QList<int>{1, 3};
        // Clearing resets the counter, so the add after C gets 1 again.
        QTest::newRow("clearing starts again at 1") << none << "A A C A" << QList<int>{1, 2, 1} << QList<int>{1};
        // The next id is one past the largest id in the file, 9 + 1 = 10, whatever order the ids
        // are in.
        QTest::newRow("file with ids 5 and 9") << J("[{'id': 5}, {'id': 9}]") << "A"
                                               << QList<int>{10} << QList<int>{5, 9, 10};
        QTest::newRow("file ids out of order") << J("[{'id': 9}, {'id': 5}]") << "A"
                                               << QList<int>{10} << QList<int>{9, 5, 10};
        // A negative id does not pull the counter below 1.
        QTest::newRow("negative id in the file") << J("[{'id': -5}]") << "A" << QList<int>{1}
                                                 << QList<int>{-5, 1};
        // Restoring id 42 raises the next id to 43. A restored id below the counter leaves it
        // alone, as the next row shows.
        QTest::newRow("restore 42 when the next id is 3") << none << "A A R42 A" << QList<int>{1, 2, 43}
                                                          << QList<int>{1, 2, 42, 43};
        // Trace: 1, 2, 3, then D2 leaves {1, 3}. R2 is appended at the end, giving {1, 3, 2}, and
        // the add gets 4.
        QTest::newRow("restore a deleted id below the next") << none << "A A A D2 R2 A" << QList<int>{1, 2, 3, 4}
                                                             << QList<int>{1, 3, 2, 4};
        // R1 replaces record 1 where it stands and leaves the counter at 3.
        QTest::newRow("restore an existing id replaces it in place") << none << "A A R1 A" << QList<int>{1, 2, 3}
                                                                     << QList<int>{1, 2, 3};
        // Trace: 1, 2, 3, then D3 and D2 leave {1}. After the reload the add still gets 4, not 2,
        // so reloading keeps the counter instead of recomputing it from the file.
        QTest::newRow("reload keeps the next id") << none << "A A A D3 D2 L A" << QList<int>{1, 2, 3, 4}
                                                  << QList<int>{1, 4};
        QTest::newRow("delete of an unknown id changes nothing") << none << "A D7 A" << QList<int>{1, 2}
                                                                 << QList<int>{1, 2};
        // Trace: 1, 2, 3; U2; D1 leaves {2, 3}; U3; the add gives 4; U4; R2 puts 2 back in its
        // place; U2. The result is {2, 3, 4}.
        QTest::newRow("updates between adds and deletes") << none << "A A A U2 D1 U3 A U4 R2 U2" << QList<int>{1, 2, 3, 4}
                                                          << QList<int>{2, 3, 4};
        // Trace: the file holds {5, 9, 7}. U9 and D5 leave {9, 7}, the add gives 10, then the
        // reload, U7, and the last add gives 11.
        QTest::newRow("update and delete after a reload") << J("[{'id': 5}, {'id': 9}, {'id': 7}]") << "U9 D5 A L U7 A"
                                                          << QList<int>{10, 11} << QList<int>{9, 7, 10, 11};
    }

    void identifiers()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, script);
        QFETCH(QList<int>, added);
        QFETCH(QList<int>, final);
        start(file);

        QList<int> got;
        for (const QString &step : script.split(QLatin1Char(' '))) {
            // For "A", "C" and "L" the rest of the step is empty, so n is 0, which those steps
            // ignore.
            const int n = step.mid(1).toInt();
            switch (step.at(0).toLatin1()) {
            // Only adds return ids. They are collected to compare with `added`.
            case 'A': got << db().AddPoint(record(QStringLiteral("Точка"), ptOP, 6000000, 5500000)); break;
            case 'D': db().DeletePoint(n); break;
            case 'C': db().ClearPoints(); break;
            case 'U': {
                TPointRecord p;
                // Every U in the scripts names an id that exists at that point, so a failed lookup
                // is a test failure.
                QVERIFY(db().GetPointByID(n, p));
                // A quoted name, a fractional X and a Y that changes per id exercise escaping,
                // number text and the zone when the file is rewritten.
                p.Name = QStringLiteral("Изменена \"%1\"").arg(n);
                p.X += 0.25;
                p.Y = 7412345.67 + n;
                p.PointType = ptTarget;
                db().UpdatePoint(p);
                break;
            }
            case 'L': db().Reload(); break;
            case 'R': {
                TPointRecord p = record(QStringLiteral("Восстановленная"), ptLandmark, 1, 2);
                p.ID = n;
                db().RestorePoint(p);
                break;
            }
            // An unknown step letter fails the row instead of being skipped.
            default: QFAIL(qPrintable(step));
            }
        }
        QCOMPARE(got, added);
        QCOMPARE(idsOf(db().GetAllPoints()), final);
        // The list is first checked against the file. The file read back must then give the same
        // ids and still mirror the list.
        checkFileMirrorsList();
        db().Reload();
        QCOMPARE(idsOf(db().GetAllPoints()), final);
        checkFileMirrorsList();
    }

    void restoreReplacesTheRecord()
    {
        // Restoring under an id already in the list replaces that record instead of adding one.
        // The zone comes from the new Y: 7412345.67 gives 7.
        start();
        db().AddPoint(record(QStringLiteral("Старая"), ptOP, 1, 2));
        TPointRecord p = record(QStringLiteral("Новая"), ptTarget, 10, 7412345.67, 5);
        p.ID = 1;
        db().RestorePoint(p);
        QCOMPARE(db().GetAllPoints().size(), 1);
        TPointRecord got;
        QVERIFY(db().GetPointByID(1, got));
        QCOMPARE(got.Name, QStringLiteral("Новая"));
        QCOMPARE(got.PointType, ptTarget);
        QCOMPARE(got.Zone, 7);
    }

    // A whole list at once (a restore): the old list gone, a repeated id replaces the earlier
    // record in its place, zones from Y, the next id past the largest, one change signalled and
    // the file written to match.
    void replaceAllAtOnce()
    {
        start();
        db().AddPoint(record(QStringLiteral("Прежняя"), ptOP, 1, 2));
        TPointRecord a = record(QStringLiteral("А"), ptKNP, 10, 7400000, 1);
        a.ID = 5;
        TPointRecord b = record(QStringLiteral("Б"), ptTarget, 20, 6500000, 2);
        b.ID = 9;
        TPointRecord a2 = record(QStringLiteral("А-2"), ptOP, 30, 7400000, 3);
        a2.ID = 5;
        // ReplaceAll must emit PointsChanged once for the whole list, not once per record.
        QSignalSpy changed(&db(), &TPointsManager::PointsChanged);
        // a and a2 share id 5, so a2 takes a's place, ahead of b.
        db().ReplaceAll({a, b, a2});
        QCOMPARE(changed.count(), 1);
        QStringList names;
        for (const TPointRecord &p : db().GetAllPoints())
            names << QStringLiteral("%1:%2:%3").arg(p.ID).arg(p.Name).arg(p.Zone);
        // The zones come from Y: 7400000 gives 7 and 6500000 gives 6.
        QCOMPARE(names, (QStringList{QStringLiteral("5:А-2:7"), QStringLiteral("9:Б:6")}));
        checkFileMirrorsList();
        // The next id is 10, one past the largest restored id 9. The earlier record with id 1 is
        // gone.
        QCOMPARE(db().AddPoint(record(QStringLiteral("В"), ptOP, 1, 2)), 10);
    }

    // The zone comes from Y on every way into the list; a zone carried in is ignored.
    void zones_data()
    {
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("zone");
        // The zone is the number of whole millions in Y while that is 1 to 60: 7412345.67 gives 7
        // and 60999999.9 gives 60. Below one million, from 61 million on, for negative values and
        // for NaN it is 0.
        QTest::newRow("7412345.67") << 7412345.67 << 7;
        QTest::newRow("412345: no zone digit") << 412345.0 << 0;
        QTest::newRow("61 000 000: past zone 60") << 61000000.0 << 0;
        QTest::newRow("60 999 999.9") << 60999999.9 << 60;
        QTest::newRow("1 000 000") << 1000000.0 << 1;
        QTest::newRow("999 999.99") << 999999.99 << 0;
        QTest::newRow("negative") << -7412345.0 << 0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0;
    }

    void zones()
    {
        QFETCH(double, y);
        QFETCH(int, zone);
        start();
        // The static rule alone, before any record goes through the manager.
        QCOMPARE(TPointsManager::ZoneOf(y), zone);

        TPointRecord p = record(QStringLiteral("Т"), ptKNP, 6000000, y);
        // No Y in these rows gives zone 33, so a carried-in zone that was kept would show.
        p.Zone = 33;
        const int id = db().AddPoint(p);
        TPointRecord got;
        QVERIFY(db().GetPointByID(id, got));
        QCOMPARE(got.Zone, zone);   // add

        // A step through 5500000 (zone 5) comes first, so the next update has to recompute the
        // zone from the new Y rather than keep the old one.
        got.Y = 5500000;
        got.Zone = 33;
        db().UpdatePoint(got);
        QVERIFY(db().GetPointByID(id, got));
        QCOMPARE(got.Zone, 5);
        got.Y = y;
        got.Zone = 33;
        db().UpdatePoint(got);
        QVERIFY(db().GetPointByID(id, got));
        QCOMPARE(got.Zone, zone);   // update

        TPointRecord r = record(QStringLiteral("Р"), ptKNP, 0, y);
        r.ID = 77;
        r.Zone = 33;
        db().RestorePoint(r);
        QVERIFY(db().GetPointByID(77, got));
        QCOMPARE(got.Zone, zone);   // restore

        db().Reload();
        // The added record and restored id 77 both come back from the file.
        QCOMPARE(db().GetAllPoints().size(), 2);
        for (const TPointRecord &loaded : db().GetAllPoints())
            QCOMPARE(loaded.Zone, zone);   // load
        checkFileMirrorsList();
    }

    // One element of the file and the record it gives: members that are missing, null or of
    // another type read as their defaults.
    void memberDefaults_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("height");

        // Only JSON values of the right kind count. Numbers given as text, booleans, arrays and
        // objects all give defaults.
        QTest::newRow("all members") << J("{'id': 4, 'type': 1, 'name': 'ОП-1', 'x': 6000100.5, 'y': 5500200.25, 'height': 152.5}")
                                     << 4 << 1 << "ОП-1" << 6000100.5 << 5500200.25 << 152.5;
        QTest::newRow("target without height") << J("{'id': 2, 'type': 3, 'name': 'Цель', 'x': 1, 'y': 2}")
                                               << 2 << 3 << "Цель" << 1.0 << 2.0 << 0.0;
        QTest::newRow("empty object") << QByteArray("{}") << 0 << 0 << "" << 0.0 << 0.0 << 0.0;
        QTest::newRow("nulls") << J("{'id': null, 'type': null, 'name': null, 'x': null, 'y': null, 'height': null}")
                               << 0 << 0 << "" << 0.0 << 0.0 << 0.0;
        QTest::newRow("numbers as text") << J("{'id': '7', 'type': '3', 'name': 5, 'x': '12', 'y': '7412345', 'height': '1'}")
                                         << 0 << 0 << "" << 0.0 << 0.0 << 0.0;
        QTest::newRow("booleans, arrays, objects") << J("{'id': true, 'type': [3], 'name': {'a': 1}, 'x': false, 'y': [], 'height': {}}")
                                                   << 0 << 0 << "" << 0.0 << 0.0 << 0.0;
        // Integer members need an integral JSON number: 3.5 and even 1.0 give 0. x and y accept
        // exponent forms such as 1e3 and -2E-1.
        QTest::newRow("fractional id and type") << J("{'id': 3.5, 'type': 1.0, 'x': 1e3, 'y': -2E-1}")
                                                << 0 << 0 << "" << 1000.0 << -0.2 << 0.0;
        // An id that does not fit in 32 bits and a negative type both fall back to 0.
        QTest::newRow("id beyond 32 bits") << J("{'id': 4294967296, 'type': -1}") << 0 << 0 << "" << 0.0 << 0.0 << 0.0;
        // Type 9 matches no point kind and reads as 0, while the id still loads.
        QTest::newRow("no kind of that number") << J("{'id': 1, 'type': 9}") << 1 << 0 << "" << 0.0 << 0.0 << 0.0;
        QTest::newRow("integer coordinates") << J("{'x': 6000000, 'y': 7412345, 'height': -3}")
                                             << 0 << 0 << "" << 6000000.0 << 7412345.0 << -3.0;
        // Unknown members such as zone are skipped. For a repeated name, the last one wins.
        QTest::newRow("unknown and repeated members") << J("{'zone': 12, 'name': 'а', 'extra': [1, 2], 'name': 'б', 'id': 8}")
                                                      << 8 << 0 << "б" << 0.0 << 0.0 << 0.0;
        QTest::newRow("escapes in the name") << J("{'name': 'КНП \\'Север\\'\\t\\u0416'}")
                                             << 0 << 0 << "КНП \"Север\"\tЖ" << 0.0 << 0.0 << 0.0;
    }

    void memberDefaults()
    {
        QFETCH(QByteArray, element);
        QFETCH(int, id);
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, height);
        // The element is wrapped in a one-element array.
        start("[\n" + element + "\n]");

        QCOMPARE(db().GetAllPoints().size(), 1);
        const TPointRecord p = db().GetAllPoints().first();
        QCOMPARE(p.ID, id);
        QCOMPARE(int(p.PointType), type);
        QCOMPARE(p.Name, name);
        QCOMPARE(p.X, x);
        QCOMPARE(p.Y, y);
        QCOMPARE(p.Height, height);
        // A zone in the file is never trusted and is recomputed from Y. In the "unknown and
        // repeated members" row, zone 12 with Y 0 loads as 0.
        QCOMPARE(p.Zone, TPointsManager::ZoneOf(y));

        // a file that loads, even with defaults, is no damaged file: nothing is kept aside
        db().AddPoint(record(QStringLiteral("Ещё"), ptOP, 0, 0));
        QCOMPARE(keptCopies(), QStringList());
        QVERIFY(db().KeptAside().isEmpty());
    }

    void polarTarget_data()
    {
        // Angles are in units where 6000 is a full circle (60-00). 0 points to growing X (north)
        // and 1500 to growing Y (east). For 7-50, 750 units is an eighth of a circle, so both
        // offsets are 2000 · sqrt(0.5) ≈ 1414.21.
        QTest::addColumn<double>("dist");
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // from a post at X = 6 000 000, Y = 5 500 000, height 150
        QTest::newRow("15-00, a quarter circle: east") << 1000.0 << 1500.0 << 6000000.0 << 5501000.0;
        QTest::newRow("0-00: north") << 1000.0 << 0.0 << 6001000.0 << 5500000.0;
        QTest::newRow("30-00: south") << 1000.0 << 3000.0 << 5999000.0 << 5500000.0;
        QTest::newRow("45-00: west") << 1000.0 << 4500.0 << 6000000.0 << 5499000.0;
        QTest::newRow("7-50: north-east") << 2000.0 << 750.0 << 6000000.0 + 2000 * std::sqrt(0.5) << 5500000.0 + 2000 * std::sqrt(0.5);
        // 6000 wraps round to the same direction as 0.
        QTest::newRow("60-00: a whole circle") << 500.0 << 6000.0 << 6000500.0 << 5500000.0;
        // At zero distance the target lands on the post whatever the angle.
        QTest::newRow("zero distance") << 0.0 << 1234.0 << 6000000.0 << 5500000.0;
    }

    void polarTarget()
    {
        QFETCH(double, dist);
        QFETCH(double, angle);
        QFETCH(double, x);
        QFETCH(double, y);
        start();
        const TPointRecord knp = record(QStringLiteral("КНП-1"), ptKNP, 6000000, 5500000, 150);
        // The post gets id 1 and the existing target id 2, so the new one must get 3.
        db().AddPoint(knp);
        db().AddPoint(record(QStringLiteral("Цель 1"), ptTarget, 1, 2));

        // always a new target, even when one of that name exists
        db().AddOrUpdateFromPolar(knp, dist, angle, QStringLiteral("Цель 1"));
        QCOMPARE(db().GetAllPoints().size(), 3);
        // The new target is appended at the end of the list.
        const TPointRecord t = db().GetAllPoints().last();
        QCOMPARE(t.ID, 3);
        QCOMPARE(t.PointType, ptTarget);
        QCOMPARE(t.Name, QStringLiteral("Цель 1"));
        KV_COMPARE_NEAR(t.X, x, 1e-6);
        KV_COMPARE_NEAR(t.Y, y, 1e-6);
        // The height is copied from the post (150), not computed.
        QCOMPARE(t.Height, 150.0);
        // Zone 5, because every expected Y here stays between 5 000 000 and 5 999 999.
        QCOMPARE(t.Zone, 5);
        db().Reload();
        QCOMPARE(db().GetAllPoints().size(), 3);   // and it is in the file
    }

    void lookupAndTypes()
    {
        // Id 3 appears twice. Loading keeps both, in file order.
        start(J("[{'id': 3, 'type': 3, 'name': 'первая'}, {'id': 1, 'type': 0, 'name': 'КНП'},"
                "{'id': 3, 'type': 3, 'name': 'вторая'}, {'id': 4, 'type': 1, 'name': 'ОП'}]"));
        // Type 3 in the file is ptTarget, as fileBytes also shows.
        const TPointList targets = db().GetPointsByType(ptTarget);
        QCOMPARE(idsOf(targets), (QList<int>{3, 3}));
        QCOMPARE(targets[1].Name, QStringLiteral("вторая"));
        QCOMPARE(db().GetPointsByType(ptLandmark).size(), 0);

        TPointRecord p;
        // No record has id 2, so the lookup fails.
        QVERIFY(!db().GetPointByID(2, p));
        QVERIFY(db().GetPointByID(3, p));
        QCOMPARE(p.Name, QStringLiteral("первая"));   // equal ids: the first is found, changed, removed

        p.Name = QStringLiteral("изменена");
        db().UpdatePoint(p);
        // The update changed only the first of the two records with id 3.
        QCOMPARE(db().GetAllPoints()[0].Name, QStringLiteral("изменена"));
        QCOMPARE(db().GetAllPoints()[2].Name, QStringLiteral("вторая"));
        // Only the first record with id 3 is deleted.
        db().DeletePoint(3);
        QCOMPARE(idsOf(db().GetAllPoints()), (QList<int>{1, 3, 4}));
        QCOMPARE(db().GetAllPoints()[1].Name, QStringLiteral("вторая"));

        // updating an id nobody has changes nothing but still writes the file
        QVERIFY(QFile::remove(FPath));
        TPointRecord ghost = record(QStringLiteral("нет"), ptOP, 0, 0);
        ghost.ID = 99;
        db().UpdatePoint(ghost);
        QVERIFY(QFile::exists(FPath));
        QCOMPARE(idsOf(db().GetAllPoints()), (QList<int>{1, 3, 4}));
        checkFileMirrorsList();
    }

    // The file as written: UTF-8 without BOM, one array indented by 4, the members in order.
    void fileBytes()
    {
        start();
        // The quotes in the name must be written as \".
        db().AddPoint(record(QStringLiteral("КНП \"Север\""), ptKNP, 6000000, 5500000.5, 150));
        // The backslash must be written as \\. Negative and fractional numbers keep their shortest
        // text.
        db().AddPoint(record(QStringLiteral("Цель 1\\2"), ptTarget, 6001234.25, 7412345.67, -12.5));
        // The members come in the order id, type, name, x, y, height. Whole doubles such as
        // 6000000 and 150 carry no ".0", and the file has no trailing newline.
        const QByteArray expected = QStringLiteral(
            "[\n"
            "    {\n"
            "        \"id\": 1,\n"
            "        \"type\": 0,\n"
            "        \"name\": \"КНП \\\"Север\\\"\",\n"
            "        \"x\": 6000000,\n"
            "        \"y\": 5500000.5,\n"
            "        \"height\": 150\n"
            "    },\n"
            "    {\n"
            "        \"id\": 2,\n"
            "        \"type\": 3,\n"
            "        \"name\": \"Цель 1\\\\2\",\n"
            "        \"x\": 6001234.25,\n"
            "        \"y\": 7412345.67,\n"
            "        \"height\": -12.5\n"
            "    }\n"
            "]").toUtf8();
        // Raw bytes are compared, so a BOM or any extra byte would fail.
        QCOMPARE(readAll(FPath), expected);

        db().ClearPoints();
        // An empty list is written as "[]", with no line breaks.
        QCOMPARE(readAll(FPath), QByteArray("[]"));
    }

    // Numbers go to the file as JSON numbers and come back to the same double.
    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("readBack");
        QTest::newRow("whole") << 6000000.0 << QByteArray("6000000") << 6000000.0;
        QTest::newRow("fraction") << 7412345.67 << QByteArray("7412345.67") << 7412345.67;
        QTest::newRow("0.1") << 0.1 << QByteArray("0.1") << 0.1;
        // -0.0 is written as 0 and reads back as positive zero.
        QTest::newRow("negative zero") << -0.0 << QByteArray("0") << 0.0;
        QTest::newRow("tiny") << 1e-300 << QByteArray("1e-300") << 1e-300;
        QTest::newRow("huge") << 1e300 << QByteArray("1e+300") << 1e300;
        // The value is past 2^53 and is written in exponent form, with enough digits to read back
        // the same double.
        QTest::newRow("2^53 and beyond") << 18014398509481984.0 << QByteArray("1.8014398509481984e+16") << 18014398509481984.0;
        // NaN and infinity have no JSON form. They are written as null, which loads as 0.
        QTest::newRow("not a number: null, read as 0") << std::numeric_limits<double>::quiet_NaN() << QByteArray("null") << 0.0;
        QTest::newRow("infinity: null, read as 0") << std::numeric_limits<double>::infinity() << QByteArray("null") << 0.0;
    }

    void numbers()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QFETCH(double, readBack);
        start();
        // Only X carries the value, and Y stays fixed.
        db().AddPoint(record(QStringLiteral("Т"), ptLandmark, value, 5500000));
        // X is followed by y, so its text ends with a comma and a newline. On failure the message
        // shows the whole file.
        QVERIFY2(readAll(FPath).contains("\"x\": " + text + ",\n"), readAll(FPath).constData());
        db().Reload();
        QCOMPARE(db().GetAllPoints().size(), 1);
        QCOMPARE(db().GetAllPoints()[0].X, readBack);
        // QCOMPARE treats 0.0 and -0.0 as equal, so the sign is checked on its own.
        QCOMPARE(std::signbit(db().GetAllPoints()[0].X), std::signbit(readBack));
    }

    // Files as other programs, editors and accidents leave them: what can be read is loaded, the
    // rest refused without a crash or a message. A file that cannot be read whole is copied aside
    // once, before the first change writes over it.
    void hostileFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<bool>("keptAside");

        // The second element has no name or type. Only the first name is checked.
        const QByteArray two = J("[{'id': 1, 'name': 'Ориентир'}, {'id': 2, 'type': 3}]");
        // Encodes in the chosen byte order, with a BOM in front.
        auto utf16 = [](const QString &s, bool le) {
            QStringEncoder enc(le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
            return QByteArray(enc(s));
        };
        QByteArray cp1251 = J("[{'id': 1, 'name': '") + QByteArray("\xCE\xF0\xE8\xE5\xED\xF2\xE8\xF0") + "\"}]";
        // The byte 0xFF never occurs in valid UTF-8.
        QByteArray damagedUtf8 = J("[{'id': 1, 'name': 'Ориентир") + "\xFF" + "\"}]";

        // The rows down to here load whole, so nothing is kept aside.
        QTest::newRow("UTF-8 without BOM") << two << 2 << "Ориентир" << false;
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + two << 2 << "Ориентир" << false;
        QTest::newRow("UTF-16 LE with BOM") << utf16(QString::fromUtf8(two), true) << 2 << "Ориентир" << false;
        QTest::newRow("UTF-16 BE with BOM") << utf16(QString::fromUtf8(two), false) << 2 << "Ориентир" << false;
        QTest::newRow("ANSI text without BOM") << cp1251 << 1 << "Ориентир" << false;
        QTest::newRow("empty array") << QByteArray("[]") << 0 << "" << false;
        QTest::newRow("deep nesting inside a member") << J("[{'id': 1, 'name': [[[[[[[[[[]]]]]]]]]]}]") << 1 << "" << false;

        // The bad byte loads as U+FFFD, but the file still counts as damaged and is kept aside.
        QTest::newRow("UTF-8 with a foreign byte") << damagedUtf8 << 1 << "Ориентир\uFFFD" << true;
        // Empty but not null, so start() writes an empty file.
        QTest::newRow("empty file") << QByteArray("") << 0 << "" << true;
        QTest::newRow("not JSON") << QByteArray("точки: КНП, ОП") << 0 << "" << true;
        // The last five bytes are cut, so the array is never closed and nothing loads.
        QTest::newRow("cut short") << two.left(two.size() - 5) << 0 << "" << true;
        QTest::newRow("an object, not an array") << J("{'id': 1, 'name': 'КНП'}") << 0 << "" << true;
        QTest::newRow("null") << QByteArray("null") << 0 << "" << true;
        QTest::newRow("first element not an object") << J("[1, {'id': 2}]") << 0 << "" << true;
        // The elements before the first non-object load, and the rest is dropped.
        QTest::newRow("element in the middle not an object")
            << J("[{'id': 1, 'name': 'а'}, 'б', {'id': 3}]") << 1 << "а" << true;
        // An array used as an element also ends the load after the object before it.
        QTest::newRow("nested arrays as elements") << J("[{'id': 1}, [{'id': 2}]]") << 1 << "" << true;
        // Depth alone must not crash the loader. The file is refused and kept aside.
        QTest::newRow("nesting 100 000 deep") << QByteArray(100000, '[') + QByteArray(100000, ']') << 0 << "" << true;
        // 200 001 numbers and no object, so nothing loads.
        QTest::newRow("huge array of numbers") << "[" + QByteArray("0,").repeated(200000) + "0]" << 0 << "" << true;
        // The explicit length 5 keeps the NUL bytes, which the C-string constructor would cut at
        // the first NUL.
        QTest::newRow("NUL bytes") << QByteArray("[\0\0\0]", 5) << 0 << "" << true;
    }

    void hostileFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QFETCH(QString, firstName);
        QFETCH(bool, keptAside);
        // Writes the bytes and loads them.
        start(bytes);

        QCOMPARE(db().GetAllPoints().size(), count);
        if (count > 0)
            QCOMPARE(db().GetAllPoints().first().Name, firstName);
        // Loading neither repairs nor rewrites the file, damaged or not.
        QCOMPARE(readAll(FPath), bytes);   // loading never writes
        db().Reload();
        // A second load of the same bytes gives the same count.
        QCOMPARE(db().GetAllPoints().size(), count);

        // The first change is what copies a damaged file aside, before writing over it.
        const int id = db().AddPoint(record(QStringLiteral("Новая"), ptOP, 6000000, 5500000));
        const QStringList copies = keptCopies();
        if (keptAside) {
            QCOMPARE(copies.size(), 1);
            // The copy is named points.json.bad- followed by 8 digits, a dash and 6 digits.
            QVERIFY2(QRegularExpression(QStringLiteral("^points\\.json\\.bad-\\d{8}-\\d{6}$")).match(copies[0]).hasMatch(),
                     qPrintable(copies[0]));
            QCOMPARE(readAll(FDir->filePath(copies[0])), bytes);
            // KeptAside returns the full path of that copy.
            QCOMPARE(db().KeptAside(), FDir->filePath(copies[0]));
        } else {
            QCOMPARE(copies, QStringList());
            QVERIFY(db().KeptAside().isEmpty());
        }

        // the new file holds what was loaded and the new point, and is read whole from now on
        db().AddPoint(record(QStringLiteral("Ещё одна"), ptOP, 6000000, 5500000));
        db().Reload();
        // The loaded records plus the two added, read back from the rewritten file.
        QCOMPARE(db().GetAllPoints().size(), count + 2);
        // The first added point follows the loaded ones, at index count.
        QCOMPARE(db().GetAllPoints()[count].ID, id);
        db().AddPoint(record(QStringLiteral("Третья"), ptOP, 6000000, 5500000));
        // Later writes make no further copy, because the file now loads whole.
        QCOMPARE(keptCopies(), copies);   // once only
    }

    void hugeFile()
    {
        // One 100 000-element array with ids 1..n, built by concatenation. Every Y gives zone 7.
        const int n = 100000;
        QByteArray bytes = "[";
        for (int i = 0; i < n; ++i)
            bytes += (i ? "," : "") + J("{'id':") + QByteArray::number(i + 1)
                     + J(",'type':2,'name':'Ориентир ") + QByteArray::number(i) + J("','x':6000000.5,'y':7412345.67}");
        bytes += "]";
        start(bytes);
        QCOMPARE(db().GetAllPoints().size(), n);
        QCOMPARE(db().GetAllPoints().last().Name, QStringLiteral("Ориентир %1").arg(n - 1));
        QCOMPARE(db().GetAllPoints().last().Zone, 7);
        // The next id is n + 1, one past the largest.
        QCOMPARE(db().AddPoint(record(QStringLiteral("Последняя"), ptKNP, 0, 0)), n + 1);
        db().Reload();
        QCOMPARE(db().GetAllPoints().size(), n + 1);
        // A large but well-formed file is not treated as damaged.
        QCOMPARE(keptCopies(), QStringList());
    }

    // A file that cannot even be copied is never replaced: the change reports why.
    void unreadableFileIsNotReplaced()
    {
        // A folder stands where the file should be, so it can be neither read nor copied aside.
        QVERIFY(QDir().mkpath(FPath + QStringLiteral("/inside")));   // a folder where the file should be
        start();
        // Loading a folder gives an empty list without throwing.
        QCOMPARE(db().GetAllPoints().size(), 0);
        try {
            // The add must throw EAppError, and its message must name the file.
            db().AddPoint(record(QStringLiteral("Т"), ptOP, 0, 0));
            QFAIL("the change did not report the failure");
        } catch (const EAppError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("points.json")), qPrintable(e.Message()));
        }
        // The folder and what it holds are left in place.
        QVERIFY(QFileInfo(FPath + QStringLiteral("/inside")).isDir());
    }

    // The largest 32-bit id in the file leaves no id to hand out: adding refuses in Russian and
    // changes nothing, restoring under a free id still works.
    void identifiersRunOut()
    {
        // 2147483647 is the largest int, so largest + 1 would overflow.
        const QByteArray bytes(J("[{'id': 2147483647, 'name': 'последний'}]"));
        start(bytes);
        // Pass 0 adds directly and pass 1 through the polar path. Both must refuse.
        for (int pass = 0; pass < 2; ++pass) {
            try {
                if (pass == 0)
                    db().AddPoint(record(QStringLiteral("Т"), ptOP, 0, 0));
                else
                    db().AddOrUpdateFromPolar(db().GetAllPoints().first(), 100, 0, QStringLiteral("Ц"));
                QFAIL("an id past the largest was handed out");
            } catch (const EAppError &e) {
                // The refusal must carry the expected Russian text.
                QVERIFY(e.Message().contains(QStringLiteral("номер")));
            }
            QCOMPARE(db().GetAllPoints().size(), 1);
            // On refusal, neither the list nor the file changes.
            QCOMPARE(readAll(FPath), bytes);
        }
        TPointRecord p = record(QStringLiteral("Р"), ptOP, 0, 0);
        p.ID = 5;
        db().RestorePoint(p);
        // Restoring id 5 needs no new id, so it still works and appends after the existing record.
        QCOMPARE(idsOf(db().GetAllPoints()), (QList<int>{std::numeric_limits<int>::max(), 5}));
    }
};

KV_TEST_MAIN(TestPointsManager)
#include "tst_pointsmanager.moc"
