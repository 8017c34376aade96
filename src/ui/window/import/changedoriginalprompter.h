#pragma once

#include "app/changedoriginalprompt.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>


namespace quorlin::app {
class EditWatcher;
}

namespace quorlin::ui::window {

// Shows the prompt "원본이 수정되었어요" for the first memo of the edit watcher's list, in the
// receiving window, one at a time: "나중에" (cancel) and "정리본 재생성" (destructive when the
// note was edited by hand). Each answer removes only the memo it asked about; the next memo is
// asked about once the box has closed. A box whose window closes unanswered is shown again in the
// receiving window.
//
// One per process, owned by the window manager. GUI thread only.
class ChangedOriginalPrompter : public QObject {
    Q_OBJECT

public:
    // host: the window to show the box in now (the receiving one); null while there is none.
    ChangedOriginalPrompter(app::EditWatcher &watcher, app::ChangedOriginalPrompt::Services services,
                            std::function<QWidget *()> host, QObject *parent = nullptr);
    ~ChangedOriginalPrompter() override;

    // Shows the box for the first memo when none is shown and there is one, once its memo is
    // read (off the GUI thread).
    void present();

    // The box shown now and the memo it asks about; null / empty while none is shown.
    QMessageBox *box() const { return m_box; }
    const QString &shownId() const { return m_shownId; }
    QAbstractButton *laterButton() const { return m_later; }
    QAbstractButton *regenerateButton() const { return m_regenerate; }

private:
    void answered(QAbstractButton *button);
    void show(const QString &id, const app::ChangedOriginalPrompt::Text &text);

    app::ChangedOriginalPrompt m_prompt;
    std::function<QWidget *()> m_host;
    QPointer<QMessageBox> m_box;
    QPointer<QAbstractButton> m_later;
    QPointer<QAbstractButton> m_regenerate;
    QString m_shownId;
    bool m_reading = false; // the memo of the next box is being read
};

} // namespace quorlin::ui::window
