/*
 * Tests the object-manager window over a user-object layer. It covers import and export through
 * the window's buttons and through StartImport/StartExport, failed, cancelled and closed jobs,
 * lazily made row widgets, row actions, the window inside the map, and readability in every style.
 * Rig builds a layer and a window and wires the layer's callbacks into the window, and the helpers
 * build objects and check that the listed rows match the layer. init clears the documents folders
 * and the shared points manager before each test, and cleanup drops any stylesheet a style test
 * applied. Jobs run on a worker thread, so tests wait on waitIdle, and WorkerGate lets a test hold
 * a job at its start.
 */
#include "SilentSensor.h"
#include "TestSupport.h"
#include "AppPaths.h"
#include "AppStyles.h"
#include "Dialogs.h"
#include "JsonFile.h"
#include "map.h"
#include "uFormObjectManager.h"
#include "uGISFormats.h"
#include "uGeoFormats.h"
#include "uPointsManager.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNmeaPositionInfoSource>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <chrono>
#include <memory>
#include <thread>

using TestSupport::silentSensor;

namespace {

// Path of the saved user-objects file in the documents folder; okSavesObjects checks that it is
// written only by OK.
QString objectsFile() { return AppPaths::documentsFile(QStringLiteral("Kelvora/user_objects.json")); }

// Empties the documents folder and its subfolder, then points the shared points manager at a file
// there and clears it, so no files or points from an earlier test remain.
void cleanDocuments()
{
    for (const QString &dir : {AppPaths::documentsDir(), AppPaths::documentsDir() + QStringLiteral("/Kelvora")})
        TestSupport::cleanFolder(dir);
    TPointsManager::GetInstance().SetFileName(AppPaths::documentsFile(QStringLiteral("points.json")));
    TPointsManager::GetInstance().ClearPoints();
}

// Builds a named point at the given latitude and longitude, with a description made from the name.
std::unique_ptr<TUserPoint> makePoint(const QString &AName, double ALat, double ALon)
{
    auto p = std::make_unique<TUserPoint>();
    p->SetName(AName);
    p->SetDescription(QStringLiteral("описание ") + AName);
    p->SetPoint(TGeoPoint{ALat, ALon});
    return p;
}

// Builds a polygon when AClosed is set and a plain line otherwise, with points stepping 0.01 in
// latitude and 0.02 in longitude; with 3 points that gives (55, 37), (55.01, 37.02) and (55.02,
// 37.04).
std::unique_ptr<TUserLine> makeLine(const QString &AName, int APoints, bool AClosed)
{
    auto l = AClosed ? std::unique_ptr<TUserLine>(new TUserPolygon) : std::make_unique<TUserLine>();
    QList<TGeoPoint> pts;
    for (int i = 0; i < APoints; ++i)
        pts.append(TGeoPoint{55.0 + i * 0.01, 37.0 + i * 0.02});
    l->SetPoints(pts);
    l->SetClosed(AClosed);
    l->SetName(AName);
    return l;
}

// A layer of n points and the window over it, the layer's callbacks wired as the map window does.
struct Rig {
    TUserObjectManager layer;
    std::unique_ptr<TFormObjectManager> form;
    explicit Rig(int APoints = 0)
    {
        // Points sit 1e-4 apart and are named by index (point 3 at 50.0003, 30.0003), so tests can
        // find them by name and order.
        for (int i = 0; i < APoints; ++i)
            layer.Add(makePoint(QStringLiteral("Точка %1").arg(i), 50 + i * 1e-4, 30 + i * 1e-4));
        form = std::make_unique<TFormObjectManager>();
        form->resize(410, 650);
        // The layer is filled before the window exists and before the callbacks are set, so those
        // objects reach the window through SetObjectManager rather than OnAdded.
        form->SetObjectManager(&layer);
        // The lambdas capture this, so they are only right while the Rig stays where it was built.
        layer.OnAdded = [this](TUserObject *o) { form->LayerAdded(o); };
        layer.OnRemoving = [this](TUserObject *o) { form->LayerRemoving(o); };
        layer.OnClearing = [this] { form->LayerClearing(); };
    }
    ~Rig()
    {
        // The window goes first and the callbacks are cleared next, because each callback
        // dereferences form and would otherwise reach a null window from any later layer call.
        form.reset();
        layer.OnAdded = nullptr;
        layer.OnRemoving = nullptr;
        layer.OnClearing = nullptr;
    }
};

// On the worker thread (no event loop there): waits for the cancel flag, at most 20 s.
void waitForFlag(const std::atomic<bool> &AFlag)
{
    // At most 2000 rounds of 10 ms, which is 20 s. It returns silently on timeout too, so a gated
    // job cannot hang the run.
    for (int i = 0; i < 2000 && !AFlag.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool waitIdle(TFormObjectManager &AForm)
{
    // qWaitFor keeps the event loop running while it polls Busy, for up to 60 s, and returns false
    // on timeout so the caller's QVERIFY fails.
    return QTest::qWaitFor([&] { return !AForm.Busy(); }, 60000);
}

// Object names in the layer's GetObjects order.
QStringList names(const TUserObjectManager &ALayer)
{
    QStringList out;
    for (const auto &o : ALayer.GetObjects())
        out << o->Name();
    return out;
}

// Every row widget that is shown stands for an object of the layer, and in the listed order.
bool rowsMatchLayer(TFormObjectManager &AForm, const TUserObjectManager &ALayer)
{
    // The listed objects must equal the layer's objects exactly, in the same order. Hidden row
    // widgets are skipped, but a shown one must hold a non-null object still in the layer, which
    // catches a row left pointing at a freed object.
    const QList<TUserObject *> layer = ALayer.GetAllObjects();
    if (AForm.ListedObjects() != layer)
        return false;
    for (TObjectRow *row : AForm.RowWidgets()) {
        if (!row->isVisible())
            continue;
        if (!row->Object() || !layer.contains(row->Object()))
            return false;
    }
    return true;
}

} // namespace

class TestObjectManager : public QObject
{
    Q_OBJECT

private slots:
    // Every test starts from empty documents folders and an empty points manager.
    void init() { cleanDocuments(); }
    // Undoes any style that readableInEveryStyle applied through the application stylesheet.
    void cleanup() { qApp->setStyleSheet(QString()); }

    // Each format through the buttons: export all, then import with clearing; what comes back is
    // what the format carries.
    void roundTripThroughWindow_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QStringList>("expected");   // names after the import, in order
        const QStringList all{QStringLiteral("КНП"), QStringLiteral("Маршрут"), QStringLiteral("Район")};
        QTest::newRow("geojson") << ".geojson" << all;
        QTest::newRow("gpx") << ".gpx" << all;
        QTest::newRow("kml") << ".kml" << all;
        QTest::newRow("json") << ".json" << all;
        // The upper-case extension checks that the format is chosen without regard to case.
        QTest::newRow("CSV upper case") << ".CSV" << all;
    }
    void roundTripThroughWindow()
    {
        QFETCH(QString, ext);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        Rig rig;
        rig.layer.Add(makePoint(QStringLiteral("КНП"), 55.75, 37.61));
        rig.layer.Add(makeLine(QStringLiteral("Маршрут"), 3, false));
        rig.layer.Add(makeLine(QStringLiteral("Район"), 5, true));
        const QString file = dir.filePath(QStringLiteral("objects") + ext);

        Dialogs::DialogScript script;
        // Yes answers the all-or-selected question with all, and the script also supplies the save
        // path.
        script.answers = {Dialogs::Answer::Yes};
        script.files = {file};
        QTest::mouseClick(rig.form->FBtnExport, Qt::LeftButton);
        QVERIFY(waitIdle(*rig.form));
        // A success is shown as a "message" kind, while failures elsewhere are of kind "error".
        QCOMPARE(script.shown.last().kind, QStringLiteral("message"));
        QCOMPARE(script.lastText(), QStringLiteral("Экспорт завершён (%1)").arg(ext));
        QVERIFY(QFileInfo(file).size() > 0);

        script.shown.clear();
        // This time Yes answers the clear-before-import question, so the layer holds only what the
        // file brings back.
        script.answers = {Dialogs::Answer::Yes};   // clear first
        script.files = {file};
        QTest::mouseClick(rig.form->FBtnImport, Qt::LeftButton);
        QVERIFY(waitIdle(*rig.form));
        QCOMPARE(script.shown.first().text, QStringLiteral("Очистить текущий список перед импортом?"));
        QCOMPARE(script.lastText(), QStringLiteral("Импорт завершён!"));
        // (CSV gives its lines after its points, in no fixed order among themselves)
        QStringList got = names(rig.layer);
        // Both lists are sorted before comparing, since CSV puts lines after points with no fixed
        // order among them.
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
        QVERIFY(rowsMatchLayer(*rig.form, rig.layer));
        QVERIFY(rig.form->FBtnExport->isEnabled());
        QVERIFY(rig.form->FBtnImport->isEnabled());
        QVERIFY(rig.form->FProgressPanel->isHidden());
        // the point came back where it was
        const auto *p = dynamic_cast<const TUserPoint *>(rig.layer.GetObjects().front().get());
        QVERIFY(p);
        KV_COMPARE_NEAR(p->Point().Lat, 55.75, 1e-9);
        KV_COMPARE_NEAR(p->Point().Lon, 37.61, 1e-9);
    }

    // "No" to clearing appends, "Cancel" does nothing at all.
    void importAppendsOrCancels()
    {
        QTemporaryDir dir;
        Rig rig(2);
        const QString file = dir.filePath(QStringLiteral("two.geojson"));
        // The file is written straight through the format code, bypassing the window, to serve as
        // import input.
        TGeoFormats::ExportObjects(file, ObjectFormats::CopyObjects(rig.layer));

        Dialogs::DialogScript script;
        // Cancel at the clearing question ends the import before any open dialog appears, so
        // nothing starts and Busy is false at once.
        script.answers = {Dialogs::Answer::Cancel};
        script.files = {file};
        rig.form->BtnImportClick();
        QVERIFY(!rig.form->Busy());
        QCOMPARE(rig.layer.Count(), 2);
        QCOMPARE(script.texts(QStringLiteral("open")).size(), 0);

        // No keeps the two objects and appends the two from the file: 2 + 2 = 4, in both the layer
        // and the window's count.
        script.answers = {Dialogs::Answer::No};
        rig.form->BtnImportClick();
        QVERIFY(waitIdle(*rig.form));
        QCOMPARE(script.lastText(), QStringLiteral("Импорт завершён!"));
        QCOMPARE(rig.layer.Count(), 4);
        QCOMPARE(rig.form->ObjectCount(), 4);
    }

    // Only the ticked objects, in the order they were ticked, when the answer is "No".
    void exportsSelectedInTickOrder()
    {
        QTemporaryDir dir;
        Rig rig(4);
        rig.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
        // ShowRow brings a row into view and returns its widget. Ticking row 3 and then row 1 must
        // put Точка 3 before Точка 1 in the file, against layer order.
        rig.form->ShowRow(3)->FCheck->click();
        rig.form->ShowRow(1)->FCheck->click();
        QCOMPARE(rig.form->SelectedObjects().size(), 2);
        const QString file = dir.filePath(QStringLiteral("sel.csv"));
        Dialogs::DialogScript script;
        // No at the all-or-selected question exports only the ticked objects.
        script.answers = {Dialogs::Answer::No};
        script.files = {file};
        rig.form->BtnExportClick();
        QVERIFY(waitIdle(*rig.form));
        QCOMPARE(script.shown.first().text, QStringLiteral("Экспортировать все или только выбранные?"));
        // The .csv file is read back with the GIS reader to check its contents and order.
        const TUserObjectList back = TGISFormats::ImportObjects(file);
        QCOMPARE(int(back.size()), 2);
        QCOMPARE(back[0]->Name(), QStringLiteral("Точка 3"));
        QCOMPARE(back[1]->Name(), QStringLiteral("Точка 1"));
    }

    // Failures are shown as errors, in Russian, and leave the window ready for the next try.
    void exportFailureShownAsError_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // A plain file named "blocker" is written first, so a path under it cannot be created. An
        // empty message means the text is only checked to be non-empty and to contain Cyrillic.
        QTest::newRow("folder that is a file") << "blocker/out.geojson" << "";
        QTest::newRow("gml") << "out.gml" << "Функция экспорта в GML еще не реализована";
        QTest::newRow("txt") << "out.txt" << "Неподдерживаемый формат: .txt";
        QTest::newRow("shp") << "out.shp"
                             << "Функция экспорта в Shapefile требует дополнительной библиотеки и пока не реализована";
    }
    void exportFailureShownAsError()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(TestSupport::writeRaw(dir.filePath(QStringLiteral("blocker")), "a file, not a folder"));
        Rig rig(3);
        Dialogs::DialogScript script;
        // StartExport skips the dialogs and returns true once the job is accepted, even though the
        // job then fails.
        QVERIFY(rig.form->StartExport(dir.filePath(name), rig.form->ListedObjects()));
        QVERIFY(waitIdle(*rig.form));
        // Exactly one dialog is shown: the error, with no success message before or after it.
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown.last().kind, QStringLiteral("error"));
        if (!message.isEmpty())
            QCOMPARE(script.lastText(), message);
        QVERIFY(!script.lastText().isEmpty());
        // At least one Cyrillic letter must appear in the error text.
        QVERIFY(script.lastText().contains(QRegularExpression(QStringLiteral("[А-Яа-я]"))));
        QVERIFY(rig.form->FBtnExport->isEnabled());
        QVERIFY(rig.form->FProgressPanel->isHidden());
    }

    void missingImportFile()
    {
        QTemporaryDir dir;
        Rig rig(2);
        Dialogs::DialogScript script;
        script.answers = {Dialogs::Answer::Yes};
        script.files = {dir.filePath(QStringLiteral("нет.geojson"))};
        rig.form->BtnImportClick();
        QVERIFY(!rig.form->Busy());
        QCOMPARE(script.shown.last().kind, QStringLiteral("error"));
        QCOMPARE(script.lastText(), QStringLiteral("Файл не существует"));
        QCOMPARE(rig.layer.Count(), 2);
    }

    // A file that fails anywhere leaves the layer as it was, even with "Yes" to clearing, and
    // "Импорт завершён!" is never shown for it.
    void hostileFileKeepsLayer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // The first feature is valid and the second has no geometry, so a failure after part of
        // the file has parsed must still leave the layer untouched.
        QTest::newRow("geojson feature without geometry")
            << "a.geojson"
            << QByteArray(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},
                "geometry":{"type":"Point","coordinates":[1,2]}},{"type":"Feature","properties":{}}]})");
        QTest::newRow("geojson without features") << "b.geojson" << QByteArray(R"({"type":"FeatureCollection"})");
        QTest::newRow("not json at all") << "c.geojson" << QByteArray("\x00\x01garbage", 9);
        // The second row's Visible value is not a boolean, while the first row is well formed.
        QTest::newRow("csv bad boolean") << "d.csv"
                                         << QByteArray("Type,Name,Description,Lat,Lon,Order,Color,Visible\r\n"
                                                       "Point,A,,1,2,0,0,True\r\nPoint,B,,1,2,0,0,может быть\r\n");
        QTest::newRow("gpx cut off") << "e.gpx" << QByteArray("<?xml version=\"1.0\"?><gpx><wpt lat=\"1\" lon=\"2\"><name>A");
        // An empty array counts as a failed import here, not as an import of nothing.
        QTest::newRow("empty json array") << "f.json" << QByteArray("[]");
        QTest::newRow("shapefile") << "g.shp" << QByteArray("anything");
    }
    void hostileFileKeepsLayer()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        QVERIFY(TestSupport::writeRaw(file, bytes));
        Rig rig(3);
        // Pointers are compared, so the layer must still hold the very same objects, not equal
        // copies.
        const QList<TUserObject *> before = rig.layer.GetAllObjects();
        Dialogs::DialogScript script;
        script.answers = {Dialogs::Answer::Yes};
        script.files = {file};
        rig.form->BtnImportClick();
        QVERIFY(waitIdle(*rig.form));
        QCOMPARE(rig.layer.GetAllObjects(), before);
        QCOMPARE(rig.form->ListedObjects(), before);
        QCOMPARE(script.shown.last().kind, QStringLiteral("error"));
        // QVERIFY2 prints the actual text if it lacks the import-error prefix.
        QVERIFY2(script.lastText().startsWith(QStringLiteral("Ошибка импорта: ")), qPrintable(script.lastText()));
        QVERIFY(!script.texts().contains(QStringLiteral("Импорт завершён!")));
    }

    // "Отмена" on the progress panel ends the job at its next step: nothing written, said so.
    void cancelButtonStopsExport()
    {
        QTemporaryDir dir;
        Rig rig(50);
        rig.form->show();
        // the job waits at its start until the flag is up, so the cancel always comes in time
        rig.form->WorkerGate = [](const std::atomic<bool> &ACancel) { waitForFlag(ACancel); };
        Dialogs::DialogScript script;
        const QString file = dir.filePath(QStringLiteral("x.gpx"));
        QVERIFY(rig.form->StartExport(file, rig.form->ListedObjects()));
        QVERIFY(rig.form->Busy());
        QVERIFY(rig.form->FProgressPanel->isVisible());
        QVERIFY(!rig.form->FBtnExport->isEnabled());
        QVERIFY(!rig.form->FBtnImport->isEnabled());
        // A second job is refused with false while one is running.
        QVERIFY(!rig.form->StartImport(file, true));   // one job at a time
        // The click raises the cancel flag, which releases the gate. The job then stops at its
        // next step, writes nothing and reports the cancellation as an error.
        QTest::mouseClick(rig.form->FBtnCancelWork, Qt::LeftButton);
        QVERIFY(waitIdle(*rig.form));
        QCOMPARE(script.shown.last().kind, QStringLiteral("error"));
        QCOMPARE(script.lastText(), QStringLiteral("Операция отменена."));
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(rig.form->FBtnExport->isEnabled());
    }

    // Closing or freeing the window while a job runs stops the job and waits for its thread; nothing
    // of the job reaches the layer or the screen afterwards.
    void closeDuringWork_data()
    {
        QTest::addColumn<bool>("import");
        QTest::addColumn<bool>("destroy");
        QTest::newRow("export, closed") << false << false;
        QTest::newRow("export, freed") << false << true;
        QTest::newRow("import, closed") << true << false;
        QTest::newRow("import, freed") << true << true;
    }
    void closeDuringWork()
    {
        QFETCH(bool, import);
        QFETCH(bool, destroy);
        QTemporaryDir dir;
        Rig rig(20);
        const QString source = dir.filePath(QStringLiteral("in.geojson"));
        TGeoFormats::ExportObjects(source, ObjectFormats::CopyObjects(rig.layer));
        const QString target = dir.filePath(QStringLiteral("out.geojson"));
        const QList<TUserObject *> before = rig.layer.GetAllObjects();
        rig.form->show();
        // Set from the worker thread and read on this one, hence atomic.
        std::atomic<bool> gateReached{false};
        rig.form->WorkerGate = [&gateReached](const std::atomic<bool> &ACancel) {
            gateReached = true;
            waitForFlag(ACancel);
        };
        Dialogs::DialogScript script;
        QVERIFY(import ? rig.form->StartImport(source, true) : rig.form->StartExport(target, before));
        // Waits until the worker is inside the gate, so the close or free below always lands in
        // the middle of a job.
        QVERIFY(QTest::qWaitFor([&] { return gateReached.load(); }, 20000));
        // Freeing resets the unique_ptr; the Rig destructor later resets it again, which does
        // nothing on null.
        if (destroy)
            rig.form.reset();
        else
            rig.form->close();
        // Checked right after close, with no waiting, so close itself must have ended the job.
        if (!destroy)
            QVERIFY(!rig.form->Busy());   // the thread has ended when close returns
        // Lets any result the job might still post be delivered. None may show a dialog, change
        // the layer or create the target file.
        QTest::qWait(50);
        QCoreApplication::processEvents();
        QVERIFY2(script.shown.isEmpty(), qPrintable(script.lastText()));
        QCOMPARE(rig.layer.GetAllObjects(), before);
        QVERIFY(!QFileInfo::exists(target));
    }

    // The export writes copies of what it was asked for when it started: the layer cleared (or an
    // object removed) under it changes nothing of the file, and the list follows at once.
    void clearDuringExport_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::newRow("layer cleared") << true;
        QTest::newRow("last object removed") << false;
    }
    void clearDuringExport()
    {
        QFETCH(bool, clear);
        QTemporaryDir dir;
        // 3000 points plus one closed line of 40 points, so the export has enough work to overlap
        // with the layer change.
        Rig rig(3000);
        rig.layer.Add(makeLine(QStringLiteral("Линия"), 40, true));
        QSemaphore go;
        // The semaphore holds the worker at its start until release, so the clear or removal below
        // always happens before the job writes.
        rig.form->WorkerGate = [&go](const std::atomic<bool> &) { go.acquire(); };
        Dialogs::DialogScript script;
        const QString file = dir.filePath(QStringLiteral("all.geojson"));
        QVERIFY(rig.form->StartExport(file, rig.form->ListedObjects()));
        if (clear)
            rig.layer.Clear();   // every object freed while the job holds the export
        else
            rig.layer.Remove(rig.layer.GetObjects().back().get());
        // The window follows the layer at once: 0 rows after clearing, or 3000 after the line is
        // removed.
        QCOMPARE(rig.form->ObjectCount(), clear ? 0 : 3000);
        QVERIFY(rowsMatchLayer(*rig.form, rig.layer));
        go.release();
        QVERIFY(waitIdle(*rig.form));
        QCOMPARE(script.lastText(), QStringLiteral("Экспорт завершён (.geojson)"));
        const TUserObjectList back = TGeoFormats::ImportObjects(file);
        // The file still holds everything asked for at the start: 3000 points + 1 line = 3001.
        QCOMPARE(int(back.size()), 3001);
        QCOMPARE(back.front()->Name(), QStringLiteral("Точка 0"));
        QCOMPARE(back.back()->Name(), QStringLiteral("Линия"));
        // The 40-point ring is written with its first point repeated at the end, giving 41 when
        // read back.
        QCOMPARE(dynamic_cast<const TUserLine &>(*back.back()).Points().size(), 41);   // ring closed in the file
    }

    // Ten thousand objects get a handful of row widgets; scrolling re-binds them.
    void rowsAreMadeLazily()
    {
        Rig rig(10000);
        rig.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
        QCOMPARE(rig.form->ObjectCount(), 10000);
        // With 10000 objects the window keeps at most 20 row widgets, both before and after
        // jumping to the last row.
        QVERIFY(rig.form->RowWidgets().size() <= 20);
        TObjectRow *last = rig.form->ShowRow(9999);
        QVERIFY(last);
        QCOMPARE(last->Object(), rig.layer.GetObjects().back().get());
        // The caption is the name, two spaces, and the class name in brackets.
        QCOMPARE(last->FLabel->text(), QStringLiteral("Точка 9999  (TUserPoint)"));
        QVERIFY(rig.form->RowWidgets().size() <= 20);
        QVERIFY(rowsMatchLayer(*rig.form, rig.layer));
        // a tick survives the row widget being re-bound elsewhere and back
        last->FCheck->click();
        rig.form->ShowRow(0);
        QVERIFY(!rig.form->ShowRow(0)->FCheck->isChecked());
        QVERIFY(rig.form->ShowRow(9999)->FCheck->isChecked());
        QCOMPARE(rig.form->SelectedObjects(), QList<TUserObject *>{rig.layer.GetObjects().back().get()});
    }

    void rowActions()
    {
        Rig rig;
        // A point with an empty name shows a placeholder caption.
        rig.layer.Add(makePoint(QString(), 1, 2));
        rig.layer.Add(makeLine(QStringLiteral("Рубеж: 1/2"), 2, false));
        rig.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
        TObjectRow *row = rig.form->ShowRow(0);
        QCOMPARE(row->FLabel->text(), QStringLiteral("Без имени  (TUserPoint)"));
        QCOMPARE(row->FBtnVisible->text(), QStringLiteral("✓"));
        QTest::mouseClick(row->FBtnVisible, Qt::LeftButton);
        QVERIFY(!rig.layer.GetObjects().front()->Visible());
        // The visibility button changes the object and then redraws its own glyph to the new
        // state.
        QCOMPARE(row->FBtnVisible->text(), QStringLiteral("✗"));

        Dialogs::DialogScript script;
        QTest::mouseClick(row->FBtnShare, Qt::LeftButton);
        // Sharing on this platform only shows an informational message.
        QCOMPARE(script.lastText(), QStringLiteral("Шаринг доступен только на Android"));

        // the name made safe for a file, in Documents/Kelvora/Objects
        TUserObject *line = rig.layer.GetObjects().back().get();
        // The name becomes a file name in the Objects subfolder, with ':' and '/' turned into '_'
        // ("Рубеж: 1/2" gives "Рубеж_ 1_2.json"). ObjectDir must exist afterwards.
        QCOMPARE(rig.form->ProposedObjectFile(line),
                 AppPaths::documentsDir() + QStringLiteral("/Kelvora/Objects/Рубеж_ 1_2.json"));
        QVERIFY(QFileInfo(rig.form->ObjectDir()).isDir());
        // The proposed export name is the given time written as year, month, day, a dash, then
        // hour and minute, with .geojson appended.
        QCOMPARE(QFileInfo(rig.form->ProposedExportFile(QDateTime(QDate(2026, 3, 9), QTime(7, 5)))).fileName(),
                 QStringLiteral("Kelvora_Objects_20260309-0705.geojson"));
        QTemporaryDir dir;
        // The save dialog returns a path without an extension, and the object is written as
        // line.json, so .json is added.
        script.files = {dir.filePath(QStringLiteral("line"))};
        QTest::mouseClick(rig.form->ShowRow(1)->FBtnSave, Qt::LeftButton);
        QCOMPARE(script.lastText(), QStringLiteral("Объект сохранён"));
        const QByteArray saved = TestSupport::readAll(dir.filePath(QStringLiteral("line.json")));
        // Three bytes come before the opening brace; mid(3) drops them before parsing, and the
        // rest must equal the object's own JSON.
        QVERIFY(saved.startsWith("\xEF\xBB\xBF{"));
        OJson json;
        QVERIFY(JsonFile::parse(QString::fromUtf8(saved.mid(3)), json));
        QCOMPARE(json, line->ToJson());

        // The delete button removes the row's object, taking the layer from 2 to 1, and the rows
        // follow.
        QTest::mouseClick(rig.form->ShowRow(1)->FBtnDelete, Qt::LeftButton);
        QCOMPARE(rig.layer.Count(), 1);
        QVERIFY(rowsMatchLayer(*rig.form, rig.layer));
    }

    // ---------------------------------------------------------------- inside the map window

    // "📦" and the long-tap item show the one manager; a closed one is made anew.
    void oneManagerPerMap()
    {
        Dialogs::DialogScript script;
        Tmaps map(nullptr, silentSensor());
        map.FMapControl->SetCacheMode(cmCacheOnly);
        // The first click shows the manager. A second click and the context-menu item must return
        // the same instance, and only one such child may exist.
        map.FBtnObjects->click();
        QPointer<TFormObjectManager> first = map.ObjectManager();
        QVERIFY(first && first->isVisible());
        map.FBtnObjects->click();
        map.ContextMenuItemClick(nullptr, cmManageObjects, TGeoPoint{55, 37});
        QCOMPARE(map.ObjectManager(), first.data());
        QCOMPARE(map.findChildren<QWidget *>(QStringLiteral("TFormObjectManager")).size(), 1);
        first->close();
        // Once closed, the map no longer hands out the closing window, which is then deleted, as
        // the QPointer going null shows.
        QVERIFY(map.ObjectManager() != first.data());   // a closing one is not shown again
        QTRY_VERIFY(first.isNull());
        QVERIFY(script.shown.isEmpty());
    }

    // Whatever changes the layer while the manager is open, its rows follow and never hold a freed
    // object.
    void listFollowsLayerChanges()
    {
        Dialogs::DialogScript script;
        QTemporaryDir dir;
        Tmaps map(nullptr, silentSensor());
        map.FMapControl->SetCacheMode(cmCacheOnly);
        TUserObjectManager *layer = map.FMapControl->UserLayer();
        // The map's own layer is emptied, so the counts below cover only what this test adds.
        layer->Clear();
        auto *poly = new TUserPolygon;
        poly->SetName(QStringLiteral("П1"));
        // The polygon goes in through the map and the point straight into the layer, and both must
        // reach the window.
        map.AddPolygonObject(poly);
        layer->Add(makePoint(QStringLiteral("Т1"), 55, 37));
        const QString full = dir.filePath(QStringLiteral("full.json"));
        // A snapshot of this state is saved here and restored later with ImportAllDataFromJson.
        QVERIFY(map.ExportAllDataToJson(full));

        map.ShowObjectManager();
        TFormObjectManager *form = map.ObjectManager();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QCOMPARE(form->ObjectCount(), 2);
        // Row 0 is the polygon, since it was added first.
        form->ShowRow(0)->FCheck->click();   // the polygon ticked

        // Removing a ticked object drops it from the rows and from the selection.
        map.RemovePolygonObject(poly);
        QVERIFY(rowsMatchLayer(*form, *layer));
        QVERIFY(form->SelectedObjects().isEmpty());
        map.AddPolygonObject(new TUserPolygon);
        QCOMPARE(form->ObjectCount(), 2);
        QVERIFY(rowsMatchLayer(*form, *layer));

        // The import replaces the layer with the snapshot, so the count is 2 again and row 0 shows
        // a polygon named П1.
        QVERIFY(map.ImportAllDataFromJson(full));
        QCOMPARE(layer->Count(), 2);
        QVERIFY(rowsMatchLayer(*form, *layer));
        QCOMPARE(form->ShowRow(0)->FLabel->text(), QStringLiteral("П1  (TUserPolygon)"));
        // a row action after all that works on the object the row shows now
        QTest::mouseClick(form->ShowRow(1)->FBtnDelete, Qt::LeftButton);
        QCOMPARE(names(*layer), QStringList{QStringLiteral("П1")});
        QVERIFY(rowsMatchLayer(*form, *layer));
    }

    // OK repaints the map and saves the user objects; closing otherwise leaves the file alone.
    void okSavesObjects()
    {
        Dialogs::DialogScript script;
        Tmaps map(nullptr, silentSensor());
        map.FMapControl->SetCacheMode(cmCacheOnly);
        TUserObjectManager *layer = map.FMapControl->UserLayer();
        layer->Clear();
        layer->Add(makePoint(QStringLiteral("Остаётся"), 55, 37));
        layer->Add(makePoint(QStringLiteral("Удаляется"), 56, 38));
        // The file is removed, so its existence later shows whether the window saved.
        QFile::remove(objectsFile());

        map.ShowObjectManager();
        TFormObjectManager *form = map.ObjectManager();
        QTest::mouseClick(form->ShowRow(1)->FBtnDelete, Qt::LeftButton);
        // Closing without OK must not save, even though an object was deleted.
        form->close();
        QVERIFY(!QFileInfo::exists(objectsFile()));

        map.ShowObjectManager();
        form = map.ObjectManager();
        // OK writes the file, and it holds only the object that was kept.
        QTest::mouseClick(form->FBtnOK, Qt::LeftButton);
        QVERIFY(QFileInfo::exists(objectsFile()));
        const QByteArray text = TestSupport::readAll(objectsFile());
        QVERIFY(text.contains("Остаётся"));
        QVERIFY(!text.contains("Удаляется"));
    }

    // ---------------------------------------------------------------- looks

    // In the default look and all ten styles, at 360 and 410 px: the window fits, every row control
    // is a finger's size and inside the row, the name stands out from what it is drawn on, and so
    // does the visibility mark and the progress text.
    void readableInEveryStyle_data() { TestSupport::addStyleWidthRows(); }
    void readableInEveryStyle()
    {
        QFETCH(int, style);
        QFETCH(int, width);
        // Style 0 is the default look; the others are applied here and undone in cleanup.
        if (style > 0)
            QVERIFY(AppStyles::ApplyStyle(style));
        Rig rig(5);
        // Row 1 is hidden and row 2 has a name too long for the row, so rows 0 to 2 cover the
        // normal, hidden and long-name cases.
        rig.layer.GetObjects()[1]->SetVisible(false);
        rig.layer.GetObjects()[2]->SetName(QStringLiteral("Очень длинное название объекта, которое не помещается в строку"));
        // Set again after the edits, since SetVisible and SetName went through no layer callback.
        rig.form->SetObjectManager(&rig.layer);
        // The window is 640 px tall at 360 px wide and 650 px tall otherwise.
        rig.form->resize(width, width == 360 ? 640 : 650);
        rig.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
        // The window's minimum width must fit the narrow width, and it must take exactly the width
        // asked for.
        QVERIFY(rig.form->minimumSizeHint().width() <= width);
        QCOMPARE(rig.form->width(), width);

        for (int i = 0; i < 3; ++i) {
            TObjectRow *row = rig.form->ShowRow(i);
            QVERIFY(row);
            const QList<QWidget *> controls{row->FCheck, row->FBtnVisible, row->FBtnShare, row->FBtnSave, row->FBtnDelete};
            for (QWidget *c : controls) {
                // Each control is at least 44 by 44 px and lies wholly within its row.
                QVERIFY2(c->height() >= 44 && c->width() >= 44, qPrintable(c->objectName()));
                QVERIFY2(row->rect().contains(c->geometry()), qPrintable(c->objectName()));
            }
            QVERIFY(row->FLabel->width() > 100);
            QVERIFY(row->FLabel->font().pixelSize() >= 11);
            QCOMPARE(row->FLabel->toolTip(), TObjectRow::Caption(row->Object()));

            // drawn as the window shows it, over whatever the style paints behind the row
            const QImage label = rig.form->grab(QRect(row->FLabel->mapTo(rig.form.get(), QPoint(0, 0)), row->FLabel->size())).toImage();
            const QColor back = TestSupport::dominantColour(label);
            double best = 1;
            for (int y = 0; y < label.height(); ++y)
                for (int x = 0; x < label.width(); ++x)
                    best = qMax(best, TestSupport::contrastRatio(label.pixelColor(x, y), back));
            QVERIFY2(best >= 3.0, qPrintable(QStringLiteral("row %1: name on %2 = %3 : 1").arg(i).arg(back.name()).arg(best)));

            // the tick box, ticked or not, as visible as the name
            const QImage tick = rig.form->grab(QRect(row->FCheck->mapTo(rig.form.get(), QPoint(0, 0)), row->FCheck->size())).toImage();
            const QColor tickBack = TestSupport::dominantColour(tick);
            double tickBest = 1;
            for (int y = 0; y < tick.height(); ++y)
                for (int x = 0; x < tick.width(); ++x)
                    tickBest = qMax(tickBest, TestSupport::contrastRatio(tick.pixelColor(x, y), tickBack));
            QVERIFY2(tickBest >= 3.0, qPrintable(QStringLiteral("row %1: tick box on %2 = %3 : 1").arg(i).arg(tickBack.name()).arg(tickBest)));

            const QImage mark = row->FBtnVisible->grab().toImage();
            // Samples the middle column, 8 px down, where the coloured chip sits above the glyph.
            const QColor chip = mark.pixelColor(mark.width() / 2, 8);   // the chip above its glyph
            // The chip must be exactly one of two fixed colours, chosen by the object's
            // visibility, and white must stand out from it at 3:1 or more.
            QCOMPARE(chip.rgb(), QColor::fromRgba(row->Object()->Visible() ? 0xFF008000 : 0xFFC00000).rgb());
            QVERIFY(TestSupport::contrastRatio(Qt::white, chip) >= 3.0);
        }

        rig.form->ShowProgress(QStringLiteral("Экспорт..."));
        const QImage panel = rig.form->FLblProgress->grab().toImage();
        // Samples point (20, 4) of the progress panel as the window draws it, and white must stand
        // out from it at 3:1.
        const QColor under = rig.form->grab(rig.form->FProgressPanel->geometry()).toImage().pixelColor(20, 4);
        // The label grab is not checked further.
        Q_UNUSED(panel);
        QVERIFY2(TestSupport::contrastRatio(Qt::white, under) >= 3.0, qPrintable(under.name()));
        // The panel must end inside the window, and its cancel button must be at least 44 px tall.
        QVERIFY(rig.form->FProgressPanel->geometry().right() < width);
        QVERIFY(rig.form->FBtnCancelWork->height() >= 44);
        rig.form->HideProgress();
    }
};

KV_TEST_MAIN(TestObjectManager)
#include "tst_objectmanager.moc"
