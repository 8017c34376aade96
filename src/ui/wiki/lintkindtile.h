#pragma once

#include <QWidget>

namespace quorlin::ui::wiki {

// The warning-tinted tile behind a lint suggestion's kind symbol.
//
// Threads: GUI thread only.
class LintKindTile : public QWidget {
public:
    explicit LintKindTile(const QString &symbol);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::wiki
