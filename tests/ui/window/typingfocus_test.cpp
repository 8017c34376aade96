// Where typing goes in a main window: the keyboard focus after each step a user takes lies in the
// active pane (its question box or its page), never in the sidebar's filter unless asked for.
#include "windowfixture.h"

#include "app/appstate.h"
#include "app/scriptedchatengine.h"
#include "app/undoabledeletion.h"
#include "platform/settings.h"
#include "storage/appdatabase.h"
#include "support/eventpolls.h"
#include "support/heldpalettereads.h"
#include "support/heldqueue.h"
#include "support/keyscript.h"
#include "support/storagecheckarming.h"
#include "ui/chat/chatinputview.h"
#include "ui/chat/chattexteditor.h"
#include "ui/chat/chatview.h"
#include "ui/chat/homeview.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/controls/quorlinsearchfield.h"
#include "ui/detail/sourcedetailview.h"
#include "ui/editors/richmemotextview.h"
#include "ui/library/memoriesview.h"
#include "ui/onboarding/onboardingflow.h"
#include "ui/onboarding/onboardingview.h"
#include "ui/palette/commandpaletteview.h"
#include "ui/palette/paletteindexstore.h"
#include "ui/sidebar/sidebarconversationlist.h"
#include "ui/sidebar/sidebarframe.h"
#include "ui/window/menus/heldkeys.h"
#include "ui/window/menus/openingkeys.h"
#include "ui/window/panes/panearea.h"
#include "ui/window/panes/paneview.h"
#include "ui/window/routing/routedcontent.h"
#include "ui/window/routing/routeopener.h"
#include "ui/window/shell/undonotice.h"
#include "workspace/windowtabs.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::window {
namespace {

// The focus owner as a path of class and object names, for the failure message.
QString focusPath()
{
    QStringList parts;
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        parts.append(QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName());
    return parts.isEmpty() ? QStringLiteral("(none)") : parts.join(QStringLiteral(" < "));
}

class TypingFocusTest : public windowtest::WindowFixture {
protected:
    void seedConversation()
    {
        storage::Conversation chat;
        chat.id = QStringLiteral("c1");
        chat.title = QStringLiteral("회의 준비");
        chat.createdAt = chat.updatedAt = QDateTime::currentDateTimeUtc();
        ASSERT_TRUE(state().conversationRepository().save(chat).ok());
    }
    std::unique_ptr<MainWindow> activeWindow()
    {
        auto window = shown();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QCoreApplication::processEvents();
        return window;
    }
    static QWidget *activeScreen(MainWindow &window)
    {
        const workspace::WindowTabs *tabs = window.state().windowTabs;
        PaneView *pane = window.paneTree()->paneView(tabs->activePane());
        return pane ? pane->routedContent()->screen() : nullptr;
    }
    // Focus is where typing should go: inside the active pane's screen, out of the sidebar.
    static void expectFocusInScreen(MainWindow &window, QWidget *expected = nullptr)
    {
        QWidget *focus = QApplication::focusWidget();
        QWidget *screen = activeScreen(window);
        ASSERT_TRUE(screen);
        EXPECT_TRUE(focus && (focus == screen || screen->isAncestorOf(focus))) << focusPath().toStdString();
        if (expected) {
            EXPECT_EQ(focus, expected) << focusPath().toStdString();
        }
        EXPECT_FALSE(window.sidebar()->isAncestorOf(focus)) << focusPath().toStdString();
    }
    // Keys as the keyboard sends them: to whatever has the focus at each key. Text beyond ASCII
    // travels as the key's text.
    static void typeAtFocus(const QString &text)
    {
        for (QChar c : text) {
            QWidget *focus = QApplication::focusWidget();
            ASSERT_TRUE(focus) << "no focus for " << QString(c).toStdString();
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    static void pressAtFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus) << "no focus for a key";
        QTest::keyClick(focus, key, modifiers);
    }
    // Keys sent at once, as a keyboard sends them while the program is busy: each to the focus
    // owner of that moment, else to the active window, whose focus it would be.
    static void typeNow(const QString &text)
    {
        for (QChar c : text) {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
            ASSERT_TRUE(target) << "no window for " << QString(c).toStdString();
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    void seedMemo(const QString &id, const QString &title)
    {
        storage::Source memo;
        memo.id = id;
        memo.type = storage::SourceType::note;
        memo.title = title;
        memo.processingStatus = storage::ProcessingStatus::completed;
        memo.capturedAt = memo.createdAt = QDateTime::currentDateTimeUtc();
        ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) { memo.save(db); }).ok());
    }
    // Ctrl+K and the memo's title, until the memo is highlighted.
    static void chooseMemoInPalette(MainWindow &window, quorlin::test::ManualDelayedCalls &calls,
                                    const QString &id, const QString &title)
    {
        ASSERT_NO_FATAL_FAILURE(pressAtFocus(Qt::Key_K, Qt::ControlModifier));
        settle();
        ASSERT_TRUE(window.commandPalette());
        ASSERT_NO_FATAL_FAILURE(typeAtFocus(title));
        const palette::PaletteModel &model = window.commandPalette()->model();
        const auto onMemo = [&] {
            const int row = model.highlighted();
            return row >= 0 && row < model.items().size() && model.items().at(row).id == QStringLiteral("memo:") + id;
        };
        for (int i = 0; i < 8 && !onMemo(); ++i) {
            calls.advance(palette::PaletteModel::settleDelay);
            settle();
            if (!onMemo()) {
                ASSERT_NO_FATAL_FAILURE(pressAtFocus(Qt::Key_Down));
            }
        }
        ASSERT_TRUE(onMemo());
    }
    static QString memoText(MainWindow &window)
    {
        auto *page = qobject_cast<detail::SourceDetailView *>(activeScreen(window));
        auto *text = page ? page->findChild<editors::RichMemoTextView *>() : nullptr;
        return text ? text->toPlainText() : QStringLiteral("(no memo editor)");
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(TypingFocusTest, FirstStartPaletteRenameAndUndoLeaveTheFocusInTheActivePane)
{
    // First start: signed in, the first-run card over the window.
    m_keychain.storeSession();
    seedConversation();
    auto window = activeWindow();
    ASSERT_TRUE(window->gateCard());
    window->gateCard()->flow().complete();
    settle();
    ASSERT_FALSE(window->gateCard());
    auto *home = qobject_cast<chat::HomeView *>(activeScreen(*window));
    ASSERT_TRUE(home);
    {
        SCOPED_TRACE("after the first-run card");
        expectFocusInScreen(*window, home->editor());
    }

    // An item chosen in the palette.
    quorlin::test::processEventsUntil([&] { return window->paletteIndex().generation() > 0; });
    window->setShowPalette(true, QStringLiteral("회의 준비"));
    ASSERT_TRUE(window->commandPalette());
    m_calls.advance(palette::PaletteModel::settleDelay);
    QTest::keyClick(window->commandPalette()->field(), Qt::Key_Return);
    settle();
    ASSERT_EQ(window->routeOpener().currentRoute().kind(), workspace::AppRoute::Kind::chat);
    {
        SCOPED_TRACE("after the palette");
        expectFocusInScreen(*window);
    }

    // The rename popup of a sidebar conversation.
    sidebar::SidebarConversationRow *row = nullptr;
    quorlin::test::processEventsUntil([&] {
        row = window->sidebar()->findChild<sidebar::SidebarConversationRow *>();
        return row != nullptr;
    });
    ASSERT_TRUE(row);
    row->startRename();
    QPointer<QInputDialog> prompt = row->renamePrompt();
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(QTest::qWaitForWindowActive(prompt));
    prompt->setTextValue(QStringLiteral("회의 준비 2"));
    prompt->accept();
    // What the window manager does when the popup goes.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    settle();
    {
        SCOPED_TRACE("after the rename popup");
        expectFocusInScreen(*window);
    }

    // 되돌리기 of a deletion.
    state().undoableDeletion().schedule(QStringLiteral("메모 1개를 삭제했어요"), {QStringLiteral("m9")}, {}, {}, [] {});
    settle();
    ASSERT_TRUE(window->undoNotice()->isVisible());
    QTest::mouseClick(window->undoNotice()->undoButton(), Qt::LeftButton);
    quorlin::test::processEventsUntil([&] { return !window->undoNotice()->isVisible(); });
    ASSERT_FALSE(window->undoNotice()->isVisible());
    settle();
    {
        SCOPED_TRACE("after 되돌리기");
        expectFocusInScreen(*window);
    }
}

// Ctrl+K, part of a conversation's title, Down and Return: the keys typed next land in that
// conversation's question box.
TEST_F(TypingFocusTest, KeysAfterAConversationChosenInThePaletteGoToItsQuestionBox)
{
    signIn();
    seedConversation();
    auto window = activeWindow();
    installMenus(*window);
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return window->paletteIndex().generation() > 0; }));

    ASSERT_NO_FATAL_FAILURE(pressAtFocus(Qt::Key_K, Qt::ControlModifier));
    settle();
    ASSERT_TRUE(window->commandPalette());
    ASSERT_NO_FATAL_FAILURE(typeAtFocus(QStringLiteral("회의")));
    m_calls.advance(palette::PaletteModel::settleDelay);
    settle();
    ASSERT_NO_FATAL_FAILURE(pressAtFocus(Qt::Key_Down));
    ASSERT_NO_FATAL_FAILURE(pressAtFocus(Qt::Key_Return));
    settle();
    auto *chat = qobject_cast<chat::ChatView *>(activeScreen(*window));
    ASSERT_TRUE(chat) << focusPath().toStdString();
    EXPECT_EQ(chat->model()->conversationId(), QStringLiteral("c1"));

    ASSERT_NO_FATAL_FAILURE(typeAtFocus(QStringLiteral("다음 질문")));
    EXPECT_EQ(chat->inputView()->text(), QStringLiteral("다음 질문")) << focusPath().toStdString();
}

// Keys typed before the chosen screen is ready land in its text box, in order: a memo chosen in
// the palette (its row is read on a worker before its page is made, keys typed meanwhile wait),
// and a conversation clicked in the sidebar while the keyboard was in the sidebar's filter or
// nowhere.
TEST_F(TypingFocusTest, KeysTypedBeforeTheChosenScreenIsReadyLandInItsBox)
{
    signIn();
    seedMemo(QStringLiteral("m1"), QStringLiteral("분기 회의록"));
    seedConversation();
    enum class When { rightAfterReturn, afterAClickFromTheFilter, afterAClickWithNoFocus };
    // A second conversation, so that each click opens one with an empty question box.
    storage::Conversation lunch;
    lunch.id = QStringLiteral("c2");
    lunch.title = QStringLiteral("점심 약속");
    lunch.createdAt = lunch.updatedAt = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(state().conversationRepository().save(lunch).ok());
    const struct {
        const char *name;
        When when;
        QString conversation; // the one clicked
    } cases[] = {
        {"palette → memo, keys right after Return", When::rightAfterReturn, {}},
        {"sidebar click → conversation, keyboard in the filter", When::afterAClickFromTheFilter, QStringLiteral("c1")},
        {"sidebar click → conversation, keyboard nowhere", When::afterAClickWithNoFocus, QStringLiteral("c2")},
    };
    const QString typed = QStringLiteral("abc 다음");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto window = activeWindow();
        installMenus(*window);
        window->routeOpener().openRoute(workspace::AppRoute::home());
        settle();
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return window->paletteIndex().generation() > 0; }));
        switch (c.when) {
        case When::rightAfterReturn:
            ASSERT_NO_FATAL_FAILURE(chooseMemoInPalette(*window, m_calls, QStringLiteral("m1"), QStringLiteral("분기 회의록")));
            // Return and the keys at once, before the event loop runs again: the page is made
            // only once the worker's read of its row has come back through it.
            ASSERT_NO_FATAL_FAILURE(pressAtFocus(Qt::Key_Return));
            ASSERT_NO_FATAL_FAILURE(typeNow(typed));
            EXPECT_TRUE(HeldKeys::isHolding());
            break;
        case When::afterAClickFromTheFilter:
        case When::afterAClickWithNoFocus: {
            window->sidebar()->selectTab(platform::SidebarDestination::convos);
            sidebar::SidebarConversationRow *row = nullptr;
            ASSERT_TRUE(quorlin::test::processEventsUntil([&] {
                row = nullptr;
                for (sidebar::SidebarConversationRow *shown : window->sidebar()->conversationList()->rows())
                    if (shown->conversation().id == c.conversation)
                        row = shown;
                return row && row->isVisible();
            }));
            if (c.when == When::afterAClickFromTheFilter) {
                window->sidebar()->filterField()->setFocus(Qt::MouseFocusReason);
                ASSERT_TRUE(window->sidebar()->filterField()->isAncestorOf(QApplication::focusWidget())
                            || window->sidebar()->filterField() == QApplication::focusWidget());
            } else if (QWidget *focus = QApplication::focusWidget()) {
                focus->clearFocus();
            }
            QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(20, row->height() / 2));
            ASSERT_NO_FATAL_FAILURE(typeNow(typed));
            break;
        }
        }
        if (c.when == When::rightAfterReturn) {
            ASSERT_TRUE(quorlin::test::processEventsUntil([&] {
                return qobject_cast<detail::SourceDetailView *>(activeScreen(*window)) && !HeldKeys::isHolding();
            })) << focusPath().toStdString();
            settle();
            EXPECT_EQ(memoText(*window), typed) << focusPath().toStdString();
        } else {
            settle();
            auto *chat = qobject_cast<chat::ChatView *>(activeScreen(*window));
            ASSERT_TRUE(chat) << focusPath().toStdString();
            EXPECT_EQ(chat->model()->conversationId(), c.conversation);
            EXPECT_EQ(chat->inputView()->text(), typed) << focusPath().toStdString();
            EXPECT_EQ(window->sidebar()->filterField()->text(), QString());
        }
        expectFocusInScreen(*window);
    }
}

// Ctrl+N, a question typed at once and Return; once the answer is in, a follow-up and Return: the follow-up
// goes to the conversation the home page turned into, and is asked.
TEST_F(TypingFocusTest, AFollowUpTypedAfterTheFirstAnswerIsAsked)
{
    signIn();
    auto engine = std::make_shared<app::test::ScriptedChatEngine>(app::test::streaming({QStringLiteral("첫 답")}));
    state().setChatEngine(engine);
    auto window = activeWindow();
    installMenus(*window);

    // The question follows the shortcut at once, before the new page is built.
    ASSERT_NO_FATAL_FAILURE(pressAtFocus(Qt::Key_N, Qt::ControlModifier));
    ASSERT_NO_FATAL_FAILURE(typeAtFocus(QStringLiteral("첫 질문")));
    settle();
    auto *home = qobject_cast<chat::HomeView *>(activeScreen(*window));
    ASSERT_TRUE(home);
    EXPECT_EQ(home->editor()->toPlainText(), QStringLiteral("첫 질문"));
    ASSERT_NO_FATAL_FAILURE(pressAtFocus(Qt::Key_Return));
    // The conversation is found or made off the GUI thread; its chat opens when that is back.
    ASSERT_TRUE(quorlin::test::processEventsUntil(
        [&] { return qobject_cast<chat::ChatView *>(activeScreen(*window)) != nullptr; }));
    settle();
    auto *chat = qobject_cast<chat::ChatView *>(activeScreen(*window));
    ASSERT_TRUE(chat) << focusPath().toStdString();
    ASSERT_TRUE(quorlin::test::processEventsUntil(
        [&] { return chat->model()->messages().size() == 2 && !chat->model()->isPending(); }));

    ASSERT_NO_FATAL_FAILURE(typeAtFocus(QStringLiteral("이어서")));
    EXPECT_EQ(chat->inputView()->text(), QStringLiteral("이어서")) << focusPath().toStdString();
    ASSERT_NO_FATAL_FAILURE(pressAtFocus(Qt::Key_Return));
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return engine->questions().size() == 2; }));
    EXPECT_EQ(engine->questions(), (QStringList{QStringLiteral("첫 질문"), QStringLiteral("이어서")}));
}

// Ctrl+K, a word and Return while the palette's index is still being built (only the newest
// memos in), then keys at once: a row the palette showed opens at once and the keys land in its
// memo; with no row shown yet the palette says it is finishing, keeps the text typed from its
// field, and opens the first memo the rest of the index finds, by title or text alike, before
// the index is whole. A second Return, Enter or an arrow while it waits acts on the palette, so
// the memo's stored text gains the letters alone, never a line break; Escape cancels the wait.
// Such keys pressed as a shown row's memo opens (while it is read, as its page shows, or before
// that page has been on screen for a moment) are dropped too; after that they reach it as usual.
TEST_F(TypingFocusTest, KeysAfterReturnOnAPaletteStillIndexingReachTheMemoItOpens)
{
    signIn();
    // Sixty memos, the newest last: m55 and m57 are among the newest 50, the others named here are not;
    // m6 holds its word in its text alone.
    const QHash<int, QString> titles = {{55, QStringLiteral("분기 회의록")}, {57, QStringLiteral("연간 일정표")},
                                        {53, QStringLiteral("여행 사진첩")}, {54, QStringLiteral("휴가 신청서")},
                                        {56, QStringLiteral("연말 정산")},   {58, QStringLiteral("주간 보고서")},
                                        {59, QStringLiteral("월간 계획표")},
                                        {2, QStringLiteral("예산표 정리")},
                                        {3, QStringLiteral("출장 계획")},     {4, QStringLiteral("장비 목록")},
                                        {5, QStringLiteral("이사 준비")}};
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) {
                    for (int i = 0; i < 60; ++i) {
                        storage::Source memo;
                        memo.id = QStringLiteral("m%1").arg(i);
                        memo.type = storage::SourceType::note;
                        memo.title = titles.value(i, QStringLiteral("기록 %1").arg(i));
                        memo.content = i == 6 ? QStringLiteral("계약서 초안") : QStringLiteral("본문");
                        memo.processingStatus = storage::ProcessingStatus::completed;
                        memo.capturedAt = memo.createdAt = start.addSecs(60 * i);
                        memo.save(db);
                    }
                }).ok());
    const auto storedContent = [this](const QString &id) {
        return quorlin::test::besideTheWindows([&, &queue = state().database().dbQueue()] {
            const auto read = queue.read([&](storage::SqlConnection &db) {
                const std::optional<storage::Source> memo = storage::SourceRepository::source(db, id);
                return memo ? memo->content.value_or(QString()) : QStringLiteral("(no memo)");
            });
            return read.ok() ? read.value() : QStringLiteral("(not read)");
        });
    };
    // When the keys are pressed: right after Return, while the memo's row is being read (the
    // loading page shows), or once its page has been on screen for shownFor.
    enum class When { withReturn, whileRead, afterShown };
    using std::chrono::milliseconds;
    const struct {
        const char *name;
        QString word;
        bool shown;     // the memo's row shows before Return
        QString keys;   // pressed after Return (quorlin::test::sendKeyScript)
        QString opened; // the memo opened in the end; none: nothing
        QString stored; // its content then
        When when = When::withReturn;
        milliseconds shownFor{0};
    } cases[] = {
        {"a shown row opens at once", QStringLiteral("회의록"), true, QStringLiteral("zqx"), QStringLiteral("m55"),
         QStringLiteral("zqx본문")},
        {"a shown row: a second Return, Tab and an arrow as it opens", QStringLiteral("일정표"), true,
         QStringLiteral("z↵q\tx↑⌤"), QStringLiteral("m57"), QStringLiteral("zqx본문")},
        {"no row yet: opens once found", QStringLiteral("예산표"), false, QStringLiteral("zqx"), QStringLiteral("m2"),
         QStringLiteral("zqx본문")},
        {"a second Return while it waits", QStringLiteral("출장"), false, QStringLiteral("zq↵x"), QStringLiteral("m3"),
         QStringLiteral("zqx본문")},
        {"Up and Return while it waits", QStringLiteral("장비"), false, QStringLiteral("z↑↵qx"), QStringLiteral("m4"),
         QStringLiteral("zqx본문")},
        {"Enter while it waits", QStringLiteral("이사"), false, QStringLiteral("zq⌤x⌤"), QStringLiteral("m5"),
         QStringLiteral("zqx본문")},
        {"found in its text alone: opens once found", QStringLiteral("계약서"), false, QStringLiteral("zqx"),
         QStringLiteral("m6"), QStringLiteral("zqx계약서 초안")},
        {"no row yet, Escape", QStringLiteral("예산표"), false, QStringLiteral("⎋"), {}, {}},
        {"a shown row: a second Return, Tab and an arrow while its memo is read", QStringLiteral("보고서"), true,
         QStringLiteral("z↵q\tx↑⌤"), QStringLiteral("m58"), QStringLiteral("zqx본문"), When::whileRead},
        {"a shown row: the same keys as its page shows", QStringLiteral("계획표"), true, QStringLiteral("z↵q\tx↑⌤"),
         QStringLiteral("m59"), QStringLiteral("zqx본문"), When::afterShown},
        {"a shown row: the same keys 0.3 s after its page showed", QStringLiteral("정산"), true,
         QStringLiteral("z↵q\tx↑⌤"), QStringLiteral("m56"), QStringLiteral("zqx본문"), When::afterShown,
         milliseconds(300)},
        {"a shown row: the same keys just before the page has been seen", QStringLiteral("신청서"), true,
         QStringLiteral("z↵q\tx↑⌤"), QStringLiteral("m54"), QStringLiteral("zqx본문"), When::afterShown,
         OpeningKeys::settleTime - milliseconds(1)},
        {"a shown row: once its page has been seen, Return is a line break", QStringLiteral("사진첩"), true,
         QStringLiteral("z↵q"), QStringLiteral("m53"), QStringLiteral("z\nq본문"), When::afterShown,
         OpeningKeys::settleTime},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        palette::PaletteIndexStore store(m_calls);
        quorlin::test::HeldPaletteReads held(palette::PaletteIndexStore::applicationReads(
            state().database().dbQueue(), state().conversationRepository(), state().undoableDeletion()));
        store.prepare(held.reads());
        MainWindow::Setup made = setup();
        made.paletteIndex = &store;
        auto window = std::make_unique<MainWindow>(made);
        window->resize(1100, 720);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        installMenus(*window);
        window->routeOpener().openRoute(workspace::AppRoute::home());
        settle();
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return store.partial().has_value(); }));

        ASSERT_NO_FATAL_FAILURE(pressAtFocus(Qt::Key_K, Qt::ControlModifier));
        settle();
        palette::CommandPaletteView *panel = window->commandPalette();
        ASSERT_TRUE(panel);
        ASSERT_NO_FATAL_FAILURE(typeAtFocus(c.word));
        m_calls.advance(palette::PaletteModel::settleDelay);
        ASSERT_TRUE(panel->model().data().isPartial);
        EXPECT_EQ(panel->model().rowCount(), c.shown ? 1 : 0);
        EXPECT_EQ(panel->emptyLabel()->text(), palette::CommandPaletteView::searchingText);

        // Holds the memo's read, so the keys go while its loading page shows.
        std::optional<quorlin::test::HeldDatabaseQueue> read;
        if (c.when == When::whileRead)
            read.emplace(state().database().dbQueue());
        ASSERT_NO_FATAL_FAILURE(pressAtFocus(Qt::Key_Return));
        if (c.when == When::withReturn)
            quorlin::test::sendKeyScript(c.keys);
        if (c.when == When::whileRead) {
            PaneView *pane = window->paneTree()->paneView(window->state().windowTabs->activePane());
            ASSERT_TRUE(pane);
            ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return pane->routedContent()->isLoading(); }));
            quorlin::test::sendKeyScript(c.keys);
            read->release();
            EXPECT_FALSE(read->outlastedTheLimit());
        }
        if (c.when == When::afterShown) {
            ASSERT_TRUE(quorlin::test::processEventsUntil([&] {
                return qobject_cast<detail::SourceDetailView *>(activeScreen(*window)) && !HeldKeys::isHolding();
            })) << focusPath().toStdString();
            m_calls.advance(c.shownFor);
            quorlin::test::sendKeyScript(c.keys);
        }
        if (!c.shown) {
            settle();
            EXPECT_EQ(window->state().showPalette, !c.opened.isEmpty());
            if (!c.opened.isEmpty()) {
                EXPECT_EQ(panel->field()->text(), c.word);
                EXPECT_EQ(panel->emptyLabel()->text(), palette::CommandPaletteView::finishingText);
            }
            held.openWider();
            ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return store.partial()->sources.size() == 60; }));
            // Found in the wider index: chosen with it, before the rest of the index.
            EXPECT_FALSE(window->state().showPalette);
            EXPECT_FALSE(store.snapshot().has_value());
        }
        if (c.opened.isEmpty()) {
            settle();
            EXPECT_FALSE(qobject_cast<detail::SourceDetailView *>(activeScreen(*window)));
        } else {
            ASSERT_TRUE(quorlin::test::processEventsUntil([&] {
                return qobject_cast<detail::SourceDetailView *>(activeScreen(*window)) && !HeldKeys::isHolding();
            })) << focusPath().toStdString();
            settle();
            const workspace::AppRoute route = window->routeOpener().currentRoute();
            ASSERT_EQ(route.kind(), workspace::AppRoute::Kind::source);
            EXPECT_EQ(route.sourceRecord()->id, c.opened);
            EXPECT_EQ(memoText(*window), c.stored) << focusPath().toStdString();
            // Saved as typed: the letters alone.
            quorlin::test::processEventsUntil([&] { return storedContent(c.opened) == c.stored; });
            EXPECT_EQ(storedContent(c.opened).toStdString(), c.stored.toStdString());
        }
        // The builds end before the store waits for them.
        held.openWider();
        held.openFull();
        quorlin::test::processEventsUntil([&] { return !store.isBuilding(); });
        window.reset();
    }
}

// Ctrl+K and at once Ctrl+V, as keys queued while the program is busy arrive together: the
// pasted text goes to the palette, not to the library's search field that had the focus.
TEST_F(TypingFocusTest, TextPastedRightAfterCtrlKGoesToThePalette)
{
    signIn();
    auto window = activeWindow();
    installMenus(*window);
    window->routeOpener().openRoute(workspace::AppRoute::memories(workspace::LibraryItem::all()));
    settle();
    auto *library = qobject_cast<library::MemoriesView *>(activeScreen(*window));
    ASSERT_TRUE(library);
    library->focusSearch();
    ASSERT_TRUE(library->isAncestorOf(QApplication::focusWidget())) << focusPath().toStdString();
    QApplication::clipboard()->setText(QStringLiteral("붙여 넣은 글"));

    ASSERT_NO_FATAL_FAILURE(pressAtFocus(Qt::Key_K, Qt::ControlModifier));
    ASSERT_NO_FATAL_FAILURE(pressAtFocus(Qt::Key_V, Qt::ControlModifier));
    settle();
    ASSERT_TRUE(window->commandPalette());
    EXPECT_EQ(window->commandPalette()->field()->text(), QStringLiteral("붙여 넣은 글"));
    EXPECT_EQ(library->searchField()->text(), QString());
}

} // namespace
} // namespace quorlin::ui::window
