#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <functional>

namespace quorlin::capture {

// Lets the user choose a part of the screen and writes it as a PNG file. Tests script it.
//
// GUI thread only.
class RegionPicker {
public:
    virtual ~RegionPicker() = default;

    // Starts the choice and returns at once. done(true) runs on context's thread once the PNG is
    // written at path; done(false) when the user cancelled or the file could not be written
    // (a partial file may remain; the caller removes it). done never runs after context is gone.
    virtual void pick(const QString &path, QObject *context, std::function<void(bool)> done) = 0;
};

// The real picker: a frameless overlay over a frozen grab of every screen. Dragging selects a
// rectangle; Space switches to whole windows, where the window under the pointer is highlighted
// and a click takes it; Escape, the loss of the focus or a second pick() while it runs cancels
// it. That second pick() opens no overlay and calls its own done(false): pressing the capture
// shortcut again ends the choice. The PNG holds device pixels.
class OverlayRegionPicker : public RegionPicker {
public:
    void pick(const QString &path, QObject *context, std::function<void(bool)> done) override;

    // The overlay of the running choice, or null.
    QWindow *overlay() const { return m_overlay.data(); }

private:
    QPointer<QWindow> m_overlay;
};

} // namespace quorlin::capture
