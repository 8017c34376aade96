/*
 * Checks the shortcut catalogue against a hand-written table, then the rules behind its key
 * bindings and display text. The table fixes each entry's position, wording and keys; the next
 * tests read the catalogue itself to show that ids and keys do not clash and which keys gain a
 * second binding. The last two tests feed literal input to the text helpers, from modifiers and a
 * key to a display string, and from such a string to keycaps.
 */
#include "app/shortcutcatalogue.h"

#include <gtest/gtest.h>

#include <QSet>

using quorlin::app::ShortcutCatalogue;

namespace {

// Holds the accessor's address and not its result, so filling the table calls nothing in the
// catalogue; the entry is fetched when the test runs.
struct Row {
    const ShortcutCatalogue::Entry &(*entry)();
    const char *id;
    const char *label;
    const char *display;
};

// The whole table in catalogue order: ids, labels and displays byte for byte.
const Row rows[] = {
    {&ShortcutCatalogue::newTab, "newTab", "새 탭", "Ctrl+T"},
    {&ShortcutCatalogue::closeTab, "closeTab", "탭 닫기", "Ctrl+W"},
    {&ShortcutCatalogue::nextTab, "nextTab", "다음 탭", "Ctrl+Shift+]"},
    {&ShortcutCatalogue::previousTab, "previousTab", "이전 탭", "Ctrl+Shift+["},
    {&ShortcutCatalogue::toggleSidebar, "toggleSidebar", "사이드바 접기·펴기", "Ctrl+Alt+S"},
    {&ShortcutCatalogue::goBack, "goBack", "뒤로", "Ctrl+["},
    {&ShortcutCatalogue::goForward, "goForward", "앞으로", "Ctrl+]"},
    {&ShortcutCatalogue::showConvos, "showConvos", "대화 보기", "Ctrl+1"},
    {&ShortcutCatalogue::showMemos, "showMemos", "메모 보기", "Ctrl+2"},
    {&ShortcutCatalogue::showWiki, "showWiki", "위키 보기", "Ctrl+3"},
    {&ShortcutCatalogue::newChat, "newChat", "새 대화", "Ctrl+N"},
    {&ShortcutCatalogue::newMemo, "newMemo", "새 메모", "Ctrl+Shift+N"},
    {&ShortcutCatalogue::quickFind, "quickFind", "빠른 찾기", "Ctrl+K"},
    {&ShortcutCatalogue::shortcuts, "shortcuts", "단축키 보기", "Ctrl+/"},
    {&ShortcutCatalogue::save, "save", "저장", "Ctrl+S"},
    {&ShortcutCatalogue::sendMemo, "sendMemo", "메모 저장", "Ctrl+↩"},
    {&ShortcutCatalogue::findInText, "findInText", "글 안에서 찾기", "Ctrl+F"},
    {&ShortcutCatalogue::bold, "bold", "굵게", "Ctrl+B"},
    {&ShortcutCatalogue::italic, "italic", "기울임", "Ctrl+I"},
    {&ShortcutCatalogue::strikethrough, "strikethrough", "취소선", "Ctrl+Shift+X"},
    {&ShortcutCatalogue::formatTitle, "formatTitle", "제목", "Ctrl+Shift+T"},
    {&ShortcutCatalogue::formatHeading, "formatHeading", "머리말", "Ctrl+Shift+H"},
    {&ShortcutCatalogue::formatSubheading, "formatSubheading", "부머리말", "Ctrl+Shift+J"},
    {&ShortcutCatalogue::formatBody, "formatBody", "본문", "Ctrl+Shift+B"},
    {&ShortcutCatalogue::formatBulleted, "formatBulleted", "구분점 목록", "Ctrl+Shift+7"},
    {&ShortcutCatalogue::formatNumbered, "formatNumbered", "번호 목록", "Ctrl+Shift+9"},
    {&ShortcutCatalogue::formatChecklist, "formatChecklist", "체크리스트", "Ctrl+Shift+L"},
    {&ShortcutCatalogue::formatQuote, "formatQuote", "인용", "Ctrl+'"},
};

// Joins the sections into one list, so an index gives both the matching row and the expected
// scope. A new entry needs a row at the same position, a new section count and, in the first two
// sections, a new scope boundary.
TEST(ShortcutCatalogue, EntriesAndSectionsMatchTheTableInOrder)
{
    QList<ShortcutCatalogue::Entry> flat;
    QList<int> counts;
    QStringList names;
    for (const auto &section : ShortcutCatalogue::sections()) {
        names.append(section.name);
        counts.append(int(section.entries.size()));
        flat.append(section.entries);
    }
    EXPECT_EQ(names, (QStringList{"창과 탭", "만들기와 찾기", "보고 있는 화면에서", "메모 서식"}));
    EXPECT_EQ(counts, (QList<int>{10, 4, 3, 11}));
    // Stops the test on a mismatch, because the loop below indexes rows by the size of flat and a
    // longer catalogue would read past the table.
    ASSERT_EQ(flat.size(), qsizetype(std::size(rows)));
    for (qsizetype i = 0; i < flat.size(); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.id);
        // The accessor and the section list must give equal entries, so neither can change alone.
        EXPECT_EQ(flat[i], row.entry());
        EXPECT_EQ(flat[i].id, QString::fromLatin1(row.id));
        EXPECT_EQ(flat[i].label, QString::fromUtf8(row.label));
        EXPECT_EQ(flat[i].display(), QString::fromUtf8(row.display));
        // The first fourteen act on the window, the rest on the screen being viewed.
        EXPECT_EQ(flat[i].scope,
                  i < 14 ? ShortcutCatalogue::Scope::window : ShortcutCatalogue::Scope::screen);
    }
}

TEST(ShortcutCatalogue, IdsAndCombinationsAreDistinct)
{
    QSet<QString> ids;
    QSet<QString> combinations;
    for (const auto &section : ShortcutCatalogue::sections())
        for (const auto &entry : section.entries) {
            ids.insert(entry.id);
            // All of an entry's bindings are looked up before any is inserted, so an entry is
            // compared with earlier entries and not with itself.
            for (const QKeySequence &binding : entry.bindings())
                EXPECT_FALSE(combinations.contains(binding.toString())) << binding.toString().toStdString();
            for (const QKeySequence &binding : entry.bindings())
                combinations.insert(binding.toString());
        }
    EXPECT_EQ(ids.size(), 28);
}

// On a US layout Shift+7 types & and Shift+[ types {, so a key press may arrive as the shifted
// character; these entries must bind both forms.
TEST(ShortcutCatalogue, ShiftedDigitsAndBracketsAlsoBindTheirShiftedCharacter)
{
    const struct {
        const ShortcutCatalogue::Entry &entry;
        QKeySequence also;
    } cases[] = {
        {ShortcutCatalogue::formatBulleted(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Ampersand)},
        {ShortcutCatalogue::formatNumbered(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_ParenLeft)},
        {ShortcutCatalogue::previousTab(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_BraceLeft)},
        {ShortcutCatalogue::nextTab(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_BraceRight)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry.id.toStdString());
        // List equality includes order: the entry's own sequence comes first, the shifted form
        // second.
        EXPECT_EQ(c.entry.bindings(), (QList<QKeySequence>{c.entry.sequence(), c.also}));
    }
    // Without Shift the bracket is its own character only.
    EXPECT_EQ(ShortcutCatalogue::goBack().bindings().size(), 1);
    // newMemo is Ctrl+Shift+N: Shift on a letter adds no second binding.
    EXPECT_EQ(ShortcutCatalogue::newMemo().bindings().size(), 1);
}

// Names come out as Meta, Ctrl, Alt, Shift however the flags were combined. The keypad flag adds
// no text, so Ctrl with keypad 5 reads Ctrl+5.
TEST(ShortcutCatalogue, DisplayOrdersModifiersAndNamesKeys)
{
    const struct {
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        const char *display;
    } cases[] = {
        {Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_N, "Ctrl+Shift+N"},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_N, "Ctrl+Shift+N"},
        {Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier, Qt::Key_A,
         "Meta+Ctrl+Alt+Shift+A"},
        {Qt::KeypadModifier | Qt::ControlModifier, Qt::Key_5, "Ctrl+5"},
        {Qt::AltModifier | Qt::ShiftModifier, Qt::Key_C, "Alt+Shift+C"},
        {Qt::NoModifier, Qt::Key_Escape, "esc"},
        {Qt::NoModifier, Qt::Key_Space, "Space"},
        {Qt::NoModifier, Qt::Key_Tab, "⇥"},
        {Qt::NoModifier, Qt::Key_Backspace, "⌫"},
        {Qt::NoModifier, Qt::Key_Return, "↩"},
        {Qt::NoModifier, Qt::Key_Up, "↑"},
        {Qt::NoModifier, Qt::Key_Right, "→"},
        {Qt::NoModifier, Qt::Key_Slash, "/"},
        {Qt::ControlModifier, Qt::Key_F5, "Ctrl+F5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShortcutCatalogue::display(c.modifiers, c.key), QString::fromUtf8(c.display)) << c.display;
    EXPECT_EQ(ShortcutCatalogue::display(QKeySequence()), QString());
    EXPECT_EQ(ShortcutCatalogue::display(QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_M)), "Alt+Shift+M");
}

// Cutting at every plus sign would break Ctrl++, which must give Ctrl and +. Modifiers are taken
// from the front only, so F5+Ctrl, which starts with a plain key, stays one cap. Empty text gives
// no caps, not one empty cap.
TEST(ShortcutCatalogue, KeycapsTakeEachLeadingModifierAsACap)
{
    const struct {
        const char *display;
        QStringList caps;
    } cases[] = {
        {"Ctrl+Shift+N", {"Ctrl", "Shift", "N"}},
        {"Ctrl+↩", {"Ctrl", "↩"}},
        {"Ctrl++", {"Ctrl", "+"}},
        {"Ctrl", {"Ctrl"}},
        {"esc", {"esc"}},
        {"단축키 없음", {"단축키 없음"}},
        {"F5+Ctrl", {"F5+Ctrl"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShortcutCatalogue::keycaps(QString::fromUtf8(c.display)), c.caps) << c.display;
    EXPECT_EQ(ShortcutCatalogue::hint(QStringLiteral("설정 검색"), ShortcutCatalogue::findInText()),
              QStringLiteral("설정 검색 (Ctrl+F)"));
}

} // namespace
