#include <QCoreApplication>

#include <gtest/gtest.h>

#include <unistd.h>

int main(int argc, char **argv)
{
    // The program's single test guard (isRunningTests) reads this key.
    qputenv("QUORLIN_TESTING", "1");
    // Test processes run side by side on one keyring: each keeps its credentials apart.
    qputenv("QUORLIN_CREDENTIAL_NAMESPACE", QByteArray::number(qint64(::getpid())) + '/');
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery after each link) needs no application.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
