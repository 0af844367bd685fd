// The task catalogue as one table: unique ids, a tree whose groups come before what they hold,
// what each kind of entry carries (a routine and rows for a calculation, a text and nothing else
// for an information task), reference texts that exist and are all used, and rows whose every
// value field has a caption.
#include "TaskCatalogue.h"
#include "TaskInfo.h"
#include "TestSupport.h"
#include <QDir>
#include <QFile>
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
};

KV_TEST_MAIN(TestTaskCatalogue)
#include "tst_taskcatalogue.moc"
