#pragma once

#include "storage/wiki.h"

#include <QString>

namespace quorlin::storage {

// Naming shared by the page write, the folder moves and the start-up rename of wiki pages.

// ".revisions/wiki/<id>" under the data root; empty when the id is not a plain file name
// (empty, ".", ".." or holding a slash), so that nothing is made or removed outside.
QString wikiRevisionFolder(const QString &wikiId);

// The name a page file is made from: the cleaned title; for a title that cleans to nothing the
// page id (cleaned the same way, so an odd id cannot reach outside the folder).
QString wikiPageFileBaseName(const Wiki &wiki);

} // namespace quorlin::storage
