#include "platform/processorshare.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <optional>
#include <sched.h>

namespace {

TEST(ProcessorShareTest, AllowedProcessorsFollowTheAffinityMask)
{
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(quorlin::allowedProcessorCount(), CPU_COUNT(&before));
    // Narrowed as taskset or a container would narrow it: the count follows, not the machine's.
    for (const int wanted : {1, 2}) {
        if (CPU_COUNT(&before) < wanted)
            continue;
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu) {
            if (CPU_ISSET(cpu, &before)) {
                CPU_SET(cpu, &narrowed);
                ++taken;
            }
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
        EXPECT_EQ(quorlin::allowedProcessorCount(), wanted);
        ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    }
    // The caller itself is running.
    EXPECT_GE(quorlin::runnableTaskCount(), 1);
}

TEST(ProcessorShareTest, PassiveWaitingUnlessTheUserChoseAWaitPolicy)
{
    struct Case {
        const char *name;
        std::optional<QByteArray> waitPolicy;
        std::optional<QByteArray> spinCount;
        std::optional<QByteArray> waitPolicyAfter;
    };
    const Case cases[] = {
        {"nothing set", std::nullopt, std::nullopt, QByteArray("PASSIVE")},
        {"the user's policy", QByteArray("ACTIVE"), std::nullopt, QByteArray("ACTIVE")},
        {"the user's spin count", std::nullopt, QByteArray("10000"), std::nullopt},
    };
    const auto set = [](const char *name, const std::optional<QByteArray> &value) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    };
    const auto get = [](const char *name) {
        return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    };
    const auto savedPolicy = get("OMP_WAIT_POLICY");
    const auto savedSpinCount = get("GOMP_SPINCOUNT");
    for (const Case &c : cases) {
        set("OMP_WAIT_POLICY", c.waitPolicy);
        set("GOMP_SPINCOUNT", c.spinCount);
        quorlin::preferPassiveThreadWaiting();
        EXPECT_EQ(get("OMP_WAIT_POLICY"), c.waitPolicyAfter) << c.name;
        EXPECT_EQ(get("GOMP_SPINCOUNT"), c.spinCount) << c.name;
    }
    set("OMP_WAIT_POLICY", savedPolicy);
    set("GOMP_SPINCOUNT", savedSpinCount);
}

} // namespace
