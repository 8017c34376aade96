#pragma once

#include "ui/settings/globalshortcutrules.h"
#include "ui/settings/settingspages.h"
#include "ui/settings/settingsservices.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace quorlin::platform {
class GlobalShortcuts;
}
namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinSearchField;
} // namespace quorlin::ui::design

namespace quorlin::ui::settings {

class SettingsPageRow;

// The settings screen the main window lays over its whole content: on the left the back
// button, the search field and the page list (grouped while the search is empty, a flat list
// of the matches otherwise, "맞는 설정이 없어요" when none match); on the right the shown page's
// title, subtitle and section, rebuilt afresh whenever the page (or the accent) changes.
//
// The shown page belongs to the caller: a row press or Return in the search calls pageChosen,
// and the caller answers with setPage (the main window also remembers it). A search never
// changes the page by itself.
//
// Keys: Ctrl+F focuses the search; Return in it chooses the first match and keeps the text;
// Escape clears a non-empty search (also one of spaces only), otherwise calls onClose.
//
// Threads: GUI thread only.
class SettingsShell : public QWidget {
    Q_OBJECT

public:
    static const QString noMatchText;
    static const QString backText;
    static constexpr int columnWidth = 240;
    static constexpr int pageMaxWidth = 720;

    struct Setup {
        SettingsPage page = SettingsPage::appearance;
        std::function<void(SettingsPage)> pageChosen;
        std::function<void()> onClose;
        // The live key grabs, to tell whether a recorded combination could be grabbed; null
        // when the program has none (no X11 display).
        platform::GlobalShortcuts *globalShortcuts = nullptr;
        // The combinations of the menu bar's commands, which no global shortcut may take.
        QList<WindowCommandKeys> menuCommands;
        // What the account, AI, permission, update and storage pages work with.
        SettingsServices services;
    };

    explicit SettingsShell(Setup setup, QWidget *parent = nullptr);

    SettingsPage page() const { return m_page; }
    // Shows page; nothing when it is shown already.
    void setPage(SettingsPage page);

    QString query() const;
    void setQuery(const QString &query);

    // The parts, for tests.
    design::QuorlinSearchField *searchField() const { return m_search; }
    SettingsPageRow *backButton() const { return m_back; }
    // The page rows shown now, top to bottom.
    QList<SettingsPageRow *> pageRows() const;
    SettingsPageRow *pageRow(SettingsPage page) const;
    // The group headings shown now; empty while searching.
    QList<design::PaddedLabel *> groupHeadings() const;
    // The "맞는 설정이 없어요" line; null unless shown.
    design::PaddedLabel *noMatchLabel() const { return m_noMatch; }
    design::PaddedLabel *titleLabel() const { return m_title; }
    design::PaddedLabel *subtitleLabel() const { return m_subtitle; }
    // The shown page's section view; null for a page without one yet.
    QWidget *section() const { return m_section; }
    QScrollArea *pageArea() const { return m_pageArea; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildColumn();
    QWidget *buildPageArea();
    void rebuildList();
    void rebuildPage();
    void submitSearch();
    void escape();
    void choose(SettingsPage page);
    QWidget *makeSection(SettingsPage page);
    platform::DelayedCalls &calls() const
    {
        return m_services.calls ? *m_services.calls : platform::DelayedCalls::system();
    }

    SettingsPage m_page;
    std::function<void(SettingsPage)> m_pageChosen;
    std::function<void()> m_onClose;
    platform::GlobalShortcuts *m_globalShortcuts;
    QList<WindowCommandKeys> m_menuCommands;
    SettingsServices m_services;

    design::QuorlinSearchField *m_search = nullptr;
    SettingsPageRow *m_back = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    QList<SettingsPageRow *> m_rows;
    QList<design::PaddedLabel *> m_headings;
    design::PaddedLabel *m_noMatch = nullptr;
    QScrollArea *m_pageArea = nullptr;
    design::PaddedLabel *m_title = nullptr;
    design::PaddedLabel *m_subtitle = nullptr;
    QPointer<QWidget> m_section;
};

} // namespace quorlin::ui::settings
