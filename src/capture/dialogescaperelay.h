#pragma once

#include <QObject>

namespace quorlin::capture {

// How a capture popup's window tells the view inside it that Escape was pressed (or that the
// last ordinary window closed while the popup was open). One relay per popup, so a count never
// carries over: a view acts on each pressed() and never on the starting count of 0.
//
// GUI thread only.
class DialogEscapeRelay : public QObject {
    Q_OBJECT

public:
    explicit DialogEscapeRelay(QObject *parent = nullptr);

    int pressCount() const { return m_pressCount; }

    // Counts one press and emits pressed() once with the new count.
    void press();

Q_SIGNALS:
    void pressed(int pressCount);

private:
    int m_pressCount = 0;
};

} // namespace quorlin::capture
