#pragma once

#include "search/modelstatus.h"

#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;

namespace quorlin::ui::design {
class PaddedLabel;
class SpacedText;
} // namespace quorlin::ui::design

namespace quorlin::ui::window {

class ModelStatusProgressBar;

// The popover's content and window: a 260-wide tooltip window (it takes no focus or grab) with
// the status's title, for downloading and refining a progress bar with its percentage, and a
// description that wraps.
//
// Threads: GUI thread only.
class ModelStatusDetail : public QWidget {
    Q_OBJECT

public:
    static constexpr int fixedWidth = 260;
    static constexpr int padding = 14;

    ModelStatusDetail(const search::ModelStatus &status, const std::optional<QString> &failureReason,
                      QWidget *parent = nullptr);

    void setStatus(const search::ModelStatus &status, const std::optional<QString> &failureReason);

    static QString title(const search::ModelStatus &status);
    static QString description(const search::ModelStatus &status,
                               const std::optional<QString> &failureReason);
    // "45%": the progress clamped to 0…1, times 100, truncated.
    static QString percentText(const search::ModelStatus &status);
    // A progress bar in rect: a capsule track on the subtle fill, fraction (0…1) of it in the
    // accent from the leading edge.
    static void paintProgress(QPainter &painter, const QRectF &rect, qreal fraction);

    QString shownTitle() const;
    QString shownDescription() const;
    // Empty when no progress is shown.
    QString shownPercent() const;
    bool showsProgress() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    search::ModelStatus m_status;
    std::optional<QString> m_failureReason;
    design::PaddedLabel *m_title = nullptr;
    QWidget *m_progress = nullptr;
    ModelStatusProgressBar *m_bar = nullptr;
    design::PaddedLabel *m_percent = nullptr;
    design::SpacedText *m_description = nullptr;
};

} // namespace quorlin::ui::window
