/*
 * Shows one folder in the list and sorts mouse input on it into three outcomes: a drag request, a
 * chevron click, or whatever the base row makes of the event. The constructor picks symbols, texts
 * and hints from the state passed in. The move and release handlers share the base's press
 * tracker, so a press must be ended there even when the base handler is bypassed.
 */
#include "ui/library/folderrow.h"

#include "storage/notefolders.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/symbolview.h"
#include "ui/library/listrowpaint.h"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace quorlin::ui::library {

using design::AdaptiveColor;
using design::AppTheme;
using design::PaddedLabel;
using design::SymbolView;

FolderRow::FolderRow(const QString &path, int count, bool expanded, bool hasChildren,
                     bool isSelecting, bool isChecked, QWidget *parent)
    : ListButtonRow(parent), m_path(path)
{
    // Drags go through to the list's content, where the section frames decide the target.
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(8, 7, 14, 7);
    line->setSpacing(6);
    // The check comes first in the line and pushes the chevron to the right, which is why
    // isOnChevron reads the chevron's real geometry.
    if (isSelecting) {
        const design::ThemeColor accent = AppTheme::accent();
        m_check = new SymbolView(isChecked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                 14, isChecked ? AdaptiveColor{accent, accent} : AppTheme::textTertiary);
        m_check->setAccessibleName(isChecked ? QStringLiteral("선택됨") : QStringLiteral("선택 안 됨"));
        line->addWidget(m_check);
    }
    m_chevron = new SymbolView(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                               10, AppTheme::textTertiary);
    // One width for both chevron directions, so the folder symbol and name do not shift when the
    // row expands.
    m_chevron->setFixedWidth(14);
    // A folder with nothing inside still keeps the chevron's place so names line up.
    if (!hasChildren && !expanded)
        m_chevron->setColor(AdaptiveColor{{0, 0}, {0, 0}});
    line->addWidget(m_chevron);
    line->addWidget(new SymbolView(expanded ? QStringLiteral("folder.fill") : QStringLiteral("folder"),
                                   13, AppTheme::textSecondary));
    m_name = new PaddedLabel(storage::NoteFolders::leafName(path),
                             PaddedLabel::oneLine(13, AppTheme::rowTitleWeight, AppTheme::textPrimary));
    line->addWidget(m_name, 1);
    line->addWidget(new PaddedLabel(QString::number(count),
                                    PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary)));
    setAccessibleName(m_name->text() + QStringLiteral(" 폴더, 메모 ") + QString::number(count)
                      + QStringLiteral("개"));
    setAccessibleDescription(expanded ? collapseHint : expandHint);
    // The row shows just the leaf name; the full path tells folders of the same name apart.
    setToolTip(path);
}

bool FolderRow::isOnChevron(const QPointF &point) const
{
    // The whole row height counts, a few points either side of the symbol.
    const QRect symbol = m_chevron->geometry();
    // QRect::right() is left + width - 1, so + 5 gives 4 points beyond the edge. A chevron at 8,
    // 14 wide, has right() 21 and takes x from 4 up to but not including 26. Colour plays no part,
    // so the transparent chevron of a childless folder counts too.
    return point.x() >= symbol.left() - 4 && point.x() < symbol.right() + 5;
}

void FolderRow::mouseMoveEvent(QMouseEvent *event)
{
    // Returns before the base handler, so a move that starts a drag is not handled as an ordinary
    // one as well.
    if ((event->buttons() & Qt::LeftButton) && rowPress().startsDrag(*event)) {
        Q_EMIT dragRequested();
        return;
    }
    ListButtonRow::mouseMoveEvent(event);
}

void FolderRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The release point decides, not the press point: a press on the name let go over the chevron
    // is a chevron click. Without a tracked press the event goes to the base.
    if (rowPress().isPressed() && event->button() == Qt::LeftButton
        && isOnChevron(event->position())) {
        rowPress().release(*event, rect()); // the press ends here, as no click
        event->accept();
        Q_EMIT chevronClicked();
        return;
    }
    ListButtonRow::mouseReleaseEvent(event);
}

void FolderRow::setDropHighlighted(bool highlighted)
{
    m_dropHighlighted = highlighted;
    update();
}

// Base fill and outline are both transparent, so the row adds just its hover tint and what lies
// behind it stays visible.
void FolderRow::paintEvent(QPaintEvent *)
{
    // The drop highlight is the whole section's, drawn behind the rows by the list.
    paintRounded(this, QRectF(rect()), 11, withHover(QColor(0, 0, 0, 0), hoverValue()), QColor(0, 0, 0, 0));
}

} // namespace quorlin::ui::library
