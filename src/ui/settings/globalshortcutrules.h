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
// a combination another name has now would leave one of them dead. Reads the stored keys of the
// other names. GUI thread only.
std::optional<QString> globalShortcutRefusal(const platform::GlobalShortcutName &name, const QKeySequence &keys);

} // namespace quorlin::ui::settings
