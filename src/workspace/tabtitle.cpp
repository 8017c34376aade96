#include "workspace/tabtitle.h"

#include "storage/notefolders.h"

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

} // namespace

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

} // namespace quorlin::workspace
