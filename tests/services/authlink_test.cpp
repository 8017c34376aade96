#include "services/authlink.h"

#include <gtest/gtest.h>

namespace quorlin::services {
namespace {

TEST(LinkParametersTest, CutsAndDecodesPairs)
{
    struct Case {
        const char *text;
        QHash<QString, QString> expected;
    };
    const Case cases[] = {
        {"", {}},
        {"a=1&&b=2", {{"a", "1"}, {"b", "2"}}},
        {"a==x", {{"a", "=x"}}},
        {"=a=1", {{"a", "1"}}},
        {"==", {}},
        {"flag", {{"flag", ""}}},
        {"flag=", {{"flag", ""}}},
        {"v=a+b%21", {{"v", "a b!"}}},
        {"v=%2B", {{"v", " "}}},
        {"v=100%", {{"v", "100%"}}},
        {"v=a+%zz", {{"v", "a+%zz"}}},
        {"v=%ED%95%9C", {{"v", QStringLiteral("한")}}},
        {"v=%FF", {{"v", "%FF"}}},
        {"n=1&n=2", {{"n", "2"}}},
        {"a%20b=1", {{"a%20b", "1"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(linkParameters(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(LinkParametersTest, FragmentWinsOverQuery)
{
    const QUrl link(QStringLiteral("quorlin://auth/callback?code=query&state=q#code=fragment"));
    const QHash<QString, QString> parameters = linkParametersOf(link);
    EXPECT_EQ(parameters.value(QStringLiteral("code")), QStringLiteral("fragment"));
    EXPECT_EQ(parameters.value(QStringLiteral("state")), QStringLiteral("q"));
}

TEST(AuthLinkTest, OnlyTheCallbackLinkIsActedOn)
{
    struct Case {
        const char *link;
        bool appScheme;
        bool callback;
    };
    const Case cases[] = {
        {"quorlin://auth/callback?code=1", true, true},
        {"quorlin://auth/callback#code=1", true, true},
        {"quorlin://auth/callback", true, true},
        {"quorlin://other/callback?code=1", true, false},
        {"quorlin://auth/callback/extra?code=1", true, false},
        {"quorlin://user@auth/callback?code=1", true, false},
        {"quorlin://auth:99/callback?code=1", true, false},
        {"quorlin:auth/callback?code=1", true, false},
        {"https://auth/callback?code=1", false, false},
        {"quorlinx://auth/callback?code=1", false, false},
        {"auth/callback?code=1", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        const QUrl url(QString::fromUtf8(c.link));
        EXPECT_EQ(hasAppScheme(url), c.appScheme);
        EXPECT_EQ(isAuthCallbackLink(url), c.callback);
    }
}

} // namespace
} // namespace quorlin::services
