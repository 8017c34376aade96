#pragma once

#include "storage/source.h"

#include <QList>
#include <QPointer>

class QWidget;

namespace quorlin::app {
class AppState;
}

namespace quorlin::ui::wiki {
class PromotionSheetDialog;
}

namespace quorlin::ui::window {

// Opens the promotion sheet for the memos over `window` (window modal, not blocking): the
// sheet's services are the application's repositories, the re-synthesizer of the moment (none
// while start-up has not made one; the promotion then runs without re-synthesis) and the
// application's usage recorder. The dialog deletes itself once it has closed. The memo library's
// selection bar and the memo page call it. GUI thread only.
QPointer<wiki::PromotionSheetDialog> showPromotionSheet(const QList<storage::Source> &sources,
                                                        const app::AppState &state, QWidget *window);

} // namespace quorlin::ui::window
