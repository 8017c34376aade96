#pragma once

#include "storage/source.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quorlin::app {

class AppState;
class EditWatcher;

// What the prompt "원본이 수정되었어요" asks about one memo whose original changed, and its two
// answers. The memos come from the one EditWatcher list, oldest first, and every answer removes
// only the memo it was asked about, so with several windows or several memos each memo is asked
// about once, in order.
//
// GUI thread only.
class ChangedOriginalPrompt : public QObject {
    Q_OBJECT

public:
    struct Services {
        // The memo with that id; none when it is missing or could not be read.
        std::function<std::optional<storage::Source>(const QString &id)> readMemo;
        // Starts rebuilding the memo's note from its original; none while there is no queue yet.
        std::function<std::optional<QFuture<void>>(const QString &id)> regenerate;
    };
    // The application's: the source repository and AppState::processingQueue().
    static Services applicationServices(AppState &appState);

    struct Text {
        QString title;
        QString message;
        bool regenerateIsDestructive = false; // the note was edited by hand
    };

    static const QString title;       // "원본이 수정되었어요"
    static const QString laterText;   // "나중에"
    static const QString regenerateText; // "정리본 재생성"

    ChangedOriginalPrompt(EditWatcher &watcher, Services services, QObject *parent = nullptr);

    // The memo to ask about now: the first of the watcher's list; none when it is empty.
    std::optional<QString> currentId() const;
    // The texts for id: its display title in ‘ ’ ("이 메모" when the memo cannot be read), the
    // longer warning when its note was edited by hand.
    Text text(const QString &id) const;
    // The same from the memo as read (none: it could not be read); reads nothing, any thread.
    static Text textFor(const std::optional<storage::Source> &memo);
    // How the memo is read, to read it off the GUI thread before asking.
    const Services &services() const { return m_services; }

    // "나중에": the memo leaves the list; its note stays.
    void answerLater(const QString &id);
    // "정리본 재생성": the memo leaves the list; with a queue, its note is rebuilt and
    // "sourceReprocessed" {"id"} is posted once that has finished. Never blocks.
    void answerRegenerate(const QString &id);

private:
    EditWatcher &m_watcher;
    Services m_services;
};

} // namespace quorlin::app
