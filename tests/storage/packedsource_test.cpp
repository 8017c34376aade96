#include "storage/packedsource.h"
#include "support/fullsource.h"

#include <gtest/gtest.h>

using quorlin::storage::PackedSource;
using quorlin::storage::Source;

namespace {

// The list row a packed row stands for: no bodies, whether content is present, and the preview
// (summary, body head) unless it was dropped.
Source packedSourceListRow(const Source &row, PackedSource::Preview preview)
{
    Source light = row;
    light.bodiesOmitted = true;
    light.hasContent = row.bodiesOmitted ? row.hasContent : row.content.has_value();
    for (std::optional<QString> *body : {&light.content, &light.ocrText, &light.transcript, &light.userNote})
        body->reset();
    if (preview == PackedSource::Preview::dropped) {
        light.summary.reset();
        light.bodyHead.reset();
    }
    return light;
}

TEST(PackedSourceTest, GivesBackItsListRowWholeAndReadsItsFieldsPacked)
{
    const Source every = quorlin::test::fullyPopulatedSource();
    // A row as the list queries read it: bodies left out, the head of the content kept.
    Source listed = packedSourceListRow(every, PackedSource::Preview::kept);
    listed.hasContent = true;
    listed.bodyHead = QStringLiteral("본문의 앞부분");
    // Texts present but empty, and gaps among the rarely set ones before and after the folder.
    Source some;
    some.id = QStringLiteral("some");
    some.windowTitle = QString();
    some.folder = QStringLiteral("일/이");
    some.summary = QString();
    some.capturedAt = QDateTime::fromSecsSinceEpoch(1);
    Source bare;
    bare.id = QStringLiteral("bare");
    struct Case {
        const char *name;
        Source row;
    };
    const Case cases[] = {{"every field", every}, {"list row", listed}, {"some", some}, {"bare", bare}};
    for (const Case &c : cases) {
        for (const PackedSource::Preview preview : {PackedSource::Preview::kept, PackedSource::Preview::dropped}) {
            SCOPED_TRACE(std::string(c.name) + (preview == PackedSource::Preview::kept ? " kept" : " dropped"));
            const PackedSource packed(c.row, preview);
            const Source light = packedSourceListRow(c.row, preview);
            EXPECT_EQ(packed.source(), light);
            EXPECT_EQ(packed.id, c.row.id);
            EXPECT_EQ(packed.type, c.row.type);
            EXPECT_EQ(packed.application, c.row.application);
            EXPECT_EQ(packed.title(), c.row.title);
            EXPECT_EQ(packed.capturedAt(), c.row.capturedAt);
            EXPECT_EQ(packed.markdownUpdatedAt(), c.row.markdownUpdatedAt);
            EXPECT_EQ(packed.folder(), c.row.folder);
            EXPECT_EQ(packed.displayTitle(), light.displayTitle());
            EXPECT_EQ(packed, PackedSource(light, preview));
        }
    }
    // A changed field makes another row.
    Source moved = every;
    moved.folder = QStringLiteral("Home");
    EXPECT_NE(PackedSource(moved), PackedSource(every));
}

} // namespace
