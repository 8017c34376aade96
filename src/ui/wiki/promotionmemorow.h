#pragma once

#include "ui/wiki/promotiondragrow.h"
#include "wiki/wikirouter.h"

#include <QAbstractButton>

namespace quorlin::ui::design {
class PaddedLabel;
class SymbolView;
} // namespace quorlin::ui::design

namespace quorlin::ui::wiki {

// One memo's line in a group card of the promotion sheet: drag handle, source-type icon, display
// title (one line, elided), the "확실하지 않음" badge when the routing guess was not confident,
// and at the end the picker the sheet gives and the remove button ("빼기"). Handle and trailing
// controls show only while the pointer is over the row and keep their place when hidden, so the
// title never moves. The row changes nothing itself: removeRequested() and the picker go back
// to the sheet. Dragging carries the sheet's drag text; the preview is "doc.text" + the title.
//
// Threads: GUI thread only.
class PromotionMemoRow : public PromotionDragRow {
    Q_OBJECT

public:
    static inline const QString uncertainText = QStringLiteral("확실하지 않음");
    static inline const QString uncertainHelp =
        QStringLiteral("추천이 이 위키를 자신 있게 고르진 않았어요. 맞는지 봐 주세요.");
    static inline const QString removeLabel = QStringLiteral("빼기");
    static inline const QString removeHelp = QStringLiteral("이 위키에서 빼요");

    // Takes ownership of picker (may be null).
    PromotionMemoRow(const quorlin::wiki::WikiRoutingSuggestion &suggestion, bool uncertain,
                     const QString &dragPayload, QWidget *picker, QWidget *parent = nullptr);

    const QString &memoId() const { return m_memoId; }
    bool isHovering() const { return m_hovering; }
    design::SymbolView *handle() const { return m_handle; }
    design::PaddedLabel *titleLabel() const { return m_title; }
    // The badge, or null when the row is not uncertain.
    design::PaddedLabel *badge() const { return m_badge; }
    QWidget *trailing() const { return m_trailing; }
    QAbstractButton *removeButton() const { return m_remove; }

Q_SIGNALS:
    void removeRequested();

protected:
    QPixmap dragPreview() const override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHovering(bool hovering);

    QString m_memoId;
    bool m_hovering = false;
    design::SymbolView *m_handle = nullptr;
    design::PaddedLabel *m_title = nullptr;
    design::PaddedLabel *m_badge = nullptr;
    QWidget *m_trailing = nullptr;
    QAbstractButton *m_remove = nullptr;
};

} // namespace quorlin::ui::wiki
