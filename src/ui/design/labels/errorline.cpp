#include "ui/design/labels/errorline.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/symbolview.h"

#include <QHBoxLayout>
#include <QLabel>

namespace quorlin::ui::design {

ErrorLine::ErrorLine(qreal fontSize, QWidget *parent) : QWidget(parent)
{
    const AdaptiveColor red{AppTheme::danger, AppTheme::danger};
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle"), fontSize, red), 0,
                   Qt::AlignTop);
    // The red is the same in both schemes, so a fixed colour follows every theme change.
    m_label = new QLabel;
    m_label->setFont(designFont(fontSize));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::danger.toColor().name()));
    row->addWidget(m_label, 1);
    hide();
}

void ErrorLine::setError(const std::optional<QString> &text)
{
    m_label->setText(text.value_or(QString()));
    setVisible(text.has_value());
}

QString ErrorLine::text() const
{
    return m_label->text();
}

} // namespace quorlin::ui::design
