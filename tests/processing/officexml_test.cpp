#include "processing/officexml.h"

#include "support/casenames.h"

#include <gtest/gtest.h>

using quorlin::processing::OfficeKind;
using quorlin::processing::OfficeXML;
using quorlin::processing::officeKind;

namespace {

QStringList namesOf(const QList<const OfficeXML *> &elements)
{
    QStringList names;
    for (const OfficeXML *element : elements)
        names.append(element->name() + u'=' + element->attribute(u"n").value_or(QString()));
    return names;
}

} // namespace

TEST(OfficeXMLTest, buildsTreeWithLocalNamesAndDirectText)
{
    const auto root = OfficeXML::parse(
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="urn:w"><w:body><w:p><w:r><w:t xml:space="preserve"> a </w:t></w:r></w:p>
<a>x<b>y</b>z</a></w:body></w:document>)");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "document");
    const OfficeXML *body = root->child(u"body");
    ASSERT_TRUE(body);
    ASSERT_EQ(body->children().size(), 2u);

    const OfficeXML &paragraph = *body->children()[0];
    EXPECT_EQ(paragraph.name(), "p");
    ASSERT_EQ(paragraph.children().size(), 1u);
    const OfficeXML &run = *paragraph.children()[0];
    ASSERT_EQ(run.children().size(), 1u);
    EXPECT_EQ(run.children()[0]->text(), " a ");

    const OfficeXML *a = body->child(u"a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(), "xz");
    ASSERT_TRUE(a->child(u"b"));
    EXPECT_EQ(a->child(u"b")->text(), "y");
    // Whitespace between children belongs to the container.
    EXPECT_EQ(body->text(), "\n");
}

TEST(OfficeXMLTest, attributesKeepWrittenKeysAndResolveEntities)
{
    const auto root = OfficeXML::parse(
        R"(<r xmlns:w="urn:w" xmlns:m="urn:m">
  <e w:val="prefixed" val="plain" />
  <f w:val="one" m:val="two" />
  <g id="bare" r:id="rel" Target="a&amp;b" />
</r>)");
    ASSERT_TRUE(root);
    const OfficeXML *e = root->child(u"e");
    const OfficeXML *f = root->child(u"f");
    const OfficeXML *g = root->child(u"g");
    ASSERT_TRUE(e && f && g);
    EXPECT_EQ(e->attribute(u"val"), "plain");
    EXPECT_EQ(e->attribute(u"w:val"), "prefixed");
    const std::optional<QString> either = f->attribute(u"val");
    ASSERT_TRUE(either);
    EXPECT_TRUE(*either == "one" || *either == "two");
    EXPECT_EQ(g->attribute(u"id"), "bare");
    EXPECT_EQ(g->attribute(u"r:id"), "rel");
    EXPECT_EQ(g->attribute(u"Target"), "a&b");
    EXPECT_FALSE(g->attribute(u"missing"));
    EXPECT_EQ(g->attributes().first().first, "id");
}

TEST(OfficeXMLTest, lookupsFollowDocumentOrder)
{
    const auto root = OfficeXML::parse(
        R"(<root><p n="1"><p n="2"/></p><x><p n="3"/></x><p n="4"/></root>)");
    ASSERT_TRUE(root);
    EXPECT_EQ(namesOf(root->descendants(u"p")), QStringList({"p=1", "p=2", "p=3", "p=4"}));
    EXPECT_EQ(namesOf(root->children(u"p")), QStringList({"p=1", "p=4"}));
    EXPECT_EQ(root->child(u"p")->attribute(u"n"), "1");
    EXPECT_FALSE(root->child(u"missing"));
    EXPECT_TRUE(root->children(u"missing").isEmpty());
    // The element itself is not its own descendant.
    EXPECT_TRUE(root->descendants(u"root").isEmpty());
    EXPECT_EQ(root->descendantText(u"p"), "");
}

TEST(OfficeXMLTest, cdataCommentsAndInstructionsAddNothing)
{
    const auto root = OfficeXML::parse(
        R"(<t>a<![CDATA[hidden]]><!-- note --><?pi data?>b</t>)");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->text(), "ab");
    EXPECT_TRUE(root->children().empty());
}

struct RefusedXmlCase {
    const char *name;
    QByteArray xml;
    friend void PrintTo(const RefusedXmlCase &c, std::ostream *out) { *out << c.name; }
};

class RefusedXmlTest : public ::testing::TestWithParam<RefusedXmlCase> {};

TEST_P(RefusedXmlTest, parsesToNothing)
{
    EXPECT_FALSE(OfficeXML::parse(GetParam().xml));
}

INSTANTIATE_TEST_SUITE_P(
    OfficeXMLTest, RefusedXmlTest,
    ::testing::Values(
        RefusedXmlCase{"empty", ""},
        RefusedXmlCase{"declarationOnly", R"(<?xml version="1.0"?>)"},
        RefusedXmlCase{"commentOnly", "<!-- nothing -->"},
        RefusedXmlCase{"brokenOffInsideElement", "<w:document><w:body><w:p>text"},
        RefusedXmlCase{"mismatchedTags", "<a><b></a></b>"},
        RefusedXmlCase{"notXml", "\x89PNG\r\n\x1a\n binary"},
        RefusedXmlCase{"undeclaredEntity", "<a>&nbsp;</a>"},
        RefusedXmlCase{"doctypeWithoutEntities", "<!DOCTYPE a><a>x</a>"},
        RefusedXmlCase{"entityExpansion",
                       R"(<?xml version="1.0"?>
<!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
<!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">]>
<lolz>&lol3;</lolz>)"},
        RefusedXmlCase{"externalEntity",
                       R"(<!DOCTYPE a [<!ENTITY x SYSTEM "file:///etc/passwd">]><a>&x;</a>)"}),
    quorlin::test::CaseNames());

TEST(OfficeXMLTest, depthAndNodeLimitsHoldBothWays)
{
    const auto nested = [](int depth) {
        return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
    };
    const OfficeXML::Limits limits{.maxDepth = 10, .maxNodes = 5};
    EXPECT_TRUE(OfficeXML::parse(nested(5), limits));
    EXPECT_FALSE(OfficeXML::parse(nested(6), limits));
    // Elements and attributes both count towards the node limit.
    EXPECT_TRUE(OfficeXML::parse(R"(<r><a x="1"/><b/><c/></r>)", limits));
    EXPECT_FALSE(OfficeXML::parse(R"(<r><a x="1" y="2"/><b/><c/></r>)", limits));

    const OfficeXML::Limits deep{.maxDepth = 10, .maxNodes = 1000};
    EXPECT_TRUE(OfficeXML::parse(nested(10), deep));
    EXPECT_FALSE(OfficeXML::parse(nested(11), deep));

    // The default depth limit stops a member nested far enough to exhaust the stack.
    EXPECT_FALSE(OfficeXML::parse(nested(100000)));
}

TEST(OfficeXMLTest, officeKindFollowsTheExtension)
{
    const QList<QPair<QString, OfficeKind>> cases = {
        {"/home/u/report.docx", OfficeKind::word},
        {"/home/u/REPORT.DOCX", OfficeKind::word},
        {"macro.docm", OfficeKind::word},
        {"template.dotx", OfficeKind::word},
        {"deck.pptx", OfficeKind::presentation},
        {"deck.pptm", OfficeKind::presentation},
        {"template.potx", OfficeKind::presentation},
        {"show.ppsx", OfficeKind::presentation},
        {"template.dotm", OfficeKind::other},
        {"template.potm", OfficeKind::other},
        {"legacy.doc", OfficeKind::other},
        {"legacy.ppt", OfficeKind::other},
        {"/home/u/noextension", OfficeKind::other},
        {"/home/u.docx/folder/notes.txt", OfficeKind::other},
    };
    for (const auto &[path, kind] : cases)
        EXPECT_EQ(officeKind(path), kind) << path.toStdString();
}
