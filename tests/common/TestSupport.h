#pragma once
// Common start-up of every test executable: scratch HOME and TMPDIR (when ctest did not set
// them), the offscreen platform, "." numbers.
#include "Numbers.h"
#include <QApplication>
#include <QString>
#include <QTest>

namespace TestSupport {
void prepareEnvironment();      // before the application object exists
QString fixturePath(const QString &name);   // tests/fixtures/<name>
}

#define KV_TEST_MAIN(TestClass)                                   \
    int main(int argc, char *argv[])                              \
    {                                                             \
        TestSupport::prepareEnvironment();                        \
        QApplication app(argc, argv);                             \
        Numbers::setProcessFormat();                              \
        TestClass tc;                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                \
        return QTest::qExec(&tc, argc, argv);                     \
    }
