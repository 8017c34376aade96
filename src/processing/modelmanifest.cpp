/*
 * Turns the JSON text of a manifest into a checked ModelManifest and picks the URL a manifest is
 * fetched from. ModelManifest::parse runs the same field checks, parseBundle, on the root object
 * and on the optional nested "reranker"; the first check that fails ends the parse with
 * invalidManifest, so a caller gets a whole manifest or an error, never a half-filled one.
 * modelManifestUrl is independent of parsing and reads the environment afresh on each call.
 */
#include "processing/modelmanifest.h"

#include "platform/log.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace quorlin::processing {

namespace {

// A missing key yields an undefined value, which is not a string either, so absent, null and
// wrongly typed keys share one error. An empty string passes; a caller that needs text checks for
// it.
Result<QString, ModelInstallError> stringField(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return fail(ModelInstallError::invalidManifest(QStringLiteral("\"%1\" is not a string").arg(key)));
    return value.toString();
}

Result<ModelBundle, ModelInstallError> parseBundle(const QJsonObject &object)
{
    ModelBundle bundle;
    auto version = stringField(object, QStringLiteral("version"));
    if (!version)
        return fail(version.error());
    auto url = stringField(object, QStringLiteral("url"));
    if (!url)
        return fail(url.error());
    auto sha256 = stringField(object, QStringLiteral("sha256"));
    if (!sha256)
        return fail(sha256.error());
    // The version names the archive file and the marker, so it must be a plain file name stem.
    if (version->isEmpty() || version->contains(QLatin1Char('/')) || *version == QLatin1String(".")
        || *version == QLatin1String(".."))
        return fail(ModelInstallError::invalidManifest(QStringLiteral("unusable \"version\"")));
    bundle.version = *version;
    // StrictMode makes a malformed address invalid instead of letting QUrl repair it, so the check
    // below can reject it.
    bundle.url = QUrl(*url, QUrl::StrictMode);
    const QString scheme = bundle.url.scheme().toLower();
    if (!bundle.url.isValid() || bundle.url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return fail(ModelInstallError::invalidManifest(QStringLiteral("\"url\" is not a URL")));
    bundle.sha256 = *sha256;
    const QJsonValue bytes = object.value(QStringLiteral("bytes"));
    const double number = bytes.toDouble();
    if (!bytes.isDouble() || std::floor(number) != number || number > 9.0e15)
        return fail(ModelInstallError::invalidManifest(QStringLiteral("\"bytes\" is not an integer")));
    // Checked on the double: a value outside 64 bits has no integer to cast to.
    if (number < 1)
        return fail(ModelInstallError::invalidManifest(QStringLiteral("\"bytes\" is below 1")));
    bundle.bytes = qint64(number);
    return bundle;
}

bool isUsableManifestUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    const QHostAddress address(url.host());
    return scheme == QLatin1String("http")
        && (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
            || (!address.isNull() && address.isLoopback()));
}

} // namespace

Result<ModelManifest, ModelInstallError> ModelManifest::parse(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(ModelInstallError::invalidManifest(QStringLiteral("not a JSON object")));
    const QJsonObject root = document.object();
    ModelManifest manifest;
    auto model = parseBundle(root);
    if (!model)
        return fail(model.error());
    manifest.model = *model;
    const QJsonValue reranker = root.value(QStringLiteral("reranker"));
    if (reranker.isObject()) {
        auto bundle = parseBundle(reranker.toObject());
        // The prefix tells a bad key inside "reranker" from the same key at the top level.
        if (!bundle)
            return fail(ModelInstallError::invalidManifest(QStringLiteral("reranker: ")
                                                           + bundle.error().detail()));
        manifest.reranker = *bundle;
    } else if (!reranker.isUndefined() && !reranker.isNull()) {
        return fail(ModelInstallError::invalidManifest(QStringLiteral("\"reranker\" is not an object")));
    }
    return manifest;
}

QUrl modelManifestUrl()
{
    constexpr const char *environmentKey = "QUORLIN_MODEL_MANIFEST_URL";
    // A variable that is set but empty gets in here too; its empty URL is invalid, so it ends in
    // the warning and the default.
    if (qEnvironmentVariableIsSet(environmentKey)) {
        const QUrl url(qEnvironmentVariable(environmentKey).trimmed(), QUrl::StrictMode);
        if (isUsableManifestUrl(url))
            return url;
        logWarning(QStringLiteral("Ignoring unusable URL in the environment variable %1")
                       .arg(QLatin1String(environmentKey)));
    }
    return QUrl(QStringLiteral(QUORLIN_DEFAULT_MODEL_MANIFEST_URL));
}

} // namespace quorlin::processing
