/*
 * Edits the model's draft of the original as plain text. The editor reports its text to the model
 * as it changes, and sync() brings the draft, the error and the save permission back after a model
 * change. Before a save the syllable being composed is committed, so that order must stay.
 */
#include "ui/detail/originaleditorview.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/labels/paddedlabel.h"
#include "app/shortcutcatalogue.h"
#include "ui/design/containers/editfooter.h"
#include "ui/detail/sourcedetailmodel.h"
#include "ui/editors/dropignoringtextview.h"

#include <QVBoxLayout>

namespace quorlin::ui::detail {

using design::EditFooter;
using design::EditorFrame;
using design::ErrorLine;
using design::AppTheme;
using design::PaddedLabel;

OriginalEditorView::OriginalEditorView(SourceDetailModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new PaddedLabel(titleText, PaddedLabel::oneLine(11.5, AppTheme::labelWeight, AppTheme::textTertiary)));

    m_editor = new editors::DropIgnoringTextView;
    m_editor->setAccessibleName(titleText);
    m_editor->setAcceptRichText(false);
    m_editor->setFont(design::designFont(14));
    // Filled before composedTextChanged is connected below, so the first text is not reported back
    // to the model as an edit.
    m_editor->setPlainText(m_model.originalDraft());
    // No file pasting: files pasted here paste as their text.
    m_editor->setPasteFilesHandler({});
    column->addWidget(new EditorFrame(m_editor, 240), 1);

    m_error = new ErrorLine(11);
    column->addWidget(m_error);
    column->addWidget(new PaddedLabel(hintText, PaddedLabel::oneLine(11, QFont::Normal, AppTheme::textTertiary)));

    m_footer = new EditFooter(footerHint, app::ShortcutCatalogue::save().sequence(), this);
    column->addWidget(m_footer);

    // The draft receives composedText(), the same form that sync() compares it with; two different
    // forms would make sync() replace the text while the user types.
    connect(m_editor, &editors::DropIgnoringTextView::composedTextChanged, this,
            [this] { m_model.setOriginalDraft(m_editor->composedText()); });
    connect(m_footer, &EditFooter::cancelRequested, &m_model, &SourceDetailModel::cancelEditingOriginal);
    connect(m_footer, &EditFooter::saveRequested, this, [this] {
        // A syllable still being composed is part of what the user saves.
        m_editor->commitPreedit();
        m_model.saveOriginalEdit();
    });
    connect(&m_model, &SourceDetailModel::changed, this, &OriginalEditorView::sync);
    sync();
}

void OriginalEditorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Takes the keyboard on being shown, so typing can start without a click.
    m_editor->setFocus(Qt::OtherFocusReason);
}

void OriginalEditorView::sync()
{
    // The text is replaced only when it differs, because setPlainText() drops the cursor position
    // and the undo history. After ordinary typing both sides agree and the editor is left alone.
    if (m_editor->composedText() != m_model.originalDraft())
        m_editor->setPlainText(m_model.originalDraft());
    m_error->setError(m_model.originalSaveError());
    m_footer->setSaveEnabled(m_model.canSaveOriginal());
}

} // namespace quorlin::ui::detail
