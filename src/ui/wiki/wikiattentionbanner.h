#pragma once

#include <QAbstractButton>
#include <QStringList>

namespace quorlin::ui::design {
class PaddedLabel;
class SymbolView;
} // namespace quorlin::ui::design

namespace quorlin::ui::wiki {

// The wiki list's attention banner: a button reading "확인할 위키 N개", the reasons joined with
// " · ", and "보기" (or "모두 보기" with a cross while the attention filter is on). Clicking it
// asks the page to flip the filter; the page rebuilds the banner with the new state.
//
// Threads: GUI thread only.
class WikiAttentionBanner : public QAbstractButton {
    Q_OBJECT

public:
    static inline const QString showText = QStringLiteral("보기");
    static inline const QString showAllText = QStringLiteral("모두 보기");

    WikiAttentionBanner(qsizetype attentionCount, const QStringList &reasons, bool isActive,
                        QWidget *parent = nullptr);

    bool isFilterActive() const { return m_active; }
    design::PaddedLabel *titleLabel() const { return m_title; }
    design::PaddedLabel *reasonsLabel() const { return m_reasons; }
    design::PaddedLabel *actionLabel() const { return m_action; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_active;
    design::PaddedLabel *m_title = nullptr;
    design::PaddedLabel *m_reasons = nullptr;
    design::PaddedLabel *m_action = nullptr;
};

} // namespace quorlin::ui::wiki
