#pragma once

#include "app/apprequest.h"
#include "storage/source.h"
#include "ui/sidebar/sidebarservices.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QStackedWidget;
class QVariantAnimation;

namespace quorlin::app {
class SidebarRecents;
}
namespace quorlin::ui::design {
class QuorlinIconButton;
class QuorlinSearchField;
} // namespace quorlin::ui::design

namespace quorlin::ui::sidebar {

class SidebarConversationList;
class SidebarLayout;
class SidebarMemoTree;
class SidebarTabItem;

// The left column of a main window, layout.width() wide on the window chrome: a 38-point strip,
// the header (the filter field and the tab's create buttons), the tab row (대화, 메모, 위키), the
// chosen tab's content (the conversation list, the memo tree, a placeholder for the wiki) and a
// footer the window fills (the model status). A width change glides over the quick animation; a
// collapsed sidebar is hidden.
//
// Create buttons: on the memos tab "새 폴더" (the tree's new-folder prompt) and "파일·폴더
// 가져오기" (posts "requestImport"); on every tab "새 대화", "새 메모" or "새 위키". The memos tab
// and the space below the memo tree take memo and folder drops and move them to the top level.
//
// GUI thread only. layout must outlive the frame.
class SidebarFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int topStrip = 38;

    struct Navigation {
        std::function<void(const QString &id)> openConversation;
        std::function<void(const storage::Source &)> openSource;
        std::function<void(const QString &path)> openFolder;
        // The tab's create button ("새 대화", "새 메모", "새 위키").
        std::function<void(app::SidebarDestination)> create;
    };

    SidebarFrame(SidebarLayout &layout, SidebarServices services, Navigation navigation,
                 QWidget *parent = nullptr);
    ~SidebarFrame() override;

    app::SidebarDestination currentTab() const { return m_tab; }
    void selectTab(app::SidebarDestination destination);
    // What the active pane shows, for the rows drawn active.
    void setActiveItems(const std::optional<QString> &conversationId,
                        const std::optional<QString> &folder, const std::optional<QString> &sourceId);
    QString filterText() const;
    void setFilterText(const QString &text);

    SidebarLayout &layout() const { return m_layout; }
    const SidebarServices &services() const { return m_services; }
    app::SidebarRecents &recents() const { return *m_recents; }
    const QList<SidebarTabItem *> &tabs() const { return m_tabs; }
    design::QuorlinSearchField *filterField() const { return m_filter; }
    // The create buttons now shown, in order.
    QList<design::QuorlinIconButton *> createButtons() const;
    SidebarConversationList *conversationList() const { return m_conversations; }
    SidebarMemoTree *memoTree() const { return m_memoTree; }
    QWidget *wikiPlaceholder() const { return m_wiki; }
    // The visible tab content.
    QWidget *currentContent() const;
    // The row at the bottom the window fills.
    QHBoxLayout *footer() const { return m_footer; }
    // The width the frame takes now, 0 while hidden; follows the glide.
    int shownWidth() const { return m_shownWidth; }

Q_SIGNALS:
    void shownWidthChanged();

private:
    void applyWidth();
    void showWidth(int width);
    void refreshHeader();
    bool acceptsTopLevelDrop(const QString &text) const;
    bool acceptTopLevelDrop(const QStringList &texts);

    SidebarLayout &m_layout;
    SidebarServices m_services;
    Navigation m_navigation;
    std::unique_ptr<app::SidebarRecents> m_recents;
    app::SidebarDestination m_tab = app::SidebarDestination::convos;
    QList<SidebarTabItem *> m_tabs;
    design::QuorlinSearchField *m_filter = nullptr;
    design::QuorlinIconButton *m_newFolder = nullptr;
    design::QuorlinIconButton *m_import = nullptr;
    design::QuorlinIconButton *m_create = nullptr;
    QStackedWidget *m_content = nullptr;
    SidebarConversationList *m_conversations = nullptr;
    SidebarMemoTree *m_memoTree = nullptr;
    QWidget *m_wiki = nullptr;
    QHBoxLayout *m_footer = nullptr;
    QVariantAnimation *m_glide = nullptr;
    int m_shownWidth = 0;
};

} // namespace quorlin::ui::sidebar
