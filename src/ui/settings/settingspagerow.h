#pragma once

#include <QAbstractButton>

namespace quorlin::ui::settings {

// A row of the settings shell's left column: a symbol in an 18-wide box, 8 points, then the
// title (13.5 points, emphasis weight), 32 high and inset 10 across, the whole row clickable
// with the pointing-hand cursor. A selected row draws in the accent on the row-hover fill;
// the others in the secondary text colour with a hover highlight.
//
// Threads: GUI thread only.
class SettingsPageRow : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int rowHeight = 32;

    SettingsPageRow(const QString &symbol, qreal symbolSize, const QString &title,
                    QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    const QString &symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_symbolSize;
    bool m_selected = false;
};

} // namespace quorlin::ui::settings
