/*
 * Builds a two-button warning and reads the answer from the clicked button's role, so the wording
 * of the action does not matter.
 */
#include "ui/design/containers/destructivequestion.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace quorlin::ui::design {

QMessageBox *destructiveQuestion(QWidget *host, const QString &title, const QString &message, const QString &action)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::NoButton, host);
    // Closing the box also gets it deleted, so callers read the answer in their finished() handler
    // and keep no pointer afterwards.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
    box->addButton(action, QMessageBox::DestructiveRole);
    return box;
}

bool choseDestructive(const QMessageBox &box)
{
    // clickedButton() is null until a button has been clicked, which counts as no.
    return box.clickedButton() && box.buttonRole(box.clickedButton()) == QMessageBox::DestructiveRole;
}

QString revisionDeleteMessage(qint64 version)
{
    return QStringLiteral("v") + QString::number(version) + QStringLiteral("을 지워요. 되돌릴 수 없어요.");
}

} // namespace quorlin::ui::design
