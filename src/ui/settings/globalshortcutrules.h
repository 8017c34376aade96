#pragma once

#include "platform/shortcutnames.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>

namespace quorlin::ui::settings {

// A system-wide shortcut as the settings and the shortcut card name it.
struct TitledGlobalShortcut {
    QString title;
    platform::GlobalShortcutName name;
};

// "스크린샷", "빠른 메모", "Quorlin 창 열기" with their names, in that order.
const QList<TitledGlobalShortcut> &titledGlobalShortcuts();

// A combination that one of the program's own commands answers to inside its windows, with the
// command's title.
struct WindowCommandKeys {
    QString title;
    QKeySequence keys;
};

// Every binding of the in-window shortcut catalogue, titled with its entry's label.
QList<WindowCommandKeys> catalogueCommandKeys();

namespace globalshortcutmessages {
// What a name without a combination shows.
inline const QString none = QStringLiteral("단축키 없음");
inline const QString bareKey = QStringLiteral("Ctrl, Alt, Meta 중 하나를 함께 눌러 주세요.");
inline const QString grabRefused =
    QStringLiteral("다른 프로그램이 이미 쓰는 조합이라 원래 조합으로 두었어요.");
inline const QString unavailable = QStringLiteral("이 화면에서는 전역 단축키를 쓸 수 없어요.");
// "이미 ‘<title>’에 쓰는 조합이에요."
QString takenBy(const QString &title);
} // namespace globalshortcutmessages

// Why keys (a recorded, non-empty combination) may not become name's shortcut, or none when it
// may: a key without modifiers or with Shift alone would fire while the user types anywhere;
// a combination another name has now would leave one of them dead; a combination one of
// windowCommands uses would never reach that command again, since the grab on the root window
// takes the key before any window sees it. Only the first combination of keys counts. Reads the
// stored keys of the other names. GUI thread only.
std::optional<QString> globalShortcutRefusal(const platform::GlobalShortcutName &name, const QKeySequence &keys,
                                             const QList<WindowCommandKeys> &windowCommands);

} // namespace quorlin::ui::settings
