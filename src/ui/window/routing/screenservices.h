#pragma once

#include "services/usagestats.h"
#include "ui/capture/memocomposermodel.h"
#include "ui/chat/chatscreenmodel.h"
#include "ui/chat/chatview.h"
#include "ui/chat/conversationlistmodel.h"
#include "ui/chat/homeview.h"
#include "ui/detail/sourcedetailmodel.h"
#include "ui/detail/sourcedetailview.h"
#include "ui/library/memoriesview.h"
#include "ui/wiki/wikilistmodel.h"
#include "ui/wiki/wikipagemodel.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QWidget;

namespace quorlin::app {
class AppState;
}
namespace quorlin::storage {
class SourceRepository;
class WikiRepository;
}
namespace quorlin::ui::wiki {
class PromotionSheetDialog;
}

namespace quorlin::ui::window {

// What the screens read and call, each screen its own part, filled from the application state in
// makeScreenServices alone; a screen's builder adds what its pane and route give.
struct ScreenServices {
    // The promotion sheet over window for memos (null when none opened).
    std::function<QPointer<wiki::PromotionSheetDialog>(const QList<storage::Source> &, QWidget *window)> promote;

    struct Chat {
        quorlin::ui::chat::ChatScreenModel::Setup model;       // services and drafts
        std::function<void(quorlin::ui::chat::ChatScreenModel &)> relayAnswerState;
        ui::chat::ChatView::Setup view;                  // the data folder and markdown loaders
    } chat;

    struct Conversations {
        quorlin::ui::chat::ConversationListModel::Services model;
        std::function<void(quorlin::ui::chat::ConversationListModel &)> relayEvents;
    } conversations;

    struct Home {
        std::function<QFuture<QList<quorlin::chat::HomeSuggestion>>()> loadSuggestions;
    } home;

    struct Compose {
        const storage::SourceRepository *sources = nullptr;
        quorlin::ui::captureui::MemoComposerModel::Setup setup; // wakeQueue and recordUsage
    } compose;

    struct Library {
        library::MemoriesView::Setup setup; // the stores, searches, folders and folder creation
        // This screen's own deletion, held under holder while its banner offers undo.
        std::function<void(const QUuid &holder, const QSet<QString> &ids)> holdMemoIds;
    } library;

    struct Memo {
        detail::SourceDetailModel::Setup model;
        detail::SourceDetailView::Services view; // trackEdit
    } memo;

    wiki::WikiPageModel::Setup wikiPage;

    struct WikiList {
        const storage::WikiRepository *wikis = nullptr;
        quorlin::ui::wiki::WikiListModel::Services model; // hidden ids, deletion, re-synthesis
        services::UsageRecorder recordUsage;
    } wikiList;
};

// The screens' services over state, read as of now (the usage recorder, the locations); state
// must outlive the screens.
//
// GUI thread only.
ScreenServices makeScreenServices(app::AppState &state);

} // namespace quorlin::ui::window
