/*
 * Runs the page for the user's own OpenAI key around three members: the stored key's mask, the
 * last check result and whether a check is running. refresh() derives the visible state from them
 * and from the sign-in state, so code that changes one calls it afterwards. save() and recheck()
 * mark a check as running, hand it to a worker and take the outcome back in a second callback,
 * which updates the members, refreshes and then emits checkFinished(). The section keeps only the
 * mask of a stored key in its members; recheck() reads the key itself from the keyring again.
 */
#include "ui/settings/aisettingssection.h"

#include "platform/credentialstore.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/graphemes.h"
#include "platform/log.h"
#include "platform/threading.h"
#include "platform/workpool.h"
#include "services/aimode.h"
#include "services/authcontroller.h"
#include "services/runinbackground.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/dotview.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/settings/settingsrows.h"
#include "ui/settings/settingstext.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QThreadPool>

namespace quorlin::ui::settings {

using design::AppTheme;
using design::designFont;
using Kind = services::AIKeyCheck::Result::Kind;

const QString AISettingsSection::modelId = QStringLiteral("gpt-6-nyra");
const QString AISettingsSection::noKeyText = QStringLiteral("키가 저장되어 있지 않아요.");
const QString AISettingsSection::checkingText = QStringLiteral("키를 확인하고 있어요…");

namespace {

const QString bullets = QStringLiteral("••••");

// Spaces and tabs only: what decides whether "저장" is enabled.
QString trimSpacesAndTabs(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    // The bound also ends the loop on blank text: from reaches to, the second loop does nothing
    // and the result is empty.
    while (from < to && (text[from] == QLatin1Char(' ') || text[from] == QLatin1Char('\t')))
        ++from;
    while (to > from && (text[to - 1] == QLatin1Char(' ') || text[to - 1] == QLatin1Char('\t')))
        --to;
    return text.mid(from, to - from);
}

// What the worker of save() hands back. stored is false both when the check rejected the key and
// when the keyring refused it; result tells the two apart.
struct SaveOutcome {
    services::AIKeyCheck::Result result;
    bool stored = false;
};

} // namespace

QString AISettingsSection::maskedKey(const QString &key)
{
    // Counted in graphemes, while left() and mid() below need string positions, so the prefix
    // lengths translate. For "abcdefghij" the count is 10, head is 3 and keep is the length of the
    // first 6, which gives "abc••••ghij". The four bullets are fixed and don't show how long the
    // key is.
    const qsizetype count = platform::graphemeCount(key);
    if (count < 9)
        return bullets;
    const qsizetype head = platform::graphemePrefixLength(key, 3);
    const qsizetype keep = platform::graphemePrefixLength(key, count - 4);
    return key.left(head) + bullets + key.mid(keep);
}

QString AISettingsSection::statusText(const std::optional<QString> &masked,
                                      const std::optional<services::AIKeyCheck::Result> &result, bool checking)
{
    // Checked first, so a running check hides both the mask and an earlier result.
    if (checking)
        return checkingText;
    if (!masked)
        return noKeyText;
    // A rejection isn't put in this line: after save() the mask still belongs to the key stored
    // earlier, as a rejected one is not stored. refresh() shows the rejection through the dot and
    // the message.
    if (!result || result->kind == Kind::rejected)
        return QStringLiteral("저장됨 · ") + *masked;
    switch (result->kind) {
    case Kind::ok:
        return QStringLiteral("확인됨 · ") + *masked;
    case Kind::modelUnavailable:
        return QStringLiteral("저장됨(모델 사용 불가) · ") + *masked;
    default:
        return QStringLiteral("저장됨(확인 못 함) · ") + *masked;
    }
}

AISettingsSection::Keyring AISettingsSection::programKeyring()
{
    // Captured by value, so the functions stay usable after this one returns and on the worker
    // that calls save.
    const QString account = platform::credentials::openAIKeyAccount;
    return {[account] { return platform::readCredential(account); },
            [account](const QString &key) { return platform::saveCredential(key, account); },
            [account] { return platform::deleteCredential(account); }};
}

AISettingsSection::AISettingsSection(services::AuthController &auth, CheckKey checkKey, Keyring keyring,
                                     QWidget *parent)
    : design::QuorlinSettingsSection(QStringLiteral("AI"), {}, parent),
      m_auth(auth),
      m_checkKey(checkKey ? std::move(checkKey)
                          : CheckKey([](const QString &key, const QString &model) {
                                return services::AIKeyCheck::check(key, model);
                            })),
      m_keyring(std::move(keyring))
{
    Q_ASSERT(isGuiThread());
    m_modeDot = statusDot([] { return AppTheme::textTertiary.current(); });
    m_mode = wrappedText(QString(), 11, [] { return AppTheme::textSecondary.current(); });
    auto *modeLine = new QWidget;
    auto *modeRow = new QHBoxLayout(modeLine);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(8);
    // The dot sits on the first line of the description.
    auto *dotBox = new QWidget(modeLine);
    auto *dotColumn = new QVBoxLayout(dotBox);
    dotColumn->setContentsMargins(0, 4, 0, 0);
    dotColumn->addWidget(m_modeDot);
    dotColumn->addStretch(1);
    modeRow->addWidget(dotBox);
    modeRow->addWidget(m_mode, 1);
    addRow(new design::QuorlinSettingsRow(std::nullopt, std::nullopt, true, spanningRow(modeLine)));

    m_field = new QLineEdit;
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setPlaceholderText(QStringLiteral("sk-…"));
    m_field->setFixedSize(180, 30);
    m_field->setAccessibleName(QStringLiteral("OpenAI API 키"));
    m_field->setFont(designFont(12.5));
    // Plain, on a rounded subtle fill, in both schemes.
    const auto styleField = [this] {
        const QColor fill = AppTheme::subtleFill.current();
        const QColor text = AppTheme::textPrimary.current();
        m_field->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-radius: 8px; padding: 0 8px;"
                                              " background: %1; color: %2; }")
                                   .arg(fill.name(QColor::HexArgb), text.name(QColor::HexArgb)));
    };
    // The signal reports only later changes, so the first styling is done by hand.
    styleField();
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, m_field, styleField);
    connect(m_field, &QLineEdit::textChanged, this, &AISettingsSection::refresh);
    // Return reaches save() even while the button is disabled, so save() has to test for a blank
    // field and a running check itself.
    connect(m_field, &QLineEdit::returnPressed, this, &AISettingsSection::save);
    m_save = new design::QuorlinButton(QStringLiteral("저장"), design::QuorlinButtonStyle::solid(12.5));
    connect(m_save, &QAbstractButton::clicked, this, &AISettingsSection::save);
    addRow(new design::QuorlinSettingsRow(
        QStringLiteral("OpenAI API 키"),
        QStringLiteral("키는 이 기기의 키링에만 저장되며 외부로 전송되지 않아요. "
                       "platform.openai.com/api-keys에서 발급받을 수 있어요."),
        false, settingsLine({m_field, m_save}, 8)));

    m_statusDot = statusDot([] { return AppTheme::textTertiary.current(); });
    m_status = settingsText(QString(), 12.5, QFont::Normal, AppTheme::textSecondary, nullptr);
    m_recheck = new design::QuorlinButton(QStringLiteral("다시 확인"),
                                          design::QuorlinButtonStyle::text(12.5, AppTheme::textSecondary));
    connect(m_recheck, &QAbstractButton::clicked, this, &AISettingsSection::recheck);
    m_delete = new design::QuorlinButton(QStringLiteral("삭제"),
                                         design::QuorlinButtonStyle::text(12.5, fixedColor(AppTheme::danger)));
    connect(m_delete, &QAbstractButton::clicked, this, &AISettingsSection::removeKey);
    // The colour is read through the callback, so refresh() can change it by setting
    // m_messageColor.
    m_message = wrappedText(QString(), 11, [this] { return m_messageColor.toColor(); });
    auto *status = new QWidget;
    auto *column = new QVBoxLayout(status);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(settingsLine({m_statusDot, m_status, nullptr, m_recheck, m_delete}, 8));
    column->addWidget(m_message);
    addRow(new design::QuorlinSettingsRow(std::nullopt, std::nullopt, false, spanningRow(status)));

    connect(&m_auth, &services::AuthController::stateChanged, this, &AISettingsSection::refresh);
    // Has to come last: load() ends in refresh(), which uses the widgets created above.
    load();
}

void AISettingsSection::load()
{
    const std::optional<QString> stored = m_keyring.read();
    m_savedMasked = stored ? std::optional(maskedKey(*stored)) : std::nullopt;
    refresh();
}

void AISettingsSection::refresh()
{
    // The mode follows what is stored: the mask stands for the stored key.
    const services::AIMode mode = services::aiModeFor(
        m_savedMasked ? std::optional(QStringLiteral("stored")) : std::nullopt, m_auth.state().isSignedIn());
    m_mode->setText(services::description(mode));
    m_modeDot->setColor([mode] {
        return mode == services::AIMode::none ? AppTheme::textTertiary.current() : AppTheme::success.toColor();
    });

    // Locked during a check, because save() clears the field once its key is stored and would wipe
    // out text typed meanwhile.
    m_field->setEnabled(!m_checking);
    m_save->setText(m_checking ? QStringLiteral("확인 중…") : QStringLiteral("저장"));
    m_save->setEnabled(!m_checking && !trimSpacesAndTabs(m_field->text()).isEmpty());

    m_status->setText(statusText(m_savedMasked, m_result, m_checking));
    // The first match wins: running check, no stored key, rejected, other trouble; what is left is
    // success, which includes a stored key not checked yet.
    std::function<QColor()> dot = [] { return AppTheme::success.toColor(); };
    if (m_checking)
        dot = [] { return AppTheme::warning.toColor(); };
    else if (!m_savedMasked)
        dot = [] { return AppTheme::textTertiary.current(); };
    else if (m_result && m_result->kind == Kind::rejected)
        dot = [] { return AppTheme::danger.toColor(); };
    else if (m_result && m_result->kind != Kind::ok)
        dot = [] { return AppTheme::warning.toColor(); };
    m_statusDot->setColor(dot);
    m_recheck->setVisible(m_savedMasked && !m_checking);
    m_delete->setVisible(m_savedMasked && !m_checking);

    // Doesn't depend on m_savedMasked: when the very first key is rejected, its message shows
    // although nothing is stored.
    const bool hasMessage = m_result && m_result->kind != Kind::ok;
    m_message->setVisible(hasMessage);
    if (hasMessage) {
        m_messageColor = m_result->kind == Kind::rejected ? AppTheme::danger : AppTheme::warning;
        m_message->setText(m_result->message);
        // Two results may carry the same text but different colours, so a repaint is asked for
        // explicitly.
        m_message->update();
    }
}

void AISettingsSection::save()
{
    // trimmed() strips more kinds of white space than trimSpacesAndTabs(): a field holding only
    // no-break spaces enables the button but ends at the test below.
    const QString candidate = m_field->text().trimmed();
    if (candidate.isEmpty() || m_checking)
        return;
    m_checking = true;
    // Drops the previous outcome, so its message disappears while the new key is being checked.
    m_result.reset();
    refresh();
    // The worker checks and stores, so a key accepted after the page was left is still kept. The
    // outcome always comes back through the event loop: a check that ends before save() returns
    // must not report from inside it.
    services::runInBackground(
        platform::workPool(), this,
        [check = m_checkKey, save = m_keyring.save, candidate] {
            SaveOutcome outcome{check(candidate, modelId), false};
            // Only a rejection prevents storing. A key whose model is unavailable or that could
            // not be verified is kept, and the status line says so.
            if (outcome.result.kind != Kind::rejected) {
                outcome.stored = save(candidate);
                // Posted after the keyring write, so a listener that reads the keyring in response
                // finds the new key.
                if (outcome.stored)
                    platform::EventBus::instance().post(events::aiSettingsChanged);
            }
            return outcome;
        },
        [this, candidate](const SaveOutcome &outcome) {
            m_checking = false;
            m_result = outcome.result;
            if (outcome.stored) {
                // clear() emits textChanged, which runs refresh() right away. The flag, the result
                // and the mask therefore have to be up to date before it.
                m_savedMasked = maskedKey(candidate);
                m_field->clear();
            }
            refresh();
            // Emitted last, so a listener finds the members and the widgets already in their final
            // state.
            Q_EMIT checkFinished();
        });
}

void AISettingsSection::recheck()
{
    const std::optional<QString> stored = m_keyring.read();
    // An empty stored string counts as no key here, and a second check can't start while one runs.
    if (!stored || stored->isEmpty() || m_checking)
        return;
    // Unlike save(), this keeps m_result, so an earlier message stays visible until the new
    // outcome replaces it.
    m_checking = true;
    refresh();
    services::runInBackground(
        platform::workPool(), this,
        [check = m_checkKey, key = *stored] { return check(key, modelId); },
        [this](const services::AIKeyCheck::Result &result) {
            m_checking = false;
            m_result = result;
            refresh();
            Q_EMIT checkFinished();
        });
}

void AISettingsSection::removeKey()
{
    if (!m_keyring.remove())
        logInfo(QStringLiteral("The stored OpenAI key could not be deleted"));
    m_savedMasked.reset();
    m_field->clear();
    m_result.reset();
    // Needed even after clear(), which emits no textChanged when the field was already empty.
    refresh();
    platform::EventBus::instance().post(events::aiSettingsChanged);
}

} // namespace quorlin::ui::settings
