#include "services/authlink.h"

#include "platform/hexdigit.h"
#include "platform/utf8.h"

#include <optional>

namespace quorlin::services {

namespace {

// Strict RFC 3986 decoding: every "%" must start two hex digits and the bytes must form UTF-8.
std::optional<QString> percentDecoded(const QString &value)
{
    const QByteArray raw = value.toUtf8();
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) != '%') {
            bytes.append(raw.at(i));
            continue;
        }
        if (i + 2 >= raw.size())
            return std::nullopt;
        const int high = platform::hexDigitValue(raw.at(i + 1));
        const int low = platform::hexDigitValue(raw.at(i + 2));
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return platform::decodeUtf8Strict(bytes);
}

} // namespace

bool hasAppScheme(const QUrl &url)
{
    return url.scheme() == authlink::scheme;
}

bool isAuthCallbackLink(const QUrl &url)
{
    return hasAppScheme(url) && url.host() == authlink::host && url.path() == authlink::path
        && url.userInfo().isEmpty() && url.port() == -1;
}

QHash<QString, QString> linkParameters(const QString &text)
{
    QHash<QString, QString> parameters;
    const QStringList pieces = text.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (QString piece : pieces) {
        qsizetype start = 0;
        while (start < piece.size() && piece.at(start) == QLatin1Char('='))
            ++start;
        piece = piece.mid(start);
        if (piece.isEmpty())
            continue;
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? piece : piece.left(equals);
        const QString rawValue = equals < 0 ? QString() : piece.mid(equals + 1);
        QString value = rawValue;
        if (std::optional<QString> decoded = percentDecoded(rawValue)) {
            value = *decoded;
            value.replace(QLatin1Char('+'), QLatin1Char(' '));
        }
        parameters.insert(name, value);
    }
    return parameters;
}

QHash<QString, QString> linkParametersOf(const QUrl &url)
{
    QHash<QString, QString> parameters = linkParameters(url.query(QUrl::FullyEncoded));
    const QHash<QString, QString> fragment = linkParameters(url.fragment(QUrl::FullyEncoded));
    for (auto it = fragment.cbegin(); it != fragment.cend(); ++it)
        parameters.insert(it.key(), it.value());
    return parameters;
}

} // namespace quorlin::services
