#pragma once
// The figure dialog of the map's long-tap menu: a circle, square or triangle of a given radius
// around the tapped point. The map window reads the results in OnClose when ModalResult() is mrOk
// and makes a closed polygon of GenerateShapePoints().
#include "ObjectDialog.h"

enum TShapeType { stCircle, stSquare, stTriangle };

class TFormShape : public TObjectDialog
{
public:
    explicit TFormShape(QWidget *AOwner = nullptr);

    void SetCenter(const TGeoPoint &APoint) { FCenter = APoint; }
    // The figure's vertices on the sphere of the map (DestinationPoint from the centre):
    // a circle 36 points at the radius, bearings 0°, 10° … 350°; a square 4 corners at radius/√2,
    // bearings 45°, 135°, 225°, 315° (sides of the radius's length, north–south and east–west);
    // a triangle 3 points at the radius, bearings 0°, 120°, 240°.
    QList<TGeoPoint> GenerateShapePoints() const;

    QString ShapeName() const { return FShapeName; }
    TShapeType ShapeType() const { return FShapeType; }
    double Radius() const { return FRadius; }   // metres
    TAlphaColor SelectedColor() const { return FSelectedColor; }

    std::function<void(TFormShape *)> OnClose;

    QLineEdit *FEdtName = nullptr;
    QComboBox *FCBoxShapeType = nullptr;
    QLineEdit *FEdtRadius = nullptr;
    QComboBox *FCBoxColor = nullptr;

    // Takes the name (or "Фигура " and the time), the figure, the radius as typed (100 m when
    // blank or not above 0; a text that is not a number is refused) and the colour.
    void BtnOkClick() override;

protected:
    void RaiseOnClose() override;

private:
    TGeoPoint FCenter;
    QString FShapeName;
    TShapeType FShapeType = stCircle;
    double FRadius = 100;
    TAlphaColor FSelectedColor = 0xFF008000u;
};
