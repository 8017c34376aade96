#include "platform/credentialstore.h"

#include "platform/log.h"
#include "platform/testguard.h"
#include "platform/utf8.h"

#include <libsecret/secret.h>

namespace quorlin::platform {

namespace {

// The schema name plays the keychain's service; `account` is the only attribute.
const SecretSchema *credentialSchema()
{
    static const SecretSchema schema = {
        "com.quorlin.credentials",
        SECRET_SCHEMA_NONE,
        {
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// The `account` attribute of an item. Under the test runner each test process keeps its items
// apart ("QUORLIN_CREDENTIAL_NAMESPACE", set by the test mains and inherited by a program a
// test starts), because the test processes run side by side on one keyring; the program itself
// always uses the account name as it is.
QByteArray accountAttribute(const QString &account)
{
    QByteArray attribute = account.toUtf8();
    if (isRunningTests())
        attribute.prepend(qgetenv("QUORLIN_CREDENTIAL_NAMESPACE"));
    return attribute;
}

// Logs a failed operation by account name only; the error text of the service never holds the
// secret, but the value itself is never passed here.
void logFailure(const char *operation, const QString &account, GError *error)
{
    logInfo(QStringLiteral("Credential %1 failed for %2: %3")
                .arg(QString::fromLatin1(operation), account,
                     error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error")));
}

bool storeBytes(const QByteArray &bytes, const QString &account)
{
    const QByteArray accountUtf8 = accountAttribute(account);
    SecretValue *secret = secret_value_new(bytes.constData(), bytes.size(), "text/plain");
    GError *error = nullptr;
    const QByteArray label = QByteArrayLiteral("Quorlin: ") + accountUtf8;
    // Storing with the same attributes replaces the existing item's data.
    const gboolean stored = secret_password_store_binary_sync(
        credentialSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret, nullptr, &error,
        "account", accountUtf8.constData(), nullptr);
    secret_value_unref(secret);
    if (!stored || error) {
        logFailure("save", account, error);
        g_clear_error(&error);
        return false;
    }
    return true;
}

} // namespace

std::optional<QString> readCredential(const QString &account)
{
    const QByteArray accountUtf8 = accountAttribute(account);
    GError *error = nullptr;
    SecretValue *secret = secret_password_lookup_binary_sync(
        credentialSchema(), nullptr, &error, "account", accountUtf8.constData(), nullptr);
    if (error) {
        logFailure("read", account, error);
        g_clear_error(&error);
        return std::nullopt;
    }
    if (!secret)
        return std::nullopt;

    gsize length = 0;
    const gchar *data = secret_value_get(secret, &length);
    const QByteArray bytes(data, static_cast<qsizetype>(length));
    secret_value_unref(secret);
    if (bytes.isEmpty())
        return std::nullopt;

    return decodeUtf8Strict(bytes);
}

bool deleteCredential(const QString &account)
{
    const QByteArray accountUtf8 = accountAttribute(account);
    GError *error = nullptr;
    // FALSE without an error means there was no item, which counts as success.
    secret_password_clear_sync(credentialSchema(), nullptr, &error, "account",
                               accountUtf8.constData(), nullptr);
    if (error) {
        logFailure("delete", account, error);
        g_clear_error(&error);
        return false;
    }
    return true;
}

bool saveCredential(const QString &value, const QString &account)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return deleteCredential(account);
    return storeBytes(trimmed.toUtf8(), account);
}

bool saveCredentialBytesForTesting(const QByteArray &bytes, const QString &account)
{
    return storeBytes(bytes, account);
}

} // namespace quorlin::platform
