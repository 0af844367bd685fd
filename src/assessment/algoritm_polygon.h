#pragma once
// The polygons of the assessment window: the dialog that types one in corner by corner, and the
// window's list entry that remembers who owns each one.
#include "FieldDialog.h"
#include "uUserObjects.h"
#include <QTime>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QScrollArea;

// The colour of a polygon typed in here: opaque green.
constexpr TAlphaColor kPolygonColor = 0xFF008000u;

// A four-corner polygon typed in corner by corner (latitude and longitude in degrees), handed to
// the window on "OK". Built in code, modeless, freed when closed.
class TPolygonDialog : public TFieldDialog
{
public:
    using TPolygonCreatedEvent = std::function<void(std::unique_ptr<TUserPolygon> APolygon)>;
    explicit TPolygonDialog(QWidget *AOwner);
    // Creates the dialog owned by AOwner, keeps the handler and shows it without blocking.
    static TPolygonDialog *ShowDialog(QWidget *AOwner, TPolygonCreatedEvent AOnCreated);

    // "OK": the polygon to the handler, then the dialog closes. Corners outside the earth's
    // latitudes and longitudes are refused with a message and the dialog keeps what was typed.
    void BtnOKClick();
    // The local time of an unnamed polygon (a test may fix it).
    std::function<QTime()> Clock = [] { return QTime::currentTime(); };

    TPolygonCreatedEvent FOnPolygonCreated;
    QLineEdit *FEdtName = nullptr;
    QLineEdit *FEdtX[4] = {};
    QLineEdit *FEdtY[4] = {};
    QPushButton *FBtnOK = nullptr;
    QPushButton *FBtnCancel = nullptr;
    QScrollArea *FScrollBox = nullptr;
};

// One polygon of the window's list: what it is, and who owns the object. A polygon that never
// reached the map is owned here; once handed to the map (or taken from it) the map's user layer
// owns it, and the list only remembers which object it is.
struct TPolygonEntry {
    QString Name;
    TAlphaColor Color = kPolygonColor;
    QList<TGeoPoint> Points;
    bool Closed = true;
    std::unique_ptr<TUserPolygon> Own;   // until it reaches the map
    TUserPolygon *OnMap = nullptr;       // the map's object, looked up again before every use
};
