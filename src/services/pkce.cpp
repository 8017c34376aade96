#include "services/pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace quorlin::services {

QString base64UrlNoPadding(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString makePKCEVerifier()
{
    // QRandomGenerator::system() reads the kernel's cryptographically secure source; the
    // verifier is the only secret that proves the callback belongs to this sign-in.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()),
                           static_cast<qsizetype>(sizeof(words)));
    return base64UrlNoPadding(bytes);
}

QString pkceChallenge(const QString &verifier)
{
    return base64UrlNoPadding(
        QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

} // namespace quorlin::services
