/*
 * Asks the supplied launcher to open a folder and, when it reports failure, puts up an alert with
 * the path to copy. revealFolder only starts the request; the alert comes from the callback, which
 * works on its own copy of the path and a guarded pointer to the window.
 */
#include "ui/design/containers/folderreveal.h"

#include "platform/threading.h"
#include "ui/design/containers/foldernotopened.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorlin::ui::design {

QDialog *showFolderNotOpened(const QString &folder, QWidget *parent)
{
    Q_ASSERT(isGuiThread());
    // Parented to the top-level window rather than to the given widget, so the alert survives if
    // that widget is deleted while it is open.
    auto *alert = new QDialog(parent ? parent->window() : nullptr);
    alert->setObjectName(folderNotOpenedAlertName);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowTitle(folderNotOpenedTitle);
    alert->setMinimumWidth(440);
    auto *column = new QVBoxLayout(alert);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(16);
    column->addWidget(new FolderNotOpened(folder, alert));
    auto *buttons = new QDialogButtonBox(alert);
    QPushButton *close = buttons->addButton(QStringLiteral("확인"), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, alert, &QDialog::accept);
    column->addWidget(buttons);
    // open() returns without waiting for an answer, so the returned pointer is good only until the
    // user closes the alert.
    alert->open();
    return alert;
}

void revealFolder(const QString &folder, const OpenFolder &open, QWidget *parent)
{
    Q_ASSERT(parent);
    if (!open)
        return;
    // The launcher answers later: a menu's row may be rebuilt meanwhile, its window stays.
    const QPointer<QWidget> window = parent->window();
    open(QUrl::fromLocalFile(folder), [window, folder](bool opened) {
        if (!opened && window)
            showFolderNotOpened(folder, window);
    });
}

} // namespace quorlin::ui::design
