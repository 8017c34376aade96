#pragma once

#include "app/shortcutcatalogue.h"
#include "ui/design/behaviour/markdowncommandtarget.h"

#include <QList>
#include <QString>

namespace quorlin::ui::editors {

using design::MarkdownCommand;

// What the eleven formatting commands show. Titles and keys are read from the shortcut
// catalogue's entries each time, so the menu, the toolbar's tooltips and the undo names can only
// say the same; symbols are fixed names drawn through SymbolIcons.
//
// Threads: GUI thread only.
class MarkdownCommands {
public:
    MarkdownCommands() = delete;

    // title, heading, subheading, body, bulleted, numbered, checklist, quote, bold, italic,
    // strikethrough.
    static const QList<MarkdownCommand> &all();
    static const app::ShortcutCatalogue::Entry &entry(MarkdownCommand command);
    // The entry's label: "제목", "굵게", …
    static QString title(MarkdownCommand command);
    static QString symbolName(MarkdownCommand command);
    // The title and the keys in parentheses: "굵게 (Ctrl+B)".
    static QString tooltip(MarkdownCommand command);
};

} // namespace quorlin::ui::editors
