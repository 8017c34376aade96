/*
 * Builds the updates page from the updater's state and builds it again whenever that state
 * changes. The constructor reads the two consents once into members, connects the updater's
 * changed signal to rebuild, then calls rebuild for the first rows. Each rebuild clears the rows
 * and makes new widgets, so a pointer taken from an accessor is good only until the next changed
 * signal. The switches write straight through to the updater, the diagnostics reporter and the
 * usage statistics.
 */
#include "ui/settings/updatesettingssection.h"

#include "app/appupdater.h"
#include "platform/threading.h"
#include "services/diagnosticsreporter.h"
#include "services/usagestats.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/settings/settingsrows.h"
#include "ui/settings/settingstext.h"

namespace quorlin::ui::settings {

using design::AppTheme;

const QString UpdateSettingsSection::notConfiguredCaption = QStringLiteral("이 버전에서는 업데이트를 확인하지 않아요.");

UpdateSettingsSection::UpdateSettingsSection(app::AppUpdater &updater, services::DiagnosticsReporter &diagnostics,
                                             services::UsageStats &usage, QWidget *parent)
    : design::QuorlinSettingsSection(QStringLiteral("업데이트"), {}, parent),
      m_updater(updater),
      m_diagnostics(diagnostics),
      m_usageStats(usage),
      m_sendsReports(services::DiagnosticsReporter::isEnabled()),
      m_sendsUsage(services::UsageStats::isEnabled())
{
    Q_ASSERT(isGuiThread());
    connect(&m_updater, &app::AppUpdater::changed, this, &UpdateSettingsSection::rebuild);
    rebuild();
}

void UpdateSettingsSection::rebuild()
{
    // Every changed signal runs this method on the same section, so without clearing, the rows
    // would pile up.
    clearRows(*this);
    // An available release goes before the not-configured text: version 1.4.0 with build 212 reads
    // "새 버전 1.4.0(212)이 나왔어요." With neither, the row has no caption.
    const std::optional<app::AppUpdater::Available> &available = m_updater.available();
    std::optional<QString> caption;
    if (available)
        caption = QStringLiteral("새 버전 ") + available->version + QStringLiteral("(") + available->build
            + QStringLiteral(")이 나왔어요.");
    else if (!m_updater.isConfigured())
        caption = notConfiguredCaption;

    design::PaddedLabel::Look look = design::PaddedLabel::oneLine(13, QFont::Normal, AppTheme::textSecondary);
    look.monospacedDigits = true;
    m_version = new design::PaddedLabel(m_updater.currentVersion(), look);
    if (available) {
        m_check = new design::QuorlinButton(available->version + QStringLiteral(" 설치"),
                                            design::QuorlinButtonStyle::solid(12.5));
    } else {
        m_check = new design::QuorlinButton(QStringLiteral("업데이트 확인"), design::QuorlinButtonStyle::outline(12.5));
        // Only this form of the button can be disabled; the install form stays enabled whatever
        // canCheck says.
        m_check->setEnabled(m_updater.isConfigured() && m_updater.canCheck());
    }
    connect(m_check, &QAbstractButton::clicked, this, [this] { m_updater.checkForUpdates(); });
    m_versionRow = new design::QuorlinSettingsRow(QStringLiteral("버전"), caption, true,
                                                  settingsLine({m_version, m_check}, 10));
    addRow(m_versionRow);

    // The previous toggle went with the cleared rows. While updates are not configured this stays
    // null, so callers of autoCheckToggle must check it.
    m_auto = nullptr;
    if (m_updater.isConfigured()) {
        m_auto = new design::QuorlinToggle(m_updater.automaticallyChecksForUpdates());
        m_auto->setAccessibleName(QStringLiteral("자동으로 확인"));
        // Connected after the toggle has its starting value, so building the row writes nothing
        // back.
        connect(m_auto, &QAbstractButton::toggled, this,
                [this](bool on) { m_updater.setAutomaticallyChecksForUpdates(on); });
        addRow(new design::QuorlinSettingsRow(QStringLiteral("자동으로 확인"),
                                              QStringLiteral("하루에 한 번 새 버전이 있는지 봐요. 찾으면 사이드바에 알려요."),
                                              false, m_auto));
    }

    m_reports = new design::QuorlinToggle(m_sendsReports);
    m_reports->setAccessibleName(QStringLiteral("오류 보고 보내기"));
    connect(m_reports, &QAbstractButton::toggled, this, [this](bool on) {
        // The next rebuild sets its toggle from this member; without the update it would show the
        // value read at construction again.
        m_sendsReports = on;
        m_diagnostics.setEnabled(on);
    });
    addRow(new design::QuorlinSettingsRow(
        QStringLiteral("오류 보고 보내기"),
        QStringLiteral("앱이 멈추거나 꺼지면 어디서 그랬는지(코드 위치, 앱·OS 버전)만 보내요. 메모와 질문은 보내지 않아요."),
        false, m_reports));

    m_usage = new design::QuorlinToggle(m_sendsUsage);
    m_usage->setAccessibleName(QStringLiteral("사용 통계 보내기"));
    connect(m_usage, &QAbstractButton::toggled, this, [this](bool on) {
        m_sendsUsage = on;
        m_usageStats.setEnabled(on);
    });
    addRow(new design::QuorlinSettingsRow(
        QStringLiteral("사용 통계 보내기"),
        QStringLiteral("하루에 메모·질문·위키 같은 기능을 몇 번 썼는지만 보내요. 내용은 보내지 않고, 계정과 묶지 않아요."),
        false, m_usage));
}

} // namespace quorlin::ui::settings
