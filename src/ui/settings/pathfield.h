#pragma once

#include <QLineEdit>

namespace quorlin::ui::settings {

// The data root as a selectable path: while it does not have the focus it shows its beginning
// and end around an ellipsis when too long; selecting (which focuses it) shows and copies the
// whole path.
//
// Threads: GUI thread only.
class PathField : public QLineEdit {
    Q_OBJECT

public:
    explicit PathField(const QString &path, QWidget *parent = nullptr);
    // What is drawn now.
    QString shownText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::settings
