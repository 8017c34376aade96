/*
 * Each reader tests the JSON type before it converts, because toString() and toArray() turn a
 * wrong type into an empty value without a sign of it.
 */
#include "services/jsonreplyfields.h"

#include "platform/controlcharacters.h"

#include <QJsonArray>

#include <algorithm>

namespace quorlin::services {

std::optional<QString> jsonTrimmedText(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> jsonTitleText(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    // Control characters go first, so the trimming and the blank test see what is really left of
    // the title.
    return jsonTrimmedText(platform::withoutControlCharacters(value.toString()));
}

QStringList jsonStringList(const QJsonValue &value)
{
    if (!value.isArray())
        return {};
    const QJsonArray list = value.toArray();
    // For example ["a", 1] gives an empty list, while ["a", " "] passes here and gives ["a"].
    if (!std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isString(); }))
        return {};
    QStringList strings;
    for (const QJsonValue &element : list) {
        const QString text = platform::withoutControlCharacters(element.toString()).trimmed();
        if (!text.isEmpty())
            strings.append(text);
    }
    return strings;
}

} // namespace quorlin::services
