/*
 * Ties a Markdown draft editor to the model in both directions. Typing goes to setDraft(), the
 * footer's buttons go straight to the model's cancel and save, and the model's changed signal runs
 * sync(), which hands draft, error and save permission back to the editor.
 */
#include "ui/detail/noteeditorview.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/containers/editfooter.h"
#include "ui/detail/sourcedetailmodel.h"

#include <QVBoxLayout>

namespace quorlin::ui::detail {

using design::EditFooter;
using design::AppTheme;
using design::PaddedLabel;

NoteEditorView::NoteEditorView(SourceDetailModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new PaddedLabel(hintText, PaddedLabel::oneLine(11, QFont::Normal, AppTheme::textSecondary)));

    m_draft = new editors::MarkdownDraftEditor({QStringLiteral("정리본 편집"), 13, 320, footerHint}, m_model.draft());
    // The stretch gives the editor the spare height, leaving the hint at its natural size.
    column->addWidget(m_draft, 1);

    connect(m_draft, &editors::MarkdownDraftEditor::draftEdited, &m_model, &SourceDetailModel::setDraft);
    connect(m_draft->footer(), &EditFooter::cancelRequested, &m_model, &SourceDetailModel::cancelEditing);
    connect(m_draft->footer(), &EditFooter::saveRequested, &m_model, &SourceDetailModel::saveEdit);
    connect(&m_model, &SourceDetailModel::changed, this, &NoteEditorView::sync);
    // The editor was built with the draft alone; this first call brings the save error and the
    // save permission without waiting for a change.
    sync();
}

void NoteEditorView::sync()
{
    m_draft->setState(m_model.draft(), m_model.saveError(), m_model.canSaveEdit());
}

} // namespace quorlin::ui::detail
