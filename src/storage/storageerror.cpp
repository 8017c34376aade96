/*
 * Builds one error value for failed file steps, database steps and refused folder names, and turns
 * it into a reason for the log or Korean text for the user. The factories start from a default
 * error and fill in what their kind needs, so reason() and description() choose by kind before
 * reading a field. A full disk is a flag on the file kind, not a kind of its own.
 */
#include "storage/storageerror.h"

#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>

namespace quorlin::storage {

StorageError::StorageError(DatabaseError error)
    : m_kind(Kind::database), m_database(std::move(error))
{
}

StorageError StorageError::file(QString path, QString reason)
{
    StorageError error;
    error.m_kind = Kind::file;
    error.m_path = std::move(path);
    error.m_reason = std::move(reason);
    return error;
}

StorageError StorageError::noSpace(QString path, QString reason)
{
    StorageError error = file(std::move(path), std::move(reason));
    error.m_noSpace = true;
    return error;
}

StorageError StorageError::fileWriteFailure(QString path, const QFileDevice &file, int systemError)
{
    // Either sign is enough: Qt's error class or the caller's saved errno, where a used-up quota
    // (EDQUOT) counts as a full disk too.
    if (file.error() == QFileDevice::ResourceError || systemError == ENOSPC || systemError == EDQUOT)
        return noSpace(std::move(path), file.errorString());
    return StorageError::file(std::move(path), file.errorString());
}

StorageError StorageError::folderName(WikiFolderNameProblem problem)
{
    StorageError error;
    error.m_kind = Kind::folderName;
    error.m_folderProblem = problem;
    error.m_reason = QStringLiteral("refused folder name");
    return error;
}

QString StorageError::reason() const
{
    return m_kind == Kind::database ? m_database.message() : m_reason;
}

QString StorageError::description() const
{
    if (m_kind == Kind::database)
        return m_database.description();
    if (m_kind == Kind::folderName)
        return wikiFolderNameMessage(m_folderProblem);
    // Set for file failures only; a full database has already returned its own text above.
    if (m_noSpace)
        return DatabaseError::noSpaceText;
    // Both arguments go into one arg() call, so a file named "%2.md" is not itself filled in.
    return QStringLiteral("파일을 저장하지 못했습니다: %1 (%2)")
        .arg(QFileInfo(m_path).fileName(), m_reason);
}

QString wikiFolderNameMessage(WikiFolderNameProblem problem)
{
    switch (problem) {
    case WikiFolderNameProblem::empty:
        return QStringLiteral("폴더 이름을 적어 주세요");
    case WikiFolderNameProblem::dotName:
    case WikiFolderNameProblem::leadingDot:
        return QStringLiteral("폴더 이름은 점(.)으로 시작할 수 없어요");
    case WikiFolderNameProblem::separator:
        return QStringLiteral("폴더 이름에는 / 나 \\ 를 쓸 수 없어요");
    case WikiFolderNameProblem::lineOrNul:
        return QStringLiteral("폴더 이름은 한 줄로 적어 주세요");
    }
    return {};
}

} // namespace quorlin::storage
