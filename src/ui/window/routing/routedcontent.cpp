#include "ui/window/routing/routedcontent.h"

#include "app/appstate.h"
#include "chat/chatstarter.h"
#include "platform/log.h"
#include "platform/threading.h"
#include "platform/whenfinished.h"
#include "platform/workpool.h"
#include "storage/databasequeue.h"
#include "storage/notefolders.h"
#include "storage/sourcerepository.h"
#include "ui/design/containers/quorlinemptystate.h"
#include "ui/library/memoriesview.h"
#include "ui/library/spinner.h"
#include "ui/window/panes/panestripactions.h"
#include "ui/window/routing/screenservices.h"
#include "ui/window/routing/routeopener.h"
#include "workspace/panetabs.h"
#include "workspace/tabgroup.h"
#include "workspace/windowtabs.h"
#include "workspace/workspace.h"

#include <QApplication>
#include <QUuid>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorlin::ui::window {

using workspace::AppRoute;
using workspace::LibraryItem;

const QString RoutedContent::allWikisLabel = QStringLiteral("전체 위키");
const QString RoutedContent::allMemosLabel = QStringLiteral("전체 메모");
const QString RoutedContent::readFailureTitle = QStringLiteral("메모를 불러오지 못했어요");
const QString RoutedContent::readFailureMessage = QStringLiteral("저장된 내용을 읽지 못했어요. 메모는 그대로 두었어요.");

RoutedContent::RoutedContent(Setup setup, QWidget *parent)
    : QStackedWidget(parent), m_setup(std::move(setup)),
      m_handOver(m_setup.handOver ? m_setup.handOver : std::make_shared<workspace::RouteHandOver>())
{
    Q_ASSERT(isGuiThread());
    setObjectName(QStringLiteral("routedContent"));
    if (workspace::PaneTabs *tabs = paneTabs())
        connect(tabs, &workspace::PaneTabs::groupChanged, this, &RoutedContent::refresh);
    refresh();
}

RoutedContent::~RoutedContent()
{
    // The newer number keeps a result handed over late from building a screen in a pane being
    // torn down.
    ++m_reads;
    // Not waited for: the read may wait seconds behind another program's lock, and closing a
    // pane must not take the window away meanwhile. It uses only the application's database
    // queue, whose owner waits for the work pool before closing it; its result, watched by this
    // object, goes unread.
    platform::drop(m_memoRead);
}

workspace::PaneTabs *RoutedContent::paneTabs() const
{
    return m_setup.tabs ? m_setup.tabs->paneTabs(m_setup.pane) : nullptr;
}

AppRoute RoutedContent::currentRoute() const
{
    const workspace::PaneTabs *tabs = paneTabs();
    const auto tab = tabs ? tabs->group().activeTab() : std::nullopt;
    return tab ? tab->route : AppRoute::home();
}

QString RoutedContent::identity(const AppRoute &route)
{
    // The case always counts; the payload only for the five screens that keep private state
    // per thing shown. A record's id, never the whole copy: a refreshed copy is the same memo.
    const QString kind = QString::number(int(route.kind()));
    switch (route.kind()) {
    case AppRoute::Kind::compose:
    case AppRoute::Kind::chat: return kind + u':' + route.text();
    case AppRoute::Kind::memories: return kind + u':' + route.libraryItem()->id();
    case AppRoute::Kind::source: return kind + u':' + route.sourceRecord()->id;
    case AppRoute::Kind::wikiDetail: return kind + u':' + route.wikiRecord()->id;
    case AppRoute::Kind::home:
    case AppRoute::Kind::convos:
    case AppRoute::Kind::wiki: break;
    }
    return kind;
}

void RoutedContent::refresh()
{
    const AppRoute route = currentRoute();
    const QString id = identity(route);
    if (m_built && id == m_identity)
        return;
    m_identity = id;
    m_built = true;
    ++m_reads; // a memo read still under way no longer counts
    if (route.sourceRecord() && m_setup.appState) {
        readMemoThenShow(route);
        return;
    }
    showScreen(route);
}

void RoutedContent::showPage(QWidget *page)
{
    QWidget *old = currentWidget();
    QWidget *focus = QApplication::focusWidget();
    const bool typingHere = focus && (focus == this || isAncestorOf(focus));
    addWidget(page);
    setCurrentWidget(page);
    // Typing went to the old screen, so it goes to the new one. A page that names its text box
    // (its focus proxy) gets it there; the stack would pick the first child of the focus chain
    // that has no proxy, in the chat page a scroll area that swallows the keys.
    if (typingHere && page->focusProxy())
        page->setFocus(Qt::OtherFocusReason);
    if (old) {
        // Later: the change usually comes from a handler of the old screen, still on the stack.
        removeWidget(old);
        old->hide();
        old->deleteLater();
    }
}

void RoutedContent::showScreen(const AppRoute &route)
{
    const ScreenContext made = context(route);
    m_loading = false;
    showPage(m_setup.screens ? m_setup.screens->build(made, this) : ScreenFactory().build(made, this));
    ++m_builds;
    // Dropped once the screen has been shown, so what its show posted (its editor taking the
    // focus) runs first.
    m_keptUntilBuilt.clear();
}

void RoutedContent::keepUntilBuilt(std::shared_ptr<void> token)
{
    if (m_loading)
        m_keptUntilBuilt.push_back(std::move(token));
}

void RoutedContent::readMemoThenShow(const AppRoute &route)
{
    // A memo is read again by id, so the screen starts from its current state; the read may meet
    // a body of hundreds of megabytes, so it runs on a worker while the pane shows it is loading.
    auto *loading = new QWidget;
    loading->setObjectName(QStringLiteral("memoLoading"));
    auto *column = new QVBoxLayout(loading);
    column->addWidget(new library::Spinner, 0, Qt::AlignCenter);
    showPage(loading);
    m_loading = true;
    const int read = m_reads;
    storage::DatabaseQueue *queue = &m_setup.appState->sourceRepository().dbQueue();
    const QString id = route.sourceRecord()->id;
    auto row = QtConcurrent::run(&platform::workPool(), [queue, id] {
        return queue->read([&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, id); });
    });
    m_memoRead = QFuture<void>(row);
    platform::whenFinished(row, this, [this, read, route](const Result<std::optional<storage::Source>, storage::DatabaseError> &row) {
        if (read != m_reads)
            return; // the pane has moved on
        if (const std::optional<AppRoute> shown = shownRoute(route, row))
            showScreen(*shown);
        else
            showReadFailure();
    });
}

void RoutedContent::showReadFailure()
{
    // A list row's copy has no bodies: shown as the memo, its empty body would be saved over the
    // stored one as soon as the user typed. The tab's close and back work on the tab group, so
    // they need no screen here.
    auto *failed = new design::QuorlinEmptyState(QStringLiteral("exclamationmark.triangle"), readFailureTitle,
                                                 readFailureMessage);
    failed->setObjectName(QStringLiteral("memoReadFailed"));
    m_loading = false;
    showPage(failed);
    m_keptUntilBuilt.clear();
}

void RoutedContent::setLibrarySearch(const QString &text)
{
    m_librarySearch = text;
    if (auto *library = qobject_cast<library::MemoriesView *>(screen()))
        library->setSearchText(text);
}

std::optional<AppRoute> RoutedContent::shownRoute(const AppRoute &route,
                                                  const Result<std::optional<storage::Source>, storage::DatabaseError> &read)
{
    // A failed or empty read shows the copy stored in the route, unless that copy lacks the
    // bodies (a list row's).
    if (!read.ok()) {
        qWarning().noquote() << "[Quorlin] Reading the memo of a tab failed:" << read.error().description();
        if (route.sourceRecord()->bodiesOmitted)
            return std::nullopt;
        return route;
    }
    return read.value() ? AppRoute::source(*read.value()) : route;
}

QString RoutedContent::findScope() const { return m_setup.pane.raw.toString(QUuid::WithoutBraces).toUpper(); }

ScreenContext RoutedContent::context(const AppRoute &route)
{
    ScreenContext made;
    made.route = route;
    if (m_setup.appState)
        made.services = std::make_shared<const ScreenServices>(makeScreenServices(*m_setup.appState));
    made.workspace = m_setup.workspace;
    made.windowId = m_setup.windowId;
    made.pane = m_setup.pane;
    made.findScope = findScope();
    // A search handed over with the route is the one a new library starts from: built with the
    // pane's old text first, it would search for that and show its results until the hand-over.
    if (route.kind() == AppRoute::Kind::memories && m_handOver->librarySearch && m_setup.tabs
        && m_setup.tabs->activePane() == m_setup.pane)
        m_librarySearch = *std::exchange(m_handOver->librarySearch, std::nullopt);
    made.librarySearch = m_librarySearch;
    made.handOver = m_handOver;
    const workspace::PaneTabs *tabs = paneTabs();
    const workspace::TabGroup group = tabs ? tabs->group() : workspace::TabGroup();
    if (const storage::Source *memo = made.route.sourceRecord())
        made.backLabel = workspace::backLabel(
            group, memo->folder ? storage::NoteFolders::leafName(*memo->folder) : allMemosLabel);
    else if (made.route.kind() == AppRoute::Kind::wikiDetail)
        made.backLabel = workspace::backLabel(group, allWikisLabel);
    made.handlers = handlers(made.route);
    made.preferences = ScreenPreferences::stored();
    return made;
}

ScreenHandlers RoutedContent::handlers(const AppRoute &shown)
{
    // The handlers hold the pane's content weakly: a screen may call one after the pane is gone.
    QPointer<RoutedContent> self(this);
    const auto guarded = [self](auto call) {
        return [self, call](auto &&...args) {
            if (self)
                call(*self, args...);
        };
    };
    const auto pushSource = guarded([](RoutedContent &c, const storage::Source &memo) { c.push(AppRoute::source(memo)); });
    const auto pushWiki = guarded([](RoutedContent &c, const storage::Wiki &page) { c.push(AppRoute::wikiDetail(page)); });
    const auto newChat = guarded([](RoutedContent &c) { c.reset(AppRoute::home()); });
    // The window's navigator, held weakly as well: the window's parts go before its panes.
    const auto viaWindow = [routes = QPointer<RouteOpener>(m_setup.routes)](auto call) {
        return [routes, call](const auto &...args) {
            if (routes)
                routes->later([call, args...](RouteOpener &opener) { call(opener, args...); });
        };
    };
    const auto openInNewTab = viaWindow([](RouteOpener &r, const AppRoute &route) { r.openInNewTab(route); });
    const auto openWikiById = viaWindow([](RouteOpener &r, const QString &id) { r.openWiki(id); });
    ScreenHandlers made;
    switch (shown.kind()) {
    case AppRoute::Kind::compose:
        made.saved = guarded([](RoutedContent &c, const std::optional<storage::Source> &memo) { c.composerSaved(memo); });
        made.saveFailed = guarded([](RoutedContent &c, const QString &message) {
            c.toast(message, design::QuorlinToast::Kind::failure);
        });
        made.dismiss = guarded([](RoutedContent &c) {
            const workspace::PaneTabs *tabs = c.paneTabs();
            const auto active = tabs ? tabs->group().activeId : std::nullopt;
            if (c.m_setup.requestClose)
                c.m_setup.requestClose(active.value_or(QUuid::createUuid()));
        });
        break;
    case AppRoute::Kind::chat:
        made.openSource = guarded([](RoutedContent &c, const storage::Source &memo) { c.openBeside(AppRoute::source(memo)); });
        made.openWiki = guarded([](RoutedContent &c, const storage::Wiki &page) { c.openBeside(AppRoute::wikiDetail(page)); });
        made.newChat = newChat;
        break;
    case AppRoute::Kind::memories:
        made.navigate = guarded([](RoutedContent &c, const LibraryItem &item) { c.reset(AppRoute::memories(item)); });
        made.openSource = pushSource;
        made.librarySearchChanged = guarded([](RoutedContent &c, const QString &text) { c.m_librarySearch = text; });
        made.openInNewTab = openInNewTab;
        made.openWikiById = openWikiById;
        made.newMemo = viaWindow([](RouteOpener &r, const std::optional<QString> &folder) { r.openNewMemoTab(folder); });
        made.chatAbout = viaWindow([](RouteOpener &r, const QString &text) { r.openNewChat(text); });
        break;
    case AppRoute::Kind::source: {
        const storage::Source &memo = *shown.sourceRecord();
        const AppRoute fallback = AppRoute::memories(memo.folder ? LibraryItem::folder(*memo.folder) : LibraryItem::all());
        made.back = guarded([fallback](RoutedContent &c) { c.back(fallback); });
        break;
    }
    case AppRoute::Kind::wikiDetail:
        made.back = guarded([](RoutedContent &c) { c.back(AppRoute::wiki()); });
        made.openWiki = pushWiki;
        made.openSource = pushSource;
        break;
    case AppRoute::Kind::home:
        made.submit = guarded([](RoutedContent &c, const QString &text, const QList<QUrl> &files) { c.startChat(text, files); });
        made.openConversation = guarded([](RoutedContent &c, const QString &id) { c.reset(AppRoute::chat(id)); });
        break;
    case AppRoute::Kind::convos:
        made.openConversation = guarded([](RoutedContent &c, const QString &id) { c.reset(AppRoute::chat(id)); });
        made.newChat = newChat;
        made.openInNewTab = openInNewTab;
        break;
    case AppRoute::Kind::wiki:
        made.openWiki = pushWiki;
        made.createWiki = guarded([](RoutedContent &c) { c.startMemoSelection(); });
        made.openInNewTab = openInNewTab;
        made.openWikiById = openWikiById;
        break;
    }
    return made;
}

QString RoutedContent::title(const AppRoute &route) const
{
    return workspace::tabTitle(route);
}

void RoutedContent::readTitles() const
{
    if (m_setup.routes)
        m_setup.routes->refreshTitles();
}

void RoutedContent::toast(const QString &message, design::QuorlinToast::Kind kind) const
{
    if (m_setup.showToast)
        m_setup.showToast(message, kind);
}

void RoutedContent::mutateActiveTab(const std::function<void(workspace::AppTab &)> &operation)
{
    workspace::PaneTabs *tabs = paneTabs();
    if (!tabs)
        return;
    tabs->changeGroup([&](workspace::TabGroup &group) {
        const qsizetype index = group.activeId ? group.indexOf(*group.activeId) : -1;
        if (index < 0)
            return;
        workspace::AppTab &tab = group.tabs[index];
        operation(tab);
        tab.title = title(tab.route);
    });
    readTitles();
}

void RoutedContent::push(const AppRoute &route)
{
    m_handOver->merge(route.handOver());
    mutateActiveTab([&](workspace::AppTab &tab) { tab.pushRoute(route.withoutHandOver()); });
    deliverHandOver();
}

void RoutedContent::reset(const AppRoute &route)
{
    m_handOver->merge(route.handOver());
    mutateActiveTab([&](workspace::AppTab &tab) { tab.resetRoute(route.withoutHandOver()); });
    deliverHandOver();
}

void RoutedContent::deliverHandOver()
{
    const AppRoute::Kind kind = currentRoute().kind();
    if (kind == AppRoute::Kind::memories && m_handOver->librarySearch)
        setLibrarySearch(*std::exchange(m_handOver->librarySearch, std::nullopt));
    if (m_setup.screens)
        m_setup.screens->deliverHandOver(kind, screen());
}

void RoutedContent::back(const AppRoute &fallback)
{
    mutateActiveTab([&](workspace::AppTab &tab) {
        if (tab.backStack.isEmpty())
            tab.route = fallback;
        else
            tab.route = tab.backStack.takeLast();
    });
}

void RoutedContent::composerSaved(const std::optional<storage::Source> &memo)
{
    mutateActiveTab([&](workspace::AppTab &tab) {
        tab.route = memo ? AppRoute::source(*memo) : AppRoute::memories(LibraryItem::all());
    });
}

void RoutedContent::startConversationRow(const std::function<void(const AppRoute &)> &started,
                                         const std::function<void(const QString &)> &failed) const
{
    if (!m_setup.appState) {
        failed(quorlin::chat::ChatStarter::failureMessage);
        return;
    }
    // Off the GUI thread: a busy queue (an import, a large library's start) must not stall the
    // window. The state's store runs the starts in order, so two questions in a row whose first
    // got no message still share a conversation.
    m_setup.appState->storage().run(
        [conversations = m_setup.appState->conversationRepository()] {
            return quorlin::chat::ChatStarter::startConversation(conversations);
        },
        [started, failed](const Result<QString, QString> &conversation) {
            if (conversation.ok())
                started(AppRoute::chat(conversation.value()));
            else
                failed(conversation.error());
        });
}

void RoutedContent::startChat(const QString &question, const QList<QUrl> &attachments)
{
    QPointer<RoutedContent> self(this);
    const auto started = [self, question, attachments](const AppRoute &route) {
        if (!self)
            return;
        // The chat route carries the question, so only this conversation's chat view takes it.
        workspace::RouteHandOver ask;
        ask.chatQuestion = question;
        ask.chatAttachments = attachments;
        self->reset(route.withHandOver(ask));
    };
    const auto failed = [self, question](const QString &message) {
        if (!self)
            return;
        // The question goes back to the home input it came from.
        self->m_handOver->chatPrefill = question;
        self->deliverHandOver();
        self->toast(message, design::QuorlinToast::Kind::failure);
    };
    if (m_setup.startConversation)
        m_setup.startConversation(started, failed);
    else
        startConversationRow(started, failed);
}

void RoutedContent::startMemoSelection()
{
    workspace::RouteHandOver select;
    select.startMemoSelection = true;
    reset(AppRoute::memories(LibraryItem::all()).withHandOver(select));
    toast(RouteOpener::wikiSelectionHint, design::QuorlinToast::Kind::success);
}

std::optional<workspace::PaneId> RoutedContent::neighbourPane(const workspace::PaneId &pane,
                                                               const QList<workspace::PaneId> &leaves)
{
    const qsizetype at = leaves.indexOf(pane);
    if (at < 0) {
        for (const workspace::PaneId &leaf : leaves)
            if (leaf != pane)
                return leaf;
        return std::nullopt;
    }
    if (at + 1 < leaves.size())
        return leaves.at(at + 1);
    if (at > 0)
        return leaves.at(at - 1);
    return std::nullopt;
}

void RoutedContent::openBeside(const AppRoute &route)
{
    if (m_setup.appState && m_setup.appState->usageRecorder())
        m_setup.appState->usageRecorder()(services::UsageStats::Event::sourceOpenBeside);
    workspace::WindowTabs *window = m_setup.workspace ? m_setup.workspace->window(m_setup.windowId) : nullptr;
    if (!window)
        return;
    workspace::AppTab tab(QUuid::createUuid(), route, title(route), {});
    const QList<workspace::PaneId> leaves = window->tree().leaves();
    const auto neighbour = leaves.size() >= 2 ? neighbourPane(m_setup.pane, leaves) : std::nullopt;
    workspace::PaneTabs *beside = neighbour ? window->paneTabs(*neighbour) : nullptr;
    if (beside) {
        beside->changeGroup([&](workspace::TabGroup &group) {
            if (!activateTabShowing(group, route))
                group.open(tab);
        });
    } else {
        m_setup.workspace->splitPane(m_setup.pane, workspace::SplitEdge::trailing,
                                     workspace::TabGroup({tab}, tab.id));
    }
    window->focus(m_setup.pane);
    readTitles();
}

} // namespace quorlin::ui::window
