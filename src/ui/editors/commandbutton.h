#pragma once

#include "ui/design/behaviour/markdowncommandtarget.h"

#include <QAbstractButton>

namespace quorlin::ui::editors {

// A 28 × 24 toolbar button showing one command's symbol, tinted while the command is active.
// Its checked state follows the format state alone, never a click.
//
// Threads: GUI thread only.
class CommandButton : public QAbstractButton {
public:
    CommandButton(design::MarkdownCommand command, QWidget *parent);

    design::MarkdownCommand command() const { return m_command; }

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *event) override;

private:
    design::MarkdownCommand m_command;
};

} // namespace quorlin::ui::editors
