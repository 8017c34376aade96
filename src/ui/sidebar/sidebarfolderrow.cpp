/*
 * Shows one folder of the memo tree and turns clicks, menu choices and drops into calls on the
 * tree's callbacks or the folder store. The chevron and the new-memo button are real child widgets
 * in a layout, while the symbol, name and count are painted around them, so paintEvent() has to
 * reserve the same room as the layout. Hovering swaps the count for the button. Expansion is not
 * kept here: it is read from the store and changed through its toggle().
 */
#include "ui/sidebar/sidebarfolderrow.h"

#include "app/notefolderstore.h"
#include "capture/notedrag.h"
#include "platform/delayedcalls.h"
#include "storage/notefolders.h"
#include "storage/sourcerepository.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/sidebar/folderdrop.h"
#include "ui/sidebar/sidebarchevron.h"
#include "ui/sidebar/sidebarservices.h"
#include "ui/sidebar/sidebartabs.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

namespace quorlin::ui::sidebar {

using design::AppTheme;

const QString SidebarFolderRow::newMemoLabel = QStringLiteral("이 폴더에 새 메모");

SidebarFolderRow::SidebarFolderRow(const QString &path, int depth, const SidebarTreeContext &context,
                                   const SidebarServices &services, QWidget *parent)
    : SidebarRow(parent), m_path(path), m_context(context), m_services(services),
      m_chevron(new SidebarChevron(this)),
      m_newMemo(makeSidebarCreateButton(newMemoLabel, QStringLiteral("plus"), this)),
      m_hover(new design::HoverTracker(this, {.fade = design::HoverTracker::Fade::none}))
{
    setLeadingInset(leadingInsetFor(depth));
    setActive(context.activeFolder == path);
    setUnderCursor(context.cursor == SidebarTreeContext::folderCursorId(path));
    setToolTip(path);
    setAccessibleName(storage::NoteFolders::leafName(path));
    // A rename or deletion of the folder (or of one around it) is under way: shown dimmed, and
    // no click, menu, drag or drop acts on it until the store is back.
    setEnabled(!(services.folders && services.folders->isBusy(path)));
    setAcceptDrops(true);
    setDragPayload(capture::NoteDrag::Payload::folder(path).dragString(), QStringLiteral("folder"),
                   storage::NoteFolders::leafName(path));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(leadingInset(), 0, trailingInset, 0);
    row->setSpacing(4);
    row->addWidget(m_chevron);
    row->addStretch();
    row->addWidget(m_newMemo);
    m_newMemo->setFixedHeight(rowHeight - 4);
    // A hidden widget takes no room in the layout, which is why paintEvent() reserves the button's
    // width only while the row is hovered.
    m_newMemo->hide();
    m_chevron->setEnabled(hasContent());
    // Both conditions count: a path that the store lists as expanded but that has no subfolders
    // and no memos shows a closed chevron, just as it gets the closed folder symbol in
    // paintEvent().
    static_cast<SidebarChevron *>(m_chevron)->setExpanded(isExpanded() && hasContent());

    connect(m_hover, &design::HoverTracker::insideChanged, this, &SidebarFolderRow::setHovering);
    connect(m_chevron, &QAbstractButton::clicked, this, [this] {
        if (m_services.folders)
            m_services.folders->toggle(m_path);
    });
    connect(m_newMemo, &QAbstractButton::clicked, this, [this] {
        if (m_context.onNewMemo)
            m_context.onNewMemo(m_path);
    });
    onClick = [this] {
        if (m_context.onOpen)
            m_context.onOpen(m_path);
    };
    fillMenu = [this](QMenu &menu) { buildMenu(menu); };
}

bool SidebarFolderRow::isExpanded() const
{
    return m_services.folders && m_services.folders->expanded().contains(m_path);
}

bool SidebarFolderRow::hasContent() const
{
    // Either is enough: a folder with subfolders but no memos can still be expanded. A path
    // without an entry in the totals counts as 0.
    return (m_services.folders && m_services.folders->hasChildren(m_path))
           || m_context.folderTotals.value(m_path) > 0;
}

design::QuorlinIconButton *SidebarFolderRow::newMemoButton() const
{
    return m_newMemo;
}

std::optional<int> SidebarFolderRow::shownCount() const
{
    const int total = m_context.folderTotals.value(m_path);
    if (m_hover->isInside() || total <= 0)
        return std::nullopt;
    return total;
}

void SidebarFolderRow::paintEvent(QPaintEvent *event)
{
    SidebarRow::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal right = width() - trailingInset;
    if (const auto count = shownCount()) {
        painter.setFont(design::designFont(11.5));
        painter.setPen(AppTheme::textTertiary.current());
        const QString text = QString::number(*count);
        // A short number still gets 18 points; with the 4 taken off below that makes 22, the same
        // room the other branch leaves when there is no count. A name is therefore cut at the same
        // place in rows with and without a short count.
        const qreal textWidth = std::max<qreal>(22 - 4, painter.fontMetrics().horizontalAdvance(text));
        right -= 4;
        painter.drawText(QRectF(right - textWidth, 0, textWidth, height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
        right -= textWidth;
    } else {
        // While hovered the button stands here, so its width is left free instead of the 22 of a
        // missing count.
        right -= m_hover->isInside() ? m_newMemo->width() : 22;
    }
    painter.setFont(design::designFont(13));
    const qreal left = leadingInset() + m_chevron->width() + 4;
    // Deep nesting in a narrow sidebar can push left past right, and the max then gives the title
    // a width of 0 instead of a negative one.
    paintSymbolAndTitle(painter, QRectF(left, 0, std::max<qreal>(0, right - 4 - left), height()),
                        isExpanded() && hasContent() ? QStringLiteral("folder.fill")
                                                     : QStringLiteral("folder"),
                        storage::NoteFolders::leafName(m_path), foreground());
}

void SidebarFolderRow::setHovering(bool hovering)
{
    // Showing the button is half of the swap; the repaint lets shownCount() drop or bring back the
    // number.
    m_newMemo->setVisible(hovering);
    update();
}

void SidebarFolderRow::buildMenu(QMenu &menu)
{
    menu.addAction(newMemoLabel, this, [this] {
        if (m_context.onNewMemo)
            m_context.onNewMemo(m_path);
    });
    menu.addAction(QStringLiteral("새 하위 폴더"), this, [this] {
        if (m_context.onCreate)
            m_context.onCreate(m_path);
    });
    menu.addAction(QStringLiteral("이름 바꾸기"), this, [this] {
        if (m_context.onRename)
            m_context.onRename(m_path);
    });
    menu.addAction(QStringLiteral("파일 관리자에서 보기"), this, &SidebarFolderRow::reveal);
    menu.addSeparator();
    menu.addAction(QStringLiteral("폴더 지우기…"), this, [this] {
        if (m_context.onDelete)
            m_context.onDelete(m_path);
    });
}

void SidebarFolderRow::reveal()
{
    // Without the sources there is no notes directory to resolve the path against, so nothing
    // opens.
    if (!m_services.sources)
        return;
    const QDir notes(m_services.sources->locations().notesDirectory());
    // m_path is relative to the notes directory: "work/plans" opens that subfolder, and an empty
    // path opens the notes directory itself.
    design::revealFolder(m_path.isEmpty() ? notes.path() : notes.filePath(m_path), m_services.openFolder, this);
}

void SidebarFolderRow::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    // An ignored enter event also means that Qt sends this row no drop for the drag, so a refused
    // drag shows no highlight and moves nothing.
    if (!isEnabled() || !m_services.folders || !m_services.sources || !data->hasText()
        || !acceptsFolderDrop(m_path, data->text(), *m_services.folders))
        return event->ignore();
    setDropTarget(true);
    event->acceptProposedAction();
    // Spring-loading: a drag held over a closed folder with subfolders opens it.
    if (m_services.folders->hasChildren(m_path) && !isExpanded()) {
        // The services can supply their own timer; otherwise the system's is used.
        platform::DelayedCalls &calls =
            m_services.calls ? *m_services.calls : platform::DelayedCalls::system();
        calls.callLater(springDelay, this, [this] {
            // Both are checked again after the 700 ms: the drag may have left or dropped, and the
            // folder may have been opened by its chevron, in which case toggle() would close it.
            if (isDropTarget() && !isExpanded())
                m_services.folders->toggle(m_path);
        });
    }
}

void SidebarFolderRow::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropTarget(false);
}

void SidebarFolderRow::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the highlight has to be cleared here too.
    setDropTarget(false);
    // The conditions are tested again, since the row's state can change between enter and drop.
    // The proposed action is accepted only if dropOnFolder() reports success, so the drag's source
    // does not take a refused drop for a finished one.
    if (isEnabled() && m_services.folders && m_services.sources
        && dropOnFolder(m_path, droppedTexts(event->mimeData()), *m_services.folders))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace quorlin::ui::sidebar
