#pragma once

#include <QTextDocument>
#include <QWidget>

#include <functional>

namespace quorlin::ui::design {

// Display-only text that wraps at word boundaries with lines at least `lineHeight` points apart
// (the font's own spacing when that is larger), as wide as the width offered up to
// `maxWidth`. Its height follows its width and is never cut: every wrapped line is shown.
//
// Threads: GUI thread only.
class SpacedText : public QWidget {
    Q_OBJECT

public:
    using ColorRole = std::function<QColor()>;

    SpacedText(const QString &text, const QFont &font, qreal lineHeight, ColorRole color,
               Qt::Alignment alignment = Qt::AlignLeft, int maxWidth = QWIDGETSIZE_MAX,
               QWidget *parent = nullptr);

    QString text() const { return m_document.toPlainText(); }
    void setText(const QString &text);
    // Lines the text takes at the current width.
    int lineCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutAt(int width) const;

    mutable QTextDocument m_document;
    qreal m_lineHeight;
    ColorRole m_color;
    Qt::Alignment m_alignment;
    int m_maxWidth;
    int m_naturalWidth = 0;
};

} // namespace quorlin::ui::design
