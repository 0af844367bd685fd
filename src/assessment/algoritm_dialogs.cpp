/*
 * Builds the point dialogs of the assessment window on a shared base that sizes each one, lays out
 * its action and cancel buttons, and looks up the point chosen in a drop-down through the owner's
 * GetPoint. The selection dialog writes the ticked identifiers into whichever owner list its
 * member pointer names, runs its follow-up, and saves only if the follow-up did not. The polar
 * dialog checks the post, reads the distance and angle, and hands a target to the points database
 * before refreshing the owner's labels and saving. The quick-information dialog writes distances
 * and directions from the chosen post and position to the chosen target into a read-only memo.
 */
#include "algoritm_dialogs.h"
#include "algoritm.h"
#include "AppError.h"
#include "Dialogs.h"
#include "MilGeometry.h"
#include "NumberField.h"
#include "TouchScroll.h"
#include "WindowSize.h"
#include "uDialogParts.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

using DialogParts::PointCombo;
using TouchScroll::Tall;

namespace {

// The row text of a point: its name, then X, Y and height rounded to whole numbers, so an X of
// 5432109.6 shows as 5432110.
QString PointText(const TPointRecord &p)
{
    return QStringLiteral("%1 (X=%2, Y=%3, H=%4)")
        .arg(p.Name, QString::number(p.X, 'f', 0), QString::number(p.Y, 'f', 0), QString::number(p.Height, 'f', 0));
}

} // namespace

TAlgoritmsDialog::TAlgoritmsDialog(Talgoritms *owner, const QString &objectName, const QString &caption,
                                   QSize designSize)
    : TFieldDialog(owner, objectName, caption), FOwner(owner)
{
    WindowSize::FitAndCentre(this, designSize, owner);
}

QHBoxLayout *TAlgoritmsDialog::ActionButtons(QPushButton *&action, const QString &caption,
                                             const std::function<void()> &onAction)
{
    // ButtonLine fills both button pointers through their addresses, so action and btnCancel exist
    // only after this call, and the two connects below depend on that order.
    QHBoxLayout *row = DialogParts::ButtonLine(this, {{&action, caption}, {&btnCancel, QStringLiteral("Отмена")}});
    connect(action, &QPushButton::clicked, this, onAction);
    connect(btnCancel, &QPushButton::clicked, this, &TAlgoritmsDialog::CloseDiscarding);
    return row;
}

TChosenPoint TAlgoritmsDialog::Chosen(const QComboBox *combo) const
{
    // The owner is asked at the moment a button is pressed, so the result reflects the database
    // then and not when the dialog opened.
    return DialogParts::ChosenPoint(combo, [this](std::int32_t id, TPointRecord &p) { return FOwner->GetPoint(id, p); });
}

// ---- selection dialog ---------------------------------------------------------------------------

TSelectionForm::TSelectionForm(Talgoritms *owner, TPointType kind, TIDList Talgoritms::*list,
                               std::function<void()> followUp)
    : TAlgoritmsDialog(owner, QStringLiteral("FSelectionForm"), QStringLiteral("Выбор точек"), QSize(350, 500)),
      FKind(kind), FList(list), FFollowUp(std::move(followUp))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(10, 10, 10, 10);
    FSelectionListBox = new QListWidget(this);
    FSelectionListBox->setObjectName(QStringLiteral("FSelectionListBox"));
    FSelectionListBox->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FSelectionListBox->setWordWrap(true);
    TouchScroll::Enable(FSelectionListBox);
    // The current ticks come from the owner's list named by the member pointer and are read once
    // here; ticking rows changes nothing in that list until OK.
    const TIDList &chosen = owner->*list;
    for (const TPointRecord &p : TPointsManager::GetInstance().GetPointsByType(kind)) {
        auto *item = new QListWidgetItem(PointText(p), FSelectionListBox);
        item->setData(Qt::UserRole, p.ID);
        // a tap anywhere on the row ticks it (the box alone is too small for a finger)
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // An ID already in the list starts ticked; an ID in the list with no point of this kind
        // gets no row, and OK then drops it from the list.
        item->setCheckState(chosen.contains(p.ID) ? Qt::Checked : Qt::Unchecked);
        // Width 0 leaves the width to the list; only the height is raised to the touch minimum.
        item->setSizeHint(QSize(0, TouchScroll::kMinTargetPx));
    }
    // ItemIsUserCheckable is not among the flags, so Qt does not toggle the box on its own; this
    // handler flips the state on each click anywhere on the row.
    connect(FSelectionListBox, &QListWidget::itemClicked, this, [](QListWidgetItem *item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    col->addWidget(FSelectionListBox, 1);
    col->addLayout(ActionButtons(btnOK, QStringLiteral("OK"), [this] { OkClick(); }));
}

void TSelectionForm::OkClick()
{
    // Collected in row order, that is the order GetPointsByType returned, not the order in which
    // the rows were ticked.
    TIDList ids;
    for (int i = 0; i < FSelectionListBox->count(); ++i) {
        const QListWidgetItem *item = FSelectionListBox->item(i);
        if (item->checkState() == Qt::Checked)
            ids.append(item->data(Qt::UserRole).toInt());
    }
    // The owner's list is replaced as a whole; with nothing ticked it becomes empty.
    FOwner->*FList = ids;
    // Cleared before the follow-up so that afterwards the flag shows whether the follow-up saved;
    // a true left over from earlier would skip the save below.
    FOwner->FSaved = false;
    if (FFollowUp)
        FFollowUp();
    if (!FOwner->FSaved)   // the follow-up has normally written it already
        FOwner->SaveFullData();
    close();
}

// ---- polar target -------------------------------------------------------------------------------

TPolarForm::TPolarForm(Talgoritms *owner)
    : TAlgoritmsDialog(owner, QStringLiteral("FPolarForm"), QStringLiteral("Полярные координаты цели"), QSize(350, 340))
{
    // the fields scroll when the window is lower than they need (a large font, a small screen)
    auto *form = new QFormLayout(TouchScroll::ScrollForm(this).Content);
    form->setContentsMargins(10, 10, 10, 10);
    // captions above their fields: the fields get the whole width, the hint of the name fits
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    FPolarCombo = PointCombo(this, owner->ChosenPoints(owner->FSelectedKNPIDs), QString());
    FPolarNameEdit = Tall(new QLineEdit(this));
    FPolarNameEdit->setPlaceholderText(QStringLiteral("Если пусто, будет сформировано автоматически"));
    FPolarDistEdit = Tall(new QLineEdit(QStringLiteral("1000"), this));
    FPolarAngleEdit = Tall(new QLineEdit(QStringLiteral("0"), this));
    form->addRow(QStringLiteral("КНП:"), FPolarCombo);
    form->addRow(QStringLiteral("Название:"), FPolarNameEdit);
    form->addRow(QStringLiteral("Д (м):"), FPolarDistEdit);
    form->addRow(QStringLiteral("У (д.у.):"), FPolarAngleEdit);
    form->addRow(ActionButtons(btnCalc, QStringLiteral("Рассчитать"), [this] { CalculateClick(); }));
}

void TPolarForm::CalculateClick()
{
    // A missing post is told apart from no choice at all; only a found post reaches the number
    // fields.
    const TChosenPoint knp = Chosen(FPolarCombo);
    if (knp.State == TChosenPoint::csNone) {
        Dialogs::message(this, QStringLiteral("Выберите КНП из списка."));
        return;
    }
    if (knp.State == TChosenPoint::csMissing) {
        Dialogs::error(this, QStringLiteral("Выбранный КНП не найден."));
        return;
    }
    // Both fields are read before ok() is checked, so the reader sees the distance and the angle
    // even when the first is bad.
    NumberField::Reader num;
    const double dist = num.plain(FPolarDistEdit, QStringLiteral("Д (м)"));
    const double angle = num.mils(FPolarAngleEdit, QStringLiteral("У (д.у.)"));
    if (!num.ok())
        return;
    QString name = FPolarNameEdit->text().trimmed();
    // With an empty name and a post named КНП-1 the target is called "Цель от КНП-1 (полярная)".
    if (name.isEmpty())
        name = QStringLiteral("Цель от %1 (полярная)").arg(knp.Point.Name);
    try {
        // The database may refuse the target with EAppError; nothing below runs then, so the
        // owner's labels and the saved data stay as they were.
        TPointsManager::GetInstance().AddOrUpdateFromPolar(knp.Point, dist, angle, name);
    } catch (const EAppError &e) {
        Dialogs::error(this, e.Message());   // the form stays open with what was typed
        return;
    }
    // Labels are refreshed and the data saved only after the database accepted the target.
    FOwner->UpdateSelectedLabels();
    FOwner->SaveFullData();
    CloseDiscarding();   // taken into the database
}

// ---- quick information --------------------------------------------------------------------------

TQuickInfoForm::TQuickInfoForm(Talgoritms *owner)
    : TAlgoritmsDialog(owner, QStringLiteral("FQuickInfoForm"), QStringLiteral("Быстрая информация"), QSize(400, 500))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(10, 10, 10, 10);
    auto *pair = new QHBoxLayout;
    // Each drop-down lists only the points in the owner's matching chosen list at the time the
    // dialog opens.
    FQuickInfoKNP = PointCombo(this, owner->ChosenPoints(owner->FSelectedKNPIDs), QStringLiteral("Выберите КНП"));
    FQuickInfoOP = PointCombo(this, owner->ChosenPoints(owner->FSelectedOPIDs), QStringLiteral("Выберите ОП"));
    pair->addWidget(FQuickInfoKNP, 1);
    pair->addWidget(FQuickInfoOP, 1);
    col->addLayout(pair);
    FQuickInfoTarget = PointCombo(this, owner->ChosenPoints(owner->FSelectedTargetIDs), QStringLiteral("Выберите цель"));
    col->addWidget(FQuickInfoTarget);
    FQuickInfoMemo = new QPlainTextEdit(this);
    FQuickInfoMemo->setReadOnly(true);
    TouchScroll::Enable(FQuickInfoMemo);
    col->addWidget(FQuickInfoMemo, 1);
    col->addLayout(ActionButtons(btnSolve, QStringLiteral("Решить"), [this] { SolveClick(); }));
}

void TQuickInfoForm::SolveClick()
{
    const TChosenPoint target = Chosen(FQuickInfoTarget);
    // The early return comes before clear(), so without a found target the message is appended
    // under the earlier answers.
    if (target.State != TChosenPoint::csFound) {
        FQuickInfoMemo->appendPlainText(target.State == TChosenPoint::csNone ? QStringLiteral("Цель не выбрана.")
                                                                             : QStringLiteral("Ошибка получения цели."));
        return;
    }
    FQuickInfoMemo->clear();
    auto line = [&](const QComboBox *combo, const QString &format, const QString &none) {
        const TChosenPoint from = Chosen(combo);
        // Only a found point whose X is not exactly 0 gets a line; any other case prints the "not
        // chosen" text for that row.
        if (from.State != TChosenPoint::csFound || from.Point.X == 0) {
            FQuickInfoMemo->appendPlainText(none);
            return;
        }
        const double dx = target.Point.X - from.Point.X;
        const double dy = target.Point.Y - from.Point.Y;
        // Straight-line distance in metres: dx = 300 and dy = 400 give 500.
        const double dist = std::sqrt(dx * dx + dy * dy);
        const double angle = DirAngleMils(dx, dy);
        // The distance is shown in whole metres and the angle to one decimal.
        FQuickInfoMemo->appendPlainText(format.arg(QString::number(dist, 'f', 0), QString::number(angle, 'f', 1)));
    };
    line(FQuickInfoKNP, QStringLiteral("КНП -> Цель: дальность = %1 м, угол = %2 дел."), QStringLiteral("КНП не выбран."));
    line(FQuickInfoOP, QStringLiteral("ОП -> Цель: дальность = %1 м, угол = %2 дел."), QStringLiteral("ОП не выбран."));
}
