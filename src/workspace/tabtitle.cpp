#include "workspace/tabtitle.h"

#include "platform/log.h"
#include "storage/databasequeue.h"
#include "storage/notefolders.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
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

// The title column of the row with that id in table, or none (no row, a failed read, logged).
std::optional<QString> readTitle(storage::DatabaseQueue &queue, const QString &table, const QString &id)
{
    auto result = queue.read([&](storage::SqlConnection &db) -> std::optional<QString> {
        const QVariant title = db.queryValue(
            QStringLiteral("SELECT title FROM %1 WHERE id = ?").arg(storage::SqlConnection::quoteIdentifier(table)),
            {id});
        return title.isNull() ? std::nullopt : std::optional(title.toString());
    });
    if (!logIfFailed(result, QStringLiteral("Reading the title of %1 %2").arg(table, id)))
        return std::nullopt;
    return std::move(result).value();
}

// The record a route shows, by kind and id: a tab still shows it after its copy of the record
// was refreshed.
QString recordId(const AppRoute &route)
{
    switch (route.kind()) {
    case AppRoute::Kind::chat:
        return route.text();
    case AppRoute::Kind::source:
        return route.sourceRecord()->id;
    case AppRoute::Kind::wikiDetail:
        return route.wikiRecord()->id;
    default:
        return QString();
    }
}

bool showsSameRecord(const AppRoute &a, const AppRoute &b)
{
    return a.kind() == b.kind() && (isTitleLookedUp(a) ? recordId(a) == recordId(b) : a == b);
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

bool isTitleLookedUp(const AppRoute &route)
{
    switch (route.kind()) {
    case AppRoute::Kind::chat:
    case AppRoute::Kind::source:
    case AppRoute::Kind::wikiDetail:
        return true;
    default:
        return false;
    }
}

TitleLookups databaseTitleLookups(storage::DatabaseQueue &queue)
{
    TitleLookups lookups;
    lookups.conversationTitle = [&queue](const QString &id) {
        return readTitle(queue, QStringLiteral("conversation"), id);
    };
    // The list row: the title columns and the head of the body, which a memo without a title is
    // named by; a body of millions of characters is never read for its name.
    lookups.sourceTitle = [&queue](const QString &id) -> std::optional<QString> {
        auto result = queue.read([&id](storage::SqlConnection &db) -> std::optional<QString> {
            const auto row = storage::SourceRepository::listRow(db, id);
            return row ? std::optional(row->displayTitle()) : std::nullopt;
        });
        if (!logIfFailed(result, QStringLiteral("Reading the title of memo ") + id))
            return std::nullopt;
        return std::move(result).value();
    };
    lookups.wikiTitle = [&queue](const QString &id) { return readTitle(queue, QStringLiteral("wiki"), id); };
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

QList<TabTitleRead> readTabTitles(const QList<AppTab> &tabs, const TitleLookups &lookups)
{
    QList<TabTitleRead> read;
    read.reserve(tabs.size());
    for (const AppTab &tab : tabs)
        read.append({tab.id, tab.route, tabTitle(tab.route, lookups)});
    return read;
}

void applyTabTitles(PaneTabs &pane, const QList<TabTitleRead> &reads)
{
    const TabGroup &group = pane.group();
    QList<const TabTitleRead *> changes;
    for (const TabTitleRead &read : reads) {
        const qsizetype index = group.indexOf(read.tab);
        if (index >= 0 && showsSameRecord(group.tabs.at(index).route, read.route)
            && group.tabs.at(index).title != read.title)
            changes.append(&read);
    }
    if (changes.isEmpty())
        return;
    pane.changeGroup([&changes](TabGroup &changed) {
        for (const TabTitleRead *read : std::as_const(changes))
            changed.setTitle(read->tab, read->title);
    });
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
