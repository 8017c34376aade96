#include "support/closedport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace quorlin::app {
namespace {

// The built program, started headless over a fresh data root with every remote address pointing
// at a closed local port, ends cleanly on SIGINT and SIGTERM: exit status 0 after saving the
// session.
TEST(ProgramProcessTest, TerminationSignalsQuitCleanlyAndSaveTheSession)
{
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("runtime")));
        QFile::setPermissions(QDir(root.path()).filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        test::ClosedPort closed;
        ASSERT_TRUE(closed.reserve(0));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QUORLIN_DATA_ROOT"), root.path());
        environment.insert(QStringLiteral("QUORLIN_MODELS_DIR"), QDir(root.path()).filePath(QStringLiteral("models")));
        environment.insert(QStringLiteral("QUORLIN_MODEL_MANIFEST_URL"), closed.baseUrl() + QStringLiteral("/manifest.json"));
        environment.insert(QStringLiteral("QUORLIN_BACKEND_URL"), closed.baseUrl());
        environment.insert(QStringLiteral("QUORLIN_OPENAI_BASE_URL"), closed.baseUrl());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(root.path()).filePath(QStringLiteral("runtime")));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(QUORLIN_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(30000));

        // The bootstrap has run once the housekeeping logged its line.
        QByteArray output;
        const bool bootstrapped = QTest::qWaitFor(
            [&] {
                output += program.readAll();
                return output.contains("Skip orphan sweep") || program.state() == QProcess::NotRunning;
            },
            60000);
        ASSERT_TRUE(bootstrapped) << output.toStdString();
        ASSERT_EQ(program.state(), QProcess::Running) << output.toStdString();

        ::kill(static_cast<pid_t>(program.processId()), signalNumber);
        ASSERT_TRUE(program.waitForFinished(60000));
        output += program.readAll();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(QFile::exists(QDir(root.path()).filePath(QStringLiteral("support/session.json"))))
            << output.toStdString();
    }
}

} // namespace
} // namespace quorlin::app
