// The burst report's grouping without a window: the four groupings, the order of the groups,
// the counts, the texts of a missing post, position, target, name or deviation, and which rows a
// grouping leaves out.
#include "TestSupport.h"
#include "uReportGroups.h"
#include <QtTest>

Q_DECLARE_METATYPE(TReportGrouping)

namespace {

// A row from "key=value" items in their order; a key not listed is one the row lacks.
TResultRow Row(const QStringList &items)
{
    TResultRow row;
    for (const QString &item : items)
        row.append({item.section(QLatin1Char('='), 0, 0), item.section(QLatin1Char('='), 1)});
    return row;
}

// The tree as text, a line a node, two spaces a level; a row's text is marked "- ".
QString Dump(const std::vector<TReportNode> &nodes, int depth = 0)
{
    QString out;
    const QString indent(depth * 2, QLatin1Char(' '));
    for (const TReportNode &n : nodes) {
        out += indent + n.Caption + QLatin1Char('\n') + Dump(n.Children, depth + 1);
        for (const QString &row : n.Rows)
            out += indent + QStringLiteral("  - ") + row + QLatin1Char('\n');
    }
    return out;
}

// Four bursts: a complete one; one whose position is empty and which carries no deviations; an
// unnamed one whose post is empty; one lacking the post and target keys altogether.
QList<TResultRow> FourRows()
{
    return {Row({QStringLiteral("Название разрыва=Р1"), QStringLiteral("Время=10:00:01"), QStringLiteral("КНП=КНП-2"),
                 QStringLiteral("ОП=ОП-1"), QStringLiteral("Цель=Цель 7"), QStringLiteral("Отклонение Д=+12"),
                 QStringLiteral("Отклонение У=-3.0")}),
            Row({QStringLiteral("Название разрыва=Р2"), QStringLiteral("Время=10:05:00"), QStringLiteral("КНП=КНП-1"),
                 QStringLiteral("ОП="), QStringLiteral("Цель=Цель 7")}),
            Row({QStringLiteral("Название разрыва="), QStringLiteral("Время=10:07:30"), QStringLiteral("КНП="),
                 QStringLiteral("ОП=ОП-1"), QStringLiteral("Цель=Цель 10"), QStringLiteral("Отклонение Д=-40"),
                 QStringLiteral("Отклонение У=+1.5")}),
            Row({QStringLiteral("Название разрыва=Р4"), QStringLiteral("Время=10:09:00"), QStringLiteral("ОП=ОП-1")})};
}

} // namespace

class TestReportGroups : public QObject
{
    Q_OBJECT
private slots:
    // The report's drop-down is filled from Names() and hands its index to Build.
    void namesFollowTheGroupings()
    {
        QCOMPARE(ReportGroups::Names(), (QStringList{QStringLiteral("По КНП"), QStringLiteral("По ОП"),
                                                     QStringLiteral("По цели"), QStringLiteral("Все")}));
        QCOMPARE(int(TReportGrouping::All), ReportGroups::Names().size() - 1);
    }

    void groupings_data()
    {
        QTest::addColumn<TReportGrouping>("grouping");
        QTest::addColumn<QString>("tree");
        // "(" (U+0028) sorts before every letter, so the missing values come first
        QTest::newRow("by post: an empty post is «(не указан)», a row without the key is left out")
            << TReportGrouping::ByPost
            << QStringLiteral("КНП: (не указан) (1 зап.)\n"
                              "  - (без названия) (Время: 10:07:30, Откл. Д: -40, Откл. У: +1.5)\n"
                              "КНП: КНП-1 (1 зап.)\n"
                              "  - Р2 (Время: 10:05:00, Откл. Д: -, Откл. У: -)\n"
                              "КНП: КНП-2 (1 зап.)\n"
                              "  - Р1 (Время: 10:00:01, Откл. Д: +12, Откл. У: -3.0)\n");
        QTest::newRow("by position: rows of one group in recorded order")
            << TReportGrouping::ByPosition
            << QStringLiteral("ОП: (не указан) (1 зап.)\n"
                              "  - Р2 (Время: 10:05:00, Откл. Д: -, Откл. У: -)\n"
                              "ОП: ОП-1 (3 зап.)\n"
                              "  - Р1 (Время: 10:00:01, Откл. Д: +12, Откл. У: -3.0)\n"
                              "  - (без названия) (Время: 10:07:30, Откл. Д: -40, Откл. У: +1.5)\n"
                              "  - Р4 (Время: 10:09:00, Откл. Д: -, Откл. У: -)\n");
        // code units: "Цель 10" < "Цель 7" ('1' < '7')
        QTest::newRow("by target: code-unit order, the row without a target left out")
            << TReportGrouping::ByTarget
            << QStringLiteral("Цель: Цель 10 (1 зап.)\n"
                              "  - (без названия) (Время: 10:07:30, Откл. Д: -40, Откл. У: +1.5)\n"
                              "Цель: Цель 7 (2 зап.)\n"
                              "  - Р1 (Время: 10:00:01, Откл. Д: +12, Откл. У: -3.0)\n"
                              "  - Р2 (Время: 10:05:00, Откл. Д: -, Откл. У: -)\n");
        QTest::newRow("all: target, position, post; every row, «(не указана)» for a target")
            << TReportGrouping::All
            << QStringLiteral("Цель: (не указана) (1 зап.)\n"
                              "  ОП: ОП-1 (1 зап.)\n"
                              "    КНП: (не указан) (1 зап.)\n"
                              "      - Р4 (Время: 10:09:00, Откл. Д: -, Откл. У: -)\n"
                              "Цель: Цель 10 (1 зап.)\n"
                              "  ОП: ОП-1 (1 зап.)\n"
                              "    КНП: (не указан) (1 зап.)\n"
                              "      - (без названия) (Время: 10:07:30, Откл. Д: -40, Откл. У: +1.5)\n"
                              "Цель: Цель 7 (2 зап.)\n"
                              "  ОП: (не указан) (1 зап.)\n"
                              "    КНП: КНП-1 (1 зап.)\n"
                              "      - Р2 (Время: 10:05:00, Откл. Д: -, Откл. У: -)\n"
                              "  ОП: ОП-1 (1 зап.)\n"
                              "    КНП: КНП-2 (1 зап.)\n"
                              "      - Р1 (Время: 10:00:01, Откл. Д: +12, Откл. У: -3.0)\n");
    }
    void groupings()
    {
        QFETCH(TReportGrouping, grouping);
        QFETCH(QString, tree);
        const std::vector<TReportNode> nodes = ReportGroups::Build(FourRows(), grouping);
        QCOMPARE(Dump(nodes), tree);
        // a group holds either the next level or rows, never both
        std::function<void(const std::vector<TReportNode> &)> check = [&](const std::vector<TReportNode> &level) {
            for (const TReportNode &n : level) {
                QVERIFY(n.Children.empty() != n.Rows.isEmpty());
                check(n.Children);
            }
        };
        check(nodes);
    }

    // No rows, or none that has the key of a one-level grouping: no groups at all.
    void nothingToReport()
    {
        const QList<TResultRow> lacking{Row({QStringLiteral("Название разрыва=Р9"), QStringLiteral("Время=11:00:00")})};
        for (TReportGrouping g : {TReportGrouping::ByPost, TReportGrouping::ByPosition, TReportGrouping::ByTarget,
                                  TReportGrouping::All}) {
            QVERIFY(ReportGroups::Build({}, g).empty());
            QCOMPARE(ReportGroups::Build(lacking, g).empty(), g != TReportGrouping::All);
        }
    }

    // Names are shown as typed, a per-cent sign and digit included; a group of many counts them all.
    void textsAsTyped()
    {
        QList<TResultRow> rows;
        for (int i = 0; i < 12; ++i)
            rows << Row({QStringLiteral("Название разрыва=Р %1"), QStringLiteral("Время=12:00:%1").arg(i, 2, 10, QLatin1Char('0')),
                         QStringLiteral("КНП=КНП %2")});
        const std::vector<TReportNode> nodes = ReportGroups::Build(rows, TReportGrouping::ByPost);
        QCOMPARE(nodes.size(), size_t(1));
        QCOMPARE(nodes[0].Caption, QStringLiteral("КНП: КНП %2 (12 зап.)"));
        QCOMPARE(nodes[0].Rows.size(), 12);
        QCOMPARE(nodes[0].Rows.first(), QStringLiteral("Р %1 (Время: 12:00:00, Откл. Д: -, Откл. У: -)"));
        QCOMPARE(nodes[0].Rows.last(), QStringLiteral("Р %1 (Время: 12:00:11, Откл. Д: -, Откл. У: -)"));
    }
};

KV_TEST_MAIN(TestReportGroups)
#include "tst_reportgroups.moc"
