#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace quorlin::ui::detail {

class SourceDetailModel;

// The original tab of a captured memo: the block of its type (the selected text folded at 2000
// characters, the screenshot with its recognised text, an image file's preview or a document's
// text, a voice memo's transcript), the user's own note, and the "출처" card with the window
// title and the processing state. Rebuilt by the page whenever what it shows changes; it keeps
// no state of its own (the unfolding belongs to the page).
//
// Threads: GUI thread only. The model must outlive the pane.
class OriginalPane : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const QString &text)> copy;
        // Opens a captured file (absolute path) in its default application.
        std::function<void(const QString &path)> openFile;
        std::function<void()> toggleFullContent;
    };

    static constexpr int foldLength = 2000; // user-perceived characters
    static inline const QString previewTooltip = QStringLiteral(
        "클릭하면 원본이 편집 가능한 상태로 열려요. 수정 후 저장하면 정리본을 다시 만들지 물어봐요.");

    // User-perceived characters (grapheme clusters) of text.
    static qsizetype characterCount(const QString &text);
    // The text shown for an original: whole, or its first 2000 characters and "…".
    static QString foldedText(const QString &text, bool showFull);
    // The same for a text of count characters (counting a long text once is what costs).
    static QString foldedText(const QString &text, qsizetype count, bool showFull);
    // The unfold button's label; none when the text is short enough to show whole.
    static std::optional<QString> showMoreLabel(const QString &text, bool showFull);
    static std::optional<QString> showMoreLabel(qsizetype count, bool showFull);
    // Height of the reader an unfolded original longer than the editors take is shown in.
    static constexpr int hugeReaderHeight = 560;
    // The "상태" row's value; none for a completed memo.
    static std::optional<QString> processingStateText(const SourceDetailModel &model);

    OriginalPane(SourceDetailModel &model, bool showFullContent, Actions actions, QWidget *parent = nullptr);

private:
    void addTextBlock(const QString &label, const QString &text, bool markdown,
                      const QString &copyText, bool editable);
    void addTextBlock(const QString &label, QWidget *body, const QString &copyText, bool editable);
    void addOriginalTextBlock();
    void addImage(const QString &label, const QString &path, bool sayWhenUnreadable);
    void addProvenanceCard();

    SourceDetailModel &m_model;
    bool m_showFull;
    Actions m_actions;
    QVBoxLayout *m_column;
};

} // namespace quorlin::ui::detail
