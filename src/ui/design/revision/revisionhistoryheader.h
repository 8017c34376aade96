#pragma once

#include <QAbstractButton>
#include <QLayout>

namespace quorlin::ui::design {

class PaddedLabel;
class SymbolView;

// The revision history's header: a chevron turned down while unfolded, and "갱신 이력 N"; the whole label clicks.
//
// Threads: GUI thread only.
class RevisionHistoryHeader : public QAbstractButton {
public:
    explicit RevisionHistoryHeader(QWidget *parent = nullptr);
    void show(qsizetype count, bool unfolded);
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {}

private:
    SymbolView *m_chevron;
    PaddedLabel *m_label;
};

} // namespace quorlin::ui::design
