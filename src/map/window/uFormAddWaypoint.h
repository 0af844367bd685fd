#pragma once
// The waypoint dialog of the map's long-tap menu: name, description, colour and icon of a point to
// be put at the tapped place. The map window reads the results in OnClose when ModalResult() is
// mrOk.
#include "ObjectDialog.h"

class TFormAddWaypoint : public TObjectDialog
{
public:
    explicit TFormAddWaypoint(QWidget *AOwner = nullptr);

    // Stores the point and shows it in the caption: "Добавить точку: 55.755800, 37.617600".
    void SetLocation(const TGeoPoint &APoint);
    TGeoPoint GetLocation() const { return FLocation; }

    QString PointName() const { return FPointName; }
    QString Description() const { return FDescription; }
    TAlphaColor SelectedColor() const { return FSelectedColor; }
    int SelectedIcon() const { return FSelectedIcon; }   // 0 "Круг" … 5 "Парковка"

    std::function<void(TFormAddWaypoint *)> OnClose;

    // The icon entries; an entry's index is the icon number of the point.
    static QStringList IconNames();

    QLineEdit *FEdtName = nullptr;
    QPlainTextEdit *FMemoDesc = nullptr;
    QComboBox *FCBoxColor = nullptr;
    QComboBox *FCBoxIcon = nullptr;

    void BtnOkClick() override;

protected:
    void RaiseOnClose() override;

private:
    TGeoPoint FLocation;
    QString FPointName;
    QString FDescription;
    TAlphaColor FSelectedColor = 0xFF0000FFu;
    int FSelectedIcon = 0;
};
