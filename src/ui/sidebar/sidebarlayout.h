#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace quorlin::ui::sidebar {

// The widths of one window's sidebar: collapsed (0) or 180 to 420 wide, the last expanded width
// that a collapsed sidebar opens to, and the width proposed while the resize handle is dragged.
// Both widths are kept in the user defaults, so the window that saves last decides what the next
// one starts with.
//
// A drag runs: idle (no preview) → dragging (the preview follows the pointer; the width stays)
// → committed (the width takes the last preview, the preview is cleared, both keys saved).
//
// GUI thread only. Each signal fires only when its value changed.
class SidebarLayout : public QObject {
    Q_OBJECT

public:
    static constexpr double defaultWidth = 240;
    static constexpr double minimumWidth = 180;
    static constexpr double maximumWidth = 420;
    // A stored or proposed width below this means collapsed.
    static constexpr double collapseThreshold = 120;
    static inline const QString widthKey = QStringLiteral("sidebarWidth");
    static inline const QString panelWidthKey = QStringLiteral("sidebarPanelWidth");

    // Reads both keys; anything but a finite, non-negative number (text, NaN, a negative
    // value) counts as absent, which gives 240.
    explicit SidebarLayout(QObject *parent = nullptr);

    double width() const { return m_width; }
    double rememberedPanelWidth() const { return m_rememberedPanelWidth; }
    std::optional<double> previewWidth() const { return m_previewWidth; }
    // Below 180 counts as collapsed for the toggle and for saving.
    bool isCollapsed() const { return m_width < minimumWidth; }

    // Collapses an expanded sidebar or opens a collapsed one to the remembered width; saves.
    void toggle();
    // Stores the width, and an expanded width also as the remembered one.
    void persist();
    // The drag's proposal: startWidth plus the pointer's travel, as the preview shows it.
    void propose(double proposedWidth);
    // Makes the preview (when there is one) the width, clears it and saves.
    void commitPreview();

    // 180 for anything up to 180, 420 above 420, the value itself between.
    static double clamp(double value);
    // What a proposal shows: 0 below 120 (a collapse), else the clamped value.
    static double previewFor(double proposedWidth);
    // A stored value as a width; none for anything that is no finite, non-negative number.
    static std::optional<double> storedNumber(const QVariant &value);

Q_SIGNALS:
    void widthChanged();
    void previewWidthChanged();

private:
    void setWidth(double width);
    void setPreviewWidth(std::optional<double> width);

    double m_width = defaultWidth;
    double m_rememberedPanelWidth = defaultWidth;
    std::optional<double> m_previewWidth;
};

} // namespace quorlin::ui::sidebar
