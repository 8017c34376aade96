/*
 * Builds the shortcut table as a single constant object and serves it through static functions.
 * make() fills the entries, copies of them are grouped into titled sections, and catalogue()
 * creates it all on the first call; the accessors generated at the end return references into it.
 * An entry works out its own key sequences here, with a second one where Shift changes the
 * character, while the text shown for it comes from platform::keydisplay.
 */
#include "app/shortcutcatalogue.h"

#include "platform/keydisplay.h"

namespace quorlin::app {

namespace {

using Entry = ShortcutCatalogue::Entry;
using Scope = ShortcutCatalogue::Scope;

constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
// Super combinations belong to the desktop, so the sidebar toggle takes Ctrl+Alt.
constexpr Qt::KeyboardModifiers altCtrl = Qt::AltModifier | Qt::ControlModifier;

// The braces fill Entry by position, so their order must follow its field order. Labels go through
// fromUtf8 because they hold Korean text; ids go through fromLatin1 and must stay within that set.
Entry make(const char *id, const char *label, Qt::Key key, Qt::KeyboardModifiers modifiers,
           Scope scope)
{
    return {QString::fromLatin1(id), QString::fromUtf8(label), key, modifiers, scope};
}

// Built once; the entry functions hand out references into it.
struct Catalogue {
    // No two entries share both key and modifiers; keep it so, since Qt reports a sequence that
    // several active shortcuts claim as ambiguous instead of picking one. Reusing a key with other
    // modifiers is fine: Key_S serves toggleSidebar with Ctrl+Alt and save with Ctrl.
    Entry newTab = make("newTab", "새 탭", Qt::Key_T, ctrl, Scope::window);
    Entry closeTab = make("closeTab", "탭 닫기", Qt::Key_W, ctrl, Scope::window);
    Entry nextTab = make("nextTab", "다음 탭", Qt::Key_BracketRight, shiftCtrl, Scope::window);
    Entry previousTab = make("previousTab", "이전 탭", Qt::Key_BracketLeft, shiftCtrl, Scope::window);
    Entry toggleSidebar = make("toggleSidebar", "사이드바 접기·펴기", Qt::Key_S, altCtrl, Scope::window);
    Entry goBack = make("goBack", "뒤로", Qt::Key_BracketLeft, ctrl, Scope::window);
    Entry goForward = make("goForward", "앞으로", Qt::Key_BracketRight, ctrl, Scope::window);
    Entry showConvos = make("showConvos", "대화 보기", Qt::Key_1, ctrl, Scope::window);
    Entry showMemos = make("showMemos", "메모 보기", Qt::Key_2, ctrl, Scope::window);
    Entry showWiki = make("showWiki", "위키 보기", Qt::Key_3, ctrl, Scope::window);
    Entry newChat = make("newChat", "새 대화", Qt::Key_N, ctrl, Scope::window);
    Entry newMemo = make("newMemo", "새 메모", Qt::Key_N, shiftCtrl, Scope::window);
    Entry quickFind = make("quickFind", "빠른 찾기", Qt::Key_K, ctrl, Scope::window);
    Entry shortcuts = make("shortcuts", "단축키 보기", Qt::Key_Slash, ctrl, Scope::window);
    Entry save = make("save", "저장", Qt::Key_S, ctrl, Scope::screen);
    // Key_Return is the main Enter key; Qt names the keypad's one Key_Enter, which bindings() does
    // not list.
    Entry sendMemo = make("sendMemo", "메모 저장", Qt::Key_Return, ctrl, Scope::screen);
    Entry findInText = make("findInText", "글 안에서 찾기", Qt::Key_F, ctrl, Scope::screen);
    Entry bold = make("bold", "굵게", Qt::Key_B, ctrl, Scope::screen);
    Entry italic = make("italic", "기울임", Qt::Key_I, ctrl, Scope::screen);
    Entry strikethrough = make("strikethrough", "취소선", Qt::Key_X, shiftCtrl, Scope::screen);
    Entry formatTitle = make("formatTitle", "제목", Qt::Key_T, shiftCtrl, Scope::screen);
    Entry formatHeading = make("formatHeading", "머리말", Qt::Key_H, shiftCtrl, Scope::screen);
    Entry formatSubheading = make("formatSubheading", "부머리말", Qt::Key_J, shiftCtrl, Scope::screen);
    Entry formatBody = make("formatBody", "본문", Qt::Key_B, shiftCtrl, Scope::screen);
    Entry formatBulleted = make("formatBulleted", "구분점 목록", Qt::Key_7, shiftCtrl, Scope::screen);
    Entry formatNumbered = make("formatNumbered", "번호 목록", Qt::Key_9, shiftCtrl, Scope::screen);
    Entry formatChecklist = make("formatChecklist", "체크리스트", Qt::Key_L, shiftCtrl, Scope::screen);
    Entry formatQuote = make("formatQuote", "인용", Qt::Key_Apostrophe, ctrl, Scope::screen);

    // Must stay below the entries: members are initialised in declaration order, and this list
    // copies them. A section therefore holds equal entries at other addresses than the accessors
    // return, so compare by value or id, not by pointer. A new entry shows up in sections() only
    // when it is also listed here.
    QList<ShortcutCatalogue::Section> sections{
        {QStringLiteral("창과 탭"),
         {newTab, closeTab, nextTab, previousTab, toggleSidebar, goBack, goForward, showConvos,
          showMemos, showWiki}},
        {QStringLiteral("만들기와 찾기"), {newChat, newMemo, quickFind, shortcuts}},
        {QStringLiteral("보고 있는 화면에서"), {save, sendMemo, findInText}},
        {QStringLiteral("메모 서식"),
         {bold, italic, strikethrough, formatTitle, formatHeading, formatSubheading, formatBody,
          formatBulleted, formatNumbered, formatChecklist, formatQuote}},
    };
};

// A function-local static puts off building the strings until first use, so no other static's
// initialisation can meet a half-built table. References into it stay valid until static
// destruction at exit.
const Catalogue &catalogue()
{
    static const Catalogue built;
    return built;
}

// The character a US layout gives for a key held with Shift, for the keys the catalogue binds
// with Shift whose character changes.
Qt::Key shiftedKey(Qt::Key key)
{
    // Letters need no case, as Qt gives the same key code for them with or without Shift.
    // Key_unknown means "no second form"; a newly bound Shift combination on a digit or
    // punctuation key gets its second sequence only through a case here.
    switch (key) {
    case Qt::Key_7: return Qt::Key_Ampersand;
    case Qt::Key_9: return Qt::Key_ParenLeft;
    case Qt::Key_BracketLeft: return Qt::Key_BraceLeft;
    case Qt::Key_BracketRight: return Qt::Key_BraceRight;
    default: return Qt::Key_unknown;
    }
}

} // namespace

QKeySequence ShortcutCatalogue::Entry::sequence() const { return QKeySequence(QKeyCombination(modifiers, key)); }

QList<QKeySequence> ShortcutCatalogue::Entry::bindings() const
{
    // The written form comes first. formatNumbered gives Ctrl+Shift+9 and then Ctrl+Shift+(, with
    // Shift kept in both; formatChecklist gives only Ctrl+Shift+L.
    QList<QKeySequence> all{sequence()};
    // Without this test goBack, Ctrl+[, would also claim a combination with the brace character.
    if (modifiers.testFlag(Qt::ShiftModifier))
        if (const Qt::Key shifted = shiftedKey(key); shifted != Qt::Key_unknown)
            all.append(QKeySequence(QKeyCombination(modifiers, shifted)));
    return all;
}

// The qualification is needed: inside Entry a plain display would find this member, which takes no
// arguments, and hide the outer overloads.
QString ShortcutCatalogue::Entry::display() const { return ShortcutCatalogue::display(modifiers, key); }

const QList<ShortcutCatalogue::Section> &ShortcutCatalogue::sections() { return catalogue().sections; }


QString ShortcutCatalogue::display(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    return platform::keydisplay::display(modifiers, key);
}

QString ShortcutCatalogue::display(const QKeySequence &sequence) { return platform::keydisplay::display(sequence); }

QStringList ShortcutCatalogue::keycaps(const QString &display) { return platform::keydisplay::keycaps(display); }

// The title is the caller's and need not be the entry's label: "Find" with quickFind gives "Find
// (Ctrl+K)".
QString ShortcutCatalogue::hint(const QString &title, const Entry &entry)
{
    return title + QStringLiteral(" (") + entry.display() + QLatin1Char(')');
}

// One name stands for both the accessor and the Catalogue member, so a misspelt or missing member
// fails to compile.
#define QUORLIN_CATALOGUE_ENTRY(name) \
    const ShortcutCatalogue::Entry &ShortcutCatalogue::name() { return catalogue().name; }
QUORLIN_CATALOGUE_ENTRY(newTab)
QUORLIN_CATALOGUE_ENTRY(closeTab)
QUORLIN_CATALOGUE_ENTRY(nextTab)
QUORLIN_CATALOGUE_ENTRY(previousTab)
QUORLIN_CATALOGUE_ENTRY(toggleSidebar)
QUORLIN_CATALOGUE_ENTRY(goBack)
QUORLIN_CATALOGUE_ENTRY(goForward)
QUORLIN_CATALOGUE_ENTRY(showConvos)
QUORLIN_CATALOGUE_ENTRY(showMemos)
QUORLIN_CATALOGUE_ENTRY(showWiki)
QUORLIN_CATALOGUE_ENTRY(newChat)
QUORLIN_CATALOGUE_ENTRY(newMemo)
QUORLIN_CATALOGUE_ENTRY(quickFind)
QUORLIN_CATALOGUE_ENTRY(shortcuts)
QUORLIN_CATALOGUE_ENTRY(save)
QUORLIN_CATALOGUE_ENTRY(sendMemo)
QUORLIN_CATALOGUE_ENTRY(findInText)
QUORLIN_CATALOGUE_ENTRY(bold)
QUORLIN_CATALOGUE_ENTRY(italic)
QUORLIN_CATALOGUE_ENTRY(strikethrough)
QUORLIN_CATALOGUE_ENTRY(formatTitle)
QUORLIN_CATALOGUE_ENTRY(formatHeading)
QUORLIN_CATALOGUE_ENTRY(formatSubheading)
QUORLIN_CATALOGUE_ENTRY(formatBody)
QUORLIN_CATALOGUE_ENTRY(formatBulleted)
QUORLIN_CATALOGUE_ENTRY(formatNumbered)
QUORLIN_CATALOGUE_ENTRY(formatChecklist)
QUORLIN_CATALOGUE_ENTRY(formatQuote)
#undef QUORLIN_CATALOGUE_ENTRY

} // namespace quorlin::app
