#pragma once

#include <QWidget>

class QLineEdit;

namespace quorlin::ui::design {

class QuorlinButton;

// A text the desktop could not open for the user, offered to copy instead: a read-only field
// (selectable, scrolled to its start) and a button that puts the whole text on the clipboard.
//
// Threads: GUI thread only.
class CopyField : public QWidget {
    Q_OBJECT

public:
    // accessibleName names the field; buttonText is the copy button's title.
    CopyField(const QString &accessibleName, const QString &buttonText, QWidget *parent = nullptr);

    // Shows text from its start; the same text again leaves the field as it is.
    void setText(const QString &text);
    QLineEdit *field() const { return m_field; }
    QuorlinButton *copyButton() const { return m_copy; }

private:
    QLineEdit *m_field;
    QuorlinButton *m_copy;
};

} // namespace quorlin::ui::design
