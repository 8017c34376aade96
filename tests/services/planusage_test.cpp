#include "services/planusage.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace quorlin::services {
namespace {

const QDateTime kUsageNow = QDateTime::fromString(QStringLiteral("2030-01-15T12:00:00Z"), Qt::ISODate);

QJsonArray plans()
{
    return QJsonDocument::fromJson(R"([
        {"id":"free","name":"무료","monthly_token_limit":1000,"monthly_cost_limit_micros":"5000000","daily_request_limit":20},
        {"id":"pro","name":"프로","monthly_token_limit":"90000","monthly_cost_limit_micros":5000000.0,"daily_request_limit":500},
        {"id":"bare"}
    ])").array();
}

QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

TEST(BuildPlanUsageTest, ChoosesThePlanInForce)
{
    struct Case {
        const char *profile;
        std::optional<QString> planId; // none: no usage built
        bool downgraded;
        std::optional<QString> expiry;
    };
    const Case cases[] = {
        {"{}", QStringLiteral("free"), false, std::nullopt},
        {R"({"plan_id":"pro"})", QStringLiteral("pro"), false, std::nullopt},
        {R"({"plan_id":"pro","plan_expires_at":"2031-05-01T09:00:00.250Z"})", QStringLiteral("pro"),
         false, QStringLiteral("2031-05-01T09:00:00.250Z")},
        {R"({"plan_id":"pro","plan_expires_at":"2031-05-01T09:00:00Z"})", QStringLiteral("pro"),
         false, QStringLiteral("2031-05-01T09:00:00.000Z")},
        {R"({"plan_id":"pro","plan_expires_at":"2031-05-01T18:00:00+09:00"})",
         QStringLiteral("pro"), false, QStringLiteral("2031-05-01T09:00:00.000Z")},
        {R"({"plan_id":"pro","plan_expires_at":"2020-01-01T00:00:00Z"})", QStringLiteral("free"),
         true, QStringLiteral("2020-01-01T00:00:00.000Z")},
        {R"({"plan_id":"free","plan_expires_at":"2020-01-01T00:00:00Z"})", QStringLiteral("free"),
         true, QStringLiteral("2020-01-01T00:00:00.000Z")},
        {R"({"plan_id":"pro","plan_expires_at":"2020-01-01"})", QStringLiteral("pro"), false,
         std::nullopt},
        {R"({"plan_id":"pro","plan_expires_at":"soon"})", QStringLiteral("pro"), false, std::nullopt},
        {R"({"plan_id":7})", QStringLiteral("free"), false, std::nullopt},
        {R"({"plan_id":"gold"})", std::nullopt, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        const auto usage = buildPlanUsage(plans(), object(c.profile), {}, kUsageNow);
        ASSERT_EQ(usage.has_value(), c.planId.has_value());
        if (!usage)
            continue;
        EXPECT_EQ(usage->planId, *c.planId);
        EXPECT_EQ(usage->isDowngraded, c.downgraded);
        if (c.expiry) {
            ASSERT_TRUE(usage->expiresAt);
            EXPECT_EQ(usage->expiresAt->toString(Qt::ISODateWithMs), *c.expiry);
        } else {
            EXPECT_EQ(usage->expiresAt, std::nullopt);
        }
    }
}

TEST(BuildPlanUsageTest, ReadsLimitsAndUse)
{
    const auto pro = buildPlanUsage(
        plans(), object(R"({"plan_id":"pro"})"),
        object(R"({"month_tokens":1200,"day_requests":3.0,"month_cost_micros":"250000"})"), kUsageNow);
    ASSERT_TRUE(pro);
    EXPECT_EQ(pro->planName, QStringLiteral("프로"));
    EXPECT_EQ(pro->monthlyTokenLimit, 0); // a string is no integer here
    EXPECT_EQ(pro->monthlyCostLimitMicros, 5000000);
    EXPECT_EQ(pro->dailyRequestLimit, 500);
    EXPECT_EQ(pro->monthTokens, 1200);
    EXPECT_EQ(pro->dayRequests, 3);
    EXPECT_EQ(pro->monthCostMicros, 250000);

    const auto free = buildPlanUsage(plans(), {}, {}, kUsageNow);
    ASSERT_TRUE(free);
    EXPECT_EQ(free->monthlyCostLimitMicros, 5000000);
    EXPECT_EQ(free->monthTokens, 0);

    const auto bare = buildPlanUsage(plans(), object(R"({"plan_id":"bare"})"),
                                     object(R"({"month_tokens":1.5})"), kUsageNow);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->planName, QStringLiteral("bare"));
    EXPECT_EQ(bare->monthlyTokenLimit, 0);
    EXPECT_EQ(bare->monthTokens, 0);
}

TEST(JsonIntegerTest, IsLenientWithNumbersAndDecimalStrings)
{
    struct Case {
        QJsonValue value;
        qint64 expected;
    };
    const Case cases[] = {
        {QJsonValue(5000000), 5000000},
        {QJsonValue(2.9), 2},
        {QJsonValue(-2.9), -2},
        {QJsonValue(QStringLiteral("5000000")), 5000000},
        {QJsonValue(QStringLiteral("+42")), 42},
        {QJsonValue(QStringLiteral("-42")), -42},
        {QJsonValue(QStringLiteral("5e6")), 0},
        {QJsonValue(QStringLiteral("")), 0},
        {QJsonValue(QStringLiteral("-")), 0},
        {QJsonValue(QStringLiteral(" 5")), 0},
        {QJsonValue(QStringLiteral("99999999999999999999")), 0},
        {QJsonValue(1e30), 0},
        {QJsonValue(true), 0},
        {QJsonValue(), 0},
        {QJsonValue(QJsonValue::Undefined), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QJsonDocument(QJsonArray{c.value}).toJson().toStdString());
        EXPECT_EQ(jsonInteger(c.value), c.expected);
    }
}

TEST(PlanUsageTest, MonthFraction)
{
    struct Case {
        qint64 costLimit, cost, tokenLimit, tokens;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {2000000, 500000, 100, 100, 0.25},
        {2000000, 3000000, 0, 0, 1.0},
        {0, 0, 1000, 250, 0.25},
        {0, 0, 0, 50, std::nullopt},
        {2000000, -1000000, 0, 0, -0.5},
    };
    for (const Case &c : cases) {
        PlanUsage usage;
        usage.monthlyCostLimitMicros = c.costLimit;
        usage.monthCostMicros = c.cost;
        usage.monthlyTokenLimit = c.tokenLimit;
        usage.monthTokens = c.tokens;
        EXPECT_EQ(usage.monthFraction(), c.expected);
    }
}

TEST(PlanUsageErrorTest, Descriptions)
{
    EXPECT_EQ(PlanUsageError::server(401, QStringLiteral("m")).description(),
              QStringLiteral("사용량을 읽지 못했어요(401).\n(m)"));
    EXPECT_EQ(PlanUsageError::server(500, std::nullopt).description(),
              QStringLiteral("사용량을 읽지 못했어요(500)."));
    EXPECT_EQ(PlanUsageError::unreachable().description(),
              QStringLiteral("사용량을 읽지 못했어요. 네트워크를 확인해 주세요."));
    EXPECT_EQ(PlanUsageError::unexpectedShape().description(),
              QStringLiteral("사용량 응답을 해석하지 못했어요."));
}

} // namespace
} // namespace quorlin::services
