#pragma once

#include <QLatin1String>
#include <QString>

#include <cstddef>
#include <optional>

namespace quorlin::platform {

// One row of an enumeration's name table: a case and the text stored (or written to settings)
// for it. Each enumeration keeps one table, so its two directions cannot drift apart.
template <typename Enum>
struct EnumName {
    Enum value;
    QLatin1String name;
};

// The name of value in table; empty when the table has no row for it, which only an
// out-of-range cast can produce.
template <typename Enum, std::size_t N>
QString enumName(const EnumName<Enum> (&table)[N], Enum value)
{
    for (const EnumName<Enum> &row : table) {
        if (row.value == value)
            return QString(row.name);
    }
    return QString();
}

// The case whose name is exactly name (case-sensitive); none when no row has it, so a caller
// decides what an unknown stored text means.
template <typename Enum, std::size_t N>
std::optional<Enum> enumFromName(const EnumName<Enum> (&table)[N], const QString &name)
{
    for (const EnumName<Enum> &row : table) {
        if (name == row.name)
            return row.value;
    }
    return std::nullopt;
}

} // namespace quorlin::platform
