#pragma once

#include <QFileDialog>
#include <QStringList>

namespace quorlin::ui::window {

// The file dialog of the import panel. A file dialog takes either files or one folder; this one
// lists both and returns whatever is selected (or typed), folders included, when its button is
// pressed. A double click on a folder still opens it. Deletes itself when closed.
//
// Threads: GUI thread only.
class ImportPanel : public QFileDialog {
public:
    explicit ImportPanel(QWidget *parent);

    // The existing paths chosen when the button was pressed; empty before that.
    QStringList chosen() const { return m_chosen; }

protected:
    void accept() override;

private:
    QStringList m_chosen;
};

} // namespace quorlin::ui::window
