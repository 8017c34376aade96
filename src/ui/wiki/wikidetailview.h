#pragma once

#include "storage/source.h"
#include "storage/wiki.h"
#include "ui/editors/markdowndrafteditor.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quorlin::platform {
class DelayedCalls;
}
namespace quorlin::ui::design {
class PageAppearance;
class PaddedLabel;
class QuorlinButton;
class QuorlinIconButton;
class RevisionTimeline;
} // namespace quorlin::ui::design
namespace quorlin::ui::editors {
class CopyToast;
}

namespace quorlin::ui::wiki {

class WikiPageModel;

// The screen of one wiki page, over its WikiPageModel: one reading column at most 720 points
// wide in a scroll view, with the back button, the eyebrow, the title ("정리 중" while the page
// is unfinished), the lead, the toolbar and status line, then either the hand editor or the
// contents box, the numbered sections (or a placeholder), the member memos, the related pages
// and the revision history. The two questions (rebuild, delete a version) and the page toast
// belong to it as well.
//
// The view takes over the model; it appears when shown and leaves when hidden or destroyed.
//
// Threads: GUI thread only.
class WikiDetailView : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> back;
        std::function<void(const storage::Wiki &)> openWiki;
        std::function<void(const storage::Source &)> openSource;
    };

    static constexpr int columnWidth = 720;

    WikiDetailView(std::unique_ptr<WikiPageModel> model, QString backLabel, Actions actions,
                   platform::DelayedCalls *delayedCalls = nullptr, QWidget *parent = nullptr);
    ~WikiDetailView() override;

    WikiPageModel &model() const { return *m_model; }
    // Widgets the tests look at.
    QWidget *column() const { return m_column; }
    QLabel *titleLabel() const { return m_title; }
    design::PaddedLabel *summaryLabel() const { return m_summary; }
    design::QuorlinButton *editButton() const { return m_edit; }
    design::QuorlinIconButton *moreButton() const { return m_more; }
    QPlainTextEdit *editor() const { return m_draft ? m_draft->editor() : nullptr; }
    design::EditFooter *editorFooter() const { return m_draft ? m_draft->footer() : nullptr; }
    design::ErrorLine *editorError() const { return m_draft ? m_draft->errorLine() : nullptr; }
    QLabel *statusLabel() const { return m_statusText; }
    design::RevisionTimeline *timeline() const { return m_timeline; }
    QMessageBox *rebuildBox() const { return m_rebuildBox; }
    QMessageBox *deleteBox() const { return m_deleteBox; }
    editors::CopyToast *toast() const { return m_toast.get(); }
    // The "더 보기" menu's item texts, dividers as empty texts.
    QStringList moreMenuTexts() const;
    // The widget standing where the sections would be (placeholder or body), or null.
    QWidget *bodyBlock() const { return m_bodyBlock; }

protected:

private:
    void sync();
    void rebuildLower();
    void syncEditor();
    void syncQuestions();
    void openMoreMenu();
    QWidget *makePlaceholder();

    std::unique_ptr<WikiPageModel> m_model;
    design::PageAppearance *m_appearance = nullptr; // owned by the page
    Actions m_actions;
    QScrollArea *m_scroll;
    QWidget *m_column;
    QLabel *m_title;
    QWidget *m_unfinished;
    QLabel *m_lead;
    design::PaddedLabel *m_eyebrow;
    design::PaddedLabel *m_summary;
    design::QuorlinButton *m_edit;
    design::QuorlinIconButton *m_more;
    QWidget *m_statusLine;
    QWidget *m_statusSpinner;
    QWidget *m_statusSymbol;
    QLabel *m_statusText;
    QVBoxLayout *m_lowerLayout;
    QWidget *m_lower = nullptr;
    QWidget *m_bodyBlock = nullptr;
    editors::MarkdownDraftEditor *m_draft = nullptr;
    design::RevisionTimeline *m_timeline = nullptr;
    QPointer<QMessageBox> m_rebuildBox;
    QPointer<QMessageBox> m_deleteBox;
    std::unique_ptr<editors::CopyToast> m_toast;
    QString m_lowerKey;
};

} // namespace quorlin::ui::wiki
