/*
 * Checks that Numbers::fmt writes 1234.56 with one decimal as "1234.6", using a dot.
 */
#include "TestSupport.h"
#include <QtTest>

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void numbersUseDot() { QCOMPARE(Numbers::fmt("%.1f", 1234.56), QStringLiteral("1234.6")); }
};

KV_TEST_MAIN(TestPlatform)
#include "tst_platform.moc"
