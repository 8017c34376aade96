#pragma once

#include "ui/onboarding/onboardingflow.h"
#include "ui/onboarding/onboardingpages.h"
#include "ui/onboarding/onboardingprogress.h"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinButton;
} // namespace quorlin::ui::design

namespace quorlin::ui::onboarding {

// The onboarding card, 560 × 520 on the surface colour (taller when a page needs it: see
// fitPage) with corners of radius 16: the progress
// bar (one capsule per step of the mode), the step's label in the accent colour, the page (in a
// scroll area for welcome through data) and the navigation bar ("닫기"/"나중에" at the leading
// end, then "이전" and "계속"/"닫기"/"시작하기" at the trailing end).
//
// Its flow starts when the card is shown and stops when it is hidden; dismissed() comes from the
// flow. Escape dismisses the tour and does nothing in the first run; Return presses the button
// that has the focus, or "계속" when none has. Clicks on the card stay on
// it. The page is rebuilt when the step changes, the memo page also when a stored value changes
// (its shortcuts), the ready page when the user signs in or out.
//
// GUI thread only.
class OnboardingView : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize cardSize{560, 520};
    static constexpr qreal cornerRadius = 16;

    struct Setup {
        OnboardingFlow::Setup flow;
        QString dataRoot;
        std::function<void()> relaunch;
    };

    explicit OnboardingView(Setup setup, QWidget *parent = nullptr);
    ~OnboardingView() override;

    OnboardingFlow &flow() const { return *m_flow; }
    OnboardingProgress *progress() const { return m_progress; }
    design::PaddedLabel *stepLabel() const { return m_stepLabel; }
    // The current page; inside pageScroll() for welcome through data.
    QWidget *page() const { return m_page; }
    QScrollArea *pageScroll() const { return m_scroll; }
    design::QuorlinButton *leftButton() const { return m_left; }
    design::QuorlinButton *backButton() const { return m_back; }
    design::QuorlinButton *forwardButton() const { return m_forward; }

    QSize sizeHint() const override { return size(); }

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // Return presses the focused button of the card, else the forward one ("계속").
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showStep();
    void refreshNavigation();
    // The card grows below its 520 points by what its tallest scrolled page would otherwise hide
    // (the design's pages are a little taller in this system's fonts), as far as its parent
    // leaves 20 points above and below; only beyond that does a page scroll. It stays centred,
    // at one height for every step, so its buttons stay where they are from step to step.
    void fitPage();
    // The height the tallest of the mode's scrolled pages needs at width (measured once a width).
    int tallestPage(int width);
    // Taller by extra points, within the parent's room; re-centred.
    void growBy(int extra);

    OnboardingFlow *m_flow = nullptr;
    PageContext m_context;
    OnboardingStep m_shownStep = OnboardingStep::welcome;
    bool m_shownSignedIn = false;
    OnboardingProgress *m_progress = nullptr;
    design::PaddedLabel *m_stepLabel = nullptr;
    QVBoxLayout *m_pageHolder = nullptr;
    QScrollArea *m_scroll = nullptr;
    // What holds the page: the scroll area or a plain column.
    QWidget *m_pageFrame = nullptr;
    QWidget *m_page = nullptr;
    design::QuorlinButton *m_left = nullptr;
    design::QuorlinButton *m_back = nullptr;
    design::QuorlinButton *m_forward = nullptr;
    int m_tallestWidth = -1;
    int m_tallest = 0;
};

} // namespace quorlin::ui::onboarding
