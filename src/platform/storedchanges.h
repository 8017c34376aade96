#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace quorlin::platform {

class EventBus;

// The typed face of the event bus for notices about stored data: one signal per kind of notice,
// carrying the ids of the records it names. Notices of one kind that the bus delivers together
// (those queued before the first of them is handled) come out as one signal with the ids of all
// of them, each once, in the order first named; the kinds come out in the order of the signals
// below, folder moves first. A notice names its records
// by the "id" or "conversationId" of its user info, or by the list of ids it carries as its
// object; a notice that names none adds nothing, so an empty list means no poster named one
// (refresh what the kind may touch). Folder moves are not merged: each comes out in order.
// Where a receiver shows what a notice said (a processed memo's or an updated page's title, a
// saved capture's message), the notices of the delivery also come out one entry each, in the order
// posted, in a signal of their own.
//
// Posters keep posting to the bus (any thread); only receivers use this.
//
// Threads: GUI thread only; signals are emitted there.
class StoredChanges : public QObject {
    Q_OBJECT

public:
    // Follows bus from now on. Notices reach receivers by a queued call after the bus
    // delivered them.
    explicit StoredChanges(EventBus &bus, QObject *parent = nullptr);
    ~StoredChanges() override;

    // The one adapter of the process's bus, made on first use (GUI thread); it lives as long as
    // the bus it follows.
    static StoredChanges &instance();

    // What one notice said of its record: the id it named and the title it gave, each empty when
    // it gave none.
    struct TitledNotice {
        QString id;
        QString title;
    };

Q_SIGNALS:
    void sourcesSaved(const QStringList &ids);
    void sourcesProcessed(const QStringList &ids);
    // Each "processed" notice of the delivery, after sourcesProcessed.
    void sourcesProcessedTitled(const QList<platform::StoredChanges::TitledNotice> &notices);
    void sourcesReprocessed(const QStringList &ids);
    void sourcesRenamed(const QStringList &ids);
    void sourcesDeleted(const QStringList &ids);
    void wikisUpdated(const QStringList &ids);
    // Each page update notice of the delivery, after wikisUpdated.
    void wikisUpdatedTitled(const QList<platform::StoredChanges::TitledNotice> &notices);
    void answersCompleted(const QStringList &conversationIds);
    void attachmentsLinked(const QStringList &conversationIds);
    void conversationsRenamed(const QStringList &conversationIds);
    void conversationsDeleted(const QStringList &conversationIds);
    // The memo folders changed (created, renamed, moved or removed).
    void noteFoldersChanged();
    // A folder moved from one path to another.
    void noteFolderMoved(const QString &from, const QString &to);
    // The set of records hidden by a pending deletion changed.
    void pendingDeletionsChanged();
    void aiSettingsChanged();
    void authStateChanged();
    // A capture was saved: the message of each such notice of the delivery, in order (empty when
    // it gave no text).
    void capturesSaved(const QStringList &messages);
    // After the signals above, once per turn that had any notice a view of the library shows
    // (memos, wiki pages, conversations, folders, pending deletions).
    void libraryChanged();

private:
    void take(const QString &name, const QVariantMap &userInfo, const QVariant &object);
    void flush();

    bool m_flushQueued = false;
    QList<QPair<QString, QStringList>> m_pending; // by notice name, in order first seen
    QList<QPair<QString, QString>> m_moves;
    QList<TitledNotice> m_processed;
    QList<TitledNotice> m_wikis;
    QStringList m_captureMessages;
};

} // namespace quorlin::platform
