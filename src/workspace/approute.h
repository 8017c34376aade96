#pragma once

#include "storage/source.h"
#include "storage/wiki.h"
#include "workspace/libraryitem.h"

#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <variant>

namespace quorlin::workspace {

// What a route hands the screen it opens, once: a question to send, a search to show, ... It
// travels with the route to the receiving window, which keeps it until the screen takes it; it is
// no part of the route's identity (==, qHash and the stored form ignore it), and a tab stores its
// route without it.
//
// Any thread (a value).
struct RouteHandOver {
    std::optional<QString> wikiFolder;    // wiki: the folder the list opens on
    std::optional<QString> librarySearch; // memories: the search the pane's library shows
    bool startMemoSelection = false;      // memories: the library starts picking memos for a page
    std::optional<QString> chatPrefill;   // home: the text the question box starts with
    // chat: the question sent as the conversation chatConversationId opens, with its files.
    std::optional<QString> chatQuestion;
    QList<QUrl> chatAttachments;
    QString chatConversationId;

    bool isEmpty() const;
    // Takes other's values; other's win where both hold one.
    void merge(const RouteHandOver &other);
    // The question with its files when it was handed over for conversationId, cleared then;
    // none (and nothing cleared) otherwise.
    std::optional<std::pair<QString, QList<QUrl>>> takeChatQuestion(const QString &conversationId);
};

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

    // What the route hands its screen (empty for most routes). A question handed to a chat
    // route is for the route's conversation.
    const RouteHandOver &handOver() const { return m_handOver; }
    AppRoute withHandOver(const RouteHandOver &handOver) const;
    AppRoute withoutHandOver() const { return withHandOver({}); }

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
    RouteHandOver m_handOver;
};

// Agrees with operator==: the case number, then the payload (for a record every field).
size_t qHash(const AppRoute &route, size_t seed = 0);

} // namespace quorlin::workspace
