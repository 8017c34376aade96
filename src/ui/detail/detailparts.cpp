/*
 * Builds the small pieces of a detail page: a painted card, labels, a text button, a reading view
 * and a row of tags. The builder functions return new widgets without a parent, so the caller has
 * to place them in a layout or delete them. The card resolves its adaptive colours on each paint
 * and is repainted through followTheme, while the labels and button receive theirs as adaptive
 * tokens.
 */
#include "ui/detail/detailparts.h"

#include "ui/design/containers/flowlayout.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/editors/markdowntextview.h"
#include "ui/editors/richmemoeditor.h"

#include <QPainter>

namespace quorlin::ui::detail {

using design::AppTheme;
using design::PaddedLabel;

DetailCard::DetailCard(design::AdaptiveColor fill, QWidget *parent) : QWidget(parent), m_fill(fill)
{
    design::followTheme(this);
}

void DetailCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::hairline.current(), 1));
    painter.setBrush(m_fill.current());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
}

PaddedLabel *blockLabel(const QString &text)
{
    return new PaddedLabel(text, PaddedLabel::oneLine(11.5, AppTheme::labelWeight, AppTheme::textTertiary));
}

PaddedLabel *wrappingText(const QString &text, qreal size, QFont::Weight weight, design::AdaptiveColor color)
{
    // Starts from the one-line look so both kinds of label share its settings, then lifts only the
    // single-line limit.
    PaddedLabel::Look look = PaddedLabel::oneLine(size, weight, color);
    look.singleLine = false;
    return new PaddedLabel(text, look);
}

design::QuorlinButton *textButton(const QString &text, qreal size)
{
    return new design::QuorlinButton(text, design::QuorlinButtonStyle::text(size, AppTheme::textPrimary));
}

editors::MarkdownTextView *readingView(const QString &text, qreal size, qreal lineHeight, bool markdown,
                                       const QString &dataRoot)
{
    auto *view = new editors::MarkdownTextView(dataRoot);
    editors::MarkdownTextView::Content content;
    content.text = text;
    content.bodySize = size;
    content.lineHeightMultiple = lineHeight;
    content.plain = !markdown;
    // The view takes a plain colour, resolved here for the scheme in force at this call.
    content.textColor = AppTheme::textSecondary.current();
    view->setContent(content);
    return view;
}

bool tooLongToEdit(const QString &text)
{
    // size() counts UTF-16 units, so an emoji outside the basic plane counts as two; a text
    // exactly at the limit is still editable.
    return text.size() > editors::RichMemoEditor::largestEditableLength;
}

QWidget *tagRow(const QStringList &tags)
{
    auto *row = new QWidget;
    // Passing row makes this its layout, so the chips added below become children of row and are
    // deleted with it.
    auto *flow = new design::FlowLayout(6, 6, row);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &tag : tags)
        flow->addWidget(new design::QuorlinTagChip(tag, 12));
    return row;
}

} // namespace quorlin::ui::detail
