#include "support/xvfbserver.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

// The main of the tests that talk to a real X server: each process starts its own Xvfb before
// the QApplication connects to it, so the tests never touch the desktop they run on and never
// depend on the offscreen platform of the other tests.
int main(int argc, char **argv)
{
    qputenv("QUORLIN_TESTING", "1");
    // Test processes run side by side on one keyring: each keeps its credentials apart.
    qputenv("QUORLIN_CREDENTIAL_NAMESPACE", QByteArray::number(qint64(::getpid())) + '/');
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery at build time) needs no display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    quorlin::test::XvfbServer server;
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "cannot start Xvfb: %s\n", qPrintable(error));
        return 1;
    }
    qputenv("DISPLAY", server.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
