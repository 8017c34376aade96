#include "search/modelruntimeloader.h"
#include "support/closedport.h"
#include "support/fakemodelserver.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <utility>

namespace quorlin::app {
namespace {

// Headless, on the data root at root, with the backends at backendUrl and the model manifest at
// manifestUrl; makes the private runtime folder.
QProcessEnvironment programEnvironment(const QString &root, const QString &backendUrl, const QString &manifestUrl)
{
    const QString runtime = QDir(root).filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUORLIN_DATA_ROOT"), root);
    environment.insert(QStringLiteral("QUORLIN_MODELS_DIR"), QDir(root).filePath(QStringLiteral("models")));
    environment.insert(QStringLiteral("QUORLIN_MODEL_MANIFEST_URL"), manifestUrl);
    environment.insert(QStringLiteral("QUORLIN_BACKEND_URL"), backendUrl);
    environment.insert(QStringLiteral("QUORLIN_OPENAI_BASE_URL"), backendUrl);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

// Collects the program's output into output until it holds text or the program has ended.
bool waitForOutput(QProcess &program, QByteArray &output, const char *text)
{
    return QTest::qWaitFor(
        [&] {
            output += program.readAll();
            return output.contains(text) || program.state() == QProcess::NotRunning;
        },
        60000) && output.contains(text);
}

// Ends the running program with SIGTERM; true when it ended cleanly.
bool endsCleanly(QProcess &program, QByteArray &output)
{
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    const bool finished = program.waitForFinished(60000);
    output += program.readAll();
    return finished && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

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

        QProcess program;
        program.setProcessEnvironment(
            programEnvironment(root.path(), closed.baseUrl(), closed.baseUrl() + QStringLiteral("/manifest.json")));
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

// Without a model the program never opens the model runtime: LibTorch and oneDNN stay out of it.
TEST(ProgramProcessTest, StartsWithoutMappingTheModelRuntime)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    test::ClosedPort closed;
    ASSERT_TRUE(closed.reserve(0));
    QProcess program;
    program.setProcessEnvironment(
        programEnvironment(root.path(), closed.baseUrl(), closed.baseUrl() + QStringLiteral("/manifest.json")));
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(QUORLIN_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(30000));
    QByteArray output;
    ASSERT_TRUE(waitForOutput(program, output, "Skip orphan sweep")) << output.toStdString();

    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char *library : {"libquorlin_model_runtime", "libtorch", "libc10", "libdnnl"})
        EXPECT_FALSE(mapped.contains(library)) << library;
    EXPECT_TRUE(endsCleanly(program, output)) << output.toStdString();
}

// A model runtime module that cannot be used, planted where an installed program looks for it,
// fails the search model with one log line naming the file; the program keeps running, and the
// model package stays.
TEST(ProgramProcessTest, UnusableModelRuntimeFailsOnlyTheModel)
{
    struct Case {
        const char *name;
        QByteArray module; // null: no file at all
    };
    QFile stale(QStringLiteral(QUORLIN_STALE_MODEL_RUNTIME));
    ASSERT_TRUE(stale.open(QIODevice::ReadOnly));
    const Case cases[] = {{"garbage", QByteArray(4096, 'x')}, {"another build", stale.readAll()}, {"missing", {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QDir dir(root.path());
        // An installed layout: the program in bin, the module where it looks for it.
        ASSERT_TRUE(dir.mkpath(QStringLiteral("bin")));
        const QString copy = dir.filePath(QStringLiteral("bin/quorlin"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUORLIN_PROGRAM), copy));
        const QString module = search::modelRuntimePath(dir.filePath(QStringLiteral("bin")));
        if (!c.module.isNull()) {
            ASSERT_TRUE(dir.mkpath(QFileInfo(module).path()));
            QFile planted(module);
            ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
            ASSERT_EQ(planted.write(c.module), c.module.size());
        }
        // Models of the manifest's version are in place, so the program goes straight to loading.
        const QString package = dir.filePath(QStringLiteral("data/models/bge-m3-seq512-fp16.pt"));
        ASSERT_TRUE(dir.mkpath(QStringLiteral("data/models")));
        for (const auto &[path, bytes] : {std::pair<QString, QByteArray>{package, "a model package"},
                                          {dir.filePath(QStringLiteral("data/models/.model-version")), "m1"}}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        test::FakeModelServer server;
        ASSERT_TRUE(server.start());
        server.setManifest(QStringLiteral(R"({"version": "m1", "url": "%1", "sha256": "%2", "bytes": 1})")
                               .arg(server.url(QStringLiteral("/m1.zip")).toString(), QString(64, QLatin1Char('0')))
                               .toUtf8());
        test::ClosedPort closed;
        ASSERT_TRUE(closed.reserve(0));

        QProcess program;
        program.setProcessEnvironment(programEnvironment(dir.filePath(QStringLiteral("data")), closed.baseUrl(),
                                                         server.url(QStringLiteral("/manifest.json")).toString()));
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(copy, {});
        ASSERT_TRUE(program.waitForStarted(30000));
        QByteArray output;
        ASSERT_TRUE(waitForOutput(program, output, "Embedding model unavailable")) << output.toStdString();
        ASSERT_EQ(program.state(), QProcess::Running) << output.toStdString();
        QTest::qWait(200);
        output += program.readAll();

        const QList<QByteArray> lines = output.split('\n');
        const auto naming = std::count_if(lines.begin(), lines.end(), [&](const QByteArray &line) {
            return line.startsWith("[ModelRunner] ") && line.contains(QFile::encodeName(module));
        });
        EXPECT_EQ(naming, 1) << output.toStdString();
        EXPECT_TRUE(endsCleanly(program, output)) << output.toStdString();
        EXPECT_TRUE(QFile::exists(package));
    }
}

} // namespace
} // namespace quorlin::app
