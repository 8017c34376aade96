#include "ui/design/controls/accentcolorpanel.h"

#include "platform/settings.h"
#include "platform/threading.h"
#include "ui/design/theme/accentcolorstore.h"

#include <QColorDialog>

#include <algorithm>
#include <cmath>

namespace quorlin::ui::design {

AccentColorPanel &AccentColorPanel::shared()
{
    Q_ASSERT(isGuiThread());
    static AccentColorPanel *panel = new AccentColorPanel;
    return *panel;
}

void AccentColorPanel::open()
{
    Q_ASSERT(isGuiThread());
    m_isOpen = true;
    disconnect(m_colorConnection);
    disconnect(m_closeConnection);
    if (!m_dialog) {
        // No parent window: the dialog floats beside whichever window opened it. Kept hidden
        // between uses; the process ends with it.
        m_dialog = new QColorDialog;
        m_dialog->setAttribute(Qt::WA_QuitOnClose, false);
        m_dialog->setModal(false);
    }
    m_dialog->setOption(QColorDialog::ShowAlphaChannel, false);
    m_dialog->setOption(QColorDialog::DontUseNativeDialog, true);
    m_dialog->setOption(QColorDialog::NoButtons, false);
    // Set before connecting, so showing the stored accent writes nothing.
    const quint32 hex = AccentColorStore::storedHex();
    m_dialog->setCurrentColor(QColor::fromRgb((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF));
    m_colorConnection = connect(m_dialog, &QColorDialog::currentColorChanged, this,
                                &AccentColorPanel::colorChanged);
    m_closeConnection =
        connect(m_dialog, &QColorDialog::finished, this, &AccentColorPanel::panelClosed);
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void AccentColorPanel::colorChanged(const QColor &color)
{
    if (!m_isOpen || !m_dialog || !m_dialog->isVisible())
        return;
    if (const auto hex = hexValue(color))
        platform::Settings::setValue(AccentColorStore::settingsKey, qint64(*hex));
}

void AccentColorPanel::panelClosed()
{
    m_isOpen = false;
    disconnect(m_colorConnection);
    disconnect(m_closeConnection);
}

std::optional<quint32> AccentColorPanel::hexValue(const QColor &color)
{
    if (!color.isValid())
        return std::nullopt;
    // Extended RGB keeps components outside 0…1 (a wide-gamut colour), which the clamp handles;
    // every other spec converts to plain RGB, whose 16-bit components keep more precision than
    // extended RGB's half floats.
    const QColor srgb = color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    const auto byte = [](float component) {
        return quint32(std::clamp(std::round(double(component) * 255.0), 0.0, 255.0));
    };
    return byte(srgb.redF()) << 16 | byte(srgb.greenF()) << 8 | byte(srgb.blueF());
}

} // namespace quorlin::ui::design
