#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;

namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinButton;
} // namespace quorlin::ui::design

namespace quorlin::ui::wiki {

// The small prompt for a folder name: the title ("새 폴더" or "폴더 이름 바꾸기"), a field with
// the placeholder "폴더 이름", "확인" (disabled while the name is blank after trimming spaces and
// tabs) and "취소". "확인" hands the typed text to commit, which calls closes(true) to close the
// prompt once the name is written; a refused name or a failed write keeps it open.
//
// Threads: GUI thread only.
class WikiFolderPrompt : public QDialog {
    Q_OBJECT

public:
    // closes may be called later, also after the prompt is gone.
    using Commit = std::function<void(const QString &typed, std::function<void(bool closes)> closes)>;

    WikiFolderPrompt(const QString &title, const QString &name, Commit commit, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    design::QuorlinButton *confirmButton() const { return m_confirm; }
    design::QuorlinButton *cancelButton() const { return m_cancel; }
    // Why the last name was refused; empty while there is none.
    design::PaddedLabel *problemLabel() const { return m_problem; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void confirm();

    Commit m_commit;
    QLineEdit *m_name = nullptr;
    design::PaddedLabel *m_problem = nullptr;
    design::QuorlinButton *m_confirm = nullptr;
    design::QuorlinButton *m_cancel = nullptr;
};

} // namespace quorlin::ui::wiki
