/*
 * Checks how a screenshot capture turns a picker's outcome into a stored image with its window
 * context, using a scripted picker and a fixed clock. run() makes one capture under the fixture's
 * data root and returns what the callback received. The picker records each path it was asked to
 * write, and screenshots() lists what remains in the directory afterwards. The picker's outcome,
 * the X11 window list and the pointer have to be set before run().
 */
#include "capture/screenshotcapture.h"

#include "support/datarootfixture.h"
#include "support/testfiles.h"
#include "support/x11testclient.h"

#include <QCursor>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using quorlin::capture::CapturedScreenshot;
using quorlin::capture::RegionPicker;
using quorlin::capture::ScreenshotCapture;
using quorlin::test::X11TestClient;

namespace {

// A picker that writes what the test chose, or nothing, and reports as told.
class ScriptedPicker : public RegionPicker {
public:
    // File and report vary independently: garbage reports true over bytes that are no image, while
    // cancelAfterPartialWrite reports false with bytes already on disk.
    enum class Outcome { png, garbage, cancel, cancelAfterPartialWrite };
    Outcome outcome = Outcome::png;
    QStringList paths;

    // Calls done before returning, so run() can check the result without an event loop.
    void pick(const QString &path, QObject *, std::function<void(bool)> done) override
    {
        paths.append(path);
        switch (outcome) {
        case Outcome::png: {
            QImage image(30, 20, QImage::Format_RGB32);
            image.fill(Qt::red);
            // save() returns false if the file cannot be created, so the png outcome succeeds only
            // when the target directory already exists.
            done(image.save(path, "PNG"));
            break;
        }
        case Outcome::garbage:
            quorlin::test::writeFile(path, "not a png");
            done(true);
            break;
        case Outcome::cancel:
            done(false);
            break;
        case Outcome::cancelAfterPartialWrite:
            quorlin::test::writeFile(path, "\x89PNG");
            done(false);
            break;
        }
    }
};

class ScreenshotCaptureX11Test : public quorlin::test::DataRootFixture {
protected:
    std::optional<CapturedScreenshot> run()
    {
        const ScreenshotCapture capture(locations(), picker, [] {
            return QDateTime(QDate(2026, 3, 4), QTime(9, 15, 2, 481), Qt::UTC);
        });
        QObject context;
        bool finished = false;
        std::optional<CapturedScreenshot> result;
        capture.capture(&context, [&](std::optional<CapturedScreenshot> shot) {
            finished = true;
            result = std::move(shot);
        });
        // Tells a callback that delivered an empty result from one that never ran; both would
        // leave result unset.
        EXPECT_TRUE(finished);
        return result;
    }

    QStringList screenshots() const
    {
        return QDir(locations().screenshotsDirectory()).entryList(QDir::Files);
    }

    ScriptedPicker picker;
    X11TestClient client;
};

} // namespace

TEST_F(ScreenshotCaptureX11Test, KeepsTheImageWithItsRelativePathAndWindow)
{
    const quint32 window = client.createWindow({QRect(0, 0, 300, 200), QStringLiteral("보고서"),
                                                {}, QStringLiteral("Okular"), {}, true});
    client.setClientListStacking({window});
    // The point (5, 5) lies inside the 300 by 200 window, which makes that window the source of
    // the application and title.
    QCursor::setPos(QPoint(5, 5));

    const std::optional<CapturedScreenshot> shot = run();
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->image.size(), QSize(30, 20));
    EXPECT_EQ(shot->savedPath, QStringLiteral("raw/screenshots/capture-2026-03-04T09-15-02.481Z.png"));
    // The picker gets the absolute path, while savedPath is the same path relative to the data
    // root.
    EXPECT_EQ(picker.paths, QStringList{locations().dataRoot() + QLatin1Char('/') + shot->savedPath});
    EXPECT_EQ(shot->application, QStringLiteral("Okular"));
    EXPECT_EQ(shot->windowTitle, QStringLiteral("보고서"));
    EXPECT_FALSE(shot->url.has_value());
    EXPECT_EQ(screenshots(), QStringList{QStringLiteral("capture-2026-03-04T09-15-02.481Z.png")});
}

TEST_F(ScreenshotCaptureX11Test, FailedPicksLeaveNoFile)
{
    const ScriptedPicker::Outcome outcomes[] = {ScriptedPicker::Outcome::cancel,
                                                ScriptedPicker::Outcome::garbage,
                                                ScriptedPicker::Outcome::cancelAfterPartialWrite};
    for (const auto outcome : outcomes) {
        picker.outcome = outcome;
        EXPECT_FALSE(run().has_value()) << int(outcome);
        // The directory is checked after each outcome, before a later run could replace or remove
        // a leftover file.
        EXPECT_TRUE(screenshots().isEmpty()) << int(outcome);
    }
}
