#pragma once

#include <QString>
#include <QStringList>

// The vocabulary of the process-wide events: plain strings shared by every subsystem, never
// localised. Nothing observes the database, so every view of stored data refreshes on one of these.
namespace quorlin::events {

inline const QString openMemoryWindow = QStringLiteral("openMemoryWindow");
inline const QString chatResponseCompleted = QStringLiteral("chatResponseCompleted");
inline const QString conversationDeleted = QStringLiteral("conversationDeleted");
inline const QString sourceDeleted = QStringLiteral("sourceDeleted");
inline const QString conversationRenamed = QStringLiteral("conversationRenamed");
inline const QString pendingDeletionsChanged = QStringLiteral("pendingDeletionsChanged");
inline const QString openInNewTab = QStringLiteral("openInNewTab");
inline const QString findInPane = QStringLiteral("findInPane");
inline const QString noteFoldersChanged = QStringLiteral("noteFoldersChanged");
inline const QString noteFolderMoved = QStringLiteral("noteFolderMoved");
inline const QString triggerQuickMemory = QStringLiteral("triggerQuickMemory");
inline const QString requestNewMemo = QStringLiteral("requestNewMemo");
inline const QString requestImport = QStringLiteral("requestImport");
inline const QString goBack = QStringLiteral("goBack");
inline const QString goForward = QStringLiteral("goForward");
inline const QString openShortcuts = QStringLiteral("openShortcuts");
inline const QString openIntroTour = QStringLiteral("openIntroTour");
inline const QString captureSaved = QStringLiteral("captureSaved");
inline const QString requestNewChat = QStringLiteral("requestNewChat");
inline const QString aiSettingsChanged = QStringLiteral("aiSettingsChanged");
inline const QString wikiUpdated = QStringLiteral("wikiUpdated");
inline const QString openWiki = QStringLiteral("openWiki");
inline const QString sourceReprocessed = QStringLiteral("sourceReprocessed");
inline const QString sourceSaved = QStringLiteral("sourceSaved");
inline const QString sourceRenamed = QStringLiteral("sourceRenamed");
inline const QString showFailureToast = QStringLiteral("showFailureToast");
inline const QString showSuccessToast = QStringLiteral("showSuccessToast");
inline const QString sourceProcessed = QStringLiteral("sourceProcessed");
inline const QString dropRejected = QStringLiteral("dropRejected");
inline const QString chatAttachmentsLinked = QStringLiteral("chatAttachmentsLinked");
inline const QString newTab = QStringLiteral("newTab");
inline const QString closeTab = QStringLiteral("closeTab");
inline const QString cycleTab = QStringLiteral("cycleTab");
inline const QString authStateChanged = QStringLiteral("quorlin.authStateChanged");
// Opens the program's settings on the section named by keys::section ("permissions", ...).
inline const QString openSettings = QStringLiteral("openSettings");

// The events after which any view derived from the library (memos, wiki pages, conversations,
// folders, pending deletions) refreshes; views subscribe to the whole list, in this order.
inline const QStringList libraryChangeNotifications = {
    sourceSaved, sourceProcessed, wikiUpdated, chatResponseCompleted, conversationDeleted,
    conversationRenamed, noteFoldersChanged, sourceRenamed, sourceDeleted, pendingDeletionsChanged,
};

// The folder tree's selection of the list above: conversations do not change folders.
inline const QStringList folderTreeChangeNotifications = {
    sourceSaved, sourceProcessed, wikiUpdated, noteFoldersChanged, sourceRenamed, sourceDeleted,
    pendingDeletionsChanged,
};

// User-info keys.
namespace keys {
inline const QString conversationId = QStringLiteral("conversationId");
inline const QString messageId = QStringLiteral("messageId");
inline const QString delta = QStringLiteral("delta");
inline const QString action = QStringLiteral("action");
inline const QString from = QStringLiteral("from");
inline const QString to = QStringLiteral("to");
inline const QString message = QStringLiteral("message");
inline const QString names = QStringLiteral("names");
inline const QString id = QStringLiteral("id");
inline const QString title = QStringLiteral("title");
inline const QString section = QStringLiteral("section");
} // namespace keys

} // namespace quorlin::events
