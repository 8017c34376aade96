#pragma once

#include "storage/wiki.h"

#include <QString>

#include <optional>

namespace quorlin::storage {

// Naming shared by the page write, the folder moves and the start-up rename of wiki pages.

// ".revisions/wiki/<id>" under locations' data root; empty when the id is not a plain file name
// (empty, ".", ".." or holding a slash), so that nothing is made or removed outside.
QString wikiRevisionFolder(const DataLocations &locations, const QString &wikiId);

// The name a page file is made from: the cleaned title; for a title that cleans to nothing the
// page id (cleaned the same way, so an odd id cannot reach outside the folder).
QString wikiPageFileBaseName(const Wiki &wiki);

// The page-id attribute: every page file the program writes carries its page's id (UTF-8 bytes)
// in the extended attribute "com.quorlin.wiki-id", so that when two rows name one file the
// file itself tells whose text it holds. A failure to tag (a file system without user
// attributes) is ignored; such a file is untagged.
inline const QString wikiIdAttributeName = QStringLiteral("com.quorlin.wiki-id");
void setWikiIdAttribute(const QString &wikiId, const QString &path);
// The page id the file at path carries; none when it is untagged or missing.
std::optional<QString> wikiIdAttribute(const QString &path);

// True when a page other than wikiId stores storedPath as its file. Two rows can name one file
// when a page's file was deleted outside the program and another page then took the free name;
// the file holds that other page's text, so the first page must not read, replace, move or
// remove it. Runs inside a read or write the caller opens; throws DatabaseError.
bool isAnotherPagesFile(SqlConnection &db, const QString &wikiId, const QString &storedPath);

} // namespace quorlin::storage
