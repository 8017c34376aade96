#pragma once

#include "ui/design/controls/attachmentremovebutton.h"

#include <QUrl>
#include <QWidget>

namespace quorlin::ui::design {

class PaddedLabel;

// One attached file: the "doc" symbol, the file's name on one line and a remove button, which
// reports removeRequested(url).
//  - capsule: a capsule fill, as wide as its content;
//  - card: a fill rounded by 6 points that takes the column's width up to maximumWidth, the
//    name elided (and shown whole in its tooltip) when the column is narrower.
//
// Threads: GUI thread only.
class AttachmentChip : public QWidget {
    Q_OBJECT

public:
    using Look = AttachmentRemoveButton::Look;

    // A card never outgrows a narrow popup's column.
    static constexpr int maximumWidth = 360;

    AttachmentChip(const QUrl &url, Look look, QWidget *parent = nullptr);

    QSize sizeHint() const override;

    const QUrl &url() const { return m_url; }
    PaddedLabel *nameLabel() const { return m_name; }
    AttachmentRemoveButton *removeButton() const { return m_remove; }

Q_SIGNALS:
    void removeRequested(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QUrl m_url;
    Look m_look;
    PaddedLabel *m_name = nullptr;
    AttachmentRemoveButton *m_remove = nullptr;
};

} // namespace quorlin::ui::design
