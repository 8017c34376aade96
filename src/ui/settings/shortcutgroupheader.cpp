#include "ui/settings/shortcutgroupheader.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/containers/quorlinsettingsrow.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/settings/groupchevron.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quorlin::ui::settings {

using design::AppTheme;

ShortcutGroupHeader::ShortcutGroupHeader(const QString &name, int count, bool isFirst, QWidget *parent)
    : QAbstractButton(parent), m_name(name), m_count(count)
{
    setCursor(Qt::PointingHandCursor);
    auto *trailing = new QWidget;
    auto *line = new QHBoxLayout(trailing);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    design::PaddedLabel::Look look = design::PaddedLabel::oneLine(12, QFont::Normal, AppTheme::textTertiary);
    look.monospacedDigits = true;
    line->addWidget(new design::PaddedLabel(countText(), look, trailing));
    m_chevron = new GroupChevron(trailing);
    line->addWidget(m_chevron);
    m_row = new design::QuorlinSettingsRow(name, std::nullopt, isFirst, trailing, this);
    // The row only draws; the header takes the clicks.
    m_row->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(name + QStringLiteral(", ") + countText());
    setExpanded(true);
}

QString ShortcutGroupHeader::countText() const { return QString::number(m_count) + QStringLiteral("개"); }

void ShortcutGroupHeader::setExpanded(bool expanded)
{
    m_expanded = expanded;
    static_cast<GroupChevron *>(m_chevron)->turned = expanded;
    m_chevron->update();
    setAccessibleDescription(expanded ? QStringLiteral("펼쳐짐") : QStringLiteral("접힘"));
    setToolTip(expanded ? QStringLiteral("누르면 접어요") : QStringLiteral("누르면 펼쳐요"));
}

QSize ShortcutGroupHeader::sizeHint() const { return m_row->sizeHint(); }

void ShortcutGroupHeader::paintEvent(QPaintEvent *) {}

void ShortcutGroupHeader::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    m_row->setGeometry(rect());
}

} // namespace quorlin::ui::settings
