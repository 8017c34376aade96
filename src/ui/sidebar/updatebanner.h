#pragma once

#include "app/appupdater.h"

#include <QWidget>

#include <functional>

namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinButton;
class SpacedText;
class QuorlinIconButton;
} // namespace quorlin::ui::design

namespace quorlin::ui::sidebar {

// The card above the sidebar's footer that tells of a newer release: "새 버전 " + version with a
// close button ("이 버전은 알리지 않기"), a line saying where the new version comes from (packages
// install the program, so it only points the way), and "업데이트", which opens the release page.
// It keeps no state; the sidebar decides when it shows and what the two buttons do.
//
// GUI thread only.
class UpdateBanner : public QWidget {
    Q_OBJECT

public:
    static const QString bodyText; // "패키지 관리자나 배포 페이지에서 새 버전을 받을 수 있어요."

    explicit UpdateBanner(const app::AppUpdater::Available &update, QWidget *parent = nullptr);

    const app::AppUpdater::Available &update() const { return m_update; }
    design::PaddedLabel *headline() const { return m_headline; }
    design::SpacedText *body() const { return m_body; }
    design::QuorlinIconButton *closeButton() const { return m_close; }
    design::QuorlinButton *updateButton() const { return m_updateButton; }

    std::function<void()> onUpdate;
    std::function<void()> onDismiss;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    app::AppUpdater::Available m_update;
    design::PaddedLabel *m_headline;
    design::SpacedText *m_body;
    design::QuorlinIconButton *m_close;
    design::QuorlinButton *m_updateButton;
};

} // namespace quorlin::ui::sidebar
