#pragma once

#include <QAbstractButton>
#include <QUrl>
#include <QWidget>

namespace quorlin::ui::design {
class FadeProgress;
}

namespace quorlin::ui::chat {

// The remove button of an attachment chip: the "xmark" symbol, tertiary at rest and primary
// while the pointer is over it (faded with the quick animation), with the default pointer.
//
// Threads: GUI thread only.
class ChatAttachmentRemoveButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ChatAttachmentRemoveButton(QWidget *parent = nullptr);

    bool isHovered() const;
    // The symbol's colour now.
    QColor symbolColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    design::FadeProgress *m_hover;
};

// One attached file as a capsule: the "doc" symbol, the file name on one line and a remove
// button, which reports removeRequested(url).
//
// Threads: GUI thread only.
class ChatAttachmentChip : public QWidget {
    Q_OBJECT

public:
    explicit ChatAttachmentChip(const QUrl &url, QWidget *parent = nullptr);

    const QUrl &url() const { return m_url; }
    ChatAttachmentRemoveButton *removeButton() const { return m_remove; }

Q_SIGNALS:
    void removeRequested(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QUrl m_url;
    ChatAttachmentRemoveButton *m_remove;
};

} // namespace quorlin::ui::chat
