#pragma once

#include <QAbstractButton>

namespace quorlin::ui::design {
class QuorlinSettingsRow;
}

namespace quorlin::ui::settings {

// The header of one catalogue section on the app shortcut page: the section's name, the count
// ("10개") and a chevron turned down while expanded; the whole row is the button.
// Accessibility: name "<name>, <count>개", description "펼쳐짐" or "접힘", tooltip
// "누르면 접어요" or "누르면 펼쳐요".
//
// Threads: GUI thread only.
class ShortcutGroupHeader : public QAbstractButton {
    Q_OBJECT

public:
    ShortcutGroupHeader(const QString &name, int count, bool isFirst, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QString countText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    design::QuorlinSettingsRow *m_row = nullptr;
    QWidget *m_chevron = nullptr;
    QString m_name;
    int m_count;
    bool m_expanded = true;
};

} // namespace quorlin::ui::settings
