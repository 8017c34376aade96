#pragma once

#include <QWidget>

namespace quorlin::ui::design {

// The card behind a settings section's rows: the raised surface with a hairline outline over
// it, rounded by radius; its rows stack in a vertical layout with no margins.
//
// Threads: GUI thread only.
class SettingsCard : public QWidget {
public:
    static constexpr qreal radius = 11;

    explicit SettingsCard(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::design
