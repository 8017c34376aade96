#pragma once

#include "storage/source.h"
#include "storage/wiki.h"
#include "workspace/approute.h"
#include "workspace/paneid.h"
#include "workspace/windowid.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quorlin::workspace {
class Workspace;
}

namespace quorlin::ui::window {

struct ScreenServices;

// What a screen may call back into its pane. The pane fills only the handlers that the screen
// of the route uses (the others stay empty): a memo opened from a chat goes beside it, one
// opened from the library or a wiki page is pushed onto the tab, and so on.
struct ScreenHandlers {
    std::function<void(const storage::Source &)> openSource;
    std::function<void(const storage::Wiki &)> openWiki;
    // The library shows another item (the tab is reset to it).
    std::function<void(const workspace::LibraryItem &)> navigate;
    // Back, with the route's fallback when the tab has no back stack.
    std::function<void()> back;
    // The home screen's question with its attached files.
    std::function<void(const QString &, const QList<QUrl> &)> submit;
    // A conversation picked on the home screen or in the conversation list.
    std::function<void(const QString &conversationId)> openConversation;
    // Home in the screen's own tab, for a new conversation.
    std::function<void()> newChat;
    std::function<void()> createWiki;
    // Through the window's navigator, on a later turn (a row's own menu may go with the result),
    // in the window that holds the pane: the route in a new tab; the wiki page with this id
    // pushed onto the active tab (the wiki list when it is gone); a new compose tab whose memo is
    // filed into folder; a new chat whose question box starts with the text.
    std::function<void(const workspace::AppRoute &)> openInNewTab;
    std::function<void(const QString &id)> openWikiById;
    std::function<void(const std::optional<QString> &folder)> newMemo;
    std::function<void(const QString &text)> chatAbout;
    // The composer's save: the saved memo, or none.
    std::function<void(const std::optional<storage::Source> &)> saved;
    // The composer's failed save: the message, in a failure toast of the pane's window.
    std::function<void(const QString &)> saveFailed;
    std::function<void()> dismiss;
    // The library's search text changed (the pane keeps it for its next library screen).
    std::function<void(const QString &)> librarySearchChanged;
};

// The stored preferences the pane's screens start from, read when the screen is made; each
// screen writes its own back under the same key.
struct ScreenPreferences {
    static inline const QString chatHintSendsKey = QStringLiteral("chatHintSends");
    static inline const QString memoSortOrderKey = QStringLiteral("memoSortOrder");
    static inline const QString memoCompactRowsKey = QStringLiteral("memoCompactRows");
    static inline const QString wikiLayoutKey = QStringLiteral("wikiLayout");
    static inline const QString wikiSortKey = QStringLiteral("wikiSort");

    int chatHintSends = 0;                             // HomeView
    QString memoSortOrder = QStringLiteral("captured"); // MemoriesView
    bool memoCompactRows = false;                      // MemoriesView
    QString wikiLayout = QStringLiteral("list");        // WikiListView
    QString wikiSort = QStringLiteral("recent");        // WikiListView

    // The stored values, each key missing giving its default above.
    static ScreenPreferences stored();
};

// Everything a screen is built from: the route as shown (a memo read again by id), the back
// label of detail screens, the handlers, the screens' services and where it lives. services and
// workspace may be null (tests of the pane alone).
struct ScreenContext {
    workspace::AppRoute route;
    QString backLabel;
    ScreenHandlers handlers;
    ScreenPreferences preferences;
    std::shared_ptr<const ScreenServices> services;
    workspace::Workspace *workspace = nullptr;
    workspace::WindowId windowId;
    workspace::PaneId pane;
    // The pane's id, upper-case with hyphens: text views of the screen find under it.
    QString findScope;
    // The pane's library search text, which a library screen starts from.
    QString librarySearch;
    // What the routes opened in the window hand their screens; a screen takes (and clears) its
    // own part. Null for a screen made outside a pane.
    std::shared_ptr<workspace::RouteHandOver> handOver;
};

// Makes the screen of a route. Each screen's own code registers its builder once, in
// registerScreens() (screenregistry.cpp); a route whose screen is not registered gets a
// RecordingStubScreen, which shows the route and keeps what it was built with.
//
// GUI thread only.
class ScreenFactory {
public:
    // The screen's widget, owned by the caller; never null. Called only with services (the
    // factory stubs the routes of a pane without them).
    using Builder = std::function<QWidget *(const ScreenContext &)>;
    // Tells a screen already shown that something was handed over for it (see RouteHandOver).
    using Receiver = std::function<void(QWidget *screen)>;

    // Replaces an earlier builder (and receiver) of kind.
    void registerScreen(workspace::AppRoute::Kind kind, Builder builder, Receiver receiver = {});
    bool hasScreen(workspace::AppRoute::Kind kind) const { return m_builders.contains(kind); }

    // The registered screen of the context's route, else a recording stub; parented to parent.
    QWidget *build(const ScreenContext &context, QWidget *parent) const;
    // Calls the receiver of kind, if any, with screen.
    void deliverHandOver(workspace::AppRoute::Kind kind, QWidget *screen) const;

private:
    QHash<workspace::AppRoute::Kind, Builder> m_builders;
    QHash<workspace::AppRoute::Kind, Receiver> m_receivers;
};

// Registers every screen that exists; the one place listing them.
void registerScreens(ScreenFactory &factory);

} // namespace quorlin::ui::window
