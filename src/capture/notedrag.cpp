/*
 * Converts in-program drags to and from prefixed text, records the text of the drag in progress,
 * and checks parsed payloads against known folders and stored memos. Parsing and writing share the
 * same prefixes, so the two directions stay in step; memos are handled apart because they alone
 * carry a list. The ownership test looks only at the prefix, so it also accepts texts the parser
 * refuses, such as "quorlin-memos:" with no ids.
 */
#include "capture/notedrag.h"

#include "platform/log.h"
#include "platform/threading.h"
#include "storage/databasequeue.h"
#include "storage/notefolders.h"
#include "storage/sourcerepository.h"

#include <QSet>

#include <array>
#include <utility>

namespace quorlin::capture {

namespace {

using Kind = NoteDrag::Payload::Kind;

const QString memosPrefix = QStringLiteral("quorlin-memos:");

// The prefixes of the single-value kinds, in the order the parser tries them.
const std::array<std::pair<Kind, QString>, 3> &singleValuePrefixes()
{
    static const std::array<std::pair<Kind, QString>, 3> prefixes{{
        {Kind::folder, QStringLiteral("quorlin-folder:")},
        {Kind::conversation, QStringLiteral("quorlin-chat:")},
        {Kind::wiki, QStringLiteral("quorlin-wiki:")},
    }};
    return prefixes;
}

// One slot, empty while no drag is recorded; recording a second drag replaces the first text.
std::optional<QString> &dragInFlight()
{
    static std::optional<QString> text;
    return text;
}

} // namespace

std::optional<NoteDrag::Payload> NoteDrag::Payload::fromString(const QString &text)
{
    if (text.startsWith(memosPrefix)) {
        // "quorlin-memos:a,,b" gives a and b, while "quorlin-memos:," gives no ids and is refused
        // below. Repeated ids stay in the payload until existingMemoIds() drops them.
        const QStringList ids = text.mid(memosPrefix.size()).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (ids.isEmpty())
            return std::nullopt;
        return memos(ids);
    }
    for (const auto &[kind, prefix] : singleValuePrefixes()) {
        if (!text.startsWith(prefix))
            continue;
        // The rest is taken whole, commas included: "quorlin-folder:a,b" names the single folder
        // "a,b".
        const QString value = text.mid(prefix.size());
        if (value.isEmpty())
            return std::nullopt;
        return Payload{kind, {value}};
    }
    return std::nullopt;
}

QString NoteDrag::Payload::dragString() const
{
    if (kind == Kind::memos)
        return memosPrefix + values.join(QLatin1Char(','));
    for (const auto &[prefixKind, prefix] : singleValuePrefixes()) {
        if (prefixKind == kind)
            return prefix + value();
    }
    return {};
}

bool NoteDrag::isOwnDragText(const QString &text)
{
    if (text.startsWith(memosPrefix))
        return true;
    for (const auto &entry : singleValuePrefixes()) {
        if (text.startsWith(entry.second))
            return true;
    }
    return false;
}

void NoteDrag::setDragInFlight(const QString &text)
{
    Q_ASSERT(quorlin::isGuiThread());
    dragInFlight() = text;
}

void NoteDrag::clearDragInFlight()
{
    Q_ASSERT(quorlin::isGuiThread());
    dragInFlight().reset();
}

bool NoteDrag::isOwnDragInFlight()
{
    Q_ASSERT(quorlin::isGuiThread());
    return dragInFlight() && isOwnDragText(*dragInFlight());
}

std::optional<QString> NoteDrag::acceptedFolder(const Payload &payload, const QStringList &knownFolders)
{
    if (payload.kind != Kind::folder)
        return std::nullopt;
    const QString path = payload.value();
    // contains() compares exactly, so a path that differs from the known one only in case is
    // refused.
    if (!storage::NoteFolders::isPlainFolderPath(path) || !knownFolders.contains(path))
        return std::nullopt;
    return path;
}

QStringList NoteDrag::existingMemoIds(const Payload &payload, const storage::SourceRepository &repository)
{
    if (payload.kind != Kind::memos)
        return {};
    // One read for the whole drag; a failed read keeps nothing.
    const auto found = repository.dbQueue().read([&](storage::SqlConnection &db) {
        QStringList existing;
        QSet<QString> seen;
        for (const QString &id : payload.values) {
            if (seen.contains(id))
                continue;
            // Ids are remembered whether or not they are found, so each is looked up once. For a,
            // b, a with only a stored, the result is just a.
            seen.insert(id);
            if (storage::SourceRepository::source(db, id))
                existing.append(id);
        }
        return existing;
    });
    return valueOrLog(found, QStringLiteral("Reading the dragged memos"));
}

} // namespace quorlin::capture
