#pragma once

#include "storage/wiki.h"

// The wiki pages the destination picker's row tests and view tests offer, in title order.
namespace quorlin::wiki::test {

inline storage::Wiki page(const QString &id, const QString &title)
{
    storage::Wiki wiki;
    wiki.id = id;
    wiki.title = title;
    return wiki;
}

inline const storage::Wiki rust = page(QStringLiteral("r"), QStringLiteral("Rust"));
inline const storage::Wiki rustBook = page(QStringLiteral("rb"), QStringLiteral("Rust Book"));
inline const storage::Wiki trip = page(QStringLiteral("t"), QStringLiteral("여행"));

} // namespace quorlin::wiki::test
