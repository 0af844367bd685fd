#include "AppPaths.h"
#include "AppStyles.h"
#include "Dialogs.h"
#include "IniFile.h"
#include "TestSupport.h"
#include "doing.h"
#include "map.h"
#include "uMainForm.h"
#include "uExactDatum.h"
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
void writeStyle(const QString &value)
{
    IniFile ini;
    ini.writeString(QStringLiteral("Map"), QStringLiteral("Zoom"), QStringLiteral("12"));
    ini.writeString(QStringLiteral("Interface"), QStringLiteral("Style"), value);
    QVERIFY(ini.saveAs(AppPaths::documentsFile(QStringLiteral("map_settings.ini"))));
}

// A window that may refuse to close (as one asking to confirm would).
struct RefusingForm : QWidget {
    bool refuse = true;
    void closeEvent(QCloseEvent *e) override { refuse ? e->ignore() : e->accept(); }
};
}

class TestMainForm : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        qApp->setStyleSheet(QString());
        TMainForm::SettingsFormFactory = nullptr;
        QFile::remove(AppPaths::documentsFile(QStringLiteral("map_settings.ini")));
    }

    void buttonsAsDesigned()
    {
        TMainForm form;
        form.resize(410, 650);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        struct B { QPushButton *b; QString caption; QRect rect; };
        const B buttons[] = {{form.btn_map, "карта", {24, 41, 217, 117}},
                             {form.btn_seting, "настройки", {249, 41, 129, 117}},
                             {form.btn_FAQ, "справка", {24, 184, 112, 121}},
                             {form.btn_doing, "Расчеты", {144, 184, 234, 121}},
                             {form.btn_algoritm, "Практическая оценка ", {24, 336, 354, 97}}};
        for (const B &x : buttons) {
            QCOMPARE(x.b->text(), x.caption);
            QCOMPARE(x.b->geometry(), x.rect);
        }
        QCOMPARE(form.stat1->geometry(), QRect(0, 600, 410, 50));
        QVERIFY(form.lbl1->text().isEmpty());

        form.resize(820, 1300);   // the whole menu scales with the window
        QCoreApplication::processEvents();
        QCOMPARE(form.btn_doing->geometry(), QRect(288, 368, 468, 242));
        QCOMPARE(form.btn_map->font().pixelSize(), 44);
    }

    void savedStyle_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("applied");
        QTest::newRow("ruby") << "RubyGraphite" << 10;
        QTest::newRow("dark") << "Dark" << 5;
        QTest::newRow("lower case") << "dark" << 0;
        QTest::newRow("unknown") << "Solarized" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void savedStyle()
    {
        QFETCH(QString, value);
        QFETCH(int, applied);
        writeStyle(value);
        QCOMPARE(TMainForm::ApplySavedStyle(), applied);
        if (applied) {
            QFile res(QStringLiteral(":/styles/Resource_%1").arg(applied));
            QVERIFY(res.open(QIODevice::ReadOnly));
            QCOMPARE(qApp->styleSheet(), QString::fromUtf8(res.readAll()));
        } else {
            QVERIFY(qApp->styleSheet().isEmpty());
        }
    }

    // The exact SK-42 option of [Map] holds from the start, before any map window reads it.
    void savedDatumOption_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("exact");
        QTest::newRow("on") << QByteArray("[Map]\r\nExactSK42=1\r\n") << true;
        QTest::newRow("off") << QByteArray("[Map]\r\nExactSK42=0\r\n") << false;
        QTest::newRow("missing key") << QByteArray("[Map]\r\nCoordSystemIndex=3\r\n") << false;
        QTest::newRow("other section") << QByteArray("[Interface]\r\nExactSK42=1\r\n") << false;
        QTest::newRow("no file") << QByteArray() << false;
    }
    void savedDatumOption()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, exact);
        QVERIFY(QDir().mkpath(AppPaths::documentsDir()));
        const QString path = AppPaths::documentsFile(QStringLiteral("map_settings.ini"));
        QFile::remove(path);
        if (!file.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        ExactDatum::SetEnabled(!exact);   // whatever was before is replaced
        {
            TMainForm form;
            QCOMPARE(ExactDatum::Enabled(), exact);
        }
        QCOMPARE(TMainForm::ApplySavedDatumOption(), exact);
        ExactDatum::SetEnabled(false);
    }

    void handEditedStyleWithBlanks()
    {
        QVERIFY(QDir().mkpath(AppPaths::documentsDir()));
        QFile f(AppPaths::documentsFile(QStringLiteral("map_settings.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Interface]\r\nStyle = Dark \r\n");
        f.close();
        QCOMPARE(TMainForm::ApplySavedStyle(), 5);
    }

    void styleAppliedBeforeMenuShows()
    {
        writeStyle(QStringLiteral("RubyGraphite"));
        TMainForm form;
        QVERIFY(!form.isVisible());
        QVERIFY(qApp->styleSheet().startsWith(QStringLiteral("/* RubyGraphite")));
    }

    void noSettingsFileKeepsDefault()
    {
        TMainForm form;
        QVERIFY(qApp->styleSheet().isEmpty());
    }

    void everyStyleLoadsAndDiffers()
    {
        QSet<QString> sheets;
        for (int i = 1; i <= 10; ++i) {
            QVERIFY(AppStyles::ApplyStyle(i));
            sheets.insert(qApp->styleSheet());
        }
        QCOMPARE(sheets.size(), 10);
        QVERIFY(!AppStyles::ApplyStyle(11));
        QCOMPARE(AppStyles::StyleNames().size(), 10);
    }

    // The five captions in every style and in the default look, at the narrowest and the design
    // width: "карта" stays chartreuse and "настройки" blue, every caption stands out from the
    // background its button is drawn with (at least 3 : 1), is whole and the button is large
    // enough for a finger.
    void captionsReadableInEveryStyle_data() { TestSupport::addStyleWidthRows(); }
    void captionsReadableInEveryStyle()
    {
        QFETCH(int, style);
        QFETCH(int, width);
        if (style > 0)
            QVERIFY(AppStyles::ApplyStyle(style));
        TMainForm form;
        form.resize(width, width == 360 ? 640 : 650);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        struct B { QPushButton *b; QColor own; };
        const B buttons[] = {{form.btn_map, QColor(QStringLiteral("chartreuse"))}, {form.btn_seting, QColor(Qt::blue)},
                             {form.btn_FAQ, {}}, {form.btn_doing, {}}, {form.btn_algoritm, {}}};
        for (const B &x : buttons) {
            QVERIFY2(x.b->height() >= 44, qPrintable(x.b->text()));
            QVERIFY2(x.b->sizeHint().width() <= x.b->width(), qPrintable(x.b->text()));
            // inside the frame: the background and the caption as drawn
            const QImage img = x.b->grab(x.b->rect().adjusted(6, 6, -6, -6)).toImage();
            const QColor back = TestSupport::dominantColour(img);
            auto near = [](const QColor &a, const QColor &b) {
                return qAbs(a.red() - b.red()) <= 12 && qAbs(a.green() - b.green()) <= 12 && qAbs(a.blue() - b.blue()) <= 12;
            };
            QColor caption = back;
            double ratio = 1;
            bool ownDrawn = false;
            for (int y = 0; y < img.height(); ++y)
                for (int xx = 0; xx < img.width(); ++xx) {
                    const QColor c = img.pixelColor(xx, y);
                    ownDrawn = ownDrawn || (x.own.isValid() && near(c, x.own));
                    const double r = TestSupport::contrastRatio(c, back);
                    if (r > ratio) {
                        ratio = r;
                        caption = c;
                    }
                }
            if (x.own.isValid()) {   // drawn in its own colour, not in one the style chose
                QVERIFY2(ownDrawn, qPrintable(x.b->text() + QStringLiteral(" on ") + back.name()));
                caption = x.own;
                ratio = TestSupport::contrastRatio(x.own, back);
            }
            QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1: %2 on %3 = %4 : 1")
                                                  .arg(x.b->text(), caption.name(), back.name()).arg(ratio, 0, 'f', 2)));
        }
    }

    void childWindowIsFreshEachTime()
    {
        Dialogs::DialogScript script;
        TMainForm form;
        form.show();
        QTest::mouseClick(form.btn_doing, Qt::LeftButton);
        QPointer<QWidget> first = form.childForm();
        QVERIFY(first);
        QVERIFY(qobject_cast<Tdoings *>(first.data()));
        QVERIFY(!form.isVisible());
        auto *doings = static_cast<Tdoings *>(first.data());
        doings->OpenTask(QStringLiteral("1R_Range"), QStringLiteral("   – Дальномер"), 0);
        doings->FInputEdits.first()->setText(QStringLiteral("1000"));   // a blank panel is not solved
        doings->SolveClick();
        QCOMPARE(doings->FCalcCounter, 1);
        first->close();
        QTRY_VERIFY(first.isNull());   // destroyed on close
        QVERIFY(form.isVisible());
        QTest::mouseClick(form.btn_doing, Qt::LeftButton);
        auto *second = qobject_cast<Tdoings *>(form.childForm());
        QVERIFY(second);
        QCOMPARE(second->FCalcCounter, 0);
        second->close();
        QTRY_VERIFY(form.isVisible());
    }

    void refusedCloseKeepsMenuHidden()
    {
        QPointer<RefusingForm> child;
        TMainForm::SettingsFormFactory = [&child] { return child = new RefusingForm; };
        TMainForm form;
        form.show();
        QTest::mouseClick(form.btn_seting, Qt::LeftButton);
        QVERIFY(child && child->isVisible());
        QVERIFY(!child->close());
        // the menu would come back through a call the close queued; one queued after it runs
        // after it
        bool settled = false;
        QMetaObject::invokeMethod(&form, [&settled] { settled = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(settled);
        QVERIFY(!form.isVisible());   // the window stays open, the menu stays hidden
        QVERIFY(child && child->isVisible());
        child->refuse = false;
        QVERIFY(child->close());
        QTRY_VERIFY(child.isNull());
        QVERIFY(form.isVisible());
    }

    void closingTheWindowDoesNotEndTheApplication()
    {
        // In the running application the menu is hidden while the opened window closes: the
        // application must not take that moment for its last window closing.
        Dialogs::DialogScript script;
        TMainForm form;
        form.show();
        QTest::mouseClick(form.btn_doing, Qt::LeftButton);
        QPointer<QWidget> child = form.childForm();
        QVERIFY(child);
        QTimer::singleShot(0, child, [child] { child->close(); });
        // Once the menu is back and the window gone, leave through a call queued behind whatever
        // the closing queued: a quit for the last window closed would run first and end exec()
        // with 0. The guard timer only ends a run whose menu never comes back.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &form, [&] {
            if (form.isVisible() && child.isNull()) {
                poll.stop();
                QMetaObject::invokeMethod(qApp, [] { qApp->exit(42); }, Qt::QueuedConnection);
            }
        });
        poll.start(10);
        QTimer guard;   // local, so that it cannot fire into a later test
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, qApp, [] { qApp->exit(1); });
        guard.start(10000);
        QCOMPARE(qApp->exec(), 42);
        QVERIFY(form.isVisible());
        QVERIFY(child.isNull());
    }

    // The map opened by another window (hidden once closed) is the one the menu shows: never a
    // second window whose close would clear the reference while the first still lives.
    void menuShowsTheRegisteredMap()
    {
        Dialogs::DialogScript script;
        TMainForm::MapFormFactory = TMainForm::OpenMapForm;
        EnsureMaps()->show();   // another window's map button
        QPointer<Tmaps> kept = maps();
        QVERIFY(kept);
        QVERIFY(kept->isVisible());
        QVERIFY(kept->KeptByApplication());
        EnsureMaps()->show();
        QCOMPARE(maps(), kept.data());
        kept->close();
        QVERIFY(!kept->isVisible());
        TMainForm form;
        form.show();
        QTest::mouseClick(form.btn_map, Qt::LeftButton);
        QCOMPARE(form.childForm(), static_cast<QWidget *>(kept.data()));
        QVERIFY(kept->isVisible());
        QVERIFY(!form.isVisible());
        const auto mapWindows = [] {
            int n = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                n += qobject_cast<Tmaps *>(w) != nullptr;
            return n;
        };
        QCOMPARE(mapWindows(), 1);
        kept->close();
        QTRY_VERIFY(form.isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(kept);   // only hidden
        QCOMPARE(maps(), kept.data());
        // again: the same window
        QTest::mouseClick(form.btn_map, Qt::LeftButton);
        QCOMPARE(form.childForm(), static_cast<QWidget *>(kept.data()));
        kept->close();
        QTRY_VERIFY(form.isVisible());
        delete kept.data();
        QVERIFY(!maps());

        // with none registered the menu makes its own, freed when closed
        QTest::mouseClick(form.btn_map, Qt::LeftButton);
        QPointer<QWidget> own = form.childForm();
        QVERIFY(qobject_cast<Tmaps *>(own.data()));
        QCOMPARE(maps(), static_cast<Tmaps *>(own.data()));
        own->close();
        QTRY_VERIFY(own.isNull());
        QVERIFY(!maps());
        TMainForm::MapFormFactory = nullptr;
    }

    void areasNotBuiltSaySo()
    {
        Dialogs::DialogScript script;
        TMainForm form;
        form.show();
        QTest::mouseClick(form.btn_algoritm, Qt::LeftButton);
        QCOMPARE(script.texts(), QStringList{QStringLiteral("Раздел в разработке.")});
        QVERIFY(form.isVisible());
        QVERIFY(!form.childForm());
    }
};

KV_TEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
