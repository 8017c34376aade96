#include "ui/design/revision/revisionhistoryheader.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/symbolview.h"

#include <QAbstractButton>
#include <QHBoxLayout>

namespace quorlin::ui::design {

RevisionHistoryHeader::RevisionHistoryHeader(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_chevron = new SymbolView(QStringLiteral("chevron.right"), 10, AppTheme::textTertiary);
    row->addWidget(m_chevron);
    m_label = new PaddedLabel(QString(), PaddedLabel::oneLine(12, QFont::Normal, AppTheme::textTertiary));
    row->addWidget(m_label);
    row->addStretch(1);
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RevisionHistoryHeader::show(qsizetype count, bool unfolded)
{
    const QString text = QStringLiteral("갱신 이력 ") + QString::number(count);
    setText(text);
    setAccessibleName(text);
    m_label->setText(text);
    m_chevron->setSymbol(unfolded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
}

} // namespace quorlin::ui::design
