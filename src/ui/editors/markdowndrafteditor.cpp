#include "ui/editors/markdowndrafteditor.h"

#include "app/shortcutcatalogue.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/containers/editfooter.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quorlin::ui::editors {

MarkdownDraftEditor::MarkdownDraftEditor(const Look &look, const QString &draft, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_editor = new QPlainTextEdit;
    m_editor->setAccessibleName(look.accessibleName);
    // The design's text font: a fixed-pitch face gives each Korean syllable a Latin cell pair
    // and spreads Korean text wide, and Markdown reads well without one.
    m_editor->setFont(design::designFont(look.pointSize));
    m_editor->setPlainText(draft);
    column->addWidget(new design::EditorFrame(m_editor, look.minimumHeight), 1);

    m_error = new design::ErrorLine(11);
    column->addWidget(m_error);

    m_footer = new design::EditFooter(look.footerHint, app::ShortcutCatalogue::save().sequence(), this);
    column->addWidget(m_footer);

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { Q_EMIT draftEdited(m_editor->toPlainText()); });
}

void MarkdownDraftEditor::setState(const QString &draft, const std::optional<QString> &error, bool canSave)
{
    if (m_editor->toPlainText() != draft)
        m_editor->setPlainText(draft);
    m_error->setError(error);
    m_footer->setSaveEnabled(canSave);
}

} // namespace quorlin::ui::editors
