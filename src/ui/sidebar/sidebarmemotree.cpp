/*
 * Lays out the sidebar's memo tree as widgets and keeps them in step with the memo model, the
 * folder store and the keyboard cursor. The column has four sections: folder rows or search
 * results, a separator, the memos in no folder, and a closing note or fold toggle. Signals of the
 * model and the store lead to a rebuild of the sections they touch, and rows get a context whose
 * callbacks lead back here. Outside a search nothing is shown until the model has loaded and the
 * folders are listed (m_built). Alerts wait until the tree's window is active.
 */
#include "ui/sidebar/sidebarmemotree.h"

#include "app/notefolderstore.h"
#include "app/shortcutcatalogue.h"
#include "app/unsavededits.h"
#include "app/undoabledeletion.h"
#include "platform/storedchanges.h"
#include "platform/settings.h"
#include "storage/notefolders.h"
#include "storage/sourcerepository.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/sidebar/folderdrop.h"
#include "ui/sidebar/sidebarfolderrow.h"
#include "ui/sidebar/sidebarlazycolumn.h"
#include "ui/sidebar/sidebarmemorow.h"
#include "ui/sidebar/sidebarrow.h"
#include "ui/sidebar/sidebartextrow.h"
#include "ui/sidebar/sidebarservices.h"
#include "workspace/memosortorder.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QEvent>
#include <QMimeData>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorlin::ui::sidebar {

using design::AppTheme;

const QString SidebarMemoTree::emptyText = QStringLiteral("아직 메모가 없어요");
const QString SidebarMemoTree::noMatchText = QStringLiteral("맞는 폴더·메모가 없어요");
const QString SidebarMemoTree::collapseText = QStringLiteral("접기");
const QString SidebarMemoTree::failureTitle = QStringLiteral("폴더 작업을 마치지 못했어요");
const QString SidebarMemoTree::vanishedMessage = QStringLiteral(
    "메모는 아직 앱에 남아 있어요. 앱에서도 지우면 원본까지 사라지고 되돌릴 수 없어요. "
    "휴지통으로 잘못 옮겼다면 파일을 되돌려 두세요 — 앱이 다시 찾아요.");

QString SidebarMemoTree::vanishedTitle(qsizetype count)
{
    return QStringLiteral("파일 관리자에서 정리본 %1개가 사라졌어요").arg(count);
}

QString SidebarMemoTree::moreText(qsizetype hidden)
{
    return QStringLiteral("더 보기 (%1)").arg(hidden);
}

QString SidebarMemoTree::newMemoText()
{
    return QStringLiteral("새 메모 (") + app::ShortcutCatalogue::newMemo().display()
           + QLatin1Char(')');
}

namespace {

// Drops what a section of the tree's column holds: its rows go at once from what is shown.
void clearMemoTreeSection(QLayout *section)
{
    while (QLayoutItem *item = section->takeAt(0)) {
        // Hidden now and deleted later, because the widget may be the one whose click is being
        // handled: the fold toggle's onClick rebuilds the very section that holds it. Deleting it
        // at once would destroy the handler while it runs.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearMemoTreeSection(inner);
        }
        // takeAt() hands the item over, so it is deleted here; that does not delete a widget it
        // held. For a nested layout the item is the layout itself, emptied just above.
        delete item;
    }
}

SidebarMemoModel::Setup memoModelSetup(const SidebarServices &services)
{
    SidebarMemoModel::Setup setup;
    setup.reads.memos = services.readMemos;
    setup.reads.rows = services.readMemoRows;
    setup.rootWanted = SidebarMemoTree::rootLimit;
    // Without a deletion service hiddenIds stays unset. With one, the model keeps a plain pointer
    // to it through the lambda, so the service must be there as long as the model asks.
    if (const app::UndoableDeletion *deletion = services.deletion)
        setup.hiddenIds = [deletion] { return deletion->pendingMemoIds(); };
    setup.calls = services.calls;
    setup.delay = SidebarMemoTree::reloadDelay;
    setup.order = SidebarMemoTree::sortOrder();
    return setup;
}

} // namespace

SidebarMemoTree::SidebarMemoTree(const SidebarServices &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_model(new SidebarMemoModel(memoModelSetup(services), this)),
      m_rows(new QWidget(this)), m_column(new QVBoxLayout(m_rows)), m_folderSection(new QVBoxLayout),
      m_separatorSection(new QHBoxLayout), m_rootSection(new QVBoxLayout), m_endSection(new QVBoxLayout)
{
    m_rootColumn = new SidebarLazyColumn(
        SidebarRow::rowHeight,
        [this](int index) {
            // The unfolded column can be longer than the rows held (see shownRootCount()). An
            // empty key stands for a row that has not been read, for which there is no memo to
            // build a widget from.
            const QList<storage::Source> &held = m_model->rootMemos();
            return index < held.size() ? held.at(index).id : QString();
        },
        [this](int index) { return makeRootRow(index, context()); }, m_rows);
    m_rootSection->addWidget(m_rootColumn);
    // Past "더 보기" the memos in no folder are read as the column nears the last rows read.
    connect(m_rootColumn, &SidebarLazyColumn::placed, this, [this](int, int last) {
        if (!m_rootExpanded)
            return;
        // last counts from 0, so last = 49 needs 50 rows plus the read-ahead.
        const int wanted = last + 1 + rootReadAhead;
        // "all" is −1 and so smaller than any number of rows; without its own test a tree that
        // holds every memo would be cut back to a page here. rootPage is added on top so that the
        // next small scrolls do not each start a read.
        if (m_model->rootWanted() != SidebarMemoModel::all && m_model->rootWanted() < wanted)
            m_model->setRootWanted(wanted + rootPage);
    });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_rows);
    m_column->setContentsMargins(6, 4, 6, 8);
    m_column->setSpacing(1);
    // The sections stay in the column for the tree's whole life and in this order; rebuilds only
    // change what they hold, so one can be filled again without touching the others.
    for (QBoxLayout *section : {static_cast<QBoxLayout *>(m_folderSection), m_separatorSection,
                                static_cast<QBoxLayout *>(m_rootSection), static_cast<QBoxLayout *>(m_endSection)}) {
        section->setContentsMargins(0, 0, 0, 0);
        section->setSpacing(1);
        m_column->addLayout(section);
    }
    m_column->addStretch();
    // The arrow keys and the cursor's outline need the focus, which a click on the tree gives it
    // and the Tab key does not.
    setFocusPolicy(Qt::ClickFocus);
    setAcceptDrops(true);
    m_model->follow(platform::StoredChanges::instance());
    connect(&platform::Settings::notifier(), &platform::SettingsNotifier::changed, this,
            [this](const QString &key) {
                if (key == workspace::memoSortOrderKey)
                    m_model->setOrder(sortOrder());
            });
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { rootRowsInserted(first, last); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { rootRowsRemoved(first, last); });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) { rootRowsChanged(from.row(), to.row()); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &SidebarMemoTree::rebuild);
    // The ranges of the first load come before this signal, while m_built is still false, and
    // their handlers leave them alone; this builds the rows in one go. If the folders are not
    // listed by then, the tree stays empty and foldersChanged leads to another try. Later reloads
    // have already been shown through the ranges and the other signals.
    connect(m_model, &SidebarMemoModel::reloaded, this, [this] {
        if (!m_built)
            rebuild();
    });
    connect(m_model, &SidebarMemoModel::rootTotalChanged, this, [this] {
        // During a search the column of memos in no folder and the end section are empty; the
        // rebuild that ends the search reads the total afresh.
        if (isFiltering())
            return;
        // Unfolded, the column is as long as the count says.
        if (m_built)
            m_rootColumn->setCount(int(shownRootCount()));
        rebuildEnds();
    });
    connect(m_model, &SidebarMemoModel::searchChanged, this, [this] {
        if (isFiltering())
            rebuild();
    });
    connect(m_model, &SidebarMemoModel::filedChanged, this, [this] {
        if (isFiltering())
            rebuild();
        else
            rebuildFolders();
    });
    if (app::NoteFolderStore *store = services.folders) {
        connect(store, &app::NoteFolderStore::foldersChanged, this, &SidebarMemoTree::rebuild);
        connect(store, &app::NoteFolderStore::expandedChanged, this, [this] {
            // The model hears of it first, then the rows are rebuilt with the memos held so far.
            // Those of a folder just opened are read on a worker thread and come in with
            // filedChanged.
            m_model->setOpenFolders(m_services.folders->expanded());
            rebuild();
        });
        // Told before the reload queued below, so that the first reload already reads the memos of
        // the folders that are open.
        m_model->setOpenFolders(store->expanded());
        connect(store, &app::NoteFolderStore::busyFoldersChanged, this, [this] {
            if (!isFiltering())
                rebuildFolders();
        });
        connect(store, &app::NoteFolderStore::busyMemosChanged, this, [this] {
            // Changed in place, without a rebuild. Only rows that have a widget are reached; one
            // built later asks the store in its own constructor.
            for (SidebarMemoRow *row : memoRows())
                row->setEnabled(!m_services.folders->isMemoBusy(row->source().id));
        });
        connect(store, &app::NoteFolderStore::lastErrorChanged, this,
                &SidebarMemoTree::showFailureIfActive);
        connect(store, &app::NoteFolderStore::missingSourceIdsChanged, this,
                &SidebarMemoTree::showVanishedIfActive);
    }
    // Nothing has been loaded at this point, so this leaves the sections empty; the note that
    // there are no memos is not shown before that is known.
    rebuild();
    // Queued: the window being built around the tree reads from the database too before it shows.
    QMetaObject::invokeMethod(this, &SidebarMemoTree::reload, Qt::QueuedConnection);
}

void SidebarMemoTree::reload()
{
    m_model->reload();
}

workspace::SortOrder SidebarMemoTree::sortOrder()
{
    return workspace::sortOrderFromName(platform::Settings::value(workspace::memoSortOrderKey).toString());
}

bool SidebarMemoTree::isFiltering() const
{
    return !m_filterText.trimmed().isEmpty();
}

void SidebarMemoTree::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    // Stored first, because isFiltering() reads it. The model gets the text in the form
    // addSearchResults() compares with: "  Plan " becomes "plan". Blanks alone are no filter and
    // send an empty text, which drops the old results.
    m_filterText = text;
    m_model->setSearch(isFiltering() ? text.trimmed().toLower() : QString());
    rebuild();
}

void SidebarMemoTree::setActiveItems(const std::optional<QString> &folder,
                                     const std::optional<QString> &sourceId)
{
    // Rebuilding makes rows anew, so a call that changes nothing ends here.
    if (folder == m_activeFolder && sourceId == m_activeSourceId)
        return;
    m_activeFolder = folder;
    m_activeSourceId = sourceId;
    rebuild();
}

SidebarTreeContext SidebarMemoTree::context()
{
    // The values in a context are a snapshot and do not follow later changes, so a new one is made
    // for each rebuild and for each row built on scrolling. The callbacks, in contrast, act on the
    // tree as it is when they run.
    SidebarTreeContext made;
    made.activeFolder = m_activeFolder;
    made.activeSourceId = m_activeSourceId;
    made.filed = m_model->filed();
    made.folderTotals = m_model->folderTotals();
    // Without the focus the outline is not shown, but m_cursor keeps its place and showCursor()
    // brings it back when the focus returns.
    made.cursor = hasFocus() ? m_cursor : std::nullopt;
    made.renamingId = m_renamingId;
    made.onOpen = [this](const QString &path) {
        // The cursor is set before the focus is taken, because focusInEvent() draws the outline
        // from m_cursor; the other way round it would first appear on the old row. The memo
        // callback below keeps the same order.
        m_cursor = SidebarTreeContext::folderCursorId(path);
        setFocus(Qt::OtherFocusReason);
        if (onOpenFolder)
            onOpenFolder(path);
    };
    made.onOpenSource = [this](const storage::Source &source) {
        m_cursor = SidebarTreeContext::memoCursorId(source.id);
        setFocus(Qt::OtherFocusReason);
        if (onOpenSource)
            onOpenSource(source);
    };
    made.onCreate = [this](const QString &parent) { promptForFolderName(parent, std::nullopt); };
    made.onRename = [this](const QString &path) { promptForFolderName(std::nullopt, path); };
    made.onDelete = [this](const QString &path) { confirmFolderDelete(path); };
    made.onNewMemo = [this](const QString &path) {
        if (m_services.newMemo)
            m_services.newMemo(path);
    };
    made.onStartRename = [this](const storage::Source &source) {
        m_renamingId = source.id;
        rebuild();
    };
    made.onFinishRename = [this](const storage::Source &source, const std::optional<QString> &title) {
        // Cleared before the rename runs: a rebuild set off by it would otherwise build the row
        // with the field again. No title means the edit was cancelled, and then only the rebuild
        // is left to do.
        m_renamingId.reset();
        if (title && m_services.renameMemo)
            m_services.renameMemo(source, *title);
        rebuild();
    };
    return made;
}

void SidebarMemoTree::rebuild()
{
    m_rootColumn->setPinned(m_renamingId);
    // The results take the place of the folder rows in the same section, and the other sections go
    // empty. m_built is not brought up to date on this path, so the handlers of the model's row
    // ranges test isFiltering() before they look at it.
    if (isFiltering()) {
        for (QLayout *section : {static_cast<QLayout *>(m_separatorSection), static_cast<QLayout *>(m_endSection)})
            clearMemoTreeSection(section);
        m_rootColumn->setCount(0);
        clearMemoTreeSection(m_folderSection);
        addSearchResults(context());
        layOutNow();
        return;
    }
    m_built = hasWhatItShows();
    if (!m_built) {
        for (QLayout *section : {static_cast<QLayout *>(m_folderSection), static_cast<QLayout *>(m_separatorSection),
                                 static_cast<QLayout *>(m_endSection)})
            clearMemoTreeSection(section);
        m_rootColumn->setCount(0);
        return;
    }
    rebuildFolders();
    rebuildRoot();
}

bool SidebarMemoTree::hasWhatItShows() const
{
    // Both have to be in: with only one of them, a tree that has memos or folders could show the
    // note for an empty library. Without a folder store the model alone decides.
    return m_model->hasLoaded() && (!m_services.folders || m_services.folders->hasListed());
}

void SidebarMemoTree::rebuildFolders()
{
    if (!m_built)
        return;
    clearMemoTreeSection(m_folderSection);
    const SidebarTreeContext made = context();
    // Without a folder store there are no branches, and the tree is the list of memos in no
    // folder.
    const QStringList top = m_services.folders ? m_services.folders->children(std::nullopt) : QStringList{};
    for (const QString &path : top)
        addBranch(path, 0, made);
    // Whether there is a folder at all decides on the separator and the empty note, so the ends
    // are filled again along with the folder rows.
    rebuildEnds();
}

void SidebarMemoTree::rebuildRoot()
{
    if (!m_built)
        return;
    // Every row is built anew for what the tree's state is now (the active row, the cursor).
    m_rootColumn->dropRows();
    m_rootColumn->setCount(int(shownRootCount()));
    rebuildEnds();
}

void SidebarMemoTree::rebuildEnds()
{
    if (!m_built)
        return;
    fillEnds();
    layOutNow();
}

void SidebarMemoTree::fillEnds()
{
    clearMemoTreeSection(m_separatorSection);
    clearMemoTreeSection(m_endSection);
    if (isFiltering())
        return;
    const bool anyFolder = m_services.folders && !m_services.folders->children(std::nullopt).isEmpty();
    // The model's total and not its row count: folded, the model is asked for no more than
    // rootLimit rows, so the row count could not tell that there are more.
    const qsizetype count = m_model->rootTotal();
    // The line divides folders from memos, so it is left out when either side is empty.
    if (count > 0 && anyFolder) {
        m_separatorSection->setContentsMargins(24, 6, 6, 6);
        m_separatorSection->addWidget(new design::QuorlinHairline(this));
    }
    if (count == 0 && !anyFolder) {
        addSidebarNote(m_endSection, emptyText, 13, QFont::Normal, QMargins(4, 8, 4, 4));
        auto *create = new SidebarTextRow(QString(), newMemoText(), Qt::ElideRight, this);
        create->setLeadingInset(4);
        create->onClick = [this] {
            if (onCreateMemo)
                onCreateMemo();
        };
        m_endSection->addWidget(create);
        return;
    }
    // Reached also with folders but no memo outside them, where nothing is added. With rootLimit +
    // 4 memos the toggle says "더 보기 (4)".
    if (count <= rootLimit)
        return;
    auto *toggle = new SidebarTextRow(QString(), m_rootExpanded ? collapseText : moreText(count - rootLimit),
                                      Qt::ElideRight, this);
    // The inset of a memo in no folder, (−1 + 1) × 14 + 24 + 4 = 28, so the toggle lines up with
    // the rows above it.
    toggle->setLeadingInset(28);
    toggle->setColor(AppTheme::textTertiary);
    toggle->onClick = [this] {
        m_rootExpanded = !m_rootExpanded;
        // The rest is read a page at a time as the column comes near its end (its placed
        // signal); folded again, the rows past the first ones go.
        if (!m_rootExpanded)
            m_model->setRootWanted(rootLimit);
        rebuildRoot();
    };
    m_endSection->addWidget(toggle);
}

void SidebarMemoTree::addBranch(const QString &path, int depth, const SidebarTreeContext &context)
{
    // A folder's row comes first, then its child folders with all they show, then its own memos.
    // navigationOrder() walks in the same order, and the two must be changed together, or the
    // arrow keys would jump about.
    auto *row = new SidebarFolderRow(path, depth, context, m_services, this);
    m_folderSection->addWidget(row);
    // A closed folder is its row alone, so the recursion goes only as deep as folders are open.
    if (!m_services.folders || !m_services.folders->expanded().contains(path))
        return;
    for (const QString &child : m_services.folders->children(path))
        addBranch(child, depth + 1, context);
    // The length comes from the snapshot, while the column's functions below read the model as it
    // is when a row is needed. They use value(), which gives an empty memo for an index past the
    // end if the list has become shorter before the rebuild.
    const qsizetype memos = context.filed.value(path).size();
    if (memos == 0)
        return;
    // The folder's memos as of this rebuild: a change of them rebuilds the folder rows.
    auto *column = new SidebarLazyColumn(
        SidebarRow::rowHeight,
        [this, path](int index) { return m_model->filed().value(path).value(index).id; },
        [this, path, depth](int index) {
            return new SidebarMemoRow(m_model->filed().value(path).value(index), depth, this->context(),
                                      m_services, nullptr);
        },
        this);
    column->setPinned(m_renamingId);
    column->setCount(int(memos));
    m_folderSection->addWidget(column);
}

qsizetype SidebarMemoTree::shownRootCount() const
{
    // Unfolded, the column is as long as all the memos in no folder; the rows not read yet have
    // no widget until their page is in.
    const qsizetype count = m_model->rowCount();
    // With 30 rows held out of 100, the unfolded column is 100 long and the folded one min(30,
    // rootLimit). max() keeps every row held in the column should the total be the smaller number.
    return m_rootExpanded ? std::max<qsizetype>(count, m_model->rootTotal())
                          : std::min<qsizetype>(count, rootLimit);
}

SidebarMemoRow *SidebarMemoTree::makeRootRow(qsizetype index, const SidebarTreeContext &context)
{
    // index must be that of a row held, since at() takes no other. Depth −1 gives the inset of a
    // memo in no folder.
    return new SidebarMemoRow(m_model->rootMemos().at(index), -1, context, m_services, nullptr);
}

void SidebarMemoTree::rootRowsInserted(int first, int last)
{
    if (isFiltering()) {
        rebuild();
        return;
    }
    if (!m_built)
        return; // the first rebuild that may show them builds every row
    // Where the rows went in does not matter, as the column finds its widgets by key. setCount()
    // is called even when the number stays the same: folded, a new first row leaves the length at
    // rootLimit but moves the rows behind it.
    Q_UNUSED(first);
    Q_UNUSED(last);
    // The rows held keep their widgets and move; the new ones are built when in view.
    m_rootColumn->setCount(int(shownRootCount()));
    rebuildEnds();
}

void SidebarMemoTree::rootRowsRemoved(int first, int last)
{
    if (isFiltering()) {
        rebuild();
        return;
    }
    if (!m_built)
        return; // the first rebuild that may show them builds every row
    Q_UNUSED(first);
    Q_UNUSED(last);
    // The removed rows' keys are gone, so their widgets go; rows from below move up.
    m_rootColumn->setCount(int(shownRootCount()));
    rebuildEnds();
}

void SidebarMemoTree::rootRowsChanged(int first, int last)
{
    if (isFiltering()) {
        rebuild();
        return;
    }
    if (!m_built)
        return; // the first rebuild that may show them builds every row
    // A changed memo keeps its id and so its key, which means its old widget would stay; it is
    // built again by name. The number of rows is the same, so the ends are left alone.
    const QList<storage::Source> &held = m_model->rootMemos();
    for (int i = first; i <= last && i < held.size(); ++i)
        m_rootColumn->rebuildRow(held.at(i).id);
    layOutNow();
}

void SidebarMemoTree::layOutNow()
{
    // The layout's own request is posted, and so is the showing of rows new in it: a paint that
    // came first would draw the new rows where they were made, on top of each other. Shown now
    // (a layout places only shown rows), they are placed at once.
    QList<QWidget *> added;
    for (QWidget *row : layoutWidgets(m_column)) {
        // A new widget is hidden but has not been told to be. One hidden by a call to hide()
        // carries the attribute and is left alone, so this does not bring back what was hidden on
        // purpose.
        if (row->isHidden() && !row->testAttribute(Qt::WA_WState_ExplicitShowHide))
            added.append(row);
    }
    // Each row shown on its own lays the column out again and has Qt ask the X server where the
    // pointer is (its synthetic enter and leave), a round trip that a busy server answers late;
    // rows shown with their hidden parent cost one of each. Not while one of them holds the
    // keyboard (a rename's field): hiding the parent would take the focus from it.
    const bool together = added.size() > 1 && m_rows->isVisible()
                          && !m_rows->isAncestorOf(QApplication::focusWidget());
    if (together)
        m_rows->hide();
    for (QWidget *row : added)
        row->show();
    if (together)
        m_rows->show();
    // The inner layout first, then the outer one that contains it; the height wanted is read from
    // the outer one below and has to take in the new rows.
    m_column->activate();
    layout()->activate();
    // The sidebar's scroll area grows the tree only when it handles its posted layout request;
    // until then the rows would be squeezed into the old height. Grown here, the resize places
    // them at their own heights.
    const int wanted = layout()->totalSizeHint().height();
    // Only ever grows here; a tree that has become shorter is left to the scroll area's own
    // layout.
    if (height() < wanted)
        resize(width(), wanted);
    // Where the columns now are, their rows are built for the view (a new column's first time).
    for (SidebarLazyColumn *column : m_rows->findChildren<SidebarLazyColumn *>(Qt::FindDirectChildrenOnly)) {
        // Columns cleared by a rebuild are still children of m_rows until they are deleted.
        // clearMemoTreeSection() hid them, which set the attribute, so they are passed over and
        // build no rows.
        if (!column->isHidden() || !column->testAttribute(Qt::WA_WState_ExplicitShowHide))
            column->place();
    }
}

void SidebarMemoTree::addSearchResults(const SidebarTreeContext &context)
{
    const QString query = m_filterText.trimmed().toLower();
    bool any = false;
    if (m_services.folders) {
        // Goes through every folder the store lists, in open branches or not, because a search is
        // not bound to what is unfolded.
        for (const QString &path : m_services.folders->folders()) {
            // Only the folder's own name: a folder is not listed for what lies inside it.
            if (!storage::NoteFolders::leafName(path).toLower().contains(query))
                continue;
            // The row shows the whole path, shortened at its start, so the folder's own name,
            // which is what matched, stays readable.
            auto *row = new SidebarTextRow(QStringLiteral("folder"), path, Qt::ElideLeft, this);
            // The callback and the path are copied: the context is a temporary of rebuild() and is
            // gone by the time the row is clicked.
            row->onClick = [open = context.onOpen, path] {
                if (open)
                    open(path);
            };
            m_folderSection->addWidget(row);
            any = true;
        }
    }
    // The memos come from a search off the GUI thread: until it is in, none is said to be missing.
    const QList<storage::Source> &memos = m_model->searchResults();
    if (!memos.isEmpty()) {
        // A short text may find most of the library: rows only for the part in view.
        auto *column = new SidebarLazyColumn(
            SidebarRow::rowHeight,
            [this](int index) { return m_model->searchResults().value(index).id; },
            [this](int index) {
                return new SidebarMemoRow(m_model->searchResults().value(index), -1, this->context(),
                                          m_services, nullptr);
            },
            this);
        column->setPinned(m_renamingId);
        column->setCount(int(memos.size()));
        m_folderSection->addWidget(column);
    }
    if (!any && memos.isEmpty() && m_model->searchFound())
        addSidebarNote(m_folderSection, noMatchText, 13, QFont::Normal, QMargins(4, 8, 4, 0));
}

void SidebarMemoTree::promptForNewFolder()
{
    promptForFolderName(std::nullopt, std::nullopt);
}

void SidebarMemoTree::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    // A drop on the tree itself, and not on a folder's row, has no folder as its target, so it
    // takes what is dragged out of its folder. Without a folder store or sources nothing is taken.
    if (m_services.folders && m_services.sources && data->hasText()
        && acceptsFolderDrop(std::nullopt, data->text(), *m_services.folders))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SidebarMemoTree::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    // dropOnFolder() starts the work and says whether it took the text; the drop is accepted only
    // then.
    if (m_services.folders && m_services.sources && data->hasText()
        && dropOnFolder(std::nullopt, {data->text()}, *m_services.folders))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SidebarMemoTree::promptForFolderName(const std::optional<QString> &parent,
                                          const std::optional<QString> &renaming)
{
    // Neither argument makes a new folder at the top, parent makes one inside that folder, and
    // renaming changes the name of an existing one. One prompt is open at a time, and a folder
    // with work under way is not renamed.
    if (m_prompt || (renaming && isFolderBusy(*renaming)))
        return;
    auto *prompt = new QInputDialog(window());
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    m_prompt = prompt;
    QString title = QStringLiteral("새 폴더");
    if (renaming)
        title = QStringLiteral("폴더 이름 바꾸기");
    else if (parent)
        title = QStringLiteral("‘") + storage::NoteFolders::leafName(*parent) + QStringLiteral("’ 안에 새 폴더");
    prompt->setWindowTitle(title);
    prompt->setLabelText(title);
    prompt->setTextValue(renaming ? storage::NoteFolders::leafName(*renaming) : QString());
    prompt->setOkButtonText(renaming ? QStringLiteral("바꾸기") : QStringLiteral("만들기"));
    prompt->setCancelButtonText(QStringLiteral("취소"));
    // QInputDialog has no call for a placeholder, so its line edit is looked up; if there were
    // none, only the hint would be missing.
    if (auto *field = prompt->findChild<QLineEdit *>())
        field->setPlaceholderText(QStringLiteral("폴더 이름"));
    connect(prompt, &QInputDialog::textValueSelected, this, [this, parent, renaming](const QString &text) {
        // open() returns at once, so the store and the sources are looked up again when the answer
        // comes. A name of blanks only does nothing.
        const QString name = text.trimmed();
        app::NoteFolderStore *store = m_services.folders;
        if (name.isEmpty() || !store || !m_services.sources)
            return;
        if (renaming) {
            // Runs on a worker; the rows show the folder busy until it is back.
            store->renameFolder(*renaming, name);
            return;
        }
        // Unlike a rename, this runs right here and gives its result at once. On failure the text
        // goes to the store's lastError, whose signal brings up the alert through
        // showFailureIfActive().
        const auto made = storage::NoteFolders::create(m_services.sources->locations(), name, parent);
        if (!made.ok()) {
            store->setLastError(made.error().description());
            return;
        }
        store->reveal(parent);
        store->reload(true);
        // onOpenNewFolder goes before onOpenFolder when it is set. With neither set the folder is
        // made but not opened.
        if (const auto &open = onOpenNewFolder ? onOpenNewFolder : onOpenFolder)
            open(made.value());
    });
    prompt->open();
}

bool SidebarMemoTree::isFolderBusy(const QString &path) const
{
    return m_services.folders && m_services.folders->isBusy(path);
}

void SidebarMemoTree::confirmFolderDelete(const QString &path)
{
    if (isFolderBusy(path))
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::NoButton, window());
    const QString title = QStringLiteral("‘") + storage::NoteFolders::leafName(path)
                          + QStringLiteral("’ 폴더를 지울까요?");
    box->setWindowTitle(title);
    box->setText(title);
    // The text holds a folder's name, which a box left to detect the format could take for markup.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QStringLiteral("안의 메모는 지우지 않고 한 칸 위 폴더로 꺼내요."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *remove = box->addButton(QStringLiteral("폴더 지우기"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
    connect(box, &QMessageBox::buttonClicked, this, [this, path, remove](QAbstractButton *button) {
        app::NoteFolderStore *store = m_services.folders;
        // The button itself is compared, so every answer other than the delete button leaves the
        // folder as it is.
        if (button != remove || !store || !m_services.sources)
            return;
        // Runs on a worker; the rows show the folder busy until it is back.
        store->deleteFolder(path);
    });
    box->open();
}

void SidebarMemoTree::showFailureIfActive()
{
    app::NoteFolderStore *store = m_services.folders;
    // One alert at a time. The error stays in the store until an alert has been closed, so a call
    // that stops here or at the next test loses nothing.
    if (!store || !store->lastError() || m_failureAlert)
        return;
    // Only the active window speaks; another one shows the failure once it becomes active.
    if (!isWindowActive())
        return;
    QWidget *top = window();
    auto *alert = new QMessageBox(QMessageBox::Warning, failureTitle, failureTitle,
                                  QMessageBox::NoButton, top);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(*store->lastError());
    alert->addButton(QStringLiteral("확인"), QMessageBox::RejectRole);
    // finished comes however the alert is closed, by its button or by Escape. Clearing the error
    // then keeps it from being shown again at the next activation, here or in another window.
    connect(alert, &QDialog::finished, this, [this] {
        if (m_services.folders)
            m_services.folders->setLastError(std::nullopt);
    });
    m_failureAlert = alert;
    alert->open();
}

bool SidebarMemoTree::isWindowActive()
{
    QWidget *top = window();
    // Asking also sets up the watch: the event filter is put on the tree's present window, and
    // moved when the tree has come into another one. A caller that gets "no" is thus called again
    // through eventFilter() when the window becomes active.
    if (m_watchedWindow != top) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    // The service, when set, replaces Qt's own answer.
    QWidget *active = m_services.activeWindow ? m_services.activeWindow() : QApplication::activeWindow();
    return active == top;
}

void SidebarMemoTree::showVanishedIfActive()
{
    app::NoteFolderStore *store = m_services.folders;
    if (!store)
        return;
    const qsizetype count = store->missingSourceIds().size();
    if (m_vanishedAlert) {
        // The answers empty the list; a list that changed meanwhile retitles the open alert.
        if (count == 0)
            m_vanishedAlert->close();
        else
            m_vanishedAlert->setText(vanishedTitle(count));
        return;
    }
    // The count is tested first, so with nothing missing no window is watched for this.
    if (count == 0 || !isWindowActive())
        return;
    QWidget *top = window();
    auto *alert = new QMessageBox(QMessageBox::Warning, vanishedTitle(count), vanishedTitle(count),
                                  QMessageBox::NoButton, top);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(vanishedMessage);
    QPushButton *remove = alert->addButton(QStringLiteral("앱에서도 지우기"), QMessageBox::DestructiveRole);
    QPushButton *rebuild = alert->addButton(QStringLiteral("정리본 다시 만들기"), QMessageBox::AcceptRole);
    QPushButton *later = alert->addButton(QStringLiteral("나중에"), QMessageBox::RejectRole);
    // Return on the fresh alert picks "나중에" and not the deletion.
    alert->setDefaultButton(later);
    alert->setEscapeButton(later);
    // Closed without an answer, nothing changes: the alert comes back with the next activation.
    connect(alert, &QMessageBox::buttonClicked, this,
            [this, remove, rebuild, later](QAbstractButton *button) {
                app::NoteFolderStore *folders = m_services.folders;
                if (!folders)
                    return;
                if (button == remove && m_services.deleteMissingMemos)
                    m_services.deleteMissingMemos();
                else if (button == rebuild && m_services.regenerateMissingMemos)
                    m_services.regenerateMissingMemos();
                else if (button == later)
                    folders->snoozeMissing();
            });
    m_vanishedAlert = alert;
    alert->open();
}

bool SidebarMemoTree::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only looked at: it goes on to the base class, so the window still handles its
    // activation.
    if (watched == m_watchedWindow && event->type() == QEvent::WindowActivate) {
        showFailureIfActive();
        showVanishedIfActive();
    }
    return QWidget::eventFilter(watched, event);
}

QStringList SidebarMemoTree::navigationOrder() const
{
    QStringList order;
    const app::NoteFolderStore *store = m_services.folders;
    if (store) {
        // A std::function, because the lambda calls itself for the child folders. A closed folder
        // adds only itself, as in addBranch().
        const std::function<void(const QString &)> visit = [&](const QString &path) {
            order.append(SidebarTreeContext::folderCursorId(path));
            if (!store->expanded().contains(path))
                return;
            for (const QString &child : store->children(path))
                visit(child);
            for (const storage::Source &source : m_model->filed().value(path))
                order.append(SidebarTreeContext::memoCursorId(source.id));
        };
        for (const QString &path : store->children(std::nullopt))
            visit(path);
    }
    // Only the rows read: one not read yet has no memo to go to.
    const qsizetype shown = std::min(shownRootCount(), m_model->rootMemos().size());
    for (qsizetype i = 0; i < shown; ++i)
        order.append(SidebarTreeContext::memoCursorId(m_model->rootMemos().at(i).id));
    return order;
}

void SidebarMemoTree::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    showFailureIfActive();
    showVanishedIfActive();
}

void SidebarMemoTree::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(*event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// Returns whether the key was used; an unused one goes on to the base class. The keypad modifier
// is let through, so the arrows and Enter of the number pad work like the others.
bool SidebarMemoTree::handleKey(const QKeyEvent &event)
{
    // A memo title being edited or an open folder prompt keeps every key.
    if (m_renamingId || m_prompt)
        return false;
    // Modified keys are the window's (Alt+Left, Ctrl+Return and the like).
    if (event.modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Down:
        return moveCursor(+1);
    case Qt::Key_Up:
        return moveCursor(-1);
    case Qt::Key_Right:
        return handleRightArrow();
    case Qt::Key_Left:
        return handleLeftArrow();
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return handleReturn();
    case Qt::Key_F2:
        return handleRenameKey();
    default:
        return false;
    }
}

void SidebarMemoTree::placeCursor(const QString &id)
{
    m_cursor = id;
    rebuild();
}

bool SidebarMemoTree::moveCursor(int delta)
{
    if (isFiltering())
        return false;
    const QStringList order = navigationOrder();
    if (order.isEmpty())
        return false;
    const qsizetype count = order.size();
    // −1 also when the cursor's item is no longer shown, for example because its folder was
    // closed.
    qsizetype index = m_cursor ? order.indexOf(*m_cursor) : -1;
    // Without a place the walk starts from outside the list: of 5 items, Down goes from −1 to 0
    // and Up from 5 to 4. At either end the clamp below holds the cursor where it is.
    if (index < 0)
        index = delta < 0 ? count : -1;
    const qsizetype next = std::clamp<qsizetype>(index + delta, 0, count - 1);
    const QString id = order.at(next);
    placeCursor(id);
    // Cursor ids start with "m" for a memo or "f" for a folder, and the id or path itself begins
    // at the third character, hence mid(2). A memo opens as soon as the cursor reaches it; a
    // folder is only marked.
    if (id.startsWith(u'm')) {
        if (const std::optional<storage::Source> memo = m_model->memo(id.mid(2))) {
            // The memo opens for reading; the arrows stay with the tree.
            app::EditorFocusSuppression::suppressNow();
            if (onOpenSource)
                onOpenSource(*memo);
        }
    }
    return true;
}

bool SidebarMemoTree::handleRightArrow()
{
    app::NoteFolderStore *store = m_services.folders;
    if (isFiltering() || !m_cursor || !store || !m_cursor->startsWith(u'f'))
        return false;
    // A closed folder opens and keeps the cursor. On an open one the cursor moves on to the next
    // item, which is its first child folder or memo if it has one.
    const QString path = m_cursor->mid(2);
    if (store->expanded().contains(path))
        return moveCursor(+1);
    store->toggle(path);
    return true;
}

bool SidebarMemoTree::handleLeftArrow()
{
    app::NoteFolderStore *store = m_services.folders;
    if (isFiltering() || !m_cursor || !store)
        return false;
    const QString rest = m_cursor->mid(2);
    if (m_cursor->startsWith(u'f')) {
        // An open folder closes; a closed one hands the cursor to its parent. At the top level
        // there is no parent and the cursor stays, yet the key counts as used.
        if (store->expanded().contains(rest))
            store->toggle(rest);
        else if (const std::optional<QString> parent = storage::NoteFolders::parentPath(rest))
            placeCursor(SidebarTreeContext::folderCursorId(*parent));
        return true;
    }
    // From a memo the cursor goes up to its folder. A memo in no folder has nowhere to go, so the
    // key is passed on.
    const std::optional<QString> folder = m_model->folderOf(rest);
    if (!folder)
        return false;
    placeCursor(SidebarTreeContext::folderCursorId(*folder));
    return true;
}

bool SidebarMemoTree::handleReturn()
{
    if (!m_cursor)
        return false;
    const QString rest = m_cursor->mid(2);
    // Return goes through the same callbacks as a click on a row, so the cursor, the focus and the
    // opening behave alike.
    const SidebarTreeContext made = context();
    if (m_cursor->startsWith(u'f')) {
        // The cursor outlives its item: a folder deleted or renamed since is no longer in the list
        // and is not opened. The memo below is looked up for the same reason.
        if (!m_services.folders || !m_services.folders->folders().contains(rest))
            return false;
        made.onOpen(rest);
        return true;
    }
    const std::optional<storage::Source> memo = m_model->memo(rest);
    if (!memo)
        return false;
    made.onOpenSource(*memo);
    return true;
}

bool SidebarMemoTree::handleRenameKey()
{
    if (!m_cursor)
        return false;
    const QString rest = m_cursor->mid(2);
    if (m_cursor->startsWith(u'f')) {
        if (!m_services.folders || !m_services.folders->folders().contains(rest))
            return false;
        promptForFolderName(std::nullopt, rest);
        return true;
    }
    // The memo has to be known to the model. An id without a row would show no field to end the
    // edit, and handleKey() passes on every key while m_renamingId is set.
    if (!m_model->memo(rest))
        return false;
    m_renamingId = rest;
    rebuild();
    return true;
}

void SidebarMemoTree::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    showCursor();
}

void SidebarMemoTree::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    showCursor();
}

void SidebarMemoTree::showCursor()
{
    // Only the outline changes, in place: the focus also leaves while the window is being torn
    // down, when building rows would reach services that are already gone.
    const std::optional<QString> shown = hasFocus() ? m_cursor : std::nullopt;
    // Covers the rows that have a widget now; those built later take the cursor from context().
    for (SidebarFolderRow *row : folderRows())
        row->setUnderCursor(shown == SidebarTreeContext::folderCursorId(row->path()));
    for (SidebarMemoRow *row : memoRows())
        row->setUnderCursor(shown == SidebarTreeContext::memoCursorId(row->source().id));
}

QList<QWidget *> SidebarMemoTree::shownItems() const
{
    QList<QWidget *> items;
    for (QWidget *item : layoutWidgets(m_column)) {
        // A lazy column stands for many rows, so its built rows are put in its place. Memos out of
        // view may have no widget and are then missing from the list, and from memoRows() too.
        if (auto *column = qobject_cast<SidebarLazyColumn *>(item))
            items.append(column->rows());
        else
            items.append(item);
    }
    return items;
}

qsizetype SidebarMemoTree::rowsBuilt() const
{
    qsizetype built = 0;
    // Adds up over the columns that exist at this moment; a folder's column replaced by a rebuild
    // takes its number with it once it is deleted.
    for (const SidebarLazyColumn *column : findChildren<SidebarLazyColumn *>())
        built += column->builtTotal();
    return built;
}

QList<SidebarFolderRow *> SidebarMemoTree::folderRows() const
{
    return widgetsOf<SidebarFolderRow>(shownItems());
}

QList<SidebarMemoRow *> SidebarMemoTree::memoRows() const
{
    return widgetsOf<SidebarMemoRow>(shownItems());
}

} // namespace quorlin::ui::sidebar
