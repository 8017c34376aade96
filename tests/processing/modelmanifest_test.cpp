/*
 * Checks how a manifest, a JSON object describing one model archive and optionally a second one
 * under "reranker", is parsed, fetched and located. Parsing is tested on byte arrays alone, while
 * fetching goes to a local fake server and to a port where nothing answers. Failures are told
 * apart by their kind: invalidManifest for an answer that is no usable manifest, network when no
 * server can be reached. The last test works through an environment variable of the whole process
 * and removes it again at its end.
 */
#include "processing/modeldownloader.h"
#include "processing/modelmanifest.h"

#include "support/closedport.h"
#include "support/fakemodelserver.h"

#include <gtest/gtest.h>

using namespace quorlin::processing;
using quorlin::test::FakeModelServer;

namespace {

// Shared by the parse test and the fetch test. The "extra" key stands for fields the parser
// doesn't know, which must not make it refuse the document.
const QByteArray validManifest = R"({
  "version": "bge-m3-v1", "url": "https://models.example.com/bge-m3-v1.zip",
  "sha256": "ABCDEF", "bytes": 1234, "extra": true,
  "reranker": {"version": "rr-v2", "url": "https://models.example.com/rr-v2.zip",
               "sha256": "00ff", "bytes": 99}
})";

} // namespace

TEST(ModelManifestTest, ReadsBothArchivesAndIgnoresOtherKeys)
{
    const auto manifest = ModelManifest::parse(validManifest);
    // Fatal, because the lines below dereference the result, which holds a manifest only when
    // parsing succeeded.
    ASSERT_TRUE(manifest.ok()) << manifest.error().detail().toStdString();
    EXPECT_EQ(manifest->model.version, "bge-m3-v1");
    EXPECT_EQ(manifest->model.url, QUrl("https://models.example.com/bge-m3-v1.zip"));
    // The digest is expected in the upper case the manifest used, so parsing must hand it over
    // unfolded.
    EXPECT_EQ(manifest->model.sha256, "ABCDEF");
    EXPECT_EQ(manifest->model.bytes, 1234);
    ASSERT_TRUE(manifest->reranker.has_value());
    EXPECT_EQ(manifest->reranker->version, "rr-v2");
    EXPECT_EQ(manifest->reranker->bytes, 99);
}

TEST(ModelManifestTest, AbsentOrNullRerankerMeansNone)
{
    // Each tail is spliced in after "bytes": 5, so the two documents end in 5} and in 5,
    // "reranker": null}. Both must parse, and neither may yield a reranker.
    for (const QByteArray &tail : {QByteArray(""), QByteArray(R"(, "reranker": null)")}) {
        const QByteArray json = R"({"version": "v", "url": "https://h/v.zip", "sha256": "aa",
                                    "bytes": 5)" + tail + "}";
        const auto manifest = ModelManifest::parse(json);
        ASSERT_TRUE(manifest.ok()) << json.toStdString();
        EXPECT_FALSE(manifest->reranker.has_value());
    }
}

TEST(ModelManifestTest, RejectsBadManifestsAsInvalid)
{
    struct Case {
        const char *name;
        QByteArray json;
    };
    // The reranker cases pair a good main archive with a bad second one: an optional entry that is
    // present but unusable refuses the whole manifest instead of being dropped. For "bytes" a
    // number is not enough: 5.5 has a fraction, and 0 and -3 are not positive.
    const Case cases[] = {
        {"not JSON", "<html><body>502 Bad Gateway</body></html>"},
        {"array", "[]"},
        {"missing sha256", R"({"version": "v", "url": "https://h/v.zip", "bytes": 5})"},
        {"bytes as text", R"({"version": "v", "url": "https://h/v.zip", "sha256": "a", "bytes": "5"})"},
        {"fractional bytes", R"({"version": "v", "url": "https://h/v.zip", "sha256": "a", "bytes": 5.5})"},
        {"non-URL", R"({"version": "v", "url": "not a url", "sha256": "a", "bytes": 5})"},
        {"ftp URL", R"({"version": "v", "url": "ftp://h/v.zip", "sha256": "a", "bytes": 5})"},
        {"zero bytes", R"({"version": "v", "url": "https://h/v.zip", "sha256": "a", "bytes": 0})"},
        {"negative bytes", R"({"version": "v", "url": "https://h/v.zip", "sha256": "a", "bytes": -3})"},
        // Outside 64 bits: refused on the double, never cast (the sanitizer build catches a cast).
        {"bytes far below zero", R"({"version": "v", "url": "https://h/v.zip", "sha256": "a", "bytes": -1e19})"},
        {"bytes far above 64 bits", R"({"version": "v", "url": "https://h/v.zip", "sha256": "a", "bytes": 1e300})"},
        {"version with a slash", R"({"version": "../v", "url": "https://h/v.zip", "sha256": "a", "bytes": 5})"},
        {"reranker zero bytes", R"({"version": "v", "url": "https://h/v.zip", "sha256": "a", "bytes": 5,
            "reranker": {"version": "r", "url": "https://h/r.zip", "sha256": "b", "bytes": 0}})"},
        {"reranker missing url", R"({"version": "v", "url": "https://h/v.zip", "sha256": "a", "bytes": 5,
            "reranker": {"version": "r", "sha256": "b", "bytes": 4}})"},
        {"reranker not an object", R"({"version": "v", "url": "https://h/v.zip", "sha256": "a", "bytes": 5,
            "reranker": "r"})"},
    };
    for (const Case &c : cases) {
        const auto manifest = ModelManifest::parse(c.json);
        ASSERT_FALSE(manifest.ok()) << c.name;
        EXPECT_EQ(manifest.error().kind(), ModelInstallError::Kind::invalidManifest) << c.name;
    }
}

TEST(ModelManifestTest, FetchesFromTheServerAndFailsOnErrorPagesAndNoServer)
{
    FakeModelServer server;
    ASSERT_TRUE(server.start());
    server.setManifest(validManifest);
    const auto fetched = ModelDownloader::fetchManifest(server.url("/manifest.json"));
    ASSERT_TRUE(fetched.ok()) << fetched.error().detail().toStdString();
    EXPECT_EQ(fetched->model.version, "bge-m3-v1");

    // A server does answer here, but not with a manifest, so the kind is invalidManifest and not
    // network.
    const auto missing = ModelDownloader::fetchManifest(server.url("/other.json"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind(), ModelInstallError::Kind::invalidManifest);

    quorlin::test::ClosedPort closed;
    ASSERT_TRUE(closed.reserve(0));
    const auto unreachable = ModelDownloader::fetchManifest(QUrl(closed.baseUrl() + "/manifest.json"));
    ASSERT_FALSE(unreachable.ok());
    EXPECT_EQ(unreachable.error().kind(), ModelInstallError::Kind::network);
}

TEST(ModelManifestTest, ManifestUrlComesFromTheEnvironmentWhenUsable)
{
    const QByteArray key = "QUORLIN_MODEL_MANIFEST_URL";
    // The variable is cleared before the address is read, so builtIn is the default even when the
    // test run inherited a value. It is the expected fallback further down.
    const QUrl builtIn = [&] {
        qunsetenv(key);
        return modelManifestUrl();
    }();
    EXPECT_EQ(builtIn.scheme(), "https");
    EXPECT_EQ(builtIn.path(), "/manifest.json");

    qputenv(key, "http://127.0.0.1:8123/manifest.json");
    // Plain http is accepted for the loopback address, which is what lets a local server stand in
    // for the real one.
    EXPECT_EQ(modelManifestUrl(), QUrl("http://127.0.0.1:8123/manifest.json"));
    // Plain http to another machine could hand out any archive list; it is not used.
    qputenv(key, "http://models.example.com/manifest.json");
    // A refused value gives the built-in address, not an empty URL and not the loopback one
    // accepted just before.
    EXPECT_EQ(modelManifestUrl(), builtIn);
    // Tests in the same process share the environment, so a value left here would reach those that
    // run later. The checks above are non-fatal, so this line is reached even when one fails.
    qunsetenv(key);
}
