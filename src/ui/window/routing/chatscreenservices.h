#pragma once

#include "ui/chat/chatscreenmodel.h"
#include "ui/chat/conversationlistmodel.h"

namespace quorlin::app {
class AppState;
}

namespace quorlin::ui::window {

// What a chat screen reads and calls, taken from the application state: the shared database
// queue for messages, memos and wiki pages (those functions hold the queue, not the state, and
// run on the screen's storage thread), the per-conversation answer state, the pending question
// left for a conversation (taken once, with its files, and only by that conversation) and the
// usage counter; the new chat is the pane's (its screen sets requestNewChat). state must outlive
// the functions' use.
//
// GUI thread only.
chat::ChatScreenModel::Services chatScreenServices(app::AppState &state);

// Relays the state's changes of model's conversation (pending, failure, streamed text) and the
// stored notices naming it (answer ended, files linked) to model; changes of other
// conversations never reach it.
void relayAnswerState(app::AppState &state, chat::ChatScreenModel &model);

// What the conversation list reads and calls: the conversations with their counts and newest
// messages (one read, holding the queue and not the state, on the list's worker), the ids hidden
// by a pending deletion, the conversations being answered, and the shared undoable deletion and
// rename. state must outlive the functions' use.
chat::ConversationListModel::Services conversationListServices(app::AppState &state);
// Reloads model when answers end, conversations are renamed or pending deletions change (once per
// delivery of such notices) and repaints its spinners when the answered conversations change;
// for as long as model lives.
void relayConversationListEvents(app::AppState &state, chat::ConversationListModel &model);

} // namespace quorlin::ui::window
