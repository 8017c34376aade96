#pragma once

#include "storage/source.h"
#include "ui/design/theme/themecolor.h"

#include <QEasingCurve>
#include <QFont>
#include <QPointF>

namespace quorlin::ui::design {

// The size of an icon button or icon menu label.
enum class IconButtonSize { small, regular };

namespace themedetail {
constexpr quint32 ink = 0x1C1917; // the light primary text, used at reduced opacities
constexpr ThemeColor inkAt(double opacity) { return {ink, opacity}; }
constexpr ThemeColor whiteAt(double opacity) { return {0xFFFFFF, opacity}; }
constexpr ThemeColor blackAt(double opacity) { return {0x000000, opacity}; }
constexpr AdaptiveColor pair(ThemeColor light, ThemeColor dark) { return {light, dark}; }
} // namespace themedetail

// The visual constants every screen draws with; no screen writes a colour literal for these
// roles. Adaptive colours carry both schemes and are resolved when drawn (AdaptiveColor), the
// accent-derived ones are built anew on each call from the live accent.
//
// Threads: the constants are compile-time values, readable from any thread. The functions that
// read the accent or fonts are GUI thread only.
class AppTheme {
public:
    // A drop shadow; y grows downward.
    struct Shadow {
        ThemeColor color;
        qreal radius = 0;
        qreal x = 0;
        qreal y = 0;
    };

    // A timed transition whose curve is the cubic Bézier from (0, 0) through control1 and
    // control2 to (1, 1).
    struct Animation {
        int durationMs = 0;
        QPointF control1;
        QPointF control2;
        QEasingCurve easingCurve() const;
    };

    // Adaptive colours.
    static constexpr AdaptiveColor surface = themedetail::pair({0xFFFFFF, 1}, {0x1E1B19, 1});
    static constexpr AdaptiveColor chrome = themedetail::pair({0xF6F3F0, 1}, {0x191614, 1});
    static constexpr AdaptiveColor raisedSurface =
        themedetail::pair({0xFBF9F7, 1}, {0x232019, 1});
    static constexpr AdaptiveColor chipFill = themedetail::pair({0xF1EDE9, 1}, {0x2B2623, 1});
    static constexpr AdaptiveColor textPrimary = themedetail::pair({0x1C1917, 1}, {0xF2ECE7, 1});
    static constexpr AdaptiveColor textSecondary =
        themedetail::pair({0x6B625C, 1}, {0xA79C94, 1});
    static constexpr AdaptiveColor textTertiary =
        themedetail::pair({0x7E746D, 1}, {0x8A807A, 1});
    static constexpr AdaptiveColor segmentSelectedFill =
        themedetail::pair({0xFFFFFF, 1}, {0x3A342F, 1});
    static constexpr AdaptiveColor border =
        themedetail::pair(themedetail::inkAt(0.12), themedetail::whiteAt(0.10));
    static constexpr AdaptiveColor dialogBorder =
        themedetail::pair(themedetail::blackAt(0.16), themedetail::whiteAt(0.12));
    static constexpr AdaptiveColor hairline =
        themedetail::pair(themedetail::inkAt(0.075), themedetail::whiteAt(0.06));
    static constexpr AdaptiveColor selectedFill =
        themedetail::pair(themedetail::inkAt(0.09), themedetail::whiteAt(0.10));
    // The outline of a selected memo row: the values of selectedFill, kept a separate token.
    static constexpr AdaptiveColor selectedStroke =
        themedetail::pair(themedetail::inkAt(0.09), themedetail::whiteAt(0.10));
    static constexpr AdaptiveColor rowHoverFill =
        themedetail::pair(themedetail::inkAt(0.07), themedetail::whiteAt(0.09));
    static constexpr AdaptiveColor subtleFill =
        themedetail::pair(themedetail::inkAt(0.055), themedetail::whiteAt(0.07));
    static constexpr AdaptiveColor hoverFill =
        themedetail::pair(themedetail::inkAt(0.045), themedetail::whiteAt(0.055));
    static constexpr AdaptiveColor faintFill =
        themedetail::pair(themedetail::inkAt(0.035), themedetail::whiteAt(0.05));
    static constexpr AdaptiveColor toggleTrack =
        themedetail::pair(themedetail::inkAt(0.16), themedetail::whiteAt(0.18));
    static constexpr AdaptiveColor toastBackground =
        themedetail::pair(themedetail::inkAt(0.92), {0x302A26, 0.95});

    // Fixed colours.
    static constexpr ThemeColor success{0x2FB350, 1};
    static constexpr ThemeColor toastSuccess{0x5BD97A, 1};
    static constexpr ThemeColor warning{0xB06A00, 1};
    static constexpr ThemeColor warningFill{0xE8770F, 0.14};
    static constexpr ThemeColor danger{0xD03A3A, 1};

    // Source-type tints and their backgrounds. The note's background is the warning orange at
    // 15 %, not its own tint.
    static constexpr ThemeColor tintBlue{0x3B7FBF, 1};
    static constexpr ThemeColor tintBlueBackground{0x3B7FBF, 0.13};
    static constexpr ThemeColor tintPurple{0x8065C9, 1};
    static constexpr ThemeColor tintPurpleBackground{0x8065C9, 0.14};
    static constexpr ThemeColor tintOrange{0xC0740B, 1};
    static constexpr ThemeColor tintOrangeBackground{0xE8770F, 0.15};
    static constexpr ThemeColor tintGreen{0x3F8A4C, 1};
    static constexpr ThemeColor tintGreenBackground{0x3F8A4C, 0.14};
    static constexpr ThemeColor tintGrey{0x7C736B, 1};
    static constexpr ThemeColor tintGreyBackground{0x7C736B, 0.14};
    static ThemeColor sourceTint(storage::SourceType type);
    static ThemeColor sourceTintBackground(storage::SourceType type);

    // Font weights by role.
    static constexpr QFont::Weight strongWeight = QFont::Bold;
    static constexpr QFont::Weight titleWeight = QFont::DemiBold;
    static constexpr QFont::Weight sectionWeight = QFont::DemiBold;
    static constexpr QFont::Weight labelWeight = QFont::DemiBold;
    static constexpr QFont::Weight emphasisWeight = QFont::DemiBold;
    static constexpr QFont::Weight buttonWeight = QFont::Medium;
    static constexpr QFont::Weight rowTitleWeight = QFont::Medium;
    static constexpr QFont::Weight bodyWeight = QFont::Normal;

    // Shadows.
    static constexpr Shadow overlayShadow{themedetail::blackAt(0.20), 16, 0, 8};
    static constexpr Shadow floatingShadow{themedetail::blackAt(0.24), 13, 0, 8};
    static constexpr Shadow cardShadow{themedetail::blackAt(0.03), 1, 0, 1};
    static constexpr Shadow knobShadow{themedetail::blackAt(0.22), 1.5, 0, 1};

    // Animations: ease-out is (0, 0, 0.58, 1), ease-in-out (0.42, 0, 0.58, 1).
    static constexpr Animation standardAnimation{240, {0, 0}, {0.58, 1}};
    static constexpr Animation fadeAnimation{200, {0, 0}, {0.58, 1}};
    static constexpr Animation quickAnimation{160, {0.42, 0}, {0.58, 1}};

    // An adaptive colour from 0xRRGGBB integers (only the low 24 bits are used) with their
    // opacities; the pair given first is the dark one.
    static AdaptiveColor adaptive(quint32 dark, double darkOpacity, quint32 light,
                                  double lightOpacity);

    // The live accent (AccentColorStore::shared()) at full opacity, and at the soft-fill
    // (9 % light, 14 % dark) and outline (32 % light, 40 % dark) opacities. Built on each call,
    // so a caller that redraws on AccentColorStore::hexChanged draws the new accent. GUI thread.
    static ThemeColor accent();
    static AdaptiveColor accentSoftFill();
    static AdaptiveColor accentOutline();

    // The spacing that puts lines of text at multiple × fontSize points apart (for
    // QTextBlockFormat::setLineHeight with LineDistanceHeight): max(0, multiple × fontSize − the
    // line spacing of the system font at fontSize). Never negative. GUI thread.
    static qreal lineHeight(qreal multiple, qreal fontSize);

    // The duration to animate with: the animation's own, or 0 while instant animations are on.
    static int durationMs(const Animation &animation);
    // Makes every animation of the shared controls take 0 s (GUI tests; off by default).
    static void setInstantAnimations(bool instant);
    static bool instantAnimations();
};

} // namespace quorlin::ui::design
