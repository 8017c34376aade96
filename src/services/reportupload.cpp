/*
 * Posts a report once to the configured backend and reads the on/off switches kept in the
 * settings.
 */
#include "services/reportupload.h"

#include "platform/settings.h"
#include "services/backendconfig.h"
#include "services/httpclient.h"

namespace quorlin::services {

std::optional<int> postReport(const QString &path, const QByteArray &body,
                              const CancellationToken &token)
{
    const BackendConfig config = BackendConfig::current();
    HttpRequest request =
        HttpRequest::postJson(config.endpoint(path), body, timeouts::reportUpload);
    const QByteArray key = config.publicKey.toUtf8();
    // The same public key goes into both headers; no user session is involved.
    request.setHeader("apikey", key);
    request.setHeader("Authorization", "Bearer " + key);
    const auto answer = HttpClient().send(request, token);
    if (!answer.ok())
        return std::nullopt;
    // An error status such as 500 is returned too; nullopt means only that the transfer failed.
    return answer->status;
}

bool isReportSwitchOn(const QString &settingsKey)
{
    const QVariant value = platform::Settings::value(settingsKey);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // The INI file gives a stored boolean back as its text.
    if (value.typeId() == QMetaType::QString && value.toString() == QLatin1String("false"))
        return false;
    // A switch that was never stored, or holds anything but a false value, counts as on.
    return true;
}

} // namespace quorlin::services
