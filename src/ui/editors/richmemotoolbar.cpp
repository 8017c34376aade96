#include "ui/editors/richmemotoolbar.h"

#include "app/shortcutcatalogue.h"
#include "ui/design/appearance.h"
#include "ui/design/accentcolorstore.h"
#include "ui/design/apptheme.h"
#include "ui/design/designfont.h"
#include "ui/design/quorlinhoverhighlight.h"
#include "ui/design/symbolicons.h"
#include "ui/editors/markdowncommands.h"
#include "ui/editors/markdowneditorlink.h"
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

// The tint behind an active button: the live accent, lighter in the light scheme.
QColor activeFill()
{
    QColor fill = AppTheme::accent().toColor();
    fill.setAlphaF(design::Appearance::shared().isDark() ? 0.14 : 0.09);
    return fill;
}

// A 28 × 24 button showing one command's symbol, tinted while the command is active.
class CommandButton : public QAbstractButton {
public:
    CommandButton(Command command, QWidget *parent) : QAbstractButton(parent), m_command(command)
    {
        setFixedSize(28, 24);
        setCheckable(true); // "checked" is how an active command reads to assistive tools
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setToolTip(MarkdownCommands::tooltip(command));
        setAccessibleName(MarkdownCommands::title(command));
        new design::QuorlinHoverHighlight(this, 6, [] { return AppTheme::hoverFill.current(); });
    }

    Command command() const { return m_command; }

protected:
    // The checked state follows the format state alone, never a click.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool active = isChecked();
        if (active) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 6, 6);
            painter.fillPath(shape, activeFill());
        }
        const QColor colour =
            active ? AppTheme::accent().toColor() : AppTheme::textSecondary.current();
        design::SymbolIcons::paint(painter, QRectF(rect()), 15, MarkdownCommands::symbolName(m_command),
                                   colour);
    }

private:
    Command m_command;
};

// The paragraph menu's face: the current kind's name and a chevron on a framed fill.
class ParagraphButton : public QAbstractButton {
public:
    explicit ParagraphButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("문단 모양"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // At least 76 wide where there is room, so the face keeps its width from one kind to the
    // next; a narrow toolbar may take it down to its name and chevron, never past them.
    QSize sizeHint() const override { return QSize(std::max(76, contentWidth()), 24); }
    QSize minimumSizeHint() const override { return QSize(contentWidth(), 24); }

    static QFont labelFont() { return design::designFont(12.5, AppTheme::buttonWeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(shape, AppTheme::subtleFill.current());
        painter.strokePath(shape, QPen(AppTheme::border.current(), 1));
        painter.setFont(labelFont());
        painter.setPen(AppTheme::textPrimary.current());
        const QFontMetricsF metrics(labelFont());
        const qreal textWidth = metrics.horizontalAdvance(text());
        painter.drawText(QRectF(8, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
        design::SymbolIcons::paint(painter, QRectF(8 + textWidth + 4, 0, 10, height()), 10,
                                   QStringLiteral("chevron.down"),
                                   AppTheme::textPrimary.current());
    }

private:
    int contentWidth() const
    {
        const QFontMetricsF metrics(labelFont());
        return int(std::ceil(8 + metrics.horizontalAdvance(text()) + 4 + 10 + 8));
    }
};

// The 1 × 14 rule between groups, 6 points clear on each side.
QWidget *separator(QWidget *parent)
{
    class Rule : public QWidget {
    public:
        explicit Rule(QWidget *parent) : QWidget(parent) { setFixedSize(13, 24); }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.fillRect(QRectF(6, (height() - 14) / 2.0, 1, 14), AppTheme::border.current());
        }
    };
    return new Rule(parent);
}

} // namespace

const QList<Command> &RichMemoToolbar::paragraphCommands()
{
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
    if (block.kind() != Kind::heading)
        return MarkdownCommands::title(Command::body);
    if (block.level() == 1)
        return MarkdownCommands::title(Command::title);
    if (block.level() == 2)
        return MarkdownCommands::title(Command::heading);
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
        action->setIconVisibleInMenu(true);
        // Posted, so the command reaches the editor once the menu has closed and given the
        // focus back.
        connect(action, &QAction::triggered, this, [this, command] {
            QTimer::singleShot(0, this, [this, command] { send(command); });
        });
    }
    connect(m_paragraphButton, &QAbstractButton::clicked, this, [this] {
        m_menu->popup(m_paragraphButton->mapToGlobal(QPoint(0, m_paragraphButton->height() + 2)));
    });
    m_row->addWidget(m_paragraphButton);
    m_row->addWidget(separator(this));
    const auto addButtons = [this](const QList<Command> &commands) {
        for (const Command command : commands) {
            auto *button = new CommandButton(command, this);
            connect(button, &QAbstractButton::clicked, this, [this, command] { send(command); });
            m_row->addWidget(button);
            m_buttons.append(button);
        }
    };
    addButtons(inlineCommands());
    m_row->addWidget(separator(this));
    addButtons(listCommands());
    // 8 clear before the trailing part while there is room; a narrow pane takes it, as it takes
    // the paragraph face's room beyond its name, before anything is cut.
    m_row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    m_row->addStretch(1);

    if (m_state)
        connect(m_state, &RichMemoFormatState::changed, this, &RichMemoToolbar::refresh);
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this,
            &RichMemoToolbar::refresh);
    connect(&design::AccentColorStore::shared(), &design::AccentColorStore::hexChanged, this,
            [this] {
                for (QAbstractButton *button : std::as_const(m_buttons))
                    button->update();
            });
    refresh();
}

void RichMemoToolbar::setTrailing(QWidget *widget)
{
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = widget;
    if (widget)
        m_row->addWidget(widget);
}

QAbstractButton *RichMemoToolbar::commandButton(Command command) const
{
    for (QAbstractButton *button : m_buttons) {
        if (static_cast<CommandButton *>(button)->command() == command)
            return button;
    }
    return nullptr;
}

void RichMemoToolbar::send(Command command) const
{
    if (m_link) {
        [[maybe_unused]] const bool changed = m_link->perform(command);
    }
}

void RichMemoToolbar::refresh()
{
    const RichMemoFormatState fallback;
    const RichMemoFormatState &state = m_state ? *m_state : fallback;
    const QString name = paragraphName(state.block());
    m_paragraphButton->setText(name);
    m_paragraphButton->setAccessibleName(QStringLiteral("문단 모양: ") + name);
    m_paragraphButton->updateGeometry();
    m_paragraphButton->update();
    const QList<QAction *> actions = m_menu->actions();
    // A checkmark beside the active entry only; the others show their bare title.
    const QIcon checkmark(design::SymbolIcons::pixmap(QStringLiteral("checkmark"), 14,
                                                      AppTheme::textPrimary.current(),
                                                      devicePixelRatioF()));
    for (qsizetype k = 0; k < actions.size(); ++k) {
        const bool active = state.isActive(paragraphCommands()[k]);
        actions[k]->setData(active);
        actions[k]->setIcon(active ? checkmark : QIcon());
    }
    for (QAbstractButton *button : std::as_const(m_buttons)) {
        const bool active = state.isActive(static_cast<CommandButton *>(button)->command());
        if (button->isChecked() != active) {
            button->setChecked(active);
            button->update();
        }
    }
}

} // namespace quorlin::ui::editors
