#include "ui/detail/noteeditorview.h"

#include "ui/design/apptheme.h"
#include "ui/design/paddedlabel.h"
#include "app/shortcutcatalogue.h"
#include "ui/design/editfooter.h"
#include "ui/detail/sourcedetailmodel.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quorlin::ui::detail {

using design::EditFooter;
using design::EditorFrame;
using design::ErrorLine;
using design::AppTheme;
using design::PaddedLabel;

NoteEditorView::NoteEditorView(SourceDetailModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new PaddedLabel(hintText, PaddedLabel::oneLine(11, QFont::Normal, AppTheme::textSecondary)));

    m_editor = new QPlainTextEdit;
    m_editor->setAccessibleName(QStringLiteral("정리본 편집"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(13);
    m_editor->setFont(mono);
    m_editor->setPlainText(m_model.draft());
    column->addWidget(new EditorFrame(m_editor, 320), 1);

    m_error = new ErrorLine(11);
    column->addWidget(m_error);

    m_footer = new EditFooter(footerHint, app::ShortcutCatalogue::save().sequence(), this);
    column->addWidget(m_footer);

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { m_model.setDraft(m_editor->toPlainText()); });
    connect(m_footer, &EditFooter::cancelRequested, &m_model, &SourceDetailModel::cancelEditing);
    connect(m_footer, &EditFooter::saveRequested, &m_model, &SourceDetailModel::saveEdit);
    connect(&m_model, &SourceDetailModel::changed, this, &NoteEditorView::sync);
    sync();
}

void NoteEditorView::sync()
{
    // A draft set by the model (a kept edit brought back) replaces the editor's text.
    if (m_editor->toPlainText() != m_model.draft())
        m_editor->setPlainText(m_model.draft());
    m_error->setError(m_model.saveError());
    m_footer->setSaveEnabled(m_model.canSaveEdit());
}

} // namespace quorlin::ui::detail
