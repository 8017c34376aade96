#pragma once

#include <QStringList>
#include <QWidget>

namespace quorlin::ui::library {

// At most two wrapped lines at a fixed line height, the second elided when the text goes on.
//
// Threads: GUI thread only.
class PreviewText : public QWidget {
public:
    PreviewText(const QString &text, qreal lineHeight);

    const QString &text() const { return m_text; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The text as it is drawn at width: one or two lines, the last elided.
    QStringList lines(int width) const;

    QString m_text;
    qreal m_lineHeight;
};

} // namespace quorlin::ui::library
