#pragma once

#include <QString>
#include <QStringList>

// The vocabulary of the process-wide events: plain strings shared by every subsystem, never
// localised. Nothing observes the database, so every view of stored data refreshes on one of these.
// Requests to the interface are typed instead (platform::AppCommands).
namespace quorlin::events {

inline const QString chatResponseCompleted = QStringLiteral("chatResponseCompleted");
inline const QString conversationDeleted = QStringLiteral("conversationDeleted");
inline const QString sourceDeleted = QStringLiteral("sourceDeleted");
inline const QString conversationRenamed = QStringLiteral("conversationRenamed");
inline const QString pendingDeletionsChanged = QStringLiteral("pendingDeletionsChanged");
inline const QString noteFoldersChanged = QStringLiteral("noteFoldersChanged");
inline const QString noteFolderMoved = QStringLiteral("noteFolderMoved");
inline const QString captureSaved = QStringLiteral("captureSaved");
inline const QString aiSettingsChanged = QStringLiteral("aiSettingsChanged");
inline const QString wikiUpdated = QStringLiteral("wikiUpdated");
inline const QString sourceReprocessed = QStringLiteral("sourceReprocessed");
inline const QString sourceSaved = QStringLiteral("sourceSaved");
inline const QString sourceRenamed = QStringLiteral("sourceRenamed");
inline const QString sourceProcessed = QStringLiteral("sourceProcessed");
inline const QString chatAttachmentsLinked = QStringLiteral("chatAttachmentsLinked");
inline const QString authStateChanged = QStringLiteral("quorlin.authStateChanged");

// The events after which any view derived from the library (memos, wiki pages, conversations,
// folders, pending deletions) refreshes: a delivery with any of them ends in
// StoredChanges::libraryChanged.
inline const QStringList libraryChangeNotifications = {
    sourceSaved, sourceProcessed, wikiUpdated, chatResponseCompleted, conversationDeleted,
    conversationRenamed, noteFoldersChanged, sourceRenamed, sourceDeleted, pendingDeletionsChanged,
};

// User-info keys.
namespace keys {
inline const QString conversationId = QStringLiteral("conversationId");
inline const QString messageId = QStringLiteral("messageId");
inline const QString action = QStringLiteral("action");
inline const QString from = QStringLiteral("from");
inline const QString to = QStringLiteral("to");
inline const QString message = QStringLiteral("message");
inline const QString id = QStringLiteral("id");
inline const QString title = QStringLiteral("title");
} // namespace keys

} // namespace quorlin::events
