/*
 * Builds the account page by throwing its rows away and making them again whenever the sign-in
 * state, the usage or the deletion's progress changes. Signals from the controller and the usage
 * loader lead to rebuild(), which reads their present state instead of taking values from the
 * signal. loadUsage() only starts a load, and its outcome returns through the loader's signals. A
 * deletion runs from confirmDeletion() through deleteAccount() to a completion callback;
 * m_deleting and m_deleteError are kept outside the rows so that they outlast a rebuild in
 * between.
 */
#include "ui/settings/accountsettingssection.h"

#include "platform/delayedcalls.h"
#include "platform/storedchanges.h"
#include "platform/threading.h"
#include "platform/whenfinished.h"
#include "services/accountdeletion.h"
#include "services/authcontroller.h"
#include "services/planusageloader.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/settings/settingsrows.h"
#include "ui/settings/settingstext.h"
#include "ui/settings/signincard.h"
#include "ui/settings/usagebar.h"

#include <QBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace quorlin::ui::settings {

using design::AppTheme;
using services::PlanUsage;

const QString AccountSettingsSection::deleteTitle = QStringLiteral("Quorlin 계정을 삭제할까요?");
const QString AccountSettingsSection::deleteMessage = QStringLiteral(
    "되돌릴 수 없어요. 구독 중이라면 결제는 따로 해지해야 해요. 메모·위키는 이 컴퓨터에 남고, 지우려면 설정 › 저장소에서 따로 지워요.");
const QString AccountSettingsSection::deleteCaption =
    QStringLiteral("서버에 있는 계정·플랜·사용량 기록을 지워요. 이 컴퓨터의 메모는 그대로 남아요.");

namespace {

// No digit grouping, whatever the locale: 1234 stays "1234", where locale.toString() may give
// "1,234".
QString plain(qint64 number) { return QString::number(number); }

} // namespace

QList<AccountSettingsSection::UsageLine> AccountSettingsSection::usageLines(const PlanUsage &usage,
                                                                            const QLocale &locale)
{
    QList<UsageLine> lines;
    const std::optional<double> month = usage.monthFraction();
    const QString tokens = locale.toString(usage.monthTokens);
    // A cost limit wins over a token limit when both are set. With neither, the month counts as
    // unlimited and its line has no fraction, hence no bar.
    if (usage.monthlyCostLimitMicros > 0) {
        // Floored, so 0.999 reads 99 % and 100 % appears only once the limit is reached; 1.3 is
        // capped at 100. A missing fraction reads as 0 % here, while the line itself still carries
        // no fraction.
        const qint64 percent = std::min<qint64>(100, static_cast<qint64>(std::floor(month.value_or(0) * 100)));
        lines.append({QStringLiteral("이번 달"), plain(percent) + QStringLiteral("% 사용"), month});
    } else if (usage.monthlyTokenLimit > 0) {
        lines.append({QStringLiteral("이번 달"),
                      tokens + QStringLiteral(" / ") + locale.toString(usage.monthlyTokenLimit) + QStringLiteral(" 토큰"),
                      month});
    } else {
        lines.append({QStringLiteral("이번 달"), tokens + QStringLiteral(" 토큰 · 무제한"), std::nullopt});
    }
    if (usage.dailyRequestLimit > 0) {
        // The cast makes this a floating-point division: 30 of 40 requests gives 0.75, and 50 of
        // 40 is capped at 1. The limit is above zero in this branch, so the division is defined.
        const double day = std::min(1.0, static_cast<double>(usage.dayRequests) / usage.dailyRequestLimit);
        lines.append({QStringLiteral("오늘"),
                      plain(usage.dayRequests) + QStringLiteral(" / ") + plain(usage.dailyRequestLimit) + QStringLiteral("회"),
                      day});
    } else {
        lines.append({QStringLiteral("오늘"), plain(usage.dayRequests) + QStringLiteral("회 · 무제한"), std::nullopt});
    }
    return lines;
}

design::ThemeColor AccountSettingsSection::barColor(double fraction)
{
    // Tested from the top down: 1.0 also passes the 0.8 test, so the order decides that a full bar
    // is danger and not warning. 0.79 falls through to the accent.
    if (fraction >= 1)
        return AppTheme::danger;
    if (fraction >= 0.8)
        return AppTheme::warning;
    return AppTheme::accent();
}

AccountSettingsSection::AccountSettingsSection(services::AuthController &auth,
                                               services::PlanUsageLoader &planUsage,
                                               services::AccountDeletion &deletion,
                                               platform::DelayedCalls &calls, QWidget *parent)
    : design::QuorlinSettingsSection(QStringLiteral("계정"), {}, parent),
      m_auth(auth),
      m_planUsage(planUsage),
      m_deletion(deletion),
      m_calls(calls)
{
    Q_ASSERT(isGuiThread());
    // The rows are redrawn for the new state first; the load that follows reports through the
    // loader's signals and causes its own rebuilds.
    connect(&m_auth, &services::AuthController::stateChanged, this, [this] {
        rebuild();
        loadUsage();
    });
    connect(&m_auth, &services::AuthController::lastErrorChanged, this, &AccountSettingsSection::rebuild);
    connect(&m_planUsage, &services::PlanUsageLoader::usageChanged, this, &AccountSettingsSection::rebuild);
    connect(&m_planUsage, &services::PlanUsageLoader::loadingUsageChanged, this, &AccountSettingsSection::rebuild);
    connect(&m_planUsage, &services::PlanUsageLoader::usageErrorChanged, this, &AccountSettingsSection::rebuild);
    // Answers and processed memos spend the plan's allowance.
    for (const auto signal : {&platform::StoredChanges::answersCompleted, &platform::StoredChanges::sourcesProcessed}) {
        connect(&platform::StoredChanges::instance(), signal, this, [this] {
            m_calls.callLater(std::chrono::milliseconds(usageReloadDelayMs), this, [this] { loadUsage(); });
        });
    }
    // Shows whatever the loader already holds before newer figures are asked for, so the page has
    // rows from the start.
    rebuild();
    loadUsage();
}

void AccountSettingsSection::loadUsage()
{
    // The loader keeps what it found; the section follows its signals.
    m_planUsage.loadUsage();
}

void AccountSettingsSection::rebuild()
{
    clearRows(*this);
    // These pointed into the rows just cleared. The branches below set only the parts they create,
    // so without the reset an accessor could return a widget of an earlier state.
    m_signOut = m_delete = m_retry = nullptr;
    m_card = nullptr;
    const services::AuthController::State state = m_auth.state();
    if (state.isSignedIn()) {
        m_signOut = new design::QuorlinButton(QStringLiteral("로그아웃"), design::QuorlinButtonStyle::outline(12.5));
        connect(m_signOut, &QAbstractButton::clicked, this, [this] { m_auth.signOut(); });
        addRow(new design::QuorlinSettingsRow(QStringLiteral("로그인됨"),
                                              state.email.value_or(QStringLiteral("Quorlin 계정")), true, m_signOut));

        m_delete = new design::QuorlinButton(m_deleting ? QStringLiteral("지우는 중…") : QStringLiteral("계정 삭제"),
                                             design::QuorlinButtonStyle::danger(12.5));
        // A rebuild during the deletion makes a new button, so the disabled state has to be
        // derived from m_deleting each time.
        m_delete->setEnabled(!m_deleting);
        connect(m_delete, &QAbstractButton::clicked, this, &AccountSettingsSection::confirmDeletion);
        // m_deleteError holds the last attempt's outcome, so a failure stays as the caption
        // through later rebuilds until another attempt ends.
        addRow(new design::QuorlinSettingsRow(QStringLiteral("계정 삭제"), m_deleteError.value_or(deleteCaption),
                                              false, m_delete));

        // The order of these tests matters: figures at hand hide both the loading line and the
        // error, so a reload or a failed one doesn't blank them. With no figures, a running load
        // comes before the error of an earlier one. If none of the three applies, no usage row is
        // added.
        if (const std::optional<PlanUsage> &usage = m_planUsage.usage()) {
            addRow(new design::QuorlinSettingsRow(
                usage->planName,
                usage->isDowngraded ? std::optional(QStringLiteral("구독이 만료되어 무료 한도가 적용되고 있어요."))
                                    : std::nullopt,
                false, nullptr));
            addRow(new design::QuorlinSettingsRow(std::nullopt, std::nullopt, false, spanningRow(usageBlock(*usage))));
        } else if (m_planUsage.isLoadingUsage()) {
            auto *busy = new QProgressBar;
            // An empty range turns the bar into a busy indicator without a percentage.
            busy->setRange(0, 0);
            busy->setTextVisible(false);
            busy->setFixedSize(16, 6);
            QWidget *line = settingsLine(
                {busy, settingsText(QStringLiteral("사용량을 읽는 중…"), 11, QFont::Normal, AppTheme::textTertiary, nullptr),
                 nullptr},
                8);
            addRow(new design::QuorlinSettingsRow(std::nullopt, std::nullopt, false, spanningRow(line)));
        } else if (const std::optional<QString> &error = m_planUsage.usageError()) {
            m_retry = new design::QuorlinButton(QStringLiteral("다시 시도"),
                                                design::QuorlinButtonStyle::text(12.5, AppTheme::textSecondary));
            connect(m_retry, &QAbstractButton::clicked, this, &AccountSettingsSection::loadUsage);
            QWidget *line = settingsLine(
                {wrappedText(*error, 11, [] { return AppTheme::warning.toColor(); }), m_retry}, 8);
            // The cast relies on settingsLine() giving the line a box layout. Index 0 is the error
            // text, which gets the spare width beside the retry button.
            static_cast<QBoxLayout *>(line->layout())->setStretch(0, 1);
            addRow(new design::QuorlinSettingsRow(std::nullopt, std::nullopt, false, spanningRow(line)));
        }
    } else {
        m_card = new SignInCard(m_auth, false);
        addRow(new design::QuorlinSettingsRow(QStringLiteral("Quorlin 계정으로 로그인"),
                                              QStringLiteral("Quorlin는 구글 계정으로 로그인해서 써요."), true, m_card));
    }
    // Outside both branches, so the sign-in error is the last row whether or not someone is signed
    // in.
    if (const std::optional<QString> &error = m_auth.lastError()) {
        addRow(new design::QuorlinSettingsRow(
            std::nullopt, std::nullopt, false,
            spanningRow(wrappedText(*error, 11, [] { return AppTheme::danger.toColor(); }))));
    }
}

// Stacks one item per usage line: label and value side by side, with a bar below when there is a
// fraction. The block is made without a parent; rebuild() puts it into a row.
QWidget *AccountSettingsSection::usageBlock(const PlanUsage &usage)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const UsageLine &line : usageLines(usage)) {
        auto *item = new QWidget(block);
        auto *stack = new QVBoxLayout(item);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(3);
        auto *label = settingsText(line.label, 11, AppTheme::labelWeight, AppTheme::textSecondary, nullptr);
        auto *value = settingsText(line.value, 11, QFont::Normal, AppTheme::textTertiary, nullptr);
        value->setObjectName(QStringLiteral("usageValue"));
        stack->addWidget(settingsLine({label, nullptr, value}, 0, item));
        // Tests for presence, not size: a fraction of 0 still gets an empty bar, while an
        // unlimited allowance gets none.
        if (line.fraction)
            stack->addWidget(new UsageBar(*line.fraction, item));
        column->addWidget(item);
    }
    return block;
}

void AccountSettingsSection::confirmDeletion()
{
    // m_confirm is a QPointer and the box deletes itself on closing, so it turns null again by
    // itself. This allows one box at a time and a new one after the old is gone.
    if (m_deleting || m_confirm)
        return;
    m_confirm = new QMessageBox(QMessageBox::Warning, deleteTitle, deleteTitle, QMessageBox::NoButton, this);
    m_confirm->setInformativeText(deleteMessage);
    m_confirm->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *remove = m_confirm->addButton(QStringLiteral("계정 삭제"), QMessageBox::DestructiveRole);
    m_confirm->addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
    // Compared by pointer, so the cancel button ends here without deleting anything.
    connect(m_confirm, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton *button) {
        if (button == remove)
            deleteAccount();
    });
    // open() returns at once instead of running a nested event loop; the answer arrives through
    // buttonClicked.
    m_confirm->open();
}

void AccountSettingsSection::deleteAccount()
{
    if (m_deleting)
        return;
    // Set before rebuild(), which reads it to draw the button disabled with its progress text. It
    // also makes a second call return above.
    m_deleting = true;
    rebuild();
    platform::whenFinished(m_deletion.deleteAccount(), this, [this](const std::optional<QString> &error) {
        // None on success, which brings the standard caption back. Both members are set before
        // rebuild() reads them.
        m_deleteError = error;
        m_deleting = false;
        rebuild();
    });
}

} // namespace quorlin::ui::settings
