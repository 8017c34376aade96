/*
 * Turns the outcome of saving into one label and an optional retry button. setState() derives
 * text, colour, tooltip and the button's visibility together, so they cannot disagree, and a click
 * on the button is passed on as retryRequested().
 */
#include "ui/detail/memosavestatus.h"

#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/detail/writtenmemo.h"

#include <QHBoxLayout>
#include <QLabel>

namespace quorlin::ui::detail {

using design::AppTheme;

const QString MemoSaveStatus::retryTitle = QStringLiteral("다시 시도");

MemoSaveStatus::MemoSaveStatus(QWidget *parent)
    : QWidget(parent), m_label(new QLabel), m_retry(new design::QuorlinButton(
                                                retryTitle, design::QuorlinButtonStyle::text(11.5, AppTheme::textSecondary)))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_label->setFont(design::designFont(11.5));
    row->addWidget(m_label);
    row->addWidget(m_retry);
    m_retry->hide();
    connect(m_retry, &QAbstractButton::clicked, this, &MemoSaveStatus::retryRequested);
    // Starts as stored without a failure, so the label has a text before the first report.
    setState(std::nullopt, true);
}

void MemoSaveStatus::setState(const std::optional<QString> &failure, bool stored)
{
    // The presence of a reason decides, not its wording, and a failure wins over stored: a failure
    // with stored true still shows the failed text and the button.
    const bool failed = failure.has_value();
    m_label->setText(failed   ? WrittenMemo::autosaveFailedText
                     : stored ? QStringLiteral("저장됨")
                              : QStringLiteral("저장 중…"));
    // The lambda holds its own copy of failed, so it stays valid after this call returns.
    design::followTextColor(m_label, [failed] {
        return failed ? AppTheme::danger.toColor() : AppTheme::textTertiary.current();
    });
    m_label->setToolTip(failure.value_or(QStringLiteral("고치는 대로 저장돼요.")));
    m_retry->setVisible(failed);
}

} // namespace quorlin::ui::detail
