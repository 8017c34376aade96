#pragma once

#include <QToolButton>

namespace quorlin::ui::wiki {

class SmallSpinner;

// The wiki list's sort and tools menu button: a borderless 28 × 28 button without a menu
// indicator whose label is a small spinner while a relink runs and otherwise the
// "arrow.up.arrow.down" symbol (12 points, secondary text colour). Its accessible name is
// "정렬과 도구"; the page sets its help text and fills its menu each time it opens.
//
// Threads: GUI thread only.
class WikiToolsButton : public QToolButton {
    Q_OBJECT

public:
    static inline const QString accessibleText = QStringLiteral("정렬과 도구");

    explicit WikiToolsButton(QWidget *parent = nullptr);

    void setRelinking(bool relinking);
    bool isRelinking() const { return m_relinking; }
    SmallSpinner *spinner() const { return m_spinner; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyIcon();

    bool m_relinking = false;
    SmallSpinner *m_spinner = nullptr;
};

} // namespace quorlin::ui::wiki
