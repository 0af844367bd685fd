/*
 * Builds the waypoint dialog's column of name, description, colour and icon fields; on OK it
 * copies their values into members that the map window reads in OnClose.
 */
#include "uFormAddWaypoint.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
constexpr TAlphaColor kDefaultColor = 0xFF0000FFu;   // blue
// kPreselectedColor is the entry the colour combo starts on; kDefaultColor is what ChosenColor
// falls back to.
constexpr int kPreselectedColor = 2;                  // "Синий"
}

TFormAddWaypoint::TFormAddWaypoint(QWidget *AOwner)
    : TObjectDialog(AOwner, QStringLiteral("Добавить точку"), QSize(400, 600))
{
    setObjectName(QStringLiteral("FormAddWaypoint"));
    AddCaption(QStringLiteral("Название:"));
    FEdtName = AddEdit(QString());
    AddCaption(QStringLiteral("Описание:"));
    FMemoDesc = new QPlainTextEdit(Content());
    FMemoDesc->setFixedHeight(120);
    {
        QFont f = FMemoDesc->font();
        f.setPixelSize(18);
        FMemoDesc->setFont(f);
    }
    MarkStart(FMemoDesc);
    Column()->addWidget(FMemoDesc);
    Column()->addSpacing(24);
    AddCaption(QStringLiteral("Цвет:"));
    FCBoxColor = AddColorCombo(6, kPreselectedColor, 24);   // the icons follow it
    AddCaption(QStringLiteral("Иконка:"));
    FCBoxIcon = AddCombo(IconNames(), 0, 32);
    AddButtons();
}

QStringList TFormAddWaypoint::IconNames()
{
    return {QStringLiteral("Круг"),    QStringLiteral("Флаг"), QStringLiteral("Домик"),
            QStringLiteral("Палатка"), QStringLiteral("Вода"), QStringLiteral("Парковка")};
}

void TFormAddWaypoint::SetLocation(const TGeoPoint &APoint)
{
    FLocation = APoint;
    setWindowTitle(QStringLiteral("Добавить точку: %1").arg(APoint.ToString()));
}

void TFormAddWaypoint::BtnOkClick()
{
    FPointName = NameOrDefault(FEdtName->text(), QStringLiteral("Точка "));
    FDescription = FMemoDesc->toPlainText();
    FSelectedColor = ChosenColor(FCBoxColor, kDefaultColor);
    // currentIndex() is −1 when nothing is selected, and that case is stored as icon 0.
    FSelectedIcon = FCBoxIcon->currentIndex() < 0 ? 0 : FCBoxIcon->currentIndex();
    Finish(mrOk);
}

void TFormAddWaypoint::RaiseOnClose()
{
    if (OnClose)
        OnClose(this);
}
