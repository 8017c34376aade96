/*
 * Checks how a model runtime module is located and opened, using real files in temporary folders
 * and the module from the build. Refusals come back as results whose error text names the path, so
 * the tests look at ok() before they touch error() or value(). The path tests need no installed
 * program: they pass in a folder and inspect the string that comes back.
 */
#include "search/modelruntimeloader.h"
#include "search/tokenizerbridgepath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace quorlin::search {
namespace {

// An empty array succeeds too: open creates the file, write returns 0, and 0 equals the size. A
// failed open or a short write gives false, which stops the calling case at its ASSERT_TRUE.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Files planted where a model runtime module is expected: each must be refused with a reason
// that names the file, and none may end the process.
TEST(ModelRuntimeLoaderTest, UnusableModulesAreRefusedWithTheirPath)
{
    struct Case {
        const char *name;
        std::function<bool(const QString &)> plant;
        const char *reason; // part of the message, or null when the system's words vary
    };
    // The lambdas below hold this string by reference, so it has to outlive the table.
    const QString stale = QStringLiteral(QUORLIN_STALE_MODEL_RUNTIME);
    const Case cases[] = {
        {"missing", [](const QString &) { return true; }, "cannot open the model runtime"},
        {"empty", [](const QString &path) { return writeFile(path, {}); }, "cannot open the model runtime"},
        {"garbage", [](const QString &path) { return writeFile(path, QByteArray(4096, 'x')); },
         "cannot open the model runtime"},
        {"another build", [&stale](const QString &path) { return QFile::copy(stale, path); },
         "is of another build: it has no quorlinModelRuntime6"},
        // Refused as unreadable, or, where permissions do not bind (root), as another build.
        {"unreadable",
         [&stale](const QString &path) {
             // The copy must come first, since an empty permission set leaves no read or write
             // bits on the file.
             return QFile::copy(stale, path) && QFile::setPermissions(path, QFileDevice::Permissions());
         },
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the target name free; QFile::copy fails if the
        // destination already exists.
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("libquorlin_model_runtime.so"));
        ASSERT_TRUE(c.plant(path));

        const auto runtime = openModelRuntime(path);
        // Fatal on purpose: the checks after it read error(), which only means something for a
        // refused module.
        ASSERT_FALSE(runtime.ok());
        EXPECT_TRUE(runtime.error().contains(path)) << runtime.error().toStdString();
        if (c.reason) {
            EXPECT_TRUE(runtime.error().contains(QLatin1String(c.reason))) << runtime.error().toStdString();
        }
    }
}

TEST(ModelRuntimeLoaderTest, BuiltModuleOpensOnceForTheProcess)
{
    const QString path = modelRuntimePath();
    EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    const auto shared = sharedModelRuntime();
    ASSERT_TRUE(shared.ok()) << shared.error().toStdString();
    ASSERT_NE(shared.value(), nullptr);
    // Opening the same path explicitly must give a value equal to the shared one, not a second
    // runtime.
    const auto again = openModelRuntime(path);
    ASSERT_TRUE(again.ok()) << again.error().toStdString();
    EXPECT_EQ(again.value(), shared.value());
}

TEST(ModelRuntimeLoaderTest, InstalledProgramUsesTheModuleBesideIt)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString bin = root.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    // Only the bin folder exists here, so the path has to be worked out without a module on disk.
    const QString path = modelRuntimePath(bin);
    // The added slash makes this a true folder match: with root /tmp/ab, a path under /tmp/abc
    // would not pass.
    EXPECT_TRUE(path.startsWith(root.path() + QLatin1Char('/'))) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/quorlin/libquorlin_model_runtime.so"))) << path.toStdString();
    EXPECT_EQ(QFileInfo(path).path(), QFileInfo(tokenizerBridgePath(bin)).path());
}

} // namespace
} // namespace quorlin::search
