#include "ui/window/import/importpanel.h"

#include "ui/window/import/windowimport.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

namespace quorlin::ui::window {

ImportPanel::ImportPanel(QWidget *parent) : QFileDialog(parent, WindowImport::panelTitle)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setLabelText(QFileDialog::Accept, WindowImport::panelTitle);
    // Not the program's working folder, which means nothing to the user.
    setDirectory(QDir::homePath());
    setAttribute(Qt::WA_DeleteOnClose);
    if (auto *grid = qobject_cast<QGridLayout *>(layout())) {
        auto *message = new QLabel(WindowImport::panelMessage, this);
        message->setObjectName(QStringLiteral("importPanelMessage"));
        message->setWordWrap(true);
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    // The dialog names its button "Open" whenever a folder is selected; the button imports
    // the folder here, so it keeps its own name. Connected after the dialog's own updates.
    auto *buttons = findChild<QDialogButtonBox *>();
    QPushButton *accept = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (!accept)
        return;
    const auto keepName = [accept] { accept->setText(WindowImport::panelTitle); };
    if (auto *list = findChild<QListView *>(QStringLiteral("listView")))
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, accept, keepName);
    if (auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, accept, keepName);
    connect(this, &QFileDialog::directoryEntered, accept, keepName);
}

void ImportPanel::accept()
{
    QStringList paths;
    for (const QString &path : selectedFiles())
        if (QFileInfo::exists(path))
            paths.append(path);
    if (paths.isEmpty())
        return;
    m_chosen = paths;
    QDialog::accept();
}

} // namespace quorlin::ui::window
