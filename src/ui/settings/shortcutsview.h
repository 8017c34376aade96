#pragma once

#include <QWidget>

#include <functional>

class QScrollArea;

namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinButton;
} // namespace quorlin::ui::design

namespace quorlin::ui::settings {

// The shortcut reference card: a header ("단축키" and "닫기"), then in a scroll area the
// system-wide shortcuts with their current combinations ("화면 어디서나"), the four sections of
// the shortcut catalogue, and the Escape line. 460 wide and at most 520 high; longer content
// scrolls. The system-wide rows are read anew on every settings change, so a combination
// recorded elsewhere shows while the card is open.
//
// The card never closes itself: "닫기" and Escape call onDismiss.
//
// Threads: GUI thread only.
class ShortcutsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 460;
    static constexpr int maxHeight = 520;
    static const QString escapeText;

    explicit ShortcutsView(std::function<void()> onDismiss, QWidget *parent = nullptr);

    // How often the content was rebuilt since the card was made.
    int revision() const { return m_revision; }
    design::QuorlinButton *closeButton() const { return m_close; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The group titles shown, top to bottom.
    QList<design::PaddedLabel *> groupTitles() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void rebuild();
    QWidget *group(const QString &title, const QString &note,
                   const QList<std::pair<QString, QString>> &rows, QWidget *parent);

    std::function<void()> m_onDismiss;
    int m_revision = 0;
    design::QuorlinButton *m_close = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_header = nullptr;
};

} // namespace quorlin::ui::settings
