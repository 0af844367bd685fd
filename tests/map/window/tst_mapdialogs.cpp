// The map's long-tap menu and its three object dialogs: the menu's items and the order of handler
// and closing, the dialogs' lists, numbers as typed, default names, the figures' vertices measured
// by an independent great-circle formula, the vertex rows of the tactical-object dialog, the
// objects it makes, closing with typed input, and the windows on a small touch screen.
#include "AppStyles.h"
#include "Dialogs.h"
#include "TestSupport.h"
#include "TouchScroll.h"
#include "uFormAddWaypoint.h"
#include "uFormShape.h"
#include "uFormSpecial.h"
#include "uMapContextMenu.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>
#include <numbers>

namespace {

// The tapped point that every menu and dialog in these tests starts from, unless a data row gives
// its own centre. Results are compared with it exactly, so it must reach the objects unchanged.
const TGeoPoint kTap{55.7558, 37.6176};

// ---- an independent great circle: unit vectors instead of the trigonometric formulas ----------
struct TVec {
    // A plain 3-vector, used here only for unit n-vectors on the sphere and for their cross
    // products.
    double x, y, z;
};
// Right-handed cross product. For two n-vectors the result is the pole of the great circle through
// them, and its length is the sine of the angle between them.
TVec Cross(TVec a, TVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(TVec a, TVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Norm(TVec a) { return std::sqrt(Dot(a, a)); }
// Turns degrees into the unit vector from the sphere's centre. x points to lat 0, lon 0, y to lat
// 0, lon 90 east, and z to the north pole; for example (0, 90) gives (0, 1, 0).
TVec NVector(const TGeoPoint &p)
{
    const double f = std::numbers::pi / 180;
    return {std::cos(p.Lat * f) * std::cos(p.Lon * f), std::cos(p.Lat * f) * std::sin(p.Lon * f), std::sin(p.Lat * f)};
}
// Metres along the great circle of the sphere of radius 6 378 137 m.
double Distance(const TGeoPoint &a, const TGeoPoint &b)
{
    // The central angle is atan2 of the sine |a×b| and the cosine a·b. This keeps precision at the
    // tiny angles of short sides, where acos of the dot product would not. At 100 m the angle is
    // only about 1.57e-5 rad.
    const TVec na = NVector(a), nb = NVector(b);
    return 6378137.0 * std::atan2(Norm(Cross(na, nb)), Dot(na, nb));
}
// Initial bearing from a to b, degrees clockwise from north, 0 … 360.
double Bearing(const TGeoPoint &a, const TGeoPoint &b)
{
    const TVec na = NVector(a), nb = NVector(b);
    // c1 is the pole of the great circle from a to b, and c2 is the pole of the circle through a
    // and the north pole. The bearing is the angle between these two poles.
    const TVec c1 = Cross(na, nb), c2 = Cross(na, TVec{0, 0, 1});
    const TVec c12 = Cross(c1, c2);
    // c1×c2 lies along ±na, and its sign against na tells east from west. Example: a = (0, 0) and
    // b = (0, 1) give c1 = (0, 0, s) and c2 = (0, −1, 0). Their dot product is 0, and c12 = (s, 0,
    // 0) points along na, so the result is +90°, which is east.
    const double s = Dot(c12, na) < 0 ? -1 : 1;
    const double deg = std::atan2(s * Norm(c12), Dot(c1, c2)) * 180 / std::numbers::pi;
    // atan2 yields (−180, 180], so westerly bearings are shifted into 180 … 360.
    return deg < 0 ? deg + 360 : deg;
}
// The smallest angle between two directions, always 0 … 180. For 359 and 1: fmod gives 358 and the
// result is min(358, 2) = 2. This lets a bearing of 359.99999 pass against an expected 0.
double AngleGap(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// The item texts in list order, so that a whole combo box can be checked with one QCOMPARE against
// a string list.
QStringList Items(const QComboBox *c)
{
    QStringList s;
    for (int i = 0; i < c->count(); ++i)
        s << c->itemText(i);
    return s;
}

// The three dialogs by number, for tables.
enum TDialogKind { dkWaypoint, dkShape, dkSpecial };
// Creates the dialog of the given kind and gives it kTap through that kind's own setter. Any
// number other than dkWaypoint or dkShape yields the tactical-object dialog. With no owner, the
// caller holds the only pointer.
TObjectDialog *MakeDialog(int AKind, QWidget *AOwner = nullptr)
{
    switch (AKind) {
    case dkWaypoint: {
        auto *d = new TFormAddWaypoint(AOwner);
        d->SetLocation(kTap);
        return d;
    }
    case dkShape: {
        auto *d = new TFormShape(AOwner);
        d->SetCenter(kTap);
        return d;
    }
    default: {
        auto *d = new TFormSpecial(AOwner);
        d->SetBasePoint(kTap);
        return d;
    }
    }
}
// Each dialog class declares its own FEdtName, so the field is reached through the concrete type.
// Anything that is neither a waypoint nor a shape dialog is cast to TFormSpecial without a check.
QLineEdit *NameEdit(TObjectDialog *d)
{
    if (auto *w = dynamic_cast<TFormAddWaypoint *>(d))
        return w->FEdtName;
    if (auto *s = dynamic_cast<TFormShape *>(d))
        return s->FEdtName;
    return static_cast<TFormSpecial *>(d)->FEdtName;
}
// One row per dialog kind, for tests that run the same steps over all three.
void AddDialogRows()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("waypoint") << int(dkWaypoint);
    QTest::newRow("shape") << int(dkShape);
    QTest::newRow("special") << int(dkSpecial);
}

// A shape dialog closed with "OK" after the given radius text.
struct TShapeResult {
    // The shape dialog's output is copied out inside OnClose, because the dialog frees itself
    // after closing and the caller reads the result afterwards.
    QList<TGeoPoint> points;
    double radius = 0;
};
// Sets the centre, shape type and radius text, then clicks OK. The lambda captures r by reference,
// so OnClose must have run before click() returns, since r is returned at once. The dialog pointer
// is not kept after the click.
TShapeResult ShapeAfterOk(TShapeType AType, const QString &ARadius, const TGeoPoint &ACenter = kTap)
{
    auto *f = new TFormShape;
    f->SetCenter(ACenter);
    // TShapeType values are used directly as combo indices, so the list order must follow the
    // enum.
    f->FCBoxShapeType->setCurrentIndex(AType);
    f->FEdtRadius->setText(ARadius);
    TShapeResult r;
    f->OnClose = [&r](TFormShape *s) {
        r.points = s->GenerateShapePoints();
        r.radius = s->Radius();
    };
    f->FBtnOk->click();
    return r;
}

}

class TestMapDialogs : public QObject
{
    Q_OBJECT
private slots:
    // menuReadableInEveryStyle applies styles to the whole application, so each test ends by
    // restoring the empty style sheet.
    void cleanup() { qApp->setStyleSheet(QString()); }

    // ---- the long-tap menu --------------------------------------------------------------------

    // Ten items of a finger's height over the middle of the map window; the list scrolls to the last.
    void menuItemsOverMapWindow()
    {
        // A window of phone size stands in for the map. The menu is placed inside it rather than
        // as a window of its own, as the window() check below shows.
        QWidget map;
        map.resize(410, 650);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        TMapContextMenu menu(kTap, &map);
        // No panel exists until the menu is shown, so Form() starts null.
        QCOMPARE(menu.Form(), nullptr);
        menu.ShowAtTouchPoint();
        QWidget *form = menu.Form();
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QCOMPARE(form->window(), &map);
        // Ten rows of 64 px need 640 px, more than the panel's height, so the list has to scroll.
        // Centred in a 410 × 650 window, whose rect centre is (204, 324), the panel's top-left is
        // at (35, 53).
        QCOMPARE(form->size(), QSize(340, 544));
        QCOMPARE(form->geometry().center(), map.rect().center());
        auto *list = form->findChild<QListWidget *>();
        QVERIFY(list);
        const QStringList expected = {"➕ Путевая точка", "ℹ️ Информация о местности", "🌞 Положение светил",
                                      "⬜ Фигура с центром", "📐 Зона/луч/сектор/рубеж", "🗑 Управление объектами",
                                      "📥 Скачать район…", "🗺 Открыть MBTiles…", "💾 Экспорт в MBTiles…", "❌ Отмена"};
        QCOMPARE(list->count(), expected.size());
        for (int i = 0; i < list->count(); ++i) {
            QCOMPARE(list->item(i)->text(), expected[i]);
            // Each row's UserRole value is its own index. The menu's item numbers use this order,
            // and cmCancel indexes the last row.
            QCOMPARE(list->item(i)->data(Qt::UserRole).toInt(), i);
            QCOMPARE(list->visualItemRect(list->item(i)).height(), 64);
            QCOMPARE(QFontInfo(list->item(i)->font()).pixelSize(), 16);
        }
        // the first seven in view; scrolled to its end, the list shows "❌ Отмена" whole
        QVERIFY(list->visualItemRect(list->item(6)).bottom() < list->viewport()->height());
        list->scrollToItem(list->item(cmCancel));
        const QRect last = list->visualItemRect(list->item(cmCancel));
        // After scrolling, the whole cancel row must lie inside the viewport: its top at or below
        // 0 and its bottom above the viewport's height.
        QVERIFY(last.top() >= 0 && last.bottom() < list->viewport()->height());
    }

    // The handler runs first, with the item and the tapped point, while the menu is still open;
    // then the menu closes and its window is freed. "❌ Отмена" too.
    void itemClickHandlerThenClose_data()
    {
        // One row per item, from cmAddWaypoint through cmCancel, named by ItemTexts. The item enum
        // and the text list must therefore share one order.
        QTest::addColumn<int>("item");
        for (int i = cmAddWaypoint; i <= cmCancel; ++i)
            QTest::newRow(qPrintable(TMapContextMenu::ItemTexts().at(i))) << i;
    }
    void itemClickHandlerThenClose()
    {
        QFETCH(int, item);
        QWidget map;
        map.resize(410, 650);
        map.show();
        TMapContextMenu menu(kTap, &map);
        menu.ShowAtTouchPoint();
        // A QPointer shows when the form is freed. Freeing may happen later in the event loop,
        // hence QTRY_VERIFY below.
        QPointer<QWidget> form = menu.Form();
        int calls = 0;
        // The checks inside the handler prove the order of steps. The handler must still see the
        // form open, so the menu may close only after the callback returns.
        menu.OnMenuItemClick = [&](TMapContextMenu *sender, TContextMenuItem got, const TGeoPoint &p) {
            ++calls;
            QCOMPARE(sender, &menu);
            QCOMPARE(int(got), item);
            QCOMPARE(p, kTap);
            QVERIFY(menu.Form() && menu.Form()->isVisible());   // still open
        };
        // Called directly, without a tap. The count after it proves exactly one callback.
        menu.ItemClick(TContextMenuItem(item));
        QCOMPARE(calls, 1);
        // Form() must be null at once, even though the widget itself may still wait to be freed.
        QCOMPARE(menu.Form(), nullptr);
        QTRY_VERIFY(form.isNull());
    }

    // A finger's tap on an item is a click; a handler that frees the menu right away (a new long
    // tap replaces it) takes the window with it, without touching what is gone.
    void tapOnItemMayFreeMenu()
    {
        QWidget map;
        map.resize(410, 650);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        // Held in a unique_ptr so that the handler can destroy the menu while the menu's own click
        // is still being handled.
        auto menu = std::make_unique<TMapContextMenu>(kTap, &map);
        menu->ShowAtTouchPoint();
        QPointer<QWidget> form = menu->Form();
        auto *list = form->findChild<QListWidget *>();
        QList<int> got;
        menu->OnMenuItemClick = [&](TMapContextMenu *, TContextMenuItem item, const TGeoPoint &) {
            got << item;
            // The menu is destroyed from inside its own callback. After the callback returns, the
            // click path must no longer use the menu or its form.
            menu.reset();
        };
        const QRect r = list->visualItemRect(list->item(cmDrawShape));
        // A real mouse click at the centre of the "Фигура с центром" row. This goes through the
        // list widget's own click handling rather than calling ItemClick directly.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTRY_COMPARE(got, QList<int>{cmDrawShape});
        QVERIFY(!menu);
        QTRY_VERIFY(form.isNull());
    }

    // The menu goes when the map window is hidden (closed) or freed, and with its own object.
    void menuGoesWithMapWindow()
    {
        auto map = std::make_unique<QWidget>();
        map->resize(410, 650);
        map->show();
        TMapContextMenu first(kTap, map.get());
        first.ShowAtTouchPoint();
        QPointer<QWidget> firstForm = first.Form();
        // Hiding the map window counts as closing it: the menu drops its form at once, and the
        // form is freed soon after.
        map->hide();
        QCOMPARE(first.Form(), nullptr);
        QTRY_VERIFY(firstForm.isNull());

        map->show();
        {
            TMapContextMenu second(kTap, map.get());
            second.ShowAtTouchPoint();
            QPointer<QWidget> secondForm = second.Form();
            QVERIFY(secondForm);
            // The panel is a child of the map window, so destroying the window frees it
            // immediately: the QPointer is already null without waiting. Form() must be null too,
            // so the menu destroyed at the end of this scope has no form left to touch.
            map.reset();   // the window first, the menu object after it
            QVERIFY(secondForm.isNull());
            QCOMPARE(second.Form(), nullptr);
        }
        // With no map window, the panel is shown as a top-level window. Destroying the menu object
        // frees it.
        auto third = std::make_unique<TMapContextMenu>(kTap);
        third->ShowAtTouchPoint();
        QPointer<QWidget> thirdForm = third->Form();
        QVERIFY(thirdForm && thirdForm->isWindow());
        third.reset();
        QTRY_VERIFY(thirdForm.isNull());
    }

    // White items on the dark panel stand out in every interface style.
    void menuReadableInEveryStyle_data()
    {
        QTest::addColumn<int>("style");
        // Row 0 keeps the application's default look. Rows 1 and up pass the one-based style
        // number that ApplyStyle takes.
        QTest::newRow("default") << 0;
        for (int i = 1; i <= AppStyles::StyleNames().size(); ++i)
            QTest::newRow(qPrintable(AppStyles::StyleNames().at(i - 1))) << i;
    }
    void menuReadableInEveryStyle()
    {
        QFETCH(int, style);
        // A false return from ApplyStyle fails the row.
        if (style > 0)
            QVERIFY(AppStyles::ApplyStyle(style));
        QWidget map;
        map.resize(410, 650);
        map.show();
        TMapContextMenu menu(kTap, &map);
        menu.ShowAtTouchPoint();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        auto *list = menu.Form()->findChild<QListWidget *>();
        // The panel is a child of the map, so its geometry is already in map coordinates. The grab
        // covers exactly the panel, and its most common colour is taken as the background.
        const QImage panel = map.grab(menu.Form()->geometry()).toImage();
        const QColor back = TestSupport::dominantColour(panel);
        // 4.5 : 1 is the WCAG contrast minimum for normal-size text. It is checked against white,
        // the text colour asserted on the next line.
        QVERIFY2(TestSupport::contrastRatio(back, Qt::white) >= 4.5, qPrintable(back.name()));
        QCOMPARE(list->palette().color(QPalette::Text), QColor(Qt::white));
    }

    // ---- the dialogs' lists -------------------------------------------------------------------

    void colourAndIconLists()
    {
        const QStringList five = {"Красный", "Зелёный", "Синий", "Жёлтый", "Оранжевый"};
        // Colour names and their ARGB values in the same order. The waypoint list has a sixth
        // entry; the other dialogs stop at five.
        const QList<quint32> argb = {0xFFFF0000u, 0xFF008000u, 0xFF0000FFu, 0xFFFFFF00u, 0xFFFFA500u, 0xFF800080u};
        // Checks the first count names, the preselected index and each item's ARGB data.
        auto check = [&](QComboBox *c, int count, int preselected) {
            QCOMPARE(Items(c), (five + QStringList{"Фиолетовый"}).mid(0, count));
            QCOMPARE(c->currentIndex(), preselected);
            for (int i = 0; i < count; ++i)
                QCOMPARE(c->itemData(i).toUInt(), argb[i]);
        };
        // The dialog frees itself after OK, so it is created on the heap. t below never gets OK
        // and lives on the stack.
        auto &w = *new TFormAddWaypoint;   // freed when "OK" closes it
        check(w.FCBoxColor, 6, 2);
        QCOMPARE(Items(w.FCBoxIcon), (QStringList{"Круг", "Флаг", "Домик", "Палатка", "Вода", "Парковка"}));
        QCOMPARE(w.FCBoxIcon->currentIndex(), 0);
        auto &s = *new TFormShape;
        check(s.FCBoxColor, 5, 1);
        QCOMPARE(Items(s.FCBoxShapeType), (QStringList{"Круг", "Квадрат", "Треугольник"}));
        QCOMPARE(s.FCBoxShapeType->currentIndex(), 0);
        QCOMPARE(s.FEdtRadius->text(), QStringLiteral("100"));
        TFormSpecial t;
        check(t.FCBoxColor, 5, 1);
        QCOMPARE(Items(t.FCBoxType), (QStringList{"Зона (полигон)", "Луч", "Сектор", "Рубеж"}));
        QCOMPARE(t.FCBoxType->currentIndex(), 0);
        QVERIFY(t.FCbInfinite->isChecked());
        QCOMPARE(t.windowTitle(), QStringLiteral("Специальные объекты"));
        QCOMPARE(s.windowTitle(), QStringLiteral("Фигура с центром"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Добавить точку"));
        // with no entry chosen: blue for the waypoint, green for the others
        w.FCBoxColor->setCurrentIndex(-1);
        s.FCBoxColor->setCurrentIndex(-1);
        w.BtnOkClick();
        s.BtnOkClick();
        // Each fallback equals that dialog's preselected colour: index 2 for the waypoint and
        // index 1 for the shape.
        QCOMPARE(w.SelectedColor(), 0xFF0000FFu);
        QCOMPARE(s.SelectedColor(), 0xFF008000u);
    }

    // ---- results --------------------------------------------------------------------------------

    // "OK" tapped: the waypoint's fields reach OnClose once, with the modal result 1, and the
    // window frees itself afterwards.
    void waypointOk()
    {
        auto *f = new TFormAddWaypoint;
        // SetLocation also writes the coordinates into the title with six decimals, as the title
        // check shows.
        f->SetLocation(TGeoPoint{-33.8688, 151.2093});
        QCOMPARE(f->windowTitle(), QStringLiteral("Добавить точку: -33.868800, 151.209300"));
        QCOMPARE(f->GetLocation(), (TGeoPoint{-33.8688, 151.2093}));
        f->resize(400, 600);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        f->FEdtName->setText(QStringLiteral("Колодец"));
        f->FMemoDesc->setPlainText(QStringLiteral("у дороги\nвторой"));
        f->FCBoxColor->setCurrentIndex(5);
        f->FCBoxIcon->setCurrentIndex(4);
        // Watches the self-freeing that follows OnClose.
        QPointer<TFormAddWaypoint> guard = f;
        int calls = 0;
        // OnClose receives the dialog itself, so every field is read inside the callback, before
        // the window frees itself.
        f->OnClose = [&](TFormAddWaypoint *d) {
            ++calls;
            QCOMPARE(d->ModalResult(), mrOk);
            QCOMPARE(d->PointName(), QStringLiteral("Колодец"));
            QCOMPARE(d->Description(), QStringLiteral("у дороги\nвторой"));
            // Index 5, the sixth colour, whose ARGB value appears last in the list checked above.
            QCOMPARE(d->SelectedColor(), 0xFF800080u);
            QCOMPARE(d->SelectedIcon(), 4);
            QCOMPARE(d->GetLocation(), (TGeoPoint{-33.8688, 151.2093}));
        };
        // The OK button sits inside a scroll area. It is scrolled into view first so that the
        // mouse click lands on it.
        f->FScrollBox->ensureWidgetVisible(f->FBtnOk);
        QTest::mouseClick(f->FBtnOk, Qt::LeftButton);
        QTRY_COMPARE(calls, 1);
        QTRY_VERIFY(guard.isNull());
        // Checked again once the window is gone: freeing the window must not call OnClose a second
        // time.
        QCOMPARE(calls, 1);
    }

    // An empty name becomes the type word and the time "hhnnss"; a typed one stays.
    void defaultNames_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        // With Clock fixed at 09:07:05, the suffix is "090705", two digits each for hours, minutes
        // and seconds.
        QTest::newRow("waypoint empty") << int(dkWaypoint) << "" << "Точка 090705";
        QTest::newRow("shape empty") << int(dkShape) << "" << "Фигура 090705";
        QTest::newRow("special empty") << int(dkSpecial) << "" << "Объект 090705";
        QTest::newRow("waypoint typed") << int(dkWaypoint) << "КНП-3" << "КНП-3";
        QTest::newRow("special typed") << int(dkSpecial) << "Рубеж 1" << "Рубеж 1";
    }
    void defaultNames()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(QString, name);
        TObjectDialog *d = MakeDialog(kind);
        // Replaces the dialog's time source, so the default name can be predicted.
        d->Clock = [] { return QTime(9, 7, 5); };
        NameEdit(d)->setText(typed);
        QString got;
        // Each dialog class has its own OnClose type. For the tactical-object dialog, the name is
        // read from the object it creates.
        if (auto *w = dynamic_cast<TFormAddWaypoint *>(d))
            w->OnClose = [&](TFormAddWaypoint *x) { got = x->PointName(); };
        else if (auto *s = dynamic_cast<TFormShape *>(d))
            s->OnClose = [&](TFormShape *x) { got = x->ShapeName(); };
        else
            static_cast<TFormSpecial *>(d)->OnClose = [&](TFormSpecial *x) { got = x->CreateObject()->Name(); };
        // QCOMPARE follows at once, so the default name must already be set by the time click()
        // returns.
        d->FBtnOk->click();
        QCOMPARE(got, name);
    }

    // The radius as typed: a decimal point or comma, digit groups; blank, zero or negative the
    // default 100 m. (Texts that are not numbers are refused: see tst_numberfields.)
    void radiusAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("radius");
        // The point and the comma both work as the decimal mark, and a blank inside "12 500" is a
        // digit group. Values at or below zero, and blank input, fall back to 100.
        QTest::newRow("point") << "1.5" << 1.5;
        QTest::newRow("comma") << "1,5" << 1.5;
        QTest::newRow("blanks around") << " 250,25 " << 250.25;
        QTest::newRow("digit groups") << "12 500" << 12500.0;
        QTest::newRow("negative") << "-5" << 100.0;
        QTest::newRow("zero") << "0" << 100.0;
        QTest::newRow("empty") << "" << 100.0;
    }
    void radiusAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(double, radius);
        // Records any message box instead of showing it. An accepted radius must raise none.
        Dialogs::DialogScript script;
        const TShapeResult r = ShapeAfterOk(stCircle, text);
        QVERIFY(script.shown.isEmpty());
        QCOMPARE(r.radius, radius);
        // The first vertex of the circle must lie exactly at the radius from the centre, measured
        // with the n-vector formula above, within 1e-6 m.
        KV_COMPARE_NEAR(Distance(kTap, r.points.value(0)), radius, 1e-6);
    }

    // Every vertex lies at its distance and bearing from the centre (independent formula).
    void shapePoints_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("lat");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("firstBearing");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("vertexDistance");
        // Circle: 36 vertices every 10° from north. Square: 4 vertices at 45°, 135° and so on, at
        // radius·√2/2 (100 m gives 70.7107 m), so the radius is the side length. Triangle: 3
        // vertices at 0°, 120° and 240° at the radius. The same checks also run at lat 84 and in
        // the southern hemisphere.
        QTest::newRow("circle 100") << int(stCircle) << 100.0 << 55.7558 << 36 << 0.0 << 10.0 << 100.0;
        QTest::newRow("circle 5 km near the pole") << int(stCircle) << 5000.0 << 84.0 << 36 << 0.0 << 10.0 << 5000.0;
        QTest::newRow("square 100") << int(stSquare) << 100.0 << 55.7558 << 4 << 45.0 << 90.0 << 70.710678118654755;
        QTest::newRow("square 2 km, south") << int(stSquare) << 2000.0 << -41.3 << 4 << 45.0 << 90.0 << 1414.2135623730951;
        QTest::newRow("triangle 100") << int(stTriangle) << 100.0 << 55.7558 << 3 << 0.0 << 120.0 << 100.0;
    }
    void shapePoints()
    {
        QFETCH(int, type);
        QFETCH(double, radius);
        QFETCH(double, lat);
        QFETCH(int, count);
        QFETCH(double, firstBearing);
        QFETCH(double, step);
        QFETCH(double, vertexDistance);
        const TGeoPoint centre{lat, 37.6176};
        // QString::number turns the radius into text such as "5000", which the dialog parses back.
        const TShapeResult r = ShapeAfterOk(TShapeType(type), QString::number(radius), centre);
        QCOMPARE(r.points.size(), count);
        for (int i = 0; i < count; ++i) {
            KV_COMPARE_NEAR(Distance(centre, r.points[i]), vertexDistance, 1e-6);
            // AngleGap absorbs the wrap at 360, so that an expected 0 matches a measured
            // 359.99999999.
            KV_COMPARE_NEAR(AngleGap(Bearing(centre, r.points[i]), firstBearing + i * step), 0.0, 1e-7);
        }
        if (type == stSquare) {
            // sides as long as the radius, running east-west and north-south
            for (int i = 0; i < 4; ++i) {
                // The square runs NE, SE, SW, NW, so side i heads 180 + 90·i degrees: south, west,
                // north (360) and east (450). AngleGap reduces the last two to 0 and 90.
                const TGeoPoint &a = r.points[i], &b = r.points[(i + 1) % 4];
                KV_COMPARE_NEAR(Distance(a, b), radius, radius * 1e-6);
                // A great-circle side between two points at one latitude starts slightly off the
                // parallel, by more the longer it is. The tolerance is 0.02° per km: 0.002° at 100
                // m and 0.04° at 2 km.
                KV_COMPARE_NEAR(AngleGap(Bearing(a, b), 180.0 + i * 90.0), 0.0, radius / 1000 * 0.02);
            }
        }
    }

    // ---- the tactical-object dialog -----------------------------------------------------------

    // What each type enables and shows.
    void specialTypeControls_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("distance");
        QTest::addColumn<bool>("angle1");
        QTest::addColumn<bool>("angle2");
        QTest::addColumn<bool>("infinite");
        QTest::addColumn<bool>("vertices");
        // The columns give whether distance, first angle and second angle are enabled, and whether
        // the infinite box and the vertex area are shown. Only the zone has vertex rows, and it
        // has two.
        QTest::newRow("zone") << int(stZone) << false << false << false << false << true;
        QTest::newRow("ray") << int(stRay) << true << true << false << true << false;
        QTest::newRow("sector") << int(stSector) << true << true << true << false << false;
        QTest::newRow("boundary") << int(stRubezh) << true << false << false << true << false;
    }
    void specialTypeControls()
    {
        QFETCH(int, type);
        QFETCH(bool, distance);
        QFETCH(bool, angle1);
        QFETCH(bool, angle2);
        QFETCH(bool, infinite);
        QFETCH(bool, vertices);
        TFormSpecial f;
        // Another type is chosen first so that the wanted index is a real change. Setting the
        // index a combo box already has emits no change signal. The zone is reached through the
        // sector; the rest through the zone.
        f.FCBoxType->setCurrentIndex(type == stZone ? stSector : stZone);
        f.FCBoxType->setCurrentIndex(type);
        QCOMPARE(f.FEdtDistance->isEnabled(), distance);
        QCOMPARE(f.FEdtAngle1->isEnabled(), angle1);
        QCOMPARE(f.FEdtAngle2->isEnabled(), angle2);
        // isVisibleTo(&f) is used because f is never shown, so isVisible would be false for every
        // child.
        QCOMPARE(f.FCbInfinite->isVisibleTo(&f), infinite);
        QCOMPARE(f.FVertScrollBox->isVisibleTo(&f), vertices);
        QCOMPARE(f.FBtnAddPoint->isVisibleTo(&f), vertices);
        QCOMPARE(f.FPointPanels.size(), vertices ? 2 : 0);
    }

    // Zone → ray → zone: the earlier rows are gone, two fresh rows carry the base point; the base
    // point set later is written into every row.
    void specialTypeSwitchRenewsRows()
    {
        TFormSpecial f;
        // A new dialog has two vertex rows holding "0" before any base point is set.
        QCOMPARE(f.FPointEdits.size(), 2);
        QCOMPARE(f.FPointEdits[0].Lat->text(), QStringLiteral("0"));
        // SetBasePoint rewrites every row that already exists.
        f.SetBasePoint(TGeoPoint{48.5, -3.25});
        for (const auto &r : f.FPointEdits) {
            QCOMPARE(r.Lat->text(), QStringLiteral("48.5"));
            QCOMPARE(r.Lon->text(), QStringLiteral("-3.25"));
        }
        // One edited row and one added row, so the later checks can show that none of them
        // survives.
        f.FPointEdits[0].Lat->setText(QStringLiteral("11"));
        f.BtnAddPointClick();
        QPointer<QWidget> old = f.FPointPanels[0];
        // Leaving the zone empties both lists at once. The row widgets may be freed later, hence
        // QTRY_VERIFY.
        f.FCBoxType->setCurrentIndex(stRay);
        QVERIFY(f.FPointPanels.isEmpty() && f.FPointEdits.isEmpty());
        QTRY_VERIFY(old.isNull());
        // Coming back builds two new rows from the base point, not from the earlier "11". Each
        // delete button's "tag" property holds its row index.
        f.FCBoxType->setCurrentIndex(stZone);
        QCOMPARE(f.FPointEdits.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(f.FPointEdits[i].Lat->text(), QStringLiteral("48.5"));
            QCOMPARE(f.FPointEdits[i].Lon->text(), QStringLiteral("-3.25"));
            QCOMPARE(f.FPointEdits[i].Delete->property("tag").toInt(), i);
        }
    }

    // Deleting the first of three rows renumbers the others; their own buttons then remove the
    // right rows.
    void deleteRenumbersRows()
    {
        TFormSpecial f;
        f.resize(400, 700);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.BtnAddPointClick();
        for (int i = 0; i < 3; ++i)
            f.FPointEdits[i].Lat->setText(QString::number(i + 1));
        auto lats = [&] {
            QStringList s;
            for (const auto &r : f.FPointEdits)
                s << r.Lat->text();
            return s;
        };
        // Row 0 goes, and the rest move up and are renumbered. The button that belonged to row 2
        // now carries tag 1.
        f.FPointEdits[0].Delete->click();
        QCOMPARE(lats(), (QStringList{"2", "3"}));
        QCOMPARE(f.FPointPanels.size(), 2);
        QCOMPARE(f.FPointEdits[0].Delete->property("tag").toInt(), 0);
        QCOMPARE(f.FPointEdits[1].Delete->property("tag").toInt(), 1);
        QPushButton *third = f.FPointEdits[1].Delete;
        // Two scroll areas are nested. Once layout has settled, both are scrolled so that the real
        // click below lands on the button.
        QCoreApplication::processEvents();   // the rows laid out again
        f.FScrollBox->ensureWidgetVisible(f.FVertScrollBox, 0, 0);
        f.FVertScrollBox->ensureWidgetVisible(third, 0, 0);
        QCoreApplication::processEvents();
        // A real click on the renumbered button must remove the "3" row. Its old index, 2, no
        // longer exists.
        QTest::mouseClick(third, Qt::LeftButton);
        QTRY_COMPARE(lats(), QStringList{"2"});
        f.FPointEdits[0].Delete->click();
        QVERIFY(f.FPointEdits.isEmpty());
        f.BtnDeletePointClick(0);   // nothing left: nothing happens
        // −1 on an empty list is ignored as well.
        f.BtnDeletePointClick(-1);
        QVERIFY(f.FPointPanels.isEmpty());
    }

    // The vertex rows stop at 25. A 26th add leaves both lists at 25 and shows a single message.
    void twentyFiveRowsAtMost()
    {
        Dialogs::DialogScript script;
        TFormSpecial f;
        // Filling up to the limit through BtnAddPointClick shows no message. The button's own
        // click then tries a 26th row.
        while (f.FPointPanels.size() < 25)
            f.BtnAddPointClick();
        QVERIFY(script.shown.isEmpty());
        f.FBtnAddPoint->click();
        QCOMPARE(f.FPointPanels.size(), 25);
        QCOMPARE(f.FPointEdits.size(), 25);
        QCOMPARE(script.texts(QStringLiteral("message")), QStringList{QStringLiteral("Максимум 25 точек.")});
    }

    // The object of each type with the dialog's fields; numbers as typed, with a point or comma.
    void createObject_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("distance");
        QTest::addColumn<QString>("angle1");
        QTest::addColumn<QString>("angle2");
        QTest::addColumn<bool>("infinite");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<double>("wantDistance");
        QTest::addColumn<double>("wantAngle1");
        QTest::addColumn<double>("wantAngle2");
        // Distance accepts a comma. A blank or negative distance becomes 100, a blank first angle
        // 0 and a blank second angle 90. A negative angle such as −30 is kept as typed. The
        // infinite box passes on to the ray and the boundary.
        QTest::newRow("ray") << int(stRay) << "2500,5" << "45.5" << "" << false << "TUserRay" << 2500.5 << 45.5 << 90.0;
        QTest::newRow("ray, blank angle, negative distance") << int(stRay) << "-1" << "" << "" << true << "TUserRay" << 100.0 << 0.0 << 90.0;
        // A sector from 350 to 10.25 crosses north, and both angles are expected exactly as typed.
        QTest::newRow("sector") << int(stSector) << "800" << "350" << "10,25" << true << "TUserSector" << 800.0 << 350.0 << 10.25;
        QTest::newRow("sector, blank end and distance") << int(stSector) << "" << "-30" << " " << true << "TUserSector" << 100.0 << -30.0 << 90.0;
        QTest::newRow("boundary") << int(stRubezh) << "12000" << "270" << "5" << true << "TUserBoundary" << 12000.0 << 270.0 << 5.0;
    }
    void createObject()
    {
        QFETCH(int, type);
        QFETCH(QString, distance);
        QFETCH(QString, angle1);
        QFETCH(QString, angle2);
        QFETCH(bool, infinite);
        QFETCH(QString, typeName);
        QFETCH(double, wantDistance);
        QFETCH(double, wantAngle1);
        QFETCH(double, wantAngle2);
        auto *f = new TFormSpecial;
        f->SetBasePoint(kTap);
        f->FEdtName->setText(QStringLiteral("Ориентир"));
        f->FCBoxType->setCurrentIndex(type);
        f->FEdtDistance->setText(distance);
        f->FEdtAngle1->setText(angle1);
        f->FEdtAngle2->setText(angle2);
        f->FCbInfinite->setChecked(infinite);
        // Index 4, whose ARGB value is 0xFFFFA500 in the list checked earlier.
        f->FCBoxColor->setCurrentIndex(4);
        // The object is created inside OnClose and moved out, because the dialog frees itself
        // after closing.
        std::unique_ptr<TUserObject> o;
        f->OnClose = [&](TFormSpecial *d) {
            QCOMPARE(d->ModalResult(), mrOk);
            o = d->CreateObject();
        };
        f->FBtnOk->click();
        QVERIFY(o);
        QCOMPARE(o->TypeName(), typeName);
        QCOMPARE(o->Name(), QStringLiteral("Ориентир"));
        QCOMPARE(o->Color(), 0xFFFFA500u);
        // A sector is checked for centre, radius and both angles. A ray or boundary must be a
        // TUserCenteredLine, with direction from angle 1, length from distance and the infinite
        // flag; angle 2 plays no part for them.
        if (auto *s = dynamic_cast<TUserSector *>(o.get())) {
            QCOMPARE(s->Center(), kTap);
            QCOMPARE(s->Radius(), wantDistance);
            QCOMPARE(s->StartAngle(), wantAngle1);
            QCOMPARE(s->EndAngle(), wantAngle2);
        } else {
            auto *l = dynamic_cast<TUserCenteredLine *>(o.get());
            QVERIFY(l);
            QCOMPARE(l->Center(), kTap);
            QCOMPARE(l->Direction(), wantAngle1);
            QCOMPARE(l->Length(), wantDistance);
            QCOMPARE(l->Infinite(), infinite);
        }
    }

    // A zone: the rows in order, coordinates with a point or comma, blank ones 0, rows of 0 and 0
    // left out; a zone of such rows only has no vertices.
    void zoneVertices_data()
    {
        // Flattened lat, lon pairs, one pair per row. The dialog starts with two rows, so rows are
        // added only while fewer than cells/2 exist.
        QTest::addColumn<QStringList>("cells");   // lat, lon, lat, lon, …
        QTest::addColumn<QList<TGeoPoint>>("points");
        // The "0", "0" row is dropped. The row with a blank latitude and 37 becomes (0, 37),
        // because only a row with both values zero is left out. In "all zero", "" and " " both
        // read as 0, so no vertex remains.
        QTest::newRow("typed") << QStringList{"55,1", "37.2", "0", "0", "", "37", "55.3", "37,4"}
                               << QList<TGeoPoint>{{55.1, 37.2}, {0, 37}, {55.3, 37.4}};
        QTest::newRow("all zero") << QStringList{"0", "0", "", " "} << QList<TGeoPoint>{};
    }
    void zoneVertices()
    {
        QFETCH(QStringList, cells);
        QFETCH(QList<TGeoPoint>, points);
        auto *f = new TFormSpecial;
        while (f->FPointEdits.size() < cells.size() / 2)
            f->BtnAddPointClick();
        for (int i = 0; i < cells.size() / 2; ++i) {
            f->FPointEdits[i].Lat->setText(cells[2 * i]);
            f->FPointEdits[i].Lon->setText(cells[2 * i + 1]);
        }
        std::unique_ptr<TUserObject> o;
        f->OnClose = [&](TFormSpecial *d) { o = d->CreateObject(); };
        f->FBtnOk->click();
        auto *zone = dynamic_cast<TUserPolygon *>(o.get());
        QVERIFY(zone);
        // The zone is a closed polygon. Its colour stays the preselected green because no colour
        // was chosen.
        QVERIFY(zone->Closed());
        QCOMPARE(zone->Points(), points);
        QCOMPARE(zone->Color(), 0xFF008000u);
    }

    // ---- closing --------------------------------------------------------------------------------

    // "Отмена" gives 2; closing the window any other way gives 0 and asks first only when
    // something was typed (a "no" keeps the window and what was typed); a dialog whose owner window
    // goes closes with it without asking. OnClose comes once, on the close, and the window frees
    // itself.
    void closing_data() { AddDialogRows(); }
    void closing()
    {
        QFETCH(int, kind);
        // Confirmations take their answers from script.answers, and every question shown is
        // recorded in script.shown.
        Dialogs::DialogScript script;
        QWidget owner;
        owner.resize(410, 650);
        owner.show();
        int result = -1, calls = 0;
        // Each call resets the counters, creates a dialog owned by owner, hooks the one report
        // handler into that dialog's OnClose, and shows it.
        auto open = [&] {
            result = -1;
            calls = 0;
            TObjectDialog *d = MakeDialog(kind, &owner);
            auto report = [&result, &calls](TObjectDialog *x) {
                result = x->ModalResult();
                ++calls;
            };
            if (auto *w = dynamic_cast<TFormAddWaypoint *>(d))
                w->OnClose = report;
            else if (auto *s = dynamic_cast<TFormShape *>(d))
                s->OnClose = report;
            else
                static_cast<TFormSpecial *>(d)->OnClose = report;
            d->show();
            return QPointer<TObjectDialog>(d);
        };
        QPointer<TObjectDialog> d = open();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        // Typed input exists, yet Cancel asks nothing and gives mrCancel.
        QTest::keyClicks(NameEdit(d), QStringLiteral("abc"));
        d->FBtnCancel->click();
        QCOMPARE(result, mrCancel);
        QCOMPARE(calls, 1);
        QTRY_VERIFY(d.isNull());

        d = open();
        // After a fresh open nothing has been typed, so the plain close asks nothing and gives
        // mrNone.
        d->close();   // nothing typed: no question
        QVERIFY(script.shown.isEmpty());
        QCOMPARE(result, mrNone);
        QCOMPARE(calls, 1);
        QTRY_VERIFY(d.isNull());

        d = open();
        QTest::keyClicks(NameEdit(d), QStringLiteral("H-210"));
        // One scripted "No" refuses the close: the dialog stays open with its text, and OnClose is
        // not called.
        script.answers = {Dialogs::Answer::No};
        d->close();
        QCOMPARE(script.texts(QStringLiteral("confirm")), QStringList{TObjectDialog::LoseInputQuestion()});
        QVERIFY(d && d->isVisible());
        QCOMPARE(NameEdit(d)->text(), QStringLiteral("H-210"));
        QCOMPARE(calls, 0);
        // A second question is recorded, and this time the dialog closes with mrNone.
        QTest::keyClick(d, Qt::Key_Escape);   // Esc is a close too
        QCOMPARE(script.shown.size(), 2);
        QCOMPARE(result, mrNone);
        QCOMPARE(calls, 1);
        QTRY_VERIFY(d.isNull());

        d = open();
        QTest::keyClicks(NameEdit(d), QStringLiteral("x"));
        // The owner is hidden while input is present, yet no new question is recorded: the dialog
        // closes with it.
        owner.hide();   // the map window closes
        QCOMPARE(script.shown.size(), 2);
        QCOMPARE(result, mrNone);
        QCOMPARE(calls, 1);
        QTRY_VERIFY(d.isNull());
    }

    // A vertex row typed into and then removed is no typed input any more.
    void removedRowIsNotTypedInput()
    {
        Dialogs::DialogScript script;
        auto *f = new TFormSpecial;
        QPointer<TFormSpecial> guard = f;
        // Text is typed into a row and the row is then deleted, so the close that follows must ask
        // nothing.
        f->FPointEdits[0].Lat->setText(QStringLiteral("54.1"));
        f->FPointEdits[0].Delete->click();
        f->close();
        QVERIFY(script.shown.isEmpty());
        QTRY_VERIFY(guard.isNull());
    }

    // A dialog opens over the middle of its owner's window.
    void centredOverOwner()
    {
        QWidget owner;
        // The owner is placed away from the screen origin, so the centring is checked relative to
        // the owner and not to the screen.
        owner.setGeometry(200, 150, 410, 650);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        TObjectDialog *d = MakeDialog(dkShape, &owner);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        const QPoint gap = d->frameGeometry().center() - owner.frameGeometry().center();
        // The two frame centres may differ by at most 4 px in x and y together.
        QVERIFY2(gap.manhattanLength() <= 4, qPrintable(QStringLiteral("%1,%2").arg(gap.x()).arg(gap.y())));
        delete d;
    }

    // ---- a small touch screen -----------------------------------------------------------------

    // At 360 and 410 px wide nothing sticks out sideways, what is tapped is at least 44 px, no text
    // is under 11 px and the vertex row keeps its delete button in view.
    void fitsSmallScreens_data()
    {
        QTest::addColumn<int>("kind");
        // Two phone sizes times five variants. special is read only for the tactical-object
        // dialog.
        QTest::addColumn<int>("special");   // the type chosen in the tactical-object dialog
        QTest::addColumn<QSize>("size");
        for (const QSize &s : {QSize(360, 640), QSize(410, 650)}) {
            const QString at = QStringLiteral(" %1x%2").arg(s.width()).arg(s.height());
            QTest::newRow(qPrintable("waypoint" + at)) << int(dkWaypoint) << 0 << s;
            QTest::newRow(qPrintable("shape" + at)) << int(dkShape) << 0 << s;
            QTest::newRow(qPrintable("zone" + at)) << int(dkSpecial) << int(stZone) << s;
            QTest::newRow(qPrintable("ray" + at)) << int(dkSpecial) << int(stRay) << s;
            QTest::newRow(qPrintable("sector" + at)) << int(dkSpecial) << int(stSector) << s;
        }
    }
    void fitsSmallScreens()
    {
        QFETCH(int, kind);
        QFETCH(int, special);
        QFETCH(QSize, size);
        // Never closed here, so the dialog does not free itself, and the unique_ptr owns it.
        std::unique_ptr<TObjectDialog> d(MakeDialog(kind));
        if (auto *f = dynamic_cast<TFormSpecial *>(d.get()))
            f->FCBoxType->setCurrentIndex(special);
        d->resize(size);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        QCoreApplication::processEvents();
        QWidget *vp = d->FScrollBox->viewport();
        // The scroll area's inner form must fit the viewport's width, so there is never sideways
        // scrolling.
        QVERIFY2(d->FScrollBox->widget()->width() <= vp->width(),
                 qPrintable(QStringLiteral("the form is %1 px wide in %2").arg(d->FScrollBox->widget()->width()).arg(vp->width())));
        for (QWidget *w : d->findChildren<QWidget *>()) {
            // Hidden widgets and parentless ones are skipped.
            if (!w->isVisible() || w->parentWidget() == nullptr)
                continue;
            // Line edits, combo boxes, push buttons and checkboxes count as tap targets. Each must
            // be at least kMinTargetPx both high and wide.
            const bool tapped = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
                                || qobject_cast<QPushButton *>(w) || qobject_cast<QCheckBox *>(w);
            if (tapped)
                QVERIFY2(w->height() >= TouchScroll::kMinTargetPx && w->width() >= TouchScroll::kMinTargetPx,
                         qPrintable(w->metaObject()->className() + QStringLiteral(" ") + QString::number(w->height())));
            if (tapped || qobject_cast<QLabel *>(w))
                QVERIFY2(QFontInfo(w->font()).pixelSize() >= TouchScroll::kMinTextPx, w->metaObject()->className());
            // Only widgets inside the scroll viewport are checked. Their right edge, mapped into
            // viewport coordinates, must lie within the viewport.
            if (vp->isAncestorOf(w)) {
                const QRect r(w->mapTo(vp, QPoint(0, 0)), w->size());
                QVERIFY2(r.right() < vp->width(), qPrintable(w->metaObject()->className() + QStringLiteral(" ends at ")
                                                             + QString::number(r.right())));
            }
            // A label must either wrap or have room for its whole text at its size hint.
            if (auto *l = qobject_cast<QLabel *>(w))
                QVERIFY2(l->wordWrap() || l->sizeHint().width() <= l->width(), qPrintable(l->text() + " is cut"));
        }
        if (auto *f = dynamic_cast<TFormSpecial *>(d.get()); f && f->FCbInfinite->isVisible()) {
            // Among these rows, the box shows only for the ray. It starts ticked, so one click on
            // its label must untick it.
            QTest::mouseClick(f->FLblInfinite, Qt::LeftButton);   // its text ticks it too
            QTRY_VERIFY(!f->FCbInfinite->isChecked());
        }
    }

    // Turning the wheel over a list the user has not entered scrolls the form and keeps the choice.
    void wheelLeavesChoices()
    {
        TFormSpecial f;
        // 360 × 640 makes the form taller than the window, so there is room to scroll.
        f.resize(360, 640);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QComboBox *c = f.FCBoxType;
        QVERIFY(!c->hasFocus());
        const QPoint at = c->rect().center();
        // One wheel notch down (an angle delta of −120), sent straight to the combo box, which has
        // no focus.
        QWheelEvent we(at, c->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(c, &we);
        // The choice stays on the zone while the form's scroll bar moves, so the wheel event went
        // on to the scroll area.
        QCOMPARE(c->currentIndex(), int(stZone));
        QVERIFY(f.FScrollBox->verticalScrollBar()->value() > 0);
    }

    // On a 360 × 640 screen the tactical-object dialog scrolls under a finger drawn upwards.
    void swipeScrolls()
    {
        TFormSpecial f;
        f.resize(360, 640);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QScrollBar *bar = f.FScrollBox->verticalScrollBar();
        // The content must be more than 200 px taller than the viewport at this size.
        QTRY_VERIFY(bar->maximum() > 200);
        QCOMPARE(bar->value(), 0);
        QWidget *vp = f.FScrollBox->viewport();
        // The swipe starts 30 px above the viewport's bottom and moves 300 px up. At least 80 px
        // of scrolling is expected.
        const QPoint from(vp->width() / 2, vp->height() - 30);
        TestSupport::swipe(vp, from, from - QPoint(0, 300));
        QTRY_VERIFY2(bar->value() >= 80, qPrintable(QString::number(bar->value())));
    }

    // The vertex list inside it scrolls under a finger of its own.
    void swipeScrollsVertexRows()
    {
        TFormSpecial f;
        f.resize(410, 650);
        // Six added rows plus the two initial ones make eight.
        for (int i = 0; i < 6; ++i)
            f.BtnAddPointClick();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The vertex area is brought into view so that the swipe lands inside it.
        f.FScrollBox->ensureWidgetVisible(f.FVertScrollBox, 0, 0);
        QScrollBar *bar = f.FVertScrollBox->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 200);
        QCOMPARE(bar->value(), 0);
        QWidget *vp = f.FVertScrollBox->viewport();
        const QPoint from(20, vp->height() - 20);   // over a row's "Lat:"
        TestSupport::swipe(vp, from, from - QPoint(0, 150));
        QTRY_VERIFY2(bar->value() >= 60, qPrintable(QString::number(bar->value())));
        // The swipe starts over a row's controls. Eight rows afterwards show that it deleted none.
        QCOMPARE(f.FPointPanels.size(), 8);   // the swipe deleted nothing
    }
};

KV_TEST_MAIN(TestMapDialogs)
#include "tst_mapdialogs.moc"
