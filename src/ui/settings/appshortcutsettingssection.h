#pragma once

#include "ui/design/containers/quorlinsettings.h"
#include "ui/settings/shortcutgroupheader.h"

#include <QAbstractButton>
#include <QSet>

namespace quorlin::ui::settings {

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
