#pragma once

#include "storage/wiki.h"
#include "ui/sidebar/sidebarkeyedcolumn.h"

#include <QInputDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QVBoxLayout;

namespace quorlin::ui::sidebar {

class SidebarWikiFolderHeader;
class SidebarWikiModel;
class SidebarWikiRow;
struct SidebarServices;

// The content of the sidebar's wiki tab: the wiki folders (a page's stored folder text; a folder
// exists while a page is in it), each a header with, when expanded, its pages; after a hairline
// when both exist, the pages in no folder. While the filter (trimmed of spaces and tabs) is not
// empty: the pages whose title contains it, folders or not, as one flat list. Texts for no pages
// ("아직 위키가 없어요 — 메모를 골라 새 위키를 만들어요") and no match ("맞는 위키가 없어요").
//
// The expanded folders are stored under "sidebarWikiFoldersExpanded": names joined by newlines in
// code-point order, no trailing newline; names of vanished folders stay.
//
// Moves (menu, a page dropped on a header or on the space around the rows, which takes it out of
// its folder) post "wikiUpdated" whatever the outcome, and a move the store refuses (a folder
// name with "/" or "..", a file that cannot move) is told in a failure toast. Memos dropped on a
// page are filed into it (wikimemodrop.h).
//
// The pages come from a SidebarWikiModel: read off the GUI thread when the tree is made and again
// on every page update or change of the pending deletions. The tree follows the model's ranges
// and builds, drops or rebuilds only the rows (and folder headers) whose page changed; a change of
// the filter or of the expanded folders builds only what it shows anew.
//
// GUI thread only. services must outlive the tree.
class SidebarWikiTree : public QWidget {
    Q_OBJECT

public:
    static const QString emptyText;   // "아직 위키가 없어요 — 메모를 골라 새 위키를 만들어요"
    static const QString noMatchText; // "맞는 위키가 없어요"
    static const QString expandedKey; // "sidebarWikiFoldersExpanded"

    // The filter as used: spaces and tabs trimmed from both ends, line breaks kept.
    static QString trimmedFilter(const QString &text);
    // The stored form of a set of folder names.
    static QString storedExpanded(const QSet<QString> &names);

    explicit SidebarWikiTree(const SidebarServices &services, QWidget *parent = nullptr);
    ~SidebarWikiTree() override;

    std::function<void(const storage::Wiki &)> onOpenWiki;
    // Shows the wiki list (a folder was opened; its name is pending for the list).
    std::function<void()> onOpenFolder;

    // Reads the pages again now (off the GUI thread); the rows follow when the read is in.
    void reload();
    // Shows pages (newest update first) as a read that gave them would.
    void setWikis(const QList<storage::Wiki> &wikis);
    // The pages, newest update first.
    const QList<storage::Wiki> &wikis() const;
    const SidebarWikiModel &model() const { return *m_model; }
    void setFilterText(const QString &text);
    void setActiveWikiId(const std::optional<QString> &id);

    QSet<QString> expandedFolders() const;
    // The distinct folders of the pages in the natural order (case ignored, digits by value).
    QStringList folderNames() const;
    // The pages whose title contains the trimmed filter, in order.
    QList<storage::Wiki> matches() const;

    void toggleFolder(const QString &name);
    void setExpanded(const QSet<QString> &names);
    // Expands a collapsed folder, hands its name to the wiki list and shows the list.
    void openFolder(const QString &name);
    // Reads the page again and moves it (none: out of its folder) off the GUI thread, in order
    // with the model's reads; a missing page does nothing. When the move is back, a failure is
    // told and "wikiUpdated" posted either way.
    void moveWiki(const QString &id, const std::optional<QString> &folder);
    // The drop of a folder header (folder) or of the space around the rows (none): moves the
    // dropped pages; true when any text was a wiki payload.
    bool dropWikis(const QStringList &texts, const std::optional<QString> &folder);
    // The drop of a page row: files the dropped memos into page; false (nothing starts) without
    // memo ids.
    bool dropMemos(const QStringList &texts, const storage::Wiki &page);

    void buildMenu(QMenu &menu, const storage::Wiki &page);
    // "새 폴더…": the prompt for a new folder holding page.
    void promptForNewFolder(const storage::Wiki &page);
    void confirmDelete(const storage::Wiki &page);

    // What is shown, top to bottom (headers, rows, texts, the hairline).
    QList<QWidget *> shownItems() const;
    QList<SidebarWikiFolderHeader *> folderHeaders() const;
    QList<SidebarWikiRow *> pageRows() const;
    QInputDialog *folderPrompt() const { return m_prompt; }
    QMessageBox *deleteConfirmation() const { return m_confirmation; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Describes what is shown now; the column builds only the items that changed.
    void refresh();
    SidebarWikiRow *makeRow(const storage::Wiki &page, int indent);
    void tellFailure(const QString &description);

    const SidebarServices &m_services;
    SidebarWikiModel *m_model;
    QString m_filterText;
    std::optional<QString> m_activeWikiId;
    QVBoxLayout *m_column;
    SidebarKeyedColumn m_items;
    QPointer<QInputDialog> m_prompt;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace quorlin::ui::sidebar
