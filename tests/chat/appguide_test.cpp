#include "chat/appguide.h"

#include "support/casenames.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace quorlin::chat {
namespace {

struct DecisionCase {
    const char *name;
    const char16_t *question;
    AppGuideDecision expected;
    friend void PrintTo(const DecisionCase &c, std::ostream *out) { *out << c.name; }
};

class AppGuideDecisionTable : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(AppGuideDecisionTable, DecidesFromTheQuestion)
{
    const DecisionCase &c = GetParam();
    EXPECT_EQ(AppGuide::decision(QString::fromUtf16(c.question)), c.expected);
}

using enum AppGuideDecision;

INSTANTIATE_TEST_SUITE_P(
    Questions, AppGuideDecisionTable,
    ::testing::Values(
        DecisionCase{"WhoAreYouUpperCase", u"Who are you?", guideOnly},
        DecisionCase{"WhatAreYouAnywhere", u"so what are you doing with my notes", guideOnly},
        DecisionCase{"KoreanIdentity", u"너는 누구야", guideOnly},
        DecisionCase{"SelfIntroduction", u"자기 소개 좀 해 줘", guideOnly},
        DecisionCase{"AppNameWhat", u"쿼린은 뭐야", guideOnly},
        DecisionCase{"WhatCanIDoWithThisApp", u"이 앱으로 뭘 할 수 있어", guideOnly},
        DecisionCase{"LatinNameLowerCased", u"QUORLIN 기능 알려줘", guideOnly},
        DecisionCase{"WhatKindOfApp", u"무슨 앱이야?", guideOnly},
        DecisionCase{"HowToShort", u"사용법", guideOnly},
        DecisionCase{"HowToTrimmedFirst", u"  \n사용법\t ", guideOnly},
        DecisionCase{"HowToAtTwelveCharacters", u"도움말 좀 보여줄래요?", guideOnly},
        DecisionCase{"HowToAtThirteenCharacters", u"도움말 좀 보여줄래요??", none},
        // Two family emoji are 22 UTF-16 units but two characters: still a short question.
        DecisionCase{"HowToCountsGraphemes", u"도움말 👨‍👩‍👧‍👦👨‍👩‍👧‍👦", guideOnly},
        // Twelve characters: two whole flags after the boy, not a half flag on each side.
        DecisionCase{"HowToCountsFlagsWhole", u"도움말 👦🇰🇷🇰🇷 보여줘?", guideOnly},
        DecisionCase{"HowToOnlyAtTheStart", u"정말 사용법", none},
        DecisionCase{"LongHowToFallsThrough", u"사용법이 궁금한데 빠른 메모는 어떻게 써", besideSources},
        DecisionCase{"LongHowToWithoutFeature", u"사용법 좀 아주 자세히 알려줄 수 있을까요", none},
        DecisionCase{"QuickMemoShortcut", u"빠른 메모 단축키 뭐야", besideSources},
        DecisionCase{"ScreenshotHow", u"스크린샷 찍는 방법", besideSources},
        DecisionCase{"FeatureWordAlone", u"위키", none},
        DecisionCase{"FeatureWordsNeedOrder", u"어떻게 위키", none},
        DecisionCase{"UnicodeSpaces", u"빠른\u3000메모\u00a0어떻게\u2003써", besideSources},
        DecisionCase{"UnicodeSpaceInEnglish", u"who\u00a0are\u2009you", guideOnly},
        DecisionCase{"OrdinaryQuestion", u"지난주 회의에서 정한 일정 알려줘", none},
        DecisionCase{"Blank", u"", none},
        DecisionCase{"WhiteSpaceOnly", u" \t\n\u3000 ", none},
        DecisionCase{"PunctuationOnly", u"?!…·—", none},
        DecisionCase{"EmojiOnly", u"🙂👍🏽🇰🇷", none}),
    quorlin::test::CaseNames());

TEST(AppGuideDecision, VeryLongQuestionsAreDecided)
{
    // Many feature words without a second word group make the feature pattern backtrack the
    // most; the question must still be decided.
    const QString features = QStringLiteral("위키 ").repeated(2500);
    EXPECT_EQ(AppGuide::decision(features), AppGuideDecision::none);
    EXPECT_EQ(AppGuide::decision(features + QStringLiteral("방법")),
              AppGuideDecision::besideSources);
    EXPECT_EQ(AppGuide::decision(QStringLiteral("사용법") + QStringLiteral("a").repeated(10000)),
              AppGuideDecision::none);
    EXPECT_EQ(AppGuide::decision(QStringLiteral("?").repeated(10000)), AppGuideDecision::none);
}

TEST(AppGuideShortcuts, ShowAssignedKeysTheLinuxWay)
{
    const AppGuideShortcutTexts defaults =
        AppGuide::shortcutTexts([](const platform::GlobalShortcutName &name) {
            return name.defaultKeys;
        });
    EXPECT_EQ(defaults.screenCapture, QStringLiteral("Alt+Shift+C"));
    EXPECT_EQ(defaults.quickMemo, QStringLiteral("Alt+Shift+M"));
    EXPECT_EQ(defaults.openWindow, QStringLiteral("단축키 없음"));

    // The user's own assignments replace the defaults, and a cleared one has no key.
    const AppGuideShortcutTexts assigned =
        AppGuide::shortcutTexts([](const platform::GlobalShortcutName &name) {
            if (name.name == platform::shortcuts::openMemory().name)
                return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K);
            if (name.name == platform::shortcuts::rememberContext().name)
                return QKeySequence();
            return name.defaultKeys;
        });
    EXPECT_EQ(assigned.screenCapture, QStringLiteral("단축키 없음"));
    EXPECT_EQ(assigned.quickMemo, QStringLiteral("Alt+Shift+M"));
    EXPECT_EQ(assigned.openWindow, QStringLiteral("Ctrl+Alt+K"));

    const AppGuideShortcutTexts noService = AppGuide::shortcutTexts({});
    EXPECT_EQ(noService.screenCapture, QStringLiteral("단축키 없음"));
}

QStringList headingsOf(const QString &text)
{
    QStringList headings;
    const QRegularExpression heading(QStringLiteral("^\\[.+\\]$"),
                                     QRegularExpression::MultilineOption);
    for (auto it = heading.globalMatch(text); it.hasNext();)
        headings << it.next().captured(0);
    return headings;
}

TEST(AppGuideText, HasTheFixedOpeningAndSectionsInOrder)
{
    const QString text = AppGuide::text(QStringLiteral("Alt+Shift+C"),
                                        QStringLiteral("Alt+Shift+M"), QStringLiteral("단축키 없음"));

    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "ABOUT QUORLIN — the app you are part of. When describing the app, use ONLY the facts "
        "below. Never invent features, prices, or numbers. If asked about something not listed, "
        "say you are not sure it exists rather than guessing.\n\n"
        "How to answer questions about the app: be warm and brief.")));

    const QStringList expected{
        QStringLiteral("[무엇인가]"),      QStringLiteral("[저장하기]"),
        QStringLiteral("[정리]"),          QStringLiteral("[위키]"),
        QStringLiteral("[묻기 — 이 대화]"), QStringLiteral("[찾기와 화면]"),
        QStringLiteral("[자료는 어디에]"),  QStringLiteral("[말하지 말 것 — 없는 기능]")};
    EXPECT_EQ(headingsOf(text), expected);
    for (const QString &heading : expected)
        EXPECT_TRUE(text.contains(QStringLiteral("\n\n") + heading + QLatin1Char('\n')))
            << heading.toStdString();

    EXPECT_TRUE(text.contains(QStringLiteral("[무엇인가]\nQuorlin(쿼린)는 Linux 앱이다.")));
    // The guide ends with the last section, without a trailing line break.
    const qsizetype lastSection = text.indexOf(expected.last());
    EXPECT_FALSE(text.mid(lastSection).contains(QStringLiteral("\n\n")));
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
}

TEST(AppGuideText, PlacesTheShortcutTextsInTheSavingSection)
{
    const QString text = AppGuide::text(QStringLiteral("Alt+Shift+C"),
                                        QStringLiteral("Ctrl+Alt+M"), QStringLiteral("단축키 없음"));

    EXPECT_TRUE(text.contains(QStringLiteral(
        "[저장하기]\n- 화면 캡처: Alt+Shift+C — 끌어서 영역을 고른다(Space 를 누르면 창 단위). "
        "앱 이름과 창 제목이 함께 적힌다.\n- 빠른 메모: Ctrl+Alt+M — ")));
    // With openMemory unassigned the saving section ends on the open-window line.
    EXPECT_TRUE(text.contains(QStringLiteral("\n- Quorlin 창 열기: 단축키 없음\n\n[정리]\n")));
}

TEST(AppGuideText, DescribesTheLinuxApplication)
{
    const QString text = AppGuide::text(QStringLiteral("Alt+Shift+C"),
                                        QStringLiteral("Alt+Shift+M"), QStringLiteral("Ctrl+Alt+K"));
    for (const char *macWord : {"macOS", "Mac", "Apple", "Finder", "⌘", "⌥", "⇧"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(macWord))) << macWord;
    for (const char *linuxFact : {"Ctrl+Shift+N", "Ctrl+K", "Ctrl+/", "Ctrl+G", "Ctrl+3",
                                  "파일 관리자", "Linux"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(linuxFact))) << linuxFact;
}

// Linux gives no general way to read the address of the page a selection came from, so the
// guide must not promise one.
TEST(AppGuideText, PromisesNoPageAddressForQuotedSelections)
{
    const QString text = AppGuide::text(QStringLiteral("Alt+Shift+C"),
                                        QStringLiteral("Alt+Shift+M"), QStringLiteral("단축키 없음"));
    EXPECT_TRUE(text.contains(QStringLiteral("미리 다른 앱에서 선택해 둔 글은 인용으로 들어간다.")));
    EXPECT_FALSE(text.contains(QStringLiteral("페이지 주소")));
}

} // namespace
} // namespace quorlin::chat
