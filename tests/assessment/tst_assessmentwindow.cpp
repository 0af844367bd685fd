// The assessment window: points chosen through the check-box dialogs (each dialog with its own
// list), the zone check and fix, new and polar points with numbers as typed, quick information,
// the burst entered and found in the grid, the results' buttons, the full-data file at creation
// and on "📂 Загрузить всё", closing with open dialogs, and the window on a touch screen.
#include "AppPaths.h"
#include "AppStyles.h"
#include "Dialogs.h"
#include "Numbers.h"
#include "TestSupport.h"
#include "TouchScroll.h"
#include "algoritm.h"
#include "ServiceUrls.h"
#include "map.h"
#include "uBurstDialog.h"
#include "uGisCalc.h"
#include "uZoneConvert42.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using Dialogs::Answer;

namespace {

TPointRecord Pt(const char *name, TPointType type, double x, double y, double h = 100)
{
    TPointRecord p;
    p.Name = QString::fromUtf8(name);
    p.PointType = type;
    p.X = x;
    p.Y = y;
    p.Height = h;
    return p;
}

TPointsManager &PM() { return TPointsManager::GetInstance(); }

// Ticks the items of an open selection dialog whose texts start with the given names, then "OK".
void Tick(TSelectionForm *form, const QStringList &names)
{
    QListWidget *list = form->FSelectionListBox;
    for (const QString &name : names) {
        bool found = false;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(name + QStringLiteral(" ("))) {
                const QRect r = list->visualItemRect(list->item(i));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
                found = true;
            }
        QVERIFY2(found, qPrintable(name));
    }
}

QStringList Items(const QComboBox *c)
{
    QStringList s;
    for (int i = 0; i < c->count(); ++i)
        s << c->itemText(i);
    return s;
}

QStringList Headers(const QTableWidget *t)
{
    QStringList s;
    for (int c = 0; c < t->columnCount(); ++c)
        s << t->horizontalHeaderItem(c)->text();
    return s;
}

void settle(QWidget *viewport)
{
    if (QScroller *s = QScroller::scroller(viewport))
        QTRY_VERIFY_WITH_TIMEOUT(s->state() == QScroller::Inactive, 5000);
    QCoreApplication::processEvents();
}

} // namespace

class TestAssessmentWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir FDir;

private slots:
    void initTestCase()
    {
        // the map window opened by these tests asks a closed port for its tiles
        for (int s = ServiceUrls::TileOsm; s <= ServiceUrls::TileOpenMapSurfer; ++s)
            ServiceUrls::setBase(ServiceUrls::Service(s), QStringLiteral("http://127.0.0.1:9"));
    }
    void cleanup() { delete maps(); }

    void init()
    {
        const QFileInfo full(Results::FullDataFileName());
        for (const QString &f : QDir(full.path()).entryList({full.fileName() + QStringLiteral("*")}, QDir::Files))
            QFile::remove(full.path() + QLatin1Char('/') + f);
        QFile::remove(Results::AutosaveFileName());
        PM().SetFileName(FDir.filePath(QStringLiteral("points.json")));
        PM().ClearPoints();
        qApp->setStyleSheet(QString());
    }

    // The whole path of a control-group chief: a post, a position and a target ticked in their
    // dialogs, a burst entered in the burst dialog, the row in the grid and in the file.
    void selectBurstAndFindRow()
    {
        Dialogs::DialogScript script;
        const std::int32_t knp = PM().AddPoint(Pt("КНП-1", ptKNP, 6000000, 5500000, 150));
        const std::int32_t op = PM().AddPoint(Pt("ОП-1", ptOP, 5995000, 5500000, 120));
        const std::int32_t target = PM().AddPoint(Pt("Цель-1", ptTarget, 6005000, 5500000, 170));
        PM().AddPoint(Pt("Цель-2", ptTarget, 6006000, 5501000, 170));
        Talgoritms w;
        w.show();
        QCOMPARE(w.lblKNPSelected->text(), QStringLiteral("Не выбрано"));

        w.btnKNPSelect->click();
        QVERIFY(w.FSelectionForm);
        QCOMPARE(w.FSelectionForm->FSelectionListBox->item(0)->text(), QStringLiteral("КНП-1 (X=6000000, Y=5500000, H=150)"));
        Tick(w.FSelectionForm, {QStringLiteral("КНП-1")});
        w.FSelectionForm->btnOK->click();
        w.btnOPSelect->click();
        Tick(w.FSelectionForm, {QStringLiteral("ОП-1")});
        w.FSelectionForm->btnOK->click();
        w.btnTargetSelect->click();
        QCOMPARE(w.FSelectionForm->FSelectionListBox->count(), 2);
        Tick(w.FSelectionForm, {QStringLiteral("Цель-1")});
        w.FSelectionForm->btnOK->click();
        QCOMPARE(w.FSelectedKNPIDs, TIDList{knp});
        QCOMPARE(w.FSelectedOPIDs, TIDList{op});
        QCOMPARE(w.FSelectedTargetIDs, TIDList{target});
        QCOMPARE(w.lblTargetSelected->text(), QStringLiteral("Цель-1"));
        QVERIFY(script.texts(QStringLiteral("confirm")).isEmpty());   // one zone: no question

        w.btnBreak->click();
        QVERIFY(w.FBreakForm);
        TBreakForm *f = w.FBreakForm;
        f->FBreakNameEdit->setText(QStringLiteral("Р-1"));
        f->FBreakKNP->setCurrentIndex(1);
        f->FBreakOP->setCurrentIndex(1);
        f->FBreakDistEdit->setText(QStringLiteral("5100,5"));   // a comma, as typed in the field
        f->FBreakAngleEdit->setText(QStringLiteral("0"));
        f->btnSolve->click();

        QCOMPARE(w.ResultData().size(), 1);
        QCOMPARE(w.FResultGrid->rowCount(), 1);
        const QStringList headers = Headers(w.FResultGrid);
        QVERIFY(headers.contains(QStringLiteral("Название разрыва")));
        QVERIFY(headers.contains(QStringLiteral("Отклонение Д")));
        const int name = int(headers.indexOf(QStringLiteral("Название разрыва")));
        QCOMPARE(w.FResultGrid->item(0, name)->text(), QStringLiteral("Р-1"));
        const int dev = int(headers.indexOf(QStringLiteral("Отклонение Д")));
        QCOMPARE(w.FResultGrid->item(0, dev)->text(), RowValue(w.ResultData().first(), QStringLiteral("Отклонение Д")));
        // burst 100.5 m beyond the target
        QVERIFY2(w.FResultGrid->item(0, dev)->text().startsWith(QStringLiteral("+100")), qPrintable(w.FResultGrid->item(0, dev)->text()));

        // every change is in the full-data file at once
        TFullData data;
        QString error;
        QVERIFY(Results::LoadFullData(Results::FullDataFileName(), data, error));
        QCOMPARE(data.ResultData, w.ResultData());
        QCOMPARE(data.SelectedIDs, w.Selected());
        QCOMPARE(Results::ReadSelection(Results::AutosaveFileName()), w.Selected());
    }

    // Two selection dialogs open at once: "OK" in the first changes only its own list.
    void dialogsKeepTheirOwnLists()
    {
        Dialogs::DialogScript script;
        const std::int32_t knp = PM().AddPoint(Pt("КНП-1", ptKNP, 6000000, 5500000));
        const std::int32_t op = PM().AddPoint(Pt("ОП-1", ptOP, 5995000, 5500000));
        Talgoritms w;
        w.show();
        w.btnKNPSelect->click();
        QPointer<TSelectionForm> posts = w.FSelectionForm;
        w.btnOPSelect->click();
        QPointer<TSelectionForm> positions = w.FSelectionForm;
        QVERIFY(posts && positions && posts != positions);
        Tick(posts, {QStringLiteral("КНП-1")});
        Tick(positions, {QStringLiteral("ОП-1")});
        posts->btnOK->click();
        QCOMPARE(w.FSelectedKNPIDs, TIDList{knp});
        QVERIFY(w.FSelectedOPIDs.isEmpty());
        QVERIFY(positions);
        positions->btnOK->click();
        QCOMPARE(w.FSelectedOPIDs, TIDList{op});
        QCOMPARE(w.FSelectedKNPIDs, TIDList{knp});

        // "Отмена" changes nothing; an empty database gives an empty list
        w.btnTargetSelect->click();
        QCOMPARE(w.FSelectionForm->FSelectionListBox->count(), 0);
        w.FSelectionForm->btnOK->click();
        QCOMPARE(w.lblTargetSelected->text(), QStringLiteral("Не выбрано"));
        w.btnKNPSelect->click();
        Tick(w.FSelectionForm, {QStringLiteral("КНП-1")});   // unticks
        w.FSelectionForm->btnCancel->click();
        QCOMPARE(w.FSelectedKNPIDs, TIDList{knp});
    }

    // Posts in zones 4 and 5 with a position chosen: the question names zone 4; the answer picks
    // the zone, and only the points of the other zone get a copy there.
    void zoneFix_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("refused");
        QTest::newRow("5") << QStringLiteral("5") << 1 << false;
        QTest::newRow("4") << QStringLiteral("4") << 1 << false;
        QTest::newRow("0") << QStringLiteral("0") << 0 << true;
        QTest::newRow("61") << QStringLiteral("61") << 0 << true;
        QTest::newRow("not a whole number") << QStringLiteral("4,5") << 0 << true;
    }
    void zoneFix()
    {
        QFETCH(QString, answer);
        QFETCH(int, copies);
        QFETCH(bool, refused);
        Dialogs::DialogScript script;
        script.inputs = {answer};
        // 300 km east of zone 4's meridian (21°) and 200 km west of zone 5's (27°), both near 54° N
        const std::int32_t west = PM().AddPoint(Pt("КНП-З", ptKNP, 6000000, 4800000, 150));
        const std::int32_t east = PM().AddPoint(Pt("КНП-В", ptKNP, 6000000, 5300000, 160));
        PM().AddPoint(Pt("ОП-1", ptOP, 5990000, 5310000));
        Talgoritms w;
        w.FSelectedOPIDs = {3};
        w.btnKNPSelectClick();
        Tick(w.FSelectionForm, {QStringLiteral("КНП-З"), QStringLiteral("КНП-В")});
        w.FSelectionForm->btnOK->click();
        QCOMPARE(script.texts(QStringLiteral("confirm")),
                 QStringList{QStringLiteral("Точки находятся в разных зонах (например, 4). Привести их к одной зоне?")});
        QCOMPARE(script.texts(QStringLiteral("input")), QStringList{QStringLiteral("Введите номер зоны (1-60):")});
        QCOMPARE(script.shown.at(1).input, Dialogs::InputKind::Number);   // the keyboard offers digits
        QCOMPARE(PM().GetAllPoints().size(), 3 + copies);
        QCOMPARE(w.FSelectedKNPIDs, (TIDList{west, east}));   // the copies are not selected
        if (refused) {
            QCOMPARE(script.texts(QStringLiteral("error")),
                     QStringList{QStringLiteral("Некорректный номер зоны. Допустимы значения от 1 до 60.")});
            return;
        }
        const int zone = answer.toInt();
        TPointRecord source;
        QVERIFY(PM().GetPointByID(zone == 5 ? west : east, source));
        const TPointRecord copy = PM().GetAllPoints().last();
        QCOMPARE(copy.Name, QStringLiteral("%1 (Zone %2)").arg(source.Name).arg(zone));
        QCOMPARE(copy.Zone, zone);
        QCOMPARE(copy.Height, source.Height);
        QCOMPARE(copy.PointType, ptKNP);
        // into the neighbouring zone this is exactly the geodesy's neighbour conversion
        double x2 = 0, y2 = 0;
        QVERIFY(ConvertToNeighbourZone(source.X, source.Y, zone == 5 ? 1 : 0, x2, y2));
        KV_COMPARE_NEAR(copy.X, x2, 1e-6);
        KV_COMPARE_NEAR(copy.Y, y2, 1e-6);
        // and it converts back onto the same ground within centimetres
        double B1 = 0, L1 = 0, B2 = 0, L2 = 0;
        PlaneToGeoGK(source.X, EastingInZone(source.Y, source.Zone), ZoneCentralMeridian(source.Zone), B1, L1);
        PlaneToGeoGK(copy.X, EastingInZone(copy.Y, zone), ZoneCentralMeridian(zone), B2, L2);
        KV_COMPARE_NEAR(B1 * 6378137, B2 * 6378137, 0.05);
        KV_COMPARE_NEAR(L1 * 6378137 * 0.6, L2 * 6378137 * 0.6, 0.05);
    }

    // Only posts chosen: the zones are never asked about.
    void onlyPostsNeverAsk()
    {
        Dialogs::DialogScript script;
        PM().AddPoint(Pt("КНП-З", ptKNP, 6000000, 4800000));
        PM().AddPoint(Pt("КНП-В", ptKNP, 6000000, 5300000));
        Talgoritms w;
        w.btnKNPSelectClick();
        Tick(w.FSelectionForm, {QStringLiteral("КНП-З"), QStringLiteral("КНП-В")});
        w.FSelectionForm->btnOK->click();
        QCOMPARE(w.FSelectedKNPIDs.size(), 2);
        QVERIFY(script.shown.isEmpty());
    }

    // The four questions of a new point: numbers as typed with a comma or grouped digits; an
    // answer that is not a number is asked again; a cancelled question abandons the point.
    void newPoint_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("h");
        QTest::newRow("comma") << QStringList{" КНП-7 ", "6065000,5", "4312345.25", "150,7"} << true << "КНП-7" << 6065000.5 << 4312345.25 << 150.7;
        QTest::newRow("grouped digits") << QStringList{"КНП-8", "6 065 000", "4 312 345,5", "-12"} << true << "КНП-8" << 6065000.0 << 4312345.5 << -12.0;
        // each answer that is not a number is refused and the same question comes again
        QTest::newRow("blank name, not numbers") << QStringList{"  ", "abc", "7", "", "1", "1e", "2"} << true << "Новая точка"
                                                 << 7.0 << 1.0 << 2.0;
        QTest::newRow("cancelled at Y") << QStringList{"КНП-9", "1"} << false << "" << 0.0 << 0.0 << 0.0;
    }
    void newPoint()
    {
        QFETCH(QStringList, inputs);
        QFETCH(bool, added);
        QFETCH(QString, name);
        Dialogs::DialogScript script;
        script.inputs = inputs;
        Talgoritms w;
        w.btnKNPAdd->click();
        QCOMPARE(script.texts(QStringLiteral("input")).first(), QStringLiteral("Название:"));
        // the name is text, the coordinates and the height are asked as numbers
        QList<Dialogs::InputKind> asked;
        for (const Dialogs::DialogScript::Shown &shown : script.shown)
            if (shown.kind == QLatin1String("input"))
                asked << shown.input;
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.first(), Dialogs::InputKind::Text);
        QCOMPARE(asked.count(Dialogs::InputKind::Number), asked.size() - 1);   // every question again after a refusal too
        QCOMPARE(PM().GetAllPoints().size(), added ? 1 : 0);
        if (!added)
            return;
        const TPointRecord p = PM().GetAllPoints().first();
        QCOMPARE(p.Name, name);
        QCOMPARE(p.PointType, ptKNP);
        QTEST(p.X, "x");
        QTEST(p.Y, "y");
        QTEST(p.Height, "h");
        QVERIFY(w.FSelectedKNPIDs.isEmpty());   // not selected
        TFullData data;
        QString error;
        QVERIFY(Results::LoadFullData(Results::FullDataFileName(), data, error));
        QCOMPARE(data.Points.size(), 1);
    }

    // A polar target from the first of two chosen posts; a blank name is built from the post's.
    void polarTarget()
    {
        Dialogs::DialogScript script;
        Talgoritms w;
        w.btnTargetPolar->click();
        QCOMPARE(script.lastText(), QStringLiteral("Сначала выберите хотя бы один КНП."));
        QVERIFY(!w.FPolarForm);

        const std::int32_t k1 = PM().AddPoint(Pt("КНП-1", ptKNP, 6000000, 5500000, 150));
        const std::int32_t k2 = PM().AddPoint(Pt("КНП-2", ptKNP, 6001000, 5500000, 140));
        w.FSelectedKNPIDs = {k1, k2};
        w.btnTargetPolar->click();
        QVERIFY(w.FPolarForm);
        QCOMPARE(Items(w.FPolarForm->FPolarCombo), (QStringList{"КНП-1", "КНП-2"}));
        QCOMPARE(w.FPolarForm->FPolarCombo->currentIndex(), 0);
        w.FPolarForm->FPolarDistEdit->setText(QStringLiteral("1250,5"));
        w.FPolarForm->FPolarAngleEdit->setText(QStringLiteral("1500"));
        QPointer<TPolarForm> form = w.FPolarForm;
        form->btnCalc->click();
        QTRY_VERIFY(!form);
        const TPointRecord t = PM().GetAllPoints().last();
        QCOMPARE(t.Name, QStringLiteral("Цель от КНП-1 (полярная)"));
        QCOMPARE(t.PointType, ptTarget);
        KV_COMPARE_NEAR(t.X, 6000000.0, 1e-6);
        KV_COMPARE_NEAR(t.Y, 5501250.5, 1e-6);
        QVERIFY(w.FSelectedTargetIDs.isEmpty());

        // a post deleted meanwhile
        w.btnTargetPolar->click();
        PM().DeletePoint(k1);
        w.FPolarForm->btnCalc->click();
        QCOMPARE(script.lastText(), QStringLiteral("Выбранный КНП не найден."));
        QVERIFY(w.FPolarForm->isVisible());
    }

    // An open map follows the window: a new point and a polar target show on it as database
    // points, without "show on map".
    void mapFollowsNewPoints()
    {
        // a map without what earlier maps of this run left in its files
        QFile::remove(AppPaths::documentsFile(QStringLiteral("Kelvora_autosave.json")));
        QFile::remove(AppPaths::documentsFile(QStringLiteral("Kelvora/user_objects.json")));
        Dialogs::DialogScript script;
        Talgoritms w;
        w.btnMap->click();
        Tmaps *map = maps();
        QVERIFY(map);
        const auto overlay = [map] {
            QStringList names;
            for (const auto &o : map->FMapControl->UserLayer()->GetObjects())
                if (o->Name().startsWith(QLatin1String("DB:")))
                    names << o->Name();
            return names;
        };
        QVERIFY(overlay().isEmpty());
        script.inputs = QStringList{"КНП-Север", "6 000 000", "5 500 000", "150"};
        w.btnKNPAdd->click();
        QTRY_COMPARE(overlay(), QStringList{QStringLiteral("DB: КНП-Север")});

        w.FSelectedKNPIDs = {PM().GetAllPoints().first().ID};
        w.btnTargetPolar->click();
        QVERIFY(w.FPolarForm);
        w.FPolarForm->FPolarNameEdit->setText(QStringLiteral("Цель 1"));
        w.FPolarForm->FPolarDistEdit->setText(QStringLiteral("2000"));
        w.FPolarForm->FPolarAngleEdit->setText(QStringLiteral("1500"));
        w.FPolarForm->btnCalc->click();
        QTRY_COMPARE(overlay(), (QStringList{QStringLiteral("DB: КНП-Север"), QStringLiteral("DB: Цель 1")}));
        QVERIFY(script.texts(QStringLiteral("error")).isEmpty());
    }

    // Quick information: distance and angle in mils from the chosen post and position.
    void quickInfo_data()
    {
        QTest::addColumn<double>("tx");
        QTest::addColumn<double>("ty");
        QTest::addColumn<double>("postX");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("east") << 6000000.0 << 5501000.0 << 6000000.0
                              << QStringList{"КНП -> Цель: дальность = 1000 м, угол = 1500.0 дел.", "ОП -> Цель: дальность = 5099 м, угол = 188.5 дел."};
        QTest::newRow("west") << 6000000.0 << 5499000.0 << 6000000.0
                              << QStringList{"КНП -> Цель: дальность = 1000 м, угол = 4500.0 дел.", "ОП -> Цель: дальность = 5099 м, угол = 5811.5 дел."};
        QTest::newRow("post at X 0") << 6000000.0 << 5499000.0 << 0.0
                                     << QStringList{"КНП не выбран.", "ОП -> Цель: дальность = 5099 м, угол = 5811.5 дел."};
    }
    void quickInfo()
    {
        QFETCH(double, tx);
        QFETCH(double, ty);
        QFETCH(double, postX);
        QFETCH(QStringList, lines);
        Talgoritms w;
        w.FSelectedKNPIDs = {PM().AddPoint(Pt("КНП-1", ptKNP, postX, 5500000))};
        w.FSelectedOPIDs = {PM().AddPoint(Pt("ОП-1", ptOP, 5995000, 5500000))};
        w.btnInfo->click();
        QVERIFY(w.FQuickInfoForm);
        w.FQuickInfoForm->SolveClick();
        QCOMPARE(w.FQuickInfoForm->FQuickInfoMemo->toPlainText(), QStringLiteral("Цель не выбрана."));
        w.FSelectedTargetIDs = {PM().AddPoint(Pt("Цель-1", ptTarget, tx, ty))};
        w.btnInfo->click();
        w.FQuickInfoForm->SolveClick();
        QCOMPARE(w.FQuickInfoForm->FQuickInfoMemo->toPlainText().split(QLatin1Char('\n')), lines);
    }

    void helpText()
    {
        const QString text = Talgoritms::HelpText();
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 63);
        QVERIFY(!text.endsWith(QLatin1Char('\n')));
        for (int n : {1, 3, 60, 63})
            QCOMPARE(lines[n - 1], QString(67, QChar(0x2550)));
        for (int n : {6, 15, 24, 36, 44, 53})
            QCOMPARE(lines[n - 1], QString(64, QChar(0x2500)));
        for (int n : {4, 13, 22, 34, 42, 51, 59})
            QVERIFY(lines[n - 1].isEmpty());
        QCOMPARE(lines[1], QStringLiteral("        СПРАВКА ПО КОНТРОЛЮ ОГНЯ АРТИЛЛЕРИИ (КПА, разделы 8,9,10)        "));
        QCOMPARE(lines[61], QStringLiteral("  артиллерийских воинских частей и подразделений (КПА).           "));
        Dialogs::DialogScript script;
        Talgoritms w;
        w.btnHelp->click();
        QCOMPARE(script.lastText(), text);
        w.btnMap->click();
        QVERIFY(maps() && maps()->isVisible());
        Tmaps *first = maps();
        w.btnMap->click();   // the one map window, shown again
        QCOMPARE(maps(), first);
    }

    // "📂 Загрузить всё": a missing or damaged file is an error and changes nothing; a good one
    // replaces points, results and selections.
    void loadAll()
    {
        Dialogs::DialogScript script;
        const std::int32_t keep = PM().AddPoint(Pt("КНП-1", ptKNP, 6000000, 5500000));
        Talgoritms w;
        w.FSelectedKNPIDs = {keep};
        QFile::remove(Results::FullDataFileName());
        w.btnLoadData->click();
        QCOMPARE(script.shown.last().kind, QStringLiteral("error"));
        QCOMPARE(script.lastText(), QStringLiteral("Файл данных не найден."));
        QCOMPARE(w.FSelectedKNPIDs, TIDList{keep});

        QVERIFY(TestSupport::writeRaw(Results::FullDataFileName(), "{\"Points\": [], \"ResultData\": []}"));
        w.btnLoadData->click();
        QCOMPARE(script.shown.last().kind, QStringLiteral("error"));
        QVERIFY2(script.lastText().startsWith(QStringLiteral("Файл данных повреждён: ")), qPrintable(script.lastText()));
        QCOMPARE(PM().GetAllPoints().size(), 1);
        QCOMPARE(w.FSelectedKNPIDs, TIDList{keep});

        // results cleared, then loaded back from the file written before
        TResultRow row{{QStringLiteral("Название разрыва"), QStringLiteral("Р-1")}, {QStringLiteral("Цель"), QStringLiteral("Ц")}};
        w.AddResult(row);
        w.FClearBtn->click();
        QCOMPARE(script.texts(QStringLiteral("confirm")).last(), QStringLiteral("Очистить все записи?"));
        QCOMPARE(w.FResultGrid->rowCount(), 0);
        QCOMPARE(w.FResultGrid->columnCount(), 2);   // the columns stay
        PM().AddPoint(Pt("ОП-9", ptOP, 1, 2));        // after the file was written
        w.btnLoadData->click();
        QCOMPARE(script.lastText(), QStringLiteral("Данные загружены."));
        QCOMPARE(w.ResultData(), TResultRows{row});
        QCOMPARE(w.FResultGrid->rowCount(), 1);
        QCOMPARE(PM().GetAllPoints().size(), 1);   // the file's points replace the database's
        QCOMPARE(w.FSelectedKNPIDs, TIDList{keep});
    }

    // A new window takes results and selections from the file, the points from the database; a
    // damaged file is reported and kept aside before anything overwrites it.
    void creationRestores()
    {
        Dialogs::DialogScript script;
        const std::int32_t k = PM().AddPoint(Pt("КНП-1", ptKNP, 6000000, 5500000));
        TResultRow row{{QStringLiteral("Название разрыва"), QStringLiteral("Р-1")}};
        {
            Talgoritms w;
            w.FSelectedKNPIDs = {k};
            w.AddResult(row);
        }
        TPointRecord renamed;
        QVERIFY(PM().GetPointByID(k, renamed));
        renamed.Name = QStringLiteral("КНП-новый");
        PM().UpdatePoint(renamed);
        {
            Talgoritms w;
            QCOMPARE(w.ResultData(), TResultRows{row});
            QCOMPARE(w.FSelectedKNPIDs, TIDList{k});
            QCOMPARE(w.lblKNPSelected->text(), QStringLiteral("КНП-новый"));
            QCOMPARE(w.FResultGrid->rowCount(), 1);
        }
        QVERIFY(script.shown.isEmpty());

        const QByteArray damaged = "{\"Points\": [ {\"ID\": 1 ";
        QVERIFY(TestSupport::writeRaw(Results::FullDataFileName(), damaged));
        {
            Talgoritms w;
            QTRY_COMPARE(script.texts(QStringLiteral("error")).size(), 1);
            QVERIFY(w.ResultData().isEmpty());
            w.AddResult(row);   // writes the file anew
        }
        const QStringList aside = QDir(QFileInfo(Results::FullDataFileName()).path())
                                      .entryList({QFileInfo(Results::FullDataFileName()).fileName() + QStringLiteral(".*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(TestSupport::readAll(QFileInfo(Results::FullDataFileName()).path() + QLatin1Char('/') + aside.first()), damaged);
        QFile::remove(QFileInfo(Results::FullDataFileName()).path() + QLatin1Char('/') + aside.first());
    }

    // Closing the window closes its dialogs; something typed in one of them asks first.
    void closingClosesDialogs()
    {
        Dialogs::DialogScript script;
        const std::int32_t k = PM().AddPoint(Pt("КНП-1", ptKNP, 6000000, 5500000));
        auto *w = new Talgoritms;
        w->FSelectedKNPIDs = {k};
        w->show();
        w->btnKNPSelect->click();
        w->btnTargetPolar->click();
        QPointer<TSelectionForm> selection = w->FSelectionForm;
        QPointer<TPolarForm> polar = w->FPolarForm;
        QTest::keyClicks(polar->FPolarDistEdit, QStringLiteral("5"));
        script.answers = {Answer::No};
        QVERIFY(!w->close());
        QCOMPARE(script.texts(QStringLiteral("confirm")).size(), 1);
        QVERIFY(polar && polar->isVisible());
        script.answers = {Answer::Yes};
        QVERIFY(w->close());
        QVERIFY(!polar || !polar->isVisible());
        QVERIFY(!selection || !selection->isVisible());
        delete w;
        QVERIFY(!polar && !selection);
    }

    // The polygon dialog: corners as typed (a comma too), a blank name from the time, corners
    // off the earth refused with what was typed kept.
    void polygonDialog_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("corners");   // x1, y1, … x4, y4
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("all zero") << QString() << QStringList(8, QStringLiteral("0")) << QStringLiteral("Полигон 14:05:09") << true;
        QTest::newRow("comma") << QStringLiteral(" Район 1 ")
                               << QStringList{"55,75", "37,61", "55.76", "37.62", "55.76", "37.60", "55.74", "37.60"}
                               << QStringLiteral("Район 1") << true;
        QTest::newRow("metres typed") << QStringLiteral("Р") << QStringList{"5432100", "7312450", "0", "0", "0", "0", "0", "0"}
                                      << QString() << false;
    }
    void polygonDialog()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, corners);
        QFETCH(QString, expectedName);
        QFETCH(bool, accepted);
        Dialogs::DialogScript script;
        Talgoritms w;
        w.FBtnCreatePolygon->click();
        QPointer<TPolygonDialog> d = w.FPolygonDialog;
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("Создание полигона (4 точки)"));
        d->Clock = [] { return QTime(14, 5, 9); };
        d->FEdtName->setText(name);
        for (int k = 0; k < 4; ++k) {
            d->FEdtX[k]->setText(corners[2 * k]);
            d->FEdtY[k]->setText(corners[2 * k + 1]);
        }
        d->FBtnOK->click();
        if (!accepted) {
            QCOMPARE(script.shown.size(), 1);
            QCOMPARE(script.shown.first().kind, QStringLiteral("error"));
            QVERIFY(d && d->isVisible());
            QCOMPARE(d->FEdtX[0]->text(), QStringLiteral("5432100"));
            QVERIFY(w.FPolygonList.empty());
            return;
        }
        QTRY_VERIFY(!d);
        QCOMPARE(int(w.FPolygonList.size()), 1);
        const TPolygonEntry &e = w.FPolygonList.front();
        QCOMPARE(e.Name, expectedName);
        QCOMPARE(e.Color, TAlphaColor(0xFF008000u));
        QVERIFY(e.Closed && e.Own);
        QCOMPARE(e.Points.size(), 4);
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(e.Points[k].Lat, Numbers::readTyped(corners[2 * k]).value());
            QCOMPARE(e.Points[k].Lon, Numbers::readTyped(corners[2 * k + 1]).value());
        }
        QCOMPARE(w.FPolygonGrid->rowCount(), 1);
        QCOMPARE(w.FPolygonGrid->item(0, 0)->text(), QStringLiteral("1"));
        QCOMPARE(w.FPolygonGrid->item(0, 1)->text(), expectedName);
        QCOMPARE(w.FPolygonGrid->item(0, 2)->text(), QStringLiteral("Полигон"));
        QCOMPARE(w.FPolygonGrid->item(0, 3)->text(), QStringLiteral("Точек: 4"));
    }

    // Polygons sent to the map: one map object each however often they are sent, listed again by
    // a new window, removed from the map with the list; one the map dropped meanwhile is neither
    // touched nor lost.
    void polygonsOnTheMap()
    {
        Dialogs::DialogScript script;
        auto polygon = [](const char *name, double lat) {
            auto p = std::make_unique<TUserPolygon>();
            p->SetName(QString::fromUtf8(name));
            p->SetPoints({{lat, 37.6}, {lat + 0.01, 37.6}, {lat + 0.01, 37.62}, {lat, 37.62}});
            return p;
        };
        {
            Talgoritms w;
            w.FBtnSendPolygons->click();
            QCOMPARE(script.lastText(), QStringLiteral("Нет полигонов для отправки."));
            QVERIFY(!maps());
            w.FBtnDeletePolygon->click();
            QCOMPARE(script.lastText(), QStringLiteral("Выберите полигон для удаления."));
            w.AddPolygon(polygon("П-1", 55.70));
            w.AddPolygon(polygon("П-2", 55.80));
            for (int round = 0; round < 2; ++round) {
                w.FBtnSendPolygons->click();
                QCOMPARE(script.lastText(), QStringLiteral("Отправлено 2 полигонов на карту."));
                QVERIFY(maps() && maps()->isVisible());
                QCOMPARE(maps()->GetPolygonObjects().size(), 2);
            }
            QVERIFY(!w.FPolygonList[0].Own && w.FPolygonList[0].OnMap == maps()->GetPolygonObjects().first());
        }
        QCOMPARE(maps()->GetPolygonObjects().size(), 2);   // closing the window leaves them on the map
        Talgoritms w;
        QCOMPARE(int(w.FPolygonList.size()), 2);
        QCOMPARE(w.FPolygonGrid->item(1, 1)->text(), QStringLiteral("П-2"));

        // the map drops П-1 by itself; deleting it from the list then touches nothing
        maps()->RemovePolygonObject(maps()->GetPolygonObjects().first());
        w.FPolygonGrid->selectRow(0);
        script.answers = {Answer::Yes};
        w.FBtnDeletePolygon->click();
        QCOMPARE(script.texts(QStringLiteral("confirm")).last(), QStringLiteral("Удалить выбранный полигон?"));
        QCOMPARE(int(w.FPolygonList.size()), 1);
        QCOMPARE(maps()->GetPolygonObjects().size(), 1);
        // П-2 dropped by the map is sent again from what the list remembers
        maps()->RemovePolygonObject(maps()->GetPolygonObjects().first());
        w.FBtnSendPolygons->click();
        QCOMPARE(maps()->GetPolygonObjects().size(), 1);
        QCOMPARE(maps()->GetPolygonObjects().first()->Name(), QStringLiteral("П-2"));
        // "Очистить" empties the list and the map
        script.answers = {Answer::Yes};
        w.FBtnClearPolygons->click();
        QCOMPARE(script.texts(QStringLiteral("confirm")).last(), QStringLiteral("Удалить все полигоны из списка и с карты?"));
        QVERIFY(w.FPolygonList.empty());
        QCOMPARE(w.FPolygonGrid->rowCount(), 0);
        QVERIFY(maps()->GetPolygonObjects().isEmpty());
    }

    // Exports through the window: the text file gets its extension and the headers line.
    void saveTableAsText()
    {
        Dialogs::DialogScript script;
        QTemporaryDir dir;
        script.answers = {Answer::Yes};
        script.files = {dir.filePath(QStringLiteral("таблица"))};
        Talgoritms w;
        w.AddResult({{QStringLiteral("Цель"), QStringLiteral("Ц;1")}, {QStringLiteral("Время"), QStringLiteral("10:00:00")}});
        w.AddResult({{QStringLiteral("Цель"), QStringLiteral("Ц<2>")}, {QStringLiteral("Время"), QStringLiteral("10:01:00")}});
        w.FSaveBtn->click();
        QCOMPARE(script.texts(QStringLiteral("confirm3")), QStringList{QStringLiteral("Выберите формат сохранения:")});
        QCOMPARE(script.lastText(), QStringLiteral("Таблица сохранена в файл: ") + dir.filePath(QStringLiteral("таблица.txt")));
        QCOMPARE(TestSupport::readAll(dir.filePath(QStringLiteral("таблица.txt"))),
                 QByteArray("\xEF\xBB\xBF") + QStringLiteral("Цель\tВремя\r\nЦ;1\t10:00:00\r\nЦ<2>\t10:01:00\r\n").toUtf8());
        w.FPrintBtn->click();
        QCOMPARE(script.lastText(), QStringLiteral("Печать поддерживается только на Android через системный диалог."));
        w.ClearResults();
        w.FSendBtn->click();
        QCOMPARE(script.lastText(), QStringLiteral("Нет данных для отправки."));
    }

    // Every window of the assessment opens at its design size, within the screen, in the middle
    // of the screen; "Отмена" closes a dialog without asking.
    void windowsOpenInTheMiddleOfTheScreen()
    {
        Dialogs::DialogScript script;
        const std::int32_t k = PM().AddPoint(Pt("КНП-1", ptKNP, 6000000, 5500000));
        const std::int32_t t = PM().AddPoint(Pt("Цель-1", ptTarget, 6005000, 5500000));
        Talgoritms w;
        w.show();   // as the application shows it: the window's own frame is known
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.FSelectedKNPIDs = {k};
        w.FSelectedTargetIDs = {t};
        w.btnKNPSelect->click();
        w.btnTargetPolar->click();
        w.btnInfo->click();
        w.FBtnCreatePolygon->click();
        w.btnBreak->click();
        w.FReportBtn->click();
        QPointer<TReportForm> report;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *r = qobject_cast<TReportForm *>(top))
                report = r;
        QVERIFY(report);
        const QRect screen = w.screen()->availableGeometry();
        const QList<std::pair<QWidget *, QSize>> windows{
            {&w, QSize(400, 600)}, {w.FSelectionForm, QSize(350, 500)}, {w.FPolarForm, QSize(350, 340)},
            {w.FQuickInfoForm, QSize(400, 500)}, {w.FPolygonDialog, QSize(480, 520)}, {w.FBreakForm, QSize(440, 1000)},
            {report, QSize(500, 600)}};
        for (const auto &[window, design] : windows) {
            QVERIFY(window);
            // a layout that needs a few pixels more than the design gets them
            QCOMPARE(window->size().boundedTo(design), design.boundedTo(screen.size()));
            const QPoint off = window->frameGeometry().center() - screen.center();
            QVERIFY2(qAbs(off.x()) <= 4 && qAbs(off.y()) <= 4, qPrintable(window->objectName()));
        }
        delete report;
        QPointer<TSelectionForm> selection = w.FSelectionForm;
        QPointer<TPolarForm> polar = w.FPolarForm;
        QPointer<TQuickInfoForm> info = w.FQuickInfoForm;
        for (TAlgoritmsDialog *d : {static_cast<TAlgoritmsDialog *>(selection), static_cast<TAlgoritmsDialog *>(polar),
                                    static_cast<TAlgoritmsDialog *>(info)})
            d->btnCancel->click();
        QTRY_VERIFY(!selection && !polar && !info);
        QVERIFY(script.texts(QStringLiteral("confirm")).isEmpty());
    }

    // On a touch screen: a swipe scrolls the window; buttons are a fingertip high and show their
    // whole captions at 360 and 410 px in every style; small captions stay readable.
    void touchAndStyles_data() { TestSupport::addStyleWidthRows(); }
    void touchAndStyles()
    {
        QFETCH(int, style);
        QFETCH(int, width);
        if (style > 0)
            QVERIFY(AppStyles::ApplyStyle(style));
        PM().AddPoint(Pt("КНП-1", ptKNP, 6000000, 5500000));
        Talgoritms w;
        w.FSelectedKNPIDs = {1};
        w.UpdateSelectedLabels();
        w.resize(width, 640);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        QWidget *content = w.FScrollBox->widget();
        for (QPushButton *b : content->findChildren<QPushButton *>()) {
            QVERIFY2(b->height() >= TouchScroll::kMinTargetPx, qPrintable(b->text()));
            QVERIFY2(b->sizeHint().width() <= b->width(),
                     qPrintable(QStringLiteral("%1: needs %2, has %3").arg(b->text()).arg(b->sizeHint().width()).arg(b->width())));
            QVERIFY2(b->mapTo(content, QPoint(b->width(), 0)).x() <= content->width(), qPrintable(b->text()));
        }
        for (QLabel *l : {w.lblWarning, w.lblKNPSelected, w.lblOPSelected}) {
            QVERIFY2(QFontInfo(l->font()).pixelSize() >= TouchScroll::kMinTextPx, qPrintable(l->text()));
            // drawn over what lies behind it (a grab of the label alone puts black behind its text)
            const QImage img = l->parentWidget()->grab(l->geometry()).toImage();
            const QColor back = TestSupport::dominantColour(img);
            double best = 1;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    best = std::max(best, TestSupport::contrastRatio(img.pixelColor(x, y), back));
            // what is chosen (nothing, here for the OP) is read at a glance: ordinary text contrast
            const double wanted = l == w.lblOPSelected ? 4.5 : 3.0;
            if (l == w.lblOPSelected)
                QCOMPARE(l->text(), QStringLiteral("Не выбрано"));
            QVERIFY2(best >= wanted, qPrintable(QStringLiteral("%1 on %2: %3").arg(l->text(), back.name()).arg(best)));
        }
        if (style != 0 || width != 360)
            return;
        // a finger drawn upwards over the groups scrolls the window
        QScrollBar *bar = w.FScrollBox->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QWidget *vp = w.FScrollBox->viewport();
        TestSupport::swipe(vp, QPoint(vp->width() / 2, 500), QPoint(vp->width() / 2, 100));
        settle(vp);
        QVERIFY(bar->value() > 0);
    }
};

KV_TEST_MAIN(TestAssessmentWindow)
#include "tst_assessmentwindow.moc"
