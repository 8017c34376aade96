#pragma once

#include "ui/design/containers/quorlinsettings.h"

namespace quorlin::app {
class AppUpdater;
}
namespace quorlin::services {
class DiagnosticsReporter;
class UsageStats;
} // namespace quorlin::services
namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinButton;
class QuorlinToggle;
} // namespace quorlin::ui::design

namespace quorlin::ui::settings {

// The updates page: "버전" with the running version and "업데이트 확인" (or "<version> 설치" while a
// release is offered, which opens its page); "자동으로 확인" only when updates are configured
// (else the caption "이 버전에서는 업데이트를 확인하지 않아요."); and the two consents, "오류 보고
// 보내기" and "사용 통계 보내기", read when the page is made and written through at every switch.
//
// Threads: GUI thread only.
class UpdateSettingsSection : public design::QuorlinSettingsSection {
    Q_OBJECT

public:
    static const QString notConfiguredCaption;

    // Every object must outlive the section.
    UpdateSettingsSection(app::AppUpdater &updater, services::DiagnosticsReporter &diagnostics,
                          services::UsageStats &usage, QWidget *parent = nullptr);

    design::QuorlinSettingsRow *versionRow() const { return m_versionRow; }
    design::PaddedLabel *versionLabel() const { return m_version; }
    design::QuorlinButton *checkButton() const { return m_check; }
    design::QuorlinToggle *autoCheckToggle() const { return m_auto; }
    design::QuorlinToggle *reportsToggle() const { return m_reports; }
    design::QuorlinToggle *usageToggle() const { return m_usage; }

private:
    void rebuild();

    app::AppUpdater &m_updater;
    services::DiagnosticsReporter &m_diagnostics;
    services::UsageStats &m_usageStats;
    bool m_sendsReports;
    bool m_sendsUsage;

    design::QuorlinSettingsRow *m_versionRow = nullptr;
    design::PaddedLabel *m_version = nullptr;
    design::QuorlinButton *m_check = nullptr;
    design::QuorlinToggle *m_auto = nullptr;
    design::QuorlinToggle *m_reports = nullptr;
    design::QuorlinToggle *m_usage = nullptr;
};

} // namespace quorlin::ui::settings
