#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "ui/editors/inlinerenamefield.h"

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quorlin::platform {
class DelayedCalls;
}
namespace quorlin::ui::design {
class PageAppearance;
class PaddedLabel;
class QuorlinIconButton;
class QuorlinSegmentedControl;
} // namespace quorlin::ui::design
namespace quorlin::ui::editors {
class CopyToast;
class LongTextReader;
class MarkdownEditorLink;
class MarkdownTextView;
class RichMemoEditor;
class RichMemoFormatState;
} // namespace quorlin::ui::editors

namespace quorlin::ui::detail {

class MemoSaveStatus;
class SourceDetailAlerts;
class SourceDetailModel;

// The page of one memo, over its SourceDetailModel: the back button, the title (renamed in place
// by a click) with the metadata line and the "더 보기" menu, the tab control ("원본"/"메모",
// "정리본"), and the body: the main card of the selected tab (the note with its tags, caption and
// history or a status block; the original pane; a written memo's rich editor) beside the 260-wide
// "AI 정리" column on a page 880 or more wide, or above the summary card (original tab only) on a
// narrower one. The summary column's folding is one stored preference ("noteSummaryCollapsed")
// followed by every open page.
//
// The view takes over the model; the model appears when the page is shown and leaves when it is
// hidden or destroyed.
//
// Threads: GUI thread only.
class SourceDetailView : public QWidget {
    Q_OBJECT

public:
    struct Services {
        std::function<void()> back;
        // "위키에 넣기…": opens the promotion sheet for the memo (after the page saved it).
        std::function<void(QWidget *page)> promote;
        // Starts watching a captured original opened in another application.
        std::function<void(const QString &sourceId, const QString &path)> trackEdit;
        // Opens an address with the desktop's handler; none: QDesktopServices.
        std::function<void(const QUrl &)> openUrl;
        // The pane's find scope for the memo editor.
        QString findScope;
    };

    static constexpr int wideThreshold = 880;
    static constexpr int summaryWidth = 260;
    static constexpr int wideColumnWidth = 1060;
    static constexpr int narrowColumnWidth = 780;
    static inline const QString summaryCollapsedKey = QStringLiteral("noteSummaryCollapsed");

    SourceDetailView(std::unique_ptr<SourceDetailModel> model, QString backLabel, Services services,
                     platform::DelayedCalls *delayedCalls = nullptr, QWidget *parent = nullptr);
    ~SourceDetailView() override;

    SourceDetailModel &model() const { return *m_model; }

    // Where the memo's original can be opened: its page address (http or https), else a file
    // memo's file under the data root; none otherwise.
    std::optional<QUrl> originalUrl() const;
    // Opens url: an http or https address as it is; a file only when it lies inside the data
    // root, after making it writable and starting to watch it. Anything else opens nothing.
    void openOriginal(const QUrl &url);
    // Puts text on the clipboard and shows "복사되었어요".
    void copy(const QString &text);

    // Widgets the tests look at.
    bool isWide() const { return m_wide; }
    static bool summaryCollapsed();
    static void setSummaryCollapsed(bool collapsed);
    QWidget *column() const { return m_column; }
    QWidget *mainCard() const { return m_mainCard; }
    QWidget *summaryCard() const { return m_summaryCard; }
    QWidget *unfoldButton() const;
    QWidget *foldButton() const { return m_foldButton; }
    QLabel *titleLabel() const { return m_title; }
    editors::InlineRenameField *renameField() const { return m_renameField; }
    // The metadata line's shown texts in order (application, host, date, marks, "원문 열기").
    QStringList metadataTexts() const;
    QAbstractButton *pageLinkButton() const { return m_pageLink; }
    design::QuorlinSegmentedControl *tabs() const { return m_tabs; }
    design::QuorlinIconButton *moreButton() const { return m_more; }
    // The "더 보기" menu's items as (text, enabled), dividers as empty texts.
    QList<std::pair<QString, bool>> moreMenuItems() const;
    void triggerMoreMenuItem(const QString &text);
    // The note view of the note tab, or null.
    editors::MarkdownTextView *noteView() const { return m_noteView; }
    int droppedNoteLines() const { return m_droppedLines; }
    // The content of the main card's scroll area (note tab or original pane), or null.
    QWidget *cardContent() const { return m_cardContent; }
    // A written memo's rich editor, or null; a memo longer than the editor takes shows in the
    // read-only reader instead (with a notice above it).
    editors::RichMemoEditor *memoEditor() const { return m_memoEditor; }
    editors::LongTextReader *memoReader() const { return m_memoReader; }
    QLabel *memoSaveStatus() const;
    // "다시 시도" beside a failed save's label, or null without the editor.
    QAbstractButton *memoSaveRetry() const;
    editors::CopyToast *toast() const { return m_toast.get(); }
    void beginRename();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader(QVBoxLayout *column, const QString &backLabel);
    void buildMemoEditor();
    void sync();
    void arrange();
    void rebuildCardContent();
    QWidget *buildNoteTab();
    QWidget *buildNoteStatus();
    void rebuildSummary();
    QString cardKey() const;
    QString summaryKey() const;
    void openMoreMenu();
    void finishRename(const std::optional<QString> &text);
    void openUrl(const QUrl &url);

    std::unique_ptr<SourceDetailModel> m_model;
    design::PageAppearance *m_appearance = nullptr; // owned by the page
    Services m_services;
    QWidget *m_column;
    QLabel *m_title = nullptr;
    QWidget *m_titleRow = nullptr;
    QPointer<editors::InlineRenameField> m_renameField;
    QWidget *m_metadata = nullptr;
    QWidget *m_editedMark = nullptr;
    QAbstractButton *m_pageLink = nullptr;
    design::QuorlinIconButton *m_more = nullptr;
    design::QuorlinSegmentedControl *m_tabs;
    QBoxLayout *m_body;
    QWidget *m_mainCard;
    QScrollArea *m_cardScroll;
    QWidget *m_cardContent = nullptr;
    editors::MarkdownTextView *m_noteView = nullptr;
    int m_droppedLines = 0;
    QWidget *m_memoCard = nullptr;
    editors::RichMemoEditor *m_memoEditor = nullptr;
    editors::LongTextReader *m_memoReader = nullptr;
    MemoSaveStatus *m_saveStatus = nullptr;
    std::shared_ptr<editors::MarkdownEditorLink> m_link;
    editors::RichMemoFormatState *m_format = nullptr;
    QScrollArea *m_summaryScroll;
    QWidget *m_summaryCard;
    QVBoxLayout *m_summaryColumn;
    QVBoxLayout *m_summaryHolder;
    QWidget *m_foldButton = nullptr;
    design::QuorlinIconButton *m_unfold;
    SourceDetailAlerts *m_alerts;
    std::unique_ptr<editors::CopyToast> m_toast;
    bool m_wide = false;
    bool m_arranged = false;
    bool m_showFullContent = false;
    QString m_cardKey;
    QString m_summaryKey;
};

} // namespace quorlin::ui::detail
