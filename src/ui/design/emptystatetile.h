#pragma once

#include <QWidget>

namespace quorlin::ui::design {

// The symbol on its rounded tile.
//
// Threads: GUI thread only.
class EmptyStateTile : public QWidget {
public:
    EmptyStateTile(const QString &symbol, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_symbol;
};

} // namespace quorlin::ui::design
