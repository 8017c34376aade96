#include "services/backendconfig.h"

#include "platform/log.h"
#include "platform/settings.h"

#include <QHostAddress>

#include <optional>

namespace quorlin::services {

namespace {

std::optional<QUrl> usableBaseUrl(QString text)
{
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    if (scheme == QLatin1String("http")) {
        const QHostAddress address(url.host());
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
            || (!address.isNull() && address.isLoopback()))
            return url;
    }
    return std::nullopt;
}

QUrl lookUpBaseUrl(const char *environmentKey, const QString &settingsKey,
                   const QString &buildDefault)
{
    if (qEnvironmentVariableIsSet(environmentKey)) {
        if (auto url = usableBaseUrl(qEnvironmentVariable(environmentKey)))
            return *url;
        logWarning(QStringLiteral("Ignoring unusable URL in the environment variable %1")
                       .arg(QLatin1String(environmentKey)));
    }
    if (platform::Settings::contains(settingsKey)) {
        if (auto url = usableBaseUrl(platform::Settings::value(settingsKey).toString()))
            return *url;
        logWarning(QStringLiteral("Ignoring unusable URL in the setting %1").arg(settingsKey));
    }
    return usableBaseUrl(buildDefault).value_or(QUrl());
}

} // namespace

QUrl BackendConfig::endpoint(const QString &path) const
{
    return QUrl(baseUrl.toString() + QLatin1Char('/') + path);
}

BackendConfig BackendConfig::current()
{
    BackendConfig config;
    config.baseUrl = lookUpBaseUrl("QUORLIN_BACKEND_URL", QStringLiteral("backend.baseURL"),
                                   QStringLiteral(QUORLIN_DEFAULT_BACKEND_URL));
    const QString environmentKey = qEnvironmentVariable("QUORLIN_BACKEND_KEY").trimmed();
    const QString settingsKey =
        platform::Settings::value(QStringLiteral("backend.publicKey")).toString().trimmed();
    if (!environmentKey.isEmpty())
        config.publicKey = environmentKey;
    else if (!settingsKey.isEmpty())
        config.publicKey = settingsKey;
    else
        config.publicKey = QStringLiteral(QUORLIN_DEFAULT_BACKEND_KEY);
    return config;
}

QUrl openAIBaseUrl()
{
    return lookUpBaseUrl("QUORLIN_OPENAI_BASE_URL", QStringLiteral("openAI.baseURL"),
                         QStringLiteral(QUORLIN_DEFAULT_OPENAI_BASE_URL));
}

QUrl openAIChatCompletionsUrl()
{
    // OpenAI-compatible services usually print their address with the version already on it
    // ("http://host/v1"); that form and the bare host reach the same endpoint.
    QString base = openAIBaseUrl().toString();
    const QLatin1String version("/v1");
    if (base.endsWith(version, Qt::CaseInsensitive))
        base.chop(version.size());
    return QUrl(base + QStringLiteral("/v1/chat/completions"));
}

} // namespace quorlin::services
