#pragma once

#include <QWidget>

namespace quorlin::ui::captureui {

// The drop highlight over the whole composer; it never takes a click.
class ComposerDropOverlay : public QWidget {
    Q_OBJECT

public:
    static inline const QString text = QStringLiteral("놓으면 메모로 저장돼요");
    explicit ComposerDropOverlay(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::captureui
