/*
 * Checks the JSON form of pane layouts, from the exact bytes written to the kind and path of each
 * decoding error. A layout is either a leaf with a pane id or a split with an axis, children and
 * fractions, each stored under its case name. The tests assemble JSON text, run it through parse
 * and Layout::fromJson, and compare the result with layouts built in code. Decoding covers only
 * the form; PaneTree::fromLayout decides whether a layout makes a usable tree.
 */
#include "workspace/panetree.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace quorlin::workspace {
namespace {

using Layout = PaneTree::Layout;

// Written in upper case because leafJson copies the text as it is into output that is compared
// byte for byte.
constexpr const char *uuidA = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
constexpr const char *uuidB = "0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9";
constexpr const char *uuidC = "11111111-2222-4333-8444-555555555555";

// QUuid::fromString returns a null id for malformed text, so mistyped constants would give equal
// panes instead of an error here.
PaneId pane(const char *uuid)
{
    return PaneId(QUuid::fromString(QLatin1String(uuid)));
}

// A syntax error in a test's own JSON is reported here, so it isn't mistaken for a decoding
// failure. EXPECT is used because the ASSERT macros can't be used in a function that returns a
// value. Anything but an object becomes a null value.
QJsonValue parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue();
}

// The quotes next to the inserted id belong to the JSON, so an id U gives
// {"leaf":{"_0":{"raw":"U"}}}.
QByteArray leafJson(const char *uuid)
{
    return QByteArray(R"({"leaf":{"_0":{"raw":")") + uuid + R"("}}})";
}

// A on the left; B above C on the right; all halves.
Layout threePanes()
{
    return Layout::split(SplitAxis::horizontal,
                         {Layout::leaf(pane(uuidA)),
                          Layout::split(SplitAxis::vertical,
                                        {Layout::leaf(pane(uuidB)), Layout::leaf(pane(uuidC))},
                                        {0.5, 0.5})},
                         {0.5, 0.5});
}

TEST(PaneLayoutCodingTest, WritesTheDocumentedForm)
{
    // QJsonObject keeps its keys sorted, which is why axis, children and fractions appear in this
    // order whatever order they were inserted in.
    const QByteArray expected = R"({"split":{"axis":{"horizontal":{}},"children":[)" + leafJson(uuidA)
        + R"(,{"split":{"axis":{"vertical":{}},"children":[)" + leafJson(uuidB) + ","
        + leafJson(uuidC) + R"(],"fractions":[0.5,0.5]}}],"fractions":[0.5,0.5]}})";
    EXPECT_EQ(QJsonDocument(threePanes().toJson()).toJson(QJsonDocument::Compact), expected);
}

TEST(PaneLayoutCodingTest, RoundTripsThroughJsonAndTheTree)
{
    // 0.1 + 0.2 is not exactly 0.3 as a double, so writing too few digits would break the
    // comparison. The outer split has the same axis as the split inside it, which shows that
    // nested splits are kept and not merged.
    const Layout original = Layout::split(SplitAxis::horizontal,
                                          {threePanes(), Layout::leaf(PaneId::create())},
                                          {0.1 + 0.2, 0.7});
    const QByteArray text = QJsonDocument(original.toJson()).toJson(QJsonDocument::Compact);
    const auto decoded = Layout::fromJson(parse(text));
    ASSERT_TRUE(decoded.ok()) << decoded.error().debugDescription().toStdString();
    EXPECT_EQ(decoded.value(), original); // fractions bit for bit

    // The way through the tree must neither regroup panes nor adjust fractions, down to the same
    // JSON text.
    const std::optional<PaneTree> tree = PaneTree::fromLayout(decoded.value());
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ(tree->layout(), original);
    EXPECT_EQ(QJsonDocument(tree->layout().toJson()).toJson(QJsonDocument::Compact), text);
}

TEST(PaneLayoutCodingTest, ReadsLenientlyWhereTheFormAllows)
{
    const QByteArray lowerA = QByteArray(uuidA).toLower();
    // Ids are read in either case, and unknown keys are ignored at each level tried here. The last
    // row is used again below as cases[4], so new rows should be added after it.
    struct Case {
        const char *name;
        QByteArray json;
        Layout expected;
    } cases[] = {
        {"lower-case uuid", leafJson(lowerA.constData()), Layout::leaf(pane(uuidA))},
        {"extra key beside leaf", R"({"x":1,"leaf":{"_0":{"raw":")" + QByteArray(uuidA) + R"("}}})",
         Layout::leaf(pane(uuidA))},
        {"extra keys inside", R"({"leaf":{"y":[],"_0":{"z":null,"raw":")" + QByteArray(uuidA) + R"("}}})",
         Layout::leaf(pane(uuidA))},
        {"keys in any order, axis content ignored",
         R"({"split":{"fractions":[0.5,0.5],"children":[)" + leafJson(uuidA) + "," + leafJson(uuidB)
             + R"(],"axis":{"vertical":{"x":1}}}})",
         Layout::split(SplitAxis::vertical, {Layout::leaf(pane(uuidA)), Layout::leaf(pane(uuidB))},
                       {0.5, 0.5})},
        {"empty children decode",
         R"({"split":{"axis":{"horizontal":{}},"children":[],"fractions":[]}})",
         Layout::split(SplitAxis::horizontal, {}, {})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = Layout::fromJson(parse(c.json));
        ASSERT_TRUE(decoded.ok()) << decoded.error().debugDescription().toStdString();
        EXPECT_EQ(decoded.value(), c.expected);
    }
    // Decoding does not judge the structure; building the tree does.
    EXPECT_FALSE(PaneTree::fromLayout(cases[4].expected).has_value());
}

TEST(PaneLayoutCodingTest, MalformedDocumentsFailWithTypedErrors)
{
    // Expected wherever an object must name exactly one case but names none or several. Unknown
    // keys don't count, as the lenient cases above show.
    const QString keyCount = QStringLiteral("Invalid number of keys found, expected one.");
    const QByteArray a = leafJson(uuidA);
    // The path lists the keys from the root, with array positions as text: split, children, 1 is
    // the second child. For a missing key it ends at the object that lacks it. A raw value of the
    // wrong JSON type is a mismatch, while text that isn't a plain id is corrupted data; that
    // includes an id in braces, which QUuid itself would accept.
    struct Case {
        const char *name;
        QByteArray json;
        DecodingError::Kind kind;
        QStringList path;
        QString debugDescription; // checked when set
    } cases[] = {
        {"empty object", "{}", DecodingError::Kind::typeMismatch, {}, keyCount},
        {"leaf and split",
         R"({"leaf":{"_0":{"raw":")" + QByteArray(uuidA)
             + R"("}},"split":{"axis":{"vertical":{}},"children":[],"fractions":[]}})",
         DecodingError::Kind::typeMismatch, {}, keyCount},
        {"both axes",
         R"({"split":{"axis":{"horizontal":{},"vertical":{}},"children":[],"fractions":[]}})",
         DecodingError::Kind::typeMismatch, {"split", "axis"}, keyCount},
        {"no axis case", R"({"split":{"axis":{},"children":[],"fractions":[]}})",
         DecodingError::Kind::typeMismatch, {"split", "axis"}, keyCount},
        {"no fractions", R"({"split":{"axis":{"vertical":{}},"children":[)" + a + "]}}",
         DecodingError::Kind::keyNotFound, {"split"}, {}},
        {"no children", R"({"split":{"axis":{"vertical":{}},"fractions":[1]}})",
         DecodingError::Kind::keyNotFound, {"split"}, {}},
        {"fraction as text",
         R"({"split":{"axis":{"vertical":{}},"children":[)" + a + R"(],"fractions":["1"]}})",
         DecodingError::Kind::typeMismatch, {"split", "fractions", "0"}, {}},
        {"bad child",
         R"({"split":{"axis":{"vertical":{}},"children":[)" + a + R"(,{}],"fractions":[0.5,0.5]}})",
         DecodingError::Kind::typeMismatch, {"split", "children", "1"}, keyCount},
        {"leaf without _0", R"({"leaf":{}})", DecodingError::Kind::keyNotFound, {"leaf"}, {}},
        {"leaf holding null", R"({"leaf":null})", DecodingError::Kind::typeMismatch, {"leaf"}, {}},
        {"pane without raw", R"({"leaf":{"_0":{}}})", DecodingError::Kind::keyNotFound,
         {"leaf", "_0"}, {}},
        {"raw not a uuid", R"({"leaf":{"_0":{"raw":"pane-1"}}})",
         DecodingError::Kind::dataCorrupted, {"leaf", "_0", "raw"}, {}},
        {"raw in braces", R"({"leaf":{"_0":{"raw":"{)" + QByteArray(uuidA) + R"(}"}}})",
         DecodingError::Kind::dataCorrupted, {"leaf", "_0", "raw"}, {}},
        {"raw as number", R"({"leaf":{"_0":{"raw":7}}})", DecodingError::Kind::typeMismatch,
         {"leaf", "_0", "raw"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = Layout::fromJson(parse(c.json));
        // Stops this test at once, since the checks below read the error, which exists only after
        // a failure.
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().kind(), c.kind);
        EXPECT_EQ(decoded.error().codingPath(), c.path);
        if (!c.debugDescription.isEmpty()) {
            EXPECT_EQ(decoded.error().debugDescription(), c.debugDescription);
        }
    }
}

TEST(PaneLayoutCodingTest, PaneIdsAreWrittenUpperCase)
{
    const PaneId id = PaneId::create();
    const QString written = id.toJson().value(QStringLiteral("raw")).toString();
    EXPECT_EQ(written, written.toUpper());
    // 32 hex digits and 4 hyphens, so without the braces that QUuid adds by default.
    EXPECT_EQ(written.size(), 36);
    // The empty list is the coding path so far, as the id is decoded here at the root.
    const auto back = PaneId::fromJson(id.toJson(), {});
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), id);
}

} // namespace
} // namespace quorlin::workspace
