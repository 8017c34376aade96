#pragma once

#include "ui/design/theme/apptheme.h"

#include <QString>
#include <QWidget>

namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinButton;
} // namespace quorlin::ui::design
namespace quorlin::ui::editors {
class MarkdownTextView;
}

namespace quorlin::ui::detail {

// The rounded card of the memo page (radius 11, 1-point hairline stroke) over a surface colour.
class DetailCard : public QWidget {
    Q_OBJECT

public:
    explicit DetailCard(design::AdaptiveColor fill, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    design::AdaptiveColor m_fill;
};

// A block's label: 11.5 points, label weight, tertiary.
design::PaddedLabel *blockLabel(const QString &text);
// A wrapping text of size points in weight and color.
design::PaddedLabel *wrappingText(const QString &text, qreal size, QFont::Weight weight, design::AdaptiveColor color);
// A text-style button tinted in the primary text colour.
design::QuorlinButton *textButton(const QString &text, qreal size);
// A read-only text block: Markdown rendered, or the text as is in the secondary colour.
editors::MarkdownTextView *readingView(const QString &text, qreal size, qreal lineHeight, bool markdown,
                                       const QString &dataRoot = {});
// Whether a memo text is past what the editors take (RichMemoEditor::largestEditableLength): it
// is read, searched and copied on the page, not edited.
bool tooLongToEdit(const QString &text);
// The tags as chips in a wrapping row (spacing 6, line spacing 6).
QWidget *tagRow(const QStringList &tags);

} // namespace quorlin::ui::detail
