/*
 * Ties one pane's find state, its floating bar and the application's find commands together. A
 * command goes from AppCommands to PaneFindCommands, which works with the PaneFind; its changed
 * signal then shows or hides the bar and makes room for it in the content. A move or resize of the
 * content places the bar again, and a switch to another screen ends the find.
 */
#include "ui/window/panes/panefindhost.h"

#include "ui/design/controls/quorlinsearchfield.h"
#include "ui/editors/findscope.h"
#include "ui/library/memoriesview.h"
#include "ui/palette/panefind.h"
#include "ui/palette/panefindbar.h"
#include "ui/palette/textviewfindtarget.h"
#include "ui/window/routing/routedcontent.h"

#include <QEvent>
#include <QLineEdit>

namespace quorlin::ui::window {

PaneFindHost::PaneFindHost(QWidget *pane, RoutedContent *content, std::function<bool()> receives)
    : QObject(pane), m_pane(pane), m_content(content)
{
    m_find = new palette::PaneFind(
        [this]() -> QList<std::shared_ptr<palette::FindTarget>> {
            // Targets are collected whenever PaneFind asks, so the pane or its content may be gone
            // by then; both are guarded pointers and give an empty list.
            if (!m_pane || !m_content)
                return {};
            return palette::collectFindTargets(m_pane->window(), m_content->findScope());
        },
        this);
    // Every text view a screen shows in this pane finds under the pane's scope.
    editors::setFindScope(content, content->findScope());
    // A child of the pane and not a page of the stacked content, so that it can float above the
    // screens.
    m_bar = new palette::PaneFindBar(*m_find, pane);
    m_bar->hide();

    palette::PaneFindCommands::Setup commands;
    commands.find = m_find;
    commands.receives = std::move(receives);
    // Asked at the time of a command, because the route changes as the user moves between screens.
    commands.showsLibrary = [this] {
        return m_content && m_content->currentRoute().kind() == workspace::AppRoute::Kind::memories;
    };
    commands.onListSearch = [this] { focusListSearch(); };
    commands.selection = [this] {
        return palette::focusedSelection(m_pane ? m_pane->window() : nullptr);
    };
    m_commands = std::make_unique<palette::PaneFindCommands>(std::move(commands));

    connect(&platform::AppCommands::instance(), &platform::AppCommands::findRequested, this,
            [this](palette::FindAction action) { m_commands->handle(action); });
    connect(m_find, &palette::PaneFind::changed, this, [this] {
        // The signal may come without a change in visibility; comparing with the bar keeps the
        // margins from being set again for nothing.
        if (m_find->isVisible() != m_bar->isVisible()) {
            // Has to come before placeBar, which leaves a hidden bar alone.
            m_bar->setVisible(m_find->isVisible());
            // The screen moves down under the bar's band while it shows, so the bar covers
            // nothing (a chat's first bubble sits right where it floats).
            const int band = m_find->isVisible() ? barTop + m_bar->sizeHint().height() + barTop : 0;
            // For a bar 36 px high the top margin is 8 + 36 + 8 = 52; hiding the bar sets it back
            // to 0.
            if (m_content)
                m_content->setContentsMargins(0, band, 0, 0);
            placeBar();
        }
    });
    // Another screen in the pane: the bar and the highlights go.
    connect(content, &QStackedWidget::currentChanged, this, [this] {
        if (m_find->isVisible())
            m_find->hide();
    });
    content->installEventFilter(this);
}

// Defined here because the unique_ptr needs the complete PaneFindCommands to delete it, and the
// header only declares that class.
PaneFindHost::~PaneFindHost() = default;

bool PaneFindHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeBar();
    return QObject::eventFilter(watched, event);
}

void PaneFindHost::placeBar()
{
    if (!m_content || !m_bar->isVisible())
        return;
    // This is in the coordinates of the content's parent, so the placing relies on the content
    // being a direct child of the pane.
    const QRect area = m_content->geometry();
    const QSize size(palette::PaneFindBar::barWidth, m_bar->sizeHint().height());
    // QRect::right() is one less than the true edge, hence the + 1: for content 800 wide at x = 0
    // and a bar of 300, the left side is 799 + 1 - 14 - 300 = 486, and the bar ends at 786.
    m_bar->setGeometry(QRect(QPoint(area.right() + 1 - 14 - size.width(), area.top() + barTop), size));
    m_bar->raise();
}

void PaneFindHost::focusListSearch()
{
    QWidget *screen = m_content ? m_content->screen() : nullptr;
    auto *library = qobject_cast<library::MemoriesView *>(screen);
    // The screen may be the library itself or only contain it.
    if (!library && screen)
        library = screen->findChild<library::MemoriesView *>();
    if (library) {
        library->focusSearch();
        return;
    }
    // A library screen of another make: its first visible search field.
    const auto fields = screen ? screen->findChildren<design::QuorlinSearchField *>() : QList<design::QuorlinSearchField *>();
    for (design::QuorlinSearchField *field : fields)
        if (field->isVisibleTo(screen)) {
            field->lineEdit()->setFocus(Qt::ShortcutFocusReason);
            return;
        }
}

} // namespace quorlin::ui::window
