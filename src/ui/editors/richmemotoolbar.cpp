/*
 * Builds a row of formatting controls that mirrors a format state and passes commands to an editor
 * link. The constructor creates the paragraph menu and the command buttons from the three command
 * lists, so those lists fix both the contents and the order of the bar. A click or menu choice
 * ends in send(), which goes only to the link. The display comes back the other way: the state's
 * change signal runs refresh(), which rereads the label, the menu checkmark and the checked
 * buttons from the state.
 */
#include "ui/editors/richmemotoolbar.h"

#include "app/shortcutcatalogue.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/behaviour/quorlinhoverhighlight.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/editors/commandbutton.h"
#include "ui/editors/markdowncommands.h"
#include "ui/editors/markdowneditorlink.h"
#include "ui/editors/paragraphbutton.h"
#include "ui/editors/richmemoformatstate.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace quorlin::ui::editors {

namespace {

using design::AppTheme;
using Command = design::MarkdownCommand;

// The 1 × 14 rule between toolbar groups, 6 points clear on each side.
QWidget *groupRule(QWidget *parent)
{
    return new design::QuorlinHairline(Qt::Vertical, 14, QMargins(6, 5, 6, 5), AppTheme::border,
                                       parent);
}

} // namespace

const QList<Command> &RichMemoToolbar::paragraphCommands()
{
    // The order is the menu's order, and refresh() pairs entries with commands by position, so
    // both must come from this one list.
    static const QList<Command> commands = {Command::title, Command::heading, Command::subheading,
                                            Command::body};
    return commands;
}

const QList<Command> &RichMemoToolbar::inlineCommands()
{
    static const QList<Command> commands = {Command::bold, Command::italic, Command::strikethrough};
    return commands;
}

const QList<Command> &RichMemoToolbar::listCommands()
{
    static const QList<Command> commands = {Command::bulleted, Command::numbered,
                                            Command::checklist, Command::quote};
    return commands;
}

QString RichMemoToolbar::paragraphName(const markdown::RichMemoDocument::Block &block)
{
    using Kind = markdown::RichMemoDocument::Block::Kind;
    // Lists, quotes and plain paragraphs share the body name, because the menu only tells headings
    // apart.
    if (block.kind() != Kind::heading)
        return MarkdownCommands::title(Command::body);
    if (block.level() == 1)
        return MarkdownCommands::title(Command::title);
    if (block.level() == 2)
        return MarkdownCommands::title(Command::heading);
    // Levels other than 1 and 2 end here: a level 4 heading fails both tests and gets the
    // subheading name.
    return MarkdownCommands::title(Command::subheading);
}

RichMemoToolbar::RichMemoToolbar(std::shared_ptr<MarkdownEditorLink> link,
                                 RichMemoFormatState *state, QWidget *parent)
    : QWidget(parent), m_link(std::move(link)), m_state(state), m_row(new QHBoxLayout(this)),
      m_paragraphButton(new ParagraphButton(this)), m_menu(new QMenu(this))
{
    m_row->setContentsMargins(14, 6, 14, 6);
    m_row->setSpacing(2);

    for (const Command command : paragraphCommands()) {
        QAction *action = m_menu->addAction(MarkdownCommands::title(command));
        // Set per action because an application or platform default may hide menu icons, and the
        // checkmark is the icon.
        action->setIconVisibleInMenu(true);
        // Posted, so the command reaches the editor once the menu has closed and given the
        // focus back.
        connect(action, &QAction::triggered, this, [this, command] {
            // With this as the context object, a posted command is dropped if the toolbar is
            // destroyed before the timer fires.
            QTimer::singleShot(0, this, [this, command] { send(command); });
        });
    }
    connect(m_paragraphButton, &QAbstractButton::clicked, this, [this] {
        m_menu->popup(m_paragraphButton->mapToGlobal(QPoint(0, m_paragraphButton->height() + 2)));
    });
    m_row->addWidget(m_paragraphButton);
    m_row->addWidget(groupRule(this));
    const auto addButtons = [this](const QList<Command> &commands) {
        for (const Command command : commands) {
            auto *button = new CommandButton(command, this);
            connect(button, &QAbstractButton::clicked, this, [this, command] { send(command); });
            m_row->addWidget(button);
            // Only CommandButton objects enter this list, which is what the static_casts in
            // commandButton() and refresh() rely on.
            m_buttons.append(button);
        }
    };
    addButtons(inlineCommands());
    m_row->addWidget(groupRule(this));
    addButtons(listCommands());
    // 8 clear before the trailing part while there is room; a narrow pane takes it, as it takes
    // the paragraph face's room beyond its name, before anything is cut.
    m_row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    // The stretch takes the spare width, so a widget that setTrailing() appends after it sits at
    // the far end.
    m_row->addStretch(1);

    if (m_state)
        connect(m_state, &RichMemoFormatState::changed, this, &RichMemoToolbar::refresh);
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this,
            &RichMemoToolbar::refresh);
    // The accent changes no text or checked state, so a repaint of the buttons is enough here.
    connect(&design::AccentColorStore::shared(), &design::AccentColorStore::hexChanged, this,
            [this] {
                for (QAbstractButton *button : std::as_const(m_buttons))
                    button->update();
            });
    // Shows the right format from the start, before the state has signalled any change.
    refresh();
}

void RichMemoToolbar::setTrailing(QWidget *widget)
{
    // The old widget is deleted from the event loop, so it may still be handling an event during
    // this call. The pointer is already null if that widget was destroyed elsewhere.
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = widget;
    if (widget)
        m_row->addWidget(widget);
}

QAbstractButton *RichMemoToolbar::commandButton(Command command) const
{
    // Searches the buttons only; a command found in the paragraph menu, such as title, gives null.
    for (QAbstractButton *button : m_buttons) {
        if (static_cast<CommandButton *>(button)->command() == command)
            return button;
    }
    return nullptr;
}

void RichMemoToolbar::send(Command command) const
{
    // The result is dropped because the bar follows the state's signal, not the outcome of a
    // command.
    if (m_link) {
        [[maybe_unused]] const bool changed = m_link->perform(command);
    }
}

void RichMemoToolbar::refresh()
{
    // Stands in when no state was given or it has since been destroyed, so the bar shows a default
    // state's format.
    const RichMemoFormatState fallback;
    const RichMemoFormatState &state = m_state ? *m_state : fallback;
    const QString name = paragraphName(state.block());
    m_paragraphButton->setText(name);
    m_paragraphButton->setAccessibleName(QStringLiteral("문단 모양: ") + name);
    // The new name may need a different width, so the layout has to ask for the size again.
    m_paragraphButton->updateGeometry();
    m_paragraphButton->update();
    const QList<QAction *> actions = m_menu->actions();
    // A checkmark beside the active entry only; the others show their bare title.
    const QIcon checkmark(design::SymbolIcons::pixmap(QStringLiteral("checkmark"), 14,
                                                      AppTheme::textPrimary.current(),
                                                      devicePixelRatioF()));
    // Entry k belongs to paragraphCommands()[k]; an extra action in this menu would shift the
    // pairing or run past the list.
    for (qsizetype k = 0; k < actions.size(); ++k) {
        const bool active = state.isActive(paragraphCommands()[k]);
        actions[k]->setData(active);
        actions[k]->setIcon(active ? checkmark : QIcon());
    }
    for (QAbstractButton *button : std::as_const(m_buttons)) {
        const bool active = state.isActive(static_cast<CommandButton *>(button)->command());
        // Buttons already showing the right state are left alone, which avoids repainting the row
        // on every format report.
        if (button->isChecked() != active) {
            button->setChecked(active);
            button->update();
        }
    }
}

} // namespace quorlin::ui::editors
