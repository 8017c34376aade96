#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

namespace quorlin::app {

// Edits that were open and not saved when their page left the screen, kept in memory so that
// the next page of the same item reopens its editor with the text. Nothing reaches the disk: the
// texts survive moving between tabs, panes and windows, not quitting. The application state
// owns the one store of the process and hands it to the memo and wiki pages.
//
// Keys: a memo is kept under its own id, a wiki page under wikiKey(id), so that a memo and a
// page with the same id never receive each other's text.
//
// Threads: GUI thread only (asserted).
class UnsavedEdits {
public:
    struct Edit {
        // markdown: the AI note or a wiki page's Markdown; original: a memo's original text.
        enum class Kind { markdown, original };
        Kind kind = Kind::markdown;
        QString text;
        bool operator==(const Edit &other) const = default;
    };

    // The notice a memo page shows when it reopens a kept edit.
    static inline const QString restoredNotice =
        QStringLiteral("고치던 글을 이어서 보여 드려요. 아직 저장 전이에요.");

    // "wiki:" + id.
    static QString wikiKey(const QString &wikiId);

    // Keeps edit under key, replacing what was kept there.
    void store(const QString &key, Edit edit);
    // Removes and returns the edit of key; none (and nothing changes) when there is none.
    std::optional<Edit> take(const QString &key);
    bool contains(const QString &key) const { return m_edits.contains(key); }

private:
    QHash<QString, Edit> m_edits;
};

// The moment before which a memo page that opens does not take the keyboard focus into its
// editor. The sidebar's arrow-key navigation sets it just before it opens a memo, so the focus
// stays in the sidebar. One value for the process; GUI thread only.
class EditorFocusSuppression {
public:
    static constexpr std::chrono::milliseconds window{600};
    // Suppresses the editor focus until window from now.
    static void suppressNow();
    // True while now is before the suppression's end (never before the first suppressNow()).
    static bool isSuppressed();
};

} // namespace quorlin::app
