#pragma once

#include <QByteArray>
#include <QString>

// The two PKCE values of a sign-in (RFC 7636, method S256). Pure functions; any thread.
namespace quorlin::services {

// base64url without padding (RFC 4648 section 5): standard base64 with "+" as "-", "/" as "_"
// and every "=" removed.
QString base64UrlNoPadding(const QByteArray &bytes);

// A fresh code verifier: 32 bytes from the system's secure random source, base64url-encoded;
// always 43 characters of letters, digits, "-" and "_".
QString makePKCEVerifier();

// The S256 challenge of verifier: the SHA-256 digest of its UTF-8 bytes, base64url-encoded;
// always 43 characters.
QString pkceChallenge(const QString &verifier);

} // namespace quorlin::services
