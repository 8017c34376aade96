#pragma once

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace quorlin::capture {

// The session file's form of one draft: attachments as plain file-system paths, no folder.
struct SessionDraft {
    QString text;
    QStringList attachments;
    bool quoteCleared = false;

    friend bool operator==(const SessionDraft &, const SessionDraft &) = default;
};

// The unfinished content of every open memo composer, keyed by an opaque draft key (a compose
// tab's or a quick-memo popup's UUID text), so that it survives switching tabs and windows and,
// through the session file, quitting.
//
// GUI thread only. One instance serves the program (shared()); tests make their own.
class ComposerDrafts : public QObject {
    Q_OBJECT

public:
    struct Draft {
        QString text;
        QList<QUrl> attachments;
        bool quoteCleared = false;
        std::optional<QString> folder; // the memo folder chosen for the new memo

        friend bool operator==(const Draft &, const Draft &) = default;
    };

    explicit ComposerDrafts(QObject *parent = nullptr);
    static ComposerDrafts &shared();

    // The stored draft, or the empty draft; stores nothing.
    Draft draft(const QString &key) const;
    // A stored draft whose text, trimmed of white space and line breaks, is not empty, or which
    // has an attachment. quoteCleared or a folder alone is no content.
    bool hasContent(const QString &key) const;

    // Each replaces one field of the key's draft (the empty draft when there is none). Setting a
    // stored draft to what it already is does nothing; otherwise the draft is stored, changed()
    // is emitted and onChange runs (so a key without a draft always gets one).
    void setText(const QString &key, const QString &text);
    void setAttachments(const QString &key, const QList<QUrl> &attachments);
    void setQuoteCleared(const QString &key, bool quoteCleared);
    void setFolder(const QString &key, const std::optional<QString> &folder);

    // Removes the key's draft (and its kept mark); onChange runs only when there was one.
    void removeDraft(const QString &key);

    // Marks the key's draft as one whose save was asked and is not stored yet, but whose text
    // the program keeps and stores once it can (a lock or a full disk kept the save out): closing
    // its composer loses nothing, so nobody asks first. The mark is no content, is not part of
    // the session and goes with the draft.
    void setSaveKept(const QString &key, bool kept);
    bool isSaveKept(const QString &key) const { return m_saveKept.contains(key); }

    // The drafts with content in session form, keys unchanged.
    QMap<QString, SessionDraft> sessionDrafts() const;
    // The local file paths of every draft's attachments: the staged files the purge keeps.
    QSet<QString> attachmentPaths() const;
    // Replaces every draft by the stored ones: paths become file URLs, those at which no file
    // exists any more are dropped (each with a log line), no folder. onChange does not run.
    void restore(const QMap<QString, SessionDraft> &stored);

    // Set once at launch: schedules the session save. Runs after every real change.
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

Q_SIGNALS:
    // The stored drafts may have changed; views reading a draft redraw.
    void changed();

private:
    void store(const QString &key, const Draft &draft);
    template <typename Field, typename Value>
    void setField(const QString &key, Field Draft::*field, const Value &value);

    QMap<QString, Draft> m_drafts;
    QSet<QString> m_saveKept;
    std::function<void()> m_onChange;
};

} // namespace quorlin::capture
