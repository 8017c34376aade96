#pragma once

#include <QWidget>

namespace quorlin::ui::design {
class ErrorLine;
class RevisionTimeline;
} // namespace quorlin::ui::design

namespace quorlin::ui::detail {

class SourceDetailModel;

// The folding "갱신 이력 N" section under a memo's note: the shared revision timeline over the
// model's history entries, then the red error line of a failed restore or delete, shown folded
// or not. Restoring happens at once; deleting asks first (SourceDetailAlerts).
//
// Threads: GUI thread only. The model must outlive the view.
class RevisionHistoryView : public QWidget {
    Q_OBJECT

public:
    explicit RevisionHistoryView(SourceDetailModel &model, QWidget *parent = nullptr);

    design::RevisionTimeline *timeline() const { return m_timeline; }
    design::ErrorLine *errorLine() const { return m_error; }

private:
    void sync();

    SourceDetailModel &m_model;
    design::RevisionTimeline *m_timeline;
    design::ErrorLine *m_error;
};

} // namespace quorlin::ui::detail
