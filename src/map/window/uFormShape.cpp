/*
 * Builds the figure dialog's fields and, on OK, stores the name, figure, radius and colour it
 * reads from them. GenerateShapePoints works from those stored values and the centre set by
 * SetCenter, not from the form, so it reflects what was typed only after BtnOkClick.
 */
#include "uFormShape.h"
#include "NumberField.h"
#include <QComboBox>
#include <QLineEdit>
#include <cmath>

namespace {
constexpr TAlphaColor kDefaultColor = 0xFF008000u;   // green
constexpr int kPreselectedColor = 1;                  // "Зелёный"
constexpr double kDefaultRadius = 100;
}

TFormShape::TFormShape(QWidget *AOwner) : TObjectDialog(AOwner, QStringLiteral("Фигура с центром"), QSize(400, 550))
{
    setObjectName(QStringLiteral("FormShape"));
    AddCaption(QStringLiteral("Название:"));
    FEdtName = AddEdit(QString());
    AddCaption(QStringLiteral("Тип фигуры:"));
    // The item order matches TShapeType, so the combo index is taken as the figure.
    FCBoxShapeType = AddCombo({QStringLiteral("Круг"), QStringLiteral("Квадрат"), QStringLiteral("Треугольник")}, 0);
    AddCaption(QStringLiteral("Радиус (м):"));
    FEdtRadius = AddEdit(QStringLiteral("100"));
    FEdtRadius->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    AddCaption(QStringLiteral("Цвет:"));
    FCBoxColor = AddColorCombo(5, kPreselectedColor);
    AddButtons();
}

QList<TGeoPoint> TFormShape::GenerateShapePoints() const
{
    QList<TGeoPoint> points;
    switch (FShapeType) {
    case stCircle:
        for (int i = 0; i < 36; ++i)
            points << DestinationPoint(FCenter, FRadius, i * 10.0);
        break;
    case stSquare:
        for (double bearing : {45.0, 135.0, 225.0, 315.0})
            points << DestinationPoint(FCenter, FRadius / std::sqrt(2.0), bearing);
        break;
    case stTriangle:
        for (double bearing : {0.0, 120.0, 240.0})
            points << DestinationPoint(FCenter, FRadius, bearing);
        break;
    }
    return points;
}

void TFormShape::BtnOkClick()
{
    const std::optional<double> radius =
        NumberField::read(FEdtRadius, QStringLiteral("Радиус (м)"), NumberField::Kind::Plain, kDefaultRadius);
    // A refused text leaves the dialog open without finishing.
    if (!radius)
        return;
    FShapeName = NameOrDefault(FEdtName->text(), QStringLiteral("Фигура "));
    const int type = FCBoxShapeType->currentIndex();
    // An index outside the enum, such as -1 when nothing is selected, falls back to a circle.
    FShapeType = type >= stCircle && type <= stTriangle ? TShapeType(type) : stCircle;
    FRadius = *radius > 0 ? *radius : kDefaultRadius;
    FSelectedColor = ChosenColor(FCBoxColor, kDefaultColor);
    Finish(mrOk);
}

void TFormShape::RaiseOnClose()
{
    if (OnClose)
        OnClose(this);
}
