#pragma once

#include "platform/result.h"
#include "workspace/approute.h"
#include "workspace/decodingerror.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quorlin::storage {
class ConversationRepository;
class SourceRepository;
class WikiRepository;
} // namespace quorlin::storage

namespace quorlin::workspace {

// The stored form of an AppRoute: the same eight cases, each payload reduced to one text that
// names the thing (draft key, conversation id, library item id, record id). The session file and
// the back/forward history keep it, and its equality is the test of whether two routes lead to
// the same place.
//
// Any thread (a value). resolve() reads the database and belongs on the thread that may block
// on it (the GUI thread, by design: the reads are short).
class RouteRef {
public:
    using Kind = AppRoute::Kind;

    // home.
    RouteRef() = default;
    // A case with its payload; text is ignored for home, convos and wiki.
    RouteRef(Kind kind, const QString &text);
    // The stored form of a route; total.
    static RouteRef fromRoute(const AppRoute &route);

    Kind kind() const { return m_kind; }
    // The payload; empty for home, convos and wiki.
    QString text() const { return m_text; }

    // The route for this stored form, reading memo and wiki records at call time so the route
    // carries their current fields. notesFolder is the full path of the notes folder, which a
    // memories folder item is looked up in.
    //  - compose, chat, home, convos, wiki: the same case (nothing checks the draft or the
    //    conversation exists).
    //  - memories: always a route; see resolveLibraryItem().
    //  - source, wikiDetail: the record with that id; none when it is missing or the read fails
    //    (a closed queue included). Errors are dropped: the caller leaves out what it cannot
    //    resolve.
    std::optional<AppRoute> resolve(const storage::SourceRepository &sources,
                                    const storage::WikiRepository &wikis,
                                    const QString &notesFolder) const;
    // As resolve(), except that a thing whose read finds no row gives the place a deleted
    // thing's tab moves to: a memo the list of all memos (its folder went with its row), a wiki
    // page the wiki list, a conversation home (a new chat). A failed read gives what resolve()
    // gives: none for a memo or a page, the chat route itself for a conversation.
    std::optional<AppRoute> resolveOrFallback(const storage::SourceRepository &sources,
                                              const storage::WikiRepository &wikis,
                                              const storage::ConversationRepository &conversations,
                                              const QString &notesFolder) const;
    // As resolve() without any database access: none for source and wikiDetail.
    std::optional<AppRoute> resolveWithoutRecords(const QString &notesFolder) const;

    // The library item a stored memories text resolves to: the parsed item, except that an id
    // that does not parse gives all, and a folder gives all unless something (of any kind) exists
    // at its place under notesFolder; the empty path names notesFolder itself. A path that could
    // leave or bypass the notes folder (absolute, or with an empty, "." or ".." component) gives
    // all without touching the disk.
    static LibraryItem resolveLibraryItem(const QString &id, const QString &notesFolder);

    // {"chat":{"_0":"…"}}, {"home":{}}: one member named after the case, holding the payload
    // under "_0" or an empty object.
    QJsonObject toJson() const;
    // Reads the form above from value, found at path in its document. Members named after no
    // case are ignored, and so are members beside "_0". Fails with a DecodingError: not an
    // object, not exactly one case member (typeMismatch "Invalid number of keys found, expected
    // one." at path), a case value that is not an object, a missing "_0" or one that is not a
    // string. The text itself is not checked.
    static Result<RouteRef, DecodingError> fromJson(const QJsonValue &value,
                                                    const CodingPath &path = {});

    friend bool operator==(const RouteRef &a, const RouteRef &b)
    {
        return a.m_kind == b.m_kind && a.m_text == b.m_text;
    }

private:
    Kind m_kind = Kind::home;
    QString m_text; // always empty for the cases without payload, so == can compare it
};

} // namespace quorlin::workspace
