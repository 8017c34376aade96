/*
 * Lays out the settings screen: a fixed-width column with a back button, a search field and the
 * page list, beside a scrolled area with the current page. Typing rebuilds the list only; m_page
 * decides which row is marked and which page rebuildPage makes. A click on a row or a submitted
 * search goes through choose, which hands the page to the owner's callback if there is one and
 * otherwise calls setPage. Rebuilding replaces the widgets, so pointers such as m_rows, m_title
 * and m_section hold only until the next rebuild.
 */
#include "ui/settings/settingsshell.h"

#include "app/shortcutcatalogue.h"
#include "platform/threading.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/containers/colorfill.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/controls/quorlinsearchfield.h"
#include "ui/design/containers/quorlinsettings.h"
#include "capture/permissionsmodel.h"
#include "capture/relaunch.h"
#include "ui/settings/accountsettingssection.h"
#include "ui/settings/aisettingssection.h"
#include "ui/settings/appearancesettingssection.h"
#include "ui/settings/appshortcutsettingssection.h"
#include "ui/settings/settingspagerow.h"
#include "ui/settings/settingstext.h"
#include "ui/settings/permissionsettingssection.h"
#include "ui/settings/shortcutsettingssection.h"
#include "ui/settings/storagesettingssection.h"
#include "ui/settings/updatesettingssection.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace quorlin::ui::settings {

using design::AppTheme;

const QString SettingsShell::noMatchText = QStringLiteral("맞는 설정이 없어요");
const QString SettingsShell::backText = QStringLiteral("앱으로 돌아가기");

SettingsShell::SettingsShell(Setup setup, QWidget *parent)
    : QWidget(parent),
      m_page(setup.page),
      m_pageChosen(std::move(setup.pageChosen)),
      m_onClose(std::move(setup.onClose)),
      m_globalShortcuts(setup.globalShortcuts),
      m_menuCommands(std::move(setup.menuCommands)),
      m_services(std::move(setup.services))
{
    Q_ASSERT(isGuiThread());
    setObjectName(QStringLiteral("settingsShell"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The two build calls create m_search, m_listColumn and m_pageArea, which rebuildList and
    // rebuildPage use without a check, so they must run before those.
    row->addWidget(buildColumn());
    row->addWidget(new design::QuorlinHairline(Qt::Vertical, 0, {}, AppTheme::border, this));
    row->addWidget(buildPageArea(), 1);

    auto *find = new QShortcut(app::ShortcutCatalogue::findInText().sequence(), this);
    // The shortcut works only while the focus is in the shell or one of its children, so the same
    // key stays free for other parts of the window.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { m_search->setFocused(true); });
    // The search field empties itself on Escape and passes an Escape in an empty field on.
    auto *escapeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escapeKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escapeKey, &QShortcut::activated, this, &SettingsShell::escape);

    // A new accent redraws the list and starts the page afresh; the search text stays.
    connect(&design::AccentColorStore::shared(), &design::AccentColorStore::hexChanged, this, [this] {
        rebuildList();
        rebuildPage();
    });
    rebuildList();
    rebuildPage();
}

QWidget *SettingsShell::buildColumn()
{
    auto *column = new design::ColorFill(AppTheme::chrome, this);
    column->setFixedWidth(columnWidth);
    auto *stack = new QVBoxLayout(column);
    // The window manager's title bar moves the window, so the column starts with the back button.
    stack->setContentsMargins(0, 12, 0, 0);
    stack->setSpacing(0);

    // This looks like a page row but is kept out of m_rows, so setPage never marks it as selected.
    m_back = new SettingsPageRow(QStringLiteral("arrow.left"), 12, backText, column);
    m_back->setToolTip(backText + QStringLiteral(" (Esc)"));
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    auto *backRow = new QHBoxLayout;
    backRow->setContentsMargins(12, 0, 12, 0);
    backRow->addWidget(m_back);
    stack->addLayout(backRow);

    m_search = new design::QuorlinSearchField(
        app::ShortcutCatalogue::hint(QStringLiteral("설정 검색"), app::ShortcutCatalogue::findInText()),
        0, column);
    m_search->setOnSubmit([this] { submitSearch(); });
    connect(m_search, &design::QuorlinSearchField::textChanged, this, &SettingsShell::rebuildList);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 10, 12, 10);
    searchRow->addWidget(m_search);
    stack->addLayout(searchRow);

    auto *scroll = new QScrollArea(column);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget(scroll);
    m_list->setAutoFillBackground(false);
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(12, 0, 12, 20);
    m_listColumn->setSpacing(0);
    // setWidget comes after the layout is installed, as QScrollArea requires; with
    // setWidgetResizable the list then follows the width of the viewport.
    scroll->setWidget(m_list);
    stack->addWidget(scroll, 1);
    return column;
}

QWidget *SettingsShell::buildPageArea()
{
    m_pageArea = new QScrollArea(this);
    m_pageArea->setFrameShape(QFrame::NoFrame);
    m_pageArea->setWidgetResizable(true);
    m_pageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pageArea->viewport()->setAutoFillBackground(false);
    return m_pageArea;
}

void SettingsShell::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppTheme::surface.current());
}

QString SettingsShell::query() const { return m_search->text(); }

void SettingsShell::setQuery(const QString &query) { m_search->setText(query); }

// Does not call m_pageChosen, so the owner can call it from that callback without a loop. For the
// page already shown it returns early, and the section keeps its current state.
void SettingsShell::setPage(SettingsPage page)
{
    if (page == m_page)
        return;
    // m_page changes first because rebuildPage reads it. The rows are only marked again, not
    // rebuilt, so a list narrowed by a search stays as it is and the row being clicked survives.
    m_page = page;
    for (SettingsPageRow *row : std::as_const(m_rows))
        row->setSelected(row->property("page").toInt() == int(page));
    rebuildPage();
}

QList<SettingsPageRow *> SettingsShell::pageRows() const { return m_rows; }

// Answers null when the search has filtered the page out of the list.
SettingsPageRow *SettingsShell::pageRow(SettingsPage page) const
{
    for (SettingsPageRow *row : m_rows)
        if (row->property("page").toInt() == int(page))
            return row;
    return nullptr;
}

QList<design::PaddedLabel *> SettingsShell::groupHeadings() const { return m_headings; }

void SettingsShell::rebuildList()
{
    // Taken out at once but deleted later: the rebuild may run inside a click of one of them.
    while (QLayoutItem *item = m_listColumn->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These point at widgets now waiting for deletion, so they are emptied before the new rows
    // come in; m_noMatch stays null unless a search finds nothing.
    m_rows.clear();
    m_headings.clear();
    m_noMatch = nullptr;

    const auto addRow = [this](SettingsPage page) {
        const SettingsPageInfo &info = settingsPageInfo(page);
        auto *row = new SettingsPageRow(info.symbol, 13, info.title, m_list);
        // The property ties the row to its page: setPage and pageRow look rows up by it.
        row->setProperty("page", int(page));
        row->setSelected(page == m_page);
        connect(row, &QAbstractButton::clicked, this, [this, page] { choose(page); });
        m_rows.append(row);
        m_listColumn->addWidget(row);
    };

    // The text is tested untrimmed. A single space therefore takes the search branch, where
    // settingsPageMatches trims it and every page is listed in table order without headings.
    const QString typed = query();
    if (typed.isEmpty()) {
        bool first = true;
        for (const SettingsPageGroup &group : settingsPageGroups()) {
            // The last row of the group before already added 2 below itself, so 12 more makes a
            // gap of 14.
            if (!first)
                m_listColumn->addSpacing(14 - 2);
            first = false;
            design::PaddedLabel *heading = settingsText(group.heading, 11.5, AppTheme::titleWeight,
                                                        AppTheme::textTertiary, m_list, 0.345, false, 10);
            m_headings.append(heading);
            m_listColumn->addWidget(heading);
            m_listColumn->addSpacing(4);
            for (SettingsPage page : group.pages) {
                addRow(page);
                m_listColumn->addSpacing(2);
            }
        }
    } else {
        const QList<SettingsPage> pages = visibleSettingsPages(typed);
        for (SettingsPage page : pages) {
            addRow(page);
            m_listColumn->addSpacing(2);
        }
        if (pages.isEmpty()) {
            m_noMatch = settingsText(noMatchText, 12.5, QFont::Normal, AppTheme::textTertiary, m_list, 0, true, 10);
            m_listColumn->addWidget(m_noMatch);
        }
    }
    m_listColumn->addStretch(1);
}

void SettingsShell::rebuildPage()
{
    // A fresh page each time: the section starts from its own initial state, at the top.
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    content->setProperty(design::QuorlinSettingsSection::hidesLabelProperty, true);
    auto *centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    auto *page = new QWidget(content);
    // In a wide window the page stops growing here, and the layout centres it in the width that is
    // left.
    page->setMaximumWidth(pageMaxWidth);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(30, 40, 30, 40);
    column->setSpacing(0);
    const SettingsPageInfo &info = settingsPageInfo(m_page);
    m_title = settingsText(info.title, 20, AppTheme::titleWeight, AppTheme::textPrimary, page, -0.4);
    m_subtitle = settingsText(info.subtitle, 12.5, QFont::Normal, AppTheme::textSecondary, page, 0, true);
    column->addWidget(m_title);
    column->addSpacing(4);
    column->addWidget(m_subtitle);
    column->addSpacing(20);
    // The section is made without a parent and belongs to page from setParent on. For null, the
    // title and subtitle stand alone.
    m_section = makeSection(m_page);
    if (m_section) {
        m_section->setParent(page);
        column->addWidget(m_section);
    }
    column->addStretch(1);
    centring->addWidget(page, 1);
    // The previous page goes later: the rebuild may run inside a click on its section.
    if (QWidget *previous = m_pageArea->takeWidget())
        previous->deleteLater();
    // setWidget deletes a widget still in place at once, which is why the old page was taken out
    // first. The scroll area owns content from here.
    m_pageArea->setWidget(content);
}

// Makes the section for a page, or answers null when an object it needs was not handed in. The
// sections take these objects by reference, so the checks must come before the pointers are
// dereferenced. The caller takes ownership of the result.
QWidget *SettingsShell::makeSection(SettingsPage page)
{
    switch (page) {
    case SettingsPage::appearance:
        return new AppearanceSettingsSection;
    case SettingsPage::shortcuts:
        return new ShortcutSettingsSection(m_globalShortcuts, ShortcutSettingsSection::displayAllowsGrabs(),
                                           m_menuCommands);
    case SettingsPage::appShortcuts:
        return new AppShortcutSettingsSection;
    case SettingsPage::account:
        if (!m_services.auth || !m_services.planUsage || !m_services.accountDeletion)
            return nullptr;
        return new AccountSettingsSection(*m_services.auth, *m_services.planUsage, *m_services.accountDeletion,
                                          calls());
    case SettingsPage::ai:
        if (!m_services.auth)
            return nullptr;
        return new AISettingsSection(*m_services.auth, m_services.checkKey);
    case SettingsPage::permissions:
        return new PermissionSettingsSection(
            m_services.permissions ? *m_services.permissions : capture::PermissionsModel::shared(), calls(),
            m_services.relaunch ? m_services.relaunch : std::function<void()>(&capture::relaunchApp));
    case SettingsPage::updates:
        if (!m_services.updater || !m_services.diagnostics || !m_services.usage)
            return nullptr;
        return new UpdateSettingsSection(*m_services.updater, *m_services.diagnostics, *m_services.usage);
    case SettingsPage::storage:
        // quit and openFolder may be empty here and are passed on as they are, whereas relaunch
        // above gets its fallback in this function.
        return new StorageSettingsSection({m_services.dataRoot, m_services.eraseAllLocalData, m_services.quit,
                                           m_services.openFolder});
    }
    return nullptr;
}

// With a callback set, the shell does not change the page itself: it moves only once the owner
// calls setPage.
void SettingsShell::choose(SettingsPage page)
{
    if (m_pageChosen)
        m_pageChosen(page);
    else
        setPage(page);
}

// Chooses the first match in table order, not the closest one: "삭제" leads to the account page,
// though storage matches too. An empty field matches every page, so submitting it chooses the
// first one, appearance.
void SettingsShell::submitSearch()
{
    const QList<SettingsPage> pages = visibleSettingsPages(query());
    if (!pages.isEmpty())
        choose(pages.first());
}

// Works in two steps: text in the field, even a single space, is cleared first, and only an Escape
// with the field empty closes the settings.
void SettingsShell::escape()
{
    if (!query().isEmpty()) {
        setQuery(QString());
        return;
    }
    if (m_onClose)
        m_onClose();
}

} // namespace quorlin::ui::settings
