#pragma once

#include "storage/wiki.h"

#include <QString>

namespace quorlin::storage {

// Naming shared by the page write, the folder moves and the start-up rename of wiki pages.

// ".revisions/wiki/<id>" under locations' data root; empty when the id is not a plain file name
// (empty, ".", ".." or holding a slash), so that nothing is made or removed outside.
QString wikiRevisionFolder(const DataLocations &locations, const QString &wikiId);

// The name a page file is made from: the cleaned title; for a title that cleans to nothing the
// page id (cleaned the same way, so an odd id cannot reach outside the folder).
QString wikiPageFileBaseName(const Wiki &wiki);

// True when a page other than wikiId stores storedPath as its file. Two rows can name one file
// when a page's file was deleted outside the program and another page then took the free name;
// the file holds that other page's text, so the first page must not read, replace, move or
// remove it. Runs inside a read or write the caller opens; throws DatabaseError.
bool isAnotherPagesFile(SqlConnection &db, const QString &wikiId, const QString &storedPath);

} // namespace quorlin::storage
