#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/source.h"
#include "ui/design/containers/quorlintoast.h"
#include "ui/window/routing/screenfactory.h"
#include "workspace/apptab.h"
#include "workspace/tabtitle.h"

#include <QFuture>
#include <QPointer>
#include <QStackedWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorlin::app {
class AppState;
}
namespace quorlin::workspace {
class PaneTabs;
class WindowTabs;
} // namespace quorlin::workspace

namespace quorlin::ui::window {

class RouteOpener;

// The screen a pane shows below its tab strip: one page of a QStackedWidget for the active tab's
// route (home without one), made by the ScreenFactory, with its handlers wired to navigation
// inside the pane. A page is made again only when its identity changes: the case of the route
// and, for the composer, chat, library, memo and wiki-page screens, the draft key, conversation
// id, library item, memo id or page id. So a retitled tab, or a memo tab whose stored copy was
// refreshed, keeps its screen and whatever was typed into it. A memo's screen is made once its
// row, read again by id on a worker, is back; until then the pane shows a loading page. When the
// read fails and the tab holds only the memo's list row, a failure page takes its place.
//
// Every tab edit here is one write of the pane's group (PaneTabs::changeGroup): observers are
// told once, also when nothing matched. GUI thread only.
class RoutedContent : public QStackedWidget {
    Q_OBJECT

public:
    static const QString allWikisLabel;        // "전체 위키"
    static const QString allMemosLabel;        // "전체 메모"
    // The page of a memo whose stored row could not be read while the tab holds only its list row.
    static const QString readFailureTitle;     // "메모를 불러오지 못했어요"
    static const QString readFailureMessage;   // "저장된 내용을 읽지 못했어요. 메모는 그대로 두었어요."

    // Makes the conversation a home question goes to: calls started with its chat route, or
    // failed with the message to show (chat::ChatStarter::failureMessage).
    using StartConversation = std::function<void(const std::function<void(const workspace::AppRoute &)> &started,
                                                 const std::function<void(const QString &)> &failed)>;

    struct Setup {
        workspace::WindowTabs *tabs = nullptr;
        workspace::Workspace *workspace = nullptr; // may be null: openBeside then does nothing
        workspace::WindowId windowId;
        workspace::PaneId pane;
        app::AppState *appState = nullptr;        // may be null: no re-reads or usage
        const ScreenFactory *screens = nullptr;   // null: every route shows its stub
        std::function<void(const QString &, design::QuorlinToast::Kind)> showToast;
        // The pane's close request (with its draft confirmation).
        std::function<void(const QUuid &)> requestClose;
        // Empty: a new conversation row titled "새 대화" through the application state.
        StartConversation startConversation;
        // What routes opened in the window hand their screens, shared by the window's panes;
        // null: the pane keeps its own.
        std::shared_ptr<workspace::RouteHandOver> handOver;
        // The window's navigator: what a screen opens outside its own tab (a new tab, a wiki
        // page by id, a new memo or chat) goes through it. Null: those handlers do nothing.
        RouteOpener *routes = nullptr;
    };

    explicit RoutedContent(Setup setup, QWidget *parent = nullptr);
    // Leaves a memo read under way to end alone, unread (it reads through the application's
    // database queue, which outlives the pane's content).
    ~RoutedContent() override;

    // The screen now shown (never null after construction): the loading page while a memo is
    // read, the failure page when it could not be (see showReadFailure).
    QWidget *screen() const { return currentWidget(); }
    // The active tab's route, or home; the route the current screen was made for.
    workspace::AppRoute currentRoute() const;
    // The find scope its screens hand to their text views: the pane's id, upper-case with hyphens.
    QString findScope() const;
    // How many screens were made so far (the first included); loading and failure pages do not count.
    int buildCount() const { return m_builds; }

    // The pane's library search: kept across tabs and screens, shown and edited by every memo
    // library screen of the pane. Setting it passes it into the library shown now, if any. A
    // search handed over with a library route replaces it before the active pane's library is
    // made, so that library starts from it.
    const QString &librarySearch() const { return m_librarySearch; }
    void setLibrarySearch(const QString &text);

    // Looks at the active tab again and makes a new screen when the identity changed.
    void refresh();
    // Whether the pane shows the loading page while its memo is read.
    bool isLoading() const { return m_loading; }
    // Keeps token until the next screen of the pane has been made (the one being read while it
    // is loading), or the pane goes; drops it at once when nothing is being read.
    void keepUntilBuilt(std::shared_ptr<void> token);

    // Navigation inside the active tab; each titles the tab by its route, then by the current
    // titles read off the GUI thread (readTitles). A route's
    // hand-over is kept for its screen and delivered (deliverHandOver), the tab stores the route
    // without it.
    void push(const workspace::AppRoute &route);
    void reset(const workspace::AppRoute &route);
    // Gives the screen shown now what is handed over for it and it has not taken yet: the
    // library search to a memo library, the prefill to a home screen, the folder to a wiki list.
    void deliverHandOver();
    void back(const workspace::AppRoute &fallback);
    void mutateActiveTab(const std::function<void(workspace::AppTab &)> &operation);
    // The composer's save: the tab becomes the memo's detail (or all memos), its back stack kept.
    void composerSaved(const std::optional<storage::Source> &memo);
    // The home screen's question: the tab becomes the new conversation; on failure the tab
    // stays, the question goes back to the home input and the message is shown.
    void startChat(const QString &question, const QList<QUrl> &attachments);
    void startMemoSelection();
    // Opens route in the neighbouring pane (reusing a tab that shows the same place there), or
    // in a new pane split off on the trailing side; this pane stays active.
    void openBeside(const workspace::AppRoute &route);

    // The leaf after pane in leaves, else the one before; for a pane not among them, the first
    // other leaf; none when there is no other.
    static std::optional<workspace::PaneId> neighbourPane(const workspace::PaneId &pane,
                                                          const QList<workspace::PaneId> &leaves);
    // The identity a screen keeps for as long as its route keeps it.
    static QString identity(const workspace::AppRoute &route);

private:
    workspace::PaneTabs *paneTabs() const;
    ScreenContext context(const workspace::AppRoute &route);
    ScreenHandlers handlers(const workspace::AppRoute &shown);
    void showPage(QWidget *page);
    void showScreen(const workspace::AppRoute &route);
    void readMemoThenShow(const workspace::AppRoute &route);
    // The route with the memo as read, or as the route holds it when the read failed or found
    // no row; none when the read failed and the route holds a list row (bodies omitted).
    static std::optional<workspace::AppRoute>
    shownRoute(const workspace::AppRoute &route,
               const Result<std::optional<storage::Source>, storage::DatabaseError> &read);
    // Instead of the memo screen: the read failed and nothing may be written over the memo.
    void showReadFailure();
    // A route's title from what it carries; readTitles() then has the window's opener read the
    // current ones off the GUI thread.
    QString title(const workspace::AppRoute &route) const;
    void readTitles() const;
    void toast(const QString &message, design::QuorlinToast::Kind kind) const;
    void startConversationRow(const std::function<void(const workspace::AppRoute &)> &started,
                              const std::function<void(const QString &)> &failed) const;

    Setup m_setup;
    std::shared_ptr<workspace::RouteHandOver> m_handOver;
    QString m_identity;
    QString m_librarySearch;
    bool m_built = false;
    bool m_loading = false;
    int m_builds = 0;
    std::vector<std::shared_ptr<void>> m_keptUntilBuilt;
    // Counts the pane's screen changes; a memo read whose count is no longer current is dropped.
    int m_reads = 0;
    QFuture<void> m_memoRead;
};

} // namespace quorlin::ui::window
