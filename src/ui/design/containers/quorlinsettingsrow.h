#pragma once

#include <QWidget>

#include <optional>

namespace quorlin::ui::design {

class PaddedLabel;
class SpacedText;

// One row of a settings card: a hairline above it unless it is the first, then a title and a
// caption at the leading end and the control at the trailing end, padded 16 across and 13 down.
// The caption wraps onto as many 18-point lines as it needs. Without title and caption the
// control stands alone, centred in the row.
//
// Threads: GUI thread only.
class QuorlinSettingsRow : public QWidget {
    Q_OBJECT

public:
    static constexpr QMargins padding{16, 13, 16, 13};
    static constexpr qreal captionLineHeight = 18;
    static constexpr int spacing = 12;
    static constexpr int minimumSpacer = 8;

    // `trailing` may be null (no control); the row takes ownership of it.
    QuorlinSettingsRow(const std::optional<QString> &title, const std::optional<QString> &caption,
                       bool isFirst, QWidget *trailing, QWidget *parent = nullptr);

    PaddedLabel *titleLabel() const { return m_title; }
    SpacedText *captionText() const { return m_caption; }
    QWidget *hairline() const { return m_hairline; }
    QWidget *trailing() const { return m_trailing; }

private:
    PaddedLabel *m_title = nullptr;
    SpacedText *m_caption = nullptr;
    QWidget *m_hairline = nullptr;
    QWidget *m_trailing = nullptr;
};

} // namespace quorlin::ui::design
