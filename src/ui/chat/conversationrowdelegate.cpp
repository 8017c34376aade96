/*
 * Draws a conversation's row and fades the hover fill in and out row by row. The view reports the
 * row under the pointer to setHoveredRow(), which turns the fades on or off; their steps go out as
 * hoverChanged so the view repaints, and paint() reads the level back through hoverLevel(). Texts,
 * times and counts are read from the model's roles at each call, not cached. sizeHint() and
 * paint() build on the same fonts and spacings, so a change to one has to be matched in the other.
 */
#include "ui/chat/conversationrowdelegate.h"

#include "ui/chat/conversationlistmodel.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/datelabels.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/fadeprogress.h"
#include "ui/design/painted/symbolicons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTime>

namespace quorlin::ui::chat {

using design::AppTheme;

namespace {

constexpr int conversationRowInsetX = 14;
constexpr int conversationRowInsetY = 13;
constexpr int conversationRowItemSpacing = 11;
constexpr int conversationRowLineSpacing = 3;
constexpr int conversationRowCheckboxSide = 14;
constexpr int conversationRowSpinnerSide = 16;

// sizeHint() and paint() both take their fonts from these helpers, so the measured heights fit the
// drawn text.
QFont conversationRowTitleFont()
{
    return design::designFont(13.5, AppTheme::emphasisWeight);
}
QFont conversationRowReplyFont()
{
    return design::designFont(12.5);
}
QFont conversationRowSmallFont()
{
    return design::designFont(11.5);
}

} // namespace

// One row's fade. The persistent index keeps it with its conversation when rows move, and turns
// invalid when the row is removed.
struct ConversationRowDelegate::HoverFade {
    QPersistentModelIndex row;
    std::unique_ptr<design::FadeProgress> fade;
};

ConversationRowDelegate::ConversationRowDelegate(Clock now, QObject *parent) : QStyledItemDelegate(parent), m_now(std::move(now))
{
}

// Defined here, where HoverFade is complete, because destroying the owned entries needs the full
// type.
ConversationRowDelegate::~ConversationRowDelegate() = default;

// Moves the hover to index; an invalid index means no row. The row left behind keeps its entry
// while it fades out, so several fades can run at once.
void ConversationRowDelegate::setHoveredRow(const QModelIndex &index)
{
    // Mouse moves within one row end here.
    if (QPersistentModelIndex(index) == m_hovered)
        return;
    m_hovered = index;
    // Fades that have ended at nothing go now, outside their own signals; so do rows that left
    // the model.
    std::erase_if(m_fades, [this](const std::unique_ptr<HoverFade> &entry) {
        // An entry for the newly hovered row is kept even at 0, so it can be used again.
        return !entry->row.isValid() || (entry->row != m_hovered && !entry->fade->isOn() && entry->fade->value() <= 0);
    });
    for (const std::unique_ptr<HoverFade> &entry : m_fades)
        entry->fade->setOn(entry->row == m_hovered);
    // If the row still has an entry, the loop above has turned it back on; a second one would
    // leave two fades for the same row.
    if (!index.isValid() || std::any_of(m_fades.begin(), m_fades.end(),
                                        [this](const auto &entry) { return entry->row == m_hovered; }))
        return;
    auto entry = std::make_unique<HoverFade>();
    entry->row = index;
    entry->fade = std::make_unique<design::FadeProgress>(nullptr, AppTheme::quickAnimation);
    // Connected before setOn(true), so that no change from the start of the fade is missed.
    connect(entry->fade.get(), &design::FadeProgress::changed, this, &ConversationRowDelegate::hoverChanged);
    entry->fade->setOn(true);
    m_fades.push_back(std::move(entry));
}

qreal ConversationRowDelegate::hoverLevel(const QModelIndex &index) const
{
    for (const std::unique_ptr<HoverFade> &entry : m_fades)
        if (entry->row == index)
            return entry->fade->value();
    return 0;
}

bool ConversationRowDelegate::isFading() const
{
    return std::any_of(m_fades.begin(), m_fades.end(),
                       [](const std::unique_ptr<HoverFade> &entry) { return entry->fade->isMoving(); });
}

// A count of 3 gives "메시지 3개"; 0 or less gives an empty string, which sizeHint() and paint() both
// take to mean no count line.
QString ConversationRowDelegate::countText(qint64 count)
{
    return count >= 1 ? QStringLiteral("메시지 %1개").arg(count) : QString();
}

QString ConversationRowDelegate::timeText(const QModelIndex &index) const
{
    // Without a clock from the owner, the system time is used.
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    return design::relativeTimeLabel(index.data(ConversationListModel::UpdatedAtRole).toDateTime(), now);
}

// The height follows the taller of the two text columns. If the title line is 18, the reply 16 and
// the small font 15, the left column is 18 + 3 + 16 = 37 and the right 15 + 3 + 15 = 33, so the
// row is 2 * 13 + 37 = 63 plus the gap.
QSize ConversationRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool reply = !index.data(ConversationListModel::ReplyRole).toString().isEmpty();
    const bool count = !countText(index.data(ConversationListModel::MessageCountRole).toLongLong()).isEmpty();
    const int leading = QFontMetrics(conversationRowTitleFont()).height() + (reply ? conversationRowLineSpacing + QFontMetrics(conversationRowReplyFont()).height() : 0);
    const int small = QFontMetrics(conversationRowSmallFont()).height();
    const int trailing = small + (count ? conversationRowLineSpacing + small : 0);
    return QSize(option.rect.width(), 2 * conversationRowInsetY + std::max({leading, trailing, conversationRowCheckboxSide}) + gap);
}

void ConversationRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view uses one painter for its rows, so font, pen and render hints are put back at the
    // end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // sizeHint() added the gap at the bottom; leaving it out here keeps the hover fill and the
    // centring to the row itself.
    const QRect row = option.rect.adjusted(0, 0, 0, -gap);
    if (const qreal level = hoverLevel(index); level > 0) {
        QColor fill = AppTheme::hoverFill.current();
        // The level scales the theme colour's own alpha: 0.08 at level 0.5 becomes 0.04.
        fill.setAlphaF(float(fill.alphaF() * level));
        QPainterPath shape;
        shape.addRoundedRect(QRectF(row), 11, 11);
        painter->fillPath(shape, fill);
    }
    QRect inner = row.adjusted(conversationRowInsetX, conversationRowInsetY, -conversationRowInsetX, -conversationRowInsetY);
    const int middle = inner.center().y();

    // The mode is read from the model itself, not from a role. With another model type the cast
    // gives null and no tick is drawn.
    const auto *model = qobject_cast<const ConversationListModel *>(index.model());
    if (model && model->isSelecting()) {
        const bool checked = index.data(ConversationListModel::CheckedRole).toBool();
        const QRectF box(inner.left(), middle - conversationRowCheckboxSide / 2.0, conversationRowCheckboxSide, conversationRowCheckboxSide);
        design::SymbolIcons::paint(*painter, box, conversationRowCheckboxSide,
                                   checked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                   checked ? AppTheme::accent().toColor() : AppTheme::textTertiary.current());
        // Moves the text right by 14 + 11 = 25. Only the left edge changes, so middle stays valid.
        inner.setLeft(inner.left() + conversationRowCheckboxSide + conversationRowItemSpacing);
    }

    // The trailing column: the time over the count, right-aligned.
    const QString time = timeText(index);
    const QString count = countText(index.data(ConversationListModel::MessageCountRole).toLongLong());
    const QFontMetrics small(conversationRowSmallFont());
    // The column is as wide as the wider of its two lines, and the title gets the rest.
    const int trailingWidth = std::max(small.horizontalAdvance(time), small.horizontalAdvance(count));
    const int trailingHeight = small.height() + (count.isEmpty() ? 0 : conversationRowLineSpacing + small.height());
    int top = middle - trailingHeight / 2;
    painter->setFont(conversationRowSmallFont());
    painter->setPen(AppTheme::textTertiary.current());
    // QRect::right() is the last pixel inside, hence the + 1: with right at 899 and a width of 60,
    // the column covers 840 to 899.
    painter->drawText(QRect(inner.right() - trailingWidth + 1, top, trailingWidth, small.height()),
                      Qt::AlignRight | Qt::AlignVCenter, time);
    if (!count.isEmpty())
        painter->drawText(QRect(inner.right() - trailingWidth + 1, top + small.height() + conversationRowLineSpacing, trailingWidth,
                                small.height()),
                          Qt::AlignRight | Qt::AlignVCenter, count);
    // The last pixel left for the title: 899 - 60 - 11 = 828 in that example.
    int textRight = inner.right() - trailingWidth - conversationRowItemSpacing;

    if (index.data(ConversationListModel::GeneratingRole).toBool()) {
        const QRectF spinner(textRight - conversationRowSpinnerSide + 1, middle - conversationRowSpinnerSide / 2.0, conversationRowSpinnerSide, conversationRowSpinnerSide);
        // The angle comes from the clock, a full turn in 3 * 360 = 1080 ms, so no state is kept
        // per row and the arc moves only when the row is repainted.
        const int angle = int(QTime::currentTime().msecsSinceStartOfDay() / 3 % 360);
        painter->setPen(QPen(AppTheme::textSecondary.current(), 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, anticlockwise, so the minus sign makes it turn
        // clockwise. The inset of 2 keeps the thick pen inside the box.
        painter->drawArc(spinner.adjusted(2, 2, -2, -2), -angle * 16, 270 * 16);
        // The title gives up 16 + 11 = 27 more, so that it is cut off before the spinner.
        textRight -= conversationRowSpinnerSide + conversationRowItemSpacing;
    }

    const QString title = index.data(ConversationListModel::TitleRole).toString();
    const QString reply = index.data(ConversationListModel::ReplyRole).toString();
    const QFontMetrics titleMetrics(conversationRowTitleFont());
    const QFontMetrics replyMetrics(conversationRowReplyFont());
    // In a very narrow row the columns could overlap and make this negative, so it stops at 0.
    const int width = std::max(0, textRight - inner.left() + 1);
    const int leadingHeight = titleMetrics.height() + (reply.isEmpty() ? 0 : conversationRowLineSpacing + replyMetrics.height());
    top = middle - leadingHeight / 2;
    painter->setFont(conversationRowTitleFont());
    painter->setPen(AppTheme::textPrimary.current());
    painter->drawText(QRect(inner.left(), top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(title, Qt::ElideRight, width));
    if (!reply.isEmpty()) {
        painter->setFont(conversationRowReplyFont());
        painter->setPen(AppTheme::textSecondary.current());
        painter->drawText(QRect(inner.left(), top + titleMetrics.height() + conversationRowLineSpacing, width, replyMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, replyMetrics.elidedText(reply, Qt::ElideRight, width));
    }
    painter->restore();
}

} // namespace quorlin::ui::chat
