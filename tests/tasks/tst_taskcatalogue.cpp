// The task catalogue as one table: unique ids, a tree whose groups come before what they hold,
// what each kind of entry carries (a routine and rows for a calculation, a text and nothing else
// for an information task), reference texts that exist and are all used, and rows whose every
// value field has a caption.
#include "TaskCatalogue.h"
#include "TaskInfo.h"
#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

const QSet<QString> kSpecialRows = {QStringLiteral("@DT"), QStringLiteral("@BASE"), QStringLiteral("@GROUPS"),
                                    QStringLiteral("@COORD")};

// The keys of the value fields the rows name one by one (special rows left out).
QStringList FieldKeys(const TTaskEntry &e)
{
    QStringList keys;
    for (const QString &row : e.rows) {
        if (row.startsWith(QLatin1String("@PAIRS:")))
            keys << ExpandPairs(row);
        else if (!row.startsWith(QLatin1String("I:")) && !row.startsWith(QLatin1Char('@')))
            keys << row;
    }
    return keys;
}

// A panel of the task as a user fills it: every numeric field a number of its own (so that no two
// points coincide), the text fields a text, the date and time as preset.
Values FilledPanel(const TTaskEntry &e, QStringList &numericKeys)
{
    QStringList keys = FieldKeys(e);
    if (e.rows.contains(QStringLiteral("@BASE")))
        keys << QStringLiteral("BaseX") << QStringLiteral("BaseY") << QStringLiteral("BaseH");
    for (int g = 1; g <= e.groups; ++g)
        for (const char *k : {"D", "M", "Alpha", "Front"})
            keys << QStringLiteral("G%1_%2").arg(g).arg(QLatin1String(k));
    Values v;
    for (int i = 0; i < keys.size(); ++i) {
        static const QSet<QString> text = {QStringLiteral("ProjectileType"), QStringLiteral("WeightSigns"),
                                           QStringLiteral("ChargeID"), QStringLiteral("ChargeID_osn"),
                                           QStringLiteral("ChargeID_sost"), QStringLiteral("Charge"),
                                           QStringLiteral("WeightSign_osn"), QStringLiteral("WeightSign_sost")};
        if (keys[i] == QLatin1String("Shots")) {
            v.insert(keys[i], QStringLiteral("0.3; 0.5, 0.4"));
        } else if (text.contains(keys[i])) {
            v.insert(keys[i], QStringLiteral("ОФ-25"));
        } else {
            v.insert(keys[i], QString::number(1000 + 137 * i));
            numericKeys << keys[i];
        }
    }
    for (int g = 1; g <= e.groups; ++g)
        v.insert(QStringLiteral("G%1_Depth").arg(g), QString());
    if (e.rows.contains(QStringLiteral("@DT"))) {
        v.insert(QStringLiteral("CalcDate"), QStringLiteral("05.03.2025"));
        v.insert(QStringLiteral("CalcTime"), QStringLiteral("14:37:12"));
    }
    return v;
}

} // namespace

class TestTaskCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void idsAreUniqueAndFound()
    {
        QSet<QString> seen;
        for (const TTaskEntry &e : TaskCatalogue()) {
            QVERIFY(!e.id.isEmpty());
            QVERIFY2(!seen.contains(e.id), qPrintable(e.id));
            seen.insert(e.id);
            QCOMPARE(FindTask(e.id), &e);
            // group keys cannot be taken for a task id saved in "calculations.json"
            QCOMPARE(e.id.startsWith(QLatin1Char('#')), e.kind == tkGroup);
        }
        QVERIFY(!FindTask(QString()));
        QVERIFY(!FindTask(QStringLiteral("ОС")));   // the id of that task is spelt in Latin letters
    }

    void groupsComeBeforeWhatTheyHold()
    {
        QHash<QString, int> heldBy;   // group key → entries in it
        for (const TTaskEntry &e : TaskCatalogue()) {
            if (!e.parent.isEmpty()) {
                QVERIFY2(heldBy.contains(e.parent), qPrintable(e.id + QStringLiteral(" in ") + e.parent));
                ++heldBy[e.parent];
            }
            if (e.kind == tkGroup)
                heldBy.insert(e.id, 0);
        }
        for (auto it = heldBy.cbegin(); it != heldBy.cend(); ++it)
            QVERIFY2(it.value() > 0, qPrintable(it.key() + QStringLiteral(" holds nothing")));
        QCOMPARE(TaskCatalogue().first().parent, QString());
    }

    void kindsCarryWhatTheyNeed_data()
    {
        QTest::addColumn<QString>("id");
        for (const TTaskEntry &e : TaskCatalogue())
            QTest::newRow(e.id.toUtf8().constData()) << e.id;
    }
    void kindsCarryWhatTheyNeed()
    {
        QFETCH(QString, id);
        const TTaskEntry &e = *FindTask(id);
        QVERIFY(!e.caption.isEmpty());
        switch (e.kind) {
        case tkGroup:
            QVERIFY(!e.routine && e.rows.isEmpty() && e.text.isEmpty() && e.labels.isEmpty());
            break;
        case tkInformation:   // choosing it shows the text: no panel, nothing to compute
            QVERIFY(!e.routine && e.rows.isEmpty() && e.labels.isEmpty());
            QVERIFY(!e.text.isEmpty());
            break;
        case tkCalculation:
            QVERIFY(e.routine);
            QVERIFY(!e.rows.isEmpty());
            break;
        case tkService:   // the window computes these itself
            QVERIFY(!e.routine);
            QVERIFY(!e.rows.isEmpty());
            break;
        }
        QCOMPARE(e.rows.contains(QStringLiteral("@GROUPS")), e.groups > 0);
        QVERIFY(e.groups >= 0 && e.groups <= 5);   // the routine reads at most five groups
    }

    void everyTextExistsAndIsUsed()
    {
        QSet<QString> named;
        for (const TTaskEntry &e : TaskCatalogue()) {
            if (e.text.isEmpty())
                continue;
            named.insert(e.text);
            QVERIFY2(QFile::exists(QStringLiteral(":/taskinfo/%1.txt").arg(e.text)), qPrintable(e.text));
            QVERIFY2(GetTaskInfo(e.id) != DefaultTaskInfo(), qPrintable(e.id));
        }
        const QStringList files = QDir(QStringLiteral(":/taskinfo")).entryList(QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString &f : files)
            QVERIFY2(named.contains(QFileInfo(f).completeBaseName()),
                     qPrintable(f + QStringLiteral(" is no task's text")));
    }

    void rowsNameCaptionedFields_data()
    {
        QTest::addColumn<QString>("id");
        for (const TTaskEntry &e : TaskCatalogue())
            if (!e.rows.isEmpty())
                QTest::newRow(e.id.toUtf8().constData()) << e.id;
    }
    void rowsNameCaptionedFields()
    {
        QFETCH(QString, id);
        const TTaskEntry &e = *FindTask(id);
        for (const QString &row : e.rows)
            if (row.startsWith(QLatin1Char('@')) && !row.startsWith(QLatin1String("@PAIRS:")))
                QVERIFY2(kSpecialRows.contains(row), qPrintable(row));
        const QStringList keys = FieldKeys(e);
        QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), keys.size());   // each key once
        for (const QString &key : keys)
            QVERIFY2(!TaskFieldLabel(id, key).isEmpty(), qPrintable(key));
        for (auto it = e.labels.cbegin(); it != e.labels.cend(); ++it)
            QVERIFY2(keys.contains(it.key()), qPrintable(it.key() + QStringLiteral(" is no field of the task")));
    }

    // Every routine with any one numeric field left blank, 0, or at a quarter or half turn
    // (00-00, 15-00, 30-00, 45-00, 60-00: where a tangent or cotangent has no value), and with the
    // whole panel blank or 0: a report or a one-line answer, never a division by zero that ends
    // the solve or prints as "nan" or "inf".
    void degenerateFieldsDivideByNothing_data()
    {
        QTest::addColumn<QString>("id");
        for (const TTaskEntry &e : TaskCatalogue())
            if (e.kind == tkCalculation)
                QTest::newRow(e.id.toUtf8().constData()) << e.id;
    }
    void degenerateFieldsDivideByNothing()
    {
        QFETCH(QString, id);
        const TTaskEntry &e = *FindTask(id);
        QStringList numeric;
        const Values filled = FilledPanel(e, numeric);
        QList<QPair<QString, Values>> cases;
        Values blank = filled, zeros = filled;
        for (const QString &k : numeric) {
            blank.insert(k, QString());
            zeros.insert(k, QStringLiteral("0"));
        }
        cases << qMakePair(QStringLiteral("all blank"), blank) << qMakePair(QStringLiteral("all 0"), zeros);
        for (const QString &k : numeric)
            for (const char *t : {"", "0", "1500", "3000", "4500", "6000"}) {
                Values v = filled;
                v.insert(k, QLatin1String(t));
                cases << qMakePair(k + QStringLiteral(" = «") + QLatin1String(t) + QStringLiteral("»"), v);
            }
        static const QRegularExpression noise(QStringLiteral("\\b(nan|inf)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        for (const auto &[what, v] : cases) {
            QString answer;
            try {
                answer = CalculateTask(id, v, QStringLiteral("Р"));
            } catch (const ECalcError &err) {
                QVERIFY2(err.Message() != NonFiniteMessage(), qPrintable(what + QStringLiteral(": ") + err.Message()));
                answer = err.Message();
            }
            QVERIFY2(!answer.isEmpty(), qPrintable(what));
            QVERIFY2(!noise.match(answer).hasMatch(), qPrintable(what + QStringLiteral(": ") + answer));
        }
    }
};

KV_TEST_MAIN(TestTaskCatalogue)
#include "tst_taskcatalogue.moc"
