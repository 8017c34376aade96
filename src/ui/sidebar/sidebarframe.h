#pragma once

#include "app/modelstatus.h"
#include "platform/apprequest.h"
#include "storage/source.h"
#include "storage/wiki.h"
#include "ui/sidebar/sidebarservices.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QStackedWidget;
class QVariantAnimation;

namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinIconButton;
class QuorlinSearchField;
} // namespace quorlin::ui::design

namespace quorlin::ui::sidebar {

class SidebarConversationList;
class SidebarLayout;
class SidebarMemoTree;
class SidebarTabItem;
class SidebarTextRow;
class SidebarWikiTree;
class UpdateBanner;

// The left column of a main window, layout.width() wide on the window chrome: a 38-point strip,
// the header (the filter field with its "Ctrl+K" key, and the tab's create buttons), the tab row
// (대화, 메모, 위키), the chosen tab's content (the conversation list, the memo tree, the wiki
// tree), the row "‘q’ 모든 곳에서 찾기" while the filter holds more than white space, the update
// banner while a release is offered and not dismissed (it fades in and out), and the footer: the
// model status the window puts first, its text unless ready, and "설정". A width change glides
// over the quick animation; a collapsed sidebar is hidden.
//
// Return in the filter: memos open the library searching the text; the wiki opens the one page
// whose title contains it, else the wiki list; conversations open the conversation list. The
// conversation list and the wiki tree read and follow their rows themselves, off the GUI thread.
//
// Create buttons: on the memos tab "새 폴더" (the tree's new-folder prompt) and "파일·폴더
// 가져오기" (the navigation's importFiles); on every tab "새 대화", "새 메모" or "새 위키". The memos tab
// and the space below the memo tree take memo and folder drops and move them to the top level.
//
// GUI thread only. layout must outlive the frame.
class SidebarFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int topStrip = 38;
    // The filter field's width below which its palette key gives way to the placeholder.
    static constexpr int paletteKeyMinimumFieldWidth = 150;

    struct Navigation {
        std::function<void(const QString &id)> openConversation;
        std::function<void(const storage::Source &)> openSource;
        std::function<void(const QString &path)> openFolder;
        // A folder just made in the memo tree: the library opens on it without a search.
        std::function<void(const QString &path)> openNewFolder;
        // The tab's create button ("새 대화", "새 메모", "새 위키").
        std::function<void(platform::SidebarDestination)> create;
        // A tab was clicked, or Return asked for a destination's main screen.
        std::function<void(platform::SidebarDestination)> select;
        std::function<void(const storage::Wiki &)> openWiki;
        // The memo library on all memos, searching text.
        std::function<void(const QString &text)> searchMemos;
        // The command palette, with a query (empty: none).
        std::function<void(const QString &query)> showPalette;
        std::function<void()> openSettings;
        // "파일·폴더 가져오기": the import panel of the window that holds the sidebar.
        std::function<void()> importFiles;
    };

    SidebarFrame(SidebarLayout &layout, SidebarServices services, Navigation navigation,
                 QWidget *parent = nullptr);
    ~SidebarFrame() override;

    platform::SidebarDestination currentTab() const { return m_tab; }
    void selectTab(platform::SidebarDestination destination);
    // What the active pane shows, for the rows drawn active.
    void setActiveItems(const std::optional<QString> &conversationId,
                        const std::optional<QString> &folder, const std::optional<QString> &sourceId);
    void setActiveWikiId(const std::optional<QString> &wikiId);
    // The footer's status text: why processing is paused, if it is; else the models' status's
    // own text unless they are ready. Cut at the sidebar's width, the whole text is the line's
    // tooltip.
    void setModelStatus(const app::ModelStatus &status, const std::optional<QString> &processingPause = {});
    // Return in the filter field.
    void submitFilter();
    // Reads the wiki pages again (off the GUI thread).
    void reloadWikis();
    QString filterText() const;
    void setFilterText(const QString &text);

    SidebarLayout &layout() const { return m_layout; }
    const SidebarServices &services() const { return m_services; }
    const QList<SidebarTabItem *> &tabs() const { return m_tabs; }
    design::QuorlinSearchField *filterField() const { return m_filter; }
    // The create buttons now shown, in order.
    QList<design::QuorlinIconButton *> createButtons() const;
    SidebarConversationList *conversationList() const { return m_conversations; }
    SidebarMemoTree *memoTree() const { return m_memoTree; }
    SidebarWikiTree *wikiTree() const { return m_wikiTree; }
    SidebarTextRow *searchEverywhereRow() const { return m_searchEverywhere; }
    QAbstractButton *paletteKey() const { return m_paletteKey; }
    // Shown while a release is offered and its build is not dismissed; else null.
    UpdateBanner *updateBanner() const { return m_banner; }
    design::PaddedLabel *statusText() const { return m_statusText; }
    design::QuorlinIconButton *settingsButton() const { return m_settings; }
    // The visible tab content.
    QWidget *currentContent() const;
    // The row at the bottom; the window puts the model status first.
    QHBoxLayout *footer() const { return m_footer; }
    // The width the frame takes now, 0 while hidden; follows the glide.
    int shownWidth() const { return m_shownWidth; }

Q_SIGNALS:
    void shownWidthChanged();

protected:
    // Hides the palette key while the field is too narrow for it and the placeholder.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyWidth();
    void showWidth(int width);
    void refreshHeader();
    void refreshFilter();
    void refreshBanner();
    // Fades banner's opacity from one value to another over duration ms (at once when 0), then
    // calls done.
    void fadeBanner(QWidget *banner, qreal from, qreal to, int duration, std::function<void()> done);
    bool acceptsTopLevelDrop(const QString &text) const;
    bool acceptTopLevelDrop(const QStringList &texts);

    SidebarLayout &m_layout;
    SidebarServices m_services;
    Navigation m_navigation;
    platform::SidebarDestination m_tab = platform::SidebarDestination::convos;
    QList<SidebarTabItem *> m_tabs;
    design::QuorlinSearchField *m_filter = nullptr;
    design::QuorlinIconButton *m_newFolder = nullptr;
    design::QuorlinIconButton *m_import = nullptr;
    design::QuorlinIconButton *m_create = nullptr;
    QStackedWidget *m_content = nullptr;
    SidebarConversationList *m_conversations = nullptr;
    SidebarMemoTree *m_memoTree = nullptr;
    SidebarWikiTree *m_wikiTree = nullptr;
    SidebarTextRow *m_searchEverywhere = nullptr;
    QAbstractButton *m_paletteKey = nullptr;
    QWidget *m_bannerSlot = nullptr;
    UpdateBanner *m_banner = nullptr;
    QHBoxLayout *m_footer = nullptr;
    design::PaddedLabel *m_statusText = nullptr;
    design::QuorlinIconButton *m_settings = nullptr;
    QVariantAnimation *m_glide = nullptr;
    int m_shownWidth = 0;
};

} // namespace quorlin::ui::sidebar
