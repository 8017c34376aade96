/*
 * Holds the format last reported for the caret and answers which toolbar commands it makes active.
 * The setters store a value and emit changed only when it differs; the member isActive passes the
 * stored pair to the static one, which can also judge a pair that was not stored.
 */
#include "ui/editors/richmemoformatstate.h"

namespace quorlin::ui::editors {

using Kind = RichMemoFormatState::Block::Kind;
using Bit = markdown::RichMemoDocument::InlineBit;
using design::MarkdownCommand;

void RichMemoFormatState::setBlock(const Block &block)
{
    if (block == m_block)
        return;
    m_block = block;
    // RichMemoEditor sets the block before the style, so when both differ changed is emitted
    // twice, and at this first one a listener still reads the old style.
    Q_EMIT changed();
}

void RichMemoFormatState::setStyle(Inline style)
{
    if (style == m_inline)
        return;
    m_inline = style;
    Q_EMIT changed();
}

bool RichMemoFormatState::isActive(MarkdownCommand command) const
{
    return isActive(command, m_block, m_inline);
}

bool RichMemoFormatState::isActive(MarkdownCommand command, const Block &block, Inline style)
{
    switch (command) {
    case MarkdownCommand::title:
        return block.kind() == Kind::heading && block.level() == 1;
    case MarkdownCommand::heading:
        return block.kind() == Kind::heading && block.level() == 2;
    case MarkdownCommand::subheading:
        return block.kind() == Kind::heading && block.level() == 3;
    case MarkdownCommand::body:
        // A bullet paragraph therefore shows both body and bulleted as active.
        return block.kind() != Kind::heading;
    case MarkdownCommand::bulleted:
        return block.kind() == Kind::bullet;
    case MarkdownCommand::numbered:
        return block.kind() == Kind::numbered;
    case MarkdownCommand::checklist:
        return block.kind() == Kind::checklist;
    case MarkdownCommand::quote:
        return block.kind() == Kind::quote;
    case MarkdownCommand::bold:
        return style.testFlag(Bit::bold);
    case MarkdownCommand::italic:
        return style.testFlag(Bit::italic);
    case MarkdownCommand::strikethrough:
        return style.testFlag(Bit::strikethrough);
    }
    return false;
}

} // namespace quorlin::ui::editors
