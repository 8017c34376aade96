#pragma once

#include "ui/design/theme/apptheme.h"
#include "ui/design/controls/quorliniconmenulabel.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

namespace quorlin::ui::design {

class QuorlinHoverHighlight;

// A borderless button whose face is an icon tile. Its tooltip is the help text, else the label;
// its accessible name is the label. The pointer over it is a pointing hand, and the whole tile
// takes hover and clicks. The action is the clicked() signal.
//
// Threads: GUI thread only.
class QuorlinIconButton : public QAbstractButton {
    Q_OBJECT

public:
    QuorlinIconButton(const QString &systemImage, const QString &label, IconButtonSize size,
                      IconButtonTint tint = IconButtonTint::secondary, bool isActive = false,
                      std::optional<QString> help = std::nullopt, QWidget *parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    const QuorlinHoverHighlight &highlight() const { return *m_highlight; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    IconButtonSize m_size;
    IconButtonTint m_tint;
    bool m_active;
    QuorlinHoverHighlight *m_highlight;
};

} // namespace quorlin::ui::design
