// The window "Положение светил": the services asked for the date and time chosen in it, the
// labels' texts from their answers and without them, answers that come after the window closed,
// and the window on a small touch screen in every interface style.
#include "AppStyles.h"
#include "Dialogs.h"
#include "ServiceUrls.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "uFormAstronomy.h"
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimeEdit>
#include <QToolButton>
#include <QUrlQuery>

using namespace Astronomy;

namespace {

// The one place every test here uses, as latitude then longitude in degrees; the expected sun and
// moon positions are recomputed from its Lat and Lon.
const TGeoPoint kPlace{55.7558, 37.6176};

// Gives the value of one query key in a request path, or an empty string when the path has no '?';
// for "/v1/forecast?latitude=1&start_date=2025-03-14" and "start_date" it gives "2025-03-14".
QString QueryValue(const QString &APath, const QString &AKey)
{
    const int q = APath.indexOf('?');
    // mid(q + 1) drops the '?' itself, so QUrlQuery sees only the key=value pairs.
    return QUrlQuery(q < 0 ? QString() : APath.mid(q + 1)).queryItemValue(AKey);
}

// Open-Meteo's documented daily answer for the day asked (start_date), full moon.
TestHttpServer::Response OpenMeteo(const TestHttpServer::Request &r)
{
    // The answer echoes whatever day was asked, so any chosen date gets rise 07:41, set 18:05 and
    // phase 0.5, which the tests read back as "Фаза: 0.50" and "Освещённость: 100%".
    const QString day = QueryValue(r.path, "start_date");
    QJsonObject daily{{"time", QJsonArray{day}},          {"sunrise", QJsonArray{day + "T07:41"}},
                      {"sunset", QJsonArray{day + "T18:05"}}, {"moonrise", QJsonArray{day + "T19:12"}},
                      {"moonset", QJsonArray{day + "T06:30"}}, {"moon_phase", QJsonArray{0.5}}};
    // utc_offset_seconds 10800 is an offset of three hours.
    QJsonObject root{{"latitude", 55.75}, {"longitude", 37.625}, {"utc_offset_seconds", 10800},
                     {"timezone", "Europe/Moscow"}, {"daily", daily}};
    TestHttpServer::Response a;
    a.contentType = "application/json";
    a.body = QJsonDocument(root).toJson();
    return a;
}

// A base URL on the port TestHttpServer::closedPort gives; a service is pointed here when a test
// wants no answer from it.
QString Closed() { return QString("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()); }

// Every job of the pool done and every answer it posted delivered.
void Settle()
{
    // waitForDone only ends the pool's jobs; what they posted to the main thread arrives when
    // events are processed, and the second pass delivers events posted while the first pass was
    // delivering.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestFormAstronomy : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test slot.
    void cleanup()
    {
        // Settling first lets the previous test's requests finish and deliver before the service
        // bases go back to their defaults for the next test.
        Settle();
        ServiceUrls::resetAll();
    }

    void asksForTheChosenDate()
    {
        TestHttpServer server;
        server.route("/v1/forecast", OpenMeteo);
        ServiceUrls::setBase(ServiceUrls::OpenMeteo, server.baseUrl());
        // With the sunrise service on the closed port, only the forecast route is logged, so the
        // request counts below cover that one service.
        ServiceUrls::setBase(ServiceUrls::SunriseSunset, Closed());

        TFormAstronomy f;
        // Before any location is set, the rise label shows two hyphens.
        QCOMPARE(f.FLblSunRise->text(), QString("Восход: --"));
        f.SetLocation(kPlace);
        QCOMPARE(f.Location(), kPlace);
        // SetLocation alone starts a request for the present moment, and its first logged path
        // must carry today's date.
        QTRY_VERIFY(server.requestCount() >= 1);   // the present moment, by itself
        QTRY_VERIFY(!f.Busy());
        QCOMPARE(QueryValue(server.paths().first(), "start_date"), QDate::currentDate().toString(Qt::ISODate));

        // Clearing the log makes the count below cover only the update click.
        server.resetLog();
        f.FDateEdit->setDate(QDate(2025, 3, 14));
        f.FTimeEdit->setTime(QTime(21, 30));
        f.FBtnUpdate->click();
        QTRY_VERIFY(!f.Busy());
        QCOMPARE(server.requestCount(), 2);   // once for the sun, once for the moon
        for (const QString &p : server.paths())
            QCOMPARE(QueryValue(p, "start_date"), QString("2025-03-14"));

        // The expected angles come from the same Astronomy functions applied to the chosen local
        // moment, so the labels must reflect the date and time in the edits, not the present
        // moment.
        const QDateTime chosen(QDate(2025, 3, 14), QTime(21, 30));
        const THorizontal sun = SunHorizontal(JulianDayOfLocal(chosen), kPlace.Lat, kPlace.Lon);
        const THorizontal moon = MoonHorizontal(JulianDayOfLocal(chosen), kPlace.Lat, kPlace.Lon);
        QCOMPARE(f.FLblSunAzimuth->text(), QString::asprintf("Азимут: %.1f°", sun.Azimuth));
        QCOMPARE(f.FLblSunElevation->text(), QString::asprintf("Высота: %.1f°", sun.Altitude));
        // Rise and set are the HH:mm parts of the fake answer's ISO times.
        QCOMPARE(f.FLblSunRise->text(), QString("Восход: 07:41"));
        QCOMPARE(f.FLblSunSet->text(), QString("Закат: 18:05"));
        QCOMPARE(f.FLblMoonAzimuth->text(), QString::asprintf("Азимут: %.1f°", moon.Azimuth));
        QCOMPARE(f.FLblMoonElevation->text(), QString::asprintf("Высота: %.1f°", moon.Altitude));
        QCOMPARE(f.FLblMoonPhase->text(), QString("Фаза: 0.50"));
        QCOMPARE(f.FLblMoonIllum->text(), QString("Освещённость: 100%"));
    }

    void withoutServices()
    {
        ServiceUrls::setBase(ServiceUrls::OpenMeteo, Closed());
        ServiceUrls::setBase(ServiceUrls::SunriseSunset, Closed());
        // Every dialog the window opens lands in script.shown, which must stay empty, so failing
        // services may not raise a message.
        Dialogs::DialogScript script;
        TFormAstronomy f;
        // The field is written directly instead of through SetLocation, which in
        // asksForTheChosenDate starts a request by itself.
        f.FLocation = kPlace;
        // new moon of 2024-04-08, 18:21 UTC: nothing of the disc lit
        f.UpdateData(QDateTime(QDate(2024, 4, 8), QTime(18, 21), Qt::UTC));
        QTRY_VERIFY(!f.Busy());
        // no time at all is a dash, not a midnight that looks like an answer
        QCOMPARE(f.FLblSunRise->text(), QString("Восход: —"));
        QCOMPARE(f.FLblSunSet->text(), QString("Закат: —"));
        // With no service answering, the 0% and 0.00 can come only from the window's own
        // computation for that UTC moment.
        QCOMPARE(f.FLblMoonIllum->text(), QString("Освещённость: 0%"));
        QCOMPARE(f.FLblMoonPhase->text(), QString("Фаза: 0.00"));
        QVERIFY(script.shown.isEmpty());
    }

    void answersAfterClosingAreDropped()
    {
        TestHttpServer server;
        server.route("/v1/forecast", OpenMeteo);
        // A 300 ms delay makes both answers arrive after the close just below.
        server.setDelayMs(300);
        ServiceUrls::setBase(ServiceUrls::OpenMeteo, server.baseUrl());
        ServiceUrls::setBase(ServiceUrls::SunriseSunset, Closed());
        TFormAstronomy f;
        f.show();
        f.FLocation = kPlace;
        f.FBtnUpdate->click();
        f.close();
        Settle();
        // Both requests still reach the server, yet the labels keep their initial two hyphens.
        QTRY_COMPARE(server.requestCount(), 2);
        QCOMPARE(f.FLblSunRise->text(), QString("Восход: --"));
        QCOMPARE(f.FLblSunAzimuth->text(), QString("Азимут: --"));

        // and a window freed while its request runs is not reached at all
        auto *g = new TFormAstronomy;
        g->FLocation = kPlace;
        g->UpdateData(QDateTime::currentDateTime());
        // The window is freed with its request still pending; Settle then delivers that answer,
        // and the test passes only if nothing touches the freed object.
        delete g;
        Settle();
    }

    void onlyTheLatestRequestShows()
    {
        TestHttpServer server;
        server.route("/v1/forecast", OpenMeteo);
        ServiceUrls::setBase(ServiceUrls::OpenMeteo, server.baseUrl());
        TFormAstronomy f;
        f.FLocation = kPlace;
        // Two updates in a row; the January one is older, and its answer may arrive last.
        f.UpdateData(QDateTime(QDate(2025, 1, 1), QTime(12, 0)));
        f.UpdateData(QDateTime(QDate(2025, 7, 1), QTime(12, 0)));
        Settle();
        QTRY_VERIFY(!f.Busy());
        const THorizontal sun = SunHorizontal(JulianDayOfLocal(QDateTime(QDate(2025, 7, 1), QTime(12, 0))),
                                              kPlace.Lat, kPlace.Lon);
        // The elevation must match July noon, not January noon.
        QCOMPARE(f.FLblSunElevation->text(), QString::asprintf("Высота: %.1f°", sun.Altitude));
    }

    void fitsASmallTouchScreen_data()
    {
        // style 0 is the default look; 1..N index AppStyles::StyleNames() from one.
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("width");
        QTest::newRow("default 360") << 0 << 360;
        QTest::newRow("default 410") << 0 << 410;
        // Each named style gets a row at 360 wide only; for example, a second name "X" would give
        // row "X 360" with style 2.
        for (int i = 1; i <= AppStyles::StyleNames().size(); ++i)
            QTest::newRow(qPrintable(AppStyles::StyleNames().at(i - 1) + " 360")) << i << 360;
    }
    void fitsASmallTouchScreen()
    {
        QFETCH(int, style);
        QFETCH(int, width);
        if (style > 0)
            QVERIFY(AppStyles::ApplyStyle(style));
        TFormAstronomy f;
        f.resize(width, 640);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // nothing wider than the column, nothing to tap smaller than a finger, no tiny text
        QWidget *content = f.FScrollBox->widget();
        // Content no wider than the viewport means no sideways scrolling; the width is printed on
        // failure.
        QVERIFY2(content->width() <= f.FScrollBox->viewport()->width(), qPrintable(QString::number(content->width())));
        QList<QWidget *> targets{f.FBtnUpdate, f.FBtnClose, f.FDateEdit, f.FTimeEdit};
        for (QToolButton *b : f.FBtnTimeBack + f.FBtnTimeOn)
            targets << b;
        for (QWidget *w : targets) {
            // 44 pixels is the smallest tap target allowed, in both directions.
            QVERIFY(w->height() >= 44);
            QVERIFY(w->width() >= 44);
            QVERIFY2(w->geometry().right() < content->width(), qPrintable(w->objectName()));
            // A size hint wider than the button would mean its caption is clipped.
            QVERIFY2(w->sizeHint().width() <= w->width(), qPrintable(w->objectName()));   // the caption is whole
        }
        for (QLabel *l : content->findChildren<QLabel *>()) {
            QVERIFY(QFontInfo(l->font()).pixelSize() >= 11);
            // A label wider than the column passes only if it wraps.
            QVERIFY2(l->sizeHint().width() <= content->width() || l->wordWrap(), qPrintable(l->text()));
        }
        // the softer grey captions still stand out from the background
        for (QLabel *l : {f.FLblSunSet, f.FLblMoonIllum}) {
            const QImage img = l->grab().toImage();
            // The commonest colour in the grab is taken as the background.
            const QColor back = TestSupport::dominantColour(img);
            // Starting at 1, the lowest ratio there is, a label whose pixels all match the
            // background fails the 3.0 check.
            double best = 1;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    best = std::max(best, TestSupport::contrastRatio(back, img.pixelColor(x, y)));
            QVERIFY2(best >= 3.0, qPrintable(QString("%1 on %2: %3").arg(l->text(), back.name()).arg(best)));
        }
        if (style > 0)
            qApp->setStyleSheet(QString());
    }

    // The time is set by large buttons beside it (the edit's own tiny arrows are gone): an hour
    // and ten minutes either way, the date following past midnight.
    void timeStepsByLargeButtons()
    {
        TFormAstronomy f;
        f.resize(360, 640);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The edit's own step arrows must be switched off.
        QCOMPARE(f.FTimeEdit->buttonSymbols(), QAbstractSpinBox::NoButtons);
        // Saves a screenshot only when KV_SCREENSHOT_DIR is set and not empty.
        if (const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !dir.isEmpty())
            f.grab().save(dir + QStringLiteral("/astronomy_360.png"));
        QCOMPARE(f.FBtnTimeBack.size(), 2);
        QCOMPARE(f.FBtnTimeOn.size(), 2);
        // Each step button must sit beside the time edit on its row: back buttons fully left of
        // it, forward ones fully right, each crossing the edit's vertical centre.
        const int row = f.FTimeEdit->geometry().center().y();
        for (QToolButton *b : f.FBtnTimeBack) {
            QVERIFY(b->geometry().right() < f.FTimeEdit->geometry().left());
            QVERIFY(b->geometry().contains(b->geometry().center().x(), row));
        }
        for (QToolButton *b : f.FBtnTimeOn) {
            QVERIFY(b->geometry().left() > f.FTimeEdit->geometry().right());
            QVERIFY(b->geometry().contains(b->geometry().center().x(), row));
        }
        f.FDateEdit->setDate(QDate(2025, 3, 1));
        f.FTimeEdit->setTime(QTime(23, 55));
        auto moment = [&] { return QDateTime(f.FDateEdit->date(), f.FTimeEdit->time()); };
        // Traced: 23:55 on 1 March + 10 min gives 00:05 on 2 March; + 1 h gives 01:05; − 1 h twice
        // gives 23:05 on 1 March; − 10 min gives 22:55.
        f.FBtnTimeOn.at(0)->click();   // +10 minutes: the next day
        QCOMPARE(moment(), QDateTime(QDate(2025, 3, 2), QTime(0, 5)));
        f.FBtnTimeOn.at(1)->click();   // +1 hour
        QCOMPARE(moment(), QDateTime(QDate(2025, 3, 2), QTime(1, 5)));
        f.FBtnTimeBack.at(0)->click();   // −1 hour
        f.FBtnTimeBack.at(0)->click();
        QCOMPARE(moment(), QDateTime(QDate(2025, 3, 1), QTime(23, 5)));
        f.FBtnTimeBack.at(1)->click();   // −10 minutes
        QCOMPARE(moment(), QDateTime(QDate(2025, 3, 1), QTime(22, 55)));
        // Index 0 is −1 hour among the back buttons, while index 1 is +1 hour among the forward
        // ones, so the two lists run in opposite orders.
        QCOMPARE(f.FBtnTimeBack.at(0)->text(), QStringLiteral("−1 ч"));
        QCOMPARE(f.FBtnTimeOn.at(1)->text(), QStringLiteral("+1 ч"));
    }

    void swipeScrolls()
    {
        TFormAstronomy f;
        // 300 pixels tall is short enough that the content has to scroll.
        f.resize(360, 300);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QScrollBar *bar = f.FScrollBox->verticalScrollBar();
        // The scroll range needs more than 150 pixels, so a 200-pixel swipe has room to move it.
        QTRY_VERIFY(bar->maximum() > 150);
        QWidget *vp = f.FScrollBox->viewport();
        // The swipe starts 20 pixels above the viewport's bottom and drags 200 pixels up; it must
        // scroll by at least 60.
        const QPoint from(vp->width() / 2, vp->height() - 20);
        TestSupport::swipe(vp, from, from - QPoint(0, 200));
        QTRY_VERIFY2(bar->value() >= 60, qPrintable(QString::number(bar->value())));
    }
};

KV_TEST_MAIN(TestFormAstronomy)
#include "tst_formastronomy.moc"
