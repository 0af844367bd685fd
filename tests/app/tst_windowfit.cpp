// Every top-level window opened the way the application opens it, on the screen the run is given
// (CTest runs this three times on faked screens, see CMakeLists.txt): the whole window, frame
// included, lies inside the screen's available area, its client area keeps the design size
// wherever that fits, and every button, field and drop-down list is inside the window (inside
// the width of the box it scrolls in) and tall enough for a finger.
#include "SilentSensor.h"
#include "AppPaths.h"
#include "FormDesign.h"
#include "ServiceUrls.h"
#include "TouchScroll.h"
#include "algoritm.h"
#include "map.h"
#include "seting.h"
#include "uMainForm.h"
#include "uPointsManager.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QtTest>

using TOpen = std::function<QWidget *(TMainForm &)>;
Q_DECLARE_METATYPE(TOpen)

namespace {

// The window shown last that was not there before AOpen ran.
QWidget *NewWindow(const std::function<void()> &AOpen)
{
    const QWidgetList before = QApplication::topLevelWidgets();
    AOpen();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!before.contains(w) && w->isVisible())
            return w;
    return nullptr;
}

QWidget *FromMenu(TMainForm &AMenu, QPushButton *AButton)
{
    AButton->click();
    return AMenu.childForm();
}

Tmaps *MapFromMenu(TMainForm &AMenu)
{
    auto *map = qobject_cast<Tmaps *>(FromMenu(AMenu, AMenu.btn_map));
    if (map)
        map->FMapControl->SetCacheMode(cmCacheOnly);
    return map;
}

QWidget *FromMap(TMainForm &AMenu, TContextMenuItem AItem)
{
    Tmaps *map = MapFromMenu(AMenu);
    return map ? NewWindow([&] { map->ContextMenuItemClick(nullptr, AItem, TGeoPoint{55.7558, 37.6176}); }) : nullptr;
}

Talgoritms *AssessmentFromMenu(TMainForm &AMenu)
{
    return qobject_cast<Talgoritms *>(FromMenu(AMenu, AMenu.btn_algoritm));
}

// The assessment window with a post and a target chosen, and what AClick opens from it.
QWidget *FromAssessment(TMainForm &AMenu, void (Talgoritms::*AClick)())
{
    Talgoritms *w = AssessmentFromMenu(AMenu);
    if (!w)
        return nullptr;
    for (const TPointRecord &p : TPointsManager::GetInstance().GetAllPoints())
        (p.PointType == ptKNP ? w->FSelectedKNPIDs : w->FSelectedTargetIDs) = {p.ID};
    return NewWindow([&] { (w->*AClick)(); });
}

// Where a control is out of reach or too small to be tapped; empty when all is well.
QStringList Faults(QWidget *AWindow)
{
    QStringList faults;
    const QList<QWidget *> all = AWindow->findChildren<QWidget *>();
    for (QWidget *c : all) {
        const bool control = qobject_cast<QAbstractButton *>(c) || qobject_cast<QComboBox *>(c)
                             || (qobject_cast<QLineEdit *>(c) && !qobject_cast<QComboBox *>(c->parentWidget())
                                 && !qobject_cast<QAbstractSpinBox *>(c->parentWidget()));
        if (!control || !c->isVisibleTo(AWindow) || c->window() != AWindow)
            continue;
        const QString name = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(c->metaObject()->className()),
                                                               c->objectName().isEmpty() ? c->property("text").toString() : c->objectName());
        if (c->height() < TouchScroll::kMinTargetPx)
            faults << QStringLiteral("%1 is %2 px high").arg(name).arg(c->height());
        // in a scroll box it only has to be within the box's width: the box scrolls up and down
        QRect bounds = AWindow->rect();
        QPoint at = c->mapTo(AWindow, QPoint(0, 0));
        QScrollArea *box = nullptr;   // the outermost: a box inside it may be scrolled out of view
        for (QWidget *p = c->parentWidget(); p && p != AWindow; p = p->parentWidget())
            if (auto *b = qobject_cast<QScrollArea *>(p))
                box = b;
        if (box) {
            const QRect view(box->viewport()->mapTo(AWindow, QPoint(0, 0)), box->viewport()->size());
            if (!AWindow->rect().contains(view))
                faults << QStringLiteral("the scroll box around %1 is outside the window").arg(name);
            bounds = QRect(view.left(), at.y(), view.width(), c->height());
        }
        if (!bounds.contains(QRect(at, c->size())))
            faults << QStringLiteral("%1 at %2,%3 %4×%5 is outside %6,%7 %8×%9")
                          .arg(name).arg(at.x()).arg(at.y()).arg(c->width()).arg(c->height())
                          .arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height());
    }
    return faults;
}

} // namespace

class TestWindowFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // what the application's start sets, with a location source that stays silent
        TMainForm::MapFormFactory = [] { return maps() ? static_cast<QWidget *>(maps()) : new Tmaps(nullptr, TestSupport::silentSensor()); };
        TMainForm::AssessmentFormFactory = [] { return new Talgoritms; };
        TMainForm::SettingsFormFactory = [] { return new Tsettings; };
        // the windows that ask the network ask a closed port
        for (int s = 0; s < ServiceUrls::ServiceCount; ++s)
            ServiceUrls::setBase(ServiceUrls::Service(s), QStringLiteral("http://127.0.0.1:9"));
        TPointsManager &points = TPointsManager::GetInstance();
        points.SetFileName(AppPaths::documentsFile(QStringLiteral("points.json")));
        points.ClearPoints();
        for (const auto &[type, name] : {std::pair{ptKNP, "КНП-1"}, std::pair{ptTarget, "Цель 101"}}) {
            TPointRecord p;
            p.PointType = type;
            p.Name = QString::fromUtf8(name);
            p.X = 6070500;
            p.Y = 7416800;
            points.AddPoint(p);
        }
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        qInfo("screen %d×%d", avail.width(), avail.height());
    }

    void cleanup()
    {
        // the dialogs before the windows that own them: an owner going away closes its dialogs;
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->parentWidget())
                windows.prepend(w);
            else
                windows.append(w);
        // hidden first, as the application hides a window before it frees it
        for (const QPointer<QWidget> &w : windows)
            if (w)
                w->hide();
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
    }

    void windows_data()
    {
        QTest::addColumn<QSize>("design");
        QTest::addColumn<TOpen>("open");
        QTest::newRow("main menu") << kFormDesignSize << TOpen([](TMainForm &m) { return &m; });
        QTest::newRow("help") << kFormDesignSize << TOpen([](TMainForm &m) { return FromMenu(m, m.btn_FAQ); });
        for (int tab = 0; tab < 5; ++tab)
            QTest::addRow("settings, tab %d", tab + 1) << kFormDesignSize << TOpen([tab](TMainForm &m) -> QWidget * {
                auto *w = qobject_cast<Tsettings *>(FromMenu(m, m.btn_seting));
                if (w)
                    w->tbc1->setCurrentIndex(tab);
                return w;
            });
        QTest::newRow("tasks") << kFormDesignSize << TOpen([](TMainForm &m) { return FromMenu(m, m.btn_doing); });
        QTest::newRow("assessment") << QSize(400, 600) << TOpen([](TMainForm &m) { return AssessmentFromMenu(m); });
        QTest::newRow("assessment: points") << QSize(350, 500)
                                            << TOpen([](TMainForm &m) { return FromAssessment(m, &Talgoritms::btnKNPSelectClick); });
        QTest::newRow("assessment: polar") << QSize(350, 340)
                                           << TOpen([](TMainForm &m) { return FromAssessment(m, &Talgoritms::btnTargetPolarClick); });
        QTest::newRow("assessment: info") << QSize(400, 500)
                                          << TOpen([](TMainForm &m) { return FromAssessment(m, &Talgoritms::btnInfoClick); });
        QTest::newRow("assessment: polygon") << QSize(480, 520)
                                             << TOpen([](TMainForm &m) { return FromAssessment(m, &Talgoritms::CreatePolygonClick); });
        QTest::newRow("assessment: report") << QSize(500, 600)
                                            << TOpen([](TMainForm &m) { return FromAssessment(m, &Talgoritms::ReportClick); });
        QTest::newRow("assessment: burst") << QSize(440, 1000)
                                           << TOpen([](TMainForm &m) { return FromAssessment(m, &Talgoritms::btnBreakClick); });
        QTest::newRow("map") << QSize(400, 600) << TOpen([](TMainForm &m) { return MapFromMenu(m); });
        QTest::newRow("map: objects") << QSize(520, 620) << TOpen([](TMainForm &m) -> QWidget * {
            Tmaps *map = MapFromMenu(m);
            return map ? NewWindow([map] { map->BtnObjectsClick(); }) : nullptr;
        });
        QTest::newRow("map: astronomy") << QSize(420, 580) << TOpen([](TMainForm &m) { return FromMap(m, cmAstronomy); });
        QTest::newRow("map: area download") << kFormDesignSize << TOpen([](TMainForm &m) { return FromMap(m, cmDownloadArea); });
        QTest::newRow("map: waypoint") << QSize(400, 600) << TOpen([](TMainForm &m) { return FromMap(m, cmAddWaypoint); });
        QTest::newRow("map: shape") << QSize(400, 550) << TOpen([](TMainForm &m) { return FromMap(m, cmDrawShape); });
        QTest::newRow("map: special") << QSize(480, 700) << TOpen([](TMainForm &m) { return FromMap(m, cmDrawSpecial); });
    }

    void windows()
    {
        QFETCH(QSize, design);
        QFETCH(TOpen, open);
        auto *menu = new TMainForm;
        menu->show();
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QWidget *w = open(*menu);
        QVERIFY(w);
        QVERIFY(w->isWindow());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCoreApplication::processEvents();   // the layouts of what was switched on in it

        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = w->frameGeometry();
        QVERIFY2(avail.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3×%4 outside the screen %5×%6")
                                                        .arg(frame.x()).arg(frame.y()).arg(frame.width())
                                                        .arg(frame.height()).arg(avail.width()).arg(avail.height())));
        const QMargins margins(w->geometry().left() - frame.left(), w->geometry().top() - frame.top(),
                               frame.right() - w->geometry().right(), frame.bottom() - w->geometry().bottom());
        qInfo("%d×%d at %d,%d", w->width(), w->height(), w->x(), w->y());
        QCOMPARE(w->size(), design.boundedTo(avail.size().shrunkBy(margins)));

        const QStringList faults = Faults(w);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
