/*
 * Builds the dialog that turns a tapped map point into a zone, ray, sector or boundary ("Рубеж").
 * The constructor lays out every input once, and CBoxTypeChange enables or hides them by type. For
 * a zone, it keeps a list of vertex rows in two parallel lists, FPointPanels and FPointEdits, with
 * the same index in each. BtnOkClick reads and checks all fields before it stores anything, so a
 * refused field leaves the earlier result untouched. CreateObject then builds the object from
 * those stored values, which it reads only after a successful OK.
 */
#include "uFormSpecial.h"
#include "Dialogs.h"
#include "NumberField.h"
#include "Numbers.h"
#include "TouchScroll.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using TouchScroll::PixelFont;

namespace {

// Fallback colour for ChosenColor when the colour combo gives no usable choice.
constexpr TAlphaColor kDefaultColor = 0xFF008000u;   // green
constexpr int kPreselectedColor = 1;                  // "Зелёный"
// Values that a blank distance or angle field takes in BtnOkClick.
constexpr double kDefaultDistance = 100;
constexpr double kDefaultStartAngle = 0;
constexpr double kDefaultEndAngle = 90;
// Name of the dynamic property that holds each delete button's current row index.
const char *const kTag = "tag";

}

// The controls are added top to bottom in the order they appear, because AddCaption, AddEdit and
// Column() append to the dialog's single column.
TFormSpecial::TFormSpecial(QWidget *AOwner)
    : TObjectDialog(AOwner, QStringLiteral("Специальные объекты"), QSize(480, 700))
{
    setObjectName(QStringLiteral("FormSpecial"));
    AddCaption(QStringLiteral("Название:"));
    FEdtName = AddEdit(QString());
    AddCaption(QStringLiteral("Тип:"));
    FCBoxType = AddCombo({QStringLiteral("Зона (полигон)"), QStringLiteral("Луч"), QStringLiteral("Сектор"),
                          QStringLiteral("Рубеж")},
                         0);
    AddCaption(QStringLiteral("Расстояние (м):"));
    FEdtDistance = AddEdit(QStringLiteral("100"));

    // the check box with its gap below, so that hiding it leaves no hole; its text is a label of
    // its own that wraps on a narrow screen (and ticks the box when tapped)
    FInfiniteRow = new QWidget(Content());
    auto *infiniteBox = new QHBoxLayout(FInfiniteRow);
    infiniteBox->setContentsMargins(0, 0, 0, 16);
    infiniteBox->setSpacing(8);
    FCbInfinite = new QCheckBox(FInfiniteRow);
    FCbInfinite->setMinimumSize(TouchScroll::kMinTargetPx, TouchScroll::kMinTargetPx);
    FCbInfinite->setChecked(true);
    FCbInfinite->setAccessibleName(QStringLiteral("Бесконечный (длина зависит от масштаба)"));
    FLblInfinite = new QLabel(QStringLiteral("Бесконечный (длина зависит от масштаба)"), FInfiniteRow);
    FLblInfinite->setFont(PixelFont(FLblInfinite->font(), 16));
    FLblInfinite->setWordWrap(true);
    FLblInfinite->setMinimumHeight(TouchScroll::kMinTargetPx);
    // The label gets its own filter so a tap on the wrapped text can tick the box (see
    // eventFilter).
    FLblInfinite->installEventFilter(this);
    infiniteBox->addWidget(FCbInfinite);
    infiniteBox->addWidget(FLblInfinite, 1);
    Column()->addWidget(FInfiniteRow);

    AddCaption(QStringLiteral("Начальный угол (°):"));
    FEdtAngle1 = AddEdit(QStringLiteral("0"));
    AddCaption(QStringLiteral("Конечный угол (°):"));
    FEdtAngle2 = AddEdit(QStringLiteral("90"));
    // All three numeric fields ask the input method for a number keypad.
    for (QLineEdit *e : {FEdtDistance, FEdtAngle1, FEdtAngle2})
        e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    FLblPoints = AddCaption(QStringLiteral("Координаты вершин:"));
    FVertScrollBox = new QScrollArea(Content());
    FVertScrollBox->setObjectName(QStringLiteral("FVertScrollBox"));
    FVertScrollBox->setFixedHeight(220);
    FVertScrollBox->setWidgetResizable(true);
    FVertScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FVertScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FPointsHost = new QWidget;
    auto *rows = new QVBoxLayout(FPointsHost);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(8);
    // The stretch stays last, so new rows inserted before it stack from the top instead of
    // spreading out.
    rows->addStretch(1);
    FVertScrollBox->setWidget(FPointsHost);
    TouchScroll::Enable(FVertScrollBox);
    Column()->addWidget(FVertScrollBox);
    Column()->addSpacing(16);

    FBtnAddPoint = new QPushButton(QStringLiteral("+ Добавить точку"), Content());
    FBtnAddPoint->setFont(PixelFont(FBtnAddPoint->font(), 16));
    FBtnAddPoint->setFixedHeight(48);
    Column()->addWidget(FBtnAddPoint);
    Column()->addSpacing(24);

    AddCaption(QStringLiteral("Цвет:"));
    FCBoxColor = AddColorCombo(5, kPreselectedColor);
    AddButtons();

    // The slot is connected before the explicit call below, and that call sets the start state for
    // index 0 (zone): distance disabled and two empty vertex rows.
    connect(FCBoxType, &QComboBox::currentIndexChanged, this, [this] { CBoxTypeChange(); });
    connect(FBtnAddPoint, &QPushButton::clicked, this, [this] { BtnAddPointClick(); });
    CBoxTypeChange();
}

bool TFormSpecial::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Only a release on the label counts, and only while the box is enabled; returning true keeps
    // the label from handling the tap a second time.
    if (AWatched == FLblInfinite && AEvent->type() == QEvent::MouseButtonRelease && FCbInfinite->isEnabled()) {
        FCbInfinite->toggle();
        return true;
    }
    return TObjectDialog::eventFilter(AWatched, AEvent);
}

void TFormSpecial::CBoxTypeChange()
{
    // Indices match the enum order of TSpecialType, because the combo items were added in the
    // order zone, ray, sector, boundary.
    const int t = FCBoxType->currentIndex();
    const bool zone = t == stZone;
    FEdtDistance->setEnabled(!zone);
    FEdtAngle1->setEnabled(t == stRay || t == stSector);
    FEdtAngle2->setEnabled(t == stSector);
    // The "infinite" row is shown only for ray and boundary, the two types that CreateObject
    // builds as centred lines.
    FInfiniteRow->setVisible(t == stRay || t == stRubezh);
    for (QWidget *w : {static_cast<QWidget *>(FLblPoints), static_cast<QWidget *>(FVertScrollBox),
                       static_cast<QWidget *>(FBtnAddPoint)})
        w->setVisible(zone);
    // Leaving the zone type drops every vertex, so switching back starts again with two fresh rows
    // rather than the old ones.
    if (!zone)
        ClearPointRows();
    else if (FPointPanels.isEmpty()) {
        BtnAddPointClick();
        BtnAddPointClick();
    }
}

void TFormSpecial::BtnAddPointClick()
{
    // Checked before any widget is made, so reaching the limit adds nothing.
    if (FPointPanels.size() >= kMaxPoints) {
        Dialogs::message(this, QStringLiteral("Максимум 25 точек."));
        return;
    }
    // latitude and longitude on lines of their own, so that a long coordinate ("6 065 000,55")
    // shows whole on a narrow screen; the delete button stands beside both
    auto *panel = new QWidget(FPointsHost);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    // Builds one caption and edit pair on grid line ALine, pre-filled with AValue, and returns the
    // edit so the row can keep it.
    auto edit = [&](int ALine, const QString &ACaption, double AValue, const QString &AHint) {
        auto *l = new QLabel(ACaption, panel);
        l->setFont(PixelFont(l->font(), 14));
        grid->addWidget(l, ALine, 0);
        auto *e = new QLineEdit(Numbers::toText(AValue), panel);
        e->setFont(PixelFont(e->font(), 16));
        e->setFixedHeight(TouchScroll::kMinTargetPx);
        e->setMinimumWidth(60);
        e->setPlaceholderText(AHint);
        e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        MarkStart(e);
        grid->addWidget(e, ALine, 1);
        return e;
    };
    TPointRow r;
    // New rows start at the base point; SetBasePoint later rewrites every existing row the same
    // way.
    r.Lat = edit(0, QStringLiteral("Lat:"), FBasePoint.Lat, QStringLiteral("Широта"));
    r.Lon = edit(1, QStringLiteral("Lon:"), FBasePoint.Lon, QStringLiteral("Долгота"));
    r.Delete = new QPushButton(QStringLiteral("✖"), panel);
    r.Delete->setFont(PixelFont(r.Delete->font(), 18));
    r.Delete->setFixedSize(TouchScroll::kMinTargetPx, TouchScroll::kMinTargetPx);
    // The tag is the row's index at creation, which is the list size before the append below;
    // deletions renumber it.
    r.Delete->setProperty(kTag, int(FPointPanels.size()));
    // The button spans both grid lines in column 2, so it sits beside latitude and longitude.
    grid->addWidget(r.Delete, 0, 2, 2, 1, Qt::AlignVCenter);
    QPushButton *del = r.Delete;
    // The index is read from the property at click time, not captured, so renumbering after a
    // deletion keeps each button pointing at its own row.
    connect(del, &QPushButton::clicked, this, [this, del] { BtnDeletePointClick(del->property(kTag).toInt()); });

    auto *rows = static_cast<QVBoxLayout *>(FPointsHost->layout());
    // count() - 1 is the stretch's position, so inserting there puts the panel just above it.
    rows->insertWidget(rows->count() - 1, panel);   // above the stretch
    FPointPanels << panel;
    FPointEdits << r;
}

void TFormSpecial::BtnDeletePointClick(int AIndex)
{
    // An index outside the rows does nothing, which also covers a stale tag.
    if (AIndex < 0 || AIndex >= FPointPanels.size())
        return;
    // Both lists lose the same index, which keeps a panel and its edits paired.
    QWidget *panel = FPointPanels.takeAt(AIndex);
    FPointEdits.removeAt(AIndex);
    // Hidden at once, because the widget itself lives until the event loop deletes it.
    panel->hide();
    FPointsHost->layout()->removeWidget(panel);
    panel->deleteLater();   // its button is still reporting the click
    // Rows after the removed one move down one place; for example, with rows 0 to 3, deleting 1
    // retags the old 2 and 3 as 1 and 2.
    for (int i = AIndex; i < FPointEdits.size(); ++i)
        FPointEdits[i].Delete->setProperty(kTag, i);
}

void TFormSpecial::ClearPointRows()
{
    // Removing from the end means no row needs renumbering on each step.
    while (!FPointPanels.isEmpty())
        BtnDeletePointClick(int(FPointPanels.size()) - 1);
}

void TFormSpecial::SetBasePoint(const TGeoPoint &APoint)
{
    FBasePoint = APoint;
    // Overwrites whatever the user typed in every row, not just the empty ones.
    for (const TPointRow &r : std::as_const(FPointEdits)) {
        r.Lat->setText(Numbers::toText(APoint.Lat));
        r.Lon->setText(Numbers::toText(APoint.Lon));
        MarkStart(r.Lat);
        MarkStart(r.Lon);
    }
}

bool TFormSpecial::CollectPoints(QList<TGeoPoint> &APoints) const
{
    APoints.clear();
    for (int i = 0; i < FPointEdits.size(); ++i) {
        const TPointRow &r = FPointEdits[i];
        // A fresh reader for each row, so num.ok() reflects only this row's two fields.
        NumberField::Reader num;
        // A blank coordinate reads as 0.0; the caption names the field and its 1-based point
        // number for the error message.
        const TGeoPoint p{num.plain(r.Lat, QStringLiteral("Lat (точка %1)").arg(i + 1), 0.0),
                          num.plain(r.Lon, QStringLiteral("Lon (точка %1)").arg(i + 1), 0.0)};
        // Stops at the first unreadable row and returns false; the points gathered so far are left
        // in APoints.
        if (!num.ok())
            return false;
        // A row left at 0, 0 is treated as unused and skipped, so a zone can have fewer points
        // than rows.
        if (p.Lat == 0 && p.Lon == 0)
            continue;
        APoints << p;
    }
    return true;
}

void TFormSpecial::BtnOkClick()
{
    const int t = FCBoxType->currentIndex();
    // An index outside 0..3, such as -1 when nothing is selected, falls back to a zone.
    const TSpecialType type = t >= stZone && t <= stRubezh ? TSpecialType(t) : stZone;
    // a blank field takes its starting value; a boundary keeps the start angle although its
    // field is disabled, so every field is read whatever the type
    NumberField::Reader num;
    const double distance = num.plain(FEdtDistance, QStringLiteral("Расстояние (м)"), kDefaultDistance);
    const double startAngle = num.plain(FEdtAngle1, QStringLiteral("Начальный угол (°)"), kDefaultStartAngle);
    const double endAngle = num.plain(FEdtAngle2, QStringLiteral("Конечный угол (°)"), kDefaultEndAngle);
    QList<TGeoPoint> points;
    // Nothing is stored on failure, so the dialog stays open with its earlier results; vertices
    // are read only for a zone.
    if (!num.ok() || (type == stZone && !CollectPoints(points)))
        return;
    FSpecialName = NameOrDefault(FEdtName->text(), QStringLiteral("Объект "));
    FSpecialType = type;
    // Zero or a negative value becomes 100, so for example -5 is stored as 100.
    FDistance = distance > 0 ? distance : kDefaultDistance;
    FStartAngle = startAngle;
    FEndAngle = endAngle;
    FInfinite = FCbInfinite->isChecked();
    // Empty for every type except the zone.
    FPoints = points;
    FSelectedColor = ChosenColor(FCBoxColor, kDefaultColor);
    // Finish runs only after all fields are stored, so handlers that read the getters see this
    // call's values.
    Finish(mrOk);
}

std::unique_ptr<TUserObject> TFormSpecial::CreateObject() const
{
    std::unique_ptr<TUserObject> object;
    // No case matches only when FSpecialType is outside the enum; object then stays null and null
    // is returned.
    switch (FSpecialType) {
    case stZone: {
        auto zone = std::make_unique<TUserPolygon>();
        zone->SetPoints(FPoints);
        zone->SetClosed(true);
        object = std::move(zone);
        break;
    }
    case stRay:
    // Ray and boundary share the TUserCenteredLine setup and differ only in the concrete class.
    case stRubezh: {
        std::unique_ptr<TUserCenteredLine> line;
        if (FSpecialType == stRay)
            line = std::make_unique<TUserRay>();
        else
            line = std::make_unique<TUserBoundary>();
        line->SetCenter(FBasePoint);
        // The start angle gives the line's direction, which is why BtnOkClick reads that field
        // even when it is disabled.
        line->SetDirection(FStartAngle);
        line->SetLength(FDistance);
        line->SetInfinite(FInfinite);
        object = std::move(line);
        break;
    }
    case stSector: {
        auto sector = std::make_unique<TUserSector>();
        sector->SetCenter(FBasePoint);
        sector->SetRadius(FDistance);
        sector->SetStartAngle(FStartAngle);
        sector->SetEndAngle(FEndAngle);
        object = std::move(sector);
        break;
    }
    }
    // Name and colour are common to every type, so they are set once here after the switch.
    if (object) {
        object->SetName(FSpecialName);
        object->SetColor(FSelectedColor);
    }
    return object;
}

void TFormSpecial::RaiseOnClose()
{
    if (OnClose)
        OnClose(this);
}
