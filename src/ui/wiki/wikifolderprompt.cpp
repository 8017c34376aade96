/*
 * Builds a modal dialog for a folder name and takes the typed text through its checks. The confirm
 * button and the Return key both lead to confirm, which stops on a blank name, then on a refused
 * one, and only then hands the text to the commit callback. The dialog is accepted once that
 * callback reports success; editing the field clears the last refusal.
 */
#include "ui/wiki/wikifolderprompt.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/theme/quorlinstyle.h"
#include "ui/design/theme/themedwidgets.h"
#include "wiki/wikifoldername.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quorlin::ui::wiki {

using design::AppTheme;
using design::PaddedLabel;
using design::QuorlinButton;
using design::QuorlinButtonStyle;

WikiFolderPrompt::WikiFolderPrompt(const QString &title, const QString &name, Commit commit, QWidget *parent)
    : QDialog(parent), m_commit(std::move(commit))
{
    setModal(true);
    setWindowTitle(title);
    setFixedWidth(design::QuorlinStyle::alertWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    column->addWidget(new PaddedLabel(title, PaddedLabel::oneLine(15, AppTheme::titleWeight, AppTheme::textPrimary)));
    m_name = new QLineEdit(name);
    m_name->setPlaceholderText(QStringLiteral("폴더 이름"));
    column->addWidget(m_name);
    m_problem = new PaddedLabel(QString(), PaddedLabel::oneLine(11.5, QFont::Normal,
                                                                 design::AdaptiveColor{AppTheme::danger, AppTheme::danger}));
    m_problem->hide();
    column->addWidget(m_problem);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QuorlinButton(QStringLiteral("취소"), QuorlinButtonStyle::outline(12.5));
    m_confirm = new QuorlinButton(QStringLiteral("확인"), QuorlinButtonStyle::solid(12.5));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    // Shared by the first display and by each edit. A name of three spaces trims to nothing and
    // disables the button; a prompt opened with an existing folder name starts enabled.
    const auto refresh = [this] {
        m_confirm->setEnabled(!quorlin::wiki::trimmedWikiFolderName(m_name->text()).isEmpty());
    };
    // The message was about the earlier text, so it goes away with the first change.
    connect(m_name, &QLineEdit::textChanged, this, [this, refresh] {
        m_problem->hide();
        refresh();
    });
    connect(m_name, &QLineEdit::returnPressed, this, &WikiFolderPrompt::confirm);
    connect(m_confirm, &QuorlinButton::clicked, this, &WikiFolderPrompt::confirm);
    connect(m_cancel, &QuorlinButton::clicked, this, &QDialog::reject);
    refresh();
    design::followTheme(this);
}

void WikiFolderPrompt::confirm()
{
    // Return in the field arrives here without passing through the button, so the blank-name rule
    // is checked again by way of the button's state.
    if (!m_confirm->isEnabled())
        return;
    if (const auto problem = quorlin::wiki::wikiFolderNameProblem(m_name->text())) {
        m_problem->setText(quorlin::wiki::wikiFolderNameMessage(*problem));
        m_problem->show();
        return;
    }
    // Without a commit callback there is no write to wait for, and a name that passed the checks
    // closes the prompt at once.
    if (!m_commit) {
        accept();
        return;
    }
    // The write's outcome comes back later; the prompt may be closed by then.
    m_commit(m_name->text(), [prompt = QPointer<WikiFolderPrompt>(this)](bool closes) {
        // An answer of false leaves the prompt open with the typed text in place, ready for
        // another try.
        if (prompt && closes)
            prompt->accept();
    });
}

void WikiFolderPrompt::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::surface.current());
}

} // namespace quorlin::ui::wiki
