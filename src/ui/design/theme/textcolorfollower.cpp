/*
 * Keeps a label's colour current by asking a colour function again on each accent or scheme
 * signal; the constructor only connects, so the first colour needs a call to apply().
 */
#include "ui/design/theme/textcolorfollower.h"

#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/appearance.h"

#include <QLabel>

namespace quorlin::ui::design {

TextColorFollower::TextColorFollower(QLabel *label, std::function<QColor()> color)
    : QObject(label), m_label(label), m_color(std::move(color))
{
    setObjectName(QStringLiteral("textColorFollower"));
    connect(&AccentColorStore::shared(), &AccentColorStore::hexChanged, this, &TextColorFollower::apply);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, &TextColorFollower::apply);
}

void TextColorFollower::apply()
{
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(m_color().name(QColor::HexArgb)));
}

TextColorFollower *TextColorFollower::of(QLabel *label)
{
    // Without Q_OBJECT the type alone matches other QObject children too, so the name decides.
    return label->findChild<TextColorFollower *>(QStringLiteral("textColorFollower"), Qt::FindDirectChildrenOnly);
}

} // namespace quorlin::ui::design
