#pragma once

#include "services/usagestats.h"
#include "ui/wiki/newwikifolderdialog.h"
#include "ui/wiki/wikifolderprompt.h"
#include "ui/wiki/wikilistmodel.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace quorlin::ui::design {
class QuorlinSearchField;
class QuorlinToast;
} // namespace quorlin::ui::design

namespace quorlin::ui::wiki {

class LintSuggestionCard;
class WikiFolderGroupView;
class WikiGraphView;
class WikiRowsCard;
class WikiToolsButton;

// The wiki list page (the `wiki` route): the header (title, count line, the back button of a
// folder, the "목록"/"관계도" switch with two pages or more, "새 위키"), the toolbar (search
// field "위키 검색 (Ctrl+F)", the sort and tools menu, the attention banner), then the list
// (lint cards, the flat card or the folder groups), the relationship map or an empty state, and
// the page toast. It asks before deleting and merging, prompts for folder names, and hosts the
// new-folder sheet. It reloads when shown and on "wikiUpdated" and "pendingDeletionsChanged".
//
// The rows come from the model's item model (WikiListModel::rows()): a page it reports inserted
// or changed gets its row built anew, a removed one loses it, every other row keeps its widget.
// The header, the banner, the folder groups' headers and the lint cards are built again only
// when what they show changed, and the list keeps its scroll area (and offset) while it shows.
//
// Threads: GUI thread only.
class WikiListView : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(const storage::Wiki &)> openWiki; // a row: the page in this tab
        std::function<void()> createWiki;                     // "새 위키": pick memos
    };

    static inline const QString searchPlaceholder = QStringLiteral("위키 검색 (Ctrl+F)");
    static inline const QString newWikiText = QStringLiteral("새 위키");

    // Takes the model over (it becomes a child of the page).
    WikiListView(WikiListModel *model, Callbacks callbacks,
                 services::UsageRecorder recordUsage = {}, QWidget *parent = nullptr);

    WikiListModel &model() const { return *m_model; }

    // Moves the keyboard focus into the search field.
    void focusSearch();
    // The folder another screen asked the page to show, taken once.
    void applyPendingFolder();

    // The dialogs the page opens (window modal, not blocking); null while none is open.
    void askDelete(const storage::Wiki &wiki);
    void askMerge(const quorlin::wiki::LintSuggestion &suggestion);
    void askFolderName(const WikiListModel::FolderPrompt &prompt, const QString &name);
    void beginNewFolder();
    QDialog *confirmation() const { return m_confirmation; }
    WikiFolderPrompt *folderPrompt() const { return m_folderPrompt; }
    NewWikiFolderDialog *newFolderSheet() const { return m_newFolder; }

    // What the tests and screenshots look at.
    QWidget *header() const { return m_header; }
    design::QuorlinSearchField *searchField() const { return m_search; }
    WikiToolsButton *toolsButton() const { return m_tools; }
    QWidget *banner() const { return m_banner; }   // null without one
    QWidget *body() const { return m_body; }       // the list, the map or an empty state
    WikiGraphView *graph() const { return m_graph; }
    design::QuorlinToast *toast() const { return m_toast; } // null without one
    // The tools menu's actions as built now (the menu fills itself when it opens).
    QList<QAction *> toolsActions();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // What the body shows.
    enum class BodyKind { blank, emptyPage, mapFilterEmpty, mapNoLinks, map, list };

    // Brings every part to the model's state, building only what shows something new.
    void refresh();
    void refreshHeader();
    void refreshBanner();
    void refreshBody();
    void rebuildToast();
    BodyKind bodyKind() const;
    QWidget *buildBody(BodyKind kind);
    QWidget *buildList();
    // Brings the list's cards, groups and rows to the model (the list is built).
    void refreshList();
    // Forgets the list's parts (they go with the list).
    void dropListParts();
    void fillToolsMenu();
    void runMenuItem(const quorlin::wiki::WikiMenuItem &item, const storage::Wiki *wiki);
    void placeToast();

    WikiListModel *m_model;
    Callbacks m_callbacks;
    services::UsageRecorder m_recordUsage;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_headerSlot = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_toolbar = nullptr;
    design::QuorlinSearchField *m_search = nullptr;
    WikiToolsButton *m_tools = nullptr;
    QVBoxLayout *m_bannerSlot = nullptr;
    QWidget *m_banner = nullptr;
    QVariant m_headerShows;
    QVariant m_bannerShows;
    QVBoxLayout *m_bodySlot = nullptr;
    QWidget *m_body = nullptr;
    std::optional<BodyKind> m_bodyKind;
    bool m_bodyRelinking = false; // what the no-links state shows
    // The list while it shows: its column, the lint cards, the filter's empty state, the flat
    // card or the folder groups (by key, in their own column).
    QScrollArea *m_list = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    QList<LintSuggestionCard *> m_lintCards;
    QWidget *m_filterEmpty = nullptr;
    WikiRowsCard *m_flatCard = nullptr;
    QVBoxLayout *m_groupsColumn = nullptr;
    QHash<QString, WikiFolderGroupView *> m_groups;
    // The ids of the rows the item model reported inserted or changed since the last refresh.
    QSet<QString> m_changedRows;
    bool m_everyRowChanged = false;
    QWidget *m_mapHolder = nullptr;
    WikiGraphView *m_graph = nullptr;
    design::QuorlinToast *m_toast = nullptr;
    std::optional<WikiListModel::Toast> m_shownToast;
    QPointer<QDialog> m_confirmation;
    QPointer<WikiFolderPrompt> m_folderPrompt;
    QPointer<NewWikiFolderDialog> m_newFolder;
};

} // namespace quorlin::ui::wiki
