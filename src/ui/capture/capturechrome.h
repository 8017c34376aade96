#pragma once

#include "platform/shortcutnames.h"

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace quorlin::ui::design {
class QuorlinButton;
}

namespace quorlin::ui::captureui {

// Pieces both capture popups share. GUI thread only.

// The keycap text of a global shortcut as the user set it, or "단축키 없음".
QString globalShortcutText(const platform::GlobalShortcutName &name);

// "저장 " followed by the memo-save shortcut's display ("저장 Ctrl+Return"), solid, 12.5;
// the shortcut works anywhere in host's window.
design::QuorlinButton *makeSaveButton(QWidget *host);
// "닫기" in the outline style, 12.5, with the help "닫기 (Esc)".
design::QuorlinButton *makeCloseButton();

// Opens a window-modal confirmation over host with a destructive "버리기" and a cancel button
// named keepLabel, deleted when closed; answered(true) when closed by "버리기", answered(false)
// otherwise. The answer goes through host, so a host that disconnects the box hears nothing.
QMessageBox *askDiscard(QWidget *host, const QString &title, const QString &message,
                        const QString &keepLabel, std::function<void(bool discard)> answered);

} // namespace quorlin::ui::captureui
