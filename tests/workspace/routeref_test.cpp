#include "routefixtures.h"
#include "workspace/routeref.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace quorlin::workspace {
namespace {

using Kind = RouteRef::Kind;

QJsonValue parse(const char *json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TEST(RouteRefTest, ConvertsEveryRouteToItsStoredForm)
{
    const storage::Source memo = test::memoRecord(QStringLiteral("S-1"), QStringLiteral("메모"));
    const storage::Wiki page = test::wikiRecord(QStringLiteral("W-1"), QStringLiteral("위키"));
    struct Case {
        AppRoute route;
        RouteRef stored;
    } cases[] = {
        {AppRoute::home(), RouteRef(Kind::home, {})},
        {AppRoute::compose(QStringLiteral("D")), RouteRef(Kind::compose, QStringLiteral("D"))},
        {AppRoute::chat(QStringLiteral("C")), RouteRef(Kind::chat, QStringLiteral("C"))},
        {AppRoute::convos(), RouteRef(Kind::convos, {})},
        {AppRoute::memories(LibraryItem::all()), RouteRef(Kind::memories, QStringLiteral("all"))},
        {AppRoute::memories(LibraryItem::today()), RouteRef(Kind::memories, QStringLiteral("today"))},
        {AppRoute::memories(LibraryItem::inbox()), RouteRef(Kind::memories, QStringLiteral("inbox"))},
        {AppRoute::memories(LibraryItem::folder({})), RouteRef(Kind::memories, QStringLiteral("folder:"))},
        {AppRoute::memories(LibraryItem::folder(QStringLiteral("a/b"))),
         RouteRef(Kind::memories, QStringLiteral("folder:a/b"))},
        {AppRoute::source(memo), RouteRef(Kind::source, QStringLiteral("S-1"))},
        {AppRoute::wiki(), RouteRef(Kind::wiki, {})},
        {AppRoute::wikiDetail(page), RouteRef(Kind::wikiDetail, QStringLiteral("W-1"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(compact(c.stored.toJson()).toStdString());
        EXPECT_EQ(RouteRef::fromRoute(c.route), c.stored);
    }
}

TEST(RouteRefTest, EqualityComparesCaseAndText)
{
    EXPECT_EQ(RouteRef(Kind::home, QStringLiteral("ignored")), RouteRef(Kind::home, {}));
    EXPECT_NE(RouteRef(Kind::chat, QStringLiteral("X")), RouteRef(Kind::compose, QStringLiteral("X")));
    EXPECT_NE(RouteRef(Kind::chat, QStringLiteral("X")), RouteRef(Kind::chat, QStringLiteral("x")));
    EXPECT_NE(RouteRef(Kind::memories, QStringLiteral("all")),
              RouteRef(Kind::memories, QStringLiteral("folder:")));
}

TEST(RouteRefJsonTest, WritesOneMemberNamedAfterTheCase)
{
    EXPECT_EQ(compact(RouteRef(Kind::chat, QStringLiteral("대화-1")).toJson()),
              QByteArray(R"({"chat":{"_0":"대화-1"}})"));
    EXPECT_EQ(compact(RouteRef(Kind::home, {}).toJson()), QByteArray(R"({"home":{}})"));
    EXPECT_EQ(compact(RouteRef(Kind::wikiDetail, QStringLiteral("W")).toJson()),
              QByteArray(R"({"wikiDetail":{"_0":"W"}})"));
}

TEST(RouteRefJsonTest, EveryCaseRoundTrips)
{
    const RouteRef refs[] = {
        RouteRef(Kind::home, {}),
        RouteRef(Kind::compose, QStringLiteral("6F1C2A4E-0000-4000-8000-000000000001")),
        RouteRef(Kind::chat, QStringLiteral("C")),
        RouteRef(Kind::convos, {}),
        RouteRef(Kind::memories, QStringLiteral("folder:연구/논문")),
        RouteRef(Kind::memories, QStringLiteral("not an id")),
        RouteRef(Kind::source, QString()),
        RouteRef(Kind::wiki, {}),
        RouteRef(Kind::wikiDetail, QStringLiteral("W")),
    };
    for (const RouteRef &ref : refs) {
        const QByteArray text = compact(ref.toJson());
        SCOPED_TRACE(text.toStdString());
        const auto decoded = RouteRef::fromJson(parse(text.constData()));
        ASSERT_TRUE(decoded.ok()) << decoded.error().debugDescription().toStdString();
        EXPECT_EQ(decoded.value(), ref);
    }
}

TEST(RouteRefJsonTest, IgnoresMembersOfNoCase)
{
    struct Case {
        const char *json;
        RouteRef expected;
    } cases[] = {
        {R"({"home":{},"x":1})", RouteRef(Kind::home, {})},
        {R"({"chat":{"_0":"C","extra":true}})", RouteRef(Kind::chat, QStringLiteral("C"))},
        {R"({"wiki":{"_0":5}})", RouteRef(Kind::wiki, {})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const auto decoded = RouteRef::fromJson(parse(c.json));
        ASSERT_TRUE(decoded.ok()) << decoded.error().debugDescription().toStdString();
        EXPECT_EQ(decoded.value(), c.expected);
    }
}

TEST(RouteRefJsonTest, MalformedValuesFailWithTypedErrors)
{
    const CodingPath at{QStringLiteral("windows"), QStringLiteral("0"), QStringLiteral("route")};
    const CodingPath atChat = at + QStringList{QStringLiteral("chat")};
    const QString keyCount = QStringLiteral("Invalid number of keys found, expected one.");
    struct Case {
        const char *json;
        DecodingError::Kind kind;
        CodingPath path;
        QString description; // checked when not empty
    } cases[] = {
        {R"({})", DecodingError::Kind::typeMismatch, at, keyCount},
        {R"({"x":{}})", DecodingError::Kind::typeMismatch, at, keyCount},
        {R"({"home":{},"chat":{"_0":"C"}})", DecodingError::Kind::typeMismatch, at, keyCount},
        {R"({"home":null})", DecodingError::Kind::typeMismatch,
         at + QStringList{QStringLiteral("home")}, {}},
        {R"({"convos":[]})", DecodingError::Kind::typeMismatch,
         at + QStringList{QStringLiteral("convos")}, {}},
        {R"({"chat":{}})", DecodingError::Kind::keyNotFound, atChat, {}},
        {R"({"chat":{"_0":7}})", DecodingError::Kind::typeMismatch,
         atChat + QStringList{QStringLiteral("_0")}, {}},
        {R"({"chat":{"_0":null}})", DecodingError::Kind::typeMismatch,
         atChat + QStringList{QStringLiteral("_0")}, {}},
        {R"(["home"])", DecodingError::Kind::typeMismatch, at, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const auto decoded = RouteRef::fromJson(parse(c.json), at);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().kind(), c.kind);
        EXPECT_EQ(decoded.error().codingPath(), c.path);
        if (!c.description.isEmpty()) {
            EXPECT_EQ(decoded.error().debugDescription(), c.description);
        }
        EXPECT_FALSE(decoded.error().description().isEmpty());
    }
}

TEST(RouteRefJsonTest, MissingPayloadNamesTheKey)
{
    const auto decoded = RouteRef::fromJson(parse(R"({"source":{"0":"S"}})"));
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().kind(), DecodingError::Kind::keyNotFound);
    EXPECT_EQ(decoded.error().key(), QStringLiteral("_0"));
}

} // namespace
} // namespace quorlin::workspace
