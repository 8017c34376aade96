#include "storage/filenames.h"

#include "platform/controlcharacters.h"
#include "platform/graphemes.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace quorlin::storage {

namespace {

QString trimSpacesAndDots(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto isTrimmed = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('.'); };
    while (start < end && isTrimmed(text.at(start)))
        ++start;
    while (end > start && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The canonical form of a path whose last components may not exist yet: the deepest existing
// ancestor is resolved and the rest appended as written.
QString canonicalPath(const QString &path)
{
    QString existing = QDir::cleanPath(path);
    QStringList rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return path;
        rest.prepend(existing.mid(slash + 1));
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        return path;
    for (const QString &part : rest)
        resolved += (resolved.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
    return resolved;
}

std::optional<QString> relativeTo(const QString &path, QString root)
{
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    if (path.startsWith(root))
        return path.mid(root.size());
    return std::nullopt;
}

} // namespace

const QSet<QChar> &folderNameForbiddenCharacters()
{
    static const QSet<QChar> characters = {
        QLatin1Char('/'), QLatin1Char(':'), QLatin1Char('\\'), QLatin1Char('?'), QLatin1Char('%'),
        QLatin1Char('*'), QLatin1Char('|'), QLatin1Char('"'), QLatin1Char('<'), QLatin1Char('>'),
    };
    return characters;
}

QString truncateUTF8(const QString &text, int maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return trimSpacesAndDots(text);
    // Keep the longest run of whole grapheme clusters from the start that fits.
    const std::vector<qsizetype> boundaries = platform::graphemeBoundaries(text);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    qsizetype start = 0;
    for (size_t i = 1; i < boundaries.size(); ++i) {
        const qsizetype next = boundaries[i];
        const qsizetype clusterBytes = text.mid(start, next - start).toUtf8().size();
        if (bytes + clusterBytes > maxBytes)
            break;
        bytes += clusterBytes;
        kept = next;
        start = next;
    }
    return trimSpacesAndDots(text.left(kept));
}

std::optional<QString> cleanFolderName(const QString &title)
{
    if (title.isNull())
        return std::nullopt;
    // A control character would reach the file system as it is (an escape sequence in a name
    // shown by a terminal); line breaks and tabs become spaces like the other white space.
    QString cleaned = platform::withoutControlCharacters(title);
    const QSet<QChar> &forbidden = folderNameForbiddenCharacters();
    for (QChar &c : cleaned) {
        if (forbidden.contains(c))
            c = QLatin1Char(' ');
    }
    static const QRegularExpression whitespace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    cleaned.replace(whitespace, QStringLiteral(" "));
    cleaned = truncateUTF8(trimSpacesAndDots(cleaned), 180);
    if (cleaned.isEmpty())
        return std::nullopt;
    return cleaned;
}

QString relativeDataPath(const QString &path, const QString &root)
{
    if (auto relative = relativeTo(path, root))
        return *relative;
    if (auto relative = relativeTo(canonicalPath(path), canonicalPath(root)))
        return *relative;
    return path;
}

} // namespace quorlin::storage
