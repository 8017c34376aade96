#pragma once

#include <QList>
#include <QWidget>

namespace quorlin::ui::design {

class PaddedLabel;

// The title block at the top of a full-page list screen: an optional eyebrow above a one-line
// title (elided when too long) and a one-line subtitle, with the caller's action controls at the
// trailing end, which keep their natural size while the text gives way.
//
// The padded row is at most `width` wide, at the leading edge of a column of at most 1120
// centred in the header's full width (contentFrame); screens lay their content out in the same
// frame so the two leading edges line up. The header takes the full width offered to it.
//
// Threads: GUI thread only.
class QuorlinPageHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr int columnMaxWidth = 1120;
    static constexpr QMargins margins{30, 20, 30, 12};
    static constexpr int rowSpacing = 12;
    static constexpr int minimumTrailingSpace = 12;
    static constexpr int actionSpacing = 8;

    // `eyebrow` may be null (none); the header takes ownership of it and of the actions.
    QuorlinPageHeader(const QString &title, const QString &subtitle, int width,
                      QWidget *eyebrow = nullptr, const QList<QWidget *> &actions = {},
                      QWidget *parent = nullptr);

    // The frame a list screen lays its page in, within `full`: at most `width` wide, at the
    // leading edge of a column of at most columnMaxWidth centred in `full`; full height.
    static QRect contentFrame(const QRect &full, int width);

    PaddedLabel *titleLabel() const { return m_title; }
    PaddedLabel *subtitleLabel() const { return m_subtitle; }
    // The padded row inside the frame (for checking where the header sits).
    QWidget *row() const { return m_row; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_width;
    QWidget *m_row = nullptr;
    PaddedLabel *m_title = nullptr;
    PaddedLabel *m_subtitle = nullptr;
};

} // namespace quorlin::ui::design
