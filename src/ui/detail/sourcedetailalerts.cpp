/*
 * Turns two pending states of the model into message boxes and the user's choice back into calls
 * on the model. It runs on the model's changed() signal, and since open() returns at once, one
 * pass of sync can open both questions.
 */
#include "ui/detail/sourcedetailalerts.h"

#include "ui/design/containers/destructivequestion.h"
#include "ui/detail/sourcedetailmodel.h"

#include <QMessageBox>
#include <QPushButton>

namespace quorlin::ui::detail {

SourceDetailAlerts::SourceDetailAlerts(SourceDetailModel &model, QWidget *host)
    : QObject(host), m_model(model), m_host(host)
{
    connect(&m_model, &SourceDetailModel::changed, this, &SourceDetailAlerts::sync);
}

void SourceDetailAlerts::sync()
{
    // changed() may come many times while a question waits; the pointer check keeps a second box
    // from opening over the first. QPointer turns null when the box is destroyed, and only then
    // can a new one open.
    if (m_model.showsOverwriteConfirm() && !m_overwrite) {
        m_overwrite = design::destructiveQuestion(m_host, SourceDetailModel::overwriteTitle, SourceDetailModel::overwriteMessage,
                               QStringLiteral("다시 만들기"));
        connect(m_overwrite, &QMessageBox::finished, this, [this, box = m_overwrite] {
            if (design::choseDestructive(*box))
                m_model.confirmOverwrite();
            else if (m_model.showsOverwriteConfirm())
                m_model.cancelOverwrite();
        });
        m_overwrite->open();
    }
    if (m_model.pendingDelete() && !m_delete) {
        // The version is read as the box is built, so its text keeps naming the revision that was
        // pending then.
        m_delete = design::destructiveQuestion(m_host, design::revisionDeleteTitle,
                            design::revisionDeleteMessage(m_model.pendingDelete()->version),
                            QStringLiteral("삭제"));
        connect(m_delete, &QMessageBox::finished, this, [this, box = m_delete] {
            if (design::choseDestructive(*box))
                m_model.deletePendingRevision();
            else if (m_model.pendingDelete())
                m_model.cancelDelete();
        });
        m_delete->open();
    }
}

} // namespace quorlin::ui::detail
