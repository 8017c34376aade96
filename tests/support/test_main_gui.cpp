#include <QApplication>

#include <gtest/gtest.h>

#include <unistd.h>

int main(int argc, char **argv)
{
    qputenv("QUORLIN_TESTING", "1");
    // Test processes run side by side on one keyring: each keeps its credentials apart.
    qputenv("QUORLIN_CREDENTIAL_NAMESPACE", QByteArray::number(qint64(::getpid())) + '/');
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery after each link) needs no application.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
