/*
 * Prepares the capture popups for UI tests: SetUp writes a picture to savedPath() and builds the
 * screenshot capture and the controller over it, and the helpers hand out captures that a test
 * passes to the controller. The controller is given pointers to the fixture's own members, so it
 * is created last and dropped first. Tests move its delayed calls on by advancing delayedCalls.
 */
#pragma once

#include "capture/capturefixture.h"

#include "capture/composerdrafts.h"
#include "capture/regionpicker.h"
#include "capture/screenshotcapture.h"
#include "support/manualdelayedcalls.h"
#include "ui/capture/capturepopupcontroller.h"

#include <QDir>
#include <QImage>

#include <memory>
#include <optional>

namespace quorlin::test {

// Never runs: the tests hand the popups captures that already lie on disk.
class UnusedPicker : public capture::RegionPicker {
public:
    // Should a pick be requested after all, the callback gets false at once and nobody waits for a
    // selection.
    void pick(const QString &, QObject *, std::function<void(bool)> done) override { done(false); }
};

// A data root with a migrated database, a screenshot file on disk, private composer drafts and
// the popup controller over them.
class CapturePopupsFixture : public CaptureFixture {
protected:
    void SetUp() override
    {
        CaptureFixture::SetUp();
        QDir().mkpath(locations().screenshotsDirectory());
        QImage image(QSize(1440, 900), QImage::Format_RGB32);
        image.fill(QColor(0x4A, 0x7F, 0xB5));
        for (int y = 200; y < 700; ++y)
            for (int x = 300; x < 1100; ++x)
                image.setPixelColor(x, y, QColor(0xF4, 0xF1, 0xEC));
        // screenshot() reads this file back, so a failed write ends the setup before the
        // controller is built.
        ASSERT_TRUE(image.save(locations().resolve(savedPath())));
        screenshots.emplace(locations(), picker);
        controller = std::make_unique<ui::captureui::CapturePopupController>(
            ui::captureui::CapturePopupController::Setup{&*screenshots, &drafts, {}, &delayedCalls});
    }
    void TearDown() override
    {
        // Must go while the captures, drafts and delayed calls it was given still exist, and
        // before the base class tears down its own state.
        controller.reset();
        CaptureFixture::TearDown();
    }

    static QString savedPath() { return QStringLiteral("raw/screenshots/capture-1.png"); }
    capture::CapturedScreenshot screenshot() const
    {
        capture::CapturedScreenshot shot;
        shot.savedPath = savedPath();
        shot.image = QImage(locations().resolve(savedPath()));
        shot.application = QStringLiteral("Firefox");
        shot.windowTitle = QStringLiteral("분기 보고서 초안");
        return shot;
    }
    static capture::CapturedText quote(const QString &content = QStringLiteral(
                                           "선택한 문장이 여기에 인용으로 들어가요."))
    {
        return {content, QStringLiteral("Firefox"), QStringLiteral("위키 문서"), std::nullopt};
    }

    UnusedPicker picker;
    std::optional<capture::ScreenshotCapture> screenshots;
    capture::ComposerDrafts drafts;
    ManualDelayedCalls delayedCalls;
    std::unique_ptr<ui::captureui::CapturePopupController> controller;
};

} // namespace quorlin::test
