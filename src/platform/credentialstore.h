#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The application's few secrets, kept by the Secret Service (libsecret) under the schema
// "com.quorlin.credentials", one item per `account` attribute. Never in the settings or the data
// folders, and never in a log line.
//
// Threads: any thread; the functions hold no state and the Secret Service serialises its items.
namespace quorlin::platform {

namespace credentials {
inline const QString sessionAccount = QStringLiteral("quorlin_session");
inline const QString pkceVerifierAccount = QStringLiteral("quorlin_pkce_verifier");
inline const QString openAIKeyAccount = QStringLiteral("openai_api_key");
} // namespace credentials

// The stored text of account; none when there is no item, the service fails or cannot be
// reached, the item holds no data, or the data is not valid UTF-8.
std::optional<QString> readCredential(const QString &account);

// Stores value (trimmed of white space and line breaks at both ends) under account, replacing
// any earlier value. A value that is blank after trimming deletes the item instead and returns
// what the delete returned. True on success; false when the service fails or cannot be reached,
// in which case nothing is stored anywhere.
bool saveCredential(const QString &value, const QString &account);

// Deletes the item of account. True when it was deleted or there was none; false when the
// service fails or cannot be reached.
bool deleteCredential(const QString &account);

// Stores raw bytes without trimming or encoding checks. Tests use it to plant items that the
// program itself would never write (for example data that is not UTF-8).
bool saveCredentialBytesForTesting(const QByteArray &bytes, const QString &account);

} // namespace quorlin::platform
