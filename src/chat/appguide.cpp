/*
 * Decides whether a question is about the application and supplies the text from which the
 * assistant answers it. decision() sorts the question with four regular expressions and reads no
 * shortcut. text() writes three ready shortcut texts into a fixed guide, so the caller first gets
 * them from shortcutTexts() on the GUI thread and may then build the guide on another one. Between
 * calls only the compiled patterns and one constant string are kept, both created on first use and
 * not changed afterwards.
 */
#include "chat/appguide.h"

#include "platform/graphemes.h"
#include "platform/keydisplay.h"
#include "platform/threading.h"

#include <QRegularExpression>
#include <QStringList>

namespace quorlin::chat {

namespace {

// Longest question, in user-perceived characters, that the how-to pattern may decide alone:
// a bare "사용법" is about the application, a longer sentence starting the same way may not be.
constexpr int kShortQuestionLimit = 12;

// Filled by position in patterns(). All four fields have the same type, so swapping two of them
// still compiles and silently changes what decision() returns.
struct GuidePatterns {
    QRegularExpression identity;
    QRegularExpression application;
    // Anchored at the start of the question, unlike the other three, which may match anywhere in
    // it.
    QRegularExpression howTo;
    // Needs a feature name and, after it, a how-to word. "단축키 뭐야" matches, but a bare "단축키" does
    // not: the word is in both lists, yet one occurrence cannot serve as both.
    QRegularExpression feature;
};

QRegularExpression compiled(const QString &pattern)
{
    // Case-sensitive on purpose: the question is lower-cased first. Unicode properties make
    // "\s" match every Unicode white space, as typed Korean text may carry.
    QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    // Checked in debug builds only. In a release build an invalid pattern would simply never
    // match, and decision() would move on to its next test without a sign of trouble.
    Q_ASSERT(expression.isValid());
    // Compiles the pattern now, so the cost falls on the first call of patterns() and not on a
    // later match.
    expression.optimize();
    return expression;
}

// Latin letters in the patterns must be lower case, because they are matched against a lower-cased
// question. The \s* between words accepts both "빠른메모" and "빠른 메모". In the last pattern [\s\S]*
// also crosses line breaks, which a plain dot would not do by default.
const GuidePatterns &patterns()
{
    // A function-local static: compiled once, on first use, safely from any thread.
    static const GuidePatterns shared{
        compiled(QStringLiteral(
            R"((너|넌|니가|네가|당신|그쪽)\s*(은|는|이|가)?\s*(누구|뭐|무엇|뭔데|정체)|자기\s*소개|who\s+are\s+you|what\s+are\s+you)")),
        compiled(QStringLiteral(
            R"((quorlin|쿼린|쿼얼린|이\s*앱|이\s*어플|이\s*프로그램|이\s*서비스)\s*(은|는|이|가|을|를)?\s*(뭐|무엇|뭔|어떤|어떻게|무슨|정체)|(quorlin|쿼린|쿼얼린|이\s*앱|이\s*어플|이\s*프로그램)\s*(의)?\s*(기능|사용\s*법|사용\s*방법|쓰는\s*법|소개|설명)|(quorlin|쿼린|쿼얼린|이\s*앱|이\s*어플)\s*(으로|로)\s*(뭘|뭐|무엇을|무엇)\s*할|(뭐\s*하는|무슨|어떤)\s*(앱|어플|프로그램))")),
        compiled(QStringLiteral(
            R"(^(사용\s*(법|방법)|쓰는\s*(법|방법)|도움말|어떻게\s*(써|쓰|사용)|뭘\s*할\s*수|뭐\s*할\s*수|할\s*수\s*있는\s*(게|것|일)))")),
        compiled(QStringLiteral(
            R"((빠른\s*메모|새\s*메모|스크린샷|화면\s*캡처|캡처|위키|정리본|단축키|관계도|빠른\s*찾기|미리\s*보기|서식)[\s\S]*(어떻게|방법|하는\s*법|만들|만드는|쓰는|켜|끄|여는|열어|열려|바꾸|단축키|뭐야|뭐예요|뭔가요|뭐지))")),
    };
    return shared;
}

// True when text has at most limit grapheme clusters; stops counting past the limit, so a very
// long question costs no more than a short one.
bool hasAtMostCharacters(const QString &text, int limit)
{
    // Both sides are in QChar units, so they are equal only when the first limit clusters reach
    // the end of the text. With 13 Hangul syllables and a limit of 12, the prefix is 12 units,
    // size() is 13 and the result is false.
    return platform::graphemePrefixLength(text, limit) == text.size();
}

const QString &noShortcutText()
{
    static const QString text = QStringLiteral("단축키 없음");
    return text;
}

} // namespace

// The first test that hits decides. "사용법" is 3 characters long and matches howTo, so it is
// guideOnly. "빠른 메모 어떻게 써?" does not begin with a how-to phrase, but feature finds "빠른 메모"
// followed by "어떻게", so it is besideSources.
AppGuideDecision AppGuide::decision(const QString &question)
{
    // Both steps are needed: "  Who are you?" matches identity only in lower case, and a leading
    // space would defeat the anchor of howTo and count towards the length limit.
    const QString prepared = question.toLower().trimmed();
    if (prepared.isEmpty())
        return AppGuideDecision::none;

    const GuidePatterns &p = patterns();
    // No length limit applies here, so a long question that matches either pattern also goes
    // without retrieval.
    if (p.identity.match(prepared).hasMatch() || p.application.match(prepared).hasMatch())
        return AppGuideDecision::guideOnly;
    // A longer question that starts with a how-to phrase is not settled here; it still gets the
    // feature test below.
    if (hasAtMostCharacters(prepared, kShortQuestionLimit) && p.howTo.match(prepared).hasMatch())
        return AppGuideDecision::guideOnly;
    if (p.feature.match(prepared).hasMatch())
        return AppGuideDecision::besideSources;
    return AppGuideDecision::none;
}

QString AppGuide::shortcutText(const QKeySequence &keys)
{
    // Written as every screen writes it, whatever translations the application has loaded.
    return keys.isEmpty() ? noShortcutText() : platform::keydisplay::display(keys);
}

AppGuideShortcutTexts AppGuide::shortcutTexts(const AssignedShortcutKeys &assignedKeys)
{
    Q_ASSERT(isGuiThread());
    namespace names = platform::shortcuts;
    const auto textOf = [&](const platform::GlobalShortcutName &name) {
        // Calling an empty std::function would throw, so a missing assignedKeys counts as no keys,
        // and all three texts become "단축키 없음".
        return shortcutText(assignedKeys ? assignedKeys(name) : QKeySequence());
    };
    // The order must follow the fields of AppGuideShortcutTexts. They are all strings, so a swap
    // would compile and the guide would name the wrong keys.
    return {textOf(names::rememberContext()), textOf(names::quickMemory()),
            textOf(names::openMemory())};
}

// The arguments go in verbatim, so a missing shortcut reads "- 화면 캡처: 단축키 없음 — …". Only the [저장하기]
// paragraph depends on them; other keys, such as Ctrl+K, are literals that have to be edited here
// when they change.
QString AppGuide::text(const QString &screenCaptureText, const QString &quickMemoText,
                       const QString &openWindowText)
{
    // The first paragraph limits the model to the facts below it, so a feature left out of this
    // list is answered as uncertain. chatUserText() refers to the guide by the words ABOUT
    // QUORLIN, so that heading and the prompt text there must change together.
    const QStringList paragraphs{
        QStringLiteral(
            "ABOUT QUORLIN — the app you are part of. When describing the app, use ONLY the facts "
            "below. Never invent features, prices, or numbers. If asked about something not "
            "listed, say you are not sure it exists rather than guessing."),

        QStringLiteral(
            "How to answer questions about the app: be warm and brief. For questions like "
            "\"who are you?\" or \"what is this app?\", give a one-sentence summary, then three "
            "to five short bullets of what the user can do, then one concrete thing to try right "
            "now, with its shortcut. For \"how do I ...?\" questions, give that one thing as "
            "steps. Always answer in the user's language."),

        QStringLiteral(
            "[무엇인가]\n"
            "Quorlin(쿼린)는 Linux 앱이다. 사용자가 스쳐 본 것을 단축키 한 번으로 저장하면 AI가 "
            "읽기 좋은 정리본으로 만들어 두고, 사용자가 고른 메모는 주제별 위키로 엮는다. 나중에 "
            "물으면 모아 둔 것에서 근거와 함께 답한다. 이 대화에서 답하는 어시스턴트가 바로 너다. "
            "Quorlin 이라는 이름은 묻는 것(query)과 모아 둔 것을 잇는다(link)는 뜻에서 왔다."),

        QStringLiteral("[저장하기]\n- 화면 캡처: ") + screenCaptureText
            + QStringLiteral(
                " — 끌어서 영역을 고른다(Space 를 누르면 창 단위). 앱 이름과 창 제목이 함께 "
                "적힌다.\n- 빠른 메모: ")
            + quickMemoText
            + QStringLiteral(
                " — 어느 앱 위에서나 작은 메모 창이 열린다. 미리 다른 앱에서 선택해 둔 글은 "
                "인용으로 들어간다. 서식 없는 일반 텍스트다.\n"
                "- 새 메모: 앱 안에서 Ctrl+Shift+N 을 누르면 새 탭에 열린다. 위의 서식 막대로 "
                "제목, 굵게, 기울임, 취소선, 목록, 체크리스트, 인용을 넣고, 줄 첫머리에 \"- \", "
                "\"1. \", \"[] \", \"# \" 을 쳐도 서식이 된다.\n"
                "- 파일: PDF, 텍스트, 마크다운, 이미지 파일을 창에 끌어다 놓는다.\n"
                "- Quorlin 창 열기: ")
            + openWindowText,

        QStringLiteral(
            "[정리]\n"
            "- 저장한 항목마다 AI가 제목, 요약, 태그와 정리본을 쓴다. 숫자, 이름, 링크는 줄이지 "
            "않고 살리며, 캡처한 원본도 그대로 남는다.\n"
            "- 직접 쓴 메모는 그 자리에서 고치고 저절로 저장되며, 입력을 멈추면 정리본이 다시 "
            "쓰인다.\n"
            "- 정리본의 문장은 손으로 고칠 수 있고, 이전 버전은 기록에서 되살릴 수 있다."),

        QStringLiteral(
            "[위키]\n"
            "- 메모 목록에서 \"선택\"으로 여러 메모를 고르고 \"위키에 정리\"를 누르면 주제별 "
            "페이지로 엮인다. 고른 메모만 위키가 된다.\n"
            "- 가까운 주제의 위키는 저절로 이어지고, 카드, 목록, 관계도로 볼 수 있다.\n"
            "- 위키는 폴더로 묶을 수 있다.\n"
            "- 손으로 고친 위키는 자동 재정리가 덮어쓰지 않는다."),

        QStringLiteral(
            "[묻기 — 이 대화]\n"
            "- 질문하면 정확한 낱말이 없어도 뜻으로 메모와 위키를 찾고, 답의 근거가 된 메모와 "
            "위키를 답 아래에 보여 준다.\n"
            "- \"오늘\", \"지난주\" 같은 말을 넣으면 날짜로 걸러 찾는다.\n"
            "- 이어서 묻는 질문도 된다.\n"
            "- 모아 둔 것에 답이 없으면 그렇다고 말하고 일반 지식으로 답한다.\n"
            "- 대화에 파일을 끌어다 놓고 그 파일에 대해 물을 수 있다."),

        QStringLiteral(
            "[찾기와 화면]\n"
            "- Ctrl+K 빠른 찾기: 메모, 위키, 대화를 찾는다(제목, 메모는 본문까지). Ctrl+N 새 "
            "대화, Ctrl+/ 모든 단축키.\n"
            "- 메모 목록 위의 검색창(Ctrl+F)은 제목, 본문, 정리본 요약, 스크린샷 글자로 목록을 "
            "좁히고, 뜻이 가까운 메모는 아래에 따로 보여 준다.\n"
            "- 보고 있는 화면(메모, 위키, 대화)에서 Ctrl+F 를 누르면 찾기 막대가 열려 찾은 곳을 "
            "표시하고, Ctrl+G 로 다음 곳으로 간다.\n"
            "- 사이드바의 대화, 메모, 위키 탭(Ctrl+1, Ctrl+2, Ctrl+3)으로 영역을 바꾼다. "
            "사이드바 검색창은 지금 탭을 거르고, Ctrl+K 는 전체를 찾는다.\n"
            "- 메모 탭은 폴더와 그 안의 메모를 깊이 제한 없는 트리로 보여 주고, 폴더 밖의 메모는 "
            "폴더 아래에 이어진다. 메모는 끌어다 놓거나 오른쪽 클릭 메뉴의 \"폴더로 옮기기\"로 "
            "폴더에 옮긴다. 폴더는 ~/Documents/Quorlin/notes 아래의 실제 폴더라서 파일 관리자에서 "
            "옮기거나 이름을 바꿔도 앱이 따라간다. 폴더를 지우면 그 안의 메모는 한 단계 위 "
            "폴더로 옮겨진다. 트리에서 ↑↓ 로 메모를 차례로 넘긴다.\n"
            "- 메모 제목은 사이드바 줄을 두 번 클릭하거나, F2 를 누르거나, 메모 위의 제목을 "
            "클릭해 바꾼다.\n"
            "- 전체 메모 화면에서 정렬하고, 날짜로 거르고, 여러 개를 골라 옮기거나 지우거나 "
            "위키로 정리한다.\n"
            "- 탭, 새 창, 화면 나누기를 쓸 수 있고, 다시 켜면 창, 탭, 쓰다 만 메모가 돌아온다."),

        QStringLiteral(
            "[자료는 어디에]\n"
            "- 정리본과 위키는 ~/Documents/Quorlin 에 마크다운 파일로 남아 다른 앱에서도 "
            "열린다.\n"
            "- 검색 색인과 스크린샷 글자 읽기(OCR)는 이 컴퓨터에서 돌아간다.\n"
            "- 정리본과 답을 만들 때는 메모 내용과 질문이 클라우드 AI로 보내진다.\n"
            "- 처음 쓸 때 Google 계정으로 로그인해야 한다(이메일 로그인은 없다).\n"
            "- 로그인하면 무료 사용량 안에서 정리본과 답을 쓰거나, 설정 › AI 에 넣은 자신의 "
            "OpenAI 키로 쓴다.\n"
            "- 한 번 로그인한 뒤에는 저장과 검색이 오프라인에서도 된다.\n"
            "- X11 을 쓰는 Linux 데스크톱에서 동작한다."),

        QStringLiteral(
            "[말하지 말 것 — 없는 기능]\n"
            "- 다음 기능은 없으니 있다고 말하지 말 것: 음성 메모, 전체 화면 캡처, 기기 간 동기화, "
            "모바일 앱, 내보내기, 가격이나 한도 수치, 정확도 수치, Wayland 세션 지원.\n"
            "- 모든 자료가 기기 안에만 머문다고 말하지 말 것(저장은 이 컴퓨터에 하지만, 정리본과 "
            "답을 만들 때 내용이 밖으로 나간다)."),
    };
    return paragraphs.join(QStringLiteral("\n\n"));
}

} // namespace quorlin::chat
