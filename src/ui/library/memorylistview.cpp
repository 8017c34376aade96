#include "ui/library/memorylistview.h"

#include "app/notefolderstore.h"
#include "app/rowactions.h"
#include "storage/notefolders.h"
#include "storage/sourcerepository.h"
#include "capture/notedrag.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlinemptystate.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/library/lazycolumn.h"
#include "ui/library/librarymodel.h"
#include "ui/library/libraryselection.h"
#include "ui/library/librarytexts.h"
#include "ui/library/chatsearchrow.h"
#include "ui/library/emptyfolderhint.h"
#include "ui/library/folderrow.h"
#include "ui/library/listsectionheader.h"
#include "ui/library/searchingindicator.h"
#include "ui/library/spinner.h"
#include "ui/library/wikimatchrow.h"
#include "ui/library/memoryrowview.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <QUrl>

#include <algorithm>
#include <memory>

namespace quorlin::ui::library {

using storage::Source;
using workspace::LibraryItem;

namespace {

constexpr int folderIndent = 18;

int estimatedHeight(const MemoListEntry &entry, bool compact)
{
    switch (entry.kind) {
    case MemoListEntry::Kind::chatRow:
        return 48;
    case MemoListEntry::Kind::wikiMatch:
        return 66;
    case MemoListEntry::Kind::sectionHeader:
        return 38;
    case MemoListEntry::Kind::folder:
        return 34;
    case MemoListEntry::Kind::memo:
        return compact ? 78 : 100;
    case MemoListEntry::Kind::emptyFolderHint:
        return 40;
    }
    return 40;
}

// The drag preview: symbol and label on the raised surface, 6 points in on every side.
QPixmap dragPreview(const QWidget *row, const QString &symbol, const QString &label)
{
    const QFontMetrics metrics(row->font());
    const QSize size(6 + 14 + 4 + metrics.horizontalAdvance(label) + 6, 6 + std::max(14, metrics.height()) + 6);
    const qreal ratio = row->devicePixelRatioF();
    QPixmap preview(size * ratio);
    preview.setDevicePixelRatio(ratio);
    preview.fill(Qt::transparent);
    QPainter painter(&preview);
    design::fillRoundedRect(painter, QRectF(QPointF(0, 0), QSizeF(size)), 6,
                            design::AppTheme::raisedSurface.current());
    const QColor ink = design::AppTheme::textPrimary.current();
    design::SymbolIcons::paint(painter, QRectF(6, 6, 14, size.height() - 12), 14, symbol, ink);
    painter.setPen(ink);
    painter.drawText(QRectF(24, 6, size.width() - 30, size.height() - 12), Qt::AlignVCenter, label);
    painter.end();
    return preview;
}

// Runs a drag of the program's own text from row.
void execOwnDrag(QWidget *row, const QString &text, const QPixmap &preview)
{
    auto *drag = new QDrag(row);
    auto *data = new QMimeData;
    data->setText(text);
    drag->setMimeData(data);
    drag->setPixmap(preview);
    capture::NoteDrag::setDragInFlight(text);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    capture::NoteDrag::clearDragInFlight();
}

bool selects(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
}

} // namespace

MemoryListView::MemoryListView(LibraryModel &model, LibrarySelection &selection,
                               app::NoteFolderStore &folders,
                               const storage::SourceRepository &repository, Services services,
                               QWidget *parent)
    : QStackedWidget(parent), m_model(model), m_selection(selection), m_folders(folders),
      m_repository(repository), m_services(std::move(services)),
      m_entries(new MemoListEntries(this)), m_column(new LazyColumn),
      m_dropDelegate(m_tracker, std::nullopt, folders, repository)
{
    addWidget(m_column);
    m_column->setModel(
        m_entries, [this](int i) { return estimatedHeight(m_entries->row(i).entry, m_compact); },
        [this](int i) { return buildEntry(i); },
        [this](int i) { return m_entries->row(i).entry.depth * folderIndent; });
    m_column->content()->setAcceptDrops(true);
    m_column->content()->installEventFilter(this);
    connect(m_column, &LazyColumn::laidOut, this, &MemoryListView::registerSectionFrames);
    // Queued: the rows change outside the placing that found the end near.
    connect(m_column, &LazyColumn::laidOut, this, &MemoryListView::showMoreRowsNearTheEnd,
            Qt::QueuedConnection);
    connect(&m_tracker, &app::FolderDropTracker::targetChanged, this, &MemoryListView::showDropTarget);
    connect(&m_model, &LibraryModel::changed, this, &MemoryListView::refresh);
    // Only the rows take them: what is listed stays. Queued: the heads may come back while a
    // refresh asks for them.
    connect(&m_model, &LibraryModel::bodyHeadsRead, this, [this] {
        if (m_content.mode == MemoListContent::Mode::list)
            showRows(shownRows());
    }, Qt::QueuedConnection);
    connect(&m_selection, &LibrarySelection::changed, this, &MemoryListView::refresh);
    connect(&m_folders, &app::NoteFolderStore::foldersChanged, this, &MemoryListView::refresh);
    connect(&m_folders, &app::NoteFolderStore::expandedChanged, this, &MemoryListView::refresh);
    refresh();
}

QDateTime MemoryListView::now() const
{
    return m_services.now ? m_services.now() : QDateTime::currentDateTime();
}

void MemoryListView::setCompactRows(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    refresh();
}

bool MemoryListView::leadsTheWholeList(const MemoListContent &content, bool storedCounts) const
{
    // Another order may put any memo first.
    if (content.mode != MemoListContent::Mode::list || m_model.state().sortOrder != SortOrder::captured)
        return false;
    // Folder sections count every memo: only the stored counts know them yet.
    return storedCounts
        || std::none_of(content.entries.begin(), content.entries.end(), [](const MemoListEntry &entry) {
               return entry.kind == MemoListEntry::Kind::folder;
           });
}

const QHash<QString, int> *MemoryListView::storedFolderCounts() const
{
    const LibraryState &state = m_model.state();
    if (m_model.hasLoaded() || !m_model.hasNewestRowsOnly() || !m_model.storedFolderCounts()
        || state.dateFilter || state.wikiFilter != WikiFilter::all || state.kindFilter != KindFilter::all)
        return nullptr;
    return &*m_model.storedFolderCounts();
}

namespace {

// The folders the stored counts name, with their parents, in the folder store's order: the
// store's first listing may come after the rows.
QStringList foldersOf(const QHash<QString, int> &counts)
{
    QSet<QString> paths;
    for (auto own = counts.cbegin(); own != counts.cend(); ++own) {
        const QStringList parts = own.key().split(u'/', Qt::SkipEmptyParts);
        for (qsizetype n = parts.size(); n >= 1; --n)
            paths.insert(parts.first(n).join(u'/'));
    }
    QStringList folders(paths.cbegin(), paths.cend());
    std::sort(folders.begin(), folders.end());
    return folders;
}

} // namespace

void MemoryListView::refresh()
{
    const QHash<QString, int> *counts = storedFolderCounts();
    if (m_model.hasLoaded() || m_model.hasNewestRowsOnly()) {
        // Until the folder store has listed, the folders are those the stored memos name.
        const std::optional<QHash<QString, int>> &stored = m_model.storedFolderCounts();
        m_content = memoListContent(m_model.sources(), m_model.state(), m_model.wikiMatches(),
                                    m_model.isSemanticSearching(),
                                    stored && !m_folders.hasListed() ? foldersOf(*stored)
                                                                     : m_folders.folders(),
                                    m_folders.expanded(), m_rowLimit, counts);
    }
    // The newest memos alone are shown only where they are the top of the whole list.
    if (!m_model.hasLoaded() && !(m_model.hasNewestRowsOnly() && leadsTheWholeList(m_content, counts))) {
        // Without a read back, "no memos yet" would be a guess: nothing is said but that rows
        // are on their way.
        m_content = MemoListContent();
        m_content.mode = MemoListContent::Mode::loading;
    }
    followLoading(m_content.mode == MemoListContent::Mode::loading);
    if (m_empty) {
        removeWidget(m_empty);
        m_empty->hide();
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    const bool listing = m_content.mode == MemoListContent::Mode::list;
    const QList<MemoListRow> rows = listing ? shownRows() : QList<MemoListRow>();
    showRows(rows);
    // The previews of the rows listed: the model keeps no memo's body head until asked.
    QStringList unread;
    for (const MemoListRow &row : rows) {
        if (row.entry.kind == MemoListEntry::Kind::memo && !row.bodyHead)
            unread.append(row.entry.memo->id);
    }
    if (!unread.isEmpty())
        m_model.readBodyHeads(unread);
    if (!listing) {
        m_empty = buildEmptyState();
        addWidget(m_empty);
        setCurrentWidget(m_empty);
        return;
    }
    setCurrentWidget(m_column);
    m_dropDelegate.setRoot(rootFolder());
}

void MemoryListView::followLoading(bool loading)
{
    if (!loading) {
        if (m_loadingWait)
            m_loadingWait->cancel();
        m_loadingWait.reset();
        m_loadingLong = false;
        return;
    }
    if (m_loadingWait || m_loadingLong)
        return;
    // A quick load shows no spinner at all: it would only flash.
    m_loadingWait = m_model.delayedCalls().callLater(loadingIndicatorDelay, this, [this] {
        m_loadingWait.reset();
        m_loadingLong = true;
        refresh();
    });
}

QList<MemoListRow> MemoryListView::shownRows() const
{
    const bool selecting = m_selection.isSelecting();
    QList<MemoListRow> rows;
    rows.reserve(m_content.entries.size());
    for (const MemoListEntry &entry : m_content.entries) {
        MemoListRow row;
        row.entry = entry;
        row.selecting = selecting;
        if (entry.kind == MemoListEntry::Kind::memo) {
            row.checked = m_selection.ids().contains(entry.memo->id);
            row.wikiTitles = m_model.state().wikiMembership.value(entry.memo->id);
            row.bodyHead = m_model.bodyHead(entry.memo->id);
        } else if (entry.kind == MemoListEntry::Kind::folder) {
            row.checked = m_selection.folders().contains(entry.path);
        } else if (entry.kind == MemoListEntry::Kind::chatRow) {
            row.search = m_model.state().appliedSearch;
        }
        rows.append(row);
    }
    return rows;
}

void MemoryListView::showRows(const QList<MemoListRow> &rows)
{
    // Only the rows a change touched are built again; a new row form builds them all.
    const bool unique = [&rows] {
        QSet<QString> keys;
        keys.reserve(rows.size());
        for (const MemoListRow &row : rows) {
            const QString key = row.key();
            if (keys.contains(key))
                return false;
            keys.insert(key);
        }
        return true;
    }();
    if (unique && m_rowsCompact == m_compact)
        m_entries->setRows(rows, m_content);
    else
        m_entries->resetRows(rows, m_content);
    m_rowsCompact = m_compact;
    m_column->relayout();
}

void MemoryListView::showMoreRowsNearTheEnd()
{
    if (m_content.mode != MemoListContent::Mode::list || m_content.omittedEntries == 0)
        return;
    const QScrollBar *bar = m_column->verticalScrollBar();
    const int viewport = m_column->viewport()->height();
    if (bar->value() + (rowWindowSlack + 1) * viewport < m_column->content()->height())
        return;
    m_rowLimit += rowWindow;
    refresh();
}

QWidget *MemoryListView::buildEmptyState()
{
    switch (m_content.mode) {
    case MemoListContent::Mode::firstRun: {
        auto *button = new design::QuorlinButton(QStringLiteral("새 메모"),
                                                 design::QuorlinButtonStyle::solid(12.5));
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (m_services.newMemo)
                m_services.newMemo(std::nullopt);
        });
        const QKeySequence remember = m_services.rememberContextKeys ? m_services.rememberContextKeys() : QKeySequence();
        const QKeySequence quick = m_services.quickMemoryKeys ? m_services.quickMemoryKeys() : QKeySequence();
        return new design::QuorlinEmptyState(QStringLiteral("tray"),
                                             QStringLiteral("아직 저장된 메모가 없어요"),
                                             firstRunMessage(remember, quick), button);
    }
    case MemoListContent::Mode::searching:
        return new SearchingIndicator;
    case MemoListContent::Mode::noResult:
        if (isEmptyFolderState(m_model.state()))
            return new design::QuorlinEmptyState(QStringLiteral("folder"), emptyFolderTitle,
                                                 emptyFolderHint, buildNoResultActions());
        return new design::QuorlinEmptyState(QStringLiteral("magnifyingglass"),
                                             QStringLiteral("결과가 없어요"),
                                             noResultMessage(m_model.state()),
                                             buildNoResultActions());
    case MemoListContent::Mode::loading:
        if (m_loadingLong) {
            auto *page = new QWidget;
            auto *line = new QHBoxLayout(page);
            line->addStretch(1);
            m_loadingIndicator = new Spinner;
            line->addWidget(m_loadingIndicator, 0, Qt::AlignTop);
            line->addStretch(1);
            line->setContentsMargins(0, 72, 0, 0);
            return page;
        }
        break;
    case MemoListContent::Mode::list:
        break;
    }
    return new QWidget;
}

QWidget *MemoryListView::buildNoResultActions()
{
    const LibraryState &state = m_model.state();
    if (hasActiveFilters(state)) {
        auto *button = new design::QuorlinButton(QStringLiteral("전체 메모 보기"),
                                                 design::QuorlinButtonStyle::solid(12.5));
        connect(button, &QAbstractButton::clicked, this, &MemoryListView::showAllMemos);
        return button;
    }
    if (state.item.kind != LibraryItem::Kind::folder)
        return nullptr;
    const QString path = state.item.path;
    auto *box = new QWidget;
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *newMemo = new design::QuorlinButton(QStringLiteral("이 폴더에 새 메모"),
                                              design::QuorlinButtonStyle::solid(12.5));
    connect(newMemo, &QAbstractButton::clicked, this, [this, path] {
        if (m_services.newMemo)
            m_services.newMemo(path);
    });
    auto *remove = new design::QuorlinButton(QStringLiteral("폴더 지우기"),
                                             design::QuorlinButtonStyle::outline(12.5));
    connect(remove, &QAbstractButton::clicked, this, [this, path] {
        if (m_services.deleteFolder)
            m_services.deleteFolder(path);
    });
    line->addWidget(newMemo);
    line->addWidget(remove);
    return box;
}

QWidget *MemoryListView::buildEntry(int index)
{
    const MemoListEntry &entry = m_entries->row(index).entry;
    switch (entry.kind) {
    case MemoListEntry::Kind::chatRow: {
        auto *row = new ChatSearchRow(m_model.state().appliedSearch);
        connect(row, &ListButtonRow::clicked, this, &MemoryListView::chatAboutSearch);
        return row;
    }
    case MemoListEntry::Kind::wikiMatch: {
        auto *row = new WikiMatchRow(*entry.wiki);
        const QString id = entry.wiki->wiki.id;
        connect(row, &ListButtonRow::clicked, this, [this, id] {
            if (m_services.openWiki)
                m_services.openWiki(id);
        });
        return row;
    }
    case MemoListEntry::Kind::sectionHeader:
        return new ListSectionHeader(entry.title, entry.count);
    case MemoListEntry::Kind::folder: {
        auto *row = new FolderRow(entry.path, entry.count, entry.expanded, entry.hasChildren,
                                  m_selection.isSelecting(),
                                  m_selection.folders().contains(entry.path));
        row->setDropHighlighted(m_tracker.isTarget(entry.path));
        const QString path = entry.path;
        connect(row, &ListButtonRow::clicked, this,
                [this, path](Qt::KeyboardModifiers modifiers) { clickFolder(path, modifiers); });
        connect(row, &FolderRow::chevronClicked, this, [this, path] { m_folders.toggle(path); });
        connect(row, &FolderRow::dragRequested, this, [this, path, row] { startFolderDrag(path, row); });
        connect(row, &ListButtonRow::contextMenuRequested, this,
                [this, path](const QPoint &at) { showFolderMenu(path, at); });
        return row;
    }
    case MemoListEntry::Kind::emptyFolderHint:
        return new EmptyFolderHint;
    case MemoListEntry::Kind::memo: {
        MemoryRowView::Input input;
        input.source = entry.memo->source();
        input.source.bodyHead = m_entries->row(index).bodyHead.value_or(std::nullopt);
        input.wikiTitles = m_model.state().wikiMembership.value(entry.memo->id);
        input.folderLabel = entry.folderLabel;
        input.isSelecting = m_selection.isSelecting();
        input.isChecked = m_selection.ids().contains(entry.memo->id);
        input.compact = m_compact;
        input.now = now();
        auto *row = new MemoryRowView(input);
        const Source memo = input.source;
        connect(row, &MemoryRowView::clicked, this,
                [this, memo](Qt::KeyboardModifiers modifiers) { clickMemo(memo, modifiers); });
        connect(row, &MemoryRowView::dragRequested, this, [this, memo, row] { startDrag(memo, row); });
        connect(row, &MemoryRowView::contextMenuRequested, this,
                [this, memo](const QPoint &at) { showMemoMenu(memo, at); });
        return row;
    }
    }
    return new QWidget;
}

MemoryRowView *MemoryListView::memoRow(const QString &id) const
{
    return qobject_cast<MemoryRowView *>(entryRow(entryIndexOfMemo(id)));
}

QWidget *MemoryListView::entryRow(int index) const
{
    return index < 0 ? nullptr : m_column->rowWidget(index);
}

int MemoryListView::entryIndexOfMemo(const QString &id) const
{
    for (int i = 0; i < m_content.entries.size(); ++i) {
        const MemoListEntry &entry = m_content.entries.at(i);
        if (entry.kind == MemoListEntry::Kind::memo && entry.memo->id == id)
            return i;
    }
    return -1;
}

int MemoryListView::entryIndexOfFolder(const QString &path) const
{
    for (int i = 0; i < m_content.entries.size(); ++i) {
        const MemoListEntry &entry = m_content.entries.at(i);
        if (entry.kind == MemoListEntry::Kind::folder && entry.path == path)
            return i;
    }
    return -1;
}

void MemoryListView::clickMemo(const Source &memo, Qt::KeyboardModifiers modifiers)
{
    if (!m_selection.isSelecting()) {
        if (!selects(modifiers)) {
            if (m_services.openSource)
                m_services.openSource(memo);
            return;
        }
        m_selection.begin();
    }
    if ((modifiers & Qt::ShiftModifier)
        && m_selection.selectRange(LibrarySelection::memoKey(memo.id), m_content.selectionKeys()))
        return;
    m_selection.toggleMemo(memo.id);
}

void MemoryListView::clickFolder(const QString &path, Qt::KeyboardModifiers modifiers)
{
    if (!m_selection.isSelecting()) {
        if (!selects(modifiers)) {
            m_folders.toggle(path);
            return;
        }
        m_selection.begin();
    }
    if ((modifiers & Qt::ShiftModifier)
        && m_selection.selectRange(LibrarySelection::folderKey(path), m_content.selectionKeys()))
        return;
    m_selection.toggleFolder(path);
}

void MemoryListView::chatAboutSearch()
{
    const QString text = m_fieldText.trimmed();
    if (text.isEmpty())
        return;
    if (m_services.chat)
        m_services.chat(text);
}

void MemoryListView::showAllMemos()
{
    m_fieldText.clear();
    m_model.setSearchText(QString());
    if (m_model.state().item.kind == LibraryItem::Kind::today) {
        const QDateTime start = now().toTimeZone(m_model.state().timeZone).date().startOfDay(m_model.state().timeZone);
        m_model.setDateFilter(DateRangeFilter{start, start});
    } else {
        m_model.setDateFilter(std::nullopt);
    }
    m_model.setWikiFilter(WikiFilter::all);
    m_model.setKindFilter(KindFilter::all);
    Q_EMIT searchCleared();
}

std::optional<QString> MemoryListView::rootFolder() const
{
    const LibraryItem &item = m_model.state().item;
    if (item.kind == LibraryItem::Kind::folder && !item.path.isEmpty())
        return item.path;
    return std::nullopt;
}

void MemoryListView::moveMemos(const QStringList &ids, const std::optional<QString> &folder, bool dropped)
{
    if (ids.isEmpty())
        return;
    // The toasts outlive the view: the move may end after it is gone.
    auto told = [success = m_services.successToast, failure = m_services.failureToast, folders = &m_folders,
                 folder](const app::NoteFolderStore::MovedMemos &result) {
        if (!result.moved.isEmpty()) {
            if (success)
                success(movedToast(folder));
            return;
        }
        // Nothing moved: saying it moved would be false. Memos of a drop that are gone moved
        // nothing and failed nothing.
        if (!result.failed.isEmpty() && failure)
            failure(folders->lastError().value_or(moveFailedToast(result.failed.size())));
    };
    if (dropped)
        m_folders.moveDroppedSources(ids, folder, std::move(told));
    else
        m_folders.moveSources(ids, folder, std::move(told));
}

QStringList MemoryListView::draggedMemoIDs(const Source &memo) const
{
    if (m_selection.isSelecting() && m_selection.ids().contains(memo.id)) {
        QStringList ids(m_selection.ids().begin(), m_selection.ids().end());
        ids.sort();
        return ids;
    }
    return {memo.id};
}

QMimeData *MemoryListView::memoDragData(const Source &memo) const
{
    auto *data = new QMimeData;
    data->setText(capture::NoteDrag::Payload::memos(draggedMemoIDs(memo)).dragString());
    return data;
}

QString MemoryListView::memoDragLabel(const Source &memo) const
{
    const qsizetype count = draggedMemoIDs(memo).size();
    return count >= 2 ? QStringLiteral("메모 %1개").arg(count) : memo.displayTitle();
}

void MemoryListView::startDrag(const Source &memo, QWidget *row)
{
    const std::unique_ptr<QMimeData> data(memoDragData(memo));
    execOwnDrag(row, data->text(), dragPreview(row, QStringLiteral("doc.text"), memoDragLabel(memo)));
}

void MemoryListView::startFolderDrag(const QString &path, QWidget *row)
{
    execOwnDrag(row, capture::NoteDrag::Payload::folder(path).dragString(),
                dragPreview(row, QStringLiteral("folder"), storage::NoteFolders::leafName(path)));
}

QStringList MemoryListView::acceptedDrop(const QMimeData *data,
                                         const std::optional<QString> &target) const
{
    if (!data || !data->hasText())
        return {};
    const std::optional<capture::NoteDrag::Payload> payload =
        capture::NoteDrag::Payload::fromString(data->text());
    if (!payload || payload->kind != capture::NoteDrag::Payload::Kind::memos)
        return {};
    if (target && !capture::NoteDrag::acceptedFolder(capture::NoteDrag::Payload::folder(*target),
                                                     m_folders.folders()))
        return {};
    // Whether they are still stored is looked up by the move, off the GUI thread.
    QStringList ids;
    for (const QString &id : payload->values) {
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

bool MemoryListView::dropOn(const QMimeData *data, const std::optional<QString> &target)
{
    const QStringList ids = acceptedDrop(data, target);
    if (ids.isEmpty())
        return false;
    moveMemos(ids, target, true);
    return true;
}

bool MemoryListView::dragOver(const QPointF &point, const QString &text)
{
    if (!m_dropDelegate.validate(text)) {
        m_tracker.clear();
        return false;
    }
    m_dropDelegate.updated(point);
    return true;
}

bool MemoryListView::dropAt(const QPointF &point, const QString &text)
{
    const auto payload = capture::NoteDrag::Payload::fromString(text);
    if (!payload || payload->kind != capture::NoteDrag::Payload::Kind::memos)
        return m_dropDelegate.perform(point, text);
    // Memos go through the list's own move, which says how it went in a toast.
    const auto under = m_tracker.folderAt(point);
    const std::optional<QString> destination = under ? std::optional<QString>(under->first) : rootFolder();
    m_tracker.endDrop();
    moveMemos(payload->values, destination, true);
    m_tracker.endDrop();
    return true;
}

void MemoryListView::dragLeft()
{
    m_dropDelegate.exited();
}

void MemoryListView::registerSectionFrames()
{
    QSet<QString> shown;
    if (m_content.mode == MemoListContent::Mode::list && m_content.folderView) {
        for (int i = 0; i < m_content.entries.size(); ++i) {
            const MemoListEntry &entry = m_content.entries.at(i);
            if (entry.kind != MemoListEntry::Kind::folder)
                continue;
            QRect frame = m_column->entryRect(i);
            const int end = m_content.sectionEnd(i);
            for (int j = i + 1; j < end; ++j)
                frame |= m_column->entryRect(j);
            m_tracker.setFrame(entry.path, QRectF(frame));
            shown.insert(entry.path);
        }
    }
    QStringList gone;
    for (const auto &entry : m_tracker.frames()) {
        if (!shown.contains(entry.first))
            gone.append(entry.first);
    }
    for (const QString &path : std::as_const(gone))
        m_tracker.removeFrame(path);
    m_column->content()->update();
}

void MemoryListView::showDropTarget()
{
    for (int i = 0; i < m_content.entries.size(); ++i) {
        if (auto *row = qobject_cast<FolderRow *>(entryRow(i)))
            row->setDropHighlighted(m_tracker.isTarget(row->path()));
    }
    m_column->content()->update();
}

void MemoryListView::paintSections(QWidget *content)
{
    if (!m_content.folderView || m_content.mode != MemoListContent::Mode::list)
        return;
    QPainter painter(content);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_content.entries.size(); ++i) {
        const MemoListEntry &entry = m_content.entries.at(i);
        if (entry.kind != MemoListEntry::Kind::folder)
            continue;
        const auto framed = std::find_if(m_tracker.frames().begin(), m_tracker.frames().end(),
                                         [&entry](const auto &f) { return f.first == entry.path; });
        if (framed == m_tracker.frames().end())
            continue;
        const QRectF frame = framed->second;
        if (m_tracker.isTarget(entry.path)) {
            painter.setPen(QPen(design::AppTheme::accentOutline().current(), 1.5));
            painter.setBrush(design::AppTheme::accentSoftFill().current());
            painter.drawRoundedRect(frame.adjusted(0.75, 0.75, -0.75, -0.75), 11, 11);
        } else if (entry.expanded && entry.depth == 0) {
            QColor fill = design::AppTheme::subtleFill.current();
            fill.setAlphaF(fill.alphaF() * 0.45);
            painter.setPen(QPen(design::AppTheme::hairline.current(), 1));
            painter.setBrush(fill);
            painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
        }
        if (entry.expanded && entry.depth > 0) {
            // The guide line of a nested open folder, from below its header to its bottom.
            const qreal x = frame.left() + 14.5;
            painter.setPen(QPen(design::AppTheme::hairline.current(), 1));
            painter.drawLine(QPointF(x, frame.top() + m_column->entryRect(i).height()),
                             QPointF(x, frame.bottom()));
        }
    }
}

bool MemoryListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_column->content())
        return QStackedWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        paintSections(m_column->content());
        return false;
    case QEvent::DragLeave:
        dragLeft();
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString text = drop->mimeData() && drop->mimeData()->hasText() ? drop->mimeData()->text() : QString();
        const QPointF at = drop->position();
        const bool taken = event->type() == QEvent::Drop ? dropAt(at, text) : dragOver(at, text);
        if (!taken) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        return true;
    }
    default:
        return QStackedWidget::eventFilter(watched, event);
    }
}

QMenu *MemoryListView::memoContextMenu(const Source &memo, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const auto icon = [menu](const QString &symbol) {
        return QIcon(design::SymbolIcons::pixmap(symbol, 16, menu->palette().color(QPalette::Text)));
    };
    menu->addAction(icon(QStringLiteral("plus.square.on.square")), QStringLiteral("새 탭에서 열기"),
                    this, [this, memo] {
                        if (m_services.openInNewTab)
                            m_services.openInNewTab(memo);
                    });
    menu->addAction(icon(QStringLiteral("pencil")), QStringLiteral("이름 바꾸기"), this, [this, memo] {
        if (m_services.rename)
            m_services.rename(memo);
    });
    const QStringList ids = draggedMemoIDs(memo);
    QMenu *move = menu->addMenu(app::memoMoveMenuTitle(ids.size()));
    for (const app::MemoMoveItem &item : app::memoMoveItems(ids.size(), memo.folder, m_folders.folders())) {
        if (item.kind == app::MemoMoveItem::Kind::divider) {
            move->addSeparator();
            continue;
        }
        QAction *action = move->addAction(item.title);
        action->setEnabled(item.enabled);
        connect(action, &QAction::triggered, this, [this, ids, item] {
            if (item.kind == app::MemoMoveItem::Kind::newFolder) {
                if (!m_services.createFolder)
                    return;
                const std::optional<QString> created = m_services.createFolder(rootFolder());
                if (!created) {
                    if (m_services.failureToast && m_folders.lastError())
                        m_services.failureToast(*m_folders.lastError());
                    return;
                }
                moveMemos(ids, created);
                return;
            }
            moveMemos(ids, item.folder);
        });
    }
    menu->addSeparator();
    menu->addAction(icon(QStringLiteral("trash")), QStringLiteral("삭제"), this, [this, memo] {
        if (m_services.remove)
            m_services.remove(memo);
    });
    return menu;
}

void MemoryListView::showMemoMenu(const Source &memo, const QPoint &globalPos)
{
    QMenu *menu = memoContextMenu(memo, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

QMenu *MemoryListView::folderContextMenu(const QString &path, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const bool expanded = m_folders.expanded().contains(path);
    menu->addAction(expanded ? QStringLiteral("접기") : QStringLiteral("펼치기"), this,
                    [this, path] { m_folders.toggle(path); });
    menu->addAction(QStringLiteral("파일 관리자에서 보기"), this, [this, path] {
        design::revealFolder(m_repository.locations().notesFolder(path), m_services.openFolder, this);
    });
    menu->addSeparator();
    const QIcon trash(design::SymbolIcons::pixmap(QStringLiteral("trash"), 16,
                                                  menu->palette().color(QPalette::Text)));
    menu->addAction(trash, QStringLiteral("폴더 지우기"), this, [this, path] {
        if (m_services.deleteFolder)
            m_services.deleteFolder(path);
    });
    return menu;
}

void MemoryListView::showFolderMenu(const QString &path, const QPoint &globalPos)
{
    QMenu *menu = folderContextMenu(path, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

} // namespace quorlin::ui::library
