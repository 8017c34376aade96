#pragma once

#include "storage/source.h"
#include "storage/wiki.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace quorlin::test {

inline QDateTime routeTestTime(int minute)
{
    return QDateTime(QDate(2026, 3, 1), QTime(9, minute), QTimeZone::utc());
}

// A memo value as a route would carry it; not stored anywhere.
inline storage::Source memoRecord(const QString &id, const QString &title)
{
    storage::Source source;
    source.id = id;
    source.type = storage::SourceType::note;
    source.title = title;
    source.capturedAt = routeTestTime(0);
    source.createdAt = routeTestTime(0);
    return source;
}

inline storage::Wiki wikiRecord(const QString &id, const QString &title)
{
    storage::Wiki wiki;
    wiki.id = id;
    wiki.title = title;
    wiki.topicSlug = title.toLower();
    wiki.createdAt = routeTestTime(0);
    wiki.updatedAt = routeTestTime(0);
    return wiki;
}

} // namespace quorlin::test
