#pragma once

#include "storage/wiki.h"
#include "wiki/wikirowmarks.h"

#include "ui/wiki/promotiondragrow.h"

#include <QDateTime>
#include <QWidget>

class QLabel;

namespace quorlin::ui::design {
class HoverTracker;
class PaddedLabel;
class QuorlinBadge;
class SymbolView;
} // namespace quorlin::ui::design

namespace quorlin::ui::wiki {

class SmallSpinner;

// The row of one wiki in the wiki list: the books tile, then the title line (title, status
// mark, "직접 편집" when edited by hand), the summary (at most two lines, only when there is
// one) and the meta line (folder, "메모 N개", "관련 위키 N", the day + " 갱신"). It has no
// actions of its own; the card that holds it opens the wiki. Hovering fills it. Pressing and
// moving it drags "quorlin-wiki:" + its id, shown as its title beside the books symbol.
//
// Threads: GUI thread only.
class WikiRowView : public PromotionDragRow {
    Q_OBJECT

public:
    static inline const QString organizingText = QStringLiteral("정리 중");
    static inline const QString failedText = QStringLiteral("정리 실패");
    static inline const QString editedText = QStringLiteral("직접 편집");
    static inline const QString attentionName = QStringLiteral("정리 제안 있음");
    static inline const QString attentionTip = QStringLiteral("정리 제안이 있어요");

    // now is the time the date label is measured against; none means the current time.
    WikiRowView(const storage::Wiki &wiki, qint64 relatedCount, bool showsFolder,
                bool needsAttention, const QDateTime &now = {}, QWidget *parent = nullptr);

    bool isHovered() const;
    quorlin::wiki::WikiRowMark mark() const { return m_mark; }

    // What the tests and screenshots look at.
    design::PaddedLabel *titleLabel() const { return m_title; }
    QLabel *summaryLabel() const { return m_summary; } // null without a summary
    design::PaddedLabel *metaLabel() const { return m_meta; }
    QWidget *markWidget() const { return m_markWidget; } // null for no mark
    design::QuorlinBadge *editedBadge() const { return m_edited; } // null unless edited

    // The label the drag shows: the books symbol and the title, padded 6 points.
    QPixmap dragPreview() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildMark();

    QString m_wikiTitle;
    quorlin::wiki::WikiRowMark m_mark;
    design::HoverTracker *m_hover;
    design::PaddedLabel *m_title = nullptr;
    QLabel *m_summary = nullptr;
    design::PaddedLabel *m_meta = nullptr;
    QWidget *m_markWidget = nullptr;
    design::QuorlinBadge *m_edited = nullptr;
};

} // namespace quorlin::ui::wiki
