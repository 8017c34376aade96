#include "workspace/approute.h"

namespace quorlin::workspace {

AppRoute AppRoute::compose(const QString &draftKey)
{
    return AppRoute(Kind::compose, draftKey);
}

AppRoute AppRoute::chat(const QString &conversationId)
{
    return AppRoute(Kind::chat, conversationId);
}

AppRoute AppRoute::convos()
{
    return AppRoute(Kind::convos, std::monostate());
}

AppRoute AppRoute::memories(const LibraryItem &item)
{
    return AppRoute(Kind::memories, item);
}

AppRoute AppRoute::source(const storage::Source &record)
{
    return AppRoute(Kind::source, record);
}

AppRoute AppRoute::wiki()
{
    return AppRoute(Kind::wiki, std::monostate());
}

AppRoute AppRoute::wikiDetail(const storage::Wiki &record)
{
    return AppRoute(Kind::wikiDetail, record);
}

bool RouteHandOver::isEmpty() const
{
    return !wikiFolder && !librarySearch && !startMemoSelection && !chatPrefill && !chatQuestion
           && chatAttachments.isEmpty();
}

void RouteHandOver::merge(const RouteHandOver &other)
{
    if (other.wikiFolder)
        wikiFolder = other.wikiFolder;
    if (other.librarySearch)
        librarySearch = other.librarySearch;
    startMemoSelection = startMemoSelection || other.startMemoSelection;
    if (other.chatPrefill)
        chatPrefill = other.chatPrefill;
    if (other.chatQuestion) {
        chatQuestion = other.chatQuestion;
        chatAttachments = other.chatAttachments;
        chatConversationId = other.chatConversationId;
    }
}

std::optional<std::pair<QString, QList<QUrl>>> RouteHandOver::takeChatQuestion(const QString &conversationId)
{
    if (!chatQuestion || chatConversationId != conversationId)
        return std::nullopt;
    std::pair<QString, QList<QUrl>> taken{*chatQuestion, chatAttachments};
    chatQuestion.reset();
    chatAttachments.clear();
    chatConversationId.clear();
    return taken;
}

AppRoute AppRoute::withHandOver(const RouteHandOver &handOver) const
{
    AppRoute made = *this;
    made.m_handOver = handOver;
    if (made.m_handOver.chatQuestion)
        made.m_handOver.chatConversationId = m_kind == Kind::chat ? text() : QString();
    return made;
}

QString AppRoute::text() const
{
    const QString *text = std::get_if<QString>(&m_payload);
    return text ? *text : QString();
}

size_t qHash(const AppRoute &route, size_t seed)
{
    seed = qHashMulti(seed, int(route.kind()));
    switch (route.kind()) {
    case AppRoute::Kind::compose:
    case AppRoute::Kind::chat:
        return qHashMulti(seed, route.text());
    case AppRoute::Kind::memories: {
        const LibraryItem &item = *route.libraryItem();
        seed = qHashMulti(seed, int(item.kind));
        return item.kind == LibraryItem::Kind::folder ? qHashMulti(seed, item.path) : seed;
    }
    case AppRoute::Kind::source:
        return storage::qHash(*route.sourceRecord(), seed);
    case AppRoute::Kind::wikiDetail:
        return storage::qHash(*route.wikiRecord(), seed);
    case AppRoute::Kind::home:
    case AppRoute::Kind::convos:
    case AppRoute::Kind::wiki:
        break;
    }
    return seed;
}

} // namespace quorlin::workspace
