#include "services/authsession.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace quorlin::services {

namespace {

// The stored expiry counts from 2001-01-01T00:00:00Z, the reference date of the first release's
// keychain items, so sessions stored by any version read back alike.
constexpr double referenceDateUnixSeconds = 978307200.0;
constexpr double defaultLifetimeSeconds = 3600.0;
constexpr double maxLifetimeSeconds = 100.0 * 366 * 24 * 3600;
// Every expiry the program writes lies within a century of now; a stored one far beyond that is
// a damaged item, bounded so that the conversion to milliseconds below stays defined.
constexpr double maxStoredSeconds = 2 * maxLifetimeSeconds;

double storedSeconds(const QDateTime &time)
{
    return static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0 - referenceDateUnixSeconds;
}

QDateTime fromStoredSeconds(double seconds)
{
    seconds = std::clamp(seconds, -maxStoredSeconds, maxStoredSeconds);
    const double msecs = std::round((seconds + referenceDateUnixSeconds) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(msecs), Qt::UTC);
}

std::optional<QString> nonEmptyString(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

bool AuthSession::isDueForRefresh(const QDateTime &now) const
{
    return now >= expiresAt.addSecs(-refreshLeadSeconds);
}

std::optional<AuthSession> AuthSession::load(const AuthKeychain &keychain)
{
    const std::optional<QString> text = keychain.read(keychain.sessionAccount);
    if (!text)
        return std::nullopt;
    return fromJson(text->toUtf8());
}

bool AuthSession::save(const AuthKeychain &keychain) const
{
    return keychain.save(QString::fromUtf8(toJson()), keychain.sessionAccount);
}

QByteArray AuthSession::toJson() const
{
    QJsonObject object{
        {QStringLiteral("accessToken"), accessToken},
        {QStringLiteral("refreshToken"), refreshToken},
        {QStringLiteral("expiresAt"), storedSeconds(expiresAt)},
        {QStringLiteral("userId"), userId},
    };
    if (email)
        object.insert(QStringLiteral("email"), *email);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<AuthSession> AuthSession::fromJson(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue access = object.value(QStringLiteral("accessToken"));
    const QJsonValue refresh = object.value(QStringLiteral("refreshToken"));
    const QJsonValue expires = object.value(QStringLiteral("expiresAt"));
    const QJsonValue user = object.value(QStringLiteral("userId"));
    const QJsonValue mail = object.value(QStringLiteral("email"));
    if (!access.isString() || !refresh.isString() || !expires.isDouble() || !user.isString())
        return std::nullopt;
    if (!(mail.isUndefined() || mail.isNull() || mail.isString()))
        return std::nullopt;

    AuthSession session;
    session.accessToken = access.toString();
    session.refreshToken = refresh.toString();
    session.expiresAt = fromStoredSeconds(expires.toDouble());
    session.userId = user.toString();
    if (mail.isString())
        session.email = mail.toString();
    return session;
}

std::optional<AuthSession> AuthSession::fromTokenResponse(const QJsonObject &response,
                                                          const QDateTime &now)
{
    const std::optional<QString> access = nonEmptyString(response.value(QStringLiteral("access_token")));
    if (!access)
        return std::nullopt;
    const std::optional<QString> refresh =
        nonEmptyString(response.value(QStringLiteral("refresh_token")));
    if (!refresh)
        return std::nullopt;

    // Only a JSON number counts; a string of digits is not trusted as a lifetime.
    const QJsonValue expiresIn = response.value(QStringLiteral("expires_in"));
    double lifetime = expiresIn.isDouble() ? expiresIn.toDouble() : defaultLifetimeSeconds;
    // A lifetime beyond a century is nonsense from the server; bounding it keeps the arithmetic
    // below defined.
    lifetime = std::clamp(lifetime, -maxLifetimeSeconds, maxLifetimeSeconds);

    const std::optional<JwtClaims> claims = jwtClaims(*access);
    const QJsonValue userValue = response.value(QStringLiteral("user"));
    const QJsonObject user = userValue.isObject() ? userValue.toObject() : QJsonObject();

    AuthSession session;
    session.accessToken = *access;
    session.refreshToken = *refresh;
    if (user.value(QStringLiteral("id")).isString())
        session.userId = user.value(QStringLiteral("id")).toString();
    else if (claims)
        session.userId = claims->sub;
    else
        return std::nullopt;

    if (user.value(QStringLiteral("email")).isString())
        session.email = user.value(QStringLiteral("email")).toString();
    else if (claims)
        session.email = claims->email;

    // A lifetime of zero or below is kept: the session is then due for refresh at once.
    const qint64 lifetimeMsecs = static_cast<qint64>(std::llround(lifetime * 1000.0));
    session.expiresAt = now.toUTC().addMSecs(lifetimeMsecs);
    return session;
}

std::optional<JwtClaims> jwtClaims(const QString &token)
{
    const QStringList pieces = token.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;

    QString payload = pieces.at(1);
    payload.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (payload.size() % 4 != 0)
        payload.append(QLatin1Char('='));
    for (const QChar c : payload) {
        // Anything beyond ASCII is outside the base64 alphabet; the decoder below checks the rest.
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        payload.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;

    const QJsonDocument document = QJsonDocument::fromJson(*decoded);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.value(QStringLiteral("sub")).isString())
        return std::nullopt;

    JwtClaims claims;
    claims.sub = object.value(QStringLiteral("sub")).toString();
    if (object.value(QStringLiteral("email")).isString())
        claims.email = object.value(QStringLiteral("email")).toString();
    return claims;
}

} // namespace quorlin::services
