#pragma once

#include "search/modelstatus.h"
#include "platform/delayedcalls.h"
#include "ui/window/status/modelstatusdetail.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace quorlin::ui::design {
class PaddedLabel;
class SpacedText;
} // namespace quorlin::ui::design

namespace quorlin::ui::window {

// The small badge of the on-device search models, shown by the sidebar beside the status line:
// a 34-wide progress bar while downloading or refining, a spinner while idle or loading, a 7-point
// green dot when ready and a red one when failed, with 6 points of padding that count as the
// hover area. The spinner turns only while its window is the active one: in a window left in the
// background it stands still, so an idle window that waits for the models does not repaint.
//
// Resting the pointer on the badge for 0.25 s opens a detail popover (ModelStatusDetail) beside
// its trailing edge; leaving first cancels the wait and each new entry restarts it. The popover
// closes when the pointer leaves the badge (onto the popover too) and when the status becomes
// ready; while ready the badge shows only the tooltip "검색 준비됨". The popover follows every
// new status while open. The badge only shows: it never changes the status.
//
// The delay runs on the injected clock (tests step a manual one).
//
// Threads: GUI thread only.
class ModelStatusIndicator : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 6;
    static constexpr int barWidth = 34;
    static constexpr int barHeight = 4;
    static constexpr int dotDiameter = 7;
    static constexpr int spinnerDiameter = 16;
    static constexpr std::chrono::milliseconds openDelay{250};

    explicit ModelStatusIndicator(platform::DelayedCalls &calls = platform::DelayedCalls::system(),
                                  QWidget *parent = nullptr);
    ~ModelStatusIndicator() override;

    const search::ModelStatus &status() const { return m_status; }
    const std::optional<QString> &failureReason() const { return m_failureReason; }
    // Takes the application state's status and failure reason. A change to ready closes the
    // popover.
    void setStatus(const search::ModelStatus &status,
                   const std::optional<QString> &failureReason = std::nullopt);

    bool showsDetail() const;
    // The popover while it is open; null otherwise.
    ModelStatusDetail *detail() const { return m_detail; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;

private:
    void hoverChanged(bool inside);
    void setShowsDetail(bool shows);
    void updateSpinner();

    platform::DelayedCalls &m_calls;
    search::ModelStatus m_status;
    std::optional<QString> m_failureReason;
    // The pending open; cancelled on every hover change, so at most one is ever live.
    std::shared_ptr<platform::DelayedCalls::Call> m_openTask;
    QPointer<ModelStatusDetail> m_detail;
    QVariantAnimation *m_spin = nullptr;
    qreal m_spinAngle = 0;
};

} // namespace quorlin::ui::window
