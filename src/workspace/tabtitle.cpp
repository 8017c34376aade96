#include "workspace/tabtitle.h"

#include "platform/log.h"
#include "storage/conversationrepository.h"
#include "storage/databasequeue.h"
#include "storage/notefolders.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"
#include "workspace/panetabs.h"
#include "workspace/tabgroup.h"

namespace quorlin::workspace {

namespace {

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString orFallback(const QString &text, const char16_t *fallback)
{
    return isBlank(text) ? QString::fromUtf16(fallback) : text;
}

QString libraryTitle(const LibraryItem &item)
{
    switch (item.kind) {
    case LibraryItem::Kind::all:
        return QStringLiteral("전체 메모");
    case LibraryItem::Kind::today:
        return QStringLiteral("오늘");
    case LibraryItem::Kind::inbox:
        return QStringLiteral("폴더 밖 메모");
    case LibraryItem::Kind::folder:
        return storage::NoteFolders::leafName(item.path);
    }
    return QString();
}

// The looked-up title when it is usable, else the rule without lookups.
QString preferLookup(const TitleLookups::Lookup &lookup, const QString &id, const AppRoute &route)
{
    if (lookup && !id.isEmpty()) {
        if (const auto found = lookup(id); found && !isBlank(*found))
            return *found;
    }
    return tabTitle(route);
}

template <typename Read>
std::optional<QString> readTitle(storage::DatabaseQueue &queue, const QString &what, Read read)
{
    auto result = queue.read(read);
    if (!logIfFailed(result, QStringLiteral("Reading the title of ") + what))
        return std::nullopt;
    return std::move(result).value();
}

} // namespace

QString tabTitle(const AppRoute &route, const TitleLookups &lookups)
{
    switch (route.kind()) {
    case AppRoute::Kind::chat:
        return preferLookup(lookups.conversationTitle, route.text(), route);
    case AppRoute::Kind::source:
        return preferLookup(lookups.sourceTitle, route.sourceRecord()->id, route);
    case AppRoute::Kind::wikiDetail:
        return preferLookup(lookups.wikiTitle, route.wikiRecord()->id, route);
    default:
        return tabTitle(route);
    }
}

TitleLookups databaseTitleLookups(storage::DatabaseQueue &queue)
{
    TitleLookups lookups;
    lookups.conversationTitle = [&queue](const QString &id) -> std::optional<QString> {
        const auto found = storage::ConversationRepository(queue).fetch(id);
        if (!logIfFailed(found, QStringLiteral("Reading the title of conversation ") + id)
            || !found.value())
            return std::nullopt;
        return found.value()->title;
    };
    lookups.sourceTitle = [&queue](const QString &id) {
        return readTitle(queue, QStringLiteral("memo ") + id,
                         [&id](storage::SqlConnection &db) -> std::optional<QString> {
                             const auto source = storage::SourceRepository::source(db, id);
                             return source ? std::optional(source->displayTitle()) : std::nullopt;
                         });
    };
    lookups.wikiTitle = [&queue](const QString &id) {
        return readTitle(queue, QStringLiteral("wiki page ") + id,
                         [&id](storage::SqlConnection &db) -> std::optional<QString> {
                             const auto wiki = storage::WikiRepository::wiki(db, id);
                             return wiki ? std::optional(wiki->title) : std::nullopt;
                         });
    };
    return lookups;
}

QString tabTitle(const AppRoute &route)
{
    switch (route.kind()) {
    case AppRoute::Kind::home:
        return QStringLiteral("새 대화");
    case AppRoute::Kind::compose:
        return QStringLiteral("새 메모");
    case AppRoute::Kind::chat:
        return QStringLiteral("대화");
    case AppRoute::Kind::convos:
        return QStringLiteral("전체 대화");
    case AppRoute::Kind::memories:
        return libraryTitle(*route.libraryItem());
    case AppRoute::Kind::source:
        return orFallback(route.sourceRecord()->displayTitle(), u"메모");
    case AppRoute::Kind::wiki:
        return QStringLiteral("전체 위키");
    case AppRoute::Kind::wikiDetail:
        return orFallback(route.wikiRecord()->title, u"위키");
    }
    return QString();
}

void refreshTabTitles(PaneTabs &pane, const TitleLookups &lookups)
{
    const QList<AppTab> tabs = pane.group().tabs;
    for (const AppTab &tab : tabs) {
        const QString title = tabTitle(tab.route, lookups);
        if (title != tab.title)
            pane.changeGroup([&](TabGroup &group) { group.setTitle(tab.id, title); });
    }
}

QString backLabel(const TabGroup &group, const QString &fallback)
{
    const std::optional<AppTab> tab = group.activeTab();
    if (!tab || tab->backStack.isEmpty())
        return fallback;
    const AppRoute &route = tab->backStack.constLast();
    switch (route.kind()) {
    case AppRoute::Kind::source:
        return route.sourceRecord()->displayTitle();
    case AppRoute::Kind::wikiDetail:
        return route.wikiRecord()->title;
    default:
        return tabTitle(route);
    }
}

} // namespace quorlin::workspace
