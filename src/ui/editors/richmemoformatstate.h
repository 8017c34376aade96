#pragma once

#include "markdown/richmemodocument.h"
#include "ui/design/behaviour/markdowncommandtarget.h"

#include <QObject>

namespace quorlin::ui::editors {

// The format at a rich memo editor's caret, for its toolbar: the paragraph's block and the
// inline bits. Written by the editor only, and only with a changed value: equal values notify
// no one, so a toolbar redraws only when the caret's format really changed.
//
// Threads: GUI thread only.
class RichMemoFormatState : public QObject {
    Q_OBJECT

public:
    using Block = markdown::RichMemoDocument::Block;
    using Inline = markdown::RichMemoDocument::Inline;

    explicit RichMemoFormatState(QObject *parent = nullptr) : QObject(parent) {}

    const Block &block() const { return m_block; }
    Inline style() const { return m_inline; }
    void setBlock(const Block &block);
    void setStyle(Inline style);

    // Whether a command shows as active: title, heading, subheading for headings 1, 2, 3; body
    // for every block but a heading; a list kind or quote for that kind at any depth; bold,
    // italic, strikethrough for their bit. Headings 4–6 and code activate nothing.
    bool isActive(design::MarkdownCommand command) const;
    static bool isActive(design::MarkdownCommand command, const Block &block, Inline style);

Q_SIGNALS:
    void changed();

private:
    Block m_block;
    Inline m_inline;
};

} // namespace quorlin::ui::editors
