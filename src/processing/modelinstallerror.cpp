/*
 * Builds the installer's error values and turns each into the Korean sentence shown to the user.
 * The static factories are the way to make an error of a chosen kind, since the constructor that
 * takes a kind is private. Two shared integers and three strings hold the facts, and the kind
 * decides which of them have meaning. Only the free-space text includes stored values; the other
 * texts are fixed, so details stay out of them.
 */
#include "processing/modelinstallerror.h"

namespace quorlin::processing {

namespace {

QString gigabytes(qint64 bytes)
{
    // The unit is 2^30 bytes, rounded to one decimal: 314572800 bytes is about 0.293 and prints as
    // "0.3GB".
    return QString::asprintf("%.1fGB", double(bytes) / 1073741824.0);
}

} // namespace

ModelInstallError::ModelInstallError(Kind kind, qint64 first, qint64 second)
    : m_kind(kind), m_first(first), m_second(second)
{
}

ModelInstallError ModelInstallError::checksumMismatch(const QString &expected,
                                                      const QString &actual)
{
    ModelInstallError error(Kind::checksumMismatch, 0, 0);
    error.m_expected = expected;
    error.m_actual = actual;
    return error;
}

ModelInstallError ModelInstallError::unpackFailed(int exitStatus)
{
    // The status shares the first number with httpStatus(), got() and need(), so check kind()
    // before reading it.
    return ModelInstallError(Kind::unpackFailed, exitStatus, 0);
}

ModelInstallError ModelInstallError::incomplete(qint64 got, qint64 want)
{
    return ModelInstallError(Kind::incomplete, got, want);
}

ModelInstallError ModelInstallError::notEnoughSpace(qint64 need, qint64 free)
{
    // Both arguments have the same type, so a swapped call compiles; description() prints the
    // first as required and the second as left.
    return ModelInstallError(Kind::notEnoughSpace, need, free);
}

ModelInstallError ModelInstallError::invalidManifest(const QString &detail)
{
    ModelInstallError error(Kind::invalidManifest, 0, 0);
    error.m_detail = detail;
    return error;
}

ModelInstallError ModelInstallError::network(const QString &detail)
{
    ModelInstallError error(Kind::network, 0, 0);
    error.m_detail = detail;
    return error;
}

ModelInstallError ModelInstallError::serverStatus(int httpStatus, const QString &detail)
{
    ModelInstallError error(Kind::serverStatus, httpStatus, 0);
    error.m_detail = detail;
    return error;
}

ModelInstallError ModelInstallError::unsafeArchive(const QString &entry)
{
    ModelInstallError error(Kind::unsafeArchive, 0, 0);
    error.m_detail = entry;
    return error;
}

ModelInstallError ModelInstallError::fileSystem(const QString &detail)
{
    ModelInstallError error(Kind::fileSystem, 0, 0);
    error.m_detail = detail;
    return error;
}

QString ModelInstallError::description() const
{
    switch (m_kind) {
    case Kind::checksumMismatch:
        return QStringLiteral("받은 모델이 손상됐어요. 다시 시도해 주세요.");
    case Kind::unpackFailed:
    case Kind::unsafeArchive:
        return QStringLiteral("모델 압축을 풀지 못했어요.");
    case Kind::incomplete:
        return QStringLiteral("모델을 끝까지 받지 못했어요.");
    case Kind::notEnoughSpace:
        return QStringLiteral("저장 공간이 ") + gigabytes(m_first) + QStringLiteral(" 필요한데 ")
            + gigabytes(m_second) + QStringLiteral(" 남았어요. ")
            + QStringLiteral("공간을 비운 뒤 다시 시도해 주세요.");
    case Kind::invalidManifest:
    case Kind::network:
    case Kind::serverStatus:
        return QStringLiteral("모델을 받지 못했어요. 잠시 뒤 다시 시도해 주세요.");
    case Kind::fileSystem:
        return QStringLiteral("모델 파일을 저장하지 못했어요.");
    }
    // Reached only if the kind matches no case above; a new kind without a case would give an
    // empty text.
    return {};
}

} // namespace quorlin::processing
