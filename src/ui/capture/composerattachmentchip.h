#pragma once

#include <QUrl>
#include <QWidget>

class QAbstractButton;

namespace quorlin::ui::design {
class PaddedLabel;
}

namespace quorlin::ui::captureui {

// One attached file in the composer: the document symbol, the file's name on one line (elided
// when the column is narrower) and a remove button "첨부 빼기", on a rounded chip fill.
//
// GUI thread only.
class ComposerAttachmentChip : public QWidget {
    Q_OBJECT

public:
    // Wider names are elided: a chip never outgrows a narrow popup's column.
    static constexpr int maximumWidth = 360;

    explicit ComposerAttachmentChip(const QUrl &url, QWidget *parent = nullptr);

    QSize sizeHint() const override;

    const QUrl &url() const { return m_url; }
    design::PaddedLabel *nameLabel() const { return m_name; }
    QAbstractButton *removeButton() const { return m_remove; }

Q_SIGNALS:
    void removeRequested(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QUrl m_url;
    design::PaddedLabel *m_name = nullptr;
    QAbstractButton *m_remove = nullptr;
};

} // namespace quorlin::ui::captureui
