#pragma once

#include <QWidget>

class QMimeData;

namespace quorlin::ui::wiki {

class DestinationPickerButton;
class WikiPromotionSheetModel;

// One destination group of the promotion sheet's split view: a rounded card (raised surface,
// hairline border; accent tint and accent border while it is the drop target) with a header
// row (the page's title, or the name editor of a page to create; the memo count; "다른 위키로";
// the menu with "이 묶음 빼기") and one memo row per member. It is a drop target for the sheet's
// drag texts only: a drag of any other text is refused and lights nothing.
//
// Threads: GUI thread only.
class PromotionGroupCard : public QWidget {
    Q_OBJECT

public:
    static inline const QString moveGroupTitle = QStringLiteral("다른 위키로");
    static inline const QString moveGroupHelp =
        QStringLiteral("이 묶음을 통째로 다른 위키로 — 다른 묶음과 합칠 수 있어요");
    static inline const QString removeGroupText = QStringLiteral("이 묶음 빼기");

    PromotionGroupCard(WikiPromotionSheetModel &model, const QString &key,
                       QWidget *parent = nullptr);

    const QString &key() const { return m_key; }
    bool isDropTarget() const { return m_dropTarget; }
    void setDropTarget(bool on);
    // The header's title label (null for a page to create, which shows the name editor).
    QWidget *titleLabel() const { return m_title; }
    DestinationPickerButton *moveButton() const { return m_move; }

    // Whether a drag carrying mime data may land on a group card: plain text that begins with
    // the promotion drag prefix.
    static bool acceptsDrag(const QMimeData *data);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QWidget *headerRow();

    WikiPromotionSheetModel &m_model;
    QString m_key;
    bool m_dropTarget = false;
    QWidget *m_title = nullptr;
    DestinationPickerButton *m_move = nullptr;
};

} // namespace quorlin::ui::wiki
