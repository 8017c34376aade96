#include "ui/detail/sourcedetailalerts.h"

#include "ui/detail/sourcedetailmodel.h"

#include <QMessageBox>
#include <QPushButton>

namespace quorlin::ui::detail {

namespace {

// A window-modal question with a cancel and a destructive button; it deletes itself when closed.
QMessageBox *question(QWidget *host, const QString &title, const QString &message, const QString &action)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::NoButton, host);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
    box->addButton(action, QMessageBox::DestructiveRole);
    return box;
}

} // namespace

SourceDetailAlerts::SourceDetailAlerts(SourceDetailModel &model, QWidget *host)
    : QObject(host), m_model(model), m_host(host)
{
    connect(&m_model, &SourceDetailModel::changed, this, &SourceDetailAlerts::sync);
}

void SourceDetailAlerts::sync()
{
    if (m_model.showsOverwriteConfirm() && !m_overwrite) {
        m_overwrite = question(m_host, SourceDetailModel::overwriteTitle, SourceDetailModel::overwriteMessage,
                               QStringLiteral("다시 만들기"));
        connect(m_overwrite, &QMessageBox::finished, this, [this, box = m_overwrite] {
            if (box->buttonRole(box->clickedButton()) == QMessageBox::DestructiveRole)
                m_model.confirmOverwrite();
            else if (m_model.showsOverwriteConfirm())
                m_model.cancelOverwrite();
        });
        m_overwrite->open();
    }
    if (m_model.pendingDelete() && !m_delete) {
        m_delete = question(m_host, SourceDetailModel::deleteTitle,
                            SourceDetailModel::deleteMessage(m_model.pendingDelete()->version),
                            QStringLiteral("삭제"));
        connect(m_delete, &QMessageBox::finished, this, [this, box = m_delete] {
            if (box->buttonRole(box->clickedButton()) == QMessageBox::DestructiveRole)
                m_model.deletePendingRevision();
            else if (m_model.pendingDelete())
                m_model.cancelDelete();
        });
        m_delete->open();
    }
}

} // namespace quorlin::ui::detail
