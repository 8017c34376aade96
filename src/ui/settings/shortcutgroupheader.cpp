#include "ui/settings/shortcutgroupheader.h"

#include "ui/design/apptheme.h"
#include "ui/design/paddedlabel.h"
#include "ui/design/quorlinsettingsrow.h"
#include "ui/design/symbolicons.h"
#include "ui/design/themedwidgets.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quorlin::ui::settings {

using design::AppTheme;

namespace {

// "chevron.right", turned a quarter down while its group is expanded.
class GroupChevron : public QWidget {
public:
    explicit GroupChevron(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(12, 12);
        design::followTheme(this);
    }
    bool turned = true;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        if (turned)
            painter.rotate(90);
        design::SymbolIcons::paint(painter, QRectF(-6, -6, 12, 12), 10, QStringLiteral("chevron.right"),
                                   AppTheme::textTertiary.current());
    }
};

} // namespace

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
