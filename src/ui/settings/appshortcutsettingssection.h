#pragma once

#include "ui/design/quorlinsettings.h"

#include <QAbstractButton>
#include <QSet>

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

// The read-only page of the in-window shortcuts: each catalogue section as a collapsible group
// (all expanded when the page opens) of rows with the entry's label and keycap, then a line on
// the reference card and Escape.
//
// Threads: GUI thread only.
class AppShortcutSettingsSection : public design::QuorlinSettingsSection {
    Q_OBJECT

public:
    static QString footerCaption();

    explicit AppShortcutSettingsSection(QWidget *parent = nullptr);

    const QList<ShortcutGroupHeader *> &headers() const { return m_headers; }
    // The entry rows of section index, in catalogue order.
    QList<design::QuorlinSettingsRow *> entryRows(int index) const { return m_entryRows.value(index); }
    const QSet<QString> &expanded() const { return m_expanded; }

private:
    void toggle(int index);

    QList<ShortcutGroupHeader *> m_headers;
    QList<QList<design::QuorlinSettingsRow *>> m_entryRows;
    QList<QWidget *> m_indents;
    QSet<QString> m_expanded;
};

} // namespace quorlin::ui::settings
