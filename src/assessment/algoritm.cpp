#include "algoritm.h"
#include "TouchScroll.h"
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

namespace {

const QString kByPost = QStringLiteral("По КНП");
const QString kByPosition = QStringLiteral("По ОП");
const QString kByTarget = QStringLiteral("По цели");
const QString kAll = QStringLiteral("Все");

// One level of grouping: the row's key, the caption of its nodes, the text of a missing value.
struct TLevel {
    QString key;
    QString caption;
    QString missing;
};
const TLevel kPost{QStringLiteral("КНП"), QStringLiteral("КНП"), QStringLiteral("(не указан)")};
const TLevel kPosition{QStringLiteral("ОП"), QStringLiteral("ОП"), QStringLiteral("(не указан)")};
const TLevel kTarget{QStringLiteral("Цель"), QStringLiteral("Цель"), QStringLiteral("(не указана)")};

QString GroupKey(const TResultRow &row, const TLevel &level)
{
    const QString v = RowValue(row, level.key);
    return v.isEmpty() ? level.missing : v;
}

// A row without a firing position carries no deviations; its node shows "-" in their places.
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

QString GroupText(const TLevel &level, const QString &key, qsizetype count)
{
    return QStringLiteral("%1: %2 (%3 зап.)").arg(level.caption, key).arg(count);
}

// Groups `rows` (indices into data) by the first of `levels`, keys in code-unit order (QString's
// own comparison), and adds the groups under `parent` (the tree's top when null), the next level
// under each, the rows themselves under the last. Every node with children is expanded.
void AddLevels(QTreeWidget *tree, QTreeWidgetItem *parent, const QList<TResultRow> &data,
               const QList<qsizetype> &rows, const QList<TLevel> &levels)
{
    std::map<QString, QList<qsizetype>> groups;
    for (qsizetype i : rows)
        groups[GroupKey(data[i], levels.first())].append(i);
    for (const auto &[key, members] : groups) {
        auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        node->setText(0, GroupText(levels.first(), key, members.size()));
        if (levels.size() > 1) {
            AddLevels(tree, node, data, members, levels.mid(1));
        } else {
            for (qsizetype i : members)
                new QTreeWidgetItem(node, QStringList{RowText(data[i])});
        }
        node->setExpanded(true);
    }
}

} // namespace

TReportForm::TReportForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    CreateNew();
}

void TReportForm::CreateNew()
{
    setWindowTitle(QStringLiteral("Отчет по разрывам"));
    resize(500, 600);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(5);

    FReportTypeCombo = new QComboBox(this);
    FReportTypeCombo->addItems({kByPost, kByPosition, kByTarget, kAll});
    FReportTypeCombo->setCurrentIndex(0);
    FReportTypeCombo->setMinimumHeight(std::max(40, TouchScroll::kMinTargetPx));
    TouchScroll::GuardWheel(FReportTypeCombo);
    layout->addWidget(FReportTypeCombo);

    FBuildButton = new QPushButton(QStringLiteral("Построить отчет"), this);
    FBuildButton->setMinimumHeight(std::max(40, TouchScroll::kMinTargetPx));
    connect(FBuildButton, &QPushButton::clicked, this, &TReportForm::BuildReport);
    layout->addWidget(FBuildButton);

    FReportTree = new QTreeWidget(this);
    FReportTree->setHeaderHidden(true);
    FReportTree->setColumnCount(1);
    // long row texts wrap inside the window instead of running past a narrow screen's edge
    FReportTree->setWordWrap(true);
    FReportTree->header()->setStretchLastSection(true);
    FReportTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // a finger moves the rows smoothly, not a whole row at a time
    FReportTree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FReportTree->setStyleSheet(QStringLiteral("QTreeView::item { min-height: %1px; }").arg(TouchScroll::kMinTargetPx));
    TouchScroll::Enable(FReportTree);
    layout->addWidget(FReportTree, 1);
}

void TReportForm::BuildReport()
{
    const QString grouping = FReportTypeCombo->currentIndex() >= 0 ? FReportTypeCombo->currentText() : QString();
    if (grouping.isEmpty())
        return;
    FReportTree->clear();
    QList<TLevel> levels;
    if (grouping == kByPost)
        levels = {kPost};
    else if (grouping == kByPosition)
        levels = {kPosition};
    else if (grouping == kByTarget)
        levels = {kTarget};
    else if (grouping == kAll)
        levels = {kTarget, kPosition, kPost};
    else
        return;
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < FReportData.size(); ++i)
        if (levels.size() > 1 || RowHas(FReportData[i], levels.first().key))
            rows.append(i);
    if (!rows.isEmpty())
        AddLevels(FReportTree, nullptr, FReportData, rows, levels);
}
