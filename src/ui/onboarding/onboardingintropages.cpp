// The pages of welcome, memo, wiki and chat: fixed texts and small static mock-ups.
#include "app/shortcutcatalogue.h"
#include "platform/globalshortcuts.h"
#include "platform/shortcutnames.h"
#include "storage/source.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/design/painted/symbolview.h"
#include "ui/onboarding/onboardingaccentsymbol.h"
#include "ui/onboarding/onboardingpages.h"
#include "ui/onboarding/onboardingparts.h"
#include "ui/settings/shortcutkeycap.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorlin::ui::onboarding {

using design::AppTheme;

namespace {

// The accent follows the store: read at paint time, not when the page was built.
RoundedPanel::Color liveAccentSoftFill() { return [] { return AppTheme::accentSoftFill().current(); }; }

// Neither content nor the panel needs a parent beforehand: the layout belongs to the panel, and
// adding content to it makes the panel its owner. Without outlined the second colour is an empty
// Color, so a panel asks for its outline explicitly.
RoundedPanel *panel(QWidget *content, QMargins margins, bool outlined = false)
{
    auto *made = new RoundedPanel(11, colorOf(AppTheme::raisedSurface),
                                  outlined ? colorOf(AppTheme::hairline) : RoundedPanel::Color());
    auto *stack = new QVBoxLayout(made);
    stack->setContentsMargins(margins);
    stack->addWidget(content);
    return made;
}

// The tile has a fixed size and the captions may wrap to different heights, so the column is
// stacked from the top: tile, name, caption. The symbol is centred by its alignment in a layout
// with no margins, so its 21 points sit in the middle of the 52.
QWidget *welcomeColumn(const QString &symbol, const QString &name, const QString &caption)
{
    auto *tile = new RoundedPanel(14, liveAccentSoftFill());
    tile->setFixedSize(52, 52);
    auto *tileStack = new QVBoxLayout(tile);
    tileStack->setContentsMargins(0, 0, 0, 0);
    tileStack->addWidget(new OnboardingAccentSymbol(symbol, 21), 0, Qt::AlignCenter);

    auto *made = new QWidget;
    auto *stack = new QVBoxLayout(made);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(7);
    stack->addWidget(tile, 0, Qt::AlignHCenter);
    auto *nameText = lineText(name, 13.5, AppTheme::emphasisWeight, AppTheme::textPrimary);
    stack->addWidget(nameText, 0, Qt::AlignHCenter);
    // No alignment is given to the layout here, unlike for the tile and the name: the caption gets
    // the whole column width to wrap in and centres its own lines. The line height is 1.55 times
    // the size, 11.5 * 1.55 = 17.825, the ratio the other small texts on these pages also use.
    stack->addWidget(wrappedText(caption, 11.5, QFont::Normal, AppTheme::textTertiary, 17.825, Qt::AlignHCenter));
    return made;
}

// The holder is as high as the thing the arrow points away from, and the symbol is centred in it.
// The caller can then align the holder to the top of a row and still have the arrow level with the
// middle of a tile.
QWidget *arrow(int height)
{
    auto *holder = new QWidget;
    holder->setFixedHeight(height);
    auto *stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(new design::SymbolView(QStringLiteral("arrow.right"), 12, AppTheme::textTertiary),
                     0, Qt::AlignCenter);
    return holder;
}

// "단축키 없음" for a name the user cleared.
QString globalKeys(const platform::GlobalShortcutName &name)
{
    // The text is read once, when the page is built, and the keycap keeps it. A shortcut changed
    // later shows up because OnboardingView builds the memo page anew on shortcutRevisionChanged.
    const QString text = app::ShortcutCatalogue::display(platform::GlobalShortcuts::keys(name));
    return text.isEmpty() ? QStringLiteral("단축키 없음") : text;
}

// One row of the memo card. The lead sits in a column of fixed width, so rows given the same
// leadWidth start their titles at the same place: with 104 that is 14 + 104 = 118 points from the
// left edge. The row becomes the owner of lead.
QWidget *memoRow(QWidget *lead, int leadWidth, const QString &title, const QString &caption, bool first)
{
    auto *row = new QWidget;
    auto *outer = new QVBoxLayout(row);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The rule belongs to the row below it, so the first row has none and four rows show three
    // rules. It is added to the outer stack, outside the margins of the line, and so runs the full
    // width of the row.
    if (!first) {
        auto *rule = new RoundedPanel(0, colorOf(AppTheme::hairline));
        rule->setFixedHeight(1);
        rule->setObjectName(QStringLiteral("rule"));
        outer->addWidget(rule);
    }
    // This layout has no parent yet. The widgets put into it become children of row only when
    // addLayout hands it to the outer stack at the end.
    auto *line = new QHBoxLayout;
    line->setContentsMargins(14, 11, 14, 11);
    line->setSpacing(0);
    auto *leadColumn = new QWidget;
    leadColumn->setFixedWidth(leadWidth);
    auto *leadStack = new QVBoxLayout(leadColumn);
    leadStack->setContentsMargins(0, 0, 0, 0);
    // The alignment keeps a keycap at its own size; without it the layout would stretch the lead
    // across the whole column.
    leadStack->addWidget(lead, 0, Qt::AlignLeft | Qt::AlignTop);
    line->addWidget(leadColumn, 0, Qt::AlignTop);
    // The stretch of 1 gives the text column all the width the lead leaves, and the caption wraps
    // within that.
    line->addWidget(column({lineText(title, 12.5, AppTheme::emphasisWeight, AppTheme::textPrimary),
                            wrappedText(caption, 11, QFont::Normal, AppTheme::textTertiary, 17.05)},
                           2),
                    1, Qt::AlignTop);
    outer->addLayout(line);
    return row;
}

QWidget *memoLine(storage::SourceType type, const QString &title)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new design::QuorlinSourceIcon(type, 22));
    // The title takes the width beside the icon, so a title too long for the row is cut short
    // instead of widening it.
    line->addWidget(lineText(title, 12.5, QFont::Normal, AppTheme::textPrimary), 1);
    return row;
}

QWidget *referenceChip(bool wiki, const QString &title)
{
    auto *chip = new RoundedPanel(8, {}, colorOf(AppTheme::hairline));
    auto *line = new QHBoxLayout(chip);
    line->setContentsMargins(7, 5, 9, 5);
    line->setSpacing(6);
    const design::ThemeColor white{0xFFFFFF, 1};
    const design::ThemeColor accent = AppTheme::accent();
    // The wiki badge repeats one colour in both halves of each pair, so its white on accent does
    // not vary with the appearance; the memo badge takes adaptive colours from the theme instead.
    line->addWidget(wiki ? new design::QuorlinBadge(QStringLiteral("위키"), {white, white}, {accent, accent}, 10)
                         : new design::QuorlinBadge(QStringLiteral("메모"), AppTheme::textSecondary,
                                                    AppTheme::subtleFill, 10));
    line->addWidget(lineText(title, 12.5, QFont::Normal, AppTheme::textPrimary));
    return chip;
}

// The label is passed apart from the entry because a hint may say more than the entry's own label,
// as the quick-find hint in chatPage() does.
QWidget *shortcutHint(const app::ShortcutCatalogue::Entry &entry, const QString &label)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new design::QuorlinKeycap(entry.display()));
    line->addWidget(lineText(label, 11.5, QFont::Normal, AppTheme::textSecondary));
    return row;
}

} // namespace

// Like the other pages, this one is returned without a parent, and the caller must take it over:
// OnboardingView puts the shown page in a layout and holds the ones it only measures in a
// unique_ptr.
QWidget *welcomePage()
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    // The three columns each have a stretch of 1 and the arrows 0, so the arrows keep their own
    // width and the columns share the rest.
    line->addWidget(welcomeColumn(QStringLiteral("square.stack"), QStringLiteral("메모"),
                                  QStringLiteral("남기면\n정리본이 생겨요")),
                    1, Qt::AlignTop);
    // 52 is the tile height in welcomeColumn(). Both are aligned to the top, so the arrow points
    // from the middle of one tile to the next however long the captions are; change the two
    // numbers together.
    line->addWidget(arrow(52), 0, Qt::AlignTop);
    line->addWidget(welcomeColumn(QStringLiteral("books.vertical"), QStringLiteral("위키"),
                                  QStringLiteral("골라서\n한 편으로 묶어요")),
                    1, Qt::AlignTop);
    line->addWidget(arrow(52), 0, Qt::AlignTop);
    line->addWidget(welcomeColumn(QStringLiteral("bubble.left"), QStringLiteral("대화"),
                                  QStringLiteral("찾아서\n근거와 함께 답해요")),
                    1, Qt::AlignTop);
    return column({pageHeader(QStringLiteral("Quorlin에 오신 걸 환영합니다"),
                              QStringLiteral("Quorlin는 메모·위키·대화, 세 칸으로 되어 있어요. 메모를 남기면 AI가 "
                                             "정리본을 만들고, 메모를 골라 위키로 정리하면 비슷한 것끼리 한 편의 "
                                             "문서가 돼요. 대화에서 물으면 메모와 위키를 찾아 근거와 함께 답해요.")),
                   panel(row, QMargins(14, 18, 14, 16))},
                  18);
}

// The keycaps are made before any row, because a row fixes the width of its lead column when it is
// built and that width depends on the widest of the three caps.
QWidget *memoPage()
{
    auto *keyColumn = column({}, 0);
    // column() makes the stack empty here and the rows are appended to its layout one at a time.
    // The cast relies on column() installing a QVBoxLayout; with another layout it would give null
    // and the first addWidget would crash.
    auto *rows = qobject_cast<QVBoxLayout *>(keyColumn->layout());
    auto *quickMemo = new settings::ShortcutKeycap(globalKeys(platform::shortcuts::quickMemory()));
    auto *screenshot = new settings::ShortcutKeycap(globalKeys(platform::shortcuts::rememberContext()));
    auto *newMemo = new settings::ShortcutKeycap(app::ShortcutCatalogue::newMemo().display());
    // Linux spells the keys out ("Alt+Shift+M"), so the lead column grows past its 104 points to
    // hold the widest keycaps, the same width in every row.
    int leadWidth = 104;
    // The 14 is the gap between a cap and the text beside it. A cap 90 points wide needs 90 + 14 =
    // 104 and changes nothing, while one of 120 widens the column to 134 in all four rows.
    for (const QWidget *cap : {quickMemo, screenshot, newMemo})
        leadWidth = std::max(leadWidth, cap->sizeHint().width() + 14);
    rows->addWidget(memoRow(quickMemo, leadWidth, QStringLiteral("빠른 메모"),
                            QStringLiteral("화면 어디서나 메모 창이 떠요. 다른 앱에서 글을 선택해 두면 인용으로 들어가요."),
                            true));
    rows->addWidget(memoRow(screenshot, leadWidth, QStringLiteral("스크린샷"),
                            QStringLiteral("끌어서 고른 영역이 메모가 돼요."), false));
    rows->addWidget(memoRow(newMemo, leadWidth, QStringLiteral("앱 안에서 새 메모"),
                            QStringLiteral("새 탭으로 열려요."), false));
    // memoRow() sets its lead flush left, so the symbol is wrapped in a widget whose left margin
    // moves it in by 3 points.
    auto *fileSymbol = new QWidget;
    auto *symbolLine = new QHBoxLayout(fileSymbol);
    symbolLine->setContentsMargins(3, 0, 0, 0);
    symbolLine->addWidget(new design::SymbolView(QStringLiteral("arrow.down.doc"), 14, AppTheme::textSecondary));
    rows->addWidget(memoRow(fileSymbol, leadWidth, QStringLiteral("파일 끌어다 놓기"),
                            QStringLiteral("PDF·텍스트·이미지를 창에 놓으면 메모가 돼요."), false));
    // The panel has no margins of its own because the rows bring theirs; the rules between the
    // rows thus reach the outlined edge on both sides.
    return column({pageHeader(QStringLiteral("메모 — 무엇이든 저장해 두기"),
                              QStringLiteral("글, 화면 캡처, 파일이 모두 메모가 돼요. 저장하면 AI가 정리본을 만들어요 — "
                                             "제목·요약·태그를 붙이고, 줄이기보다 숫자·이름·링크까지 살려 옮겨요. "
                                             "원본도 함께 남아요.")),
                   panel(keyColumn, QMargins(0, 0, 0, 0), true),
                   noteText(QStringLiteral("단축키를 눌렀는데 다른 앱이 뜨거나 아무 일도 없으면 다른 앱과 겹친 "
                                           "거예요. 설정 › 전역 단축키에서 바꿀 수 있어요."))},
                  16);
}

QWidget *wikiPage()
{
    auto *memos = column({memoLine(storage::SourceType::note, QStringLiteral("회의 메모")),
                          memoLine(storage::SourceType::screenshot, QStringLiteral("요금표 캡처")),
                          memoLine(storage::SourceType::file, QStringLiteral("계약서.pdf"))},
                         8);
    // The outline is a lambda that calls accentOutline() again each time it is asked. colorOf()
    // would instead keep the value accentOutline() returned while the page was being built.
    auto *wikiCard = new RoundedPanel(10, colorOf(AppTheme::surface),
                                      [] { return AppTheme::accentOutline().current(); });
    auto *cardStack = new QVBoxLayout(wikiCard);
    cardStack->setContentsMargins(12, 10, 12, 10);
    cardStack->setSpacing(4);
    cardStack->addWidget(new OnboardingAccentSymbol(QStringLiteral("books.vertical"), 14), 0, Qt::AlignLeft);
    cardStack->addWidget(lineText(QStringLiteral("프로젝트 A"), 13.5, AppTheme::emphasisWeight, AppTheme::textPrimary));
    // The 3 in this text is fixed and has to agree with the number of memoLine() rows on the left.
    cardStack->addWidget(lineText(QStringLiteral("위키 · 메모 3개 종합"), 11, QFont::Normal, AppTheme::textTertiary));

    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(14);
    // The memos and the card share the width left by the arrow, and all three are centred
    // vertically, so the arrow stays at mid-height when the two sides differ in height.
    line->addWidget(memos, 1, Qt::AlignVCenter);
    line->addWidget(new design::SymbolView(QStringLiteral("arrow.right"), 12, AppTheme::textTertiary), 0,
                    Qt::AlignVCenter);
    line->addWidget(wikiCard, 1, Qt::AlignVCenter);

    return column({pageHeader(QStringLiteral("위키 — 모은 메모를 한 편의 문서로"),
                              QStringLiteral("메모 목록에서 ‘선택’으로 메모를 고르고 ‘위키에 정리’를 누르면, 내용이 "
                                             "가까운 위키를 찾아 제안하거나 새 위키를 권해요. 목적지를 확인하면 AI가 "
                                             "메모들을 한 편으로 합쳐 써요. 메모는 그대로 남아요.")),
                   panel(row, QMargins(14, 14, 14, 14)),
                   column({bulletRow(QStringLiteral("직접 고친 위키는 새 메모를 정리해도 저절로 덮어쓰지 않아요.")),
                           bulletRow(QStringLiteral("갱신 이력이 남아 이전 버전으로 되돌릴 수 있어요.")),
                           bulletRow(QStringLiteral("관련 있는 위키끼리는 이어져서 관계도로 볼 수 있어요."))},
                          4)},
                  16);
}

QWidget *chatPage()
{
    auto *bubble = new RoundedPanel(12, liveAccentSoftFill());
    auto *bubbleStack = new QVBoxLayout(bubble);
    bubbleStack->setContentsMargins(11, 7, 11, 7);
    bubbleStack->addWidget(wrappedText(QStringLiteral("지난주 회의에서 정한 출시일이 언제였지?"), 12.5,
                                       QFont::Normal, AppTheme::textPrimary, 18));
    auto *question = new QWidget;
    auto *questionLine = new QHBoxLayout(question);
    questionLine->setContentsMargins(0, 0, 0, 0);
    // The spacing keeps at least 40 points free on the left, and the stretch takes up whatever
    // else is left over, which pushes the bubble to the right edge. A long question therefore
    // wraps before it fills the row.
    questionLine->addSpacing(40);
    questionLine->addStretch(1);
    questionLine->addWidget(bubble);

    auto *chips = new QWidget;
    auto *chipLine = new QHBoxLayout(chips);
    chipLine->setContentsMargins(0, 0, 0, 0);
    chipLine->setSpacing(6);
    chipLine->addWidget(referenceChip(true, QStringLiteral("프로젝트 A")));
    chipLine->addWidget(referenceChip(false, QStringLiteral("회의 메모")));
    // The trailing stretch keeps both chips at their own width, packed to the left.
    chipLine->addStretch(1);

    auto *answer = column({wrappedText(QStringLiteral("10월 14일로 정했어요. 디자인 검수가 끝나면 확정한다는 조건이 "
                                                      "붙었어요."),
                                       12.5, QFont::Normal, AppTheme::textPrimary, 19.375),
                           lineText(QStringLiteral("근거"), 11, AppTheme::labelWeight, AppTheme::textTertiary),
                           chips},
                          6);

    auto *hints = new QWidget;
    auto *hintLine = new QHBoxLayout(hints);
    hintLine->setContentsMargins(0, 0, 0, 0);
    hintLine->setSpacing(16);
    // The keycap and the label come from the same catalogue entry, so the hint cannot name one
    // action and show the keys of another.
    const app::ShortcutCatalogue::Entry &newChat = app::ShortcutCatalogue::newChat();
    const app::ShortcutCatalogue::Entry &quickFind = app::ShortcutCatalogue::quickFind();
    hintLine->addWidget(shortcutHint(newChat, newChat.label));
    hintLine->addWidget(shortcutHint(quickFind, quickFind.label + QStringLiteral(" · 제목으로 메모·위키 열기")));
    hintLine->addStretch(1);

    // Only the question and the answer are inside the panel; the shortcut hints stand below it, as
    // they are about the program and not part of the sample conversation.
    return column({pageHeader(QStringLiteral("대화 — 내 기록에 물어보기"),
                              QStringLiteral("질문하면 이 컴퓨터 안에서 메모와 위키를 먼저 찾고, 찾은 대목을 바탕으로 AI가 "
                                             "답해요. 답 아래 ‘근거’에 쓰인 위키·메모가 붙고, 누르면 내용을 펼쳐 볼 수 "
                                             "있어요. 기록에 맞는 것이 없으면 근거 없이 일반 지식으로 답해요.")),
                   panel(column({question, answer}, 12), QMargins(14, 14, 14, 14)), hints},
                  16);
}

} // namespace quorlin::ui::onboarding
