// The pages of data, permissions and ready, and the choice of a page by step.
#include "services/authcontroller.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/design/painted/symbolview.h"
#include "ui/onboarding/onboardingflow.h"
#include "ui/onboarding/onboardingpages.h"
#include "ui/onboarding/onboardingparts.h"
#include "ui/onboarding/onboardingpermissionrows.h"
#include "ui/settings/signincard.h"

#include <QDir>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorlin::ui::onboarding {

using design::AppTheme;

// Turns the data folder into a short, unbreakable path and sets it into the lead sentence. The
// order matters: the home folder is shortened first, then the length is checked, and the word
// joiners go in last so that they neither count towards the length nor end up inside the split
// parts.
QString dataLead(const QString &dataRoot)
{
    // The folder as the user would type it: under the home folder, written from "~".
    QString shown = QDir::cleanPath(dataRoot);
    // Both paths are cleaned so that a trailing or doubled slash can't spoil the plain text
    // comparison. The slash added to the prefix keeps /home/user2 from being taken for a folder
    // inside /home/user.
    const QString home = QDir::cleanPath(QDir::homePath());
    if (shown == home)
        shown = QStringLiteral("~");
    else if (shown.startsWith(home + QLatin1Char('/')))
        shown = QStringLiteral("~") + shown.mid(home.size());
    // A long path keeps its start and its last folders, the middle elided, so it fits a line.
    QStringList parts = shown.split(QLatin1Char('/'));
    // The first pass swaps the second part for "…", and each later pass drops the part after it.
    // With a limit that is still exceeded, ~/a/b/c/d becomes ~/…/b/c/d, then ~/…/c/d, then ~/…/d.
    // There it stops, since three parts are left, so a very long last folder can still exceed the
    // limit. An absolute path has an empty first part and so keeps its leading slash.
    while (shown.size() > longestShownPath && parts.size() > 3) {
        parts.removeAt(parts.at(1) == QStringLiteral("…") ? 2 : 1);
        if (parts.at(1) != QStringLiteral("…"))
            parts.insert(1, QStringLiteral("…"));
        // The loop condition measures the joined text, so it has to be rebuilt after each removal.
        shown = parts.join(QLatin1Char('/'));
    }
    // Word joiners after its slashes keep the path whole on one line: the text would break
    // after any "/", leaving "/srv/" at one line's end and "notes/Quorlin" on the next.
    shown.replace(QLatin1Char('/'), QStringLiteral("/\u2060"));
    return QStringLiteral("메모·정리본·위키·대화는 모두 이 컴퓨터 안에 저장돼요. 정리본·위키·캡처 이미지는 ")
        + shown
        + QStringLiteral(" 폴더에서 파일로 열어 볼 수 있어요. 메모와 위키를 찾는 일도 이 컴퓨터 안에서 해요.");
}

QString readyLead(const std::optional<QString> &email)
{
    const QString rest = QStringLiteral("로그인했어요. 바로 질문해 보세요.");
    // Without an email the account prefix is dropped, and the rest still reads as a whole
    // sentence.
    return email ? *email + QStringLiteral(" 계정으로 ") + rest : rest;
}

// The hint about reopening appears in one case only: the permission was requested and is still not
// granted. It is the same text for both permissions; in the other cases the row states its own
// purpose.
QString permissionCaption(bool accessibility, bool granted, bool requested)
{
    const QString purpose = accessibility ? QStringLiteral("선택한 텍스트를 메모에 인용으로 넣어요.")
                                          : QStringLiteral("화면을 캡처해 메모로 남겨요.");
    // X11 has no follow-up question about the capture method, so a granted row only says what
    // the permission is for.
    if (granted || !requested)
        return purpose;
    return QStringLiteral("설정에서 켰는데 그대로라면, 다시 열어야 적용돼요. 다시 열면 이 화면으로 돌아와요.");
}

namespace {

// The row is returned without a parent, so the layout it is placed in has to take ownership.
QWidget *dataRow(const QString &symbol, const QString &title, const QString &detail)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto *symbolColumn = new QWidget;
    // The fixed width makes the titles of all rows start at the same x, however wide each symbol
    // is.
    symbolColumn->setFixedWidth(18);
    auto *symbolStack = new QVBoxLayout(symbolColumn);
    symbolStack->setContentsMargins(0, 1, 0, 0);
    symbolStack->addWidget(new design::SymbolView(symbol, 13, {AppTheme::accent(), AppTheme::accent()}), 0,
                           Qt::AlignHCenter | Qt::AlignTop);
    symbolStack->addStretch();
    line->addWidget(symbolColumn, 0, Qt::AlignTop);
    line->addWidget(column({lineText(title, 12.5, AppTheme::emphasisWeight, AppTheme::textPrimary),
                            wrappedText(detail, 11, QFont::Normal, AppTheme::textSecondary, 17.05)},
                           2),
                    1, Qt::AlignTop);
    return row;
}

} // namespace

QWidget *dataPage(const PageContext &context)
{
    auto *rows = column({lineText(QStringLiteral("AI 모델로 보내는 것"), 11, AppTheme::emphasisWeight, AppTheme::textTertiary),
                         dataRow(QStringLiteral("square.stack"), QStringLiteral("정리본을 만들 때"),
                                 QStringLiteral("메모 글과 가져온 파일 내용, 캡처한 이미지와 이 컴퓨터가 그 이미지에서 읽은 "
                                                "글자, 앱·창 이름과 웹 주소 같은 출처 정보")),
                         dataRow(QStringLiteral("books.vertical"), QStringLiteral("위키를 쓸 때"),
                                 QStringLiteral("고른 메모들의 정리본과 지금 위키 내용")),
                         dataRow(QStringLiteral("bubble.left"), QStringLiteral("질문할 때"),
                                 QStringLiteral("질문과 최근 대화, 찾아낸 메모·위키 대목, 붙인 파일"))},
                        10);
    // The rows sit in a panel with a layout of its own, so its padding is independent of the
    // page's spacing of 16.
    auto *panel = new RoundedPanel(11, colorOf(AppTheme::raisedSurface));
    auto *panelStack = new QVBoxLayout(panel);
    panelStack->setContentsMargins(14, 12, 14, 14);
    panelStack->addWidget(rows);
    return column({pageHeader(QStringLiteral("내 메모는 어디에 있나요"), dataLead(context.dataRoot)), panel,
                   noteText(QStringLiteral("Quorlin 계정으로 쓰면 Quorlin 서버를 거쳐 OpenAI로 가요. 서버는 요청을 "
                                           "OpenAI에 넘기고 사용량(토큰 수)을 기록해요. 설정 › AI에 내 OpenAI API 키를 "
                                           "넣으면 서버를 거치지 않고 OpenAI로 바로 가요."))},
                  16);
}

// The rows get the flow's own permissions model, the one its polling refreshes, so the context
// must carry a flow here.
QWidget *permissionsPage(const PageContext &context)
{
    return column({pageHeader(QStringLiteral("두 가지 권한이 필요해요"),
                              QStringLiteral("선택한 텍스트를 인용으로 가져오고, 화면을 캡처하기 위해서예요. 나중에 "
                                             "설정에서 바꿀 수 있어요. X11에서는 따로 허용할 것이 없어 둘 다 "
                                             "허용됨으로 보여요.")),
                   new OnboardingPermissionRows(context.flow->permissions(), context.relaunch)},
                  20);
}

// The sign-in state is read once, while the page is built, and nothing in this function follows
// later changes. To replace the sign-in card with the ready tile, the caller has to build the page
// again.
QWidget *readyPage(const PageContext &context)
{
    services::AuthController &auth = context.flow->auth();
    const services::AuthController::State state = auth.state();
    if (state.isSignedIn()) {
        auto *tile = new RoundedPanel(16, colorOf(AppTheme::subtleFill));
        tile->setFixedSize(72, 72);
        auto *tileStack = new QVBoxLayout(tile);
        tileStack->setContentsMargins(0, 0, 0, 0);
        tileStack->addWidget(new design::SymbolView(QStringLiteral("checkmark.circle.fill"), 40,
                                                    {AppTheme::success, AppTheme::success}),
                             0, Qt::AlignCenter);
        auto *page = column({pageHeader(QStringLiteral("준비됐어요"), readyLead(state.email)), tile}, 20);
        // A layout centres a fixed-size widget in a wider cell unless told otherwise, so the tile
        // is aligned left, under the header. The cast relies on column() using a QVBoxLayout; any
        // other layout would give null here.
        qobject_cast<QVBoxLayout *>(page->layout())->setAlignment(tile, Qt::AlignLeft);
        return page;
    }
    auto *page = column({pageHeader(QStringLiteral("구글 계정으로 시작하세요"),
                                    QStringLiteral("무료로 시작할 수 있어요. 내 OpenAI 키를 쓰려면 로그인한 뒤 설정 › AI에서 "
                                                   "넣어요.")),
                         new settings::SignInCard(auth, true),
                         noteText(QStringLiteral("메모·정리본·위키는 이 컴퓨터 안에 저장되고, 정리본·위키를 만들거나 질문에 "
                                                 "답할 때 그 내용이 Quorlin 서버를 거쳐 OpenAI로 보내져요(내 OpenAI 키를 "
                                                 "넣었다면 OpenAI로 바로). 한 번 로그인하면 오프라인에서도 저장·검색은 그대로 "
                                                 "동작해요."))},
                        16);
    // The stretch takes up the spare height, so the header, card and note stay together at the
    // top.
    qobject_cast<QVBoxLayout *>(page->layout())->addStretch(1);
    return page;
}

QWidget *pageFor(OnboardingStep step, const PageContext &context)
{
    // There is no default label, so a compiler that checks enum switches can report a step added
    // without a page.
    switch (step) {
    case OnboardingStep::welcome: return welcomePage();
    case OnboardingStep::memo: return memoPage();
    case OnboardingStep::wiki: return wikiPage();
    case OnboardingStep::chat: return chatPage();
    case OnboardingStep::data: return dataPage(context);
    case OnboardingStep::permissions: return permissionsPage(context);
    case OnboardingStep::ready: return readyPage(context);
    }
    // Reached only by a value that matches none of the cases, so that the function returns a page
    // then too.
    return welcomePage();
}

} // namespace quorlin::ui::onboarding
