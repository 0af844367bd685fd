#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// Fills the task window's input panel with the rows of one task: the calculation-name row,
// information lines, labelled value fields and the special rows (base point and trench groups,
// date and time, coordinate-conversion selectors). Every value field carries its key in the
// dynamic property "tag"; the routines read the values under these keys. Computes nothing.
class TInputBuilder : public QObject
{
    Q_OBJECT
public:
    TInputBuilder(QScrollArea *scrollBox, QList<QWidget *> &inputContainers, QList<QWidget *> &groups,
                  QList<QLabel *> &staticLabels, QList<QLineEdit *> &inputEdits,
                  QLineEdit *&nameEdit, QLabel *&nameLabel,
                  QLineEdit *&baseXEdit, QLineEdit *&baseYEdit, QLineEdit *&baseHEdit,
                  QObject *parent = nullptr);
    ~TInputBuilder() override;

    void CreateInputFieldsForTask(const QString &taskId, int maxGroups);
    void ClearInputPanel();

    QComboBox *SourceCombo() const { return FSourceCombo; }
    QComboBox *SourceFormatCombo() const { return FSourceFormatCombo; }
    QComboBox *TargetCombo() const { return FTargetCombo; }
    QComboBox *TargetFormatCombo() const { return FTargetFormatCombo; }
    QWidget *CoordInputLayout() const { return FCoordInputLayout; }
    QList<QLineEdit *> CoordInputs() const;
    QList<QLabel *> CoordLabels() const;

    // The label of a key in a task (empty for an unknown key) and whether it takes numbers only.
    static QString LabelFor(const QString &taskId, const QString &key);
    static bool IsNumericKey(const QString &key);
    // True when the field holds something else than it was created with: typed by the user.
    static bool HoldsTypedText(const QLineEdit *field);
    // The tag of a field (its key).
    static QString TagOf(const QObject *field);
    // What the numeric filter leaves of a text; a field in mils also keeps the officers' notation
    // ("15-00": digits, a hyphen, two digits).
    static QString NumericFilter(const QString &text, bool mils = false);
    // The text a routine gets from a field: a number field's typed number in plain form
    // ("6 005 100" → "6005100", mils "15-00" → "1500"), a blank one and any other field as they
    // are. False, after the message naming the field, when a number field holds no number.
    static bool RoutineText(QLineEdit *field, QString &text);
    // `after` with the blanks taken out of the part that is new against `before`, when that part
    // is more than one character and a number whose digits are grouped by blanks (space,
    // no-break or thin spaces: "6 065 000"), blanks around it allowed.
    static QString DropGroupBlanks(const QString &before, const QString &after);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AddNameField();
    void AddInfoLabel(const QString &text);
    void AddInputField(const QString &label, const QString &key, bool numeric);
    void AddDateTimeFields();
    void AddBasePointRow();
    void AddTrenchGroup(int i);
    void AddCoordTransformBlock();
    void ClearGroups();
    void FillSourceFormats();
    void FillTargetFormats();
    void RebuildCoordInputs();
    void SourceSystemChange();
    void SourceFormatChange();
    void TargetSystemChange();
    void NumericEditChange(QLineEdit *edit);
    // The filter, and the field's name and kind of number for RoutineText; a caption in
    // "дел." (divisions of the goniometer) makes a field in mils.
    void AttachNumericFilter(QLineEdit *edit, const QString &caption);
    QWidget *NewRow(int height, int topMargin);
    QComboBox *AddSelectorRow(const QString &label, const QString &tag);
    QWidget *content() const;
    QVBoxLayout *rows() const;

    QScrollArea *FScrollBox;
    QList<QWidget *> &FInputContainers;
    QList<QWidget *> &FGroups;
    QList<QLabel *> &FStaticLabels;
    QList<QLineEdit *> &FInputEdits;
    QLineEdit *&FNameEdit;
    QLabel *&FNameLabel;
    QLineEdit *&FBaseXEdit;
    QLineEdit *&FBaseYEdit;
    QLineEdit *&FBaseHEdit;
    QWidget *FNameRow = nullptr;
    QComboBox *FSourceCombo = nullptr;
    QComboBox *FSourceFormatCombo = nullptr;
    QComboBox *FTargetCombo = nullptr;
    QComboBox *FTargetFormatCombo = nullptr;
    QWidget *FCoordInputLayout = nullptr;
    QLineEdit *FCoordInputs[3] = {nullptr, nullptr, nullptr};
    QLabel *FCoordLabels[3] = {nullptr, nullptr, nullptr};
    QString FTaskID;
};
