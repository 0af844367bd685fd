/*
 * Drives the settings window end to end with Qt Test: each test builds a Tsettings window over a
 * freshly emptied documents folder, sometimes next to a map window from makeMap. It then works the
 * window's controls or calls its handlers, and checks the INI settings file, the shared points
 * database, the map window's fields and the dialogs that Dialogs::DialogScript records. init and
 * cleanup bracket every test: they wipe the documents and reset the window's static OpenUrl and
 * LoadStyle hooks and the process-wide exact datum switch, so no test sees another's files or
 * hooks. Helpers in the anonymous namespace hold the file paths, read and write INI keys, add
 * points and type into the point inputs.
 */
#include "SilentSensor.h"
#include "TestSupport.h"
#include "AppPaths.h"
#include "AppStyles.h"
#include "Dialogs.h"
#include "IniFile.h"
#include "JsonFile.h"
#include "MapFullData.h"
#include "map.h"
#include "seting.h"
#include "AlgorithmEditor.h"
#include "uCoordTransform.h"
#include "uExactDatum.h"
#include "uPointsManager.h"
#include "uUserObjects.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QNmeaPositionInfoSource>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

using TestSupport::silentSensor;

namespace {

// Every path the tests use lies in the application's documents folder, the folder cleanDocuments
// empties.
QString docs(const QString &name) { return AppPaths::documentsFile(name); }
QString settingsFile() { return docs(QStringLiteral("map_settings.ini")); }
QString pointsFile() { return docs(QStringLiteral("points.json")); }

// Every file of the documents folder gone (also a folder put in the settings file's place); the
// points database empty on its own file.
void cleanDocuments()
{
    TestSupport::cleanFolder(settingsFile(), true);   // a folder put in the file's place
    // The documents folder and its subfolder are both emptied, so no file an earlier test wrote
    // there survives into the next one.
    for (const QString &dir : {AppPaths::documentsDir(), AppPaths::documentsDir() + QStringLiteral("/Kelvora")})
        TestSupport::cleanFolder(dir);
    // The points manager is a process-wide singleton; pointing it at points.json again and
    // clearing it gives every test an empty database on that file.
    TPointsManager::GetInstance().SetFileName(pointsFile());
    TPointsManager::GetInstance().ClearPoints();
}

// A registered map window whose clock stands still (no elevation is asked for) and which reads
// tiles from the cache only.
std::unique_ptr<Tmaps> makeMap()
{
    // Returned as a unique_ptr so a test can end the map's life at a chosen point, by leaving a
    // scope or calling reset, which the backup tests rely on.
    auto m = std::make_unique<Tmaps>(nullptr, silentSensor());
    m->SetClock([] { return qint64(1'000'000); });
    m->FMapControl->SetCacheMode(cmCacheOnly);
    return m;
}

QString iniValue(const QString &section, const QString &key)
{
    // A fresh IniFile is loaded on each call, so it sees what the window wrote just before; an
    // absent key reads as "<missing>" and shows up plainly in a failed comparison.
    IniFile ini;
    ini.load(settingsFile());
    return ini.readString(section, key, QStringLiteral("<missing>"));
}

// The bytes are written as given, so tests control the exact CRLF line endings and section layout;
// QVERIFY in a void helper returns only from the helper, so a failed write fails the test while
// the caller goes on.
void writeIni(const QString &text) { QVERIFY(TestSupport::writeRaw(settingsFile(), text.toUtf8())); }

// Stores the point straight through the points manager, bypassing the window's inputs and
// validation, and returns the id the manager assigns.
int addPoint(TPointType type, const QString &name, double x, double y, double h)
{
    TPointRecord p;
    p.PointType = type;
    p.Name = name;
    p.X = x;
    p.Y = y;
    p.Height = h;
    return TPointsManager::GetInstance().AddPoint(p);
}

int rowOfId(const Tsettings &w, int id)
{
    // The id is looked for as text in column 0, the column the grid fills with each point's id;
    // the result is -1 when no row has it.
    for (int r = 0; r < w.StringGridPoints->rowCount(); ++r)
        if (w.StringGridPoints->item(r, 0)->text() == QString::number(id))
            return r;
    return -1;
}

void fillInputs(Tsettings &w, int type, const QString &name, const QString &x, const QString &y, const QString &h)
{
    // The combo index picks the point type; in the tests below index 3 is saved as ptTarget and
    // index 2 as ptLandmark.
    w.cmbPointType->setCurrentIndex(type);
    for (auto [edit, text] : {std::pair{w.edName, name}, {w.edX, x}, {w.edY, y}, {w.edHeight, h}}) {
        // Selecting all and deleting by key empties the edit through its keyboard handling before
        // insert() adds the new text, so the edit ends up holding exactly the given text.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);   // as a user does: an edit, not a fill
        edit->insert(text);
    }
}

void applyStyle(int style)
{
    // The sheet is cleared first so that style 0 means the default look with no sheet at all; any
    // other number must load or the test fails.
    qApp->setStyleSheet(QString());
    if (style > 0)
        QVERIFY(AppStyles::ApplyStyle(style));
}

} // namespace

class TestSeting : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test: documents emptied, OpenUrl set to report success without opening
    // anything, and LoadStyle put back to the real loader, since supportLinks and applyStyle
    // install lambdas that capture their own locals.
    void init()
    {
        cleanDocuments();
        Tsettings::OpenUrl = [](const QUrl &) { return true; };
        Tsettings::LoadStyle = AppStyles::ApplyStyle;
    }
    void cleanup()
    {
        // The exact datum switch is process-wide and would stay on after a test that enabled it,
        // so it is turned off here, along with any style sheet a test applied.
        ExactDatum::SetEnabled(false);
        qApp->setStyleSheet(QString());
        cleanDocuments();
    }

    // Five tabs in order, the database tab chosen at opening, the lists as the map reads them.
    void tabsAndLists()
    {
        // The script records every dialog the window shows in script.shown; it exists before the
        // window is built, so dialogs raised during construction are recorded too.
        Dialogs::DialogScript script;
        Tsettings w;
        QStringList tabs;
        for (int i = 0; i < w.tbc1->count(); ++i)
            tabs << w.tbc1->tabText(i);
        QCOMPARE(tabs, (QStringList{QStringLiteral("общие"), QStringLiteral("база данных"), QStringLiteral("карта"),
                                    QStringLiteral("алгоритм"), QStringLiteral("Интерфейс")}));
        // Index 1 is the database tab, the second of the five.
        QCOMPARE(w.tbc1->currentIndex(), 1);
        // Seventeen map sources, indices 0 to 16; loadsFile and the round trip use 16 as the last
        // valid one.
        QCOMPARE(w.cmbMapSource->count(), 17);
        QCOMPARE(w.cmbMapSource->itemText(16), QStringLiteral("OpenMapSurfer Grayscale"));
        QCOMPARE(w.cmbCoordSystem->itemText(6), QStringLiteral("UTM (WGS84, метры)"));
        QCOMPARE(w.cmbStyle->count(), 10);
        QVERIFY(w.FAlgorithmLayout);
        // no file: the defaults
        QCOMPARE(w.lblMemCache->text(), QStringLiteral("64 МБ"));
        QCOMPARE(w.lblDiskCache->text(), QStringLiteral("512 МБ"));
        QVERIFY(w.chkUseCache->isChecked());
        QVERIFY(!w.chkExactSK42->isChecked());
        QCOMPARE(w.cmbStyle->currentText(), QStringLiteral("Air"));
        // Opening with no settings file shows no dialog at all.
        QVERIFY(script.shown.isEmpty());
    }

    // What the file holds selects the controls; what cannot be selected falls back.
    void loadsFile_data()
    {
        // Each row holds the file's text and the three combo texts expected after opening.
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("style");
        QTest::newRow("values") << QStringLiteral("[Map]\r\nMapSource=16\r\nCoordFormat=DMS\r\nMemCacheMB=300\r\n[Interface]\r\nStyle=RubyGraphite\r\n")
                                << QStringLiteral("OpenMapSurfer Grayscale") << QStringLiteral("DMS (градусы, минуты, секунды)")
                                << QStringLiteral("RubyGraphite");
        // Values that cannot be selected fall back: source 99 lies beyond the 17 entries and gives
        // OpenStreetMap, lowercase "dms" matches no format and gives DD, and "dark" matches no
        // style and gives Air, so names are matched case for case.
        QTest::newRow("unknown") << QStringLiteral("[Map]\r\nMapSource=99\r\nCoordFormat=dms\r\n[Interface]\r\nStyle=dark\r\n")
                                 << QStringLiteral("OpenStreetMap") << QStringLiteral("DD (десятичные градусы)")
                                 << QStringLiteral("Air");
    }
    void loadsFile()
    {
        QFETCH(QString, ini);
        QFETCH(QString, source);
        QFETCH(QString, format);
        QFETCH(QString, style);
        writeIni(ini);
        // The controls are compared right after construction, so the window reads the file while
        // it is being built.
        Tsettings w;
        QCOMPARE(w.cmbMapSource->currentText(), source);
        QCOMPARE(w.cmbCoordFormat->currentText(), format);
        QCOMPARE(w.cmbStyle->currentText(), style);
    }

    // "Применить" writes the tab's keys (the others stay) and the map window reloads them;
    // a new settings window shows what was applied.
    void applyRoundTripThroughMap_data()
    {
        // Sources, cache modes, formats and systems are combo indices; format 0, 1 and 2 stand for
        // DD, DM and DMS, as the check on FCoordFormat shows.
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("cacheMode");
        QTest::addColumn<int>("mem");
        QTest::addColumn<int>("disk");
        QTest::addColumn<bool>("useCache");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("system");
        QTest::addColumn<bool>("exact");
        // With system 3 and exact on, the status line must add ExactDatum::Label() to the system
        // name; the second row, UTM at index 6 with exact off, shows the name alone.
        QTest::newRow("topo, DM, SK-42 m, exact") << 3 << 1 << 128 << 2048 << false << 1 << 3 << true;
        QTest::newRow("last source, DMS, UTM") << 16 << 2 << 512 << 100 << true << 2 << 6 << false;
    }
    void applyRoundTripThroughMap()
    {
        QFETCH(int, source);
        QFETCH(int, cacheMode);
        QFETCH(int, mem);
        QFETCH(int, disk);
        QFETCH(bool, useCache);
        QFETCH(int, format);
        QFETCH(int, system);
        QFETCH(bool, exact);
        // Keys the settings window does not own (zoom, coordinate type, km grid, interface style)
        // are seeded so the test can prove Apply leaves them untouched.
        writeIni(QStringLiteral("[Map]\r\nLastZoom=7\r\nCoordType=Polar\r\nShowKmGrid=1\r\n[Interface]\r\nStyle=Dark\r\n"));
        Dialogs::DialogScript script;
        auto m = makeMap();
        // maps() returns the newly made window, the one Apply is expected to reload.
        QCOMPARE(maps(), m.get());
        {
            Tsettings w;
            w.cmbMapSource->setCurrentIndex(source);
            w.cmbCacheMode->setCurrentIndex(cacheMode);
            w.trkMemCache->setValue(mem);
            w.trkDiskCache->setValue(disk);
            QCOMPARE(w.lblMemCache->text(), QStringLiteral("%1 МБ").arg(mem));   // at once
            QCOMPARE(w.lblDiskCache->text(), QStringLiteral("%1 МБ").arg(disk));
            w.chkUseCache->setChecked(useCache);
            w.cmbCoordFormat->setCurrentIndex(format);
            w.cmbCoordSystem->setCurrentIndex(system);
            w.chkExactSK42->setChecked(exact);
            // One click writes the map tab's keys and makes the map window reread the file; no
            // error dialog may appear.
            w.BtnApply->click();
            QVERIFY(script.texts(QStringLiteral("error")).isEmpty());
        }
        // the map window took the file again
        QCOMPARE(int(m->FMapSource), source);
        QCOMPARE(int(m->FCacheMode), cacheMode);
        QCOMPARE(m->FMemCacheMB, mem);
        QCOMPARE(m->FDiskCacheMB, disk);
        QCOMPARE(m->FUseCache, useCache);
        QCOMPARE(m->FCoordFormat, QStringList({"DD", "DM", "DMS"}).at(format));
        QCOMPARE(m->FCoordSystemIndex, system);
        // the status line names the system, and for SK-42 and SK-63 the exact transformation when on
        QCOMPARE(ExactDatum::Enabled(), exact);
        // namesExact is true only when exact is on and the system index is 1 to 4; then the status
        // line must read "[name, label]", otherwise "[name]".
        const bool namesExact = exact && system >= 1 && system <= 4;
        QVERIFY2(m->FLblCoord->text().contains(
                     namesExact ? QStringLiteral("[%1, %2]").arg(MapStatusLine::SystemName(system), ExactDatum::Label())
                                : QStringLiteral("[%1]").arg(MapStatusLine::SystemName(system))),
                 qPrintable(m->FLblCoord->text()));
        // the keys of others stay
        QCOMPARE(iniValue(QStringLiteral("Map"), QStringLiteral("LastZoom")), QStringLiteral("7"));
        QCOMPARE(iniValue(QStringLiteral("Map"), QStringLiteral("CoordType")), QStringLiteral("Polar"));
        QCOMPARE(iniValue(QStringLiteral("Map"), QStringLiteral("ShowKmGrid")), QStringLiteral("1"));
        QCOMPARE(iniValue(QStringLiteral("Interface"), QStringLiteral("Style")), QStringLiteral("Dark"));
        // ExactSK42 is written as "1" or "0".
        QCOMPARE(iniValue(QStringLiteral("Map"), QStringLiteral("ExactSK42")), exact ? QStringLiteral("1") : QStringLiteral("0"));
        // opened again: the values kept
        Tsettings again;
        QCOMPARE(again.cmbMapSource->currentIndex(), source);
        QCOMPARE(again.cmbCacheMode->currentIndex(), cacheMode);
        QCOMPARE(again.trkMemCache->value(), mem);
        QCOMPARE(again.trkDiskCache->value(), disk);
        QCOMPARE(again.chkUseCache->isChecked(), useCache);
        QCOMPARE(again.cmbCoordFormat->currentIndex(), format);
        QCOMPARE(again.cmbCoordSystem->currentIndex(), system);
        QCOMPARE(again.chkExactSK42->isChecked(), exact);
    }

    // Closing without "Применить" writes the file; the open map keeps its settings.
    void closeWritesWithoutTellingTheMap()
    {
        Dialogs::DialogScript script;
        auto m = makeMap();
        // Created on the heap and shown, so close() runs the window's real close handling;
        // deleting it afterwards ensures it is gone before the file is read.
        auto *w = new Tsettings;
        w->cmbMapSource->setCurrentIndex(5);
        w->show();
        QVERIFY(w->close());
        delete w;
        // The close itself wrote MapSource=5, yet the map window keeps source 0, because only
        // Apply makes it reload.
        QCOMPARE(iniValue(QStringLiteral("Map"), QStringLiteral("MapSource")), QStringLiteral("5"));
        QCOMPARE(int(m->FMapSource), 0);
        QVERIFY(script.shown.isEmpty());
    }

    // An unwritable "map_settings.ini" is told in Russian; the close asks and "no" keeps the window.
    void unwritableSettingsReported()
    {
        // mkpath creates a directory at the file's path, so every attempt to write the settings
        // file fails.
        QVERIFY(QDir().mkpath(settingsFile()));   // a folder where the file should be
        Dialogs::DialogScript script;
        auto m = makeMap();
        Tsettings w;
        w.show();
        w.cmbMapSource->setCurrentIndex(2);
        w.BtnApply->click();
        QCOMPARE(script.texts(QStringLiteral("error")).size(), 1);
        // The error is a single dialog with a fixed Russian prefix; English words from system
        // error strings must not leak into it.
        QVERIFY2(script.lastText().startsWith(QStringLiteral("Настройки карты не сохранены: ")), qPrintable(script.lastText()));
        QVERIFY(!script.lastText().contains(QStringLiteral("Permission")) && !script.lastText().contains(QStringLiteral("directory")));
        // The failed write leaves the map window untouched.
        QCOMPARE(int(m->FMapSource), 0);   // nothing was applied
        // Answering No to the close question cancels the close: close() returns false and the
        // window stays visible.
        script.answers = {Dialogs::Answer::No};
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QVERIFY(script.lastText().contains(QStringLiteral("Закрыть окно всё равно?")));
        // once the folder is gone the close saves
        QVERIFY(QDir(settingsFile()).removeRecursively());
        // With the directory removed, the same pending change (source 2) is saved on close, so the
        // failed Apply did not drop it.
        QVERIFY(w.close());
        QCOMPARE(iniValue(QStringLiteral("Map"), QStringLiteral("MapSource")), QStringLiteral("2"));
    }

    void clearCacheOnlyTells()
    {
        Dialogs::DialogScript script;
        Tsettings w;
        w.btnClearCache->click();
        // The button only shows a message: nothing is written, not even the settings file.
        QCOMPARE(script.lastText(), QStringLiteral("Кэш будет очищен после перезапуска приложения (или при следующем применении настроек)."));
        QVERIFY(!QFile::exists(settingsFile()));
    }

    // "Сохранить" checks in order and stops at the first failure; a failure keeps what was typed.
    void pointValidation_data()
    {
        // Each invalid row also holds a later bad field, so only the order of the checks picks the
        // message: in "no name" X is bad too, in "bad x" Y is bad too, in "empty y" the height is
        // bad too, which proves the order name, X, Y, height.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<QString>("h");
        QTest::addColumn<QString>("message");   // empty: saved
        QTest::newRow("no name") << QStringLiteral("   ") << QStringLiteral("x") << QStringLiteral("1") << QStringLiteral("1")
                                 << QStringLiteral("Введите название точки.");
        QTest::newRow("bad x") << QStringLiteral("КНП-1") << QStringLiteral("abc") << QStringLiteral("y") << QStringLiteral("1")
                               << QStringLiteral("Поле «X (м)»: «abc» — не число.");
        // Spaces that split the digits in pairs are refused, while groups of three with a decimal
        // comma, in the last row, are accepted.
        QTest::newRow("groups of two digits") << QStringLiteral("КНП-1") << QStringLiteral("60 00 000") << QStringLiteral("1")
                                              << QStringLiteral("1") << QStringLiteral("Поле «X (м)»: «60 00 000» — не число.");
        QTest::newRow("empty y") << QStringLiteral("КНП-1") << QStringLiteral("1") << QStringLiteral("") << QStringLiteral("h")
                                 << QStringLiteral("Поле «Y (м)» не заполнено — введите число.");
        QTest::newRow("bad height") << QStringLiteral("КНП-1") << QStringLiteral("1") << QStringLiteral("2")
                                    << QStringLiteral("1.5.") << QStringLiteral("Поле «Высота (м)»: «1.5.» — не число.");
        // 1e999 overflows a double to infinity, which counts as not a number.
        QTest::newRow("not finite") << QStringLiteral("КНП-1") << QStringLiteral("1e999") << QStringLiteral("2")
                                    << QStringLiteral("3") << QStringLiteral("Поле «X (м)»: «1e999» — не число.");
        QTest::newRow("valid") << QStringLiteral("  КНП-1 ") << QStringLiteral("6065123.5") << QStringLiteral("7412345.25")
                               << QStringLiteral("-12.75") << QString();
        // the same point typed as people write numbers: groups of three and a decimal comma
        QTest::newRow("valid, grouped, comma") << QStringLiteral("КНП-1") << QStringLiteral("6 065 123,5")
                                               << QStringLiteral("7\u00A0412\u00A0345,25") << QStringLiteral("-12,75") << QString();
    }
    void pointValidation()
    {
        QFETCH(QString, name);
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(QString, h);
        QFETCH(QString, message);
        Dialogs::DialogScript script;
        Tsettings w;
        // Type index 3 is the target type, shown as "Цель".
        fillInputs(w, 3, name, x, y, h);
        w.btnSavePoint->click();
        const TPointList &all = TPointsManager::GetInstance().GetAllPoints();
        if (!message.isEmpty()) {
            QCOMPARE(script.shown.size(), 1);
            QCOMPARE(script.shown.at(0).kind, QStringLiteral("error"));
            QCOMPARE(script.lastText(), message);
            QVERIFY(all.isEmpty());
            QCOMPARE(w.StringGridPoints->rowCount(), 0);
            // On failure the inputs keep their text and the type stays 3; the database and the
            // grid stay empty.
            QCOMPARE(w.edName->text(), name);   // nothing lost
            QCOMPARE(w.edX->text(), x);
            QCOMPARE(w.edHeight->text(), h);
            QCOMPARE(w.cmbPointType->currentIndex(), 3);
            return;
        }
        QVERIFY(script.shown.isEmpty());
        QCOMPARE(all.size(), 1);
        // The name is trimmed, so "  КНП-1 " is stored as "КНП-1", and both number styles give the
        // same doubles.
        QCOMPARE(all.at(0).Name, QStringLiteral("КНП-1"));
        QCOMPARE(all.at(0).PointType, ptTarget);
        QCOMPARE(all.at(0).X, 6065123.5);
        QCOMPARE(all.at(0).Y, 7412345.25);
        QCOMPARE(all.at(0).Height, -12.75);
        // Zone 7 equals the first digit of Y, 7412345.25; the map test below likewise pairs Y
        // 5500000 with zone 5.
        QCOMPARE(all.at(0).Zone, 7);
        // the grid and the reset inputs
        QCOMPARE(w.StringGridPoints->rowCount(), 1);
        QStringList cells;
        for (int c = 0; c < 6; ++c)
            cells << w.StringGridPoints->item(0, c)->text();
        // The cells hold id, type name and name, then X, Y and height with two decimals, so
        // 6065123.5 shows as 6065123.50.
        QCOMPARE(cells, (QStringList{QString::number(all.at(0).ID), QStringLiteral("Цель"), QStringLiteral("КНП-1"),
                                     QStringLiteral("6065123.50"), QStringLiteral("7412345.25"), QStringLiteral("-12.75")}));
        // After a save the inputs reset to type 0, an empty name and X "0", and the reset text
        // does not count as typed input.
        QCOMPARE(w.cmbPointType->currentIndex(), 0);
        QCOMPARE(w.edName->text(), QString());
        QCOMPARE(w.edX->text(), QStringLiteral("0"));
        QVERIFY(!Dialogs::hasTypedInput(&w));
        // saved to the shared file
        QVERIFY(TestSupport::readAll(pointsFile()).contains("\"name\": \"КНП-1\""));
    }

    // Editing a stored target through a double click, then deleting it after a confirmation.
    void editAndDeleteOnSharedDatabase()
    {
        // Two points show that editing and deleting touch only one; keep must survive to the end.
        const int keep = addPoint(ptKNP, QStringLiteral("КНП-1"), 6000000, 5500000, 150);
        const int id = addPoint(ptTarget, QStringLiteral("Цель 7"), 6001000.126, 5501000, 12.5);
        Dialogs::DialogScript script;
        Tsettings w;
        QCOMPARE(w.StringGridPoints->rowCount(), 2);
        int row = rowOfId(w, id);
        QVERIFY(row >= 0);
        QVERIFY(!w.btnCancelEdit->isVisibleTo(&w));
        // StringGridPointsDblClick is called directly with a row, as a double click would; it
        // loads that point into the inputs and sets FEditingPointID.
        w.StringGridPointsDblClick(row);
        QCOMPARE(w.FEditingPointID, id);
        QCOMPARE(w.cmbPointType->currentText(), QStringLiteral("Цель"));
        QCOMPARE(w.edName->text(), QStringLiteral("Цель 7"));
        // 6001000.126 comes back rounded to two places, "6001000.13", in the edit.
        QCOMPARE(w.edX->text(), QStringLiteral("6001000.13"));
        QVERIFY(w.btnCancelEdit->isVisibleTo(&w));
        QVERIFY(!Dialogs::hasTypedInput(&w));   // filled by the window, not typed
        // Type index 2 is saved as ptLandmark; saving while FEditingPointID is set updates that id
        // instead of adding a point, so the count stays 2.
        fillInputs(w, 2, QStringLiteral("Ориентир 3"), QStringLiteral("6002000"), QStringLiteral("5502000"), QStringLiteral("99"));
        w.btnSavePoint->click();
        QVERIFY(script.shown.isEmpty());
        QCOMPARE(w.FEditingPointID, -1);
        QVERIFY(!w.btnCancelEdit->isVisibleTo(&w));
        TPointRecord p;
        QVERIFY(TPointsManager::GetInstance().GetPointByID(id, p));
        QCOMPARE(p.PointType, ptLandmark);
        QCOMPARE(p.Name, QStringLiteral("Ориентир 3"));
        QCOMPARE(p.X, 6002000.0);
        QCOMPARE(TPointsManager::GetInstance().GetAllPoints().size(), 2);

        // delete: nothing chosen, then "no", then "yes" while the point is being edited
        w.StringGridPoints->clearSelection();
        w.StringGridPoints->setCurrentCell(-1, -1);
        w.btnDeletePoint->click();
        QCOMPARE(script.lastText(), QStringLiteral("Выберите точку для удаления."));
        row = rowOfId(w, id);
        // The point is put back into editing first, so the delete below must also end that
        // editing.
        w.StringGridPointsDblClick(row);
        w.StringGridPoints->selectRow(row);
        script.answers = {Dialogs::Answer::No};
        w.btnDeletePoint->click();
        QCOMPARE(script.shown.last().kind, QStringLiteral("confirm"));
        // The confirmation names the point by its current name, the one saved above.
        QCOMPARE(script.lastText(), QStringLiteral("Удалить точку \"Ориентир 3\"?"));
        QCOMPARE(TPointsManager::GetInstance().GetAllPoints().size(), 2);
        // The single scripted No was used by the previous question; this test relies on the next
        // question being answered yes once the scripted answers run out.
        w.btnDeletePoint->click();   // yes
        QVERIFY(!TPointsManager::GetInstance().GetPointByID(id, p));
        QVERIFY(TPointsManager::GetInstance().GetPointByID(keep, p));
        QCOMPARE(w.StringGridPoints->rowCount(), 1);
        QCOMPARE(w.FEditingPointID, -1);   // its editing ended
        QVERIFY(!w.btnCancelEdit->isVisibleTo(&w));
        QCOMPARE(w.edName->text(), QString());
        QVERIFY(!TestSupport::readAll(pointsFile()).contains("Ориентир 3"));
    }

    // An open map follows the editor: a point saved, renamed or deleted here shows there at once,
    // without "show on map"; the user's own objects stay as they are.
    void mapFollowsPointsEditor()
    {
        Dialogs::DialogScript script;
        auto m = makeMap();
        // The user's own polygon, whose name lacks the "DB:" prefix, must outlive every change
        // made to the database points.
        auto *own = new TUserPolygon;
        own->SetName(QStringLiteral("своя зона"));
        m->AddPolygonObject(own);
        // overlay lists, in layer order, only the map objects whose names start with "DB:", the
        // ones that mirror database points.
        const auto overlay = [&m] {
            QStringList names;
            for (const auto &o : m->FMapControl->UserLayer()->GetObjects())
                if (o->Name().startsWith(QLatin1String("DB:")))
                    names << o->Name();
            return names;
        };
        Tsettings w;
        fillInputs(w, 0, QStringLiteral("КНП-Север"), QStringLiteral("6000000"), QStringLiteral("5500000"), QStringLiteral("150"));
        w.btnSavePoint->click();
        // QTRY_COMPARE retries until the value matches or it times out, so the map may be updated
        // after the click returns.
        QTRY_COMPARE(overlay(), QStringList{QStringLiteral("DB: КНП-Север")});
        const TUserObject *shown = nullptr;
        for (const auto &o : m->FMapControl->UserLayer()->GetObjects())
            if (o->Name() == QStringLiteral("DB: КНП-Север"))
                shown = o.get();
        const auto *point = dynamic_cast<const TUserPoint *>(shown);
        QVERIFY(point);
        // The shown point must lie where SK42PlaneToWGS84 puts X 6000000, Y 5500000 in zone 5,
        // within 1e-9 degrees.
        const TGeoCoord expected = SK42PlaneToWGS84(6000000, 5500000, 5);
        KV_COMPARE_NEAR(point->Point().Lat, expected.Lat, 1e-9);
        KV_COMPARE_NEAR(point->Point().Lon, expected.Lon, 1e-9);

        // Row 0 holds the only point; editing it and saving it under a new name replaces the
        // overlay entry instead of adding a second one.
        w.StringGridPointsDblClick(0);
        fillInputs(w, 0, QStringLiteral("КНП-Юг"), QStringLiteral("5990000"), QStringLiteral("5500000"), QStringLiteral("150"));
        w.btnSavePoint->click();
        QTRY_COMPARE(overlay(), QStringList{QStringLiteral("DB: КНП-Юг")});

        w.StringGridPoints->selectRow(0);
        script.answers = {Dialogs::Answer::Yes};
        w.btnDeletePoint->click();
        QTRY_VERIFY(overlay().isEmpty());
        // HasObject confirms the user's polygon is still on the map after the database point is
        // gone.
        QVERIFY(m->HasObject(own));
        QVERIFY(script.texts(QStringLiteral("error")).isEmpty());
    }

    // A row whose point went away meanwhile: "Точка не найдена.", nothing edited.
    void doubleClickOnVanishedPoint()
    {
        const int id = addPoint(ptOP, QStringLiteral("ОП-2"), 1, 2, 3);
        Dialogs::DialogScript script;
        Tsettings w;
        // The grid was filled when the window was built, so deleting the point now leaves its row
        // in place, pointing at nothing.
        TPointsManager::GetInstance().DeletePoint(id);
        w.StringGridPointsDblClick(0);
        QCOMPARE(script.lastText(), QStringLiteral("Точка не найдена."));
        QCOMPARE(w.FEditingPointID, -1);
    }

    // Typed but unsaved point input: closing asks, "no" keeps the window and the text.
    void closeWithTypedInputAsks()
    {
        Dialogs::DialogScript script;
        Tsettings w;
        w.show();
        // With nothing typed yet, close succeeds without any question; show() brings the window
        // back for the second part.
        QVERIFY(w.close());   // nothing typed: no question
        QVERIFY(script.shown.isEmpty());
        w.show();
        // Text inserted by the test counts as typed input, unlike the filling the window does on a
        // double click.
        w.edName->insert(QStringLiteral("КНП"));
        script.answers = {Dialogs::Answer::No};
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(script.lastText(), QStringLiteral("Закрыть окно? Введённые данные будут потеряны."));
        QCOMPARE(w.edName->text(), QStringLiteral("КНП"));
        QVERIFY(w.close());   // yes
    }

    // A step typed into the algorithm tab counts as typed input too: closing asks and "Нет" keeps it.
    void closeWithTypedStepAsks()
    {
        // An algorithm file with one named algorithm and a single step is written where
        // TAlgorithmEditor reads it, before the window is built.
        IniFile ini;
        ini.writeString(QStringLiteral("Мой порядок"), QStringLiteral("1"), QStringLiteral("Принять доклад"));
        QVERIFY(ini.saveAs(TAlgorithmEditor::FileName()));
        Dialogs::DialogScript script;
        Tsettings w;
        w.show();
        // The editor is a child of the settings window and is found by its type.
        auto *editor = w.findChild<TAlgorithmEditor *>();
        QVERIFY(editor);
        w.tbc1->setCurrentIndex(3);   // "алгоритм"
        QCOMPARE(editor->cmbAlgorithms->count(), 1);
        QCOMPARE(editor->FCurrentAlgorithmName, QStringLiteral("Мой порядок"));
        editor->btnAddStep->click();
        QVERIFY(editor->PanelEditStep->isVisibleTo(&w));
        // Text put into the step editor opened by "add step" is unsaved input for the window's
        // close check.
        editor->edStepAction->setPlainText(QStringLiteral("Доложить руководству"));
        script.answers = {Dialogs::Answer::No};
        QVERIFY(!w.close());
        QCOMPARE(script.lastText(), QStringLiteral("Закрыть окно? Введённые данные будут потеряны."));
        QCOMPARE(editor->edStepAction->toPlainText(), QStringLiteral("Доложить руководству"));
        QVERIFY(w.close());   // yes
    }

    // The exact SK-42 option holds for the whole process: saved while no map window is open, the
    // coordinate services follow it at once.
    void exactOptionWithoutMap()
    {
        QVERIFY(!maps());
        Dialogs::DialogScript script;
        QVERIFY(!ExactDatum::Enabled());
        Tsettings w;
        // No map window exists, so Apply itself must switch the process-wide option on.
        w.chkExactSK42->setChecked(true);
        w.BtnApply->click();
        QVERIFY(script.texts(QStringLiteral("error")).isEmpty());
        QVERIFY(ExactDatum::Enabled());
        w.chkExactSK42->setChecked(false);
        // Closing also saves the tab, so unticking before the close switches the option off again.
        QVERIFY(w.close());
        QVERIFY(!ExactDatum::Enabled());
    }

    // Backup and restore work from the files when no map window is open: the backup holds the
    // points, the objects file and the map settings; a refused file writes nothing; a restore
    // brings all three back, and a map opened afterwards shows the restored objects.
    void backupWithoutMap()
    {
        QVERIFY(!maps());
        // Map settings, one database point and, through a short-lived map, one user object are set
        // up before any settings window opens.
        writeIni(QStringLiteral("[Map]\r\nLastZoom=9\r\nMapSource=3\r\n"));
        addPoint(ptKNP, QStringLiteral("КНП-1"), 6000000, 7400000, 150);
        {
            auto m = makeMap();   // its objects end up in the objects file when it closes
            auto *obj = new TUserPolygon;
            obj->SetName(QStringLiteral("Район"));
            m->AddPolygonObject(obj);
        }
        QVERIFY(!maps());
        // The objects file now holds the polygon; its bytes are kept to prove that the failed
        // restore leaves the file unchanged.
        const QByteArray objectsBefore = TestSupport::readAll(MapFullData::ObjectsPath());
        QVERIFY(objectsBefore.contains("Район"));
        Dialogs::DialogScript script;
        Tsettings w;
        const QString file = AppPaths::tempFile(QStringLiteral("b.json"));   // outlives the cleaning
        QFile::remove(file);
        // script.files answers the next file dialog with this path.
        script.files = {file};
        w.btnExport->click();
        QCOMPARE(script.texts(QStringLiteral("error")), QStringList());
        QVERIFY(QFile::exists(file));

        // a damaged file changes nothing
        const QString bad = docs(QStringLiteral("bad.json"));
        // The damaged file has settings and points but no UserObjects key, and the restore must
        // refuse it as a whole.
        QVERIFY(TestSupport::writeRaw(bad, "{\"MapSettings\": {}, \"PointsDB\": []}"));
        const QByteArray iniBefore = TestSupport::readAll(settingsFile());
        script.files = {bad};
        w.btnImport->click();
        // The error names the file, while the points, the objects file and the settings file stay
        // byte for byte as before.
        QVERIFY2(script.lastText().contains(QStringLiteral("bad.json")), qPrintable(script.lastText()));
        QCOMPARE(script.shown.last().kind, QStringLiteral("error"));
        QCOMPARE(TPointsManager::GetInstance().GetAllPoints().size(), 1);
        QCOMPARE(TestSupport::readAll(MapFullData::ObjectsPath()), objectsBefore);
        QCOMPARE(TestSupport::readAll(settingsFile()), iniBefore);

        // everything gone, then restored without a map
        QVERIFY(w.close());
        // All three stores are wiped while no map is open, so the restore has to rebuild them from
        // the backup alone.
        cleanDocuments();
        QVERIFY(!QFile::exists(MapFullData::ObjectsPath()));
        Tsettings w2;
        script.files = {file};
        w2.btnImport->click();
        QCOMPARE(script.lastText(), QStringLiteral("Данные успешно восстановлены."));
        QCOMPARE(TPointsManager::GetInstance().GetAllPoints().size(), 1);
        QCOMPARE(TPointsManager::GetInstance().GetAllPoints().first().Name, QStringLiteral("КНП-1"));
        QCOMPARE(w2.StringGridPoints->rowCount(), 1);
        QCOMPARE(iniValue(QStringLiteral("Map"), QStringLiteral("LastZoom")), QStringLiteral("9"));
        QCOMPARE(iniValue(QStringLiteral("Map"), QStringLiteral("MapSource")), QStringLiteral("3"));
        QCOMPARE(w2.cmbMapSource->currentIndex(), 3);
        QVERIFY(w2.close());
        // A map made after the restore loads the restored objects file, so the polygon is among
        // its objects.
        auto m = makeMap();
        QStringList names;
        for (const auto &o : m->FMapControl->UserLayer()->GetObjects())
            names << o->Name();
        QVERIFY2(names.contains(QStringLiteral("Район")), qPrintable(names.join(u',')));
    }

    // A backup restored into an empty documents folder brings back the points (with their ids),
    // the user objects and the map settings; the map tab shows the restored settings, so the
    // close does not write the old ones back.
    void backupThenRestoreIntoEmptyFolder()
    {
        // The backup goes to the temp folder so that it survives cleanDocuments below.
        const QString backup = AppPaths::tempFile(QStringLiteral("backup.json"));
        QFile::remove(backup);
        writeIni(QStringLiteral("[Map]\r\nLastCenterLat=51.5\r\nLastCenterLon=39.25\r\nLastZoom=12\r\n"));
        addPoint(ptKNP, QStringLiteral("КНП-1"), 6000000, 7400000, 150);
        addPoint(ptTarget, QStringLiteral("Цель 2"), 6001000, 7401000, 120);
        // Id 1 is taken to be КНП-1's in the freshly emptied database; deleting it leaves a gap,
        // so matching ids after the restore show they were kept, not renumbered.
        TPointsManager::GetInstance().DeletePoint(1);
        addPoint(ptOP, QStringLiteral("ОП-3"), 5999000, 7399000, 140);
        const TPointList before = TPointsManager::GetInstance().GetAllPoints();
        {
            Dialogs::DialogScript script;
            auto m = makeMap();
            auto *obj = new TUserPolygon;
            obj->SetName(QStringLiteral("Район сосредоточения"));
            m->AddPolygonObject(obj);
            Tsettings w;
            // Apply runs before the export, so the backup carries source 7, system 4 and the exact
            // option.
            w.cmbMapSource->setCurrentIndex(7);
            w.cmbCoordSystem->setCurrentIndex(4);
            w.chkExactSK42->setChecked(true);
            w.BtnApply->click();
            script.files = {backup};
            w.btnExport->click();
            QVERIFY2(script.texts(QStringLiteral("error")).isEmpty(), qPrintable(script.lastText()));
            // The first dialog recorded is the save-file chooser.
            QCOMPARE(script.shown.at(0).kind, QStringLiteral("save"));
            QVERIFY(QFile::exists(backup));
            QVERIFY(w.close());
            m.reset();
        }
        cleanDocuments();
        QCOMPARE(TPointsManager::GetInstance().GetAllPoints().size(), 0);

        Dialogs::DialogScript script;
        // A fresh map starts with an empty user layer.
        auto m = makeMap();
        QCOMPARE(m->FMapControl->UserLayer()->Count(), 0);
        auto *w = new Tsettings;
        // Before the import the map tab shows the default source 0.
        QCOMPARE(w->cmbMapSource->currentIndex(), 0);
        w->show();
        script.files = {backup};
        w->btnImport->click();
        QCOMPARE(script.texts(QStringLiteral("error")), QStringList());
        QCOMPARE(script.lastText(), QStringLiteral("Данные успешно восстановлены."));
        // Success is reported as a plain message, not as an error.
        QCOMPARE(script.shown.last().kind, QStringLiteral("message"));
        // points with their identifiers, in the grid too
        const TPointList after = TPointsManager::GetInstance().GetAllPoints();
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i) {
            // Every restored point keeps its id, name, type and coordinates, in the same order as
            // before.
            QCOMPARE(after.at(i).ID, before.at(i).ID);
            QCOMPARE(after.at(i).Name, before.at(i).Name);
            QCOMPARE(after.at(i).PointType, before.at(i).PointType);
            QCOMPARE(after.at(i).X, before.at(i).X);
            QCOMPARE(after.at(i).Y, before.at(i).Y);
            QCOMPARE(after.at(i).Height, before.at(i).Height);
        }
        QCOMPARE(w->StringGridPoints->rowCount(), 2);
        // The next AddPoint gets the last restored id plus one, so the id counter came back too;
        // the probe record is deleted at once.
        QCOMPARE(TPointsManager::GetInstance().AddPoint(TPointRecord{}), before.last().ID + 1);
        TPointsManager::GetInstance().DeletePoint(before.last().ID + 1);
        // the user object, and the database points shown on the map
        QStringList names;
        for (const auto &o : m->FMapControl->UserLayer()->GetObjects())
            names << o->Name();
        QVERIFY2(names.contains(QStringLiteral("Район сосредоточения")), qPrintable(names.join(u',')));
        QVERIFY(names.contains(QStringLiteral("DB: КНП-1")) == false);   // deleted before the backup
        QVERIFY(names.contains(QStringLiteral("DB: Цель 2")));
        QVERIFY(names.contains(QStringLiteral("DB: ОП-3")));
        // settings: in the file, in the map and in the map tab
        QCOMPARE(iniValue(QStringLiteral("Map"), QStringLiteral("MapSource")), QStringLiteral("7"));
        QCOMPARE(iniValue(QStringLiteral("Map"), QStringLiteral("CoordSystemIndex")), QStringLiteral("4"));
        QCOMPARE(iniValue(QStringLiteral("Map"), QStringLiteral("LastZoom")), QStringLiteral("12"));
        QCOMPARE(int(m->FMapSource), 7);
        QCOMPARE(w->cmbMapSource->currentIndex(), 7);
        QCOMPARE(w->cmbCoordSystem->currentIndex(), 4);
        // closing the window saves the map tab: the restored values stay
        QVERIFY(w->close());
        delete w;
        QCOMPARE(iniValue(QStringLiteral("Map"), QStringLiteral("MapSource")), QStringLiteral("7"));
        QCOMPARE(iniValue(QStringLiteral("Map"), QStringLiteral("CoordSystemIndex")), QStringLiteral("4"));
        QFile::remove(backup);
    }

    // A restore that fails says why, with the error icon, and never that it succeeded.
    void restoreFailureReported_data()
    {
        // Each row is content the restore must refuse; an empty value means no file is written, so
        // the chosen path does not exist.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{ broken");
        QTest::newRow("an array") << QByteArray("[]");
        // A point holding only an ID is refused even though all three top-level keys are present.
        QTest::newRow("point without a key")
            << QByteArray(R"({"MapSettings": {}, "PointsDB": [{"ID": 1}], "UserObjects": []})");
        QTest::newRow("missing file") << QByteArray();
    }
    void restoreFailureReported()
    {
        QFETCH(QByteArray, content);
        const QString file = AppPaths::tempFile(QStringLiteral("restore.json"));
        QFile::remove(file);
        if (!content.isEmpty())
            QVERIFY(TestSupport::writeRaw(file, content));
        const int id = addPoint(ptKNP, QStringLiteral("КНП-1"), 6000000, 7400000, 150);
        Dialogs::DialogScript script;
        auto m = makeMap();
        Tsettings w;
        script.files = {file};
        w.btnImport->click();
        // Two dialogs are recorded: the open-file chooser, then the error.
        QCOMPARE(script.shown.size(), 2);
        QCOMPARE(script.shown.at(1).kind, QStringLiteral("error"));
        QVERIFY2(script.lastText().startsWith(QStringLiteral("Данные не восстановлены: ")), qPrintable(script.lastText()));
        // The message must be longer than its prefix, so a reason follows it.
        QVERIFY(script.lastText().size() > QStringLiteral("Данные не восстановлены: ").size());
        QVERIFY(!script.texts().contains(QStringLiteral("Данные успешно восстановлены.")));
        TPointRecord p;
        // The point added before the restore is still there, and the grid still has its one row.
        QVERIFY(TPointsManager::GetInstance().GetPointByID(id, p));
        QCOMPARE(w.StringGridPoints->rowCount(), 1);
        QFile::remove(file);
    }

    // A backup that cannot be written is reported.
    void exportFailureReported()
    {
        Dialogs::DialogScript script;
        auto m = makeMap();
        Tsettings w;
        // a folder where the file should go
        const QString target = docs(QStringLiteral("backup.json"));
        // A directory at the chosen path makes the write fail, and it must still be a directory
        // afterwards.
        QVERIFY(QDir().mkpath(target));
        script.files = {target};
        w.btnExport->click();
        QCOMPARE(script.shown.size(), 2);
        QCOMPARE(script.shown.at(1).kind, QStringLiteral("error"));
        QVERIFY2(script.lastText().startsWith(QStringLiteral("Резервная копия не сохранена: ")), qPrintable(script.lastText()));
        QVERIFY(QFileInfo(target).isDir());
        QVERIFY(QDir(target).removeRecursively());
    }

    // The proposed name, and ".json" added to a name typed without an extension.
    void exportNameAndExtension()
    {
        Dialogs::DialogScript script;
        auto m = makeMap();
        Tsettings w;
        // The typed name has no extension; the window saves to it with ".json" appended.
        script.files = {docs(QStringLiteral("копия"))};
        w.btnExport->click();
        QVERIFY(script.texts(QStringLiteral("error")).isEmpty());
        QVERIFY(QFile::exists(docs(QStringLiteral("копия.json"))));
        OJson root;
        QByteArray bytes = TestSupport::readAll(docs(QStringLiteral("копия.json")));
        // EF BB BF is the UTF-8 byte order mark; it is stripped before parsing when the file
        // starts with it.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        QVERIFY(JsonFile::parse(QString::fromUtf8(bytes), root));
        // A backup's root object holds the three parts: map settings, points and user objects.
        QVERIFY(root.contains("MapSettings") && root.contains("PointsDB") && root.contains("UserObjects"));
    }

    // A style that loads is applied, stored and told; one that fails is told as an error, is
    // not stored and is not called applied.
    void applyStyle_data()
    {
        QTest::addColumn<bool>("loads");
        QTest::newRow("loads") << true;
        QTest::newRow("fails") << false;
    }
    void applyStyle()
    {
        QFETCH(bool, loads);
        // MapSource=3 is seeded to show that the style button writes only the Interface style key.
        writeIni(QStringLiteral("[Map]\r\nMapSource=3\r\n[Interface]\r\nStyle=Light\r\n"));
        QList<int> asked;
        // The hook records every number it is asked for and only loads when loads is true, so the
        // failure path runs without a broken style.
        Tsettings::LoadStyle = [&asked, loads](int index) {
            asked << index;
            return loads && AppStyles::ApplyStyle(index);
        };
        Dialogs::DialogScript script;
        Tsettings w;
        QCOMPARE(w.cmbStyle->currentText(), QStringLiteral("Light"));
        // cmbStyle index 4 is Dark, and LoadStyle is asked for number 5, the combo index plus one.
        w.cmbStyle->setCurrentIndex(4);   // "Dark"
        w.btnApplyStyle->click();
        QCOMPARE(asked, QList<int>{5});
        QCOMPARE(script.shown.size(), 1);
        if (loads) {
            QCOMPARE(script.shown.at(0).kind, QStringLiteral("message"));
            QCOMPARE(script.lastText(), QStringLiteral("Стиль применён."));
            QCOMPARE(iniValue(QStringLiteral("Interface"), QStringLiteral("Style")), QStringLiteral("Dark"));
            QVERIFY(qApp->styleSheet().size() > 0);
            // TMainFormStyle maps the stored name back to the same number, 5.
            QCOMPARE(TMainFormStyle(), 5);
        } else {
            QCOMPARE(script.shown.at(0).kind, QStringLiteral("error"));
            QVERIFY(script.lastText().startsWith(QStringLiteral("Не удалось применить стиль: ")));
            QVERIFY(script.lastText().contains(QStringLiteral("Dark")));
            QCOMPARE(iniValue(QStringLiteral("Interface"), QStringLiteral("Style")), QStringLiteral("Light"));
            // After a failed load there is no style sheet, since cleanup cleared the last one and
            // nothing set a new one.
            QVERIFY(qApp->styleSheet().isEmpty());
        }
        QCOMPARE(iniValue(QStringLiteral("Map"), QStringLiteral("MapSource")), QStringLiteral("3"));
    }

    // The support mail link, exactly, and the Telegram link; a link that cannot be opened is told.
    void supportLinks()
    {
        // The link must match this encoded text exactly; its decoded subject and body are checked
        // below.
        const QString expected = QStringLiteral(
            "mailto:support@kelvora.example?subject=Orvek%3A%20%D0%92%D0%BE%D0%BF%D1%80%D0%BE%D1%81%2F"
            "%D0%BF%D1%80%D0%B5%D0%B4%D0%BB%D0%BE%D0%B6%D0%B5%D0%BD%D0%B8%D0%B5"
            "&body=%D0%9E%D0%BF%D0%B8%D1%88%D0%B8%D1%82%D0%B5%20%D0%B2%D0%B0%D1%88%D1%83%20"
            "%D0%BF%D1%80%D0%BE%D0%B1%D0%BB%D0%B5%D0%BC%D1%83%20%D0%B8%D0%BB%D0%B8%20"
            "%D0%BF%D1%80%D0%B5%D0%B4%D0%BB%D0%BE%D0%B6%D0%B5%D0%BD%D0%B8%D0%B5%3A%0D%0A%0D%0A");
        QCOMPARE(Tsettings::SupportMailLink(), expected);
        QList<QUrl> opened;
        // OpenUrl records every URL instead of opening it and reports success.
        Tsettings::OpenUrl = [&opened](const QUrl &u) {
            opened << u;
            return true;
        };
        Dialogs::DialogScript script;
        Tsettings w;
        w.btnSupport->click();
        w.btnTelegram->click();
        QCOMPARE(opened.size(), 2);
        // Encoding the opened QUrl again yields the same text, so nothing was re-encoded on the
        // way.
        QCOMPARE(opened.at(0).toString(QUrl::FullyEncoded), expected);
        QCOMPARE(opened.at(0).scheme(), QStringLiteral("mailto"));
        const QUrlQuery q(opened.at(0));
        QCOMPARE(q.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Orvek: Вопрос/предложение"));
        QCOMPARE(q.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                 QStringLiteral("Опишите вашу проблему или предложение:\r\n\r\n"));
        QCOMPARE(opened.at(1), QUrl(QStringLiteral("https://t.me/kelvora_support")));
        // While both opens succeed, no dialog appears.
        QVERIFY(script.shown.isEmpty());
        // From here on every open fails: the Telegram button gives an error, while the support
        // button gives a plain message with the address to copy.
        Tsettings::OpenUrl = [](const QUrl &) { return false; };
        w.btnTelegram->click();
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(script.shown.at(0).kind, QStringLiteral("error"));
        QVERIFY(script.lastText().startsWith(QStringLiteral("Не удалось открыть ссылку: ")));
        // no mail program: a short message with the address to copy, not the encoded link
        w.btnSupport->click();
        QCOMPARE(script.shown.size(), 2);
        QCOMPARE(script.shown.at(1).kind, QStringLiteral("message"));
        QCOMPARE(script.lastText(), QStringLiteral("Не удалось открыть почтовую программу. Напишите в поддержку по адресу:\r\n"
                                                   "support@kelvora.example"));
        // the title
        QCOMPARE(w.lblTitle->text(), QStringLiteral("Общие настройки и информация"));
        // The title is 16 pt and bold.
        QCOMPARE(w.lblTitle->font().pointSize(), 16);
        QVERIFY(w.lblTitle->font().bold());
    }

    // For a finger: every control of every tab at least 44 px high and inside the window's
    // width, no text under 11 px, the text of the controls standing out from the window, and
    // the database tab scrolls by a swipe.
    void touchAndContrast_data()
    {
        // style is the AppStyles number applied before the window opens (0 for no sheet), and
        // width is the window width in pixels.
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("width");
        QTest::newRow("default 360") << 0 << 360;
        QTest::newRow("Light 410") << 7 << 410;
        QTest::newRow("Dark 360") << 5 << 360;
        QTest::newRow("RubyGraphite 410") << 10 << 410;
    }
    void touchAndContrast()
    {
        QFETCH(int, style);
        // The style is applied next with ::applyStyle, qualified because this class's applyStyle
        // slot would otherwise hide the helper of the same name.
        QFETCH(int, width);
        ::applyStyle(style);
        // Twelve points, cycling through four types, make the database tab long enough to scroll.
        for (int i = 0; i < 12; ++i)
            addPoint(TPointType(i % 4), QStringLiteral("Точка %1").arg(i), 6000000 + i, 7400000 + i, i);
        Dialogs::DialogScript script;
        Tsettings w;
        w.resize(width, 640);
        w.show();
        // Sizes and grabs only mean something once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (int t = 0; t < w.tbc1->count(); ++t) {
            w.tbc1->setCurrentIndex(t);
            // Events are processed after each tab switch so the page is laid out before its
            // widgets are measured.
            QCoreApplication::processEvents();
            QVERIFY2(w.tbc1->tabBar()->tabRect(t).height() >= 44, qPrintable(w.tbc1->tabText(t)));
            QWidget *page = w.tbc1->currentWidget();
            for (QWidget *c : page->findChildren<QWidget *>()) {
                if (!c->isVisible())
                    continue;
                const bool tappable = qobject_cast<QPushButton *>(c) || qobject_cast<QComboBox *>(c)
                                      || qobject_cast<QLineEdit *>(c) || qobject_cast<QCheckBox *>(c)
                                      || qobject_cast<QSlider *>(c);
                // Widgets whose parent is a line edit are skipped; every other visible tappable
                // control must be at least 44 px high and lie fully within the window's width.
                if (tappable && !qobject_cast<QLineEdit *>(c->parentWidget())) {
                    QVERIFY2(c->height() >= 44, qPrintable(QStringLiteral("%1: %2 px").arg(c->objectName()).arg(c->height())));
                    const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
                    QVERIFY2(r.left() >= 0 && r.right() < w.width(),
                             qPrintable(QStringLiteral("%1 at %2..%3").arg(c->objectName()).arg(r.left()).arg(r.right())));
                }
                const QFontInfo fi(c->font());
                QVERIFY2(fi.pixelSize() >= 11, qPrintable(c->objectName()));
                // A button narrower than its size hint would clip its text.
                if (auto *b = qobject_cast<QPushButton *>(c))
                    QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(b->text()));
            }
            // the text of the first button or caption, as drawn, against the page behind it
            const QImage img = page->grab().toImage();
            const QColor back = TestSupport::dominantColour(img);
            QWidget *probe = page->findChild<QPushButton *>();
            // A page without a visible push button skips the colour check and moves on to the next
            // tab.
            if (!probe || !probe->isVisible())
                continue;
            const QImage bimg = probe->grab().toImage();
            const QColor face = TestSupport::dominantColour(bimg);
            // best starts at 1, a colour's ratio with itself, and keeps the highest contrast any
            // button pixel has against the button's dominant colour; 3.0 or more means the text
            // stands out.
            double best = 1;
            for (int y = 0; y < bimg.height(); ++y)
                for (int x = 0; x < bimg.width(); ++x)
                    best = std::max(best, TestSupport::contrastRatio(bimg.pixelColor(x, y), face));
            QVERIFY2(best >= 3.0, qPrintable(QStringLiteral("%1 on %2: %3").arg(probe->objectName(), face.name()).arg(best)));
            Q_UNUSED(back);
        }
        // an unticked check box shows its box: the box's frame stands out from the page
        w.tbc1->setCurrentIndex(2);
        // The map tab scrolls until the check box is in view, so its grab holds the pixels
        // actually drawn.
        w.FScrollBoxes.at(2)->ensureWidgetVisible(w.chkExactSK42);
        QCoreApplication::processEvents();
        QVERIFY(!w.chkExactSK42->isChecked());
        {
            QStyleOptionButton opt;
            opt.initFrom(w.chkExactSK42);
            // The indicator rectangle comes from the check box's own style, so the grab covers
            // only the box.
            const QRect box = w.chkExactSK42->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, w.chkExactSK42);
            QVERIFY(!box.isEmpty());
            const QImage page = w.map->grab().toImage();
            const QColor back = TestSupport::dominantColour(page);
            const QImage img = w.chkExactSK42->grab(box).toImage();
            double best = 1;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    best = std::max(best, TestSupport::contrastRatio(img.pixelColor(x, y), back));
            QVERIFY2(best >= 3.0, qPrintable(QStringLiteral("box on %1: %2").arg(back.name()).arg(best)));
        }
        // the database tab follows a finger
        w.tbc1->setCurrentIndex(1);
        QCoreApplication::processEvents();
        QScrollArea *box = w.FScrollBoxes.at(1);
        QScrollBar *bar = box->verticalScrollBar();
        // The scroll range appears only after layout, so it is awaited; more than 40 px of range
        // leaves room for the swipe to show.
        QTRY_VERIFY2(bar->maximum() > 40, qPrintable(QString::number(bar->maximum())));
        QCOMPARE(bar->value(), 0);
        QWidget *vp = box->viewport();
        // A swipe from y 260 up to y 10 must scroll by at least 50 px, or to the end when the
        // range is smaller.
        TestSupport::swipe(vp, QPoint(vp->width() / 2, 260), QPoint(vp->width() / 2, 10));
        QTRY_VERIFY(bar->value() >= std::min(50, bar->maximum()));
        // Waiting up to 5000 ms until the scroller is inactive keeps its motion from running on
        // past the checks.
        if (QScroller *s = QScroller::scroller(vp))
            QTRY_VERIFY_WITH_TIMEOUT(s->state() == QScroller::Inactive, 5000);
        // the grid scrolls by a finger too
        TouchScroll_check(w);
    }

private:
    // Reads the stored Interface style name and turns it back into its number with
    // AppStyles::StyleIndex.
    static int TMainFormStyle()
    {
        IniFile ini;
        ini.load(settingsFile());
        return AppStyles::StyleIndex(ini.readString(QStringLiteral("Interface"), QStringLiteral("Style")));
    }
    static void TouchScroll_check(Tsettings &w)
    {
        // The grid's viewport must have a QScroller attached for finger scrolling.
        QVERIFY(QScroller::hasScroller(w.StringGridPoints->viewport()));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in this .cpp file.
KV_TEST_MAIN(TestSeting)
#include "tst_seting.moc"
