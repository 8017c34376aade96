#pragma once

#include "storage/source.h"
#include "storage/wiki.h"
#include "workspace/libraryitem.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

#include <variant>

namespace quorlin::workspace {

// What one tab shows: a screen and, for some screens, the thing on it. A memo or wiki route
// holds a copy of the whole record as it was loaded, so the route does not follow later edits;
// its stored form (RouteRef) keeps only the id.
//
// Any thread (a value).
class AppRoute {
public:
    // In declaration order; hashing feeds these numbers.
    enum class Kind { home, compose, chat, convos, memories, source, wiki, wikiDetail };

    // home.
    AppRoute() = default;

    static AppRoute home() { return AppRoute(); }
    // The memo composer bound to the draft stored under draftKey.
    static AppRoute compose(const QString &draftKey);
    static AppRoute chat(const QString &conversationId);
    static AppRoute convos();
    static AppRoute memories(const LibraryItem &item);
    static AppRoute source(const storage::Source &record);
    static AppRoute wiki();
    static AppRoute wikiDetail(const storage::Wiki &record);

    Kind kind() const { return m_kind; }
    // The draft key of compose, the conversation id of chat; empty for the other cases.
    QString text() const;
    // The payload of memories, source and wikiDetail; null for every other case. The pointer
    // lives as long as this route is not changed.
    const LibraryItem *libraryItem() const { return std::get_if<LibraryItem>(&m_payload); }
    const storage::Source *sourceRecord() const { return std::get_if<storage::Source>(&m_payload); }
    const storage::Wiki *wikiRecord() const { return std::get_if<storage::Wiki>(&m_payload); }

    // Same case and equal payloads; memo and wiki records compare in every field, so a route
    // made from an older copy of a record differs from one made from the current copy.
    friend bool operator==(const AppRoute &a, const AppRoute &b)
    {
        return a.m_kind == b.m_kind && a.m_payload == b.m_payload;
    }

private:
    using Payload = std::variant<std::monostate, QString, LibraryItem, storage::Source, storage::Wiki>;
    AppRoute(Kind kind, Payload payload) : m_kind(kind), m_payload(std::move(payload)) {}

    Kind m_kind = Kind::home;
    Payload m_payload;
};

// Agrees with operator==: the case number, then the payload (for a record every field).
size_t qHash(const AppRoute &route, size_t seed = 0);

} // namespace quorlin::workspace

// Carried as the object of "openInNewTab".
Q_DECLARE_METATYPE(quorlin::workspace::AppRoute)
