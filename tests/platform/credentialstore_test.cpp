#include "platform/credentialstore.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorlin::platform {
namespace {

// Each test uses its own account so runs never see each other's items.
class CredentialStoreTest : public ::testing::Test {
protected:
    void TearDown() override { deleteCredential(m_account); }
    QString m_account = QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

TEST_F(CredentialStoreTest, SavesTrimmedValueAndReadsItBack)
{
    ASSERT_TRUE(saveCredential(QStringLiteral("  abc\n"), m_account));
    EXPECT_EQ(readCredential(m_account), std::optional<QString>(QStringLiteral("abc")));
}

TEST_F(CredentialStoreTest, SecondSaveReplacesTheFirst)
{
    ASSERT_TRUE(saveCredential(QStringLiteral("first"), m_account));
    ASSERT_TRUE(saveCredential(QStringLiteral("두 번째 값"), m_account));
    EXPECT_EQ(readCredential(m_account), std::optional<QString>(QStringLiteral("두 번째 값")));
    ASSERT_TRUE(deleteCredential(m_account));
    // One item only: after one delete nothing is left.
    EXPECT_EQ(readCredential(m_account), std::nullopt);
}

TEST_F(CredentialStoreTest, BlankValueDeletesTheItem)
{
    for (const QString &blank : {QString(), QStringLiteral("   \t\n ")}) {
        ASSERT_TRUE(saveCredential(QStringLiteral("secret"), m_account));
        EXPECT_TRUE(saveCredential(blank, m_account));
        EXPECT_EQ(readCredential(m_account), std::nullopt);
    }
    // Blank again with no item left: the delete of nothing still succeeds.
    EXPECT_TRUE(saveCredential(QStringLiteral(" "), m_account));
}

TEST_F(CredentialStoreTest, DeletingMissingItemSucceeds)
{
    EXPECT_TRUE(deleteCredential(m_account));
    EXPECT_EQ(readCredential(m_account), std::nullopt);
}

TEST_F(CredentialStoreTest, NonUtf8DataReadsAsNone)
{
    ASSERT_TRUE(saveCredentialBytesForTesting(QByteArray("\xff\xfe\x80" "abc", 6), m_account));
    EXPECT_EQ(readCredential(m_account), std::nullopt);
}

TEST_F(CredentialStoreTest, AccountsAreSeparate)
{
    const QString other = m_account + QStringLiteral("_other");
    ASSERT_TRUE(saveCredential(QStringLiteral("one"), m_account));
    ASSERT_TRUE(saveCredential(QStringLiteral("two"), other));
    EXPECT_EQ(readCredential(m_account), std::optional<QString>(QStringLiteral("one")));
    EXPECT_EQ(readCredential(other), std::optional<QString>(QStringLiteral("two")));
    EXPECT_TRUE(deleteCredential(other));
}

// Test processes run side by side on one keyring; each one's namespace keeps the program's
// fixed account names ("session", the AI key) from being seen or cleared by another.
TEST_F(CredentialStoreTest, EachTestProcessSeesOnlyItsOwnItems)
{
    const QByteArray own = qgetenv("QUORLIN_CREDENTIAL_NAMESPACE");
    ASSERT_FALSE(own.isEmpty());
    ASSERT_TRUE(saveCredential(QStringLiteral("mine"), m_account));
    qputenv("QUORLIN_CREDENTIAL_NAMESPACE", own + "elsewhere/");
    EXPECT_FALSE(readCredential(m_account).has_value());
    EXPECT_TRUE(deleteCredential(m_account));
    qputenv("QUORLIN_CREDENTIAL_NAMESPACE", own);
    EXPECT_EQ(readCredential(m_account), std::optional<QString>(QStringLiteral("mine")));
}

// Without a reachable Secret Service every call fails softly: reads give none, saves and
// deletes give false, and no plain-text fallback appears. Runs in a child process so the
// unreachable bus address is in place before libsecret connects.
TEST(CredentialStoreUnavailableTest, FailsWithoutFallback)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorlin-bus");
            const QString account = QStringLiteral("unreachable_account");
            const bool saved = saveCredential(QStringLiteral("value"), account);
            const bool deleted = deleteCredential(account);
            const bool readNone = !readCredential(account).has_value();
            std::exit(!saved && !deleted && readNone ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace quorlin::platform
