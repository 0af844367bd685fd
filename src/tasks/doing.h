#pragma once
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TInputBuilder;
using Values = QMap<QString, QString>;

// The calculation-task window: the task catalogue as a tree; choosing a task with a calculation
// replaces the tree by its input panel, "Решить" runs the routine and shows the report,
// "Сохранить" prepends the inputs to "calculations.json".
class Tdoings : public QWidget
{
    Q_OBJECT
public:
    explicit Tdoings(QWidget *parent = nullptr);
    ~Tdoings() override;

    // Information tasks of the catalogue: choosing them only shows their text.
    static bool IsInfoTask(const QString &id);
    static QString CalculationsFileName() { return QStringLiteral("calculations.json"); }

    QTreeWidget *FTreeView = nullptr;
    QWidget *FInputPanel = nullptr;
    QScrollArea *FScrollBox = nullptr;
    QWidget *FButtonLayout = nullptr;
    QString FCurrentTaskID;
    QString FCurrentTaskCaption;
    QList<QWidget *> FInputContainers;
    QList<QLabel *> FStaticLabels;
    QList<QLineEdit *> FInputEdits;
    QList<QWidget *> FGroups;
    QLineEdit *FNameEdit = nullptr;
    QLabel *FNameLabel = nullptr;
    int FCalcCounter = 0;
    QLineEdit *FBaseXEdit = nullptr;
    QLineEdit *FBaseYEdit = nullptr;
    QLineEdit *FBaseHEdit = nullptr;
    QTimer *FLongTapTimer = nullptr;
    QTreeWidgetItem *FLongTapItem = nullptr;
    TInputBuilder *FInputBuilder = nullptr;

    QPushButton *btnSolve = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

    static QString TaskIdOf(const QTreeWidgetItem *item);
    QTreeWidgetItem *FindItem(const QString &taskId) const;

public slots:
    void SolveClick();
    void SaveClick();
    void ClearClick();
    void CancelClick();
    void HelpClick();
    void LongTapTimerFire();

public:
    void OpenTask(const QString &id, const QString &caption, int maxGroups);
    void ShowTaskInfo(const QString &id);
    void TreeViewChange(QTreeWidgetItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Typed values are not dropped without a question.
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildTaskTree();
    QTreeWidgetItem *AddTaskItem(QTreeWidgetItem *parent, const QString &caption, const QString &id);
    void TreeMouseDown(const QPoint &pos);
    void TreeMouseUp(const QPoint &pos);
    // What the routine gets from the fields; false when a number field holds no number.
    bool CollectValues(Values &v) const;
    void SolveZoneConvert(const Values &v);
    void SolveCoordTransform();
    // Every value field of the panel: the task's fields, the base point, the coordinates.
    QList<QLineEdit *> ValueFields() const;
    QLineEdit *FirstValueField() const;
    bool HasTypedValues() const;

    QTreeWidgetItem *FPressedItem = nullptr;
    bool FLongTapFired = false;
    bool FMouseDown = false;
    bool FPressedExpanded = false;
};
