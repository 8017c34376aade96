/*
 * Checks the text form that note drags travel in and the filters a drop passes through. A payload
 * is written by dragString and read back by fromString, which yields nothing for text it does not
 * recognise. The drop tests then hand parsed payloads to acceptedFolder and existingMemoIds, which
 * narrow them to folders in a given list and memos in the repository. The in-flight state is
 * static in NoteDrag, so the test that sets it also clears it.
 */
#include "capture/notedrag.h"

#include "storage/notefolders.h"
#include "storage/sourcefixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace quorlin::test {
namespace {

using capture::NoteDrag;
using Payload = NoteDrag::Payload;

// The prefix must stand at the very start and match in case, so a leading space or a capital Q
// gives nullopt. Memo ids split at commas and empty pieces are dropped: "A,,B," gives A and B,
// while ",," leaves no id and so no payload. A folder path is not split, so "Work/2024, Q1" stays
// whole.
TEST(NoteDragPayload, ParsesEachKindExactly)
{
    const struct {
        QString text;
        std::optional<Payload> expected;
    } cases[] = {
        {QStringLiteral("quorlin-memos:A,B"), Payload::memos({QStringLiteral("A"), QStringLiteral("B")})},
        {QStringLiteral("quorlin-memos:A,,B,"), Payload::memos({QStringLiteral("A"), QStringLiteral("B")})},
        {QStringLiteral("quorlin-memos:"), std::nullopt},
        {QStringLiteral("quorlin-memos:,,"), std::nullopt},
        {QStringLiteral("quorlin-folder:Work/2024, Q1"), Payload::folder(QStringLiteral("Work/2024, Q1"))},
        {QStringLiteral("quorlin-folder:"), std::nullopt},
        {QStringLiteral("quorlin-chat:C1"), Payload::conversation(QStringLiteral("C1"))},
        {QStringLiteral("quorlin-wiki:W1"), Payload::wiki(QStringLiteral("W1"))},
        {QStringLiteral("quorlin-wiki:"), std::nullopt},
        {QStringLiteral(" quorlin-memos:A"), std::nullopt},
        {QStringLiteral("Quorlin-memos:A"), std::nullopt},
        {QStringLiteral("quorlin-FOLDER:a"), std::nullopt},
        {QStringLiteral("quorlin-promo:A"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Payload::fromString(c.text), c.expected);
    }
}

TEST(NoteDragPayload, TextFormReadsBack)
{
    // The folder path holds a slash, a colon, a comma and spaces as well as Hangul, so reading it
    // back fails if anything past the prefix is treated as a separator.
    const Payload payloads[] = {
        Payload::memos({QStringLiteral("A"), QStringLiteral("B")}),
        Payload::folder(QStringLiteral("회의/2024: 1, 2")),
        Payload::conversation(QStringLiteral("C")),
        Payload::wiki(QStringLiteral("W")),
    };
    for (const Payload &payload : payloads) {
        SCOPED_TRACE(payload.dragString().toStdString());
        EXPECT_EQ(Payload::fromString(payload.dragString()), payload);
    }
    // The literal texts are pinned too, because a round trip alone would still pass if writer and
    // reader changed together.
    EXPECT_EQ(payloads[0].dragString(), QStringLiteral("quorlin-memos:A,B"));
    EXPECT_EQ(payloads[2].dragString(), QStringLiteral("quorlin-chat:C"));
}

TEST(NoteDragInFlight, CountsOnlyTheFourPrefixes)
{
    EXPECT_FALSE(NoteDrag::isOwnDragInFlight());
    const struct {
        QString text;
        bool own;
    } cases[] = {
        {QStringLiteral("quorlin-memos:A"), true},
        {QStringLiteral("quorlin-folder:a"), true},
        {QStringLiteral("quorlin-chat:C"), true},
        {QStringLiteral("quorlin-wiki:W"), true},
        {QStringLiteral("quorlin-promo:A"), false},
        {QStringLiteral("plain text from another program"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Each call replaces the text before it: the two foreign rows follow four own ones, so
        // they also show that a true answer does not stick.
        NoteDrag::setDragInFlight(c.text);
        EXPECT_EQ(NoteDrag::isOwnDragInFlight(), c.own);
    }
    // Static state outlives this test, so it is cleared for whatever runs next in the same
    // process.
    NoteDrag::clearDragInFlight();
    EXPECT_FALSE(NoteDrag::isOwnDragInFlight());
}

class NoteDragDropTest : public SourceFixture {};

// A crafted drag text must not lead a folder operation outside the notes folder, even where
// that place is a real directory.
TEST_F(NoteDragDropTest, AcceptsOnlyKnownPlainFolders)
{
    const QDir notes(locations().notesDirectory());
    ASSERT_TRUE(notes.mkpath(QStringLiteral("a/b")));
    // Creates a real sibling of the notes folder, so its refusal below cannot be put down to a
    // missing directory.
    ASSERT_TRUE(notes.mkpath(QStringLiteral("../outside")));
    const QStringList known = storage::NoteFolders::listFolders(locations());
    // The table relies on this exact list: paths relative to the notes folder, with nested folders
    // listed in full and the sibling absent.
    ASSERT_EQ(known, QStringList({QStringLiteral("a"), QStringLiteral("a/b")}));

    // Each row brings its own list of known folders. With the plain list an escaping path is
    // refused as unknown; with the path added to the list, only its form is left as a reason to
    // refuse it.
    const struct {
        QString text;
        QStringList known;
        std::optional<QString> accepted;
    } cases[] = {
        {QStringLiteral("quorlin-folder:a/b"), known, QStringLiteral("a/b")},
        {QStringLiteral("quorlin-folder:../outside"), known, std::nullopt},
        {QStringLiteral("quorlin-folder:a/../../outside"), known, std::nullopt},
        {QStringLiteral("quorlin-folder:nowhere"), known, std::nullopt},
        // Even a list that somehow holds such a path does not let it through.
        {QStringLiteral("quorlin-folder:../outside"), known + QStringList{QStringLiteral("../outside")}, std::nullopt},
        {QStringLiteral("quorlin-folder:./a"), known + QStringList{QStringLiteral("./a")}, std::nullopt},
        {QStringLiteral("quorlin-folder:a//b"), known + QStringList{QStringLiteral("a//b")}, std::nullopt},
        {QStringLiteral("quorlin-folder:/a"), known + QStringList{QStringLiteral("/a")}, std::nullopt},
        {QStringLiteral("quorlin-memos:a"), known, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto payload = Payload::fromString(c.text);
        // Every text here parses, even the escaping ones, so a refusal comes from acceptedFolder.
        // The assertion also guards the dereference below.
        ASSERT_TRUE(payload);
        EXPECT_EQ(NoteDrag::acceptedFolder(*payload, c.known), c.accepted);
    }
}

// The ids go in as second, GONE, first, second and come out as second, first: unknown ids fall
// away, a repeat counts once, and the order of the drag is kept rather than the order of
// insertion.
TEST_F(NoteDragDropTest, KeepsOnlyStoredMemosOnce)
{
    const storage::Source first = makeSource(QStringLiteral("하나"));
    const storage::Source second = makeSource(QStringLiteral("둘"));
    insert(first);
    insert(second);
    const auto payload = Payload::fromString(QStringLiteral("quorlin-memos:") + second.id
                                             + QStringLiteral(",GONE,") + first.id + QStringLiteral(",")
                                             + second.id);
    ASSERT_TRUE(payload);
    EXPECT_EQ(NoteDrag::existingMemoIds(*payload, *m_repository), QStringList({second.id, first.id}));
    EXPECT_TRUE(NoteDrag::existingMemoIds(Payload::memos({QStringLiteral("GONE")}), *m_repository).isEmpty());
    // The id belongs to a stored memo, but the payload is of the wiki kind, so the kind alone
    // decides that nothing comes back.
    EXPECT_TRUE(NoteDrag::existingMemoIds(Payload::wiki(first.id), *m_repository).isEmpty());
}

} // namespace
} // namespace quorlin::test
