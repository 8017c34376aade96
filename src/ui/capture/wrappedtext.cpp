#include "ui/capture/wrappedtext.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/theme/themedwidgets.h"

#include <QLabel>

namespace quorlin::ui::captureui {

// lineHeight: the distance between lines in pixels; 0 keeps the font's own.
WrappedText::WrappedText(const QString &text, qreal size, design::AdaptiveColor color, qreal lineHeight)
    : m_color(color)
{
    if (lineHeight > 0) {
        // Rich text only for the line height: the text itself is escaped and kept as typed.
        setTextFormat(Qt::RichText);
        setText(QStringLiteral("<div style=\"white-space: pre-wrap; line-height: %1px\">%2</div>")
                    .arg(lineHeight)
                    .arg(text.toHtmlEscaped()));
    } else {
        setTextFormat(Qt::PlainText);
        setText(text);
    }
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFont(design::designFont(size));
    design::followTheme(this);
}

void WrappedText::paintEvent(QPaintEvent *event)
{
    const QColor color = m_color.current();
    if (palette().color(QPalette::WindowText) != color) {
        QPalette themed = palette();
        themed.setColor(QPalette::WindowText, color);
        setPalette(themed);
    }
    QLabel::paintEvent(event);
}

} // namespace quorlin::ui::captureui
