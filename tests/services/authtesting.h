#pragma once

#include "services/authsession.h"

#include <QFuture>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace quorlin::services::testing {

// Keychain accounts of this test only: test processes run in parallel against one keyring.
inline AuthKeychain uniqueKeychain()
{
    const QString suffix = QUuid::createUuid().toString(QUuid::WithoutBraces);
    AuthKeychain keychain;
    keychain.sessionAccount = QStringLiteral("test_session_") + suffix;
    keychain.verifierAccount = QStringLiteral("test_verifier_") + suffix;
    return keychain;
}

inline void removeItems(const AuthKeychain &keychain)
{
    platform::deleteCredential(keychain.sessionAccount);
    platform::deleteCredential(keychain.verifierAccount);
}

// Runs the event loop until future has finished; the long bound only keeps a broken test from
// hanging the run.
template <typename T>
bool waitFor(const QFuture<T> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 60000);
}

} // namespace quorlin::services::testing
