#include "ui/settings/appshortcutsettingssection.h"

#include "app/shortcutcatalogue.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/settings/shortcutkeycap.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quorlin::ui::settings {

using app::ShortcutCatalogue;
using design::AppTheme;

QString AppShortcutSettingsSection::footerCaption()
{
    return ShortcutCatalogue::shortcuts().display()
        + QStringLiteral(" 로 어디서든 한눈에 볼 수 있어요. Esc 는 열린 창·팝업을 닫아요. 쓰던 글이 있으면 먼저 물어봐요.");
}

AppShortcutSettingsSection::AppShortcutSettingsSection(QWidget *parent)
    : QuorlinSettingsSection(QStringLiteral("앱 단축키"), {}, parent)
{
    const QList<ShortcutCatalogue::Section> &sections = ShortcutCatalogue::sections();
    for (int index = 0; index < sections.size(); ++index) {
        const ShortcutCatalogue::Section &section = sections[index];
        m_expanded.insert(section.name);
        auto *header = new ShortcutGroupHeader(section.name, int(section.entries.size()), index == 0);
        connect(header, &QAbstractButton::clicked, this, [this, index] { toggle(index); });
        m_headers.append(header);
        addRow(header);
        // The entries indented 14 from the leading edge, in one block that shows or hides.
        auto *indent = new QWidget;
        auto *block = new QVBoxLayout(indent);
        block->setContentsMargins(14, 0, 0, 0);
        block->setSpacing(0);
        QList<design::QuorlinSettingsRow *> rows;
        for (const ShortcutCatalogue::Entry &entry : section.entries) {
            auto *row = new design::QuorlinSettingsRow(entry.label, std::nullopt, false,
                                                       new ShortcutKeycap(entry.display()), indent);
            rows.append(row);
            block->addWidget(row);
        }
        m_entryRows.append(rows);
        m_indents.append(indent);
        addRow(indent);
    }
    addRow(new design::QuorlinSettingsRow(std::nullopt, footerCaption(), false, nullptr));
}

void AppShortcutSettingsSection::toggle(int index)
{
    const QString name = ShortcutCatalogue::sections()[index].name;
    const bool expand = !m_expanded.contains(name);
    if (expand)
        m_expanded.insert(name);
    else
        m_expanded.remove(name);
    m_headers[index]->setExpanded(expand);
    m_indents[index]->setVisible(expand);
}

} // namespace quorlin::ui::settings
