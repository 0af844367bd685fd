/*
 * Drives the area download dialog through its widgets, against a local test HTTP server and a disk
 * tile cache in a temporary directory. Each test builds a CacheRig and opens a form through
 * makeForm for a fixed box at zoom 10. While it runs, a Dialogs::DialogScript collects the dialogs
 * the form raises and supplies answers to confirmations. Results are read from the labels, the
 * progress bar, the server's request count and the tile files counted on disk. The cases cover the
 * estimate before start, the zoom selectors, the disk limit and source policy warnings, a full
 * run, a cancel, a dead server, closing mid-run and touch sizing.
 */
#include "TestSupport.h"
#include "Dialogs.h"
#include "TestHttpServer.h"
#include "TouchScroll.h"
#include "uFormAreaDownload.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <memory>

namespace {

// The area label shows "север 55.8000°", so the first argument is the north edge. At zoom 10 this
// box covers 2 × 2 tiles.
const TGeoBounds kMoscow = TGeoBounds::Create(55.8, 55.7, 37.7, 37.5);

struct CacheRig {
    // Declared first, so the directory exists when disk's initializer takes its path, and it is
    // removed only after disk and cache are destroyed.
    QTemporaryDir dir;
    TTileCacheManager cache;
    std::shared_ptr<TDiskTileCache> disk = std::make_shared<TDiskTileCache>(dir.filePath("TileCache"));
    // The disk layer is added to the cache, so a Put through cache in these tests leaves files
    // under dir.
    CacheRig() { cache.AddLayer(disk); }
    // Counts files ending in .tile in every subfolder of the source's cache folder, which is the
    // number of tiles actually stored for that source.
    int filesOf(const TMapSource &s) const
    {
        int n = 0;
        QDirIterator it(QDir(disk->CacheDir()).filePath(s.CacheDir), {"*.tile"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        return n;
    }
};

// A dialog for the Moscow box at zoom 10, with short timeouts and one worker.
std::unique_ptr<TFormAreaDownload> makeForm(CacheRig &rig, const TMapSource &s, int diskMB = 0)
{
    auto form = std::make_unique<TFormAreaDownload>(nullptr, &rig.cache, s, kMoscow, 10, diskMB);
    form->FWorkers = 1;
    form->FTimeouts = {3000, 3000};
    return form;
}

} // namespace

class TestAreaDialog : public QObject
{
    Q_OBJECT
private slots:
    void countAndSizeShownBeforeStart();
    void zoomSelectorsKeepOrderAndIgnoreStrayWheel();
    void warnsWhenAboveTheDiskCacheLimit();
    void policyRefusalIsAnErrorAndSendsNothing();
    void downloadShowsProgressThenResult();
    void cancelStopsAndSaysWhatIsKept();
    void stoppedWhenServerIsGone();
    void closingWhileRunningAsksFirst();
    void fitsAFingerAndSwipes();
};

void TestAreaDialog::countAndSizeShownBeforeStart()
{
    CacheRig rig;
    // Port 1 on localhost: this test downloads nothing, and the URL only makes a source with zooms
    // 0 to 19.
    const TMapSource s = MakeCustomSource("loop", "http://127.0.0.1:1/{z}/{x}/{y}.png", 0, 19);
    auto form = makeForm(rig, s);
    QCOMPARE(form->FZoomFrom->value(), 10);
    // The upper zoom starts two above the dialog's zoom, so the range is 10 to 12.
    QCOMPARE(form->FZoomTo->value(), 12);
    QCOMPARE(form->TileCount(), qint64(17));   // 4 + 4 + 9
    QVERIFY2(form->FLblCount->text().contains(QStringLiteral("Плиток: 17")), qPrintable(form->FLblCount->text()));
    // nothing of this source in the cache: the typical PNG tile, 17 × 20 KB
    QCOMPARE(form->EstimatedBytes(), 17 * TAreaDownload::kTypicalPngBytes);
    QVERIFY(form->FLblCount->text().contains(QStringLiteral("340\u00A0КБ")));
    QVERIFY(form->FLblNote->text().contains(QStringLiteral("типичному размеру")));
    form->FZoomTo->setValue(13);
    // Adding zoom 13 adds 5 × 5 = 25 tiles: 17 + 25 = 42.
    QCOMPARE(form->TileCount(), qint64(42));
    QVERIFY(form->FLblCount->text().contains(QStringLiteral("Плиток: 42")));
    QVERIFY(form->FLblArea->text().contains(QStringLiteral("север 55.8000°")));
    QVERIFY(form->FLblSource->text().contains(QStringLiteral("loop")));
    // with tiles of the source in the cache, their mean size
    rig.cache.Put(TTileCoord::Create(0, 0, 1), s.CacheDir, QByteArray(10 * 1024, 'x'));
    auto second = makeForm(rig, s);
    QCOMPARE(second->EstimatedBytes(), 17 * 10 * 1024);
    QVERIFY(second->FLblNote->text().contains(QStringLiteral("в кэше")));
    // The progress bar stays hidden until a download starts.
    QVERIFY(!second->FProgress->isVisibleTo(second.get()));
}

void TestAreaDialog::zoomSelectorsKeepOrderAndIgnoreStrayWheel()
{
    CacheRig rig;
    // The source's zooms 3 to 16 become the selectors' limits.
    auto form = makeForm(rig, MakeCustomSource("loop", "http://127.0.0.1:1/{z}/{x}/{y}.png", 3, 16));
    QCOMPARE(form->FZoomTo->maximum(), 16);
    QCOMPARE(form->FZoomFrom->minimum(), 3);
    // Moving one selector past the other drags the other along, so "from" stays at most "to".
    form->FZoomFrom->setValue(15);
    QCOMPARE(form->FZoomTo->value(), 15);
    form->FZoomTo->setValue(11);
    QCOMPARE(form->FZoomFrom->value(), 11);
    // Zoom 11 alone gives 4 tiles.
    QCOMPARE(form->TileCount(), qint64(4));
    // the finger's steps: "−" and "+" beside each selector, 52 px square
    QCOMPARE(form->FZoomButtons.size(), 4);
    for (QPushButton *b : form->FZoomButtons)
        QVERIFY(b->minimumHeight() >= TouchScroll::kMinTargetPx && b->minimumWidth() >= TouchScroll::kMinTargetPx);
    form->FZoomButtons[3]->click();   // "до" +
    QCOMPARE(form->FZoomTo->value(), 12);
    form->FZoomButtons[0]->click();   // "от" −
    QCOMPARE(form->FZoomFrom->value(), 10);
    // The two clicks restore 10 to 12, which gives 4 + 4 + 9 tiles.
    QCOMPARE(form->TileCount(), qint64(4 + 4 + 9));
    // a wheel turn over a selector the user has not entered changes nothing
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const int before = form->FZoomTo->value();
    const QPoint at = form->FZoomTo->rect().center();
    // A delta of 120 is one notch upward. The selector was never entered, so its value must not
    // move.
    QWheelEvent wheel(at, form->FZoomTo->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(form->FZoomTo, &wheel);
    QCOMPARE(form->FZoomTo->value(), before);
}

void TestAreaDialog::warnsWhenAboveTheDiskCacheLimit()
{
    CacheRig rig;
    const TMapSource s = MakeCustomSource("loop", "http://127.0.0.1:1/{z}/{x}/{y}.png", 0, 19);
    // At 14 the range holds 132 tiles × 20 KB ≈ 2.6 MB, over the 1 MB limit. At 500 MB no warning
    // appears.
    auto small = makeForm(rig, s, 1);   // 1 MB
    small->FZoomTo->setValue(14);       // 132 tiles ≈ 2.6 MB
    QVERIFY(small->FLblNote->text().contains(QStringLiteral("предела дискового кэша (1 МБ)")));
    auto big = makeForm(rig, s, 500);
    big->FZoomTo->setValue(14);
    QVERIFY(!big->FLblNote->text().contains(QStringLiteral("предела")));
}

void TestAreaDialog::policyRefusalIsAnErrorAndSendsNothing()
{
    TestHttpServer srv;
    CacheRig rig;
    TMapSource osm = MapSourceTable().value(mstOSMStandard);
    // The standard OSM source keeps its policy while its URL points at the local server, so no
    // request leaves the machine.
    osm.URLTemplate = srv.url("/png/{z}/{x}/{y}");
    Dialogs::DialogScript script;
    auto form = makeForm(rig, osm);
    // 10 to 18 is above what this source allows, and the note warns before start.
    form->FZoomTo->setValue(18);   // 25 850 tiles
    QVERIFY(form->FLblNote->text().contains(QStringLiteral("запрещают массовое скачивание")));
    form->FBtnStart->click();
    // Start raises exactly one error dialog and starts no job.
    QCOMPARE(script.shown.size(), 1);
    QCOMPARE(script.shown[0].kind, QStringLiteral("error"));
    QVERIFY(script.shown[0].text.contains(QStringLiteral("Источник «OpenStreetMap» не разрешает массовую загрузку")));
    QVERIFY(script.shown[0].text.contains(QStringLiteral("25\u00A0850")));
    QVERIFY(!form->Running());
    QVERIFY(form->FZoomTo->isEnabled());   // the choice is kept, to be made smaller
    QCOMPARE(form->FZoomTo->value(), 18);
    // a smaller range of the same source is allowed
    form->FZoomTo->setValue(11);
    form->FBtnStart->click();
    QVERIFY(form->Running());
    QTRY_VERIFY_WITH_TIMEOUT(!form->Running(), 30000);
    QCOMPARE(srv.requestCount(), 8);
}

void TestAreaDialog::downloadShowsProgressThenResult()
{
    TestHttpServer srv;
    // Each response waits 30 ms, so the progress can be caught strictly between 0 and 1000.
    srv.setDelayMs(30);
    CacheRig rig;
    const TMapSource s = MakeCustomSource("loop", srv.url("/png/{z}/{x}/{y}"), 0, 19);
    Dialogs::DialogScript script;
    auto form = makeForm(rig, s);
    QList<TAreaOutcome> ends;
    form->OnDownloadFinished = [&](TAreaOutcome o) { ends << o; };
    form->show();
    form->FBtnStart->click();
    QVERIFY(form->Running());
    QVERIFY(form->FProgress->isVisible());
    QVERIFY(!form->FBtnStart->isEnabled());
    // While a job runs, both selectors and all four step buttons are disabled.
    QVERIFY(!form->FZoomFrom->isEnabled() && !form->FZoomTo->isEnabled());
    for (QPushButton *b : form->FZoomButtons)
        QVERIFY(!b->isEnabled());
    QTRY_VERIFY(form->FProgress->value() > 0 && form->FProgress->value() < 1000);
    QTRY_VERIFY_WITH_TIMEOUT(!ends.isEmpty(), 30000);
    QCOMPARE(ends, QList<TAreaOutcome>{aoCompleted});
    // The progress bar runs from 0 to 1000 and ends full, with the text "17 из 17".
    QCOMPARE(form->FProgress->value(), 1000);
    QCOMPARE(form->FProgress->format(), QStringLiteral("17 из 17"));
    QCOMPARE(script.shown.size(), 1);
    QCOMPARE(script.shown[0].kind, QStringLiteral("message"));
    QVERIFY(script.shown[0].text.contains(QStringLiteral("Скачано плиток: 17, уже были в кэше: 0, не удалось: 0")));
    QCOMPARE(rig.filesOf(s), 17);
    QVERIFY(form->FBtnStart->isEnabled());
    // run again: all already there, nothing sent
    srv.resetLog();
    form->FBtnStart->click();
    QTRY_COMPARE(ends.size(), 2);
    QVERIFY(script.lastText().contains(QStringLiteral("Скачано плиток: 0, уже были в кэше: 17")));
    QCOMPARE(srv.requestCount(), 0);
}

void TestAreaDialog::cancelStopsAndSaysWhatIsKept()
{
    TestHttpServer srv;
    // 150 ms per response leaves time to cancel in the middle of the run.
    srv.setDelayMs(150);
    CacheRig rig;
    const TMapSource s = MakeCustomSource("loop", srv.url("/png/{z}/{x}/{y}"), 0, 19);
    Dialogs::DialogScript script;
    auto form = makeForm(rig, s);
    form->FBtnStart->click();
    // Cancelling only after two tiles are stored makes the kept-file check below meaningful.
    QTRY_VERIFY(form->Job()->Progress().Downloaded >= 2);
    form->FBtnCancel->click();
    QTRY_VERIFY(!form->Running());
    QCOMPARE(form->Job()->Outcome(), aoCancelled);
    QCOMPARE(script.shown.size(), 1);
    QCOMPARE(script.shown[0].kind, QStringLiteral("message"));
    QVERIFY(script.shown[0].text.contains(QStringLiteral("Скачивание прервано")));
    QVERIFY(script.shown[0].text.contains(QStringLiteral("только недостающие")));
    const int kept = rig.filesOf(s);
    // Tiles stored before the cancel stay on disk: at least 2 and fewer than all 17.
    QVERIFY(kept >= 2 && kept < 17);
    // "Отмена" once idle closes the window
    form->show();
    form->FBtnCancel->click();
    QVERIFY(!form->isVisible());
}

void TestAreaDialog::stoppedWhenServerIsGone()
{
    CacheRig rig;
    const TMapSource s =
        MakeCustomSource("gone", QString("http://127.0.0.1:%1/png/{z}/{x}/{y}").arg(TestHttpServer::closedPort()), 0, 19);
    Dialogs::DialogScript script;
    auto form = makeForm(rig, s);
    form->FZoomTo->setValue(14);   // 132 tiles, more than the failures it takes to stop
    form->FBtnStart->click();
    QTRY_VERIFY_WITH_TIMEOUT(!form->Running(), 30000);
    QCOMPARE(script.shown.size(), 1);
    QCOMPARE(script.shown[0].kind, QStringLiteral("error"));
    QVERIFY(script.shown[0].text.contains(QStringLiteral("сервер карты не отвечает")));
    // Nothing is stored from a server that never answered.
    QCOMPARE(rig.filesOf(s), 0);
}

void TestAreaDialog::closingWhileRunningAsksFirst()
{
    TestHttpServer srv;
    srv.setDelayMs(150);
    CacheRig rig;
    const TMapSource s = MakeCustomSource("loop", srv.url("/png/{z}/{x}/{y}"), 0, 19);
    Dialogs::DialogScript script;
    // The first confirmation is answered No and the second Yes.
    script.answers = {Dialogs::Answer::No, Dialogs::Answer::Yes};
    auto form = makeForm(rig, s);
    form->show();
    form->FBtnStart->click();
    QVERIFY(form->Running());
    // The first close asks, and the No answer keeps both the window and the job.
    form->close();
    QCOMPARE(script.shown.size(), 1);
    QCOMPARE(script.shown[0].kind, QStringLiteral("confirm"));
    QVERIFY(form->isVisible());
    QVERIFY(form->Running());
    // The second close is confirmed: the job stops, the window hides, and no result message
    // follows.
    form->close();
    QVERIFY(!form->isVisible());
    QVERIFY(!form->Running());
    QCOMPARE(script.shown.size(), 2);   // no result message after a close
    const int sent = srv.requestCount();
    QTest::qWait(400);
    // After 400 ms the count is unchanged, so no requests went out after the close.
    QCOMPARE(srv.requestCount(), sent);
}

// For a finger: every button at least 44 px, no text under 11 px, "Выделить на карте" only where
// the map can take the drawing, and the window scrolls by a swipe when it is short.
void TestAreaDialog::fitsAFingerAndSwipes()
{
    CacheRig rig;
    auto form = makeForm(rig, MapSourceTable().value(mstOSMStandard));
    // At 360 × 300 the window is shorter than its content, so the scroll area gets a range to
    // swipe through.
    form->resize(360, 300);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The pick button stays hidden until SetAreaPicker supplies a callback.
    QVERIFY(!form->FBtnPickArea->isVisible());
    int picks = 0;
    form->SetAreaPicker([&picks] { ++picks; });
    QVERIFY(form->FBtnPickArea->isVisible());
    for (const QPushButton *b : form->findChildren<QPushButton *>())
        if (b->isVisible())
            QVERIFY2(b->height() >= 44 && b->width() >= 44, qPrintable(b->text()));
    for (const QWidget *w : form->findChildren<QWidget *>())
        if (w->isVisible())
            QVERIFY2(w->font().pixelSize() >= 11 || w->font().pointSizeF() >= 8.25, qPrintable(w->objectName()));

    QScrollBar *bar = form->FScrollBox->verticalScrollBar();
    // QTRY waits for the layout to settle before the scroll range is read.
    QTRY_VERIFY(bar->maximum() > 150);
    QWidget *vp = form->FScrollBox->viewport();
    const QPoint from(vp->width() / 2, vp->height() - 20);
    // A 200 px upward swipe from near the bottom of the viewport must scroll by at least 60.
    TestSupport::swipe(vp, from, from - QPoint(0, 200));
    QTRY_VERIFY2(bar->value() >= 60, qPrintable(QString::number(bar->value())));

    // the window steps aside for the drawing (once the swipe has come to rest)
    QTRY_COMPARE(QScroller::scroller(vp)->state(), QScroller::Inactive);
    // Scrolling the button into view only after the scroller is at rest keeps the click on the
    // button's final position.
    form->FScrollBox->ensureWidgetVisible(form->FBtnPickArea);
    QTest::mouseClick(form->FBtnPickArea, Qt::LeftButton);
    // The click calls the picker exactly once and hides the form.
    QCOMPARE(picks, 1);
    QVERIFY(!form->isVisible());
}

KV_TEST_MAIN(TestAreaDialog)
#include "tst_areadialog.moc"
