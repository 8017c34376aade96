#pragma once

#include "chat/homesuggestions.h"
#include "ui/chat/homesuggestioncard.h"

#include <QFuture>
#include <QKeySequence>
#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;

namespace quorlin::ui::design {
class FlowLayout;
class PaddedLabel;
} // namespace quorlin::ui::design

namespace quorlin::ui::chat {

class ChatAttachmentChipsView;
class ChatSendButton;
class ChatTextEditor;

// The first page of a new chat (the home route): a heading, the input card (attached files as
// chips, the growing editor, the hint that retires after five sends, the send button), four
// suggestion cards and the keys of three shortcuts. It starts nothing itself: a question goes to
// onSubmit with its trimmed text and files, a continue card to onOpenConversation.
//
// The suggestions are read again and a waiting prefill is taken (with the focus given to the
// editor) each time the page comes on screen; the cards follow when the read is back, and cards
// already shown stay as they are until then (and after, when nothing changed); prefillChanged() takes one while it is shown, leaving the
// focus alone; focusing the page focuses the editor. The shortcut row is rebuilt on every settings change, where recorded global
// shortcuts are kept. The text and the files live as long as the page.
//
// Threads: GUI thread only.
class HomeView : public QWidget {
    Q_OBJECT

public:
    struct Setup {
        // Reads the suggestion cards, off the GUI thread; asked on every showing. Empty: the
        // fixed prompts. The page going away leaves a read under way unread, not waited for, so
        // the read may use only what outlives the page.
        std::function<QFuture<QList<quorlin::chat::HomeSuggestion>>()> loadSuggestions;
        // Returns and clears the text waiting for this page, if any.
        std::function<std::optional<QString>()> takePrefill;
        std::function<void(const QString &question, const QList<QUrl> &files)> onSubmit;
        std::function<void(const QString &conversationId)> onOpenConversation;
        // How a key combination is written; empty: Qt's portable text.
        std::function<QString(const QKeySequence &)> displayKeys;
        // The in-window quick-find keys as written ("Ctrl+K").
        QString quickFindKeys;
    };

    static const QString noShortcut; // "단축키 없음"

    explicit HomeView(Setup setup, QWidget *parent = nullptr);
    // Leaves a read of the suggestions under way to end alone, unread.
    ~HomeView() override;

    QString draft() const;
    void setDraft(const QString &text);
    const QList<QUrl> &attachments() const { return m_attachments; }
    void setAttachments(const QList<QUrl> &attachments);
    const QList<quorlin::chat::HomeSuggestion> &suggestions() const { return m_suggestions; }
    bool canSubmit() const;
    bool isDropTarget() const { return m_dropTarget; }

    // Sends the trimmed draft with the files when canSubmit(): counts the send in
    // "chatHintSends", clears the draft and the files, then calls onSubmit.
    void submit();
    // Reads the suggestions again; the cards change when they are back, and only if they differ.
    void loadSuggestions();
    // A read of the suggestions is under way or not shown yet.
    bool isLoadingSuggestions() const { return m_suggestionsPending > 0; }
    // Takes a waiting prefill into the draft, the focus left where it is.
    void prefillChanged();

    // The parts, for tests.
    ChatTextEditor *editor() const { return m_editor; }
    ChatAttachmentChipsView *chipsView() const { return m_chips; }
    ChatSendButton *sendButton() const { return m_send; }
    design::PaddedLabel *hint() const { return m_hint; }
    QWidget *inputCard() const { return m_card; }
    QList<SuggestionCard *> cards() const;
    // The keys shown in the shortcut row, in order.
    QStringList shortcutKeys() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void showSuggestions(const QList<quorlin::chat::HomeSuggestion> &suggestions);
    void rebuildShortcuts();
    void changeAttachments(const QList<QUrl> &attachments);
    void setDropTargeted(bool targeted);
    QString keysText(const QKeySequence &keys) const;

    Setup m_setup;
    QList<QUrl> m_attachments;
    QList<quorlin::chat::HomeSuggestion> m_suggestions;
    QFuture<void> m_suggestionsRead;
    int m_suggestionReads = 0; // each read's number; only the newest may show its cards
    int m_suggestionsPending = 0; // reads asked and not back on the GUI thread yet
    int m_focusToken = 0;
    int m_hintSends = 0;
    bool m_dropTarget = false;

    QWidget *m_card;
    ChatAttachmentChipsView *m_chips;
    ChatTextEditor *m_editor;
    design::PaddedLabel *m_placeholder;
    design::PaddedLabel *m_hint;
    ChatSendButton *m_send;
    QGridLayout *m_grid;
    design::FlowLayout *m_shortcutRow;
};

} // namespace quorlin::ui::chat
