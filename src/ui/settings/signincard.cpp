#include "ui/settings/signincard.h"

#include "platform/threading.h"
#include "services/authcontroller.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/controls/googlesigninbutton.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/settings/settingsrows.h"
#include "ui/settings/settingstext.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace quorlin::ui::settings {

using design::AppTheme;

const QString SignInCard::buttonTitle = QStringLiteral("Google 계정으로 계속");
const QString SignInCard::waitingText = QStringLiteral("브라우저에서 로그인을 마치면 여기로 돌아와요.");
const QString SignInCard::cancelText = QStringLiteral("취소");
const QString SignInCard::copyAddressText = QStringLiteral("주소 복사");

SignInCard::SignInCard(services::AuthController &auth, bool fillsWidth, QWidget *parent)
    : QWidget(parent), m_auth(auth)
{
    Q_ASSERT(isGuiThread());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_button = new design::GoogleSignInButton(buttonTitle, fillsWidth, this);
    connect(m_button, &QAbstractButton::clicked, this, [this] { m_auth.startSignIn(); });
    column->addWidget(m_button, 0, fillsWidth ? Qt::Alignment() : Qt::AlignLeft);

    m_waiting = new QWidget(this);
    auto *line = new QHBoxLayout(m_waiting);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // The small busy indicator: an indeterminate bar.
    auto *busy = new QProgressBar(m_waiting);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(16, 6);
    line->addWidget(busy);
    line->addWidget(settingsText(waitingText, 12.5, QFont::Normal, AppTheme::textSecondary, m_waiting));
    line->addStretch(1);
    m_cancel = new design::QuorlinButton(cancelText, design::QuorlinButtonStyle::text(12.5, AppTheme::textSecondary),
                                         m_waiting);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_auth.cancelSignIn(); });
    line->addWidget(m_cancel);
    column->addWidget(m_waiting);

    m_error = wrappedText(QString(), 11, [] { return AppTheme::danger.toColor(); });
    column->addWidget(m_error);

    m_address = new design::CopyField(QStringLiteral("로그인 주소"), copyAddressText, this);
    m_addressField = m_address->field();
    m_copyAddress = m_address->copyButton();
    column->addWidget(m_address);

    connect(&m_auth, &services::AuthController::stateChanged, this, &SignInCard::refresh);
    connect(&m_auth, &services::AuthController::workingChanged, this, &SignInCard::refresh);
    connect(&m_auth, &services::AuthController::lastErrorChanged, this, &SignInCard::refresh);
    connect(&m_auth, &services::AuthController::unopenedSignInUrlChanged, this, &SignInCard::refresh);
    refresh();
}

void SignInCard::refresh()
{
    const bool authorizing = m_auth.state().kind == services::AuthController::State::Kind::authorizing;
    m_button->setVisible(!authorizing);
    m_button->setEnabled(!m_auth.isWorking());
    m_waiting->setVisible(authorizing);
    m_error->setText(m_auth.lastError().value_or(QString()));
    m_error->setVisible(m_auth.lastError().has_value());
    const std::optional<QUrl> &address = m_auth.unopenedSignInUrl();
    m_address->setVisible(authorizing && address.has_value());
    m_address->setText(address ? address->toString(QUrl::FullyEncoded) : QString());
}

} // namespace quorlin::ui::settings
