#include "algoritm_report.h"
#include "TouchScroll.h"
#include "WindowSize.h"
#include "uReportGroups.h"
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The groups under `parent`, their rows under the last level; every group is expanded.
void AddNodes(QTreeWidgetItem *parent, const std::vector<TReportNode> &nodes)
{
    for (const TReportNode &n : nodes) {
        auto *item = new QTreeWidgetItem(parent, QStringList{n.Caption});
        AddNodes(item, n.Children);
        for (const QString &row : n.Rows)
            new QTreeWidgetItem(item, QStringList{row});
        item->setExpanded(true);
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
    WindowSize::FitAndCentre(this, QSize(500, 600), parentWidget());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(5);

    FReportTypeCombo = new QComboBox(this);
    FReportTypeCombo->addItems(ReportGroups::Names());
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
    // the drop-down lists the groupings in their own order
    const int grouping = FReportTypeCombo->currentIndex();
    if (grouping < 0)
        return;
    FReportTree->clear();
    AddNodes(FReportTree->invisibleRootItem(), ReportGroups::Build(FReportData, TReportGrouping(grouping)));
}
