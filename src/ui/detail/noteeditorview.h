#pragma once

#include <QWidget>

#include "ui/editors/markdowndrafteditor.h"

namespace quorlin::ui::detail {

class SourceDetailModel;

// The polish edit of a memo's AI note: the hint, a plain Markdown editor in the fixed-pitch
// font, the save error and the footer. It shows and changes only the model's draft; saving and
// cancelling are the model's.
//
// Threads: GUI thread only. The model must outlive the view.
class NoteEditorView : public QWidget {
    Q_OBJECT

public:
    static inline const QString hintText =
        QStringLiteral("고급: 표현만 다듬기 — 내용을 바꾸려면 원본을 수정하세요.");
    static inline const QString footerHint =
        QStringLiteral("표현만 다듬는 편집이에요. 저장하면 ‘직접 편집’으로 표시돼요.");

    explicit NoteEditorView(SourceDetailModel &model, QWidget *parent = nullptr);

    QPlainTextEdit *editor() const { return m_draft->editor(); }
    design::EditFooter *footer() const { return m_draft->footer(); }
    design::ErrorLine *errorLine() const { return m_draft->errorLine(); }

private:
    void sync();

    SourceDetailModel &m_model;
    editors::MarkdownDraftEditor *m_draft;
};

} // namespace quorlin::ui::detail
