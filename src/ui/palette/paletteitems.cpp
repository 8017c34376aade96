/*
 * Turns a query and an index snapshot into the palette's rows, and maps each command to its name,
 * title, symbol and shortcut. buildPaletteGroups normalises the query once, ranks wiki pages and
 * memos through PaletteSearch, then filters conversations and commands by title. The rows it
 * returns carry their record or command as payload. Nothing here keeps state between calls except
 * the constant command list.
 */
#include "ui/palette/paletteitems.h"

#include "app/shortcutcatalogue.h"
#include "ui/design/painted/sourcesymbol.h"

namespace quorlin::ui::palette {

// The switch has no default, so a compiler that checks enum switches can report a group added
// without a case. The last group breaks out to the final return, which gives every path a value.
QString paletteGroupTitle(PaletteGroup group)
{
    switch (group) {
    case PaletteGroup::wiki:
        return QStringLiteral("위키");
    case PaletteGroup::memo:
        return QStringLiteral("메모");
    case PaletteGroup::conversation:
        return QStringLiteral("대화");
    case PaletteGroup::command:
        break;
    }
    return QStringLiteral("명령");
}

// This list decides which commands exist for the palette: a command left out gets no row and
// cannot be found by name. Its order is the row order. It is built on the first call and lives
// until the program ends, so the reference stays valid.
const QList<PaletteCommand> &allPaletteCommands()
{
    static const QList<PaletteCommand> all = {
        PaletteCommand::newChat,  PaletteCommand::newNote,          PaletteCommand::allMemories,
        PaletteCommand::todayMemories, PaletteCommand::wikiList, PaletteCommand::conversationList,
        PaletteCommand::settings};
    return all;
}

// The name becomes part of the row id, as in "cmd:newChat", and paletteCommandNamed compares
// against it, so names must stay distinct.
QString paletteCommandName(PaletteCommand command)
{
    switch (command) {
    case PaletteCommand::newChat:
        return QStringLiteral("newChat");
    case PaletteCommand::newNote:
        return QStringLiteral("newNote");
    case PaletteCommand::allMemories:
        return QStringLiteral("allMemories");
    case PaletteCommand::todayMemories:
        return QStringLiteral("todayMemories");
    case PaletteCommand::wikiList:
        return QStringLiteral("wikiList");
    case PaletteCommand::conversationList:
        return QStringLiteral("conversationList");
    case PaletteCommand::settings:
        break;
    }
    return QStringLiteral("settings");
}

// Reverses paletteCommandName by trying each listed command, so there is no second table to keep
// in step. The match is exact and case-sensitive: "newchat" gives none.
std::optional<PaletteCommand> paletteCommandNamed(const QString &name)
{
    for (PaletteCommand command : allPaletteCommands())
        if (paletteCommandName(command) == name)
            return command;
    return std::nullopt;
}

// The title is also the text a query is matched against: "메모" finds newNote, allMemories and
// todayMemories.
QString paletteCommandTitle(PaletteCommand command)
{
    switch (command) {
    case PaletteCommand::newChat:
        return QStringLiteral("새 대화");
    case PaletteCommand::newNote:
        return QStringLiteral("새 메모");
    case PaletteCommand::allMemories:
        return QStringLiteral("전체 메모");
    case PaletteCommand::todayMemories:
        return QStringLiteral("오늘 메모");
    case PaletteCommand::wikiList:
        return QStringLiteral("전체 위키");
    case PaletteCommand::conversationList:
        return QStringLiteral("전체 대화");
    case PaletteCommand::settings:
        break;
    }
    return QStringLiteral("설정");
}

QString paletteCommandSymbol(PaletteCommand command)
{
    switch (command) {
    case PaletteCommand::newChat:
        return QStringLiteral("square.and.pencil");
    case PaletteCommand::newNote:
        return QStringLiteral("note.text");
    case PaletteCommand::allMemories:
        return QStringLiteral("square.stack");
    case PaletteCommand::todayMemories:
        return QStringLiteral("clock");
    case PaletteCommand::wikiList:
        return QStringLiteral("books.vertical");
    case PaletteCommand::conversationList:
        return QStringLiteral("bubble.left");
    case PaletteCommand::settings:
        break;
    }
    return QStringLiteral("gearshape");
}

std::optional<QString> paletteCommandShortcut(PaletteCommand command)
{
    switch (command) {
    case PaletteCommand::newChat:
        return app::ShortcutCatalogue::newChat().display();
    case PaletteCommand::newNote:
        return app::ShortcutCatalogue::newMemo().display();
    case PaletteCommand::settings:
        // Fixed, not a catalogue entry; drawn with the same glyphs.
        return app::ShortcutCatalogue::display(Qt::ControlModifier, Qt::Key_Comma);
    // A command without a case here simply shows no shortcut, and the default keeps the compiler
    // from reporting it.
    default:
        return std::nullopt;
    }
}

namespace {

PaletteItem wikiItem(const storage::Wiki &wiki, const std::optional<QString> &snippet)
{
    PaletteItem item;
    // The prefix keeps rows of different kinds apart even when their records share an id.
    item.id = QStringLiteral("wiki:") + wiki.id;
    item.title = wiki.title;
    // A memberCount of 3 reads "메모 3개".
    item.meta = QStringLiteral("메모 %1개").arg(wiki.memberCount);
    item.systemImage = QStringLiteral("books.vertical");
    item.tint = PaletteTint::accent;
    item.payload = wiki;
    item.snippet = snippet;
    item.group = PaletteGroup::wiki;
    return item;
}

// The title comes separately because the display title is held by the index entry.
PaletteItem memoItem(const storage::Source &source, const QString &title, const std::optional<QString> &snippet)
{
    PaletteItem item;
    item.id = QStringLiteral("memo:") + source.id;
    item.title = title;
    item.meta = source.application;
    item.systemImage = design::sourceSymbolName(source.type);
    item.tint = PaletteTint::sourceType;
    item.sourceType = source.type;
    item.payload = source;
    item.snippet = snippet;
    item.group = PaletteGroup::memo;
    return item;
}

} // namespace

QList<PaletteItemGroup> buildPaletteGroups(const QString &query,
                                           const PaletteIndexStore::Snapshot &data, int perGroupLimit)
{
    // The same key is applied to query and titles, so case does not matter: " ABC " searches as
    // "abc". A blank query becomes empty, which every conversation and command title contains.
    const QString q = PaletteSearch::key(query.trimmed());
    PaletteItemGroup wikis{PaletteGroup::wiki, {}};
    // A hit's index is a position in wikiIndex, valid for wikis only because the two lists are
    // parallel. A hit past the end of wikis is skipped.
    for (const PaletteSearch::Hit &hit : PaletteSearch::search(q, data.wikiIndex, perGroupLimit))
        if (hit.index < data.wikis.size())
            wikis.items.append(wikiItem(data.wikis.at(hit.index), hit.snippet));
    PaletteItemGroup memos{PaletteGroup::memo, {}};
    for (const PaletteSearch::Hit &hit : PaletteSearch::search(q, data.sourceIndex, perGroupLimit))
        if (hit.index < data.sources.size())
            memos.items.append(memoItem(data.sources.at(hit.index).source(), data.sourceIndex.at(hit.index).title, hit.snippet));
    PaletteItemGroup conversations{PaletteGroup::conversation, {}};
    for (const storage::Conversation &conversation : data.conversations) {
        // Checked before matching, so a limit of 0 gives no rows and a full group ends the scan.
        // Matches keep the snapshot's order.
        if (conversations.items.size() >= perGroupLimit)
            break;
        if (!PaletteSearch::key(conversation.title).contains(q))
            continue;
        PaletteItem item;
        item.id = QStringLiteral("chat:") + conversation.id;
        item.title = conversation.title;
        item.systemImage = QStringLiteral("bubble.left");
        item.payload = conversation;
        item.group = PaletteGroup::conversation;
        conversations.items.append(item);
    }
    PaletteItemGroup commands{PaletteGroup::command, {}};
    // Commands ignore perGroupLimit and match on title alone, so typing "newChat" finds no
    // command.
    for (PaletteCommand command : allPaletteCommands()) {
        const QString title = paletteCommandTitle(command);
        if (!PaletteSearch::key(title).contains(q))
            continue;
        PaletteItem item;
        item.id = QStringLiteral("cmd:") + paletteCommandName(command);
        item.title = title;
        item.meta = paletteCommandShortcut(command);
        item.systemImage = paletteCommandSymbol(command);
        item.payload = command;
        item.group = PaletteGroup::command;
        commands.items.append(item);
    }
    QList<PaletteItemGroup> groups;
    // The order here is the display order. Pointers let each group be moved out, since the
    // elements of a braced list are const; the four locals must not be read afterwards.
    for (PaletteItemGroup *group : {&wikis, &memos, &conversations, &commands})
        if (!group->items.isEmpty())
            groups.append(std::move(*group));
    return groups;
}

} // namespace quorlin::ui::palette
