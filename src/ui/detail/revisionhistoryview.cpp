/*
 * Shows the model's history in a timeline with an error line below it, and passes the timeline's
 * requests back to the model. The view holds no history of its own: each changed() from the model
 * runs sync, which rebuilds the rows from scratch. Requests carry only an id, which is looked up
 * in the model's revisions at that moment.
 */
#include "ui/detail/revisionhistoryview.h"

#include "ui/design/containers/editfooter.h"
#include "ui/design/revision/revisiontimeline.h"
#include "ui/detail/sourcedetailmodel.h"

#include <QVBoxLayout>

namespace quorlin::ui::detail {

using design::RevisionTimeline;

RevisionHistoryView::RevisionHistoryView(SourceDetailModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 26, 0, 0);
    column->setSpacing(10);
    m_timeline = new RevisionTimeline;
    column->addWidget(m_timeline);
    m_error = new design::ErrorLine(11);
    column->addWidget(m_error);

    // The timeline names a revision by id; the model's list has it.
    const auto revisionOf = [this](const QString &id) -> std::optional<storage::SourceRevision> {
        // Returns a copy, so the revision stays valid even if the model replaces its list while
        // handling the request. An id that matches no revision yields nothing, and the request is
        // dropped.
        for (const auto &revision : m_model.revisions())
            if (revision.id == id)
                return revision;
        return std::nullopt;
    };
    connect(m_timeline, &RevisionTimeline::toggleRequested, &m_model, &SourceDetailModel::toggleHistory);
    connect(m_timeline, &RevisionTimeline::restoreRequested, &m_model, [this, revisionOf](const QString &id) {
        if (const auto revision = revisionOf(id))
            m_model.restore(*revision);
    });
    connect(m_timeline, &RevisionTimeline::deleteRequested, &m_model, [this, revisionOf](const QString &id) {
        if (const auto revision = revisionOf(id))
            m_model.askDelete(*revision);
    });
    connect(&m_model, &SourceDetailModel::changed, this, &RevisionHistoryView::sync);
    // Fills the view once at the start; otherwise it would stay empty until the next changed().
    sync();
}

void RevisionHistoryView::sync()
{
    QList<RevisionTimeline::Entry> entries;
    for (const auto &entry : m_model.historyEntries())
        entries.append({entry.id, entry.version, entry.label, entry.date, entry.isCurrent});
    // The last argument asks for stored revisions rather than rows, because the rows can include
    // the present note.
    m_timeline->show(entries, m_model.showsHistory(), !m_model.revisions().isEmpty());
    m_error->setError(m_model.restoreError());
}

} // namespace quorlin::ui::detail
