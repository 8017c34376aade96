#pragma once

#include "platform/credentialstore.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace quorlin::services {

// Where the sign-in keeps its two secrets. The default is the credential store under
// "quorlin_session" and "quorlin_pkce_verifier". Tests give accounts of their own (test processes
// run in parallel against one keyring) and may wrap the functions to make the store refuse.
struct AuthKeychain {
    QString sessionAccount = platform::credentials::sessionAccount;
    QString verifierAccount = platform::credentials::pkceVerifierAccount;
    std::function<std::optional<QString>(const QString &account)> read = platform::readCredential;
    std::function<bool(const QString &value, const QString &account)> save =
        platform::saveCredential;
    std::function<bool(const QString &account)> remove = platform::deleteCredential;
};

// The two claims read from an access token's payload; its signature and expiry are not examined.
struct JwtClaims {
    QString sub;
    std::optional<QString> email;
};

// A signed-in session with the hosted backend's authentication service. A plain value: nothing
// keeps it in memory, every user loads the stored item afresh.
//
// Threads: any thread (the keychain calls block briefly).
struct AuthSession {
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt; // UTC, millisecond precision
    QString userId;
    std::optional<QString> email;

    // The lead time before expiry at which a session is refreshed.
    static constexpr qint64 refreshLeadSeconds = 60;

    // True when now is at or after expiresAt minus 60 seconds.
    bool isDueForRefresh(const QDateTime &now) const;

    // The stored session; none when the item is missing, unreadable, not a JSON object, lacks
    // one of "accessToken", "refreshToken", "expiresAt", "userId", or has a member of the wrong
    // type ("email" may be absent or null). A damaged item is left where it is.
    static std::optional<AuthSession> load(const AuthKeychain &keychain = {});

    // Stores the session, replacing any earlier one. True only when the keychain kept it.
    bool save(const AuthKeychain &keychain = {}) const;

    // The compact JSON text of the stored form; "expiresAt" is seconds since
    // 2001-01-01T00:00:00Z with fraction, and "email" is left out when there is none.
    QByteArray toJson() const;
    // Decodes the stored form; none on any of the faults listed at load().
    static std::optional<AuthSession> fromJson(const QByteArray &json);

    // Reads a successful answer of the token endpoint: non-empty "access_token" and
    // "refresh_token" are required; "expires_in" (a JSON number; 3600 otherwise) counts from now;
    // the user id comes from "user"."id" or else the access token's "sub", and none of both gives
    // no session.
    static std::optional<AuthSession> fromTokenResponse(const QJsonObject &response,
                                                        const QDateTime &now);

    bool operator==(const AuthSession &other) const = default;
};

// The "sub" and "email" claims of a token in JWT form; none when the token has fewer than two
// non-empty pieces, the payload is not strict base64url, not a JSON object, or has no string "sub".
std::optional<JwtClaims> jwtClaims(const QString &token);

} // namespace quorlin::services
