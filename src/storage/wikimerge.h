#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/wikirepository.h"

#include <QString>
#include <QStringList>

namespace quorlin::storage {

class SqlConnection;

// Merging one wiki page into another: the rows in one write, then the merged page's files.
//
// Threads: any thread; a small value over the repository's queue that takes no locks.
class WikiMerge {
public:
    explicit WikiMerge(WikiRepository repository) : m_repository(std::move(repository)) {}

    // Merges page mergedId into targetId: memberships and links move to the target, the merged
    // page's row goes (with everything hanging from it), the target is recounted and, unless
    // edited by hand, set pending; then the merged page's files are removed. Returns the memo
    // ids the target gained. Merging a page into itself returns nothing and changes nothing; a
    // target that does not exist is an error and changes nothing.
    Result<QStringList, DatabaseError> merge(const QString &mergedId, const QString &targetId) const;
    // The row part of merge, inside the caller's write. Throws DatabaseError, also when the
    // target page does not exist.
    static QStringList mergeRows(SqlConnection &db, const QString &mergedId, const QString &targetId);


private:
    WikiRepository m_repository;
};

} // namespace quorlin::storage
