#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorlin::ui::palette {

// The matching engine of the command palette: over a list of entries (one per wiki page or memo)
// it gives the entries whose title contains the query, then those whose body alone contains it,
// each body hit with a one-line excerpt. Keeps no state and reads no storage.
//
// Containment is plain substring containment of lower-case texts compared in NFC, so a
// precomposed syllable matches its decomposed form; there is no other folding, trimming or
// tokenizing.
//
// Threads: any thread.
class PaletteSearch {
public:
    static constexpr int snippetBefore = 14; // grapheme clusters kept before the occurrence
    static constexpr int snippetAfter = 40;  // and after it
    // The most of a body (of a memo's each field) an entry keeps, in UTF-16 units (cut back to a
    // character): matching and excerpts cover the first 100 000 characters of each, which hold
    // the whole of nearly every memo. A body of millions of characters would otherwise be read, lower-cased and normalised
    // whole at every build, which held up start-up work and the quit for seconds.
    static constexpr qsizetype bodyLimit = 100'000;

    // One searchable record; the keys are made once, when the entry is built (entry()).
    struct Entry {
        QString title;
        QString body;     // as stored; excerpts are cut from it
        QString titleKey; // key(title)
        QString bodyKey;  // key(body)
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    struct Hit {
        int index = 0;                  // position of the entry in the searched list
        std::optional<QString> snippet; // only for body matches
        friend bool operator==(const Hit &, const Hit &) = default;
    };

    // The entry of a title and a body with their keys; of the body it keeps the first bodyLimit.
    static Entry entry(const QString &title, const QString &body);
    // The entry of a title and a body already bounded (made of head()s), kept whole.
    static Entry entryOfHeads(const QString &title, const QString &body);
    // The first bodyLimit of text, cut back to a character.
    static QString head(const QString &text);
    // The locale-independent lower case of text, in NFC.
    static QString key(const QString &text);

    // At most limit hits (none for limit <= 0): for the empty query the first entries in list
    // order without snippets; otherwise every title match in list order, then every body-only
    // match in list order, cut to limit. An entry whose title matches is never tested on its
    // body. A body hit whose excerpt cannot be made has no snippet.
    static QList<Hit> search(const QString &query, const QList<Entry> &entries, int limit);

    // The excerpt around the first occurrence of query in body (found ignoring case and
    // accents): `before` grapheme clusters before it and `after` after it, the occurrence whole;
    // runs of "#", "*", "`", ">" and "|" removed, white space runs made one space, spaces and
    // tabs trimmed, and "…" at each end where the window cut the body. None when body does not
    // contain query.
    static std::optional<QString> snippet(const QString &query, const QString &body,
                                          int before = snippetBefore, int after = snippetAfter);
};

} // namespace quorlin::ui::palette
