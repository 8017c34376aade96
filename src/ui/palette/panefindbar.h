#pragma once

#include "ui/palette/panefind.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace quorlin::ui::design {
class QuorlinIconButton;
}

namespace quorlin::ui::palette {

// The small find bar that floats over a pane: magnifier, the field ("찾기") editing the find's
// query, the count ("2/7", "없음" in the warning colour, nothing for an empty field), a divider
// and the previous, next and close buttons (previous and next disabled without matches). Return
// steps forward, Shift+Return back, Escape closes. The field takes the focus each time the find
// asks for it. 330 wide; the pane places it and shows it while the find is visible.
//
// GUI thread only.
class PaneFindBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barWidth = 330;
    static const QString placeholderText;  // "찾기"
    static const QString noMatchText;      // "없음"
    static const QString closeLabel;       // "닫기 (Esc)"

    explicit PaneFindBar(PaneFind &find, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QLabel *countLabel() const { return m_count; }
    design::QuorlinIconButton *previousButton() const { return m_previous; }
    design::QuorlinIconButton *nextButton() const { return m_next; }
    design::QuorlinIconButton *closeButton() const { return m_close; }
    // The count as shown: empty, "없음" or "current/total".
    static QString countText(const QString &query, int current, int total);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    QPointer<PaneFind> m_find;
    QLineEdit *m_field = nullptr;
    QLabel *m_count = nullptr;
    design::QuorlinIconButton *m_previous = nullptr;
    design::QuorlinIconButton *m_next = nullptr;
    design::QuorlinIconButton *m_close = nullptr;
    int m_focusRequest = 0;
};

} // namespace quorlin::ui::palette
