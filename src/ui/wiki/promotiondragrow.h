#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

class QDrag;

namespace quorlin::ui::wiki {

// A row of the promotion sheet that the user drags onto a group card: pressing and moving it
// past the platform's drag distance starts a drag of its promotion drag text as plain text.
//
// Threads: GUI thread only.
class PromotionDragRow : public QWidget {
    Q_OBJECT

public:
    PromotionDragRow(const QString &dragPayload, QWidget *parent = nullptr);

    const QString &dragPayload() const { return m_payload; }
    // The drag the row starts: the payload as plain text and the preview pixmap. The caller
    // owns it (and usually runs exec()).
    QDrag *createDrag();

    // What the drag shows under the pointer.
    virtual QPixmap dragPreview() const;

protected:

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_payload;
    QPoint m_pressedAt;
    bool m_pressed = false;
};

} // namespace quorlin::ui::wiki
