/*
 * Maps each formatting command to its shortcut catalogue entry and to its symbol. entry() is the
 * one link to the catalogue, and title() and tooltip() both go through it, so a label changed
 * there shows in both. symbolName() is a separate switch: a new command needs a case in each of
 * the two and a place in all().
 */
#include "ui/editors/markdowncommands.h"

namespace quorlin::ui::editors {

using C = app::ShortcutCatalogue;

const QList<MarkdownCommand> &MarkdownCommands::all()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order is part of the result: paragraph styles come first, then bold, italic and
    // strikethrough.
    static const QList<MarkdownCommand> commands = {
        MarkdownCommand::title,    MarkdownCommand::heading,   MarkdownCommand::subheading,
        MarkdownCommand::body,     MarkdownCommand::bulleted,  MarkdownCommand::numbered,
        MarkdownCommand::checklist, MarkdownCommand::quote,    MarkdownCommand::bold,
        MarkdownCommand::italic,   MarkdownCommand::strikethrough};
    return commands;
}

const app::ShortcutCatalogue::Entry &MarkdownCommands::entry(MarkdownCommand command)
{
    // There is no default case, so a compiler that warns about unhandled enum values can point out
    // a command added without an entry.
    switch (command) {
    case MarkdownCommand::title:
        return C::formatTitle();
    case MarkdownCommand::heading:
        return C::formatHeading();
    case MarkdownCommand::subheading:
        return C::formatSubheading();
    case MarkdownCommand::body:
        return C::formatBody();
    case MarkdownCommand::bulleted:
        return C::formatBulleted();
    case MarkdownCommand::numbered:
        return C::formatNumbered();
    case MarkdownCommand::checklist:
        return C::formatChecklist();
    case MarkdownCommand::quote:
        return C::formatQuote();
    case MarkdownCommand::bold:
        return C::bold();
    case MarkdownCommand::italic:
        return C::italic();
    case MarkdownCommand::strikethrough:
        return C::strikethrough();
    }
    // Reached only by a value outside the cases above; a reference must be returned, so the body
    // entry serves as the fallback.
    return C::formatBody();
}

QString MarkdownCommands::title(MarkdownCommand command)
{
    return entry(command).label;
}

QString MarkdownCommands::symbolName(MarkdownCommand command)
{
    switch (command) {
    case MarkdownCommand::title:
        return QStringLiteral("textformat.size.larger.ko");
    case MarkdownCommand::heading:
        return QStringLiteral("textformat.size.ko");
    case MarkdownCommand::subheading:
        return QStringLiteral("textformat.size.smaller.ko");
    case MarkdownCommand::body:
        return QStringLiteral("text.justify.leading");
    case MarkdownCommand::bulleted:
        return QStringLiteral("list.bullet");
    case MarkdownCommand::numbered:
        return QStringLiteral("list.number");
    case MarkdownCommand::checklist:
        return QStringLiteral("checklist");
    case MarkdownCommand::quote:
        return QStringLiteral("text.quote");
    case MarkdownCommand::bold:
        return QStringLiteral("bold");
    case MarkdownCommand::italic:
        return QStringLiteral("italic");
    case MarkdownCommand::strikethrough:
        return QStringLiteral("strikethrough");
    }
    // Unlike entry(), an unmatched value yields a null string rather than another command's
    // symbol.
    return {};
}

QString MarkdownCommands::tooltip(MarkdownCommand command)
{
    // Both arguments start from the same command, so the wording and the keys come from one entry.
    return C::hint(title(command), entry(command));
}

} // namespace quorlin::ui::editors
