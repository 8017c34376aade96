/*
 * Shows the actions for the memos and folders picked in a memo list and carries them out. The bar
 * keeps no copy of the selection: each action reads it from the list's LibrarySelection when it
 * runs, and refresh() derives the texts and enabled states again whenever the selection, the model
 * or the expanded folders change. Promoting and moving work on memos only, while deleting also
 * takes folders. Selection mode ends after a successful promotion or a move, and after a deletion
 * only when no picked memo id remains.
 */
#include "ui/library/selectionbar.h"

#include "app/notefolderstore.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/library/librarymodel.h"
#include "ui/library/libraryselection.h"
#include "ui/library/librarytexts.h"
#include "ui/library/memorylistview.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace quorlin::ui::library {

using design::AppTheme;
using design::QuorlinButton;
using design::QuorlinButtonStyle;
using storage::Source;

namespace {

// Walks the model's sources rather than the id set, so the result follows the model's order and
// leaves out picked ids that are not loaded. The memos are returned by value and stay usable when
// the model changes afterwards.
QList<Source> pickedMemos(const MemoryListView &list)
{
    QList<Source> memos;
    const QSet<QString> &ids = list.selection().ids();
    for (const storage::PackedSource &memo : list.model().sources()) {
        if (ids.contains(memo.id))
            memos.append(memo.source());
    }
    return memos;
}

// The picked memos that have no entry in the wiki membership yet. With five picked and two already
// in it, three remain.
QList<Source> promotable(const MemoryListView &list)
{
    QList<Source> memos;
    const auto &membership = list.model().state().wikiMembership;
    for (const Source &memo : pickedMemos(list)) {
        if (!membership.contains(memo.id))
            memos.append(memo);
    }
    return memos;
}

} // namespace

// The list is held by reference and must outlive the bar. Several buttons start without text; the
// refresh() at the end fills them in.
SelectionBar::SelectionBar(MemoryListView &list, QWidget *parent) : QWidget(parent), m_list(list)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(30, 13, 30, 12); // one more on top for the hairline
    row->setSpacing(10);

    m_promote = new QuorlinButton(QString(), QuorlinButtonStyle::solid(12.5));
    m_promote->setToolTip(QStringLiteral("메모는 그대로 두고 위키 문서만 새로 만들어요"));
    connect(m_promote, &QAbstractButton::clicked, this, &SelectionBar::promote);
    row->addWidget(m_promote);

    m_move = new QToolButton;
    m_move->setText(QStringLiteral("폴더로 옮기기"));
    m_move->setToolTip(QStringLiteral("고른 메모를 폴더로 옮겨요"));
    // One click opens the menu directly, and aboutToShow fills it just before it appears.
    m_move->setPopupMode(QToolButton::InstantPopup);
    m_move->setAutoRaise(true);
    // A borderless menu button: the title alone, no arrow.
    m_move->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_move->setFont(design::designFont(12.5, AppTheme::buttonWeight));
    m_moveMenu = new QMenu(m_move);
    m_move->setMenu(m_moveMenu);
    connect(m_moveMenu, &QMenu::aboutToShow, this, &SelectionBar::rebuildMoveMenu);
    row->addWidget(m_move);

    m_delete = new QuorlinButton(QString(), QuorlinButtonStyle::danger(12.5));
    connect(m_delete, &QAbstractButton::clicked, this, &SelectionBar::confirmDelete);
    row->addWidget(m_delete);

    // The hint wraps rather than elides: in a half-width pane the buttons leave it too little room
    // for its longer sentences, and the bar grows a line instead.
    design::PaddedLabel::Look hintLook = design::PaddedLabel::oneLine(12, QFont::Normal, AppTheme::textTertiary);
    hintLook.singleLine = false;
    m_hint = new design::PaddedLabel(QString(), hintLook);
    row->addWidget(m_hint, 1);

    m_selectAll = new QuorlinButton(QString(), QuorlinButtonStyle::text(12.5, AppTheme::textPrimary));
    connect(m_selectAll, &QAbstractButton::clicked, this, &SelectionBar::toggleSelectAll);
    row->addWidget(m_selectAll);

    // Three sources feed refresh(): the selection changes the counts, the model changes which
    // memos can be promoted, and expanding a folder changes what is listed and so what "all"
    // means.
    connect(&m_list.selection(), &LibrarySelection::changed, this, &SelectionBar::refresh);
    connect(&m_list.model(), &LibraryModel::changed, this, &SelectionBar::refresh);
    connect(&m_list.folderStore(), &app::NoteFolderStore::expandedChanged, this, &SelectionBar::refresh);
    design::followTheme(this);
    refresh();
}

namespace {

// LibrarySelection::allSelected over the listed memos, looked up one by one: no list of every
// id is made for it.
bool allListedSelected(const LibrarySelection &selection, const MemoListContent &content)
{
    // An empty list would pass both loops and count as fully selected, so it is ruled out first.
    if (content.visibleMemoCount() == 0 && content.visibleFolderPaths.isEmpty())
        return false;
    // Both groups of visible memos must be picked, the semantic matches too. Iterating over
    // pointers avoids copying the two lists.
    for (const auto *list : {&content.visible.memos, &content.visible.semanticMemos}) {
        for (const storage::PackedSource *memo : *list) {
            if (!selection.ids().contains(memo->id))
                return false;
        }
    }
    for (const QString &path : content.visibleFolderPaths) {
        if (!selection.folders().contains(path))
            return false;
    }
    return true;
}

} // namespace

// Counts picked ids whether loaded or not, while the promotable count covers loaded memos only.
// Three memos, one of them already in a wiki, and one folder give a promotable count of 2 and a
// delete count of 4.
void SelectionBar::refresh()
{
    const LibrarySelection &selection = m_list.selection();
    const qsizetype memos = selection.ids().size();
    const qsizetype folders = selection.folders().size();
    const qsizetype promotableCount = promotable(m_list).size();
    m_promote->setText(promoteButtonText(promotableCount));
    m_promote->setEnabled(promotableCount > 0);
    // Picked folders alone do not enable moving, since moveSelection() passes on memo ids only.
    m_move->setEnabled(memos > 0);
    m_delete->setText(deleteButtonText(memos + folders));
    m_delete->setEnabled(memos + folders > 0);
    m_hint->setText(selectionHint(memos, folders, promotableCount));
    const MemoListContent &content = m_list.content();
    const bool all = allListedSelected(selection, content);
    m_selectAll->setText(all ? QStringLiteral("전체 해제") : QStringLiteral("전체 선택"));
    m_selectAll->setEnabled(content.visibleMemoCount() > 0 || !content.visibleFolderPaths.isEmpty());
}

void SelectionBar::rebuildMoveMenu()
{
    // Rebuilt at each opening, so the entries match the folders the store holds at that moment.
    m_moveMenu->clear();
    m_moveMenu->addAction(QStringLiteral("폴더 밖으로"), this, [this] { moveSelection(std::nullopt); });
    const QStringList folders = m_list.folderStore().folders();
    if (!folders.isEmpty())
        m_moveMenu->addSeparator();
    for (const QString &path : folders)
        m_moveMenu->addAction(folderMenuLabel(path), this, [this, path] { moveSelection(path); });
    m_moveMenu->addSeparator();
    m_moveMenu->addAction(QStringLiteral("새 폴더를 만들어 옮기기"), this,
                          &SelectionBar::moveSelectionToNewFolder);
}

void SelectionBar::promote()
{
    // Worked out again at the click instead of reusing the count from refresh(), and checked for
    // being empty along with the service itself.
    const QList<Source> memos = promotable(m_list);
    const auto &promoteService = m_list.services().promote;
    if (memos.isEmpty() || !promoteService)
        return;
    // The sheet may close after this screen is gone.
    QPointer<LibrarySelection> selectionGuard(&m_list.selection());
    QPointer<LibraryModel> modelGuard(&m_list.model());
    promoteService(memos, [selectionGuard, modelGuard](bool promoted) {
        // Cancelling keeps the selection for another try.
        if (!promoted || !selectionGuard || !modelGuard)
            return;
        selectionGuard->end();
        modelGuard->load();
    });
}

// Moves the picked memos to a folder, or out of all folders when given nullopt.
void SelectionBar::moveSelection(const std::optional<QString> &folder)
{
    const QSet<QString> &ids = m_list.selection().ids();
    // Copied into a list before the reload and the end of the selection, because ids refers to the
    // live set. Sorting gives a fixed order, which a QSet does not have.
    QStringList list(ids.begin(), ids.end());
    list.sort();
    m_list.moveMemos(list, folder);
    m_list.model().load();
    m_list.selection().end();
}

void SelectionBar::moveSelectionToNewFolder()
{
    const auto &create = m_list.services().createFolder;
    if (!create)
        return;
    const std::optional<QString> created = create(m_list.rootFolder());
    if (!created) {
        // The store holds the reason; nothing moves and the selection stays.
        if (m_list.services().failureToast && m_list.folderStore().lastError())
            m_list.services().failureToast(*m_list.folderStore().lastError());
        return;
    }
    // Reached only with a created folder, so the nullopt that means "out of all folders" cannot
    // slip through here after a failure.
    moveSelection(created);
}

void SelectionBar::confirmDelete()
{
    const LibrarySelection &selection = m_list.selection();
    const qsizetype memos = selection.ids().size();
    const qsizetype folders = selection.folders().size();
    if (memos + folders == 0)
        return;
    // Closes a confirmation that is still open, so that a second request replaces it instead of
    // stacking another on top.
    if (m_confirmation)
        m_confirmation->close();
    auto *box = new QMessageBox(QMessageBox::Warning, batchDeleteTitle(memos, folders),
                                batchDeleteTitle(memos, folders), QMessageBox::NoButton, this);
    box->setInformativeText(batchDeleteMessage(memos, folders));
    QPushButton *remove = box->addButton(batchDeleteActionText(memos + folders), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Only the destructive button is connected; cancelling just closes the box and leaves the
    // selection alone. open() returns at once, so deleteSelection() reads the selection as it is
    // when the button is pressed.
    connect(remove, &QAbstractButton::clicked, this, &SelectionBar::deleteSelection);
    m_confirmation = box;
    box->open();
}

// Handles folders first, then loaded memos, taking each group out of the selection once it has
// been passed to the model.
void SelectionBar::deleteSelection()
{
    LibrarySelection &selection = m_list.selection();
    LibraryModel &model = m_list.model();
    QStringList folders(selection.folders().begin(), selection.folders().end());
    // Sorted because the set yields its paths in no fixed order.
    folders.sort();
    const QStringList outer = outermostFolders(folders);
    if (!outer.isEmpty()) {
        model.deleteFolders(outer);
        selection.clearFolders();
    }
    // Only loaded memos can be deleted; other picked ids stay picked.
    const QList<Source> memos = pickedMemos(m_list);
    if (!memos.isEmpty()) {
        QStringList ids;
        for (const Source &memo : memos)
            ids.append(memo.id);
        model.scheduleDeletion(memos);
        selection.removeIDs(ids);
    }
    // With three memos picked and two of them loaded, those two are scheduled and the third keeps
    // selection mode open.
    if (selection.ids().isEmpty())
        selection.end();
}

void SelectionBar::toggleSelectAll()
{
    const MemoListContent &content = m_list.content();
    LibrarySelection &selection = m_list.selection();
    // Uses the same check that picks the button's label in refresh(), so the action matches the
    // text shown.
    selection.toggleSelectAll(allListedSelected(selection, content), content.visibleMemoIDs(),
                              content.visibleFolderPaths);
}

void SelectionBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::raisedSurface.current());
    // Drawn after the surface, which would otherwise cover it; the layout's extra point at the top
    // leaves room for this line.
    painter.fillRect(QRect(0, 0, width(), 1), AppTheme::hairline.current());
}

} // namespace quorlin::ui::library
