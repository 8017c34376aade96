#include "ui/settings/shortcutsettingssection.h"

#include "app/shortcutcatalogue.h"
#include "platform/globalshortcuts.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlinsettings.h"
#include "ui/settings/globalshortcutrecorder.h"
#include "ui/settings/globalshortcutrules.h"
#include "ui/settings/settingstext.h"

#include <QGuiApplication>
#include <QVBoxLayout>

namespace quorlin::ui::settings {

using design::AppTheme;

const QString ShortcutSettingsSection::resetText = QStringLiteral("기본값 복원");

QString ShortcutSettingsSection::resetCaption()
{
    return QStringLiteral("바꾼 조합은 안내(") + app::ShortcutCatalogue::shortcuts().display()
        + QStringLiteral(")에도 ") + QStringLiteral("바로 반영돼요.");
}

bool ShortcutSettingsSection::displayAllowsGrabs()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

ShortcutSettingsSection::ShortcutSettingsSection(platform::GlobalShortcuts *live, bool available,
                                                 const QList<WindowCommandKeys> &menuCommands, QWidget *parent)
    : QWidget(parent)
{
    const QList<WindowCommandKeys> windowCommands = catalogueCommandKeys() + menuCommands;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_section = new design::QuorlinSettingsSection(QStringLiteral("전역 단축키"), {}, this);
    bool first = true;
    for (const TitledGlobalShortcut &shortcut : titledGlobalShortcuts()) {
        auto *recorder = new GlobalShortcutRecorder(shortcut.name, live, windowCommands,
                                                    [this](const QString &message) { showMessage(message); });
        recorder->setAccessibleName(shortcut.title);
        recorder->setEnabled(available);
        m_recorders.append(recorder);
        m_section->addRow(new design::QuorlinSettingsRow(shortcut.title, std::nullopt, first, recorder));
        first = false;
    }
    m_reset = new design::QuorlinButton(resetText, design::QuorlinButtonStyle::outline(12.5));
    m_reset->setEnabled(available);
    connect(m_reset, &QAbstractButton::clicked, this, [this] {
        for (const TitledGlobalShortcut &shortcut : titledGlobalShortcuts())
            platform::GlobalShortcuts::reset(shortcut.name);
        // Fresh recorders in place: each shows its default again.
        ++m_revision;
        for (GlobalShortcutRecorder *recorder : std::as_const(m_recorders))
            recorder->reload();
        showMessage(QString());
    });
    m_section->addRow(new design::QuorlinSettingsRow(std::nullopt, resetCaption(), false, m_reset));
    column->addWidget(m_section);

    m_message = settingsText(QString(), 12, QFont::Normal, {AppTheme::danger, AppTheme::danger}, this, 0, true);
    column->addWidget(m_message);
    showMessage(available ? QString() : globalshortcutmessages::unavailable);
}

void ShortcutSettingsSection::showMessage(const QString &message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

} // namespace quorlin::ui::settings
