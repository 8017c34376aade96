// Built with OpenMP, as the text recognition engine is: its steps start teams of a fixed size.
#include "processing/textrecognizer.h"

#include "platform/processorshare.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace quorlin::processing {
namespace {

// The size of the team a step of the engine starts: it asks for four threads, as Tesseract's LSTM
// steps do whatever the machine.
int teamOfFour()
{
    int size = 0;
#pragma omp parallel num_threads(4)
    {
#pragma omp single
        size = omp_get_num_threads();
    }
    return size;
}

// The environment variable name set to value for the scope (unset for none), as it was after.
class ScopedVariable {
public:
    ScopedVariable(const char *name, const std::optional<QByteArray> &value)
        : m_name(name), m_was(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    ~ScopedVariable() { set(m_was); }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    void set(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }
    const char *m_name;
    std::optional<QByteArray> m_was;
};

// A reading computes on the threads the processor policy allows, never OpenMP's default of four
// per step: on a busy machine each step waited for four processors, one word took tens of
// seconds, and a quit waited for it. The cap holds for the capped thread's own teams only. In a
// process of its own, started without OMP_THREAD_LIMIT (the test session sets it to 1, which
// OpenMP reads once, as it loads): it stands for a user's environment, which has none.
TEST(RecognitionThreadsTest, TheEngineStepsKeepToTheThreadsAllowed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ScopedVariable unlimited("OMP_THREAD_LIMIT", std::nullopt);
    const ScopedVariable undecided("OMP_DYNAMIC", std::nullopt);
    EXPECT_EXIT(
        {
            bool kept = true;
            for (const int allowed : {1, 2, 3}) {
                int team = 0;
                std::thread([&] {
                    capOpenMpThreads(allowed);
                    team = teamOfFour();
                }).join();
                std::fprintf(stderr, "capped at %d: %d\n", allowed, team);
                kept = kept && team >= 1 && team <= allowed;
            }
            int uncapped = 0;
            std::thread([&] { uncapped = teamOfFour(); }).join();
            std::fprintf(stderr, "uncapped: %d\n", uncapped);
            std::exit(kept && uncapped == 4 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "uncapped: 4");

    const int cores = allowedProcessorCount();
    const struct {
        std::optional<QByteArray> override;
        int least;
        int most;
    } policies[] = {
        {QByteArray("1"), 1, 1},
        {QByteArray("64"), cores, cores},
        {std::nullopt, 1, std::min(4, std::max(1, cores / 2))},
        {QByteArray("junk"), 1, std::min(4, std::max(1, cores / 2))},
    };
    for (const auto &policy : policies) {
        SCOPED_TRACE(policy.override ? policy.override->toStdString() : std::string("(none)"));
        const ScopedVariable variable("QUORLIN_MODEL_THREADS", policy.override);
        const int threads = recognitionThreads();
        EXPECT_GE(threads, policy.least);
        EXPECT_LE(threads, policy.most);
    }
}

} // namespace
} // namespace quorlin::processing
