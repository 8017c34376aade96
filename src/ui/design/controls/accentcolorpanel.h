#pragma once

#include <QColor>
#include <QColorDialog>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <optional>

namespace quorlin::ui::design {

// The bridge from the colour dialog to the accent: while open, every colour the user passes over
// (also while dragging) is stored under "accentHex", and AccentColorStore follows. One shared
// dialog, non-modal, Qt's own (not the desktop's), with no opacity control.
//
// States: closed (isOpen() false, the dialog not connected) → open() → open, until the dialog
// finishes (accepted, rejected or closed) → closed. open() while open starts afresh: the stored
// accent again and the connections made anew.
//
// Threads: GUI thread only. One instance per process (shared()), created on first use and never
// released; the dialog it creates is kept for reuse.
class AccentColorPanel : public QObject {
    Q_OBJECT

public:
    static AccentColorPanel &shared();

    // Shows the dialog set to AccentColorStore::storedHex() and raises it.
    void open();
    bool isOpen() const { return m_isOpen; }
    // The dialog, once open() made it; null before. Owned by this panel.
    QColorDialog *dialog() const { return m_dialog; }

    // 0xRRGGBB of a colour's sRGB components, each ×255, rounded half away from zero (0.5
    // gives 128) and clamped to 0…255; opacity is dropped. None for an invalid colour.
    static std::optional<quint32> hexValue(const QColor &color);

private:
    AccentColorPanel() = default;
    void colorChanged(const QColor &color);
    void panelClosed();

    QPointer<QColorDialog> m_dialog;
    QMetaObject::Connection m_colorConnection;
    QMetaObject::Connection m_closeConnection;
    bool m_isOpen = false;
};

} // namespace quorlin::ui::design
