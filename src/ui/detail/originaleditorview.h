#pragma once

#include <QWidget>

namespace quorlin::ui::editors {
class DropIgnoringTextView;
}

namespace quorlin::ui::design {
class EditFooter;
class ErrorLine;
} // namespace quorlin::ui::design

namespace quorlin::ui::detail {

class SourceDetailModel;

// The edit of a memo's original: the title "원본 편집", the memo text editor (no file pasting),
// the save error, the hint and the footer. Saving asks the model, which may first ask whether a
// hand-edited note may be overwritten.
//
// Threads: GUI thread only. The model must outlive the view.
class OriginalEditorView : public QWidget {
    Q_OBJECT

public:
    static inline const QString titleText = QStringLiteral("원본 편집");
    static inline const QString hintText =
        QStringLiteral("저장하면 AI가 정리본을 다시 만들고 검색에도 반영해요.");
    static inline const QString footerHint = QStringLiteral("저장하면 정리본을 새로 만들어요.");

    explicit OriginalEditorView(SourceDetailModel &model, QWidget *parent = nullptr);

    editors::DropIgnoringTextView *editor() const { return m_editor; }
    design::EditFooter *footer() const { return m_footer; }
    design::ErrorLine *errorLine() const { return m_error; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();

    SourceDetailModel &m_model;
    editors::DropIgnoringTextView *m_editor;
    design::ErrorLine *m_error;
    design::EditFooter *m_footer;
};

} // namespace quorlin::ui::detail
