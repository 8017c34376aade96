// The desktop's URL handler run as a process: its exit status says whether the address opened,
// and one that has not finished in time counts as not having opened it.
#include "app/browseropener.h"

#include "support/datarootfixture.h"
#include "support/eventpolls.h"
#include "support/manualdelayedcalls.h"
#include "support/testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <optional>

namespace quorlin::app {
namespace {

using quorlin::test::readFile;
using quorlin::test::writeScript;

class BrowserOpenerTest : public quorlin::test::DataRootFixture {
protected:
    QString path(const QString &name) const { return QDir(tempPath()).filePath(name); }

    // Opens the address with handler; answers and opened record what done was called with.
    void open(const QString &handler)
    {
        BrowserLaunch launch;
        launch.program = handler;
        launch.clock = &clock;
        openInBrowser(address, [this](bool result) {
            ++answers;
            opened = result;
        }, launch);
    }

    // The handlers still running (each one's process object goes once it has ended).
    static qsizetype runningHandlers()
    {
        return QCoreApplication::instance()->findChildren<QProcess *>(Qt::FindDirectChildrenOnly).size();
    }

    const QUrl address{QStringLiteral("https://example.test/auth/v1/authorize?provider=google&q=회의 메모")};
    quorlin::test::ManualDelayedCalls clock;
    int answers = 0;
    std::optional<bool> opened;
};

TEST_F(BrowserOpenerTest, TheHandlersExitStatusSaysWhetherTheAddressOpened)
{
    const struct {
        const char *what;
        QByteArray script; // none: no such program
        bool opened;
    } cases[] = {
        {"opened", "printf '%s' \"$1\" > \"$0.url\"\nexit 0\n", true},
        {"no browser found", "printf '%s' \"$1\" > \"$0.url\"\nexit 3\n", false},
        {"another failure", "exit 1\n", false},
        {"crashed", "kill -9 $$\n", false},
        {"missing", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString handler = path(QString::fromLatin1(c.what).replace(u' ', u'-'));
        if (!c.script.isEmpty())
            writeScript(handler, c.script);
        answers = 0;
        opened.reset();
        open(handler);
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return answers > 0 && runningHandlers() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(opened, c.opened);
        if (c.script.contains("$1")) {
            EXPECT_EQ(readFile(handler + QStringLiteral(".url")), address.toEncoded());
        }
    }
}

// A handler that runs on (a browser started in the foreground) is not waited for beyond the
// patience; its exit afterwards changes nothing.
TEST_F(BrowserOpenerTest, AHandlerThatHasNotFinishedInTimeCountsAsNotOpened)
{
    const QString handler = path(QStringLiteral("waiting"));
    const QString go = path(QStringLiteral("go"));
    writeScript(handler, "while [ ! -e \"" + go.toUtf8() + "\" ]; do sleep 0.05; done\nexit 0\n");
    open(handler);
    clock.advance(BrowserLaunch().patience - std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(opened, false);

    quorlin::test::writeFile(go);
    ASSERT_TRUE(quorlin::test::processEventsUntil([] { return runningHandlers() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(opened, false);
    EXPECT_EQ(clock.waitingCount(), 0);
}

} // namespace
} // namespace quorlin::app
