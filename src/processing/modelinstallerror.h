#pragma once

#include "platform/result.h"

#include <QString>

namespace quorlin::processing {

// The model installer's error. The first four cases carry the Korean texts the shell shows; the
// others group what the platform, the network or the server got wrong, with detail() for logs.
// Only notEnoughSpace is final: the shell retries every other case.
class ModelInstallError : public QuorlinError {
public:
    enum class Kind {
        checksumMismatch, // expected(): the manifest digest in lower case; actual(): computed
        unpackFailed,     // exitStatus(): the status of the unpacking tool
        incomplete,       // got(): bytes on disk; want(): bytes the manifest names
        notEnoughSpace,   // need(), free(): bytes
        invalidManifest,  // not JSON, a missing key, a wrong type, a non-URL, a size below 1
        network,          // no connection, time-out, dropped transfer, cancelled
        serverStatus,     // an answer that cannot carry the archive bytes; httpStatus()
        unsafeArchive,    // a symbolic link or an entry outside the staging folder
        fileSystem,       // a folder, file, process or marker operation failed
    };

    ModelInstallError() = default;

    static ModelInstallError checksumMismatch(const QString &expected, const QString &actual);
    static ModelInstallError unpackFailed(int exitStatus);
    static ModelInstallError incomplete(qint64 got, qint64 want);
    static ModelInstallError notEnoughSpace(qint64 need, qint64 free);
    static ModelInstallError invalidManifest(const QString &detail);
    static ModelInstallError network(const QString &detail);
    static ModelInstallError serverStatus(int httpStatus, const QString &detail);
    static ModelInstallError unsafeArchive(const QString &entry);
    static ModelInstallError fileSystem(const QString &detail);

    Kind kind() const { return m_kind; }
    QString expected() const { return m_expected; }
    QString actual() const { return m_actual; }
    int exitStatus() const { return int(m_first); }
    int httpStatus() const { return int(m_first); }
    qint64 got() const { return m_first; }
    qint64 want() const { return m_second; }
    qint64 need() const { return m_first; }
    qint64 free() const { return m_second; }
    // English detail for log lines; empty for the first four cases.
    QString detail() const { return m_detail; }

    QString description() const override;

private:
    ModelInstallError(Kind kind, qint64 first, qint64 second);

    Kind m_kind = Kind::network;
    qint64 m_first = 0;
    qint64 m_second = 0;
    QString m_expected;
    QString m_actual;
    QString m_detail;
};

} // namespace quorlin::processing
