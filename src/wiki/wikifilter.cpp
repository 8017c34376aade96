/*
 * Decides which wiki pages the list's filter lets through. The folder and attention tests run
 * first, so text is normalized only for pages that pass both.
 */
#include "wiki/wikifilter.h"

#include "wiki/blanks.h"

namespace quorlin::wiki {

namespace {

// Lower-cased and composed, so a word typed with conjoining jamo finds the same word stored as
// precomposed syllables, and the reverse.
QString searchForm(const QString &text)
{
    return text.toLower().normalized(QString::NormalizationForm_C);
}

bool hasFolder(const storage::Wiki &page)
{
    return page.folder && !page.folder->isEmpty();
}

bool passesFolder(const WikiFilter::FolderScope &scope, const storage::Wiki &page)
{
    switch (scope.kind()) {
    case WikiFilter::FolderScope::Kind::all:
        return true;
    case WikiFilter::FolderScope::Kind::loose:
        return !hasFolder(page);
    case WikiFilter::FolderScope::Kind::named:
        // hasFolder guards the dereference. It also means that a scope named with an empty string
        // passes no page.
        return hasFolder(page) && *page.folder == scope.name();
    }
    return false;
}

} // namespace

bool WikiFilter::isActive() const
{
    // Trimmed as in matches, so a query of blanks alone neither counts as active nor hides a page.
    return folder.kind() != FolderScope::Kind::all || attention
           || !blanks::trimmedBlanks(text).isEmpty();
}

bool WikiFilter::matches(const storage::Wiki &page, const QSet<QString> &attentionIds) const
{
    if (!passesFolder(folder, page))
        return false;
    if (attention && !attentionIds.contains(page.id))
        return false;
    const QStringView query = blanks::trimmedBlanks(text);
    if (query.isEmpty())
        return true;
    // The line break keeps a match from spanning both fields: title "ab" with summary "cd" is not
    // found by "bc".
    const QString searched = page.title + u'\n' + page.summary.value_or(QString());
    return searchForm(searched).contains(searchForm(query.toString()));
}

size_t qHash(const WikiFilter::FolderScope &scope, size_t seed)
{
    // Equality ignores the name for the other kinds, so the hash must too: equal scopes have to
    // hash alike.
    if (scope.kind() == WikiFilter::FolderScope::Kind::named)
        return qHashMulti(seed, int(scope.kind()), scope.name());
    return qHashMulti(seed, int(scope.kind()));
}

} // namespace quorlin::wiki
