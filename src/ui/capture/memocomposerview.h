#pragma once

#include "capture/memocomposermodel.h"
#include "storage/sourcerepository.h"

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
}

namespace quorlin::ui::captureui {

class ComposerDropOverlay;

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
// Editor seam: makeTabEditor() makes the tab's editor and toolbarSlot() is the empty area
// above the rule where the tab's format toolbar goes; the rich editor replaces the first and
// fills the second. Both chromes bind the editor through editor()'s DropIgnoringTextView.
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
                     quorlin::capture::MemoComposerModel::Setup setup, QWidget *parent = nullptr);
    ~MemoComposerView() override;

    // The quote's source: application (even empty), window title (unless empty) and the
    // number of characters with "자", joined by " · ".
    static QString quoteSourceLine(const quorlin::capture::CapturedText &quote);
    // The visible height of a quote whose text is measured height high.
    static int visibleQuoteHeight(int measured);

    quorlin::capture::MemoComposerModel &model() const { return *m_model; }
    editors::DropIgnoringTextView *editor() const { return m_editor; }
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

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeColumn(editors::DropIgnoringTextView *editor);
    QWidget *makeQuoteBlock();
    void buildPopup(QWidget *column);
    void buildTab(QWidget *column);
    // The tab's editor: the plain view until the rich editor takes this place.
    editors::DropIgnoringTextView *makeTabEditor();
    QWidget *makeSidePanel();
    void showQuote();
    void showAttachments();
    void showSaveState();
    void showDiscardConfirm();
    void fitQuoteHeight();
    void applyWidth();

    storage::SourceRepository m_repository;
    std::unique_ptr<quorlin::capture::MemoComposerModel> m_model;
    bool m_restored = false;
    editors::DropIgnoringTextView *m_editor = nullptr;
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

// The drop highlight over the whole composer; it never takes a click.
class ComposerDropOverlay : public QWidget {
    Q_OBJECT

public:
    static inline const QString text = QStringLiteral("놓으면 메모로 저장돼요");
    explicit ComposerDropOverlay(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::captureui
