#pragma once
// The tactical-object dialog of the map's long-tap menu: a zone (polygon from typed vertices), a
// ray, a sector or a boundary line "Рубеж" from the tapped point. The map window takes
// CreateObject() in OnClose when ModalResult() is mrOk.
#include "ObjectDialog.h"
#include <memory>

enum TSpecialType { stZone, stRay, stSector, stRubezh };

class TFormSpecial : public TObjectDialog
{
public:
    explicit TFormSpecial(QWidget *AOwner = nullptr);

    // Stores the point and writes it into the latitude and longitude of every vertex row.
    void SetBasePoint(const TGeoPoint &APoint);
    // The object of the chosen type with the dialog's name and colour (nullptr for no type):
    // zone → closed TUserPolygon of the vertices; ray, boundary → centre, direction (start
    // angle), length (distance), infinite; sector → centre, radius (distance), both angles.
    std::unique_ptr<TUserObject> CreateObject() const;

    QString SpecialName() const { return FSpecialName; }
    TSpecialType SpecialType() const { return FSpecialType; }
    double Distance() const { return FDistance; }
    double StartAngle() const { return FStartAngle; }
    double EndAngle() const { return FEndAngle; }
    bool Infinite() const { return FInfinite; }
    QList<TGeoPoint> Points() const { return FPoints; }
    TAlphaColor SelectedColor() const { return FSelectedColor; }

    std::function<void(TFormSpecial *)> OnClose;

    static constexpr int kMaxPoints = 25;

    // One vertex row: latitude, longitude and the button that deletes the row (its "tag"
    // property is the row's index).
    struct TPointRow {
        QLineEdit *Lat = nullptr;
        QLineEdit *Lon = nullptr;
        QPushButton *Delete = nullptr;
    };

    QLineEdit *FEdtName = nullptr;
    QComboBox *FCBoxType = nullptr;
    QLineEdit *FEdtDistance = nullptr;
    QCheckBox *FCbInfinite = nullptr;
    QLabel *FLblInfinite = nullptr;   // the check box's text, which wraps
    QLineEdit *FEdtAngle1 = nullptr;
    QLineEdit *FEdtAngle2 = nullptr;
    QLabel *FLblPoints = nullptr;
    QScrollArea *FVertScrollBox = nullptr;
    QPushButton *FBtnAddPoint = nullptr;
    QList<QWidget *> FPointPanels;
    QList<TPointRow> FPointEdits;
    QComboBox *FCBoxColor = nullptr;

    // Enables and shows the inputs the chosen type uses; any type but the zone loses its vertex
    // rows, the zone gets two fresh rows when it has none.
    void CBoxTypeChange();
    // A row with the base point; at 25 rows "Максимум 25 точек." and nothing more.
    void BtnAddPointClick();
    // Removes row AIndex (nothing outside the rows); the rows after it are renumbered.
    void BtnDeletePointClick(int AIndex);
    // Takes the name (or "Объект " and the time), the type, the numbers as typed (distance 100
    // when blank or not above 0, start angle 0 and end angle 90 when blank), the check box, the
    // zone's vertices and the colour. A field that is not a number is refused and the dialog stays.
    void BtnOkClick() override;

protected:
    void RaiseOnClose() override;
    // A tap on the check box's text ticks it.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void ClearPointRows();
    // The rows' points in order (a blank coordinate is 0; a row of 0 and 0 is left out); false,
    // after the message, when a coordinate is not a number.
    bool CollectPoints(QList<TGeoPoint> &APoints) const;

    QWidget *FPointsHost = nullptr;   // the vertex list's content
    QWidget *FInfiniteRow = nullptr;  // the check box and its gap
    TGeoPoint FBasePoint;
    QString FSpecialName;
    TSpecialType FSpecialType = stZone;
    double FDistance = 100;
    double FStartAngle = 0;
    double FEndAngle = 90;
    QList<TGeoPoint> FPoints;
    TAlphaColor FSelectedColor = 0xFF008000u;
    bool FInfinite = true;
};
