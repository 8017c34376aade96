#pragma once

#include <QWidget>

namespace quorlin::ui::captureui {

// The preview box: the image scaled to fit with its aspect kept, on the chip fill, rounded and
// outlined; a click runs clicked().
class ScreenshotPreview : public QWidget {
    Q_OBJECT

public:
    explicit ScreenshotPreview(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_image;
};

} // namespace quorlin::ui::captureui
