#pragma once

#include <QDateTime>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <vector>

namespace quorlin::ui::chat {

// One conversation of the list, drawn: the checkbox in selection mode, the title over the
// newest message on one line each, a spinner while an answer is produced, and the relative time
// over "메시지 N개" at the trailing side; a rounded hover fill under the pointer, fading in and
// out over the quick animation (0.16 s). The painted checkbox is spoken through the model's
// accessible description ("선택됨" / "선택 안 됨").
//
// Threads: GUI thread only.
class ConversationRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    static constexpr int gap = 1; // between rows

    explicit ConversationRowDelegate(Clock now, QObject *parent = nullptr);
    ~ConversationRowDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The texts of the trailing column of a row, as drawn now.
    QString timeText(const QModelIndex &index) const;
    static QString countText(qint64 count); // empty below 1

    // The row under the pointer (an invalid index: none): its fill fades in, the one before
    // fades out.
    void setHoveredRow(const QModelIndex &index);
    // How much of the hover fill the row at index shows now, 0 to 1.
    qreal hoverLevel(const QModelIndex &index) const;
    // Whether a hover fade is still moving; none once every fade has ended.
    bool isFading() const;

Q_SIGNALS:
    // A hover fill changed; the view repaints.
    void hoverChanged();

private:
    struct HoverFade;

    Clock m_now;
    QPersistentModelIndex m_hovered;
    // Only the rows whose fill shows or moves; a faded-out row's fade goes.
    std::vector<std::unique_ptr<HoverFade>> m_fades;
};

} // namespace quorlin::ui::chat
