/*
 * Checks the ellipsoid catalogue that EllipsoidProperty indexes by TEllpsType. It covers fixed
 * ordinals and exact stored rows, the internal consistency of every row, and agreement with PROJ's
 * built-in ellipsoid list, which projRows pairs with catalogue kinds by code. The remaining slots
 * check the short WGS84, Krassovsky and PZ-90 records, RoundHalfEven's ties-to-even rounding and
 * its edges, and that T3DPoint's geodetic accessors are other names for X, Y and Z.
 */
#include "TestSupport.h"
#include "MathExt.h"
#include <proj.h>
#include <cmath>
#include <limits>

class TestEllipsoids : public QObject
{
    Q_OBJECT

    // "a=6378137.0" / "rf=298.3" / "b=6356583.8" → the number
    static double projValue(const char *text)
    {
        const QString s = QString::fromLatin1(text);
        // Everything after the first '=' is read. With no '=', indexOf gives −1 and the whole text
        // is read, and text that is not a number gives 0.
        return s.mid(s.indexOf(QLatin1Char('=')) + 1).toDouble();
    }

    // PROJ's built-in ellipsoids that the catalogue holds too: PROJ's id, our kind, a and b.
    struct ProjRow {
        QString id;
        int kind;
        double a, b;
    };
    static QList<ProjRow> projRows()
    {
        QList<ProjRow> rows;
        // proj_list_ellps returns an array that ends with an entry whose id is null.
        for (const PJ_ELLPS *p = proj_list_ellps(); p->id; ++p) {
            const QString id = QString::fromLatin1(p->id);
            if (id == QLatin1String("PZ90"))
                continue;   // this system keeps PZ-90 with f = 1/298.257 (PROJ lists 1/298.25784)
            int kind = -1;
            for (int k = 0; k < kEllipsoidCount; ++k) {
                const TEllipsoidProperty &r = EllipsoidProperty(static_cast<TEllpsType>(k));
                // A kind matches when its non-empty Code equals PROJ's id, ignoring case. SEasia's
                // Code is empty, so it is paired by ordinal, and when several kinds match, the
                // last one wins.
                if ((!r.Code.isEmpty() && r.Code.compare(id, Qt::CaseInsensitive) == 0)
                    || (id == QLatin1String("SEasia") && k == ellSEAsia))
                    kind = k;
            }
            if (kind < 0)
                continue;   // PROJ knows a few more (danish, GSK2011, clrk80ign)
            const double a = projValue(p->major);
            const QString ell = QString::fromLatin1(p->ell);
            // PROJ gives either rf=, the inverse flattening, or b= itself. For WGS84, a = 6378137
            // and rf = 298.257223563 give b = a(1 − 1/rf) ≈ 6356752.3142.
            const double b = ell.startsWith(QLatin1String("rf=")) ? a * (1 - 1 / projValue(p->ell)) : projValue(p->ell);
            rows.append({id, kind, a, b});
        }
        return rows;
    }

private slots:
    void ordinals()
    {
        QCOMPARE(kEllipsoidCount, 54);
        QCOMPARE(int(ellKrass), 30);
        QCOMPARE(int(ellWGS84), 41);
        QCOMPARE(int(ellPZ90), 42);
        QCOMPARE(EllipsoidProperty(ellSun).eName, QStringLiteral("Sun"));
        // 99 lies past the 54 rows and yields the empty-spheroid row.
        QCOMPARE(EllipsoidProperty(static_cast<TEllpsType>(99)).eName, QStringLiteral("EMPTY SPHEROID"));
        QCOMPARE(EllipsoidProperty(ellSEAsia).Code, QString());
        QCOMPARE(EllipsoidProperty(ellMars).Code, QStringLiteral("Mars"));
        QVERIFY(EllipsoidProperty(ellMars).a > EllipsoidProperty(ellMars).b);
    }

    void storedRows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("es");
        // Rf holds the flattening f itself, and es = f(2 − f); for WGS84, 0.00335281066474748 ×
        // 1.99664718933525 ≈ 0.00669437999.
        QTest::addColumn<double>("Rf");
        QTest::newRow("none") << int(ellNone) << "EMPTY SPHEROID" << "Empty" << 6000000.0 << 6000000.0 << 0.0 << 0.0;
        QTest::newRow("krass") << int(ellKrass) << "(CK-42) Krassovsky 1942" << "krass" << 6378245.0
                               << 6356863.01877305 << 0.00669342162296504 << 0.00335232986925913;
        QTest::newRow("wgs84") << int(ellWGS84) << "WGS 84" << "WGS84" << 6378137.0 << 6356752.31424518
                               << 0.00669437999014111 << 0.00335281066474748;
        QTest::newRow("pz90") << int(ellPZ90) << "PZ-90" << "PZ90" << 6378136.0 << 6356751.30156878
                              << 0.0066943849995883 << 0.00335281317789691;
        QTest::newRow("sphere") << int(ellSphere) << "Normal Sphere (r=6370997)" << "sphere" << 6370997.0
                                << 6370997.0 << 0.0 << 0.0;
    }
    void storedRows()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, es);
        QFETCH(double, Rf);
        const TEllipsoidProperty &r = EllipsoidProperty(static_cast<TEllpsType>(kind));
        QCOMPARE(r.eName, name);
        QCOMPARE(r.Code, code);
        // the computing modules depend on these exact doubles
        QCOMPARE(r.a, a);
        QCOMPARE(r.b, b);
        QCOMPARE(r.es, es);
        QCOMPARE(r.Rf, Rf);
        // e, one_es, rone_es and ra are derived from es and a, so they are checked against those
        // expressions rather than literals.
        QCOMPARE(r.e, std::sqrt(es));
        QCOMPARE(r.one_es, 1.0 - es);
        QCOMPARE(r.rone_es, 1.0 / (1.0 - es));
        QCOMPARE(r.ra, 1.0 / a);
        // b to 8 decimals and e² worked out from it stay this close to the flattening
        KV_COMPARE_NEAR(r.es, Rf * (2 - Rf), 1e-15);
    }

    void everyRowConsistent_data()
    {
        QTest::addColumn<int>("kind");
        for (int k = 0; k < kEllipsoidCount; ++k)
            QTest::newRow(EllipsoidProperty(static_cast<TEllpsType>(k)).eName.toUtf8().constData()) << k;
    }
    void everyRowConsistent()
    {
        QFETCH(int, kind);
        const TEllipsoidProperty &r = EllipsoidProperty(static_cast<TEllpsType>(kind));
        QVERIFY(!r.eName.isEmpty() && r.a > 0 && r.b > 0 && r.b <= r.a);
        // The tolerance is 1e-9 × a, about 6.4 mm for a ≈ 6.4·10⁶ m.
        KV_COMPARE_NEAR(r.b, r.a * (1 - r.Rf), 1e-6 * r.a * 1e-3);
        KV_COMPARE_NEAR(r.es, r.Rf * (2 - r.Rf), 1e-12);
        QVERIFY(r.Rf < 0.1);   // a flattening, never its reciprocal
    }

    // PROJ's built-in ellipsoid list is an independent source of the published parameters.
    void publishedParametersAgreeWithProj_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        for (const ProjRow &row : projRows())
            QTest::newRow(row.id.toLatin1().constData()) << row.kind << row.a << row.b;
    }
    void publishedParametersAgreeWithProj()
    {
        QFETCH(int, kind);
        QFETCH(double, a);
        QFETCH(double, b);
        const TEllipsoidProperty &r = EllipsoidProperty(static_cast<TEllpsType>(kind));
        KV_COMPARE_NEAR(r.a, a, 1e-6);
        // Where PROJ gives rf, its b is computed here, so it may differ in the last digits from
        // the catalogue's stored b; a millimetre is allowed.
        KV_COMPARE_NEAR(r.b, b, 1e-3);
    }
    // If projRows paired few kinds, the comparison above would run on almost no rows; at least 40
    // of the 54 must be paired.
    void projListsMostOfTheCatalogue() { QVERIFY(projRows().size() >= 40); }

    void shortRecords()
    {
        QCOMPARE(EllipsoidWGS84().Name, QStringLiteral("WGS84"));
        QCOMPARE(EllipsoidKrassovsky().Name, QStringLiteral("Красовского"));
        QCOMPARE(EllipsoidPZ90().Name, QStringLiteral("PZ-90"));
        KV_COMPARE_NEAR(EllipsoidKrassovsky().b(), 6356863.01877305, 1e-6);
        KV_COMPARE_NEAR(EllipsoidWGS84().b(), 6356752.31424518, 1e-6);
        KV_COMPARE_NEAR(EllipsoidPZ90().b(), 6378136.0 * (1 - 1 / 298.25784), 1e-9);
        // the catalogue's PZ-90 row keeps f = 1/298.257
        KV_COMPARE_NEAR(EllipsoidPZ90().b() - EllipsoidProperty(ellPZ90).b, 0.06, 0.001);
    }

    void roundHalfEven_data()
    {
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        QTest::newRow("2.5 → 2") << 2.5 << 2.0;
        QTest::newRow("3.5 → 4") << 3.5 << 4.0;
        QTest::newRow("−14.5 → −14") << -14.5 << -14.0;
        QTest::newRow("−1.5 → −2") << -1.5 << -2.0;
        // This is the largest double below one half, so it must go to 0; the next row is the next
        // double above 2.5.
        QTest::newRow("just below a half") << 0.49999999999999994 << 0.0;
        QTest::newRow("just above a half") << 2.5000000000000004 << 3.0;
        // 2^52 − 0.5 is a tie between odd 2^52 − 1 and even 2^52. From 2^52 up every double is
        // whole and comes back unchanged.
        QTest::newRow("the last half below 2^52") << 4503599627370495.5 << 4503599627370496.0;
        QTest::newRow("whole above 2^52") << 4503599627370497.0 << 4503599627370497.0;
        QTest::newRow("huge") << -1e300 << -1e300;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << std::numeric_limits<double>::infinity();
    }
    void roundHalfEven()
    {
        QFETCH(double, in);
        QFETCH(double, out);
        QCOMPARE(RoundHalfEven(in), out);
    }
    void roundHalfEvenEdges()
    {
        QVERIFY(std::isnan(RoundHalfEven(std::nan(""))));
        // −0.5 ties between −1 and 0 and goes to the even 0.
        QCOMPARE(RoundHalfEven(-0.5), 0.0);
        QVERIFY(!std::signbit(RoundHalfEven(-0.5)));   // +0, not −0
    }

    void pointViewsShareStorage()
    {
        // B and phi name X, L and lam name Y, and elev and height name Z, while pnt and setPnt
        // read and write X and Y together. A write through one name therefore shows through the
        // others.
        T3DPoint p = Make3DPoint(1, 2, 3);
        QCOMPARE(p.B(), 1.0);
        QCOMPARE(p.lam(), 2.0);
        QCOMPARE(p.elev(), 3.0);
        p.phi() = 0.5;
        p.L() = 0.25;
        p.height() = 7;
        QCOMPARE(p.X, 0.5);
        QCOMPARE(p.pnt().Y, 0.25);
        QCOMPARE(p.Z, 7.0);
        p.setPnt({10, 20});
        QCOMPARE(p.B(), 10.0);
        QCOMPARE(p.Y, 20.0);
    }
};

KV_TEST_MAIN(TestEllipsoids)
#include "tst_ellipsoids.moc"
