/*
 * Holds the sidebar's width, its drag preview and the width to reopen to, and moves them to and
 * from the settings. Drags pass through propose() and end in commitPreview(); toggle() skips the
 * preview. Both paths change the width first and then call persist(), which saves whatever width
 * is current.
 */
#include "ui/sidebar/sidebarlayout.h"

#include "platform/settings.h"
#include "platform/threading.h"

#include <cmath>

namespace quorlin::ui::sidebar {

SidebarLayout::SidebarLayout(QObject *parent) : QObject(parent)
{
    Q_ASSERT(isGuiThread());
    const double stored =
        storedNumber(platform::Settings::value(widthKey)).value_or(defaultWidth);
    const double storedPanel =
        storedNumber(platform::Settings::value(panelWidthKey)).value_or(defaultWidth);
    // The threshold is tested before clamping: a stored 100 gives 0, 150 gives 180 and 500 gives
    // 420.
    m_width = stored < collapseThreshold ? 0 : clamp(stored);
    m_rememberedPanelWidth = clamp(storedPanel);
}

std::optional<double> SidebarLayout::storedNumber(const QVariant &value)
{
    // The INI file keeps numbers as text, so text is read as a number when it is one.
    bool ok = false;
    double number = 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        // Text such as "nan" or "inf" also converts successfully, which is why the finite check
        // below is needed besides ok.
        number = value.toString().trimmed().toDouble(&ok);
        break;
    default:
        break;
    }
    // A negative or non-finite width is damage, not a request to collapse.
    if (!ok || !std::isfinite(number) || number < 0)
        return std::nullopt;
    return number;
}

double SidebarLayout::clamp(double value)
{
    if (value <= minimumWidth)
        return minimumWidth;
    if (value > maximumWidth)
        return maximumWidth;
    return value;
}

double SidebarLayout::previewFor(double proposedWidth)
{
    return proposedWidth < collapseThreshold ? 0 : clamp(proposedWidth);
}

void SidebarLayout::toggle()
{
    // Collapsing leaves the remembered width alone, since persist() updates it only for an
    // expanded width; the next toggle reads it back.
    setWidth(isCollapsed() ? clamp(m_rememberedPanelWidth) : 0);
    persist();
}

void SidebarLayout::persist()
{
    platform::Settings::setValue(widthKey, m_width);
    if (m_width >= minimumWidth) {
        m_rememberedPanelWidth = m_width;
        platform::Settings::setValue(panelWidthKey, m_width);
    }
}

void SidebarLayout::propose(double proposedWidth)
{
    setPreviewWidth(previewFor(proposedWidth));
}

void SidebarLayout::commitPreview()
{
    // The width is set before the preview is cleared, so slots on previewWidthChanged already read
    // the final width.
    if (m_previewWidth)
        setWidth(*m_previewWidth);
    setPreviewWidth(std::nullopt);
    persist();
}

void SidebarLayout::setWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    Q_EMIT widthChanged();
}

void SidebarLayout::setPreviewWidth(std::optional<double> width)
{
    if (width == m_previewWidth)
        return;
    m_previewWidth = width;
    Q_EMIT previewWidthChanged();
}

} // namespace quorlin::ui::sidebar
