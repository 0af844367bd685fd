// GPS: track points, the recorder's filter and statistics, profiles, bounds, the GPX text (read
// back by us and by GDAL's ogrinfo), and the simulator's thread hand-over to the UI thread.
#include "AtomicFile.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "uGPSTracker.h"
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>
#include <cfloat>
#include <cmath>

namespace {
// A fixed local time; every test point is a whole number of seconds after it, and gpxText compares
// the written times against its UTC form.
const QDateTime T0(QDate(2024, 5, 1), QTime(14, 3, 9));

// A point dNorth metres north of (55, 37), tSec seconds after T0.
TTrackPoint at(double dNorth, int tSec, double elev = -9999, double speed = -1)
{
    // Dividing by the metres in one degree of latitude turns dNorth into degrees, so at(100, …)
    // lies 100 m from at(0, …) as the recorder measures it (statistics checks this within 1e-6 m);
    // -9999 and -1 are the no-elevation and no-speed markers.
    return TTrackPoint::Create(TGeoPoint{55.0 + dNorth / 111319.49079327357, 37.0}, elev, speed, T0.addSecs(tSec));
}

// A service that only hands on what the test gives it.
class TManualGPS : public TGPSServiceBase
{
public:
    // Count Start and Stop calls so the tests can check that the recorder starts or stops the
    // service exactly once.
    int starts = 0, stops = 0;
    void Start() override { ++starts; }
    void Stop() override { ++stops; }
    // Hands the point to the base's DoLocation, which reaches the subscribed recorder at once on
    // this thread, so each test can check the result right after Feed.
    void Feed(const TTrackPoint &p) { DoLocation(p); }
};

// Runs every call already posted to this thread: what the simulator handed over before it stopped
// arrives now or never, since a stopped simulator's worker has been joined.
void deliverPosted()
{
    // Posted calls are delivered first, then any other pending events run, so a leftover delivery
    // either happens here or is gone.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Waits, without running this thread's events, until the worker is at position AStep: it posts
// that position and then waits for this thread, which will not deliver it before its events run.
bool workerAtStep(const TWindowsGPSSimulator &sim, int AStep)
{
    // Ten seconds at most, so a stuck worker fails the test instead of hanging it.
    QDeadlineTimer deadline(10000);
    while (sim.SimStep() < AStep) {
        if (deadline.hasExpired())
            return false;
        // Yield rather than process events, so the position the worker posts stays undelivered
        // while we wait.
        QThread::yieldCurrentThread();
    }
    return true;
}
}

class TestGps : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs each slot with a _data partner once for every row that partner adds.
    void trackPointCreate_data();
    void trackPointCreate();
    void recorderFilter_data();
    void recorderFilter();
    void statistics();
    void pauseResumeAndClear();
    void profilesAndBounds();
    void gpxText();
    void gpxOpensInOgrinfo();
    void simulatedPath();
    void simulatorDeliversOnUiThread();
    void stopWithDeliveryPending();
    void destroyWhileRunning();
};

void TestGps::trackPointCreate_data()
{
    QTest::addColumn<double>("elev");
    QTest::addColumn<double>("speed");
    QTest::addColumn<bool>("hasElev");
    QTest::addColumn<bool>("hasSpeed");
    // Only the markers themselves mean 'absent': -9998.5 already counts as an elevation, and speed
    // 0 counts as a speed.
    QTest::newRow("no elevation, no speed") << -9999.0 << -1.0 << false << false;
    QTest::newRow("just above the marker") << -9998.5 << 0.0 << true << true;
    QTest::newRow("ordinary") << 212.0 << 3.5 << true << true;
}

void TestGps::trackPointCreate()
{
    QFETCH(double, elev);
    QFETCH(double, speed);
    QFETCH(bool, hasElev);
    QFETCH(bool, hasSpeed);
    const TTrackPoint p = TTrackPoint::Create(TGeoPoint{1, 2}, elev, speed, T0);
    QCOMPARE(p.HasElevation, hasElev);
    QCOMPARE(p.HasSpeed, hasSpeed);
    // Create leaves bearing and accuracy at zero.
    QCOMPARE(p.Bearing, 0.0);
    QCOMPARE(p.Accuracy, 0.0);
    QCOMPARE(p.Timestamp, T0);
    // Points one degree of longitude apart at latitude 1: DistanceTo agrees with HaversineDistance
    // to 1e-9 m.
    KV_COMPARE_NEAR(p.DistanceTo(TTrackPoint::Create(TGeoPoint{1, 3}, 0, 0, T0)), HaversineDistance(TGeoPoint{1, 2}, TGeoPoint{1, 3}), 1e-9);
}

void TestGps::recorderFilter_data()
{
    QTest::addColumn<double>("meters");
    QTest::addColumn<int>("msecs");
    QTest::addColumn<bool>("taken");
    // Each row feeds a second point after a first at (0, 0): at 0 s it must be over about 5 m away
    // (5.001 taken, 4.9 not); at 3 m it needs 2 whole seconds, and 1.9 s counts as 1.
    QTest::newRow("3 m, 1 s: ignored") << 3.0 << 1000 << false;
    QTest::newRow("3 m, 1.9 s: ignored (whole seconds)") << 3.0 << 1900 << false;
    QTest::newRow("3 m, 2 s: taken") << 3.0 << 2000 << true;
    QTest::newRow("5 m, 0 s: taken") << 5.001 << 0 << true;
    QTest::newRow("4.9 m, 0 s: ignored") << 4.9 << 0 << false;
}

void TestGps::recorderFilter()
{
    QFETCH(double, meters);
    QFETCH(int, msecs);
    QFETCH(bool, taken);
    TManualGPS gps;
    TTrackRecorder rec(&gps);
    // Fixes that arrive before StartRecording are not stored.
    gps.Feed(at(0, 0));
    QCOMPARE(rec.Points().size(), 0);   // not recording yet
    rec.StartRecording();
    QCOMPARE(gps.starts, 1);
    rec.StartRecording();               // already recording: nothing
    QCOMPARE(gps.starts, 1);
    // The first fix after the start is always stored, so the count is 1 when the second is
    // filtered out.
    gps.Feed(at(0, 0));
    TTrackPoint p = at(meters, 0);
    p.Timestamp = T0.addMSecs(msecs);
    gps.Feed(p);
    QCOMPARE(rec.Points().size(), taken ? 2 : 1);
    QCOMPARE(rec.Stats().PointCount, taken ? 2 : 1);
    // LastPoint follows every fix, even one the recorder dropped.
    QCOMPARE(gps.LastPoint().Timestamp, p.Timestamp);   // the service keeps every fix
}

void TestGps::statistics()
{
    TManualGPS gps;
    TTrackRecorder rec(&gps);
    rec.StartRecording();
    gps.Feed(at(0, 0, 100.0, -1));
    QCOMPARE(rec.Stats().MinElev, DBL_MAX);   // the first point does not enter min / max
    QCOMPARE(rec.Stats().MaxElev, -DBL_MAX);
    QCOMPARE(rec.Stats().StartTime, T0);
    gps.Feed(at(100, 20, 100.4, -1));          // no speed: 100 m in 20 s = 5 m/s; 0.4 m climb ignored
    const TTrackStats &s = rec.Stats();
    KV_COMPARE_NEAR(s.TotalDistance, 100, 1e-6);
    QCOMPARE(s.ElevGain, 0.0);
    QCOMPARE(s.ElevLoss, 0.0);
    QCOMPARE(s.MinElev, 100.4);
    QCOMPARE(s.MaxElev, 100.4);
    KV_COMPARE_NEAR(s.MaxSpeed, 5, 1e-6);
    QCOMPARE(s.MovingTimeSec, 20.0);
    QCOMPARE(s.DurationSec, 20.0);
    KV_COMPARE_NEAR(s.AvgSpeed, 5, 1e-6);
    KV_COMPARE_NEAR(s.SpeedKmh(), 18, 1e-6);
    gps.Feed(at(130, 40, 99.0, 0.3));          // slow: measured speed 0.3 m/s, no moving time
    // 100.4 − 99.0 = 1.4: the loss is measured from the previous point's elevation, though the 0.4
    // m rise before it was not counted as gain.
    KV_COMPARE_NEAR(s.ElevLoss, 1.4, 1e-9);
    QCOMPARE(s.MovingTimeSec, 20.0);
    QCOMPARE(s.DurationSec, 40.0);
    // 130 m over the 20 moving seconds gives 6.5 m/s; AvgSpeed divides the same distance by all 40
    // s.
    KV_COMPARE_NEAR(s.MovingAvgSpeed, 130.0 / 20, 1e-6);
    KV_COMPARE_NEAR(s.AvgSpeed, 130.0 / 40, 1e-6);
    gps.Feed(at(200, 50, 110.0, 7.0));
    // 110 − 99 = 11 m of gain in a single step.
    KV_COMPARE_NEAR(s.ElevGain, 11.0, 1e-9);
    QCOMPARE(s.MinElev, 99.0);
    QCOMPARE(s.MaxElev, 110.0);
    QCOMPARE(s.MaxSpeed, 7.0);
    // 7 m/s × 3.6 = 25.2 km/h.
    KV_COMPARE_NEAR(s.MaxSpeedKmh(), 25.2, 1e-9);
    // The 10 s step at 7 m/s is moving time: 20 + 10 = 30.
    QCOMPARE(s.MovingTimeSec, 30.0);
    QCOMPARE(s.PointCount, 4);
    rec.StopRecording();
    QCOMPARE(gps.stops, 1);
    QVERIFY(!rec.IsRecording());
}

void TestGps::pauseResumeAndClear()
{
    TManualGPS gps;
    TTrackRecorder rec(&gps);
    rec.StartRecording();
    gps.Feed(at(0, 0));
    gps.Feed(at(100, 10));
    rec.PauseRecording();
    // Pausing only stops storing; the service keeps running.
    QCOMPARE(gps.stops, 0);   // the service keeps running
    gps.Feed(at(5000, 20));
    // The fix fed during the pause is not stored.
    QCOMPARE(rec.Points().size(), 2);
    rec.ResumeRecording();
    gps.Feed(at(1000, 100));   // no previous point: nothing counted across the pause
    KV_COMPARE_NEAR(rec.Stats().TotalDistance, 100, 1e-6);
    // StartTime restarts at the first point after the resume, while the distance from before the
    // pause is kept.
    QCOMPARE(rec.Stats().StartTime, T0.addSecs(100));
    gps.Feed(at(1100, 110));
    KV_COMPARE_NEAR(rec.Stats().TotalDistance, 200, 1e-6);
    // 110 − 100 = 10 s, counted from the new StartTime.
    QCOMPARE(rec.Stats().DurationSec, 10.0);
    QCOMPARE(rec.Stats().PointCount, 4);
    // ClearTrack empties the points and the statistics but leaves recording on.
    rec.ClearTrack();
    QVERIFY(rec.IsRecording());
    QCOMPARE(rec.Points().size(), 0);
    QCOMPARE(rec.Stats().PointCount, 0);
    QCOMPARE(rec.Stats().TotalDistance, 0.0);
}

void TestGps::profilesAndBounds()
{
    TManualGPS gps;
    TTrackRecorder rec(&gps);
    // The inverted bounds let the first point replace both extremes.
    QCOMPARE(rec.GetBounds().North, -90.0);   // empty: inverted bounds
    QCOMPARE(rec.GetBounds().West, 180.0);
    rec.StartRecording();
    gps.Feed(at(0, 0, 100, 2));
    gps.Feed(at(100, 10, -9999, 3));   // no elevation
    gps.Feed(at(250, 20, 120, -1));    // no speed
    const auto e = rec.GetElevationProfile();
    QCOMPARE(e.size(), 2);
    // X is the distance travelled so far in metres, as a float.
    QCOMPARE(e[0].X, 0.0f);
    KV_COMPARE_NEAR(e[1].X, 250, 1e-3);   // the point without elevation still counts to the distance
    QCOMPARE(e[1].Y, 120.0f);
    const auto v = rec.GetSpeedProfile();
    QCOMPARE(v.size(), 2);
    // Only points with a speed appear: 0 m at 2 m/s and 100 m at 3 m/s, which is 10.8 km/h; the
    // point at 250 m has none.
    KV_COMPARE_NEAR(v[1].X, 100, 1e-3);
    KV_COMPARE_NEAR(v[1].Y, 10.8f, 1e-4);   // km/h
    const TGeoBounds b = rec.GetBounds();
    QCOMPARE(b.South, 55.0);
    KV_COMPARE_NEAR(b.North, 55 + 250 / 111319.49079327357, 1e-12);
    QCOMPARE(b.West, 37.0);
    // Every point lies on longitude 37, so the east and west bounds are equal.
    QCOMPARE(b.East, 37.0);
}

void TestGps::gpxText()
{
    TManualGPS gps;
    TTrackRecorder rec(&gps);
    // Even an empty track gives a whole GPX document.
    const QString empty = rec.ExportGPX(QStringLiteral("Пусто"));
    QVERIFY(empty.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx")));
    QVERIFY(empty.contains(QStringLiteral("<metadata>")));
    // Either spelling of an empty track segment is accepted.
    QVERIFY(empty.contains(QStringLiteral("<trkseg></trkseg>")) || empty.contains(QStringLiteral("<trkseg/>")));
    QVERIFY(empty.endsWith(QStringLiteral("</gpx>\n")));

    rec.StartRecording();
    gps.Feed(at(0, 0, 212.5, 1.25));
    gps.Feed(at(100, 10, -9999, -1));
    // The name holds <, & and ", which must be escaped in XML.
    const QString name = QStringLiteral("Марш <1> & \"2\"");
    const QString text = rec.ExportGPX(name);
    QXmlStreamReader r(text);
    QStringList trkptChildren, names, times;
    int trkpts = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == u"trkpt") {
            ++trkpts;
            // Latitudes are written with 15 significant digits; 55 is written without decimals.
            QCOMPARE(r.attributes().value(QLatin1String("lat")).toString(), trkpts == 1 ? QStringLiteral("55") : QString::number(55 + 100 / 111319.49079327357, 'g', 15));
        } else if (r.name() == u"name") {
            names << r.readElementText();
        } else if (r.name() == u"ele" || r.name() == u"speed") {
            // The second point has neither elevation nor speed, so only the first point's ele and
            // speed appear.
            trkptChildren << r.name().toString() + QLatin1Char('=') + r.readElementText();
        } else if (r.name() == u"time") {
            times << r.readElementText();
        }
    }
    QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
    QCOMPARE(trkpts, 2);
    // The name is written twice, and the reader unescapes both back to the original.
    QCOMPARE(names, (QStringList{name, name}));   // escaped on the way out, intact on the way in
    QCOMPARE(trkptChildren, (QStringList{"ele=212.5", "speed=1.25"}));
    // One time comes before the first point, so times[1] is the first point's own, written in UTC
    // with a Z.
    QCOMPARE(times.size(), 3);
    QCOMPARE(times[1], T0.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'")));
    QVERIFY(text.contains(QStringLiteral("xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\"")));
}

void TestGps::gpxOpensInOgrinfo()
{
#if defined(__SANITIZE_THREAD__)
    QSKIP("the thread sanitizer cannot start child processes: ogrinfo is run in the normal build");
#endif
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("ogrinfo"));
    if (exe.isEmpty())
        QSKIP("ogrinfo (gdal-bin) is not installed: the exported track cannot be checked by GDAL here");
    TManualGPS gps;
    TTrackRecorder rec(&gps);
    rec.StartRecording();
    for (int i = 0; i < 6; ++i)
        gps.Feed(at(i * 50.0, i * 10, 150 + i, i % 2 ? 2.5 : -1));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("track.gpx"));
    // The file starts with a UTF-8 byte order mark, so GDAL must read it with one.
    QVERIFY(atomicWrite(path, TextFile::utf8Bom() + rec.ExportGPX(QStringLiteral("My Track")).toUtf8()));
    QProcess p;
    // Read-only, all layers, summary only: enough to get each layer's feature count.
    p.start(exe, {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-so"), path});
    QVERIFY(p.waitForFinished(60000));
    // Standard error is added so that a failure message shows up in the QVERIFY2 text.
    const QString out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 0);
    // The lazy skip pairs each layer name with the first feature count after it.
    static const QRegularExpression rx(QStringLiteral("Layer name: (\\w+)\\n(?:.*\\n)*?Feature Count: (\\d+)"));
    QMap<QString, int> counts;
    for (auto it = rx.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        counts[m.captured(1)] = m.captured(2).toInt();
    }
    // GDAL reads the file as one track made of six track points.
    QVERIFY2(counts.value(QStringLiteral("tracks")) == 1, qPrintable(out));
    QVERIFY2(counts.value(QStringLiteral("track_points")) == 6, qPrintable(out));
}

void TestGps::simulatedPath()
{
    const TGeoPoint c{55.7558, 37.6173};
    // Step 18 lies 0.004° north of the centre and step 0 lies 0.006° east; 72 steps bring it back
    // to the start.
    const TGeoPoint q = TWindowsGPSSimulator::SimulatedPosition(c, 18);
    KV_COMPARE_NEAR(q.Lat, c.Lat + 0.004, 1e-12);
    KV_COMPARE_NEAR(q.Lon, c.Lon, 1e-12);
    const TGeoPoint p0 = TWindowsGPSSimulator::SimulatedPosition(c, 0);
    QCOMPARE(p0.Lat, c.Lat);
    KV_COMPARE_NEAR(p0.Lon, c.Lon + 0.006, 1e-12);
    const TGeoPoint p72 = TWindowsGPSSimulator::SimulatedPosition(c, 72);   // one full turn
    KV_COMPARE_NEAR(p72.Lat, p0.Lat, 1e-12);
    KV_COMPARE_NEAR(p72.Lon, p0.Lon, 1e-12);
    QCOMPARE(TWindowsGPSSimulator::SimulatedElevation(9), 360.0);
    // The default service here is the simulator, as the dynamic_cast confirms.
    auto svc = CreateDefaultGPSService();
    auto *sim = dynamic_cast<TWindowsGPSSimulator *>(svc.get());
    QVERIFY(sim);
    QCOMPARE(sim->SimCenter().Lat, 55.7558);
    QVERIFY(!sim->Running());
    QCOMPARE(svc->Status(), gsOff);
    // The interval starts at 2000 and can be changed.
    QCOMPARE(svc->UpdateInterval(), 2000);
    svc->SetUpdateInterval(500);
    QCOMPARE(svc->UpdateInterval(), 500);
}

void TestGps::simulatorDeliversOnUiThread()
{
    const TGeoPoint c{50, 30};
    TWindowsGPSSimulator sim(c);
    sim.SetSimulationPeriod(20);
    QStringList statuses;
    sim.OnStatus = [&](const QString &m) { statuses << m; };
    TTrackRecorder rec(&sim);
    QList<TTrackPoint> got;
    bool offThread = false;
    // The recorder subscribed when it was built, so its handler is saved and called by the wrapper
    // instead of being lost.
    auto recorderHandler = sim.OnLocation;   // what the recorder subscribed
    sim.OnLocation = [&](const TTrackPoint &p) {
        // Becomes true if any delivery ran on a thread other than the application's.
        offThread |= QThread::currentThread() != qApp->thread();
        got << p;
        recorderHandler(p);
    };
    rec.StartRecording();
    QVERIFY(sim.Running());
    QCOMPARE(sim.Status(), gsFixed);
    // QTRY processes events while it waits, which is what lets the worker's posted positions run.
    QTRY_VERIFY_WITH_TIMEOUT(got.size() >= 5, 10000);
    rec.StopRecording();
    QVERIFY(!sim.Running());
    QCOMPARE(sim.Status(), gsOff);
    QCOMPARE(statuses, (QStringList{QStringLiteral("GPS: симулятор запущен"), QStringLiteral("GPS: остановлен")}));
    QVERIFY(!offThread);
    for (int i = 0; i < got.size(); ++i) {
        // The i-th delivery is step i: no position is skipped or delivered out of order.
        const TGeoPoint e = TWindowsGPSSimulator::SimulatedPosition(c, i);
        QCOMPARE(got[i].Position.Lat, e.Lat);
        QCOMPARE(got[i].Position.Lon, e.Lon);
        QCOMPARE(got[i].Elevation, TWindowsGPSSimulator::SimulatedElevation(i));
        // The simulated speed stays between 3.5 and 5 m/s.
        QVERIFY(got[i].Speed >= 3.5 && got[i].Speed < 5.0);
        QCOMPARE(got[i].Accuracy, 5.0);
        QVERIFY(got[i].HasSpeed && got[i].HasElevation);
    }
    QCOMPARE(rec.Points().size(), got.size());   // ~39 m apart: every fix is taken
    QVERIFY(sim.HasFix());
    const int n = got.size();
    // Anything the worker posted before the stop is flushed here and must not arrive.
    deliverPosted();
    QCOMPARE(got.size(), n);   // nothing after the stop
}

void TestGps::stopWithDeliveryPending()
{
    TWindowsGPSSimulator sim(TGeoPoint{50, 30});
    sim.SetSimulationPeriod(10);
    int delivered = 0;
    sim.OnLocation = [&](const TTrackPoint &) { ++delivered; };
    sim.Start();
    QTRY_VERIFY_WITH_TIMEOUT(delivered >= 1, 5000);
    // the worker posts the next position and waits for this thread, which is busy
    QVERIFY(workerAtStep(sim, delivered));
    const int before = delivered;
    QElapsedTimer t;
    t.start();
    sim.Stop();
    // Stop returns within a second although the worker is waiting on this thread.
    QVERIFY2(t.elapsed() < 1000, "Stop must not wait for a delivery this thread has not run yet");
    deliverPosted();
    QCOMPARE(delivered, before);   // a position on its way when tracking stopped is dropped
    // it starts again cleanly
    sim.Start();
    // Two more deliveries after the restart show the worker runs again.
    QTRY_VERIFY_WITH_TIMEOUT(delivered >= before + 2, 5000);
    sim.Stop();
}

void TestGps::destroyWhileRunning()
{
    int delivered = 0;
    {
        TWindowsGPSSimulator sim(TGeoPoint{50, 30});
        sim.SetSimulationPeriod(5);
        sim.OnLocation = [&](const TTrackPoint &) { ++delivered; };
        sim.Start();
        QTRY_VERIFY_WITH_TIMEOUT(delivered >= 1, 5000);
        QVERIFY(workerAtStep(sim, delivered));   // a position queued as the simulator goes
    }
    // Destroying a running simulator drops the position it had queued, so flushing the events
    // delivers nothing.
    const int n = delivered;
    deliverPosted();
    QCOMPARE(delivered, n);
}

KV_TEST_MAIN(TestGps)
#include "tst_gps.moc"
