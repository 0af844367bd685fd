#include "uReportGroups.h"
#include <map>

namespace {

// One level of grouping: the row's key, which also heads the level's captions, and the text of a
// value the row does not give.
struct TLevel {
    QString Key;
    QString Missing;
};
const TLevel kPost{QStringLiteral("КНП"), QStringLiteral("(не указан)")};
const TLevel kPosition{QStringLiteral("ОП"), QStringLiteral("(не указан)")};
const TLevel kTarget{QStringLiteral("Цель"), QStringLiteral("(не указана)")};

QList<TLevel> LevelsOf(TReportGrouping grouping)
{
    switch (grouping) {
    case TReportGrouping::ByPost:
        return {kPost};
    case TReportGrouping::ByPosition:
        return {kPosition};
    case TReportGrouping::ByTarget:
        return {kTarget};
    case TReportGrouping::All:
        return {kTarget, kPosition, kPost};
    }
    return {};
}

QString GroupKey(const TResultRow &row, const TLevel &level)
{
    const QString v = RowValue(row, level.Key);
    return v.isEmpty() ? level.Missing : v;
}

// Groups `rows` (indices into data) by the first of `levels`, the next level under each group,
// the rows' texts under the last.
std::vector<TReportNode> Group(const QList<TResultRow> &data, const QList<qsizetype> &rows, const QList<TLevel> &levels)
{
    std::map<QString, QList<qsizetype>> groups;
    for (qsizetype i : rows)
        groups[GroupKey(data[i], levels.first())].append(i);
    std::vector<TReportNode> nodes;
    nodes.reserve(groups.size());
    for (const auto &[key, members] : groups) {
        TReportNode node;
        // one substitution for all three, so a "%1" inside a name stays as it was typed
        node.Caption = QStringLiteral("%1: %2 (%3 зап.)").arg(levels.first().Key, key, QString::number(members.size()));
        if (levels.size() > 1) {
            node.Children = Group(data, members, levels.mid(1));
        } else {
            for (qsizetype i : members)
                node.Rows.append(ReportGroups::RowText(data[i]));
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}

} // namespace

namespace ReportGroups {

QStringList Names()
{
    return {QStringLiteral("По КНП"), QStringLiteral("По ОП"), QStringLiteral("По цели"), QStringLiteral("Все")};
}

QString RowText(const TResultRow &row)
{
    auto shown = [&row](const QString &key) {
        const QString v = RowValue(row, key);
        return v.isEmpty() ? QStringLiteral("-") : v;
    };
    QString name = RowValue(row, QStringLiteral("Название разрыва"));
    if (name.isEmpty())
        name = QStringLiteral("(без названия)");
    return QStringLiteral("%1 (Время: %2, Откл. Д: %3, Откл. У: %4)")
        .arg(name, RowValue(row, QStringLiteral("Время")), shown(QStringLiteral("Отклонение Д")),
             shown(QStringLiteral("Отклонение У")));
}

std::vector<TReportNode> Build(const QList<TResultRow> &rows, TReportGrouping grouping)
{
    const QList<TLevel> levels = LevelsOf(grouping);
    if (levels.isEmpty())
        return {};
    QList<qsizetype> reported;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (levels.size() > 1 || RowHas(rows[i], levels.first().Key))
            reported.append(i);
    if (reported.isEmpty())
        return {};
    return Group(rows, reported, levels);
}

} // namespace ReportGroups
