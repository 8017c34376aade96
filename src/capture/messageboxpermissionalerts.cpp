/*
 * Shows a permission alert in a nested event loop and turns the clicked button into its index in
 * the alert's button list.
 */
#include "capture/messageboxpermissionalerts.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace quorlin::capture {

int MessageBoxPermissionAlerts::present(const PermissionAlert &alert)
{
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, QString(), alert.messageText);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setInformativeText(alert.informativeText);
    QList<QAbstractButton *> buttons;
    for (const QString &text : alert.buttons)
        buttons.append(box->addButton(text, QMessageBox::AcceptRole));
    if (!buttons.isEmpty())
        box->setDefaultButton(static_cast<QPushButton *>(buttons.first()));
    // The guard blocks its capture until the user answers, as the alert is modal.
    box->exec();
    // Code run by the nested loop may destroy the box; the QPointer is then null and nothing was
    // chosen.
    if (!box)
        return -1;
    // indexOf() gives -1 when no listed button was clicked.
    const int chosen = static_cast<int>(buttons.indexOf(box->clickedButton()));
    delete box;
    return chosen;
}

} // namespace quorlin::capture
