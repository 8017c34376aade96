#pragma once

#include "storage/wiki.h"

#include <QHashFunctions>
#include <QSet>
#include <QString>

namespace quorlin::wiki {

// The filter of the wiki list: folder scope, attention only, search text. A plain value held by
// the list page; nothing stores it.
//
// Any thread (a value).
struct WikiFilter {
    // Which folder's pages pass. Equal when the kind is equal and, for named, the names are.
    class FolderScope {
    public:
        enum class Kind { all, loose, named };

        static FolderScope all() { return FolderScope(Kind::all, {}); }
        // Only pages without a folder (absent or empty).
        static FolderScope loose() { return FolderScope(Kind::loose, {}); }
        // Only pages whose folder equals name exactly (letter case and blanks count).
        static FolderScope named(const QString &name) { return FolderScope(Kind::named, name); }

        Kind kind() const { return m_kind; }
        // The folder of named; empty for the other kinds.
        const QString &name() const { return m_name; }

        bool operator==(const FolderScope &other) const
        {
            return m_kind == other.m_kind && (m_kind != Kind::named || m_name == other.m_name);
        }

    private:
        FolderScope(Kind kind, const QString &name) : m_kind(kind), m_name(name) {}

        Kind m_kind;
        QString m_name;
    };

    FolderScope folder = FolderScope::all();
    bool attention = false; // only pages whose id is in the attention set
    QString text;           // as typed; trimmed only when used

    // Whether any part narrows the list: a folder other than all, attention on, or text that is
    // not empty after trimming tabs and space separators (a line break alone counts).
    bool isActive() const;

    // Whether page passes, tested in order: folder; attention (an empty set lets nothing pass);
    // text: the trimmed query, NFC and lower-cased, found in title + "\n" + summary (or "") made
    // the same way. An empty query passes every page. The Markdown body and the folder name are
    // not searched.
    bool matches(const storage::Wiki &page, const QSet<QString> &attentionIds) const;

    // Compares the text as stored, so texts that differ only in trailing blanks differ.
    bool operator==(const WikiFilter &) const = default;
};

// The kind's position (all 0, loose 1, named 2) and, for named, the name.
size_t qHash(const WikiFilter::FolderScope &scope, size_t seed = 0);

} // namespace quorlin::wiki
