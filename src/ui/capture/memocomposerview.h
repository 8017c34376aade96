#pragma once

#include "storage/sourcerepository.h"
#include "ui/capture/composerdropoverlay.h"
#include "ui/capture/memocomposermodel.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;

namespace quorlin::ui::design {
class FlowLayout;
class PaddedLabel;
class QuorlinButton;
class QuorlinDialogFooter;
class QuorlinDialogShell;
}
namespace quorlin::ui::editors {
class DropIgnoringTextView;
class MarkdownEditorLink;
class RichMemoEditor;
class RichMemoFormatState;
class RichMemoToolbar;
}

namespace quorlin::ui::captureui {

// The memo composer in its two frames. The popup (quick note) is a dialog shell "빠른 메모" with
// the shared column and a footer (hint or save error, "닫기", "저장"). The tab is a page like a
// memo's before it exists: "새 메모", "아직 저장 전이에요" with "저장", the disabled
// "메모"/"정리본" switch, then the editor card (toolbar slot, rule, the shared column) and, from
// 880 px wide, the 260 px "AI 정리" panel; the page is at most 1060 px wide then, else 780.
//
// The shared column: the quote block (badge, source line, "지우기", the quote scrolling inside
// 1–96 px), the editor, and the attachment chips in a wrapping flow. Files dropped anywhere on
// the composer are attached; while a drop hovers, a click-through overlay says
// "놓으면 메모로 저장돼요" (never for the program's own drags).
//
// The editors: the popup writes plain text in a DropIgnoringTextView; the tab writes Markdown in
// a RichMemoEditor, with its RichMemoToolbar in the toolbar slot above the rule, the two sharing
// one MarkdownEditorLink and one RichMemoFormatState. editor() is the text view in both, so
// placeholder, focus, pasted files and the save's commit of a composition are shared; only the
// binding of the note text differs (the rich editor ignores its own value coming back).
//
// GUI thread only.
class MemoComposerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int wideWidth = 880;
    static constexpr int widePageWidth = 1060;
    static constexpr int narrowPageWidth = 780;
    static constexpr int sidePanelWidth = 260;
    static constexpr int quoteMaximumHeight = 96;

    // Keeps a copy of repository for the model (setup.repository is set here). The draft is
    // read when the composer is first shown.
    MemoComposerView(const storage::SourceRepository &repository,
                     MemoComposerModel::Setup setup, QWidget *parent = nullptr);
    ~MemoComposerView() override;

    // The quote's source: application (even empty), window title (unless empty) and the
    // number of characters with "자", joined by " · ".
    static QString quoteSourceLine(const quorlin::capture::CapturedText &quote);
    // The visible height of a quote whose text is measured height high.
    static int visibleQuoteHeight(int measured);

    MemoComposerModel &model() const { return *m_model; }
    // The text view the user writes in: the plain one, or the rich editor's.
    editors::DropIgnoringTextView *editor() const { return m_editor; }
    // The tab's rich editor and its toolbar; null in the popup.
    editors::RichMemoEditor *richEditor() const { return m_richEditor; }
    editors::RichMemoToolbar *toolbar() const { return m_toolbar; }
    QWidget *toolbarSlot() const { return m_toolbarSlot; }
    QWidget *page() const { return m_page; }
    QWidget *sidePanel() const { return m_sidePanel; }
    QWidget *quoteBlock() const { return m_quoteBlock; }
    QScrollArea *quoteScroll() const { return m_quoteScroll; }
    QWidget *attachmentSection() const { return m_attachmentSection; }
    QList<QWidget *> chips() const;
    design::QuorlinButton *saveButton() const { return m_save; }
    design::QuorlinDialogFooter *footer() const { return m_footer; }
    ComposerDropOverlay *dropOverlay() const { return m_overlay; }
    QMessageBox *discardConfirmation() const { return m_confirm; }

    // The find-in-pane scope of the pane showing the tab; nothing in the popup.
    void setFindScope(const QString &scope);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Sets m_editor and returns the widget the column shows for it.
    QWidget *makePlainEditor();
    QWidget *makeRichEditor();
    QWidget *makeColumn(QWidget *editor);
    QWidget *makeQuoteBlock();
    void buildPopup(QWidget *column);
    void buildTab(QWidget *column);
    QWidget *makeSidePanel();
    void showQuote();
    void showAttachments();
    void showSaveState();
    void showDiscardConfirm();
    void fitQuoteHeight();
    void applyWidth();

    storage::SourceRepository m_repository;
    std::unique_ptr<MemoComposerModel> m_model;
    bool m_restored = false;
    editors::DropIgnoringTextView *m_editor = nullptr;
    editors::RichMemoEditor *m_richEditor = nullptr;
    editors::RichMemoToolbar *m_toolbar = nullptr;
    std::shared_ptr<editors::MarkdownEditorLink> m_link;
    editors::RichMemoFormatState *m_formatState = nullptr;
    QWidget *m_page = nullptr;
    QWidget *m_toolbarSlot = nullptr;
    QWidget *m_sidePanel = nullptr;
    QWidget *m_quoteBlock = nullptr;
    QScrollArea *m_quoteScroll = nullptr;
    QLabel *m_quoteText = nullptr;
    QWidget *m_attachmentSection = nullptr;
    design::FlowLayout *m_chips = nullptr;
    design::QuorlinButton *m_save = nullptr;
    design::QuorlinDialogFooter *m_footer = nullptr;
    ComposerDropOverlay *m_overlay = nullptr;
    QPointer<QMessageBox> m_confirm;
};

} // namespace quorlin::ui::captureui
