#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace quorlin::ui::design {

// The red line with a warning symbol under an editor or list; hidden while there is no text.
class ErrorLine : public QWidget {
    Q_OBJECT

public:
    explicit ErrorLine(qreal fontSize = 11, QWidget *parent = nullptr);
    void setError(const std::optional<QString> &text);
    QString text() const;

private:
    QLabel *m_label;
};

} // namespace quorlin::ui::design
