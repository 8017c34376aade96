/*
 * Lays out one row of plus symbol, caption and framed line edit, and ties the field to the model
 * in one direction. The field starts from the title the model holds for the key; after that, each
 * edit by the user goes back under the same key. Nothing here listens for title changes made
 * elsewhere.
 */
#include "ui/wiki/newwikinameeditor.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/symbolview.h"
#include "ui/wiki/newwikinamefieldbox.h"
#include "ui/wiki/wikipromotionsheetmodel.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace quorlin::ui::wiki {

using design::AppTheme;

NewWikiNameEditor::NewWikiNameEditor(WikiPromotionSheetModel &model, const QString &key,
                                     QWidget *parent)
    : QWidget(parent), m_key(key)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new design::SymbolView(QStringLiteral("plus.circle.fill"), 12,
                                          {AppTheme::accent(), AppTheme::accent()}));
    auto *label = new design::PaddedLabel(caption, design::PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary));
    // The label's own size hint becomes its minimum, so a narrow row takes width from the field
    // and not from the caption.
    label->setMinimumWidth(label->sizeHint().width());
    row->addWidget(label);

    auto *box = new NewWikiNameFieldBox;
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(8, 4, 8, 4);
    boxRow->setSpacing(4);
    m_field = new QLineEdit(model.choices().newTitle(key));
    m_field->setFrame(false);
    m_field->setPlaceholderText(placeholder);
    m_field->setFont(design::designFont(12.5, AppTheme::emphasisWeight));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_field->setAccessibleName(placeholder);
    boxRow->addWidget(m_field, 1);
    boxRow->addWidget(new design::SymbolView(QStringLiteral("pencil"), 10, AppTheme::textTertiary));
    row->addWidget(box, 1);

    // textEdited fires for the user's edits but not for setText(), so filling the field in code
    // would not reach the model. The model is also the connection's context: should it go first,
    // the lambda's reference is never used again.
    connect(m_field, &QLineEdit::textEdited, &model,
            [&model, key](const QString &text) { model.setNewTitle(key, text); });
}

} // namespace quorlin::ui::wiki
