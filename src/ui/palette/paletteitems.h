#pragma once

#include "storage/conversation.h"
#include "storage/source.h"
#include "storage/wiki.h"
#include "ui/palette/paletteindexstore.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>
#include <variant>

namespace quorlin::ui::palette {

// The palette's groups in display order.
enum class PaletteGroup { wiki, memo, conversation, command };
// "위키", "메모", "대화", "명령".
QString paletteGroupTitle(PaletteGroup group);

// The palette's commands, in their declared order.
enum class PaletteCommand { newChat, newNote, allMemories, todayMemories, wikiList, conversationList, settings };
const QList<PaletteCommand> &allPaletteCommands();
// The case name ("newChat", ...), and back; none for a text naming no command.
QString paletteCommandName(PaletteCommand command);
std::optional<PaletteCommand> paletteCommandNamed(const QString &name);
QString paletteCommandTitle(PaletteCommand command);
QString paletteCommandSymbol(PaletteCommand command);
// The shortcut shown at the row's end: the catalogue's display of newChat and newMemo, the fixed
// Ctrl+, of settings; none for the others.
std::optional<QString> paletteCommandShortcut(PaletteCommand command);

// How a row's symbol is coloured; the view maps it to the theme.
enum class PaletteTint { accent, secondary, sourceType };

// One row of the palette.
struct PaletteItem {
    using Payload = std::variant<storage::Wiki, storage::Source, storage::Conversation, PaletteCommand>;

    QString id; // "wiki:", "memo:" or "chat:" + the record's id, "cmd:" + the command's name
    QString title;
    std::optional<QString> meta;
    QString systemImage;
    PaletteTint tint = PaletteTint::secondary;
    storage::SourceType sourceType = storage::SourceType::note; // for PaletteTint::sourceType
    Payload payload;
    std::optional<QString> snippet;
    PaletteGroup group = PaletteGroup::command;
};

struct PaletteItemGroup {
    PaletteGroup group;
    QList<PaletteItem> items;
};

// The groups for query over data: wiki pages and memos through PaletteSearch (perGroupLimit
// each), conversations by title (perGroupLimit), then every command whose title contains the
// query (up to seven). The query is trimmed and lower-cased first; groups without items are left
// out.
QList<PaletteItemGroup> buildPaletteGroups(const QString &query,
                                           const PaletteIndexStore::Snapshot &data, int perGroupLimit);

} // namespace quorlin::ui::palette

Q_DECLARE_METATYPE(quorlin::ui::palette::PaletteItem)
