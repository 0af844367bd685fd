#pragma once
// The burst report window of the assessment window.
#include "uResultRow.h"
#include <QList>
#include <QWidget>

class QComboBox;
class QPushButton;
class QTreeWidget;

// The burst results grouped as a tree: by post, by firing position, by target, or by target,
// position and post together. It keeps its own copy of the rows, so it outlives the window that
// opened it without reading rows that are gone.
class TReportForm : public QWidget
{
    Q_OBJECT
public:
    explicit TReportForm(QWidget *parent = nullptr);

    const QList<TResultRow> &ReportData() const { return FReportData; }
    void SetReportData(const QList<TResultRow> &rows) { FReportData = rows; }

    // Rebuilds the tree with the drop-down's grouping; nothing happens when none is chosen.
    void BuildReport();

    QComboBox *FReportTypeCombo = nullptr;
    QPushButton *FBuildButton = nullptr;
    QTreeWidget *FReportTree = nullptr;

private:
    void CreateNew();

    QList<TResultRow> FReportData;
};
