#include "services/aifailure.h"

#include "support/casenames.h"

#include <gtest/gtest.h>

namespace quorlin::services {
namespace {

const QString loginExpired = QStringLiteral("로그인이 만료되었어요. 설정에서 다시 로그인해 주세요.");
const QString monthTail = QStringLiteral(
    ". 다음 달에 다시 채워지고, 그 전에는 설정 › AI에서 내 OpenAI 키를 넣으면 이어서 쓸 수 있어요.");
const QString dayTail = QStringLiteral(
    ". 내일 다시 채워지고, 그 전에는 설정 › AI에서 내 OpenAI 키를 넣으면 이어서 쓸 수 있어요.");

struct DescriptionCase {
    const char *name;
    int status;
    QByteArray body;
    bool isProxied;
    QString expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const DescriptionCase &c, std::ostream *os)
{
    *os << c.name;
}

class AIFailureDescriptionTest : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(AIFailureDescriptionTest, GivesTheUsersText)
{
    const DescriptionCase &c = GetParam();
    const AIFailure failure = AIFailure::parse(c.status, c.body, c.isProxied);
    EXPECT_EQ(failure.errorDescription().toStdString(), c.expected.toStdString());
    EXPECT_EQ(failure.description(), failure.errorDescription());
}

const QByteArray quotaBody =
    R"({"error":{"code":"quota_exceeded","message":"m","used":120000,"limit":100000}})";

INSTANTIATE_TEST_SUITE_P(
    Cases, AIFailureDescriptionTest,
    ::testing::Values(
        DescriptionCase{"ProxiedHtml502", 502, "<html><body>Bad gateway</body></html>", true,
                        QStringLiteral("Quorlin 서버에 문제가 있어요. 잠시 후 다시 시도해 주세요.")},
        DescriptionCase{"Proxied500WithMessage", 500, R"({"message":"db down"})", true,
                        QStringLiteral("Quorlin 서버에 문제가 있어요. 잠시 후 다시 시도해 주세요.\n"
                                       "(db down)")},
        DescriptionCase{"QuotaWithFigure", 429, quotaBody, true,
                        QStringLiteral("이번 달 사용량을 다 썼어요 (120000/100000 토큰)") + monthTail},
        DescriptionCase{"QuotaWithUnitHasNoFigure", 429,
                        R"({"error":{"code":"quota_exceeded","used":1,"limit":2,"unit":"tokens"}})",
                        true, QStringLiteral("이번 달 사용량을 다 썼어요") + monthTail},
        DescriptionCase{"QuotaWithFractionHasNoFigure", 429,
                        R"({"error":{"code":"quota_exceeded","used":12.5,"limit":100}})", true,
                        QStringLiteral("이번 달 사용량을 다 썼어요") + monthTail},
        DescriptionCase{"QuotaWinsOverOwnKeyStatus", 401, quotaBody, false,
                        QStringLiteral("이번 달 사용량을 다 썼어요 (120000/100000 토큰)") + monthTail},
        DescriptionCase{"RateLimitedWithFigure", 429,
                        R"({"error":{"code":"rate_limited","used":50,"limit":50}})", true,
                        QStringLiteral("오늘 요청 한도를 넘었어요 (50/50회)") + dayTail},
        DescriptionCase{"NegativeFigure", 429,
                        R"({"code":"rate_limited","used":-3,"limit":50.0})", true,
                        QStringLiteral("오늘 요청 한도를 넘었어요 (-3/50회)") + dayTail},
        DescriptionCase{"StringErrorReadsTopLevel", 400,
                        R"({"error":"slow down","code":"rate_limited"})", true,
                        QStringLiteral("오늘 요청 한도를 넘었어요") + dayTail},
        DescriptionCase{"NestedObjectHidesTopLevelCode", 400,
                        R"({"error":{"message":"nested"},"code":"rate_limited"})", true,
                        QStringLiteral("요청을 처리하지 못했어요(400).\n(nested)")},
        DescriptionCase{"ModelNotAllowed", 403, R"({"code":"model_not_allowed"})", true,
                        QStringLiteral("현재 플랜에서는 이 모델을 쓸 수 없어요.")},
        DescriptionCase{"Unauthenticated", 401, R"({"code":"unauthenticated"})", true, loginExpired},
        DescriptionCase{"PayloadTooLargeCode", 400, R"({"code":"payload_too_large"})", false,
                        QStringLiteral("내용이 너무 커요. 이미지가 있다면 크기를 줄여 주세요.")},
        DescriptionCase{"UpstreamUnreachable", 502, R"({"code":"upstream_unreachable"})", true,
                        QStringLiteral("AI 서버에 닿지 못했어요. 잠시 후 다시 시도해 주세요.")},
        DescriptionCase{"UnauthorizedPrefix", 400, R"({"code":"UNAUTHORIZED_TOKEN"})", false,
                        loginExpired},
        DescriptionCase{"LowerCaseUnauthorizedIsUnknown", 400, R"({"code":"unauthorized_token"})",
                        false, QStringLiteral("OpenAI 오류(400)")},
        DescriptionCase{"NumericCodeIsAbsent", 418, R"({"code":7,"message":42})", true,
                        QStringLiteral("요청을 처리하지 못했어요(418).")},
        DescriptionCase{"Proxied401IgnoresMessage", 401, R"({"message":"jwt expired"})", true,
                        loginExpired},
        DescriptionCase{"Proxied403", 403, "", true, loginExpired},
        DescriptionCase{"Proxied413", 413, "", true,
                        QStringLiteral("내용이 너무 커요. 이미지가 있다면 크기를 줄여 주세요.")},
        DescriptionCase{"Proxied429", 429, R"({"message":"busy"})", true,
                        QStringLiteral("사용량 한도에 걸렸어요. 잠시 후 다시 시도해 주세요.")},
        DescriptionCase{"Proxied404", 404, "", true,
                        QStringLiteral("요청을 처리하지 못했어요(404).")},
        DescriptionCase{"OwnKey401WithOpenAIBody", 401,
                        R"({"error":{"message":"Incorrect API key","code":"invalid_api_key"}})",
                        false,
                        QStringLiteral("OpenAI API 키가 유효하지 않아요. 설정에서 키를 확인해 주세요.")},
        DescriptionCase{"OwnKey404WithMessage", 404,
                        R"({"error":{"message":"no such model","code":"model_not_found"}})", false,
                        QStringLiteral("이 키로는 gpt-6-nyra 을 쓸 수 없어요. OpenAI 계정에서 모델 "
                                       "접근 권한을 확인해 주세요.\n(no such model)")},
        DescriptionCase{"OwnKey403WithoutBody", 403, "", false,
                        QStringLiteral("이 키로는 gpt-6-nyra 을 쓸 수 없어요. OpenAI 계정에서 모델 "
                                       "접근 권한을 확인해 주세요.")},
        DescriptionCase{"OwnKey429", 429, R"({"error":{"message":"slow"}})", false,
                        QStringLiteral("OpenAI 사용량 한도에 도달했어요. 잠시 후 다시 시도해 주세요.")},
        DescriptionCase{"OwnKey500WithMessage", 500, R"({"error":{"message":"oops"}})", false,
                        QStringLiteral("OpenAI 오류(500)\n(oops)")},
        DescriptionCase{"ArrayBody", 500, R"([{"code":"rate_limited"}])", false,
                        QStringLiteral("OpenAI 오류(500)")},
        DescriptionCase{"BareStringBody", 500, R"("rate_limited")", false,
                        QStringLiteral("OpenAI 오류(500)")},
        DescriptionCase{"CutOffBody", 503, R"({"error":{"message":"trunc)", true,
                        QStringLiteral("Quorlin 서버에 문제가 있어요. 잠시 후 다시 시도해 주세요.")}),
    quorlin::test::CaseNames());

TEST(AIFailureTest, ParseReadsEveryFieldOfTheChosenObject)
{
    const AIFailure failure = AIFailure::parse(
        429,
        R"({"error":{"code":"quota_exceeded","message":"m","plan":"free","scope":"month",)"
        R"("used":120000,"limit":100000,"unit":null}})",
        true);
    EXPECT_EQ(failure.status, 429);
    EXPECT_EQ(failure.code, QStringLiteral("quota_exceeded"));
    EXPECT_EQ(failure.message, QStringLiteral("m"));
    ASSERT_TRUE(failure.quota.has_value());
    EXPECT_EQ(failure.quota->plan, QStringLiteral("free"));
    EXPECT_EQ(failure.quota->scope, QStringLiteral("month"));
    EXPECT_EQ(failure.quota->used, 120000);
    EXPECT_EQ(failure.quota->limit, 100000);
    EXPECT_FALSE(failure.quota->unit.has_value());
    EXPECT_TRUE(failure.isProxied);
    EXPECT_EQ(failure.quota->usageText(), QStringLiteral("120000/100000"));
}

TEST(AIFailureTest, EmptyBodiesGiveEqualFailuresWithAnEmptyQuota)
{
    const AIFailure a = AIFailure::parse(500, QByteArray(), false);
    const AIFailure b = AIFailure::parse(500, QByteArray(), false);
    ASSERT_TRUE(a.quota.has_value());
    EXPECT_EQ(*a.quota, AIFailure::Quota());
    EXPECT_FALSE(a.code.has_value());
    EXPECT_FALSE(a.message.has_value());
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == AIFailure::parse(500, QByteArray(), true));
    EXPECT_FALSE(a == AIFailure::parse(501, QByteArray(), false));
    // An absent quota equals only an absent quota.
    AIFailure withoutQuota = a;
    withoutQuota.quota.reset();
    EXPECT_FALSE(a == withoutQuota);
}

TEST(AIFailureTest, QuotaFigureNeedsBothNumbersAndNoUnit)
{
    AIFailure::Quota quota;
    EXPECT_FALSE(quota.usageText());
    quota.used = 5;
    EXPECT_FALSE(quota.usageText());
    quota.limit = 9;
    EXPECT_EQ(quota.usageText(), QStringLiteral("5/9"));
    quota.unit = QStringLiteral("tokens");
    EXPECT_FALSE(quota.usageText());
}

TEST(AIFailureTest, HugeOrFractionalNumbersAreAbsent)
{
    const AIFailure failure =
        AIFailure::parse(429, R"({"used":1e300,"limit":100.5,"code":"rate_limited"})", true);
    EXPECT_FALSE(failure.quota->used.has_value());
    EXPECT_FALSE(failure.quota->limit.has_value());
    const AIFailure whole = AIFailure::parse(429, R"({"used":7.0,"limit":9007199254740993})", true);
    EXPECT_EQ(whole.quota->used, 7);
    EXPECT_EQ(whole.quota->limit, 9007199254740993LL);
}

} // namespace
} // namespace quorlin::services
