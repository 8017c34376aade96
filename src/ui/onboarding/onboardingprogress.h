#pragma once

#include <QWidget>

namespace quorlin::ui::onboarding {

// One capsule per step, 3 points high and equal in width; those up to the current step in the
// accent colour, the rest in the subtle fill.
class OnboardingProgress : public QWidget {
    Q_OBJECT

public:
    static constexpr int capsuleHeight = 3;
    static constexpr int spacing = 4;

    explicit OnboardingProgress(QWidget *parent = nullptr);

    void setSteps(qsizetype count, qsizetype filledThrough);
    qsizetype count() const { return m_count; }
    // How many capsules are accent-coloured.
    qsizetype filledCount() const { return m_count == 0 ? 0 : std::min(m_count, m_filledThrough + 1); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qsizetype m_count = 0;
    qsizetype m_filledThrough = 0;
};

} // namespace quorlin::ui::onboarding
