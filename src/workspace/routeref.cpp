#include "workspace/routeref.h"

#include "storage/conversationrepository.h"
#include "storage/databasequeue.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"
#include "workspace/jsoncoding.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace quorlin::workspace {

namespace {

struct CaseName {
    AppRoute::Kind kind;
    QLatin1String name;
};

constexpr std::array<CaseName, 8> caseNames{{
    {AppRoute::Kind::home, QLatin1String("home")},
    {AppRoute::Kind::compose, QLatin1String("compose")},
    {AppRoute::Kind::chat, QLatin1String("chat")},
    {AppRoute::Kind::convos, QLatin1String("convos")},
    {AppRoute::Kind::memories, QLatin1String("memories")},
    {AppRoute::Kind::source, QLatin1String("source")},
    {AppRoute::Kind::wiki, QLatin1String("wiki")},
    {AppRoute::Kind::wikiDetail, QLatin1String("wikiDetail")},
}};

QLatin1String nameOf(AppRoute::Kind kind)
{
    for (const CaseName &entry : caseNames) {
        if (entry.kind == kind)
            return entry.name;
    }
    return QLatin1String("home");
}

const QStringList &allNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const CaseName &entry : caseNames)
            list.append(entry.name);
        return list;
    }();
    return names;
}

Result<std::optional<storage::Source>, storage::DatabaseError>
readSourceRecord(const storage::SourceRepository &sources, const QString &id)
{
    return sources.dbQueue().read(
        [&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, id); });
}

Result<std::optional<storage::Wiki>, storage::DatabaseError>
readWikiRecord(const storage::WikiRepository &wikis, const QString &id)
{
    return wikis.dbQueue().read(
        [&](storage::SqlConnection &db) { return storage::WikiRepository::wiki(db, id); });
}

bool hasPayload(AppRoute::Kind kind)
{
    return kind != AppRoute::Kind::home && kind != AppRoute::Kind::convos
        && kind != AppRoute::Kind::wiki;
}

} // namespace

RouteRef::RouteRef(Kind kind, const QString &text)
    : m_kind(kind), m_text(hasPayload(kind) ? text : QString())
{
}

RouteRef RouteRef::fromRoute(const AppRoute &route)
{
    switch (route.kind()) {
    case Kind::compose:
    case Kind::chat:
        return RouteRef(route.kind(), route.text());
    case Kind::memories:
        return RouteRef(Kind::memories, route.libraryItem()->id());
    case Kind::source:
        return RouteRef(Kind::source, route.sourceRecord()->id);
    case Kind::wikiDetail:
        return RouteRef(Kind::wikiDetail, route.wikiRecord()->id);
    case Kind::home:
    case Kind::convos:
    case Kind::wiki:
        break;
    }
    return RouteRef(route.kind(), QString());
}

LibraryItem RouteRef::resolveLibraryItem(const QString &id, const QString &notesFolder)
{
    const std::optional<LibraryItem> item = LibraryItem::fromId(id);
    if (!item)
        return LibraryItem::all();
    if (item->kind != LibraryItem::Kind::folder)
        return *item;
    if (item->path.isEmpty())
        return QFileInfo::exists(notesFolder) ? *item : LibraryItem::all();
    if (!LibraryItem::isSafeFolderPath(item->path))
        return LibraryItem::all();
    return QFileInfo::exists(QDir(notesFolder).filePath(item->path)) ? *item : LibraryItem::all();
}

std::optional<AppRoute> RouteRef::resolveWithoutRecords(const QString &notesFolder) const
{
    switch (m_kind) {
    case Kind::home:
        return AppRoute::home();
    case Kind::compose:
        return AppRoute::compose(m_text);
    case Kind::chat:
        return AppRoute::chat(m_text);
    case Kind::convos:
        return AppRoute::convos();
    case Kind::memories:
        return AppRoute::memories(resolveLibraryItem(m_text, notesFolder));
    case Kind::wiki:
        return AppRoute::wiki();
    case Kind::source:
    case Kind::wikiDetail:
        break;
    }
    return std::nullopt;
}

std::optional<AppRoute> RouteRef::resolve(const storage::SourceRepository &sources,
                                          const storage::WikiRepository &wikis,
                                          const QString &notesFolder) const
{
    if (m_kind == Kind::source) {
        auto read = readSourceRecord(sources, m_text);
        if (!read.ok() || !read.value())
            return std::nullopt;
        return AppRoute::source(*read.value());
    }
    if (m_kind == Kind::wikiDetail) {
        auto read = readWikiRecord(wikis, m_text);
        if (!read.ok() || !read.value())
            return std::nullopt;
        return AppRoute::wikiDetail(*read.value());
    }
    return resolveWithoutRecords(notesFolder);
}

std::optional<AppRoute> RouteRef::resolveOrFallback(const storage::SourceRepository &sources,
                                                    const storage::WikiRepository &wikis,
                                                    const storage::ConversationRepository &conversations,
                                                    const QString &notesFolder) const
{
    switch (m_kind) {
    case Kind::source: {
        auto read = readSourceRecord(sources, m_text);
        if (!read.ok())
            return std::nullopt;
        return read.value() ? AppRoute::source(*read.value()) : AppRoute::memories(LibraryItem::all());
    }
    case Kind::wikiDetail: {
        auto read = readWikiRecord(wikis, m_text);
        if (!read.ok())
            return std::nullopt;
        return read.value() ? AppRoute::wikiDetail(*read.value()) : AppRoute::wiki();
    }
    case Kind::chat: {
        // Asking in a conversation that is gone fails on every question: a new chat instead.
        auto read = conversations.fetch(m_text);
        if (read.ok() && !read.value())
            return AppRoute::home();
        return AppRoute::chat(m_text);
    }
    case Kind::home:
    case Kind::compose:
    case Kind::convos:
    case Kind::memories:
    case Kind::wiki:
        break;
    }
    return resolveWithoutRecords(notesFolder);
}

QJsonObject RouteRef::toJson() const
{
    QJsonObject payload;
    if (hasPayload(m_kind))
        payload.insert(QStringLiteral("_0"), m_text);
    return QJsonObject{{nameOf(m_kind), payload}};
}

Result<RouteRef, DecodingError> RouteRef::fromJson(const QJsonValue &value, const CodingPath &path)
{
    jsoncoding::FieldReader fields(value, path);
    const QString name = fields.enterSingleCase(allNames());
    if (fields.failed())
        return fail(fields.error());
    Kind kind = Kind::home;
    for (const CaseName &entry : caseNames) {
        if (entry.name == name)
            kind = entry.kind;
    }
    if (!hasPayload(kind))
        return RouteRef(kind, QString());
    const QString text = fields.required(QStringLiteral("_0"), jsoncoding::string);
    return fields.result(RouteRef(kind, text));
}

} // namespace quorlin::workspace
