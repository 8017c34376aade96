/*
 * Checks which memos a library screen lists and in what order, by calling free functions on small
 * in-memory lists with no model or database behind them. The wider cases fill a LibraryState and
 * hand it with the loaded memos to visibleMemos, which combines item, kind, wiki membership,
 * dates, search text, sort order and semantic matches. Narrower functions such as itemKeeps,
 * kindMatches and sortMemos are also called alone, so that a failure points to one rule. The
 * number given to memo is how many minutes ago it was captured, so the expected orders can be read
 * from those numbers.
 */
#include "memofixtures.h"
#include "ui/library/libraryfilters.h"

#include <gtest/gtest.h>

using namespace quorlin::ui::library;
using quorlin::storage::Source;
using quorlin::storage::SourceType;
using quorlin::test::idsOf;
using quorlin::test::memo;
using quorlin::workspace::LibraryItem;

namespace {

// The item is the scope of the screen and the folder is where the memo is filed. Paths are
// compared by whole segments: "a" keeps "a/b", but it does not keep "ab", which a plain prefix
// test would let through.
TEST(LibraryFilters, folderScopeIsTheFolderAndEverythingBelowIt)
{
    struct Case {
        LibraryItem item;
        // std::nullopt means the memo is in no folder, which is what the inbox keeps. An empty
        // string is a different value here, so the two must not be folded into one.
        std::optional<QString> folder;
        bool kept;
    };
    // The today item keeps a memo filed in "a" because itemKeeps looks at the folder alone. The
    // limit to one day comes from the date filter in the state.
    const Case cases[] = {
        {LibraryItem::folder("a"), QStringLiteral("a/b"), true},
        {LibraryItem::folder("a/b"), QStringLiteral("a/b"), true},
        {LibraryItem::folder("a/b/c"), QStringLiteral("a/b"), false},
        {LibraryItem::folder("ab"), QStringLiteral("a/b"), false},
        {LibraryItem::folder("a"), QStringLiteral("ab"), false},
        {LibraryItem::folder("a"), std::nullopt, false},
        {LibraryItem::inbox(), QStringLiteral("a/b"), false},
        {LibraryItem::inbox(), std::nullopt, true},
        // An empty folder name is a folder, not the top level.
        {LibraryItem::inbox(), QString(""), false},
        {LibraryItem::all(), std::nullopt, true},
        {LibraryItem::today(), QStringLiteral("a"), true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(itemKeeps(c.item, c.folder), c.kept)
            << c.item.id().toStdString() << " / " << c.folder.value_or("<none>").toStdString();
    }
}

// effectiveItem replaces a folder item that has a malformed path with LibraryItem::all(). The
// paths cover a leading slash, a backslash, an empty segment, "." and ".." segments, and a
// trailing slash.
TEST(LibraryFilters, folderPathsThatCouldLeaveTheNotesFolderShowEverything)
{
    // A is filed in "x" and B nowhere, so neither lies under a path tried below. Seeing both shows
    // that the scope was dropped; an empty list would mean the path had been used as a folder.
    const QList<Source> sources{memo("A", 1, QStringLiteral("x")), memo("B", 2)};
    for (const QString &path : {QStringLiteral("/etc"), QStringLiteral("a\\b"),
                                QStringLiteral("a//b"), QStringLiteral("a/./b"),
                                QStringLiteral("../x"), QStringLiteral("a/")}) {
        LibraryState state;
        state.item = LibraryItem::folder(path);
        EXPECT_EQ(effectiveItem(state.item), LibraryItem::all()) << path.toStdString();
        EXPECT_EQ(visibleMemos(sources, state).ids(), (QStringList{"A", "B"}))
            << path.toStdString();
    }
    // A well-formed path comes back unchanged, and so does the empty name. If the empty name were
    // treated as malformed, a screen on that folder would widen to the whole library.
    EXPECT_EQ(effectiveItem(LibraryItem::folder("a/b")), LibraryItem::folder("a/b"));
    EXPECT_EQ(effectiveItem(LibraryItem::folder("")), LibraryItem::folder(""));
}

// Besides all, each of the eight memos belongs to exactly one kind: 1 note, 1 captured, 2 images,
// 3 documents and 1 voice. A new source type needs a place in this split.
TEST(LibraryFilters, kindFilterKeepsItsKinds)
{
    auto withApplication = [](Source source, std::optional<QString> application) {
        source.application = std::move(application);
        return source;
    };
    const Source note = memo("note", 0, std::nullopt, SourceType::note);
    const Source quote = memo("quote", 0, std::nullopt, SourceType::selectedText);
    const Source shot = memo("shot", 0, std::nullopt, SourceType::screenshot);
    const Source image = withApplication(memo("image", 0, std::nullopt, SourceType::file), "Image");
    // The application name is compared with case: "Image" makes a file an image, while "image"
    // leaves it among the documents. The id carries a question mark to tell the two apart in a
    // failure.
    const Source lowerImage =
        withApplication(memo("image?", 0, std::nullopt, SourceType::file), "image");
    const Source file = memo("file", 0, std::nullopt, SourceType::file);
    const Source pdf = withApplication(memo("pdf", 0, std::nullopt, SourceType::file), "PDF");
    const Source voice = memo("voice", 0, std::nullopt, SourceType::voice);
    const QList<Source> all{note, quote, shot, image, lowerImage, file, pdf, voice};

    struct Case {
        KindFilter filter;
        QStringList kept;
    };
    const Case cases[] = {
        {KindFilter::all, idsOf(all)},
        {KindFilter::note, {"note"}},
        {KindFilter::captured, {"quote"}},
        {KindFilter::image, {"shot", "image"}},
        {KindFilter::document, {"image?", "file", "pdf"}},
        {KindFilter::voice, {"voice"}},
    };
    for (const Case &c : cases) {
        QStringList kept;
        for (const Source &source : all) {
            if (kindMatches(c.filter, source))
                kept.append(source.id);
        }
        EXPECT_EQ(kept, c.kept) << kindFilterName(c.filter).toStdString();
    }
}

// A memo is linked when its id is a key of the membership hash, whatever the value holds. C has an
// empty page list and still counts as linked, so a test on the list's size would give a different
// answer.
TEST(LibraryFilters, wikiFilterLooksOnlyAtMembershipKeys)
{
    const QList<Source> sources{memo("A", 1), memo("B", 2), memo("C", 3)};
    struct Case {
        WikiFilter filter;
        QHash<QString, QStringList> membership;
        QStringList shown;
    };
    const Case cases[] = {
        {WikiFilter::all, {{"B", {"Page"}}}, {"A", "B", "C"}},
        {WikiFilter::linked, {{"B", {"Page"}}, {"C", {}}}, {"B", "C"}},
        {WikiFilter::unlinked, {{"B", {"Page"}}}, {"A", "C"}},
        {WikiFilter::linked, {}, {}},
        {WikiFilter::unlinked, {}, {"A", "B", "C"}},
    };
    for (const Case &c : cases) {
        LibraryState state;
        state.wikiFilter = c.filter;
        state.wikiMembership = c.membership;
        EXPECT_EQ(visibleMemos(sources, state).ids(), c.shown) << wikiFilterLabel(c.filter).toStdString();
    }
}

// Each order must survive being stored by name and read back. A stored value that matches no name
// exactly, through case, a trailing space or being null, falls back to captured.
TEST(LibraryFilters, storedSortOrderNamesAndUnknownValues)
{
    for (SortOrder order : allSortOrders())
        EXPECT_EQ(sortOrderFromName(sortOrderName(order)), order);
    for (const QString &stored : {QString(), QStringLiteral("Title"), QStringLiteral("newest"),
                                  QStringLiteral("title ")})
        EXPECT_EQ(sortOrderFromName(stored), SortOrder::captured) << stored.toStdString();
}

TEST(LibraryFilters, sortOrdersAreStable)
{
    // Base is the reference for the edit times below. An edit 60 seconds after it lifts "edited"
    // above "newest", while an edit 25 minutes before it leaves "oldest" behind "older", captured
    // 20 minutes ago.
    const QDateTime base = memo("x").capturedAt;
    auto titled = [](Source source, const QString &title) {
        source.title = title;
        return source;
    };
    // Loaded newest capture first, as the loader gives them.
    Source newest = titled(memo("newest", 0), "Plan 10");
    Source edited = titled(memo("edited", 10), "plan 2");
    edited.markdownUpdatedAt = base.addSecs(60);
    Source twin = titled(memo("twin", 10), "Apple");
    Source older = titled(memo("older", 20), "Apple");
    Source oldest = titled(memo("oldest", 30), "banana");
    oldest.markdownUpdatedAt = base.addSecs(-25 * 60);
    const QList<Source> loaded{newest, edited, twin, older, oldest};

    struct Case {
        SortOrder order;
        QStringList expected;
    };
    // "edited" and "twin" share a capture time and stay in loaded order under oldest too, so that
    // order cannot be a plain reversal of captured. By title, "plan 2" comes before "Plan 10"
    // because 2 is less than 10.
    const Case cases[] = {
        {SortOrder::captured, {"newest", "edited", "twin", "older", "oldest"}},
        {SortOrder::modified, {"edited", "newest", "twin", "older", "oldest"}},
        {SortOrder::oldest, {"oldest", "older", "edited", "twin", "newest"}},
        // Numbers by value and case ignored; equal titles keep the loaded order.
        {SortOrder::title, {"twin", "older", "oldest", "edited", "newest"}},
    };
    for (const Case &c : cases) {
        // sortMemos works in place, so it gets a copy. visibleMemos below must start from the
        // loaded order, or ties would be settled by the previous sort.
        QList<Source> sorted = loaded;
        sortMemos(sorted, c.order);
        EXPECT_EQ(idsOf(sorted), c.expected) << sortOrderName(c.order).toStdString();
        LibraryState state;
        state.sortOrder = c.order;
        EXPECT_EQ(visibleMemos(loaded, state).ids(), c.expected) << sortOrderName(c.order).toStdString();
    }
}

TEST(LibraryFilters, searchMatchesTheEightFieldsNewestFirst)
{
    // The pointer to member lets each memo differ from the others in a single field, so a missing
    // id names the field that was not searched.
    auto with = [](Source source, std::optional<QString> Source::*field, const QString &text) {
        source.*field = text;
        return source;
    };
    const QList<Source> sources{
        with(memo("url", 0), &Source::url, "needle.example"),
        with(memo("title", 5), &Source::title, "A NEEDLE"),
        with(memo("content", 1), &Source::content, "needles"),
        with(memo("summary", 2), &Source::summary, "Needle"),
        with(memo("ocr", 3), &Source::ocrText, "nEEdle"),
        with(memo("transcript", 4), &Source::transcript, "needle"),
        with(memo("userNote", 6), &Source::userNote, "needle"),
        with(memo("window", 7), &Source::windowTitle, "needle"),
        with(memo("application", 8), &Source::application, "Needle app"),
        with(memo("topics", 9), &Source::topics, "[\"needle\"]"),
        memo("plain", 10),
    };
    LibraryState state;
    state.appliedSearch = QStringLiteral("needle");
    // While a search is applied the chosen order gives way to newest first. The result runs from
    // content at 1 minute to application at 8, under both orders; url and topics hold the word too
    // but are not searched.
    for (SortOrder order : {SortOrder::title, SortOrder::oldest}) {
        state.sortOrder = order;
        EXPECT_EQ(visibleMemos(sources, state).ids(),
                  (QStringList{"content", "summary", "ocr", "transcript", "title", "userNote",
                               "window", "application"}));
    }
    // Clearing the search restores the stored order (oldest here).
    state.appliedSearch.clear();
    EXPECT_EQ(visibleMemos(sources, state).ids().first(), "plain");
}

// Semantic matches are appended after the text matches and pass through the same item and kind
// filters. They keep the order of semanticMatchIDs, so "closer" precedes "close" although it was
// loaded later.
TEST(LibraryFilters, semanticMatchesNeverRepeatATextMatchOrAFilteredOutMemo)
{
    Source text = memo("text", 0, QStringLiteral("work"));
    text.content = QStringLiteral("needle");
    Source close = memo("close", 1, QStringLiteral("work/sub"));
    Source elsewhere = memo("elsewhere", 2, QStringLiteral("home"));
    Source shot = memo("shot", 3, QStringLiteral("work"), SourceType::screenshot);
    Source closer = memo("closer", 4, QStringLiteral("work"));
    const QList<Source> sources{text, close, elsewhere, shot, closer};

    LibraryState state;
    state.item = LibraryItem::folder("work");
    state.kindFilter = KindFilter::note;
    state.appliedSearch = QStringLiteral("needle");
    // Four entries must drop out: "text" already matched by its words, "elsewhere" is in another
    // folder, "shot" is another kind, and "gone" is not among the loaded memos. The second
    // "closer" must not list it twice.
    state.semanticMatchIDs = {"closer", "text", "elsewhere", "shot", "gone", "close", "closer"};
    const VisibleMemos visible = visibleMemos(sources, state);
    EXPECT_EQ(idsOf(visible.memos), QStringList{"text"});
    EXPECT_EQ(idsOf(visible.semanticMemos), (QStringList{"closer", "close"}));
    EXPECT_EQ(visible.ids(), (QStringList{"text", "closer", "close"}));

    // The ids are still in the state after the search is cleared. They count only while a search
    // is applied, so nobody has to empty them first.
    state.appliedSearch.clear();
    EXPECT_TRUE(visibleMemos(sources, state).semanticMemos.isEmpty());
}

// The today item does not narrow the list by itself: without a date filter, yesterday's memo is
// still shown. Whoever builds the state for a today screen has to set the range as well.
TEST(LibraryFilters, dateFilterAndTodaysOwnRange)
{
    const QTimeZone seoul("Asia/Seoul");
    const QList<Source> sources{memo("today", 0), memo("yesterday", 24 * 60)};
    LibraryState state;
    state.timeZone = seoul;
    state.item = LibraryItem::today();
    EXPECT_EQ(visibleMemos(sources, state).ids(), (QStringList{"today", "yesterday"}));
    EXPECT_FALSE(hasActiveFilters(state));

    // Both ends are the same instant and the memo captured then is kept, so the range includes its
    // ends. On the today item this range is part of the screen and does not count as an active
    // filter.
    state.dateFilter = DateRangeFilter::between(sources[0].capturedAt, sources[0].capturedAt, seoul);
    EXPECT_EQ(visibleMemos(sources, state).ids(), QStringList{"today"});
    EXPECT_FALSE(hasActiveFilters(state));
    // The same range on another item was chosen by the user, so now it counts as active.
    state.item = LibraryItem::all();
    EXPECT_TRUE(hasActiveFilters(state));
}

TEST(LibraryFilters, activeFiltersAndFolderTreeVisibility)
{
    struct Case {
        const char *name;
        LibraryItem item;
        QString search;
        WikiFilter wiki;
        KindFilter kind;
        bool active;
        bool tree;
    };
    // An applied search hides the folder tree, while a wiki or kind filter leaves it in place. The
    // inbox row shows that the two answers are independent: no filter is active, yet there is no
    // tree.
    const Case cases[] = {
        {"nothing", LibraryItem::all(), {}, WikiFilter::all, KindFilter::all, false, true},
        {"search", LibraryItem::all(), "x", WikiFilter::all, KindFilter::all, true, false},
        {"wiki", LibraryItem::folder("a"), {}, WikiFilter::linked, KindFilter::all, true, true},
        {"kind", LibraryItem::today(), {}, WikiFilter::all, KindFilter::voice, true, true},
        {"inbox", LibraryItem::inbox(), {}, WikiFilter::all, KindFilter::all, false, false},
    };
    for (const Case &c : cases) {
        LibraryState state;
        state.item = c.item;
        state.appliedSearch = c.search;
        state.wikiFilter = c.wiki;
        state.kindFilter = c.kind;
        EXPECT_EQ(hasActiveFilters(state), c.active) << c.name;
        EXPECT_EQ(showsFolderTree(state), c.tree) << c.name;
    }
}

// The result follows the loaded list, not the order of selection, and an id that is no longer
// loaded is skipped: C, A and "gone" give A and C.
TEST(LibraryFilters, selectedMemosKeepTheLoadedOrder)
{
    const QList<Source> sources{memo("A", 1), memo("B", 2), memo("C", 3)};
    LibraryState state;
    state.selectedIDs = {"C", "A", "gone"};
    EXPECT_EQ(idsOf(selectedMemos(sources, state)), (QStringList{"A", "C"}));
    EXPECT_EQ(idsOf(selectedMemosOutsideWiki(sources, state)), (QStringList{"A", "C"}));
    // With A on a page, only C is left outside the wiki. Before this line the membership was
    // empty, so both selected memos counted as outside.
    state.wikiMembership = {{"A", {"Page"}}};
    EXPECT_EQ(idsOf(selectedMemosOutsideWiki(sources, state)), QStringList{"C"});
}

} // namespace
