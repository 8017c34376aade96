#pragma once

#include "storage/wiki.h"
#include "storage/wikilinks.h"

#include <optional>

namespace quorlin::test {

// A page of the relationship map: id, title "위키 " + id and a member count.
inline storage::Wiki graphPage(const char *id, qint64 members = 1)
{
    storage::Wiki wiki;
    wiki.id = QString::fromLatin1(id);
    wiki.title = QStringLiteral("위키 ") + wiki.id;
    wiki.memberCount = members;
    return wiki;
}

// A link between two pages, with or without a weight.
inline storage::WikiWikiLink graphLink(const char *from, const char *to,
                                       std::optional<double> weight = std::nullopt)
{
    storage::WikiWikiLink link;
    link.fromWikiId = QString::fromLatin1(from);
    link.toWikiId = QString::fromLatin1(to);
    link.weight = weight;
    return link;
}

} // namespace quorlin::test
