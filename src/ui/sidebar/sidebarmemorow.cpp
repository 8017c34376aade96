/*
 * Builds and paints one memo row of the sidebar tree and turns its gestures into calls on the
 * tree's context and the services. The constructor settles the row's form for its whole life: a
 * rename field, or a normal row with tooltip, drag, click handlers, menu and, for an unfinished
 * memo, a status mark. Opening and renaming go to the context's callbacks, which may rebuild the
 * tree and replace the row; moves and deletions go to the services. So whatever runs after a
 * gesture is over, such as a move's answer or the delete box's callback, captures copies or the
 * services, not the row.
 */
#include "ui/sidebar/sidebarmemorow.h"

#include "app/notefolderstore.h"
#include "app/rowactions.h"
#include "capture/notedrag.h"
#include "platform/appcommands.h"
#include "platform/eventnames.h"
#include "platform/graphemes.h"
#include "storage/notefolders.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/datelabels.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/editors/inlinerenamefield.h"
#include "app/memorenaming.h"
#include "ui/sidebar/sidebarmemostatusmark.h"
#include "ui/sidebar/sidebarservices.h"
#include "workspace/approute.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>

namespace quorlin::ui::sidebar {

using design::AppTheme;

// SidebarMemoStatusMark takes its tooltip and accessible name from this text and the next, so the
// wording of both states is kept in one place.
const QString SidebarMemoRow::processingText = QStringLiteral("정리하는 중");
const QString SidebarMemoRow::failedText = QStringLiteral("정리하지 못했어요");
const QString SidebarMemoRow::deleteTitle = QStringLiteral("이 메모를 삭제할까요?");
const QString SidebarMemoRow::deleteMessage =
    QStringLiteral("잠깐 동안 되돌릴 수 있어요. 그 뒤로는 원본과 정리본도 함께 삭제돼요.");

QString SidebarMemoRow::tooltipFor(const storage::Source &source, const QDateTime &now)
{
    QStringList lines{source.displayTitle()};
    // A missing summary and one of blanks only both end up empty here; the tooltip then has two
    // lines, the title and the day.
    const QString summary = source.summary.value_or(QString()).trimmed();
    // left() counts UTF-16 units, so the limit in grapheme clusters is first turned into a length
    // in units. Cutting at 120 units instead could split an emoji in the middle.
    if (!summary.isEmpty())
        lines.append(summary.left(platform::graphemePrefixLength(summary, summaryLimit)));
    lines.append(design::relativeDayLabel(source.capturedAt, now));
    return lines.join(u'\n');
}

QString SidebarMemoRow::movedMessage(const std::optional<QString> &folder)
{
    // No folder and an empty path mean the same thing, so leafName() is only asked about a path
    // that has a last component.
    if (!folder || folder->isEmpty())
        return QStringLiteral("폴더 밖으로 옮겼어요");
    return QStringLiteral("‘") + storage::NoteFolders::leafName(*folder)
           + QStringLiteral("’ 폴더로 옮겼어요");
}

SidebarMemoRow::SidebarMemoRow(const storage::Source &source, int depth,
                               const SidebarTreeContext &context, const SidebarServices &services,
                               QWidget *parent)
    : SidebarRow(parent), m_source(source), m_context(context), m_services(services)
{
    // Set before the rename branch, because buildRenameLayout() and both ways of painting measure
    // from this inset. A memo at depth 1 gets (1 + 1) × 14 + 24 + 4 = 56.
    setLeadingInset(leadingInsetFor(depth));
    setAccessibleName(source.displayTitle());
    // Returning here leaves the click handlers, the menu, the tooltip and the drag payload unset,
    // so a click in or beside the field cannot open the memo.
    if (context.renamingId == source.id) {
        buildRenameLayout();
        return;
    }
    setActive(context.activeSourceId == source.id);
    setUnderCursor(context.cursor == SidebarTreeContext::memoCursorId(source.id));
    // A move of the memo is under way: shown dimmed, and nothing acts on it until it is back.
    setEnabled(!(services.folders && services.folders->isMemoBusy(source.id)));
    setToolTip(tooltipFor(source, QDateTime::currentDateTime()));
    setDragPayload(capture::NoteDrag::Payload::memos({source.id}).dragString(),
                   QStringLiteral("doc.text"), source.displayTitle());
    onClick = [this] {
        if (m_context.onOpenSource)
            m_context.onOpenSource(m_source);
    };
    // Nothing may follow the call in this handler: the tree answers a started rename with a
    // rebuild, which may drop this very row.
    onDoubleClick = [this] {
        if (m_context.onStartRename)
            m_context.onStartRename(m_source);
    };
    fillMenu = [this](QMenu &menu) { buildMenu(menu); };

    const storage::ProcessingStatus status = source.processingStatus;
    if (status != storage::ProcessingStatus::completed) {
        // The layout holds the mark alone, pushed to the trailing edge by the stretch. Symbol and
        // title are painted, not laid out, so paintEvent() has to take the mark's width off their
        // room itself.
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, trailingInset, 0);
        row->addStretch();
        m_statusMark = new SidebarMemoStatusMark(status == storage::ProcessingStatus::failed, this);
        row->addWidget(m_statusMark);
    }
}

void SidebarMemoRow::buildRenameLayout()
{
    setCursor(Qt::ArrowCursor);
    auto *field = new editors::InlineRenameField(app::memoTitleForRename(m_source), 13,
                                                 QFont::Normal, this);
    m_renameField = field;
    auto *row = new QHBoxLayout(this);
    // The field starts where the painted title would: after the symbol, which paintEvent() draws
    // 16 wide, and a gap of 6. For a memo in no folder that is 28 + 16 + 6 = 50.
    row->setContentsMargins(leadingInset() + 16 + 6, 0, trailingInset, 0);
    row->addWidget(field);
    // Both ends of an edit reach the same callback: a commit with its text, a cancel with no
    // title, which the tree takes as leaving the title alone.
    connect(field, &editors::InlineRenameField::committed, this, [this](const QString &text) {
        if (m_context.onFinishRename)
            m_context.onFinishRename(m_source, text);
    });
    connect(field, &editors::InlineRenameField::cancelled, this, [this] {
        if (m_context.onFinishRename)
            m_context.onFinishRename(m_source, std::nullopt);
    });
}

void SidebarMemoRow::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isRenaming()) {
        QPainterPath shape;
        // A pen one unit wide is centred on its path; moved in by half a unit, the outline fills
        // whole pixels and is not clipped at the widget's edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter.fillPath(shape, AppTheme::surface.current());
        painter.setPen(QPen(AppTheme::accentOutline().current(), 1));
        painter.drawPath(shape);
        design::SymbolIcons::paint(painter, QRectF(leadingInset(), 0, 16, height()), 12,
                                   design::QuorlinSourceIcon::symbolName(m_source.type),
                                   AppTheme::textSecondary.current());
        return;
    }
    // Only one painter may be active on a widget at a time, so this one is closed while the base
    // class paints the row's ground. begin() resets a painter's state, so the hint and the font
    // are set after it.
    painter.end();
    SidebarRow::paintEvent(event);
    painter.begin(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(design::designFont(13));
    // With a mark, which is 14 wide, the title ends 14 + 6 = 20 earlier than without one and is
    // not drawn under it.
    const qreal trailing = trailingInset + (m_statusMark ? m_statusMark->width() + 6 : 0);
    paintSymbolAndTitle(painter,
                        QRectF(leadingInset(), 0, width() - leadingInset() - trailing, height()),
                        design::QuorlinSourceIcon::symbolName(m_source.type),
                        m_source.displayTitle(), foreground());
}

void SidebarMemoRow::buildMenu(QMenu &menu)
{
    if (isRenaming())
        return;
    menu.addAction(QStringLiteral("새 탭에서 열기"), this, [this] {
        if (m_services.openInNewTab)
            m_services.openInNewTab(workspace::AppRoute::source(m_source));
    });
    menu.addAction(QStringLiteral("이름 바꾸기"), this, [this] {
        if (m_context.onStartRename)
            m_context.onStartRename(m_source);
    });
    addMoveMenu(menu);
    menu.addSeparator();
    menu.addAction(QStringLiteral("삭제"), this, &SidebarMemoRow::confirmDelete);
}

void SidebarMemoRow::addMoveMenu(QMenu &menu)
{
    if (!m_services.folders)
        return;
    QMenu *move = menu.addMenu(app::memoMoveMenuTitle(1));
    const QStringList ids{m_source.id};
    const std::optional<QString> current = m_source.folder;
    for (const app::MemoMoveItem &item : app::memoMoveItems(1, current, m_services.folders->folders())) {
        if (item.kind == app::MemoMoveItem::Kind::divider) {
            move->addSeparator();
            continue;
        }
        QAction *action = move->addAction(item.title);
        action->setEnabled(item.enabled);
        if (item.kind == app::MemoMoveItem::Kind::newFolder) {
            // When no folder comes back, for whatever reason, the memo stays where it is.
            connect(action, &QAction::triggered, this, [this, ids, current] {
                if (!m_services.createFolderForMove)
                    return;
                if (const auto made = m_services.createFolderForMove(current))
                    moveTo(ids, made);
            });
        } else {
            // Copied out of the item, because the list of items ends with the loop while the
            // action runs only when it is chosen.
            const std::optional<QString> target = item.folder;
            connect(action, &QAction::triggered, this, [this, ids, target] { moveTo(ids, target); });
        }
    }
}

void SidebarMemoRow::moveTo(const QStringList &ids, const std::optional<QString> &folder)
{
    if (!m_services.folders)
        return;
    // A partial failure must not read as success: the store's lastError says what failed. The
    // row may be rebuilt before the move is back.
    m_services.folders->moveSources(ids, folder, [message = movedMessage(folder)](const app::NoteFolderStore::MovedMemos &result) {
        // The message was made before the move began, so this answer needs nothing of the row.
        if (result.failed.isEmpty())
            platform::AppCommands::instance().showSuccessToast(message);
    });
}

void SidebarMemoRow::confirmDelete()
{
    // The pointer turns null by itself once the box is deleted, so the row shows one box at a time
    // and can ask again later.
    if (m_deleteConfirmation)
        return;
    // The row may be rebuilt while the box is open; the box keeps its own copy.
    const storage::Source source = m_source;
    // m_services is a reference, so this is the address of the services themselves and not of a
    // member of the row; it stays good when the row is replaced.
    const SidebarServices *services = &m_services;
    m_deleteConfirmation = openDeleteConfirmation(window(), deleteTitle, deleteMessage, [source, services] {
        if (services->deleteMemo)
            services->deleteMemo(source);
    });
}

} // namespace quorlin::ui::sidebar
