#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace quorlin::ui::detail {

// A captured image shown as a preview: the whole width offered, the height that keeps the
// image's proportions (no limit; the ratio 1.6 when the image has no height), corners rounded,
// and one click running the open action (nothing without one).
//
// Threads: GUI thread only.
class FittedScreenshot : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal fallbackRatio = 1.6;

    FittedScreenshot(QImage image, qreal cornerRadius, std::function<void()> onOpen, QWidget *parent = nullptr);

    // Width over height of the box.
    qreal ratio() const;
    const QImage &image() const { return m_image; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    qreal m_radius;
    std::function<void()> m_onOpen;
};

} // namespace quorlin::ui::detail
