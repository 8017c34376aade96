#pragma once

#include "platform/apprequest.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::ui::settings {

using platform::SettingsPage;

// What the settings shell shows of a page: its title, subtitle, symbol and search keywords.
struct SettingsPageInfo {
    SettingsPage page;
    QString name; // what "settingsLastPage" stores
    QString title;
    QString subtitle;
    QString symbol;
    QStringList keywords;
};

// A heading of the page list with its pages.
struct SettingsPageGroup {
    QString heading;
    QList<SettingsPage> pages;
};

// The page table in page order; also the order of search results.
const QList<SettingsPageInfo> &settingsPages();
const SettingsPageInfo &settingsPageInfo(SettingsPage page);
// The page a stored name names; none for any other text.
std::optional<SettingsPage> settingsPageNamed(const QString &name);
// The four groups of the page list when no search text is entered.
const QList<SettingsPageGroup> &settingsPageGroups();

// The search rule: spaces and tabs are trimmed from both ends (line breaks stay), the rest is
// lower-cased; an empty result matches every page, otherwise a page matches when its title,
// subtitle or a keyword, lower-cased, contains it (compared in NFC).
bool settingsPageMatches(SettingsPage page, const QString &query);
// The pages matching the query as typed, in page order.
QList<SettingsPage> visibleSettingsPages(const QString &query);

} // namespace quorlin::ui::settings
