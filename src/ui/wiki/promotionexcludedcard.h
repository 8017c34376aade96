#pragma once

#include <QWidget>

namespace quorlin::ui::wiki {

class WikiPromotionSheetModel;

// The memos that go nowhere ("넣지 않을 메모 N개"), in a dashed card that takes no drops. Each
// row has the memo's icon and title and "위키에 넣기"; a row can be dragged onto a group card.
//
// Threads: GUI thread only.
class PromotionExcludedCard : public QWidget {
    Q_OBJECT

public:
    static inline const QString addTitle = QStringLiteral("위키에 넣기");

    explicit PromotionExcludedCard(WikiPromotionSheetModel &model, QWidget *parent = nullptr);

    static QString heading(int count) { return QStringLiteral("넣지 않을 메모 %1개").arg(count); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::wiki
