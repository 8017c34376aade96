#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLineEdit;

namespace quorlin::ui::design {

class SymbolView;

// A rounded single-line search field: magnifier, borderless text field, and a clear button
// ("검색어 지우기") that shows only while there is text. Exactly 28 high and at least minWidth
// wide, also when the room offered is narrower.
//
// Keys while the text field has focus: Return runs the submit action when one is set (and is
// consumed); Escape empties a non-empty field and is consumed, and in an empty field passes on
// to the surrounding widgets (key press and shortcut), so a page's own Escape still works.
//
// Threads: GUI thread only.
class QuorlinSearchField : public QWidget {
    Q_OBJECT

public:
    QuorlinSearchField(const QString &placeholder, qreal minWidth, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    void setOnSubmit(std::function<void()> onSubmit) { m_onSubmit = std::move(onSubmit); }

    // The caller's focus binding: move the keyboard focus into the field or out of it, and
    // hear when it moves (focusedChanged).
    bool isFocused() const;
    void setFocused(bool focused);

    QLineEdit *lineEdit() const { return m_edit; }
    QAbstractButton *clearButton() const { return m_clear; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void textChanged(const QString &text);
    void focusedChanged(bool focused);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColors();

    QLineEdit *m_edit = nullptr;
    SymbolView *m_magnifier = nullptr;
    QAbstractButton *m_clear = nullptr;
    std::function<void()> m_onSubmit;
};

} // namespace quorlin::ui::design
